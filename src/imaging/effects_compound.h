// Bodies of the compound effects: recipes that chain filters and merges, "Levels", the corner pins,
// the two-pass alpha routing of the script distortions, the pattern tilers and the script-picture
// backgrounds and texturizers. Each runs inside IPLImageProcess on the working buffers.
#pragma once

#include <cstdint>
#include <string>

#include "engine/buffer.h"
#include "imaging/effects.h"

namespace tav::imaging {

// Recipes.
void CharcoalEffect(const EffectArgs& a);
void ColorPencilEffect(const EffectArgs& a);
void ColorPencil2Effect(const EffectArgs& a);
void CrayonEffect(const EffectArgs& a);
void PointillismEffect(const EffectArgs& a);
void WatercolorAndInkEffect(const EffectArgs& a);
void ContrastMaskRecipeEffect(const EffectArgs& a); // style 1 != 0
void PhotoPopEffect(const EffectArgs& a);
void PhotoDetailerEffect(const EffectArgs& a);
void RadiantEffect(const EffectArgs& a);
void Radiant2Effect(const EffectArgs& a);
void DropShadowEffect(const EffectArgs& a);
void GlowEffect(const EffectArgs& a);
void Edge3Effect(const EffectArgs& a);
void Emboss3Effect(const EffectArgs& a);
void Outliner1Effect(const EffectArgs& a);
void Outliner2Effect(const EffectArgs& a);

// "Levels" and the two lookup tables it builds (exposed for tests).
void LevelsEffect(const EffectArgs& a);
void BuildLevelsInputTable(float a1, float a2, uint8_t table[256]) noexcept;
void BuildLevelsOutputTable(float a3, float a4, uint8_t table[256]) noexcept;

// Corner pins.
enum class CornerPin : int32_t {
    kPerspective, kWarp, kWarpEdge, kWarp3Point, kStretch, kStretchEdge, kVerticalPivot, kHorizontalPivot, kSkew
};
struct CornerQuad {
    int32_t x[4] = {}, y[4] = {}; // bottom-left, top-left, top-right, bottom-right
};
// The destination corners of a member for the extents (x0, y0, x1, y1) (exposed for tests).
CornerQuad CornerPinDestination(CornerPin member, const EffectArgs& a, int32_t x0, int32_t y0, int32_t x1,
                                int32_t y1) noexcept;
void CornerPinEffect(CornerPin member, const EffectArgs& a);

// Alpha-routed script distortions, by row number (73 .. 75, 79 .. 86, 89, 90).
void AlphaRoutedEffect(int32_t number, const EffectArgs& a);

// Pattern tilers, backgrounds and texturizers.
void PatternizerEffect(const EffectArgs& a);
void PatternExplorerEffect(const EffectArgs& a);
void BackgroundEffect(const EffectArgs& a);
void TexturizeEmbossEffect(const EffectArgs& a);
void TexturizeBumpEffect(const EffectArgs& a);

// The Pattern Explorer cache: kept for the life of the process.
extern std::string patternExplorerPath;
extern Buffer<uint8_t> patternExplorerPicture; // RGBA32
extern int32_t patternExplorerWidth;
extern int32_t patternExplorerHeight;

} // namespace tav::imaging
