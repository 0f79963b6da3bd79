// BrushState, the pattern arrays, the pseudo-random generator and the brush-area buffers.
#pragma once

#include "engine/buffer.h"

#include <cstdint>

namespace tav::brush {

// Linear congruential generator: state = state x 214013 + 2531011 (mod 2^32); a draw is
// (state >> 16) & 0x7FFF.
extern uint32_t randomState;
inline int32_t NextRandom() noexcept
{
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int32_t>((randomState >> 16) & 0x7FFFu);
}

struct PatternArray {
    Buffer<uint8_t> data;
    int32_t modulus = 0;
    int32_t seed = 0;
    int32_t length = 0;
};
extern PatternArray gritTestPattern;  // 255, 1000000
extern PatternArray gritValuePattern; // 254, 1000000
extern PatternArray pixColorPattern;  // 1000, 3 x brushAreaSize
extern PatternArray pixLumPattern;    // 256, 3 x brushAreaSize

// Rebuilds the array unless it already holds (length, modulus, randomSeed). Byte i is
// (draw mod modulus) & 0xFF. Faults record "MakeRandArrayByte Excpt" / "DeleteRandArrayBtye Excpt".
void BuildPatternArray(PatternArray& array, int32_t modulus, int32_t length) noexcept;

inline constexpr int32_t kGritVariants = 20;
inline constexpr int32_t kScaleTableSize = 1000;

struct BrushState {
    uint16_t brushColor[4] = {};
    uint16_t colorBanks[4][4] = {};
    int32_t colorVary = 0;
    int32_t pixColorVary = 0;
    int32_t pixLumVary = 0;
    int32_t size = 0;
    int32_t scaleCount = 0;
    int32_t scaleTable[kScaleTableSize] = {};
    int32_t density = 0;
    int32_t alphaPercent = 0;
    int32_t alphaScale = 0;
    float shapeIntensity = 0.0f;
    int32_t gritCellSize = 0;
    int32_t gritCellThreshold = 0;
    int32_t gritPixelThreshold = 0;
    uint8_t softness = 0;
    int32_t gritLength = 0;
    int32_t drawingLength = 0;
    uint8_t* currentGrit = nullptr;
    int32_t blendStrength = 0;
    int32_t blendStrengthInverse = 0;
    int32_t blendPrimaryColorStrength = 0;
    int32_t blendPrimaryInverse = 0;
    uint8_t blendRemix = 0;
    uint8_t toolByte11 = 0; // stored, never read
    uint8_t invertShape = 0;
    uint8_t toolByte13 = 0;        // stored, never read
    int32_t toolShapeRotation = 0; // stored, never read
    int32_t shapeBlur = 0;
    int32_t mixMode = 0;
    int32_t mixAmount = 0;
    int32_t mixInverse = 0;
    int32_t mixShift = 0;
    int32_t alphaLocked = 0;
    int32_t colorLocked = 0;
    int32_t blobLocked = 0;
    int32_t alphaLevel = 0;
    int32_t imageBrushMode = 0;
    int32_t solidBrushMode = 0;
    int32_t rotateBrushMode = 0;
    int32_t rotateAngle = 0;
    float rotateRadians = 0.0f;
    float rotateSine = 0.0f;
    float rotateCosine = 0.0f;
    uint8_t tempDisableBlend = 0;
    uint8_t maskMakerOn = 0;
    uint8_t eraseModeOn = 0;
    int32_t randomSeed = 0;
};
extern BrushState brushState;

// Brush-area buffers, allocated with the canvas.
extern Buffer<uint8_t> gritVariants[kGritVariants]; // each (brushAreaSize + 25)^2 bytes, stride brushAreaSize
extern Buffer<uint16_t> dabShape;                   // brushAreaSize^2 values
extern Buffer<uint16_t> blendBuffer;                // brushAreaSize^2 RGBA64 pixels

// Cached brush-shape picture (RGBA32) and what it was loaded from.
inline constexpr int32_t kShapeImageNameBytes = 1024;
struct ShapeImage {
    Buffer<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    char name[kShapeImageNameBytes] = {}; // shapeImageName: the name the picture came from
    int32_t param = 0;                    // shapeImageParam: the rotation applied to it
};
extern ShapeImage shapeImage;

// Side of the dab shape actually built and sampled: `size` limited to 0 .. brushAreaSize (the dab
// shape and the grit variants are laid out for brushAreaSize).
int32_t ShapeSide() noexcept;

// Allocates the 20 grit variants, the dab shape and the blend buffer for brushAreaSize (throws on failure).
void AllocateBrushArea();
// Frees the brush-area buffers and the cached shape picture.
void FreeBrushArea() noexcept;

} // namespace tav::brush
