// The selection mask plane: one 16-bit value per canvas pixel, 65535 paintable, 0 protected.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/buffer.h"

namespace tav::mask {

extern Buffer<uint16_t> maskPlane; // canvasWidth x canvasHeight, pitch canvasWidth values
extern uint8_t maskActive;         // the plane is in force (1 after canvas creation)
extern uint8_t displayMask;        // the compositor tints the protected area

// Tint options for the compositor: colours stored as component x 256.
struct MaskDisplayOptions {
    uint16_t colour1[3] = {};
    uint16_t colour2[3] = {};
    uint8_t fullStrength = 0;
};
extern MaskDisplayOptions maskOptions;

// The plane if it exists and covers the canvas, else null.
uint16_t* MaskIfPresent() noexcept;

// Colour to mask value: with L = (r + g + b) / 3 of three 16-bit values, 65535 when L < 256, else
// 65280 - L. Black makes a pixel paintable, white (65280) protects it.
// Decision: a mean above 65280 (colours between 0xFF00 and 0xFFFF) gives 0, as white does, instead of
// wrapping round to an almost paintable value.
constexpr uint16_t ColourToMaskValue(uint32_t r, uint32_t g, uint32_t b) noexcept
{
    const uint32_t mean = ((r & 0xFFFF) + (g & 0xFFFF) + (b & 0xFFFF)) / 3;
    return static_cast<uint16_t>(mean < 256 ? 0xFFFF : mean >= 65280 ? 0 : 65280 - mean);
}
static_assert(ColourToMaskValue(0, 0, 0) == 0xFFFF && ColourToMaskValue(65280, 65280, 65280) == 0 &&
              ColourToMaskValue(300, 300, 300) == 64980 && ColourToMaskValue(0xFFFF, 0xFFFF, 0xFFFF) == 0);

// Strength k to mask value: (255 - k) x 256, the low 16 bits of (65535 - k) x 256; only the low byte of k
// counts. Strength 0 gives 0xFF00, strength 255 gives 0 (fully protected).
constexpr uint16_t StrengthToMaskValue(int32_t k) noexcept
{
    return static_cast<uint16_t>((255u - (static_cast<uint32_t>(k) & 0xFFu)) << 8);
}
static_assert(StrengthToMaskValue(0) == 0xFF00 && StrengthToMaskValue(255) == 0 && StrengthToMaskValue(256) == 0xFF00 &&
              StrengthToMaskValue(-1) == 0);

// Switches and the compositor's tint options.
void EnableMask(int32_t flag) noexcept;
void DisplayMask(int32_t flag) noexcept;
void SetMaskOptions(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t fullStrength) noexcept;

// Whole-plane operations; the layer forms work on the current layer and skip one that does not cover the canvas.
void ClearMask(int32_t r, int32_t g, int32_t b) noexcept;
void InvertMask() noexcept;
void CreateMaskFromImage() noexcept;
void CreateMaskFromAlpha() noexcept;
void CreateAlphaFromMask() noexcept;
void CreateImageFromMask() noexcept;

// Transfers. Pitches are in bytes; host buffers are canvas-sized unless a size is given.
void SaveMask(uint8_t* rgb24, int32_t pitchBytes) noexcept;
void LoadMask(const uint8_t* rgb24, int32_t pitchBytes, int32_t width, int32_t height) noexcept;
void GetMaskData16(void* destination) noexcept;
void SetMaskData16(const void* source) noexcept;
int32_t GetMask64(int32_t x, int32_t y) noexcept;
int32_t GetMaskLineRLE(uint8_t* destination, int32_t row) noexcept;
void PutMaskLineRLE(const uint8_t* runs, int32_t row) noexcept;

// G8 runs [count 1..255, high byte]: compression of n values (n < 2 writes one run) returning the bytes
// written, and expansion of exactly n values (a run passing the n-th value is cut there, a count of 0
// writes nothing; at most n records are read).
size_t CompressG16ToG8(const uint16_t* values, size_t n, uint8_t* runs) noexcept;
void ExpandG8ToG16(const uint8_t* runs, uint16_t* values, size_t n) noexcept;

// Builders from canvas-sized host images: matching pixels get StrengthToMaskValue(k), others keep their value.
void CreateMaskFromRGBAImageColor(const uint8_t* rgba32, int32_t r, int32_t g, int32_t b, int32_t k) noexcept;
void CreateMaskFromRGB24ImageColor(const uint8_t* rgb24, int32_t r, int32_t g, int32_t b, int32_t k) noexcept;
void CreateMaskFromRGBAImageColorRange(const uint8_t* rgba32, int32_t r, int32_t g, int32_t b, int32_t t,
                                       int32_t k) noexcept;
void CreateMaskFromRGBAImageAlphaRange(const uint8_t* rgba32, int32_t a, int32_t t, int32_t k) noexcept;
void CreateMaskFromRGBAImageLuminanceRange(const uint8_t* rgba32, int32_t r, int32_t g, int32_t b, int32_t t,
                                           int32_t k) noexcept;
void CreateMaskFromRGBAImageHueRange(const uint8_t* rgba32, int32_t r, int32_t g, int32_t b, int32_t t,
                                     int32_t k) noexcept;
void CreateMaskFromRGBAImageHSLRange(const uint8_t* rgba32, int32_t r, int32_t g, int32_t b, double hueTol,
                                     double satTol, double lumTol, int32_t k) noexcept;
void CreateMaskFromFloodMask(const uint8_t* floodMap, int32_t k) noexcept;
void CreateMaskFromDiff_RGBA32(const uint8_t* a, const uint8_t* b, int32_t value) noexcept;

// Applying the plane to host images.
void ApplyMaskToAlphaRect_RGBA32(uint8_t* rgba32, int32_t pitchBytes, int32_t x0, int32_t y0, int32_t x1,
                                 int32_t y1) noexcept;
void ApplyMaskToAlpha_RGBA32(uint8_t* rgba32) noexcept;
void ReplaceFromRGBAImageAlphaRange(uint8_t* rgba32, int32_t a, int32_t t, int32_t r, int32_t g, int32_t b,
                                    int32_t alpha) noexcept;

// Hue-range kernels over count RGBA32 pixels and their plane values: a pixel whose hue h has any of
// |trunc(h - h0)|, |trunc(h - (h0 - 360))|, |trunc(h - 360 - h0)| within tolerance degrees gets value.
// The tolerance is kept in -1..1000, which decides the same as any wider one (hue distances lie within
// 0..721). The AVX2 kernel gives the same plane as the scalar one; hueSimd selects it, set when the
// processor has AVX2.
struct HueReference {
    double h0;
    double h0Minus360;
    int32_t tolerance;
};
HueReference MakeHueReference(double h0, int64_t tolerance) noexcept;
void HueRangeScalar(const uint8_t* rgba32, uint16_t* plane, size_t count, const HueReference& reference,
                    uint16_t value) noexcept;
void HueRangeAvx2(const uint8_t* rgba32, uint16_t* plane, size_t count, const HueReference& reference,
                  uint16_t value) noexcept;
extern bool hueSimd;

// Tolerances in percent as bytes, trunc(t x 2.56), and as hue degrees, trunc(t x 1.8).
inline int64_t PercentToByteTolerance(int32_t t) noexcept { return static_cast<int64_t>(static_cast<double>(t) * 2.56); }
inline int64_t PercentToHueTolerance(int32_t t) noexcept { return static_cast<int64_t>(static_cast<double>(t) * 1.8); }

} // namespace tav::mask
