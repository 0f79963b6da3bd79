// Shared helpers of the imaging-library effect layer (not part of its interface).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/buffer.h"

namespace tav::imageops::detail {

// An image argument is usable when its pixels exist, both sides are positive, the pixel has 1 .. 4
// bytes and a row fits in the stride.
inline bool Valid(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                  int32_t stride) noexcept
{
    return pixels && width > 0 && height > 0 && bytesPerPixel >= 1 && bytesPerPixel <= 4 &&
           static_cast<int64_t>(stride) >= static_cast<int64_t>(width) * bytesPerPixel;
}

inline uint8_t* RowOf(uint8_t* pixels, int32_t stride, int32_t y) noexcept
{
    return pixels + static_cast<ptrdiff_t>(y) * stride;
}
inline const uint8_t* RowOf(const uint8_t* pixels, int32_t stride, int32_t y) noexcept
{
    return pixels + static_cast<ptrdiff_t>(y) * stride;
}

inline int32_t Clamp(int32_t i, int32_t n) noexcept { return i < 0 ? 0 : i >= n ? n - 1 : i; }

// Rounded to the nearest byte, clamped to 0 .. 255.
inline uint8_t ToByte(double v) noexcept
{
    return static_cast<uint8_t>(v <= 0.0 ? 0.0 : v >= 255.0 ? 255.0 : v + 0.5);
}
inline uint8_t ToByte(int32_t v) noexcept { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Colour bytes of a pixel: 3 of a 3- or 4-byte pixel, 1 of a grey one.
inline int32_t ColourBytes(int32_t bytesPerPixel) noexcept { return bytesPerPixel >= 3 ? 3 : 1; }

// Luminance 0.299 R + 0.587 G + 0.114 B (grey images: the value itself).
inline double Luma(const uint8_t* p, int32_t bytesPerPixel) noexcept
{
    return bytesPerPixel >= 3 ? 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] : p[0];
}

// The layer's own generator: state x 214013 + 2531011, draws of 15 bits.
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) noexcept : state(seed) {}
    int32_t Next() noexcept
    {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    }
    // Uniform in (0, 1], never 0 (logarithms of it are finite).
    double Unit() noexcept { return (Next() * 32768.0 + Next() + 1.0) / 1073741824.0; }
};

// Calls f(x, y, pixel) over the image.
template <class F>
void ForEachPixel(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride, F&& f)
{
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = RowOf(pixels, stride, y);
        for (int32_t x = 0; x < width; ++x, p += bytesPerPixel)
            f(x, y, p);
    }
}

// Applies a 256-entry table to the bytes named by channelMask.
void ApplyTable(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                const uint8_t* table, int32_t channelMask) noexcept;

// Copies a packed-or-strided image (rows of width x bytesPerPixel bytes) into a packed block.
bool CopyPacked(Buffer<uint8_t>& block, const uint8_t* pixels, int32_t width, int32_t height,
                int32_t bytesPerPixel, int32_t stride) noexcept;

// Gaussian blur of every byte of a packed image into a float block (edges repeated).
bool GaussianPlane(Buffer<float>& out, const uint8_t* packed, int32_t width, int32_t height, int32_t bytesPerPixel,
                   double sigma) noexcept;

// Box mean of radius r over every byte of a strided image into a float block of packed rows.
bool BoxMean(Buffer<float>& out, const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
             int32_t stride, int32_t radius) noexcept;

// Hash of a lattice point to 0 .. 1.
double Lattice(int32_t x, int32_t y, uint32_t salt) noexcept;
// Value noise: lattice values 0 .. 1 blended with smoothstep weights.
double ValueNoise(double x, double y, uint32_t salt) noexcept;
// Perlin gradient noise: unit gradients at lattice points, quintic fade; result about -0.7 .. 0.7.
double GradientNoise(double x, double y, uint32_t salt) noexcept;

} // namespace tav::imageops::detail
