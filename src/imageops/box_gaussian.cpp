/*
 * Smooths an image with three box passes along every row and then three down the columns.
 * BoxGaussian widens each row to 16 bits, RowBoxes runs the row passes into one plane, and
 * ColumnBox swings between two planes before its last call writes bytes. Each pass slides a
 * running sum and still reads the pixel leaving the window after earlier output has been written,
 * so a pass must not write into its own input. The row passes finish before dst is touched, which
 * is what lets dst be src.
 */
#include "imageops/box_gaussian.h"

#include <algorithm>
#include <cstddef>

#include "engine/buffer.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tav::imageops {

namespace {

// One box of radius r along a row of n pixels of `channels` interleaved values (x 16), edges repeated:
// out = trunc(sum x (1 / (2 r + 1)) + 1/2) in single precision.
template <int32_t kChannels>
void RowBox(const uint16_t* in, uint16_t* out, int32_t n, int32_t r) noexcept
{
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    int32_t sum[kChannels] = {};
    const auto at = [&](int32_t i) { return in + static_cast<ptrdiff_t>(std::clamp(i, 0, n - 1)) * kChannels; };
    for (int32_t k = -r; k <= r; ++k)
        for (int32_t c = 0; c < kChannels; ++c)
            sum[c] += at(k)[c];
    // Writes the mean first and slides the window after, so on entry sum must belong to pixel i.
    // Sums up to 2^24 convert to float exactly; larger ones may be rounded.
    const auto step = [&](int32_t i, const uint16_t* add, const uint16_t* drop) {
        for (int32_t c = 0; c < kChannels; ++c) {
            out[i * kChannels + c] = static_cast<uint16_t>(static_cast<float>(sum[c]) * scale + 0.5f);
            sum[c] += add[c] - drop[c];
        }
    };
    // Head and tail clamp the window to the edge pixels; in between it never leaves the row.
    const int32_t head = std::min(r, n), middleEnd = std::max(head, n - r - 1);
    int32_t i = 0;
    for (; i < head; ++i)
        step(i, at(i + r + 1), at(i - r));
#ifdef __SSE2__
    if constexpr (kChannels == 4) {
        // The four channels in one register: the same steps lane by lane.
        __m128i total = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum));
        const __m128 k = _mm_set1_ps(scale), half = _mm_set1_ps(0.5f);
        const __m128i zero = _mm_setzero_si128();
        for (; i < middleEnd; ++i) {
            const __m128i v = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(total), k), half));
            // The signed pack cannot saturate, since a mean of values up to 255 x 16 = 4080 stays
            // far below 32767.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * 4), _mm_packs_epi32(v, v));
            const __m128i add = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + (i + r + 1) * 4)), zero);
            const __m128i drop = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + (i - r) * 4)), zero);
            total = _mm_sub_epi32(_mm_add_epi32(total, add), drop);
        }
        // The tail carries on from sum, so the register goes back first; the scalar middle loop
        // then finds i already at middleEnd.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sum), total);
    }
#endif
    for (; i < middleEnd; ++i)
        step(i, in + static_cast<ptrdiff_t>(i + r + 1) * kChannels, in + static_cast<ptrdiff_t>(i - r) * kChannels);
    for (; i < n; ++i)
        step(i, at(i + r + 1), at(i - r));
}

void RowBoxes(const uint16_t* in, uint16_t* out, uint16_t* scratch, int32_t n, int32_t channels, const int32_t (&r)[3]) noexcept
{
    const auto pass = [&](const uint16_t* a, uint16_t* b, int32_t radius) {
        switch (channels) {
        case 1: RowBox<1>(a, b, n, radius); break;
        case 2: RowBox<2>(a, b, n, radius); break;
        case 3: RowBox<3>(a, b, n, radius); break;
        default: RowBox<4>(a, b, n, radius); break;
        }
    };
    pass(in, scratch, r[0]);
    pass(scratch, out, r[1]);
    pass(out, scratch, r[2]);
    // Three passes alternating between scratch and out end in scratch, hence the copy.
    std::copy(scratch, scratch + static_cast<size_t>(n) * static_cast<size_t>(channels), out);
}

// One box of radius r down the columns of an image of rows x values (x 16). The last pass writes
// bytes (rounded from the x 16 values) into dst instead.
void ColumnBox(const uint16_t* in, uint16_t* out, uint8_t* dst, int32_t dstStride, int32_t rows, size_t values,
               int32_t r, int32_t* sum) noexcept
{
    const auto row = [&](int32_t y) { return in + static_cast<size_t>(std::clamp(y, 0, rows - 1)) * values; };
    // The three column passes share one sum buffer, so each has to clear what the previous one
    // left.
    std::fill(sum, sum + values, 0);
    for (int32_t k = -r; k <= r; ++k) {
        const uint16_t* v = row(k);
        for (size_t i = 0; i < values; ++i)
            sum[i] += v[i];
    }
    const float scale = 1.0f / static_cast<float>(2 * r + 1), byteScale = scale / 16.0f;
    for (int32_t y = 0; y < rows; ++y) {
        if (dst) {
            uint8_t* o = dst + static_cast<ptrdiff_t>(y) * dstStride;
            // A single scaling removes both the window size and the x 16, so the byte is rounded
            // once: 1600, 1600 and 1632 with r = 1 sum to 4832, and 4832 / 48 + 0.5 = 101.17 gives
            // 101.
            for (size_t i = 0; i < values; ++i)
                o[i] = static_cast<uint8_t>(std::min(static_cast<float>(sum[i]) * byteScale + 0.5f, 255.0f));
        } else {
            uint16_t* o = out + static_cast<size_t>(y) * values;
            for (size_t i = 0; i < values; ++i)
                o[i] = static_cast<uint16_t>(static_cast<float>(sum[i]) * scale + 0.5f);
        }
        const uint16_t* add = row(y + r + 1);
        const uint16_t* drop = row(y - r);
        for (size_t i = 0; i < values; ++i)
            sum[i] += add[i] - drop[i];
    }
}

} // namespace

bool BoxGaussian(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                 uint8_t* dst, int32_t dstStride, const int32_t (&radius)[3]) noexcept
{
    const size_t values = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    const size_t total = values * static_cast<size_t>(height);
    Buffer<uint16_t> a, b, line;
    Buffer<int32_t> sum;
    // All memory is obtained before dst is written, so a failure leaves it unchanged. The line
    // buffer holds two rows: the widened input, then the scratch row for RowBoxes.
    if (!a.Allocate(total) || !b.Allocate(total) || !line.Allocate(values * 2) || !sum.Allocate(values))
        return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<ptrdiff_t>(y) * srcStride;
        uint16_t* row = a.data + values * static_cast<size_t>(y);
        for (size_t i = 0; i < values; ++i)
            line.data[i] = static_cast<uint16_t>(in[i] << 4);
        RowBoxes(line.data, row, line.data + values, width, bytesPerPixel, radius);
    }
    ColumnBox(a.data, b.data, nullptr, 0, height, values, radius[0], sum.data);
    ColumnBox(b.data, a.data, nullptr, 0, height, values, radius[1], sum.data);
    ColumnBox(a.data, nullptr, dst, dstStride, height, values, radius[2], sum.data);
    return true;
}

} // namespace tav::imageops
