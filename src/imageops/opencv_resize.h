// Resampling and quarter turns of the imaging layer done by OpenCV (8-bit, exact integer paths).
#pragma once

#include <cstdint>

namespace tav::imageops {

enum OpenCvResizeKind : int32_t { kOpenCvNearest, kOpenCvLinear, kOpenCvCubic, kOpenCvArea };

// src (srcWidth x srcHeight) resampled into dst (dstWidth x dstHeight), 1 .. 4 bytes per pixel, pixel
// centres aligned. Nearest takes the source pixel under each destination centre; area averages the
// covered areas when reducing. Returns 1, or 0 for bad arguments or a failure inside.
int32_t OpenCvResize(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                     int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel,
                     OpenCvResizeKind kind);

// Quarter turns with the codes of QuickRotateImage (0 right, 1 half, 2 left); 1 .. 8 bytes per pixel.
int32_t OpenCvQuarterTurn(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t code);

} // namespace tav::imageops
