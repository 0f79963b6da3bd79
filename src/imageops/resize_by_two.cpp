/*
 * Scales four-byte pixels by exactly one half or two, picking a row loop for the interpolation
 * kind once the sizes are known to fit. Halving by averages or picks, repeating and linear
 * doubling work in integers throughout, while cubic blends most values down the rows in floats.
 * Linear doubling and both cubic scales run a horizontal pass into a small ring of rows and blend
 * those vertically, so they need scratch memory and give up before writing any output when it
 * cannot be had. Row functions run their SSE2 lanes first and let a scalar loop continue from the
 * same index.
 */
#include "imageops/resize_by_two.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/buffer.h"

namespace tav::imageops {

namespace {

// The row number is widened before the multiplication, so on a 64-bit build row 40000 at stride
// 80000 gives offset 3200000000 instead of overflowing int32_t.
inline const uint8_t* RowAt(const uint8_t* p, int32_t stride, int32_t y) noexcept
{
    return p + static_cast<ptrdiff_t>(y) * stride;
}
inline uint8_t* RowAt(uint8_t* p, int32_t stride, int32_t y) noexcept { return p + static_cast<ptrdiff_t>(y) * stride; }

#ifdef __SSE2__
inline __m128i Load(const void* p) noexcept { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) noexcept { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// Reads exactly eight bytes, two pixels, and zero-extends them to 16-bit lanes; both pixels have
// to lie inside the row.
inline __m128i Widen8(const uint8_t* p) noexcept
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
#endif

// ---- Halving ------------------------------------------------------------------------------------------

// out[x] = (the four bytes of the 2 x 2 block + 2) >> 2, w output pixels.
void AverageRow(const uint8_t* top, const uint8_t* bottom, uint8_t* out, int32_t w, bool simd) noexcept
{
    int32_t x = 0;
#ifdef __SSE2__
    if (simd) {
        const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
        // Pairs of pixels side by side summed: the low and high halves of [p0 p1] in 16 bits.
        const auto pairs = [&](__m128i a, __m128i b) {
            // Adding the rows first leaves column sums 0, 1 in lo and 2, 3 in hi. Regrouping the
            // 64-bit halves sets columns 0, 2 against 1, 3, so one addition finishes two blocks.
            // The largest total, 4 x 255 + 2 = 1022, fits a 16-bit lane.
            const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
            return _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
        };
        // Four outputs consume eight source pixels, 32 bytes of each row, so this bound keeps the
        // loads inside a source row of 2w pixels.
        for (; x + 4 <= w; x += 4) {
            const uint8_t* t = top + static_cast<size_t>(x) * 8;
            const uint8_t* b = bottom + static_cast<size_t>(x) * 8;
            Store(out + static_cast<size_t>(x) * 4,
                  _mm_packus_epi16(pairs(Load(t), Load(b)), pairs(Load(t + 16), Load(b + 16))));
        }
    }
#endif
    for (; x < w; ++x)
        for (int32_t c = 0; c < 4; ++c) {
            // The sum is formed in int and cannot wrap; adding 2 rounds halves up, so 10, 10, 11,
            // 11 gives 44 >> 2 = 11.
            const size_t i = static_cast<size_t>(x) * 8 + c;
            out[static_cast<size_t>(x) * 4 + c] =
                static_cast<uint8_t>((top[i] + top[i + 4] + bottom[i] + bottom[i + 4] + 2) >> 2);
        }
}

// out[x] = in[2x], w output pixels.
void EvenPixelsRow(const uint8_t* in, uint8_t* out, int32_t w, bool simd) noexcept
{
    int32_t x = 0;
#ifdef __SSE2__
    if (simd)
        for (; x + 4 <= w; x += 4) {
            // The float casts only relabel the bits so that one shuffle can take pixels 0 and 2 of
            // both registers; no float arithmetic touches them, so any byte pattern survives.
            const __m128 a = _mm_castsi128_ps(Load(in + static_cast<size_t>(x) * 8));
            const __m128 b = _mm_castsi128_ps(Load(in + static_cast<size_t>(x) * 8 + 16));
            Store(out + static_cast<size_t>(x) * 4, _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))));
        }
#endif
    for (; x < w; ++x)
        std::memcpy(out + static_cast<size_t>(x) * 4, in + static_cast<size_t>(x) * 8, 4);
}

// ---- Doubling -----------------------------------------------------------------------------------------

// Every pixel of the w-pixel row twice, into both output rows.
void RepeatRow(const uint8_t* in, uint8_t* out0, uint8_t* out1, int32_t w, bool simd) noexcept
{
    int32_t x = 0;
#ifdef __SSE2__
    if (simd)
        for (; x + 4 <= w; x += 4) {
            const __m128i p = Load(in + static_cast<size_t>(x) * 4);
            const __m128i lo = _mm_unpacklo_epi32(p, p), hi = _mm_unpackhi_epi32(p, p);
            uint8_t* o0 = out0 + static_cast<size_t>(x) * 8;
            uint8_t* o1 = out1 + static_cast<size_t>(x) * 8;
            Store(o0, lo), Store(o0 + 16, hi), Store(o1, lo), Store(o1 + 16, hi);
        }
#endif
    for (; x < w; ++x) {
        const uint8_t* p = in + static_cast<size_t>(x) * 4;
        for (uint8_t* o : {out0 + static_cast<size_t>(x) * 8, out1 + static_cast<size_t>(x) * 8}) {
            std::memcpy(o, p, 4);
            std::memcpy(o + 4, p, 4);
        }
    }
}

// The linear doubling along a row of w pixels in quarters: t[2k] = in[k - 1] + 3 in[k],
// t[2k + 1] = 3 in[k] + in[k + 1], pixels past the ends repeating the end ones. 8w values.
void QuarterRow(const uint8_t* in, uint16_t* t, int32_t w, bool simd) noexcept
{
    const auto scalar = [&](int32_t k) {
        const uint8_t* prev = in + static_cast<size_t>(std::max(k - 1, 0)) * 4;
        const uint8_t* here = in + static_cast<size_t>(k) * 4;
        const uint8_t* next = in + static_cast<size_t>(std::min(k + 1, w - 1)) * 4;
        uint16_t* o = t + static_cast<size_t>(k) * 8;
        for (int32_t c = 0; c < 4; ++c) {
            o[c] = static_cast<uint16_t>(prev[c] + 3 * here[c]);
            o[4 + c] = static_cast<uint16_t>(3 * here[c] + next[c]);
        }
    };
    int32_t k = 0;
    // Pixel 0 goes through the scalar form because the lanes read the pixel before k, which would
    // lie in front of the row. It runs unconditionally, so w must be at least 1; with w = 1 both
    // neighbours clamp to the pixel itself.
    scalar(k++);
#ifdef __SSE2__
    if (simd)
        for (; k + 3 <= w; k += 2) { // pixels k - 1 .. k + 2 are read
            const uint8_t* p = in + static_cast<size_t>(k) * 4;
            const __m128i here = Widen8(p), prev = Widen8(p - 4), next = Widen8(p + 4);
            const __m128i three = _mm_add_epi16(_mm_add_epi16(here, here), here);
            const __m128i even = _mm_add_epi16(prev, three), odd = _mm_add_epi16(three, next);
            uint16_t* o = t + static_cast<size_t>(k) * 8;
            // even and odd each hold pixels k and k + 1; pairing their low halves, then their high
            // halves, restores output order 2k, 2k + 1, 2k + 2, 2k + 3.
            Store(o, _mm_unpacklo_epi64(even, odd));
            Store(o + 8, _mm_unpackhi_epi64(even, odd));
        }
#endif
    for (; k < w; ++k)
        scalar(k);
}

// out = (((3 near) >> 2) + (far >> 2) + 2) >> 2 over n values.
void QuarterBlendRow(const uint16_t* nearRow, const uint16_t* farRow, uint8_t* out, size_t n, bool simd) noexcept
{
    // The two inner shifts must stay separate, since each drops its own remainder. Near 1 and far
    // 5 give (0 + 1 + 2) >> 2 = 0, where a single rounding (3 + 5 + 8) >> 4 would give 1.
    size_t i = 0;
#ifdef __SSE2__
    if (simd) {
        const __m128i two = _mm_set1_epi16(2);
        const auto blend = [&](const uint16_t* a, const uint16_t* b) {
            const __m128i na = Load(a), fb = Load(b);
            const __m128i three = _mm_add_epi16(_mm_add_epi16(na, na), na);
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(three, 2), _mm_srli_epi16(fb, 2)), two), 2);
        };
        // Inputs reach at most 4 x 255 = 1020, so a blend peaks at (765 + 255 + 2) >> 2 = 255 and
        // the pack has nothing to clamp.
        for (; i + 16 <= n; i += 16)
            Store(out + i, _mm_packus_epi16(blend(nearRow + i, farRow + i), blend(nearRow + i + 8, farRow + i + 8)));
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<uint8_t>((((3 * nearRow[i]) >> 2) + (farRow[i] >> 2) + 2) >> 2);
}

bool LinearDouble(const uint8_t* src, int32_t w, int32_t h, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                  bool simd)
{
    const size_t values = static_cast<size_t>(w) * 8;
    Buffer<uint16_t> ring;
    if (!ring.Allocate(values * 3))
        return false;
    const auto quarters = [&](int32_t j) { return ring.data + values * static_cast<size_t>(j % 3); };
    // Rows j - 1, j and j + 1 in quarters make output rows 2j and 2j + 1; row j + 1 takes the place of j - 2.
    QuarterRow(src, quarters(0), w, simd);
    for (int32_t j = 0; j < h; ++j) {
        // The next row is converted before blending because output row 2j + 1 needs it. Its slot
        // last held row j - 2, which no later output reads.
        if (j + 1 < h)
            QuarterRow(RowAt(src, srcStride, j + 1), quarters(j + 1), w, simd);
        // At the top and bottom the missing neighbour becomes the row itself, so a picture one row
        // high blends its only row with itself.
        const uint16_t* above = quarters(std::max(j - 1, 0));
        const uint16_t* here = quarters(j);
        const uint16_t* below = quarters(std::min(j + 1, h - 1));
        QuarterBlendRow(here, above, RowAt(dst, dstStride, 2 * j), values, simd);
        QuarterBlendRow(here, below, RowAt(dst, dstStride, 2 * j + 1), values, simd);
    }
    return true;
}

// ---- Cubic ---------------------------------------------------------------------------------------------

// Keys' cubic (a = -0.75) in 2048ths at the phases of the two scales: a half (halving), a quarter (odd
// outputs of doubling) and three quarters (even outputs).
constexpr int16_t kHalfTaps[4] = {-192, 1216, 1216, -192};
// Each set of taps sums to 2048 (here -216 + 1800 + 536 - 72), so flat areas keep their value. The
// three-quarter set is this one mirrored.
constexpr int16_t kQuarterTaps[4] = {-216, 1800, 536, -72};
constexpr int16_t kThreeQuarterTaps[4] = {-72, 536, 1800, -216};

// The four source samples first .. first + 3 of output index d and their weights.
inline int32_t CubicFirst(int32_t d, bool twice, const int16_t*& taps) noexcept
{
    // Halving puts output 0 midway between samples 0 and 1, hence a window from -1 to 2. The
    // result can start before the source or run past its end, so callers clamp.
    if (!twice) {
        taps = kHalfTaps;
        return 2 * d - 1;
    }
    // Output 4 falls at source position 1.75 and reads samples 0 .. 3, the 1800 landing on sample
    // 2; output 5 falls at 2.25 and reads 1 .. 4, with 1800 again on sample 2.
    taps = (d & 1) ? kQuarterTaps : kThreeQuarterTaps;
    return (d >> 1) - ((d & 1) ? 1 : 2);
}

// Along a row: out[x] = sum of taps x in[first + j] (pixels past the ends repeat them), 4 channels, as
// floats (exact: every sum is below 2^24 in size).
void CubicRow(const uint8_t* in, int32_t w, float* out, int32_t dw, bool twice, bool simd) noexcept
{
    for (int32_t x = 0; x < dw; ++x) {
        const int16_t* taps;
        const int32_t first = CubicFirst(x, twice, taps);
        float* o = out + static_cast<size_t>(x) * 4;
#ifdef __SSE2__
        // The lanes load neighbouring pixels directly and cannot repeat an edge, so they run just
        // where all four samples exist; the outer outputs take the clamping loop below.
        if (simd && first >= 0 && first + 3 < w) {
            const __m128i zero = _mm_setzero_si128();
            const auto pair = [&](int32_t at, int32_t j) { // pixels at, at + 1 channel by channel, against taps j, j + 1
                const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + static_cast<size_t>(at) * 4));
                const __m128i mixed = _mm_unpacklo_epi8(_mm_unpacklo_epi8(p, _mm_srli_si128(p, 4)), zero);
                // Both taps pass through uint16_t so that a negative lower tap does not
                // sign-extend over the upper one. madd then multiplies each channel's two samples
                // by their taps and adds them in 32 bits.
                const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(
                    (static_cast<uint32_t>(static_cast<uint16_t>(taps[j + 1])) << 16) | static_cast<uint16_t>(taps[j])));
                return _mm_madd_epi16(mixed, weights);
            };
            // The largest sum is 2432 x 255 = 620160, from the two positive halving taps, so the
            // conversion to float loses nothing.
            _mm_storeu_ps(o, _mm_cvtepi32_ps(_mm_add_epi32(pair(first, 0), pair(first + 2, 2))));
            continue;
        }
#endif
        for (int32_t c = 0; c < 4; ++c) {
            int32_t sum = 0;
            for (int32_t j = 0; j < 4; ++j)
                sum += taps[j] * in[static_cast<size_t>(std::clamp(first + j, 0, w - 1)) * 4 + c];
            o[c] = static_cast<float>(sum);
        }
    }
}

// Down the rows: OpenCV's own split, single-precision sums of rows x taps / 2^22 (the last two rows'
// products first, then the second's, then the first's) rounded to nearest even for the values in
// eights, exact integers ((sum + 2^21) >> 22) for the few after them.
void CubicBlendRow(const float* const* rows, const int16_t* taps, uint8_t* out, size_t n, bool simd) noexcept
{
    // The scale is a power of two, so the scaled taps are exact. The products with row sums can
    // exceed 24 bits and round, which is why the order of additions below affects the bytes.
    constexpr float kScale = 1.0f / (2048.0f * 2048.0f);
    const float b0 = taps[0] * kScale, b1 = taps[1] * kScale, b2 = taps[2] * kScale, b3 = taps[3] * kScale;
    // n is four per pixel, so the remainder is zero or one pixel: five pixels make 20 values, 16
    // in floats and 4 in integers.
    const size_t eights = n & ~size_t{7};
    size_t i = 0;
#ifdef __SSE2__
    if (simd) {
        const __m128 v0 = _mm_set1_ps(b0), v1 = _mm_set1_ps(b1), v2 = _mm_set1_ps(b2), v3 = _mm_set1_ps(b3);
        const auto four = [&](size_t at) {
            __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(rows[2] + at), v2), _mm_mul_ps(_mm_loadu_ps(rows[3] + at), v3));
            sum = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(rows[1] + at), v1), sum);
            sum = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(rows[0] + at), v0), sum);
            return _mm_cvtps_epi32(sum);
        };
        for (; i < eights; i += 8) {
            // Both packs saturate, which clamps the cubic's overshoot to 0 .. 255.
            const __m128i words = _mm_packs_epi32(four(i), four(i + 4));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
        }
    }
#endif
    for (; i < eights; ++i) {
        // Keep this order of additions the same as in the lanes above; regrouping could change a
        // float rounding and so a byte.
        float sum = rows[2][i] * b2 + rows[3][i] * b3;
        sum = rows[1][i] * b1 + sum;
        sum = rows[0][i] * b0 + sum;
        out[i] = static_cast<uint8_t>(std::clamp(std::lrint(sum), 0L, 255L));
    }
    for (; i < n; ++i) {
        int64_t sum = 0;
        for (int32_t k = 0; k < 4; ++k)
            sum += int64_t{taps[k]} * static_cast<int32_t>(rows[k][i]);
        // Here a half rounds up, unlike in the eights: an exact 2.5 becomes 3, where nearest even
        // gives 2.
        out[i] = static_cast<uint8_t>(std::clamp<int64_t>((sum + (1 << 21)) >> 22, 0, 255));
    }
}

bool CubicByTwo(const uint8_t* src, int32_t w, int32_t h, int32_t srcStride, uint8_t* dst, int32_t dw, int32_t dh,
                int32_t dstStride, bool twice, bool simd)
{
    const size_t values = static_cast<size_t>(dw) * 4;
    Buffer<float> ring;
    if (!ring.Allocate(values * 4))
        return false;
    // Slot row % 4 holds source row `row` through the horizontal pass; a window's four (clamped) rows
    // are consecutive, so never share a slot, and windows only move down.
    int32_t held[4] = {-1, -1, -1, -1};
    const float* rows[4];
    for (int32_t y = 0; y < dh; ++y) {
        const int16_t* taps;
        const int32_t first = CubicFirst(y, twice, taps);
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t row = std::clamp(first + k, 0, h - 1);
            float* slot = ring.data + values * static_cast<size_t>(row % 4);
            // Rows are converted on first use and then reused. Halving moves the window two rows
            // at a time, so away from the edges two of its four rows are already held. At the top,
            // clamping asks for rows 0, 0, 1, 2 and row 0 is converted once.
            if (held[row % 4] != row) {
                CubicRow(RowAt(src, srcStride, row), w, slot, dw, twice, simd);
                held[row % 4] = row;
            }
            rows[k] = slot;
        }
        CubicBlendRow(rows, taps, RowAt(dst, dstStride, y), values, simd);
    }
    return true;
}

} // namespace

bool ResizeByTwo(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                 int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel, OpenCvResizeKind kind,
                 bool simd)
{
    if (bytesPerPixel != 4)
        return false;
    // Multiplying the smaller side, in 64 bits, demands an exact ratio without overflow: a source
    // 5 wide does not count as twice 2, as a truncating division would allow.
    const bool halve = int64_t{dstWidth} * 2 == srcWidth && int64_t{dstHeight} * 2 == srcHeight;
    const bool twice = int64_t{srcWidth} * 2 == dstWidth && int64_t{srcHeight} * 2 == dstHeight;
    // Cubic is settled first because one routine serves both scales; past this point the kinds
    // need separate loops.
    if (kind == kOpenCvCubic)
        return (halve || twice) &&
               CubicByTwo(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, twice, simd);
    if (halve) {
        for (int32_t y = 0; y < dstHeight; ++y) {
            const uint8_t* top = RowAt(src, srcStride, 2 * y);
            uint8_t* out = RowAt(dst, dstStride, y);
            if (kind == kOpenCvNearest)
                EvenPixelsRow(top, out, dstWidth, simd);
            else
                AverageRow(top, RowAt(src, srcStride, 2 * y + 1), out, dstWidth, simd);
        }
        return true;
    }
    if (!twice)
        return false;
    // Of the paths after cubic this is the one that allocates, so it alone can still return false
    // once the sizes match.
    if (kind == kOpenCvLinear)
        return LinearDouble(src, srcWidth, srcHeight, srcStride, dst, dstStride, simd);
    for (int32_t y = 0; y < srcHeight; ++y)
        RepeatRow(RowAt(src, srcStride, y), RowAt(dst, dstStride, 2 * y), RowAt(dst, dstStride, 2 * y + 1), srcWidth,
                  simd);
    return true;
}

} // namespace tav::imageops
