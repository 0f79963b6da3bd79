// The separable fixed-point resampler behind the named kernels OpenCV does not have: per-axis weights
// computed once per (sides, kernel) and cached, two passes (the cheaper order first), SSE2 lanes with a
// scalar twin of the same integer arithmetic.
#pragma once

#include <cstdint>
#include <vector>

namespace tav::imageops {

// Kernel weight function over source-pixel distance; support in source pixels at scale 1.
using ResampleWeight = double (*)(double);

// One axis: every destination index reads `taps` consecutive source samples from start[d], with weights
// in Q14 (each row of weights sums to exactly 16384). taps is even.
struct ResampleAxis {
    int32_t srcSide = 0, dstSide = 0, taps = 0;
    std::vector<int32_t> start;
    std::vector<int16_t> weights; // dstSide x taps
};

// A reduction widens the kernel by the scale so every source sample contributes; samples past an edge
// fold onto it. False when the window would not fit in the source (tiny sides).
bool BuildResampleAxis(ResampleAxis& axis, int32_t srcSide, int32_t dstSide, double support, ResampleWeight weight);

// RGBA (4 bytes per pixel) resampling with the kernel. The first pass rounds to Q6 in 16 bits:
// m = (sum w x p + 2^7) >> 8, the second gives (sum w x m + 2^19) >> 20 clamped to 0 .. 255.
// Returns false when an axis does not fit (the caller then uses its general path) or memory fails.
// simd = false runs the scalar twin (for tests).
bool ResampleRGBA(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                  int32_t dstWidth, int32_t dstHeight, int32_t dstStride, double support, ResampleWeight weight,
                  bool simd = true);

} // namespace tav::imageops
