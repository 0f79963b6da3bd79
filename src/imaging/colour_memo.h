// A direct-mapped memo for per-pixel colour functions rgb -> rgb. A hit returns the stored result of
// the same colour, so the memo is exact; it only decides whether the function is called.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/buffer.h"

namespace tav::imaging {

struct ColourMemo {
    static constexpr uint32_t kSize = 1u << 14;
    static constexpr uint32_t kBlock = 4096; // pixels between decisions
    uint32_t key[kSize];   // rgb | 1 << 24 when filled
    uint32_t value[kSize]; // packed result
};

// Runs convert(r, g, b) -> packed rgb over `pixels` RGBA32 pixels from in to out (which may be the same
// block), through the memo when it pays: a block of pixels that hits less than one time in four
// switches the memo off, and every eighth block tries it again.
template <class Convert>
void ConvertPixels(const uint8_t* in, uint8_t* out, size_t pixels, bool useMemo, Convert convert)
{
    Buffer<ColourMemo> memo;
    if (useMemo && memo.Allocate(1))
        std::memset(memo.data->key, 0, sizeof memo.data->key);
    bool active = memo.data != nullptr;
    uint32_t blocksOff = 0;
    for (size_t first = 0; first < pixels; first += ColourMemo::kBlock) {
        const size_t last = first + ColourMemo::kBlock < pixels ? first + ColourMemo::kBlock : pixels;
        const uint8_t* p = in + 4 * first;
        uint8_t* q = out + 4 * first;
        if (!active) {
            for (size_t i = first; i < last; ++i, p += 4, q += 4) {
                const uint32_t result = convert(p[0], p[1], p[2]);
                q[0] = static_cast<uint8_t>(result), q[1] = static_cast<uint8_t>(result >> 8);
                q[2] = static_cast<uint8_t>(result >> 16);
            }
            active = memo.data && ++blocksOff % 8 == 0;
            continue;
        }
        uint32_t hits = 0;
        for (size_t i = first; i < last; ++i, p += 4, q += 4) {
            const uint32_t rgb = p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
            const uint32_t slot = (rgb * 2654435761u) >> 18;
            uint32_t result;
            if (memo.data->key[slot] == (rgb | 1u << 24)) {
                result = memo.data->value[slot];
                ++hits;
            } else {
                result = convert(p[0], p[1], p[2]);
                memo.data->key[slot] = rgb | 1u << 24;
                memo.data->value[slot] = result;
            }
            q[0] = static_cast<uint8_t>(result), q[1] = static_cast<uint8_t>(result >> 8);
            q[2] = static_cast<uint8_t>(result >> 16);
        }
        active = hits * 4 >= static_cast<uint32_t>(last - first);
    }
}

} // namespace tav::imaging
