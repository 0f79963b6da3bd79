// The engine's own filter library of twenty named filters on RGBA32 images.
#pragma once

#include <cstdint>

namespace tav::imaging {

// Runs the named filter on the working buffers (source IPLSrcBuffer32, destination IPLDstBuffer32,
// canvas size, stride canvasWidth x 4). Returns 0 (and does nothing) without both buffers.
int32_t ApplyNamedFilter(const char* name, int32_t chain, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                         int32_t a6, int32_t i1, int32_t i2, int32_t f1, int32_t f2, int32_t f3, int32_t f4,
                         int32_t f5, int32_t f6, int32_t r, int32_t g, int32_t b);

// The same on an image of its own size (stride width x 4), as the brush-shape preparation uses it.
int32_t ApplyNamedFilterTo(uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const char* name,
                           int32_t chain, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                           int32_t i1, int32_t i2, int32_t f1, int32_t f2, int32_t f3, int32_t f4, int32_t f5,
                           int32_t f6, int32_t r, int32_t g, int32_t b);

} // namespace tav::imaging
