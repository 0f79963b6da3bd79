/*
 * Blurs with sliding window sums, so moving on by one pixel costs one addition and one subtraction
 * whatever the radius. A first pass stores the horizontal sums of all rows in one plane; a second
 * keeps a vertical running sum of those for each byte of a row and writes the output row before
 * sliding down. Sums stay whole numbers, so no rounding error builds up along the way. The second
 * pass reads the source again, for the mix and for unselected channels.
 */
#include "imageops/box_blur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/buffer.h"

namespace tav::imageops {

namespace {

bool ValidImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) noexcept
{
    return pixels && width > 0 && height > 0 && bytesPerPixel >= 1 && bytesPerPixel <= 4 &&
           int64_t{stride} >= int64_t{width} * bytesPerPixel;
}

// Compares whole strides, row padding included, so two side-by-side regions of one picture count
// as overlapping; ranges that merely touch do not. Both strides must already be known positive,
// which the order of the checks in BoxBlurImage ensures.
bool Overlap(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, int32_t height) noexcept
{
    const uintptr_t a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
    const uintptr_t aEnd = a0 + static_cast<size_t>(aStride) * static_cast<size_t>(height);
    const uintptr_t bEnd = b0 + static_cast<size_t>(bStride) * static_cast<size_t>(height);
    return a0 < bEnd && b0 < aEnd;
}

size_t Row(int32_t y, int32_t stride) noexcept { return static_cast<size_t>(y) * static_cast<size_t>(stride); }

} // namespace

int32_t BoxBlurImage(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                     int32_t srcStride, int32_t dstStride, int32_t radius, double amount, int32_t channelMask)
{
    if (!ValidImage(src, width, height, bytesPerPixel, srcStride) ||
        !ValidImage(dst, width, height, bytesPerPixel, dstStride) || Overlap(src, srcStride, dst, dstStride, height))
        return 0;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    const int32_t r = std::min(radius, std::max(width, height));
    // NaN and both infinities become 0, which gives the source back, not the full blur.
    const double mix = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0;
    if (r <= 0) {
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(dst + Row(y, dstStride), src + Row(y, srcStride), rowBytes);
        return 1;
    }
    // Horizontal window sums of every row (at most 255 x (2r + 1) each), then vertical sums of those.
    Buffer<uint32_t> across;
    if (!across.Allocate(rowBytes * static_cast<size_t>(height)))
        return 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + Row(y, srcStride);
        uint32_t* sums = across.data + rowBytes * static_cast<size_t>(y);
        for (int32_t k = 0; k < bytesPerPixel; ++k) {
            auto at = [&](int64_t x) { return uint32_t{in[std::clamp<int64_t>(x, 0, width - 1) * bytesPerPixel + k]}; };
            uint32_t sum = 0;
            for (int64_t x = -r; x <= r; ++x)
                sum += at(x);
            for (int32_t x = 0; x < width; ++x) {
                sums[x * bytesPerPixel + k] = sum;
                // Unsigned wrap-around cancels out when the entering pixel is the smaller one. Row
                // 10 20 40 with r = 1: the sum starts as 10 + 10 + 20 = 40, then 40 + 40 - 10 =
                // 70, then 70 + 40 - 10 = 100.
                sum += at(int64_t{x} + r + 1) - at(int64_t{x} - r);
            }
        }
    }
    const uint64_t area = uint64_t(2 * int64_t{r} + 1) * uint64_t(2 * int64_t{r} + 1);
    Buffer<uint64_t> column;
    if (!column.Allocate(rowBytes))
        return 0;
    auto rowAt = [&](int64_t y) { return across.data + rowBytes * static_cast<size_t>(std::clamp<int64_t>(y, 0, height - 1)); };
    std::memset(column.data, 0, column.Bytes());
    for (int64_t y = -r; y <= r; ++y) {
        const uint32_t* sums = rowAt(y);
        for (size_t i = 0; i < rowBytes; ++i)
            column.data[i] += sums[i];
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + Row(y, srcStride);
        uint8_t* out = dst + Row(y, dstStride);
        for (size_t i = 0; i < rowBytes; ++i) {
            const int32_t k = static_cast<int32_t>(i % static_cast<size_t>(bytesPerPixel));
            if (!(channelMask >> k & 1)) {
                out[i] = in[i];
                continue;
            }
            // Truncation happens twice, here and after the mix: with r = 1 a sum of 1000 gives
            // 1000 / 9 = 111, and source 100 at mix 0.5 then gives 105.5, stored as 105.
            const double mean = static_cast<double>(column.data[i] / area);
            out[i] = static_cast<uint8_t>(static_cast<int32_t>(in[i] + (mean - in[i]) * mix));
        }
        // The slide also runs after the last row, where rowAt's clamping keeps both reads inside
        // the plane.
        const uint32_t* enter = rowAt(int64_t{y} + r + 1);
        const uint32_t* leave = rowAt(int64_t{y} - r);
        for (size_t i = 0; i < rowBytes; ++i)
            column.data[i] += uint64_t{enter[i]} - leave[i];
    }
    return 1;
}

} // namespace tav::imageops
