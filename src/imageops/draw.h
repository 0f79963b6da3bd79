// Imaging-library layer: solid rectangles, ellipses and the Gaussian blur.
// Images are (pixels, width, height, bytes per pixel, row stride in bytes), rows top to bottom;
// colours are packed byte 0 + 256 x byte 1 + 65536 x byte 2 + 2^24 x byte 3 and written in that
// byte order (one-byte images take the low byte). Results: non-zero on success.
#pragma once

#include <cstdint>

namespace tav::imageops {

// Fills columns left .. right and rows top .. bottom (both inclusive, clipped to the image).
// Decision: both corners are inside the fill; callers that want a right or bottom edge excluded pass
// the value one less.
int32_t FillSolidRect(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour,
                      int32_t option);

// Ellipse centred on (centreX, centreY) with radii radiusX, radiusY: a pixel (x, y) lies inside when
// (x - cx)^2 ry^2 + (y - cy)^2 rx^2 <= rx^2 ry^2. fill non-zero paints the inside, otherwise only the
// inside pixels with a 4-neighbour outside (the outline). opacity >= 1 writes the colour, 0 < opacity
// < 1 mixes it in as trunc(old + (new - old) x opacity), 0 or less draws nothing. The last three values
// are options of the caller that this layer does not need.
// Decision: the inside test above, the 4-neighbour outline and the opacity rule are this layer's
// choices; a radius of 0 or less draws nothing and reports failure.
int32_t DrawEllipseOnImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                           int32_t stride, uint32_t colour, int32_t centreX, int32_t centreY, int32_t radiusX,
                           int32_t radiusY, int32_t fill, double opacity, int32_t option1, int32_t option2,
                           int32_t option3);

// Gaussian blur with standard deviation sigma of every channel, src into dst (which must not
// overlap src), edges extended. Up to sigma 8 a sampled kernel over +-ceil(3 sigma); above, three
// box passes per direction whose widths give the same variance sigma^2 (to within the rounding of
// the widths). sigma <= 0 copies. option is the caller's flag word and is not needed here.
// Decision: the kernel reach, the switch to box passes above sigma 8, the extended edges and rounding
// to nearest are this layer's choices; the result is a blur with standard deviation sigma.
int32_t GaussianBlurImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t srcStride, uint8_t* dst, int32_t dstStride, double sigma, int32_t option);

} // namespace tav::imageops
