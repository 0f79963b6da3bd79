// Imaging-library layer: resampling, grey conversion, channel swap and overlay.
// Images are (pixels, width, height, bytes per pixel, row stride in bytes), rows top to bottom.
// Results: non-zero on success.
#pragma once

#include <cstdint>

namespace tav::imageops {

// Enlarges or reduces src to dst (bilinear or better); mode is the caller's option (0 = default).
int32_t ResizeImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                    int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel,
                    int32_t mode);
// Reduces src to dst by exact area averaging.
int32_t DecimateImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                      uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                      int32_t bytesPerPixel, int32_t mode);
// 3- or 4-byte colour image to one grey byte per pixel (standard luminance).
int32_t ImageToGrayScale8Bit(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                             int32_t srcStride, uint8_t* dst, int32_t dstStride);
// Swaps bytes 0 and 2 of every 4-byte pixel in place.
int32_t RGBAToBGRA(uint8_t* pixels, int32_t width, int32_t height, int32_t stride);
// Places src at (x, y) over dst; opacity 1.0 with option 0 is a plain copy of the clipped rectangle.
int32_t OverlayImage(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t bytesPerPixel,
                     int32_t dstStride, const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                     int32_t srcStride, int32_t x, int32_t y, double opacity, int32_t option);

} // namespace tav::imageops
