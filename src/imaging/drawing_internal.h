// Helpers shared by the drawing operations: the ways a result reaches the current layer.
#pragma once

#include <cstdint>

#include "engine/layers.h"

namespace tav::imaging::drawing {

// Low bytes of red, green, blue and alpha packed red + 256 green + 65536 blue + 2^24 alpha.
constexpr uint32_t PackRGBA(int32_t r, int32_t g, int32_t b, int32_t a) noexcept
{
    return uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16 | uint32_t(a & 0xFF) << 24;
}
static_assert(PackRGBA(1, 2, 3, 255) == 0xFF030201u && PackRGBA(0x1FF, 0, 0, 0) == 0xFFu);

// The current layer when it holds pixels covering the canvas, else null.
engine::Layer* CanvasLayer() noexcept;

// Writes a canvas-sized RGBA32 buffer into the current layer with the selection-limited load over
// the layer's extent (limited to the canvas). Returns the rows addressed (the canvas height), 0
// when there is no current layer.
// Decision: the pixel load reports nothing itself; the rows it addresses stand for its result.
int32_t LoadIntoCurrentLayer(const uint8_t* buffer);

// Pastes a canvas-sized RGBA32 buffer into the current layer through the merge with mode 0
// ("Normal") at the opacity, keeping the layer's lockAlpha. withSelection first scales the
// buffer's alpha by the selection mask and the texture plane.
void MergeIntoCurrentLayer(uint8_t* buffer, int32_t opacity, bool withSelection);

// Allocates IPLDstBuffer32 as TAV_IPLAllocDstBuffer32 does (a failure records its text) and
// returns it, or null.
uint8_t* AllocateDestination() noexcept;

// Frees IPLDstBuffer32 when the operation ends, however it ends.
struct FreeDestinationOnExit {
    FreeDestinationOnExit() = default;
    FreeDestinationOnExit(const FreeDestinationOnExit&) = delete;
    FreeDestinationOnExit& operator=(const FreeDestinationOnExit&) = delete;
    ~FreeDestinationOnExit();
};

} // namespace tav::imaging::drawing
