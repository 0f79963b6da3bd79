// Blend-buffer operations: load, pick up, tint, recolour, clear and fill the paint a brush carries.
// The buffer is brushAreaSize^2 RGBA64 pixels, rows brushRowStride values apart; only the top-left
// size x size square is used. In mask layout the same memory holds one 16-bit value per pixel at
// index row x brushRowStride + column.
#pragma once

#include <cstdint>

namespace tav::brush {

// Canvas-sized RGBA64 source planes (rows rowStride values apart); null when there is none.
const uint16_t* SurfacePlane() noexcept;           // the current layer
const uint16_t* LayerPlane(int32_t slot) noexcept; // a slot
const uint16_t* HistoryPlane() noexcept;           // the undo colour back buffer
const uint16_t* TracePlane() noexcept;             // slot 0

void DoCopyBlendBuffer(int32_t x, int32_t y, const uint16_t* plane, int32_t amount, int32_t keepColour) noexcept;
void DoMixBlendBuffer(int32_t x, int32_t y, const uint16_t* plane, int32_t amount) noexcept;
void DoCopyBlendBufferMask(int32_t x, int32_t y, int32_t amount) noexcept;
void DoColorBlendBuffer(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t amount) noexcept;
void FilterBlendBuffer(int32_t mode, int32_t value) noexcept;
void ClearBlendBuffer() noexcept;
void FillBlendBuffer(int32_t value) noexcept;

} // namespace tav::brush
