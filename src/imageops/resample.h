// Imaging-library layer: resampling with named kernels, crop, quarter turns, seam carving, overlay.
// Images are (pixels, width, height, bytes per pixel, row stride in bytes); results non-zero on success.
#pragma once

#include <cstdint>

namespace tav::imageops {

// Filter codes of ResizeFilterImage.
enum ResampleFilter : int32_t {
    kFilterBox = 0, kFilterTriangle, kFilterHamming, kFilterGaussian, kFilterBell, kFilterBSpline, kFilterCubic1,
    kFilterCubic2, kFilterLanczos3, kFilterMitchell, kFilterSinc, kFilterHermite, kFilterHanning, kFilterCatrom,
    kFilterCount
};

int32_t SimpleResampleImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                            uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                            int32_t bytesPerPixel);
int32_t ResizeImageBicubic(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                           uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                           int32_t bytesPerPixel);
int32_t ResizeFilterImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                          uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                          int32_t bytesPerPixel, int32_t filter);
// Copies the rectangle left <= x < right, top <= y < bottom; parts outside the source become zero.
int32_t CropImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                  int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t* dst, int32_t dstStride);
// Quarter turns: code 0 turns right (clockwise), 1 half a turn, 2 left. dst is height x width (180: same size).
int32_t QuickRotateImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                         int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t code);
// Narrows (widthChange < 0) or widens by seams of least energy. protection weights the optional mask
// (16-bit, pitch width, 0 = protected); the last option is unused.
int32_t SeamCarve(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                  uint8_t* dst, int32_t dstStride, int32_t widthChange, int32_t protection, int32_t option,
                  const uint16_t* mask);
// Places src at (x, y) over dst, clipped; opacity 1.0 copies.
int32_t OverlayImageWithOpacity(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t bytesPerPixel,
                                int32_t dstStride, const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                                int32_t srcStride, int32_t x, int32_t y, double opacity);

} // namespace tav::imageops
