// Connected regions of matching colour for the fill and wand primitives.
#pragma once

#include <cstdint>

namespace tav::imageops {

// Writes 1 into map (pitch mapPitch) for every pixel 4-connected to (x, y) through pixels whose
// squared distance to the colour at (x, y), over the bytes named by channels (bit i = byte i of 0 .. 2),
// is at most tol, and 0 everywhere else. The matches are decided in one pass over the image, then a
// scan-line fill finds the connected part. 3- or 4-byte images; false when memory fails.
bool ConnectedMatches(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      uint8_t* map, int32_t mapPitch, int32_t x, int32_t y, uint32_t channels, int32_t tol) noexcept;

// Writes the colour's three bytes (byte 0 + 256 x byte 1 + 65536 x byte 2) into every pixel whose map byte
// is non-zero, keeping the others and every fourth byte.
void PaintMarked(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                 const uint8_t* map, int32_t mapPitch, uint32_t colour) noexcept;

} // namespace tav::imageops
