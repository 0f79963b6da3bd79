// Imaging-library layer: lookup tables, the four-corner warp and single-channel planes.
// Images are (pixels, width, height, bytes per pixel, row stride in bytes), rows top to bottom.
// Results: non-zero on success, 0 for bad arguments or a failed allocation (nothing written then).
#pragma once

#include "imageops/point.h"

#include <cstdint>

namespace tav::imageops {

// Channel c (0 .. bytes per pixel - 1) of every pixel becomes tables[c][value] where tables[c] is not
// null; channels without a table, and tables for channels the image does not have, are left alone.
int32_t ApplyLUTsToImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                         const uint8_t* const tables[4], int32_t option);

// Projective warp of the source quadrilateral (corners bottom-left, top-left, top-right, bottom-right)
// onto the destination quadrilateral. Every destination pixel inside the destination quadrilateral takes
// the source at the projectively corresponding point; pixels outside it, and pixels whose source point
// lies off the source image, are not written (the caller fills the destination first). bitsPerPixel is
// 24 or 32; interpolation 0 takes the nearest pixel, any other value is bilinear (rounded to nearest).
// Fails for a degenerate quadrilateral (three corners on a line, or a self-crossing outline).
int32_t PolygonWarpImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                         uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride, Point srcBL,
                         Point srcTL, Point srcTR, Point srcBR, Point dstBL, Point dstTL, Point dstTR,
                         Point dstBR, int32_t bitsPerPixel, int32_t reserved1, int32_t reserved2,
                         int32_t interpolation);

// Channel c of src into the byte plane targets[c] (row stride targetStride) for each non-null target.
int32_t SplitImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                   int32_t srcStride, uint8_t* const targets[4], int32_t targetStride);
// The byte plane sources[c] (row stride sourceStride) into channel c of dst for each non-null source;
// the other channels of dst keep their bytes. (The four-source form; the three-plane form that writes
// one grey plane into the colour channels lives with the effects.)
int32_t CombineImageChannels(const uint8_t* const sources[4], int32_t width, int32_t height,
                             int32_t bytesPerPixel, int32_t sourceStride, uint8_t* dst, int32_t dstStride);

} // namespace tav::imageops
