// Pixel kernels of the filter library, shared by its two source files. Every checked kernel reads 0
// outside the image and drops writes outside it; the unchecked forms take a pixel pointer and serve
// loops whose rows are known to lie inside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/filters.h"

namespace tav::imaging::kernels {

// trunc(v) clamped to 0 .. 255. Truncation toward zero then the clamp equals this for every real;
// NaN gives 0.
inline int32_t TruncToByte(double v) noexcept
{
    const double low = v > 0.0 ? v : 0.0; // NaN fails the test and becomes 0
    return static_cast<int32_t>(low < 255.0 ? low : 255.0);
}
// trunc(v) as a 64-bit integer, saturating, NaN 0 (for accumulators that may leave the byte range).
inline int64_t Trunc64(double v) noexcept
{
    if (!(v == v))
        return 0;
    if (v >= 9.0e18)
        return INT64_MAX;
    if (v <= -9.0e18)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}
inline uint8_t ClampByte(int64_t v) noexcept { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

inline int32_t Lum(const uint8_t* p) noexcept { return (p[0] + p[1] + p[2]) / 3; }

inline const uint8_t* ReadBase() noexcept
{
    return filterContext.ChainFlag ? filterContext.destination : filterContext.source;
}
inline bool Inside(int32_t x, int32_t y) noexcept
{
    return x >= 0 && y >= 0 && x < filterContext.width && y < filterContext.height;
}
inline size_t Offset(int32_t x, int32_t y) noexcept
{
    return static_cast<size_t>(y) * static_cast<size_t>(filterContext.rowStride) + 4 * static_cast<size_t>(x);
}
inline const uint8_t* ReadAt(int32_t x, int32_t y) noexcept { return ReadBase() + Offset(x, y); }
inline uint8_t* WriteAt(int32_t x, int32_t y) noexcept { return filterContext.destination + Offset(x, y); }

inline int32_t GetLum(int32_t x, int32_t y) noexcept { return Inside(x, y) ? Lum(ReadAt(x, y)) : 0; }
inline void GetRGBA(int32_t x, int32_t y, int32_t c[4]) noexcept
{
    if (!Inside(x, y)) {
        c[0] = c[1] = c[2] = c[3] = 0;
        return;
    }
    const uint8_t* p = ReadAt(x, y);
    c[0] = p[0], c[1] = p[1], c[2] = p[2], c[3] = p[3];
}
inline void GetRGBAf(int32_t x, int32_t y, double c[4]) noexcept
{
    int32_t v[4];
    GetRGBA(x, y, v);
    for (int k = 0; k < 4; ++k)
        c[k] = v[k] * kInv255;
}
inline void PutRGB(int32_t x, int32_t y, int64_t r, int64_t g, int64_t b) noexcept
{
    if (!Inside(x, y))
        return;
    uint8_t* p = WriteAt(x, y);
    p[0] = ClampByte(r), p[1] = ClampByte(g), p[2] = ClampByte(b);
}
inline void PutRGBA(int32_t x, int32_t y, int64_t r, int64_t g, int64_t b, int64_t a) noexcept
{
    if (!Inside(x, y))
        return;
    uint8_t* p = WriteAt(x, y);
    p[0] = ClampByte(r), p[1] = ClampByte(g), p[2] = ClampByte(b), p[3] = ClampByte(a);
}
// Each real clamped to 0 .. 1, times 255, truncated.
inline uint8_t UnitToByte(double v) noexcept
{
    const double low = v > 0.0 ? v : 0.0; // NaN fails the test and becomes 0
    return static_cast<uint8_t>((low < 1.0 ? low : 1.0) * 255);
}
inline void PutRGBAf(int32_t x, int32_t y, double r, double g, double b, double a) noexcept
{
    if (!Inside(x, y))
        return;
    uint8_t* p = WriteAt(x, y);
    p[0] = UnitToByte(r), p[1] = UnitToByte(g), p[2] = UnitToByte(b), p[3] = UnitToByte(a);
}
// h clamped to 0 .. 359, s and l to 0 .. 1, through HSLToRGB into channels 0-2.
void PutHSL(int32_t x, int32_t y, double h, double s, double l) noexcept;
void PutHSLAt(uint8_t* p, double h, double s, double l) noexcept;
// Unchecked forms for pixels known to lie inside.
inline void PutRGBAAt(uint8_t* p, int64_t r, int64_t g, int64_t b, int64_t a) noexcept
{
    p[0] = ClampByte(r), p[1] = ClampByte(g), p[2] = ClampByte(b), p[3] = ClampByte(a);
}
// LumMean3x3 and RGBAMean3x3 of a pixel whose eight neighbours lie inside (stride in bytes).
inline int32_t LumMean3x3At(const uint8_t* c, ptrdiff_t stride) noexcept
{
    int32_t sum = 0;
    for (ptrdiff_t dy = -1; dy <= 1; ++dy)
        for (ptrdiff_t dx = -1; dx <= 1; ++dx)
            sum += Lum(c + dy * stride + 4 * dx);
    return static_cast<int32_t>(sum / 9.0);
}
inline void RGBAMean3x3At(const uint8_t* c, ptrdiff_t stride, int32_t out[4]) noexcept
{
    int32_t sum[4] = {};
    for (ptrdiff_t dy = -1; dy <= 1; ++dy)
        for (ptrdiff_t dx = -1; dx <= 1; ++dx) {
            const uint8_t* p = c + dy * stride + 4 * dx;
            for (int k = 0; k < 4; ++k)
                sum[k] += p[k];
        }
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<int32_t>(sum[k] * (1.0 / 9.0));
}
// Through LabToRGB (which clamps) into channels 0-2.
void PutLab(int32_t x, int32_t y, double l, double a, double b) noexcept;

// Sum of GetLum over the 3 x 3 block, / 9.0, truncated.
inline int32_t LumMean3x3(int32_t x, int32_t y) noexcept
{
    int32_t sum = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            sum += GetLum(x + dx, y + dy);
    return static_cast<int32_t>(sum / 9.0);
}
// Per channel: sum over the 3 x 3 block times 1 / 9.0, truncated.
inline void RGBAMean3x3(int32_t x, int32_t y, int32_t out[4]) noexcept
{
    int32_t sum[4] = {};
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            int32_t c[4];
            GetRGBA(x + dx, y + dy, c);
            for (int k = 0; k < 4; ++k)
                sum[k] += c[k];
        }
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<int32_t>(sum[k] * (1.0 / 9.0));
}

} // namespace tav::imaging::kernels

namespace tav::imaging {
// The filters of the tonal, colour and layout group (filters_tonal.cpp).
void FilterAdjustLab();
void FilterHyperContrast();
void FilterBasRelief();
void FilterGrayscale();
void FilterInvert();
void FilterVignette();
void FilterChannel();
void FilterReflection();
void FilterFader();
void FilterBorderize();
void FilterClamp();
void FilterMaskDetail();
} // namespace tav::imaging
