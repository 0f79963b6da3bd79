// Imaging-library layer: the mixed box blur (sharpening and saturation come with the effects).
// Images are (pixels, width, height, bytes per pixel, row stride in bytes), rows top to bottom;
// a destination never overlaps its source. Results: non-zero on success, 0 for bad arguments.
#pragma once

#include <cstdint>

namespace tav::imageops {

// Decision: a plain box mean (the cheapest blur whose strength grows with r), so the engine's radius
// value / 5 steps give moderate results.
// Box blur of radius r (the mean of the (2r + 1)^2 pixels around, edges repeated, the sum divided
// with truncation), mixed with the source: out = trunc(s + (mean - s) x amount), amount limited to
// 0 .. 1. r <= 0 copies; r is limited to the larger side of the image. Channel k is blurred when bit
// k of channelMask is set and copied otherwise. 0 also when the working plane cannot be allocated.
int32_t BoxBlurImage(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                     int32_t srcStride, int32_t dstStride, int32_t radius, double amount,
                     int32_t channelMask);

} // namespace tav::imageops
