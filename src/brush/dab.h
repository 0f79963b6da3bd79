// Dab rendering: one stamp of the dab shape, with grit, coverage, colour variation, the mix modes and
// the brush locks, into the paint layer or the current layer; the mask dab paints the selection mask.
#pragma once

#include <cstdint>

namespace tav::brush {

// One dab centred at canvas (x, y); r, g, b are 16-bit values of which the high byte counts.
void DrawDabGrit(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) noexcept;
// One dab into the mask plane with the colour of brushColor.
void DrawDabGritMask(int32_t x, int32_t y) noexcept;

// When false every pixel goes through the general per-pixel kernel, a plain transcription of the
// rules; the fast row loops are compared against it bit for bit.
extern bool dabFastPaths;
// When false the fast loops stay scalar even where AVX2 is available.
extern bool dabSimd;

// Mode 32 on an opaque-or-partly-opaque destination (dA > 0), as written:
//   q = V sA / 65535, A' = (65535 - dA) q / 65535 + dA,
//   c' = (((d dA >> 16)(65535 - q) / 65535) + (q s >> 16)) x 65535 / A'.
// Returns c'; q and A' are computed by the caller. Every division truncates.
// Full coverage of an opaque source (q = 65535) gives the old colour no weight, and the pixel takes
// exactly the source colour: the rule's q s >> 16 would give s - 1 there, so that painting a colour
// over itself darkens it by one step per dab.
constexpr uint32_t NormalChannelReference(uint32_t d, uint32_t dA, uint32_t q, uint32_t s, uint32_t alpha) noexcept
{
    if (q == 65535u)
        return s;
    const uint32_t sum = ((((d * dA) >> 16) * (65535u - q)) / 65535u) + ((q * s) >> 16);
    const uint32_t c = sum * 65535u / alpha;
    return c < 65535u ? c : 65535u;
}
static_assert(NormalChannelReference(0x1234, 65535, 65535, 0xFF00, 65535) == 0xFF00);
static_assert(NormalChannelReference(0x1234, 65535, 32768, 0xFF00, 65535) == 34969);

} // namespace tav::brush
