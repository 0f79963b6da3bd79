// Window means of a per-byte table (the logarithms of the geometric mean, the reciprocals of the
// harmonic mean) at a cost independent of the window's size.
#pragma once

#include <cstdint>

namespace tav::imageops {

// dst = ToByte(inverse(mean of table[v] over the (2 radius + 1)^2 window)), edges repeated, for the
// bytes whose channel bit is set in channelMask (the others are copied from src). table holds 256
// non-negative values; inverse must be monotonic over the table's range.
//
// The table is held in fixed point, table[v] x 2^K rounded, with K the largest that keeps a whole
// window's sum in 62 bits, so the window sums are exact integers and may be slid: running column sums
// down the picture, running sums of those along each row. The mean is then sum x 2^-K / n in double
// precision. The bytes it gives are those of a table of steps made once per call from the same
// expression (the smallest sum reaching each byte), so the per-pixel work is a lookup.
// running = false sums every window directly and evaluates the expression for every sum (the reference
// of the running sums and of the table; same bytes).
// src may be dst. Returns false when memory fails.
bool TableWindowMean(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                     uint8_t* dst, int32_t dstStride, int32_t radius, int32_t channelMask, const double* table,
                     double (*inverse)(double), bool running = true);

} // namespace tav::imageops
