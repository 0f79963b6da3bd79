// Pixel formats, the 8/16-bit rules, weighted writes and the loads that honour the selection.
#pragma once

#include <cstdint>

namespace tav::engine {

// 8 to 16 bits: byte x 256 (255 -> 0xFF00). 16 to 8 bits: the high byte.
constexpr uint16_t To16(uint32_t byte) noexcept { return static_cast<uint16_t>(byte << 8); }
constexpr uint8_t To8(uint32_t value) noexcept { return static_cast<uint8_t>(value >> 8); }

// Weighted write of an 8-bit source s8 into a 16-bit destination d with weight f (0 .. 0xFFFF):
// f = 0xFFFF writes s8 x 256, f = 0 keeps d, otherwise (s8 x f + (d x (0xFFFF - f)) / 256) / 256.
constexpr uint16_t WeightedWrite(uint32_t s8, uint32_t d, uint32_t f) noexcept
{
    return f == 0xFFFF ? static_cast<uint16_t>(s8 << 8)
           : f == 0    ? static_cast<uint16_t>(d)
                       : static_cast<uint16_t>((s8 * f + (d * (0xFFFF - f)) / 256) / 256);
}
static_assert(WeightedWrite(255, 0, 0xFFFF) == 0xFF00 && WeightedWrite(9, 1234, 0) == 1234);

// Loads an RGBA32 image (pitch in bytes) into a slot at (x, y), clipped to the layer; withSelection
// (low byte) honours mask and texture.
void LoadRGBA32Layer(const uint8_t* source, int32_t pitchBytes, int32_t slot, int32_t x, int32_t y, int32_t width,
                     int32_t height, int32_t withSelection);
// The slot's canvas area to RGBA32 (high bytes); returns the height, 0 if the slot is empty.
int32_t GetRGBA32Layer(uint8_t* destination, int32_t pitchBytes, int32_t slot);
// Canvas rectangle of a slot as RGBA64 into a host buffer (pitch in bytes).
void GetRGBA64LayerRect(uint16_t* destination, int32_t pitchBytes, int32_t slot, int32_t x, int32_t y, int32_t width,
                        int32_t height);
// Current layer fills.
void Clear(int32_t r, int32_t g, int32_t b, int32_t a);
void ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a);

} // namespace tav::engine
