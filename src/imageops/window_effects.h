// Sliding-window and pass-by-pass forms of the imaging layer's directional blurs and oil paint.
#pragma once

#include <cstdint>

namespace tav::imageops {

// The motion, radial and zoom blur as the mean of 2^m resampled copies, made by m passes that each
// average two copies displaced by plus and minus a halving step (the displacements of the passes add
// up to 2^m evenly spaced positions over the blur's extent): linear, along angle degrees over distance
// pixels; radial, turned about the centre over distance degrees; zoom, scaled toward the centre by up
// to distance percent (evenly in the logarithm of the scale). m = ceil(log2(taps)), fewer when the
// steps would fall below half a pixel at the far corner. Each copy is OpenCV's bilinear warp (exact
// fixed point) with edges repeated; each average rounds half up. kind 0 linear, 1 radial, 2 zoom.
bool DyadicMotionBlur(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                      int32_t dstStride, int32_t bytesPerPixel, double angle, double distance, int32_t taps,
                      int32_t kind) noexcept;

// Oil paint over RGB24 with a histogram slid along each row: see OilPaintRGB. bins 2 .. 256,
// radius 1 .. 100; disc limits the window to the disc of the radius; byMaximum bins by the largest
// channel instead of the mean.
bool SlidingOilPaint(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                     int32_t dstStride, int32_t radius, int32_t bins, bool disc, bool byMaximum) noexcept;

} // namespace tav::imageops
