// Imaging-library layer: flood fill, colour replacement, connected-match maps and translucent rectangles.
// Colours are packed byte 0 + 256 x byte 1 + 65536 x byte 2 (+ 2^24 x alpha where an option says so).
// Colour distance is the squared RGB distance (0 .. 195075); a pixel matches when it is at most tol.
#pragma once

#include "imageops/point.h"

#include <cstdint>

namespace tav::imageops {

// Floods from the point over the 4-connected pixels within tol of the point's colour, writing the
// colour's three bytes (alpha kept). 3- and 4-byte images.
int32_t FloodFillImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                       Point point, uint32_t colour, int32_t option, int32_t tol, int32_t flags);
// Every pixel within tol of `from` takes `to`; option 2 also writes to's alpha byte (4-byte images).
int32_t ColorReplaceImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t stride, uint32_t from, uint32_t to, int32_t tol, int32_t option);
// Marks with 1 (others 0) the 4-connected pixels around the point within tol of the point's colour,
// compared on the channels selected by channelMask (bytes 0..2; 0xff0000ff selects byte 0).
int32_t GetColorMatchMaskFromImage(const uint8_t* pixels, int32_t width, int32_t height,
                                   int32_t bytesPerPixel, int32_t stride, uint8_t* map, int32_t mapPitch,
                                   Point point, uint32_t channelMask, int32_t option, int32_t tol,
                                   int32_t flags);
// Fills the inclusive box with the colour at the opacity (1.0 writes it).
int32_t FillTransparentRectOnImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                   int32_t stride, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   uint32_t colour, double opacity, int32_t option);

} // namespace tav::imageops
