// The 64 layer slots, the layer record and the blend-mode numbering.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav::engine {

inline constexpr int32_t kLayerSlots = 64;
inline constexpr int32_t kModeNameBytes = 52;
inline constexpr int32_t kModeCount = 42; // numbers 0 .. 41; 20 has no name

// Blend-mode numbers.
enum Mode : int32_t {
    kNormal = 0, kMultiply, kScreen, kDarken, kLighten, kDifference, kNegation, kExclusion, kOverlay,
    kHardLight, kSoftLight, kDodge, kBurn, kReflect, kGlow, kAdd, kSubtract, kTexturize, kTexturize2,
    kTexturize3, kUnassigned20, kAlphaNormal, kAlphaFilter, kAlphaBlackOutline, kAlphaOutlineTint1,
    kAlphaOutlineTint2, kAlphaInvert, kAlphaShader, kAlphaShaderColor, kAlphaShaderTexture2,
    kAlphaHighlightTexture2, kAlphaSmooth, kAlphaSmoothLum, kAlphaSmoothLum2, kAlphaSmoothLum3,
    kAlphaSmoothLum4, kAlphaSmoothLum5, kAlphaOverlayOutline, kAlphaHighlight, kLayerMask,
    kLuminanceAlpha, kLuminanceAlphaInvert
};

// Layer record; the paint layer uses the same layout.
struct Layer {
    uint16_t* pixels = nullptr; // RGBA64, width x height, rows `stride` values apart; null = empty
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;         // width x 4
    uint8_t visible = 0;
    uint8_t lockAlpha = 0;
    uint16_t opacity = 0;       // 0 .. 256; 255 and above = opaque
    char modeName[kModeNameBytes] = {};
    int32_t mode = 0;
    int32_t dirtyLeft = 0, dirtyTop = 0, dirtyRight = 0, dirtyBottom = 0; // right/bottom exclusive
};

extern Layer layers[kLayerSlots];
extern Layer* currentLayer;      // null = none
extern int32_t currentLayerIndex;
extern int32_t topLayerIndex;    // highest slot 1..63 holding pixels, at least 1
extern Layer* traceLayer;        // always slot 0

// Name of each mode number (nullptr for 20).
extern const char* const kModeNames[kModeCount];
// Exact, case-sensitive match; unknown or null gives 0.
int32_t ModeFromName(const char* name) noexcept;

inline bool ValidSlot(int32_t slot) noexcept { return slot >= 0 && slot < kLayerSlots; }
// The slot's record if the slot number is valid and the slot holds pixels, else null.
inline Layer* FilledSlot(int32_t slot) noexcept
{
    return ValidSlot(slot) && layers[slot].pixels ? &layers[slot] : nullptr;
}
// The current layer if it holds pixels, else null.
inline Layer* CurrentWithPixels() noexcept { return currentLayer && currentLayer->pixels ? currentLayer : nullptr; }
// True when a layer's buffer covers the whole canvas (the host creates layers at canvas size;
// whole-canvas operations skip a layer that does not, rather than reading past it).
bool CoversCanvas(const Layer& layer) noexcept;

// Operations.
int32_t CreateLayer(int32_t slot, int32_t width, int32_t height);
void DeleteLayer(int32_t slot);
void SetLayer(int32_t slot);
void SetLayerOptions(int32_t slot, int32_t visible, int32_t lockAlpha, int32_t opacityPercent, const char* modeName);
void SwapLayers(int32_t first, int32_t second);
int32_t GetLayerCount() noexcept;
void RecomputeTopLayerIndex() noexcept;
void FindDataExtentsLayer(int32_t slot, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) noexcept;

} // namespace tav::engine
