// Imaging-library layer: device-independent bitmaps (a 40-byte header, then bottom-up rows) and rotation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav::codecs {

// Bytes a DIB of the picture needs (header + 32-bit rows).
size_t DIBBytes(int32_t width, int32_t height) noexcept;
// Writes a 32-bit DIB (BGRA, bottom-up) of the packed RGBA32 picture into dib (at least DIBBytes).
int32_t RGBAToDIB(const uint8_t* rgba, int32_t width, int32_t height, uint8_t* dib, size_t dibBytes);
// Size of a DIB held in `bytes` bytes; 0 when the header is not a readable 1/4/8/24/32-bit DIB.
int32_t DIBWidth(const uint8_t* dib, size_t bytes) noexcept;
int32_t DIBHeight(const uint8_t* dib, size_t bytes) noexcept;
// Converts the DIB into packed RGBA32 of its size; alpha is `alpha` (32-bit DIBs too).
int32_t DIBToRGBA(const uint8_t* dib, size_t bytes, uint8_t* rgba, int32_t alpha);

// Bounding size of a width x height picture turned by `radians`.
int32_t GetRotatedPixelSize(int32_t width, int32_t height, double radians, int32_t* outWidth,
                            int32_t* outHeight) noexcept;
// Turns src about its centre into dst (centred), zero outside; quality 2 samples bilinearly, 0 nearest.
int32_t RotateImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                    int32_t srcStride, uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                    double radians, int32_t quality);

} // namespace tav::codecs
