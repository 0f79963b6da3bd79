// Halving and doubling of RGBA pictures with OpenCV's own bytes, computed directly: at these two scales
// its interpolations reduce to short integer formulas that a row loop does without its general
// machinery (tables of offsets and weights, the fixed-point passes of any scale).
#pragma once

#include <cstdint>

#include "imageops/opencv_resize.h"

namespace tav::imageops {

// When dst is exactly half or twice src on both sides and the pixel has 4 bytes, writes what OpenCV's
// resize gives for kind and returns true; otherwise writes nothing and returns false.
//   halving:  area and linear: (a + b + c + d + 2) >> 2 over each 2 x 2 block; nearest: the block's top left.
//   doubling: area and nearest: each pixel repeated 2 x 2; linear: quarter weights, edges repeated,
//             t = 3 near + far along each row, then ((3 t_near) >> 2) + (t_far >> 2) + 2) >> 2 down.
//   cubic (Keys, a = -0.75, both scales): integer taps in 2048ths along rows, edges repeated, then down the
//             rows single-precision sums rounded to nearest even, in eights of values, with the exact
//             integer form for the values after the last eight (as OpenCV splits a row).
// simd = false runs the scalar twin (for tests).
bool ResizeByTwo(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                 int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel, OpenCvResizeKind kind,
                 bool simd = true);

} // namespace tav::imageops
