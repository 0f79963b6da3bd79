// A Gaussian of large deviation as three box passes along each axis, whose cost does not grow with the
// deviation: 16-bit intermediates (values x 16), running sums, each box mean rounded.
#pragma once

#include <cstdint>

namespace tav::imageops {

// Boxes of radii radius[0 .. 2] along rows, then along columns, edges repeated; 1 .. 4 bytes per pixel;
// dst may be src. False when memory fails.
bool BoxGaussian(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                 uint8_t* dst, int32_t dstStride, const int32_t (&radius)[3]) noexcept;

} // namespace tav::imageops
