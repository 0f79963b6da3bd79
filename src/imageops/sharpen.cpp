/*
 * Sharpens bytes by adding a percentage of a difference: either between a pixel and its four
 * neighbours, or between a row and a blurred copy of it. Lanes and scalar loops both take the
 * difference's magnitude, scale it, divide by 100 through multiply and shift, and put the sign
 * back, so results truncate toward zero in either. Sums stay in 16-bit lanes until a saturating
 * pack clamps them. The scalar loops finish what the 16-byte steps leave, or do all the work
 * without SSE2.
 */
#include "imageops/sharpen.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tav::imageops {

namespace {

#ifdef __SSE2__
// |x| and its sign mask, 16-bit lanes.
inline __m128i Abs16(__m128i x, __m128i& negative) noexcept
{
    // The mask is 0 or -1, and xor followed by subtracting it negates just the negative lanes: -5
    // becomes 4, then 4 + 1 = 5.
    negative = _mm_srai_epi16(x, 15);
    return _mm_sub_epi16(_mm_xor_si128(x, negative), negative);
}
inline __m128i Negate16(__m128i x, __m128i negative) noexcept { return _mm_sub_epi16(_mm_xor_si128(x, negative), negative); }

// trunc(|e| x k / 100) for |e| x k <= 102000 in 16-bit lanes: the 32-bit product shifted right by 2
// (at most 25500), then DivideBy100's multiply by 5243 and shift by 17.
inline __m128i Hundredths(__m128i magnitude, __m128i k) noexcept
{
    // The product can need 17 bits, so both halves are kept. For 1020 x 100 = 102000, hi is 1 and
    // lo is 36464; 16384 + 9116 = 25500 is the quarter, and the last step gives 1020.
    const __m128i lo = _mm_mullo_epi16(magnitude, k), hi = _mm_mulhi_epu16(magnitude, k);
    const __m128i quarter = _mm_or_si128(_mm_srli_epi16(lo, 2), _mm_slli_epi16(hi, 14));
    return _mm_srli_epi16(_mm_mulhi_epu16(quarter, _mm_set1_epi16(5243)), 1);
}

// 16 bytes of the sharpened row from the five rows' bytes at i.
inline void SharpenLanes(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int32_t bpp, int32_t i, __m128i k,
                         uint8_t* out) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    // The side loads reach bpp bytes beyond the 16 on either side, so the caller must keep i at
    // least bpp and i + 16 + bpp within the row.
    const __m128i c = load(mid + i), l = load(mid + i - bpp), r = load(mid + i + bpp), u = load(up + i), d = load(down + i);
    __m128i half[2];
    for (int32_t h = 0; h < 2; ++h) {
        const auto widen = [&](__m128i x) { return h == 0 ? _mm_unpacklo_epi8(x, zero) : _mm_unpackhi_epi8(x, zero); };
        const __m128i v = widen(c);
        // The difference lies within -1020 .. 1020, so signed 16-bit lanes hold it.
        const __m128i edge = _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(_mm_slli_epi16(v, 2), widen(l)), widen(r)),
                                           _mm_add_epi16(widen(u), widen(d)));
        __m128i negative;
        const __m128i magnitude = Abs16(edge, negative);
        half[h] = _mm_add_epi16(v, Negate16(Hundredths(magnitude, k), negative));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(half[0], half[1]));
}
#endif

} // namespace

void UnsharpCombine(const uint8_t* v, const uint8_t* blurred, uint8_t* out, size_t n, int32_t percent,
                    int32_t threshold) noexcept
{
    size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), k = _mm_set1_epi16(static_cast<int16_t>(percent));
    // SSE2 compares signed words for greater, so "at least threshold" becomes "greater than
    // threshold - 1". Threshold 0 gives -1 and passes every difference; 256 gives 255 and passes
    // none.
    const __m128i below = _mm_set1_epi16(static_cast<int16_t>(threshold - 1));
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blurred + i));
        __m128i half[2];
        for (int32_t h = 0; h < 2; ++h) {
            const __m128i x = h == 0 ? _mm_unpacklo_epi8(a, zero) : _mm_unpackhi_epi8(a, zero);
            const __m128i y = h == 0 ? _mm_unpacklo_epi8(b, zero) : _mm_unpackhi_epi8(b, zero);
            __m128i negative;
            const __m128i magnitude = Abs16(_mm_sub_epi16(x, y), negative);
            const __m128i q = Negate16(Hundredths(magnitude, k), negative);
            const __m128i apply = _mm_cmpgt_epi16(magnitude, below);
            half[h] = _mm_add_epi16(x, _mm_and_si128(q, apply));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(half[0], half[1]));
    }
#endif
    for (; i < n; ++i) {
        const int32_t d = v[i] - blurred[i];
        // With v = 120, blurred = 100, percent = 150 and threshold = 10, d is 20 and the result is
        // 120 + 30 = 150.
        out[i] = (d < 0 ? -d : d) >= threshold ? static_cast<uint8_t>(std::clamp(v[i] + DivideBy100(d * percent), 0, 255)) : v[i];
    }
}

bool CrossSharpen(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                  uint8_t* dst, int32_t dstStride, int32_t amount, int32_t channelMask) noexcept
{
    const int32_t bpp = bytesPerPixel;
    const int32_t rowBytes = width * bpp;
    const int32_t k = amount;
    // Clamping the row number repeats the top and bottom rows; with height 1, up, mid and down are
    // the same row.
    const auto row = [&](int32_t y) { return src + static_cast<ptrdiff_t>(std::clamp(y, 0, height - 1)) * srcStride; };
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* up = row(y - 1);
        const uint8_t* mid = row(y);
        const uint8_t* down = row(y + 1);
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        // Takes the side neighbours as indices so that end pixels can name themselves. For v =
        // 100, sides 90 and 90, 100 above and below, and amount 50, the edge is 20 and the result
        // 110.
        const auto one = [&](int32_t i, int32_t left, int32_t right) {
            const int32_t v = mid[i];
            const int32_t edge = 4 * v - mid[left] - mid[right] - up[i] - down[i];
            return static_cast<uint8_t>(std::clamp(v + DivideBy100(edge * k), 0, 255));
        };
        // The first and last pixel repeat themselves as their outer neighbour; the run between is
        // branch-free so the compiler can widen it.
        for (int32_t i = 0; i < std::min(bpp, rowBytes); ++i)
            out[i] = one(i, i, width > 1 ? i + bpp : i);
        int32_t i = bpp;
#ifdef __SSE2__
        const __m128i kk = _mm_set1_epi16(static_cast<int16_t>(k));
        for (; i + 16 <= rowBytes - bpp; i += 16)
            SharpenLanes(up, mid, down, bpp, i, kk, out);
#endif
        // Stops one pixel short because the right neighbour is read at i + bpp; with width 1 the
        // bound is 0 and nothing runs.
        for (; i < rowBytes - bpp; ++i) {
            const int32_t v = mid[i];
            const int32_t edge = 4 * v - mid[i - bpp] - mid[i + bpp] - up[i] - down[i];
            const int32_t m = edge < 0 ? -edge : edge;
            const int32_t q = (((m * k) >> 2) * 5243) >> 17;
            out[i] = static_cast<uint8_t>(std::clamp(v + (edge < 0 ? -q : q), 0, 255));
        }
        if (width > 1)
            for (int32_t i = rowBytes - bpp; i < rowBytes; ++i)
                out[i] = one(i, i - bpp, i);
        // Masked channels are restored after sharpening, which keeps the loops above free of a
        // channel test. With four channels and mask 7, the fourth byte of each pixel is copied
        // back from the source.
        if ((channelMask & ((1 << bpp) - 1)) != (1 << bpp) - 1)
            for (int32_t i = 0; i < rowBytes; ++i)
                if (!(channelMask >> (i % bpp) & 1))
                    out[i] = mid[i];
    }
    return true;
}

} // namespace tav::imageops
