// The merge kernel: one source blended over a stored 16-bit destination, written back at once.
#pragma once

#include <cstdint>

#include "engine/layers.h"

namespace tav::engine {

// Source pixel (x, y) of the rectangle is read at sourceStride x y + 4 x x; the destination pixel at
// destStride x (destY + y - sourceY) + 4 x (destX + x - sourceX); maskLayer at the source's position.
// Strides count 16-bit values. The caller guarantees both rectangles lie inside their buffers.
void MergeKernel(const uint16_t* source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                 int32_t sourceStride, const uint16_t* maskLayer, uint16_t* destination, int32_t destX,
                 int32_t destY, int32_t destStride, int32_t mode, int32_t maskMode, int32_t opacity,
                 uint8_t lockAlpha, uint8_t sameMode);

// Pastes a canvas-sized RGBA32 image into canvas-sized destination layer pixels with a blend mode.
void MergeRGBA32IntoLayer(const uint8_t* image, uint16_t* destination, int32_t mode, int32_t maskMode,
                          int32_t opacity, uint8_t lockAlpha);

// Flattens the visible stack for a canvas rectangle into a host RGBA64 buffer of width x height.
void MergeRect(uint16_t* destination, int32_t x, int32_t y, int32_t width, int32_t height);

// The Layer Mask of a slot: the first filled, visible slot above it (up to topLayerIndex) if that
// slot's mode is 39; otherwise, and for a source at or above topLayerIndex, none.
const Layer* LayerMaskAbove(int32_t slot) noexcept;

// Whole canvas of one slot into another with the source's mode and opacity and its Layer Mask.
void MergeLayer(int32_t sourceSlot, int32_t destinationSlot);
// Canvas rectangle (x, y, width, height) of a slot into a host buffer of width x height pixels,
// whose pixel (0, 0) is canvas pixel (x, y).
void MergeLayerIntoRect(int32_t sourceSlot, uint16_t* destination, int32_t x, int32_t y, int32_t width,
                        int32_t height);
// Clears the current layer (through the mask) and pastes a canvas-sized RGBA32 image into the slot.
void LoadRGBA32LayerBad(uint8_t* image, int32_t slot, int32_t width, int32_t height, int32_t adjust);

} // namespace tav::engine
