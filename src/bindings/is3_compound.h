// Imaging-library layer: lookup tables, the four-corner warp, channel planes, relief lighting,
// scribble hatching and the contrast mask.
// Images are (pixels, width, height, bytes per pixel, row stride in bytes), rows top to bottom.
// Results: non-zero on success, 0 for bad arguments or a failed allocation (nothing written then).
#pragma once

#include <cstdint>

namespace tav::bindings {

// Channel c (0 .. bytes per pixel - 1) of every pixel becomes tables[c][value] where tables[c] is not
// null; channels without a table, and tables for channels the image does not have, are left alone.
int32_t IS40_ApplyLUTsToImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                              const uint8_t* const tables[4], int32_t option);

// A corner point in pixel coordinates: the point (x, y) is the centre of pixel (x, y).
struct IS3Point {
    int32_t x = 0, y = 0;
};

// Projective warp of the source quadrilateral (corners bottom-left, top-left, top-right, bottom-right)
// onto the destination quadrilateral. Every destination pixel inside the destination quadrilateral takes
// the source at the projectively corresponding point; pixels outside it, and pixels whose source point
// lies off the source image, are not written (the caller fills the destination first). bitsPerPixel is
// 24 or 32; interpolation 0 takes the nearest pixel, any other value is bilinear (rounded to nearest).
// Fails for a degenerate quadrilateral (three corners on a line, or a self-crossing outline).
int32_t IS3PolygonWarpImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                            int32_t dstWidth, int32_t dstHeight, int32_t dstStride, IS3Point srcBL, IS3Point srcTL,
                            IS3Point srcTR, IS3Point srcBR, IS3Point dstBL, IS3Point dstTL, IS3Point dstTR,
                            IS3Point dstBR, int32_t bitsPerPixel, int32_t reserved1, int32_t reserved2,
                            int32_t interpolation);

// Channel c of src into the byte plane targets[c] (row stride targetStride) for each non-null target.
int32_t IS3SplitImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                      uint8_t* const targets[4], int32_t targetStride);
// The byte plane sources[c] (row stride sourceStride) into channel c of dst for each non-null source;
// the other channels of dst keep their bytes.
int32_t IS3CombineImageChannels(const uint8_t* const sources[4], int32_t width, int32_t height, int32_t bytesPerPixel,
                                int32_t sourceStride, uint8_t* dst, int32_t dstStride);

// Lights an RGB24 image by the relief of a grey plane. The surface normal at a pixel is
// (-depth x gx / 8, -depth x gy / 8, 255) with gx, gy the Sobel gradients of the plane (edges repeated);
// the light comes from azimuth (radians, 0 = from the right, counter-clockwise as seen on screen) at
// elevation (radians above the plane). shade = max(0, N . L) / |N|, and each colour byte becomes
// trunc(c x shade + 0.5). A flat plane therefore scales the colours by sin(elevation).
int32_t IS3EmbossRGB(const uint8_t* plane, int32_t width, int32_t height, int32_t planeStride, double azimuth,
                     double elevation, int32_t depth, const uint8_t* src, int32_t srcStride, uint8_t* dst,
                     int32_t dstStride);

// Pen hatching of an RGB24 image into dst: lines of period 8 whose thickness follows the darkness,
// t = (255 - grey) x 8 x amount / (255 x 100) pixels (amount limited to 0 .. 100). style 0 runs the
// lines as "\" diagonals, 1 as "/", 2 horizontal, 3 vertical, any other value crosses both diagonals.
// colour 0 draws black ink on white; otherwise ink is the pixel's colour halved over the pixel's colour.
int32_t ISE3Scribble(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t style, int32_t colour,
                     int32_t amount);

// Local contrast: the luminance is box-blurred with radius max(1, trunc(amount)), inverted into a mask m,
// and each colour byte c becomes the soft-light blend of c under m:
// c' = trunc((255 - 2m) x c x c / 65025 + 2 m c / 255 + 0.5), limited to 0 .. 255. Alpha is kept.
// option and reserved are not used.
int32_t ISE40_ContrastMaskImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                                int32_t option, double amount, int32_t reserved);

} // namespace tav::bindings
