#include "imageops/sharpen.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tav::bindings {

bool CrossSharpen(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                  uint8_t* dst, int32_t dstStride, int32_t amount, int32_t channelMask) noexcept
{
    const int32_t bpp = bytesPerPixel;
    const int32_t rowBytes = width * bpp;
    const int32_t k = amount;
    const auto row = [&](int32_t y) { return src + static_cast<ptrdiff_t>(std::clamp(y, 0, height - 1)) * srcStride; };
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* up = row(y - 1);
        const uint8_t* mid = row(y);
        const uint8_t* down = row(y + 1);
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        const auto one = [&](int32_t i, int32_t left, int32_t right) {
            const int32_t v = mid[i];
            const int32_t edge = 4 * v - mid[left] - mid[right] - up[i] - down[i];
            return static_cast<uint8_t>(std::clamp(v + DivideBy100(edge * k), 0, 255));
        };
        // The first and last pixel repeat themselves as their outer neighbour; the run between is
        // branch-free so the compiler can widen it.
        for (int32_t i = 0; i < std::min(bpp, rowBytes); ++i)
            out[i] = one(i, i, width > 1 ? i + bpp : i);
        for (int32_t i = bpp; i < rowBytes - bpp; ++i) {
            const int32_t v = mid[i];
            const int32_t edge = 4 * v - mid[i - bpp] - mid[i + bpp] - up[i] - down[i];
            const int32_t m = edge < 0 ? -edge : edge;
            const int32_t q = (((m * k) >> 2) * 5243) >> 17;
            out[i] = static_cast<uint8_t>(std::clamp(v + (edge < 0 ? -q : q), 0, 255));
        }
        if (width > 1)
            for (int32_t i = rowBytes - bpp; i < rowBytes; ++i)
                out[i] = one(i, i - bpp, i);
        if ((channelMask & ((1 << bpp) - 1)) != (1 << bpp) - 1)
            for (int32_t i = 0; i < rowBytes; ++i)
                if (!(channelMask >> (i % bpp) & 1))
                    out[i] = mid[i];
    }
    return true;
}

} // namespace tav::bindings
