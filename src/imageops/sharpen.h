// The four-neighbour sharpen of the imaging layer, in integer arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav::imageops {

// v' = v + trunc((4 v - left - right - up - down) x amount / 100), clamped to 0 .. 255, edges repeated;
// amount 0 .. 100. Bytes whose channel bit is clear are copied. dst must not overlap src.
bool CrossSharpen(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                  uint8_t* dst, int32_t dstStride, int32_t amount, int32_t channelMask) noexcept;

// out = v + trunc(d x percent / 100) where |d| >= threshold, else v (clamped 0 .. 255), d = v - blurred,
// over n bytes; percent 0 .. 255, threshold 0 .. 256.
void UnsharpCombine(const uint8_t* v, const uint8_t* blurred, uint8_t* out, size_t n, int32_t percent,
                    int32_t threshold) noexcept;

// trunc(x / 100) for |x| <= 102000 by multiply and shifts: floor(floor(|x| / 4) / 25) is
// floor(|x| / 100), and (q x 5243) >> 17 is floor(q / 25) for q < 26214.
constexpr int32_t DivideBy100(int32_t x) noexcept
{
    const int32_t m = x < 0 ? -x : x;
    const int32_t q = ((m >> 2) * 5243) >> 17;
    return x < 0 ? -q : q;
}
static_assert(DivideBy100(102000) == 1020 && DivideBy100(-199) == -1 && DivideBy100(99) == 0 &&
              DivideBy100(-102000) == -1020 && DivideBy100(26199) == 261);

} // namespace tav::imageops
