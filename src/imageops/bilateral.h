// The edge-preserving bilateral filter of the imaging layer, in single precision over planes.
#pragma once

#include <cstdint>

namespace tav::imageops {

// 2^x for x <= 0 (below -125 gives 2^-125): the integer part of x put into the exponent and the degree-4
// Taylor polynomial of 2^fraction; relative error below 1.5e-3. Plain single-precision steps in a fixed
// order, so every lane width gives the same bytes.
float Exp2NonPositive(float x) noexcept;

// out(p) = sum over q of w(p, q) x in(q) / sum of w(p, q), over the disc |q - p| <= radius (edges
// repeated), w = exp(-|q - p|^2 / (2 spatial^2)) x exp(-D^2 / (2 colour^2)), D = |dr| + |dg| + |db| (the
// colour bytes; a grey image its one byte; alpha, when there, filtered with the same weights); rounded to
// the nearest byte. 1 .. 4 bytes per pixel; dst must not overlap src. False when memory fails.
// Lanes of the widest path to use: 8 (AVX2 where the processor has it), 4 (SSE2) or 1 (scalar); the
// bytes are the same for each (for tests).
extern int32_t bilateralLanes;

bool BilateralPlanes(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, int32_t bytesPerPixel,
                     uint8_t* dst, int32_t dstStride, int32_t radius, float spatial, float colour) noexcept;

} // namespace tav::imageops
