// The texture plane (one byte per canvas pixel, 4..250) and the mask/texture adjustments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/buffer.h"

namespace tav::brush {

extern Buffer<uint8_t> texturePlane; // canvasWidth x canvasHeight, pitch canvasWidth; empty = none

// The plane if it exists and covers the canvas, else null.
uint8_t* TextureIfPresent() noexcept;

// Load weight contributed by a texture byte t (image loads): 0 -> 0, t >= 128 -> 0xFFFF,
// otherwise (t x 131070 + 0xFFFF) / 256.
constexpr uint32_t TextureLoadFactor(uint32_t t) noexcept
{
    return t == 0 ? 0u : t >= 128 ? 0xFFFFu : (t * 131070u + 0xFFFFu) / 256u;
}
static_assert(TextureLoadFactor(0) == 0 && TextureLoadFactor(128) == 0xFFFF && TextureLoadFactor(64) == 33023);

// Factor of the adjustments and of the alpha-from-red load: t >= 128 -> 0xFFFF, else (t x 131070) >> 8.
constexpr uint32_t TextureAdjustFactor(uint32_t t) noexcept
{
    return t >= 128 ? 0xFFFFu : (t * 131070u) >> 8;
}
static_assert(TextureAdjustFactor(127) == 65023 && TextureAdjustFactor(0) == 0);

// Builds the plane from the slot (allocating it if needed); frees it.
void CreateTexture(int32_t slot);
void DeleteTexture() noexcept;

// Scales the alpha of an RGBA32 image placed at canvas (x, y) by texture and mask; 0 when neither is in force.
int32_t AdjustRGBA32RectByMaskAndTexture(uint8_t* image, int32_t x, int32_t y, int32_t width, int32_t height);
void AdjustRGBA32ByMaskAndTexture(uint8_t* image, int32_t width, int32_t height);

// Premultiply and unpremultiply steps around filters (packed images; divisions by a / 255 and a / 65535
// in double). AdjustRGBA32ForAlphaComp works on a canvas-sized image when the flag is non-zero.
void AdjustRGBA32ForAlphaComp(int32_t flag, uint8_t* image) noexcept;
void AdjustRGBA32PreFilter(uint8_t* image, int32_t width, int32_t height) noexcept;
void AdjustRGBA32PostFilter(uint8_t* image, int32_t width, int32_t height) noexcept;
void AdjustRGBA64PreFilter(uint16_t* image, int32_t width, int32_t height) noexcept;
void AdjustRGBA64PostFilter(uint16_t* image, int32_t width, int32_t height) noexcept;

// Turns the slot into a grey (mode other than 1) or tone-compressed (mode 1) semi-opaque relief.
void CreateBlobFromImage(int32_t slot, int32_t mode) noexcept;

// Factor of one canvas pixel for the adjustments: the texture factor (65535 without a plane), then
// scaled by a mask value m below 65535 as F x m / 65536; alpha = trunc(F x (1 / 65535) x alpha).
inline constexpr double kInv65535 = 1.0 / 65535;
constexpr uint8_t AdjustedAlpha(uint32_t factor, uint32_t alpha) noexcept
{
    return static_cast<uint8_t>(static_cast<int32_t>(factor * kInv65535 * alpha));
}
static_assert(65535 * kInv65535 == 1.0, "a whole factor leaves alpha as it is");
static_assert(AdjustedAlpha(TextureAdjustFactor(4), 255) == 7 && AdjustedAlpha(0xFFFF, 255) == 255);

// Row kernels of the adjustment: count RGBA32 pixels against the matching texture and mask row; a null
// row is not in force. The AVX2 kernel gives the same bytes as the scalar one (the same operations in
// the same order, four doubles at a time); adjustSimd selects it, set when the processor has AVX2.
void AdjustRowScalar(uint8_t* pixels, const uint8_t* texture, const uint16_t* mask, size_t count) noexcept;
void AdjustRowAvx2(uint8_t* pixels, const uint8_t* texture, const uint16_t* mask, size_t count) noexcept;
extern bool adjustSimd;

} // namespace tav::brush
