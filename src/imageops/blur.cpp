#include "imageops/blur.h"

#include <cstddef>

#include "engine/buffer.h"

namespace tav::bindings {

namespace {

constexpr int32_t kTaps[5] = {1, 4, 6, 4, 1};

inline int32_t ClampIndex(int32_t i, int32_t n) noexcept
{
    return i < 0 ? 0 : i >= n ? n - 1 : i;
}

} // namespace

int32_t IS3BlurImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                     uint8_t* dst, int32_t dstStride, int32_t amount, int32_t channelMask)
{
    if (!src || !dst || width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4)
        return 0;
    const int64_t rowBytes = static_cast<int64_t>(width) * bytesPerPixel;
    if (srcStride < rowBytes || dstStride < rowBytes)
        return 0;
    const int32_t mix = amount < 0 ? 0 : amount > 100 ? 100 : amount;
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    const size_t rowValues = static_cast<size_t>(rowBytes);

    // Horizontal sums (at most 16 x 255) for the whole image first, so dst may be src.
    Buffer<uint16_t> across;
    if (!across.Allocate(rowValues * static_cast<size_t>(height)))
        return 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<size_t>(y) * static_cast<size_t>(srcStride);
        uint16_t* out = across.get() + static_cast<size_t>(y) * rowValues;
        for (int32_t x = 0; x < width; ++x)
            for (size_t c = 0; c < bpp; ++c) {
                int32_t sum = 0;
                for (int32_t t = 0; t < 5; ++t)
                    sum += kTaps[t] * in[static_cast<size_t>(ClampIndex(x + t - 2, width)) * bpp + c];
                out[static_cast<size_t>(x) * bpp + c] = static_cast<uint16_t>(sum);
            }
    }
    // Vertical sums (at most 256 x 255), rounded back to bytes, then mixed with the original.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<size_t>(y) * static_cast<size_t>(srcStride);
        uint8_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(dstStride);
        const uint16_t* rows[5];
        for (int32_t t = 0; t < 5; ++t)
            rows[t] = across.get() + static_cast<size_t>(ClampIndex(y + t - 2, height)) * rowValues;
        for (size_t i = 0; i < rowValues; ++i) {
            const int32_t original = in[i];
            if (!(channelMask & (1 << (i % bpp)))) {
                out[i] = static_cast<uint8_t>(original);
                continue;
            }
            int32_t sum = 0;
            for (int32_t t = 0; t < 5; ++t)
                sum += kTaps[t] * rows[t][i];
            const int32_t blurred = (sum + 128) >> 8;
            out[i] = static_cast<uint8_t>(original + (blurred - original) * mix / 100);
        }
    }
    return 1;
}

} // namespace tav::bindings
