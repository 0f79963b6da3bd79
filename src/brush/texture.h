// The texture plane (one byte per canvas pixel, 4..250) and the mask/texture adjustments.
#pragma once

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

} // namespace tav::brush
