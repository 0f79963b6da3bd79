// Imaging-library layer: multi-colour linear and radial gradient fills.
#pragma once

#include <cstdint>

namespace tav::imageops {

// Decision: the stops are given in the device order blue, green, red, but the images of this engine
// are red first, so the fill writes red to byte 0; writing the stop bytes as they come would swap
// red and blue in every gradient. A pixel is sampled at its integer coordinate, so the pixel on the
// start point shows the first stop exactly; a gradient of no length shows its last stop.
// Fills a 3- or 4-byte image with a gradient of `count` stops. Stop k has the colour bytes
// stopColours[4k .. 4k+3] = blue, green, red, transparency (0 opaque, 255 transparent) and the
// position stopPositions[k] in percent of the gradient's length. Pixels are written in the image's
// own byte order red, green, blue (, transparency): byte 0 of a pixel is red.
//
// Pixel (x, y) is sampled at its integer coordinate and given a position t in percent:
//   linear:  t = 100 x ((x - x0)(x1 - x0) + (y - y0)(y1 - y0)) / ((x1 - x0)^2 + (y1 - y0)^2)
//   radial:  t = 100 x sqrt((x - cx)^2 + (y - cy)^2) / radius
// A zero-length axis or a radius of 0 or less puts every pixel at t = 100. Its colour: the first
// stop's at or before the first position, the last stop's at or after the last, otherwise, with k
// the first stop such that p[k] <= t < p[k+1], each byte trunc(c[k] + (c[k+1] - c[k]) x f) with
// f = (t - p[k]) / (p[k+1] - p[k]).
// opacity >= 1 writes the colour; 0 < opacity < 1 mixes it in as trunc(old + (new - old) x opacity);
// 0 or less leaves the image. option is the caller's flag word and is not needed here.
// Returns 0 (nothing written) for bad images, null tables or a count below 1.
int32_t GradientFillImageLinear(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                int32_t stride, double x0, double y0, double x1, double y1,
                                const uint8_t* stopColours, const double* stopPositions, int32_t count,
                                int32_t option, double opacity, int32_t reserved);
int32_t GradientFillImageRadial(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                int32_t stride, double radius, double centreX, double centreY,
                                const uint8_t* stopColours, const double* stopPositions, int32_t count,
                                int32_t option, double opacity, int32_t reserved);

} // namespace tav::imageops
