// The four canvas-sized 8-bit working buffers of image processing.
#pragma once

#include <cstdint>

#include "engine/buffer.h"

namespace tav::imaging {

extern Buffer<uint8_t> IPLSrcBuffer32; // RGBA32, canvasWidth x canvasHeight, stride canvasWidth x 4
extern Buffer<uint8_t> IPLDstBuffer32;
extern Buffer<uint8_t> IPLSrcBuffer24; // RGB24, stride canvasWidth x 3
extern Buffer<uint8_t> IPLDstBuffer24;

void FreeWorkingBuffers() noexcept;

} // namespace tav::imaging
