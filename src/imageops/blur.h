// Imaging-library layer: the blur.
// Images are (pixels, width, height, bytes per pixel, row stride in bytes), rows top to bottom.
#pragma once

#include <cstdint>

namespace tav::imageops {

// Separable 5-tap binomial blur (weights 1 4 6 4 1 over 16 on each axis, edges repeated) of a 1- to
// 4-byte image into dst (which may be src). Channel c is blurred when bit c of channelMask is set and
// copied otherwise; amount (0 .. 100, limited) mixes: out = src + (blurred - src) x amount / 100.
// Returns non-zero on success, 0 for bad arguments or when the working plane cannot be allocated.
int32_t BlurImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                  uint8_t* dst, int32_t dstStride, int32_t amount, int32_t channelMask);

} // namespace tav::imageops
