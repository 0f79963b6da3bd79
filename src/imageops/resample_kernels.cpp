/*
 * Resizes four-channel byte images in two passes with fixed-point weights. ResampleRGBA asks
 * AxisFor for one weight table per direction, taken from a small shared cache or made by
 * BuildResampleAxis, then runs the horizontal and vertical passes in an order chosen from the two
 * heights. The first pass turns bytes into 16-bit Q6 values and the second turns those back into
 * bytes. Each pass has a scalar and an SSE2 form picked by the simd flag, and the SSE2 form relies
 * on the even tap count and in-range windows that BuildResampleAxis sets up.
 */
#include "imageops/resample_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/buffer.h"

namespace tav::imageops {

namespace {

constexpr int32_t kWeightBits = 14;
// Weight 1.0 is 16384, which fits the signed 16-bit operands of _mm_madd_epi16; one more bit would
// make it 32768 and overflow them.
constexpr int32_t kOne = 1 << kWeightBits;
// A full 255 becomes 255 * 64 = 16320 between the passes, about half the int16_t range, so kernels
// with negative lobes have room to overshoot either way.
constexpr int32_t kMiddleShift = 8;                          // Q14 x Q0 -> Q6
// Two passes scale by 2^28 and the first has already shifted 8 bits away, so 20 remain: 200 leaves
// the first pass as 12800, and 12800 * 16384 >> 20 is 200 again.
constexpr int32_t kFinalShift = 2 * kWeightBits - kMiddleShift; // Q14 x Q6 -> Q0

// Adding half a unit before the shift rounds to nearest. The clamp matches the saturation of
// _mm_packs_epi32 in the SSE2 passes.
inline int16_t Middle(int32_t sum) noexcept
{
    const int32_t v = (sum + (1 << (kMiddleShift - 1))) >> kMiddleShift;
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}
// The cut to 0..255 waits for the second pass, because a negative or too bright middle value can
// still be balanced by the other direction's weights.
inline uint8_t Final(int32_t sum) noexcept
{
    return static_cast<uint8_t>(std::clamp((sum + (1 << (kFinalShift - 1))) >> kFinalShift, 0, 255));
}

// ---- Passes, scalar twins --------------------------------------------------------------------------------

// Horizontal pass over one row of RGBA: bytes in, Q6 out (first pass) or Q6 in, bytes out (second).
template <class In, class Out>
void HorizontalScalar(const In* in, Out* out, const ResampleAxis& a) noexcept
{
    for (int32_t d = 0; d < a.dstSide; ++d) {
        // start counts pixels, so it is multiplied by 4 to reach the first channel of the window.
        const In* p = in + static_cast<ptrdiff_t>(a.start[static_cast<size_t>(d)]) * 4;
        const int16_t* w = &a.weights[static_cast<size_t>(d) * a.taps];
        int32_t sum[4] = {};
        for (int32_t k = 0; k < a.taps; ++k)
            for (int32_t c = 0; c < 4; ++c)
                sum[c] += w[k] * p[k * 4 + c];
        for (int32_t c = 0; c < 4; ++c) {
            if constexpr (sizeof(Out) == 1)
                out[d * 4 + c] = Final(sum[c]);
            else
                out[d * 4 + c] = Middle(sum[c]);
        }
    }
}

// Vertical pass: rows[k] are the taps' rows of n values each.
template <class In, class Out>
void VerticalScalar(const In* const* rows, const int16_t* w, int32_t taps, Out* out, size_t n, size_t from) noexcept
{
    // The SSE2 pass hands its unfinished tail over through from; the plain scalar path passes 0.
    for (size_t i = from; i < n; ++i) {
        int32_t sum = 0;
        for (int32_t k = 0; k < taps; ++k)
            sum += w[k] * rows[k][i];
        if constexpr (sizeof(Out) == 1)
            out[i] = Final(sum);
        else
            out[i] = Middle(sum);
    }
}

#ifdef __SSE2__

// Repeats w[0] in the low and w[1] in the high half of every 32-bit lane, the order in which the
// samples are interleaved. The casts through uint16_t keep a negative w[0] from spreading its sign
// bits over w[1].
inline __m128i WeightPair(const int16_t* w) noexcept
{
    return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(w[1])) << 16) |
                                               static_cast<uint16_t>(w[0])));
}

// Two neighbouring pixels' channels interleaved ([r0 r1 g0 g1 b0 b1 a0 a1] in 16 bits) against the
// weight pair: one madd sums both taps for all four channels.
template <class In>
inline __m128i PixelPair(const In* p) noexcept
{
    // Both branches load exactly two pixels, 8 bytes or 8 int16_t values. With an even tap count
    // the last load therefore ends at the end of the window and not beyond it.
    if constexpr (sizeof(In) == 1) {
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        return _mm_unpacklo_epi8(_mm_unpacklo_epi8(x, _mm_srli_si128(x, 4)), _mm_setzero_si128());
    } else {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_unpacklo_epi16(x, _mm_srli_si128(x, 8));
    }
}

// Eight sums (low, then high) rounded to the pass's output: Q6 in 16 bits, or bytes.
template <class Out>
inline void StoreEight(Out* out, __m128i low, __m128i high) noexcept
{
    if constexpr (sizeof(Out) == 1) {
        const __m128i round = _mm_set1_epi32(1 << (kFinalShift - 1));
        low = _mm_srai_epi32(_mm_add_epi32(low, round), kFinalShift);
        high = _mm_srai_epi32(_mm_add_epi32(high, round), kFinalShift);
        // After the shift by 20 a sum lies in -2048..2047, so packing to 16 bits loses nothing,
        // and the unsigned pack then does the 0..255 clamp.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128()));
    } else {
        const __m128i round = _mm_set1_epi32(1 << (kMiddleShift - 1));
        low = _mm_srai_epi32(_mm_add_epi32(low, round), kMiddleShift);
        high = _mm_srai_epi32(_mm_add_epi32(high, round), kMiddleShift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(low, high));
    }
}

// Short windows (2 or 4 taps): two destination pixels a step, their rounding, narrowing and store shared.
template <int32_t kTaps, class In, class Out>
int32_t HorizontalShort(const In* in, Out* out, const ResampleAxis& a) noexcept
{
    // Gives the four 32-bit channel sums of destination pixel d, not yet rounded. kTaps must equal
    // a.taps, since it is also the step between weight rows.
    const auto sum = [&](int32_t d) {
        const In* p = in + static_cast<ptrdiff_t>(a.start[static_cast<size_t>(d)]) * 4;
        const int16_t* w = &a.weights[static_cast<size_t>(d) * kTaps];
        __m128i total = _mm_madd_epi16(PixelPair(p), WeightPair(w));
        if constexpr (kTaps == 4)
            total = _mm_add_epi32(total, _mm_madd_epi16(PixelPair(p + 8), WeightPair(w + 2)));
        return total;
    };
    int32_t d = 0;
    for (; d + 2 <= a.dstSide; d += 2) {
        StoreEight(out + d * 4, sum(d), sum(d + 1));
    }
    // Returns the number of pixels written, which is even; for a dstSide of 5 it is 4 and the
    // caller's loop makes the last one.
    return d;
}

// Windows of 2 or 4 taps go through HorizontalShort first, leaving at most one pixel for the
// general loop; longer windows are done wholly by that loop, which takes the taps in pairs.
template <class In, class Out>
void HorizontalSimd(const In* in, Out* out, const ResampleAxis& a) noexcept
{
    int32_t from = 0;
    if (a.taps == 2)
        from = HorizontalShort<2>(in, out, a);
    else if (a.taps == 4)
        from = HorizontalShort<4>(in, out, a);
    for (int32_t d = from; d < a.dstSide; ++d) {
        const In* p = in + static_cast<ptrdiff_t>(a.start[static_cast<size_t>(d)]) * 4;
        const int16_t* w = &a.weights[static_cast<size_t>(d) * a.taps];
        __m128i sum = _mm_setzero_si128();
        for (int32_t k = 0; k < a.taps; k += 2)
            sum = _mm_add_epi32(sum, _mm_madd_epi16(PixelPair(p + k * 4), WeightPair(w + k)));
        if constexpr (sizeof(Out) == 1) {
            sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (kFinalShift - 1))), kFinalShift);
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, sum), _mm_setzero_si128());
            const int32_t v = _mm_cvtsi128_si32(bytes);
            // Copies just one pixel: an 8-byte store here would run past the end of the row at the
            // last pixel.
            std::memcpy(out + d * 4, &v, 4);
        } else {
            sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (kMiddleShift - 1))), kMiddleShift);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + d * 4), _mm_packs_epi32(sum, sum));
        }
    }
}

// Loads eight values as 16-bit lanes. Bytes are widened with zeros, so 255 stays positive in the
// signed multiply.
template <class In>
inline __m128i Load8(const In* p) noexcept
{
    if constexpr (sizeof(In) == 1)
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    else
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Short windows (2 or 4 taps): the rows and weight pairs held in registers across the row.
template <int32_t kTaps, class In, class Out>
size_t VerticalShort(const In* const* rowList, const int16_t* w, Out* out, size_t n) noexcept
{
    const In* rows[kTaps];
    __m128i pairs[kTaps / 2];
    for (int32_t k = 0; k < kTaps; ++k)
        rows[k] = rowList[k];
    for (int32_t k = 0; k < kTaps; k += 2)
        pairs[k / 2] = WeightPair(w + k);
    size_t i = 0;
    if constexpr (sizeof(In) == 1) {
        // Bytes of two rows interleaved, then widened: the pairs madd takes, sixteen values a step.
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            __m128i sum[4] = {zero, zero, zero, zero};
            for (int32_t k = 0; k < kTaps; k += 2) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
                const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
                const __m128i mixed[4] = {_mm_unpacklo_epi8(lo, zero), _mm_unpackhi_epi8(lo, zero),
                                          _mm_unpacklo_epi8(hi, zero), _mm_unpackhi_epi8(hi, zero)};
                // mixed[q] holds values 4q to 4q + 3 of the step as (row k, row k + 1) pairs, so
                // sum[0] and sum[1] make the first eight outputs and sum[2] and sum[3] the next
                // eight.
                for (int32_t q = 0; q < 4; ++q)
                    sum[q] = _mm_add_epi32(sum[q], _mm_madd_epi16(mixed[q], pairs[k / 2]));
            }
            StoreEight(out + i, sum[0], sum[1]);
            StoreEight(out + i + 8, sum[2], sum[3]);
        }
    }
    // Takes 16-bit input from the start, and for byte input the eight values that may be left
    // after the steps of sixteen.
    for (; i + 8 <= n; i += 8) {
        __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
        for (int32_t k = 0; k < kTaps; k += 2) {
            const __m128i a = Load8(rows[k] + i), b = Load8(rows[k + 1] + i);
            low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pairs[k / 2]));
            high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pairs[k / 2]));
        }
        StoreEight(out + i, low, high);
    }
    return i;
}

// Works on single channel values, so pixel borders don't matter. A row of 7 pixels has 28 values:
// with 2 or 4 taps and byte input, 16 and then 8 are done in VerticalShort and the last 4 in
// VerticalScalar.
template <class In, class Out>
void VerticalSimd(const In* const* rows, const int16_t* w, int32_t taps, Out* out, size_t n) noexcept
{
    size_t i = 0;
    if (taps == 2)
        i = VerticalShort<2>(rows, w, out, n);
    else if (taps == 4)
        i = VerticalShort<4>(rows, w, out, n);
    // After a short window fewer than eight values remain and this loop does nothing; it serves
    // windows of 6 taps and more.
    for (; i + 8 <= n; i += 8) {
        __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
        for (int32_t k = 0; k < taps; k += 2) {
            const __m128i a = Load8(rows[k] + i), b = Load8(rows[k + 1] + i), pair = WeightPair(w + k);
            low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pair));
            high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pair));
        }
        StoreEight(out + i, low, high);
    }
    VerticalScalar(rows, w, taps, out, n, i);
}

#endif

// Without SSE2 in the build the simd flag has no effect and the scalar pass runs.
template <class In, class Out>
void Horizontal(const In* in, Out* out, const ResampleAxis& a, bool simd) noexcept
{
#ifdef __SSE2__
    if (simd)
        return HorizontalSimd(in, out, a);
#endif
    (void)simd;
    HorizontalScalar(in, out, a);
}

template <class In, class Out>
void Vertical(const In* const* rows, const int16_t* w, int32_t taps, Out* out, size_t n, bool simd) noexcept
{
#ifdef __SSE2__
    if (simd)
        return VerticalSimd(rows, w, taps, out, n);
#endif
    (void)simd;
    VerticalScalar(rows, w, taps, out, n, 0);
}

// ---- Weight cache ------------------------------------------------------------------------------------

struct CachedAxis {
    ResampleWeight weight = nullptr;
    std::shared_ptr<const ResampleAxis> axis;
};

// The last few axes built, newest first (an image's two axes and a caller's repeated sizes).
std::vector<CachedAxis>& Cache()
{
    static std::vector<CachedAxis> cache;
    return cache;
}

// Returns a shared pointer, so an axis stays valid for its user even if a later call drops it from
// the cache. A failed build gives null and is not stored.
std::shared_ptr<const ResampleAxis> AxisFor(int32_t srcSide, int32_t dstSide, double support, ResampleWeight weight)
{
    auto& cache = Cache();
    for (size_t i = 0; i < cache.size(); ++i)
        if (cache[i].weight == weight && cache[i].axis->srcSide == srcSide && cache[i].axis->dstSide == dstSide) {
            // Moves the hit to the front and the newer entries back by one, which keeps the list
            // ordered by last use.
            std::rotate(cache.begin(), cache.begin() + static_cast<ptrdiff_t>(i), cache.begin() + static_cast<ptrdiff_t>(i) + 1);
            return cache.front().axis;
        }
    auto axis = std::make_shared<ResampleAxis>();
    if (!BuildResampleAxis(*axis, srcSide, dstSide, support, weight))
        return nullptr;
    cache.insert(cache.begin(), CachedAxis{weight, axis});
    // The entry at the back is the one unused for longest, so it goes when a ninth comes in.
    if (cache.size() > 8)
        cache.pop_back();
    return axis;
}

} // namespace

// Works out, for each destination position, which source samples count and how much. Both sides
// must be at least 1. With a triangle weight of support 1, going from 4 to 2, position 0 has its
// centre at 1.0 and raw weights 0.25, 0.75, 0.75, 0.25 for samples -1 to 2; sample -1 folds onto
// 0, giving 0.5, 0.375, 0.125 after division, stored as 8192, 6144, 2048, 0. On failure axis is
// left untouched.
bool BuildResampleAxis(ResampleAxis& axis, int32_t srcSide, int32_t dstSide, double support, ResampleWeight weight)
{
    const double scale = static_cast<double>(srcSide) / dstSide;
    // Shrinking stretches the kernel by the scale so that it covers the source samples merged into
    // one output; enlarging keeps it at its natural width.
    const double widen = std::max(scale, 1.0);
    const double reach = support * widen;
    // Source indices first .. last around each centre, folded onto the edges.
    const int32_t span = static_cast<int32_t>(std::ceil(reach * 2.0)) + 2;
    std::vector<double> raw(static_cast<size_t>(span) + 1);
    std::vector<int32_t> lows(static_cast<size_t>(dstSide));
    std::vector<std::vector<double>> rows(static_cast<size_t>(dstSide));
    int32_t taps = 1;
    for (int32_t d = 0; d < dstSide; ++d) {
        // Pixel centres lie at half positions, which keeps both images aligned: at half size,
        // output 0 is centred on 1.0, midway between the centres of samples 0 and 1.
        const double centre = (d + 0.5) * scale;
        const int32_t first = static_cast<int32_t>(std::floor(centre - reach));
        const int32_t last = std::min(static_cast<int32_t>(std::ceil(centre + reach)), first + span - 1);
        const int32_t lo = std::clamp(first, 0, srcSide - 1), hi = std::clamp(last, 0, srcSide - 1);
        std::vector<double>& row = rows[static_cast<size_t>(d)];
        row.assign(static_cast<size_t>(hi - lo + 1), 0.0);
        double total = 0.0;
        for (int32_t s = first; s <= last; ++s) {
            const double w = weight((s + 0.5 - centre) / widen);
            // Samples beyond an edge add their weight to the edge sample, as if the border pixel
            // were repeated outwards.
            row[static_cast<size_t>(std::clamp(s, 0, srcSide - 1) - lo)] += w;
            total += w;
        }
        if (total == 0.0) { // too narrow a kernel between samples: the nearest sample
            row.assign(1, 1.0);
            lows[static_cast<size_t>(d)] = std::clamp(static_cast<int32_t>(centre), 0, srcSide - 1);
            continue;
        }
        for (double& w : row)
            w /= total;
        // Trim zero weights at both ends so the window stays as short as the kernel.
        size_t begin = 0, end = row.size();
        while (end - begin > 1 && row[begin] == 0.0)
            ++begin;
        while (end - begin > 1 && row[end - 1] == 0.0)
            --end;
        row = std::vector<double>(row.begin() + static_cast<ptrdiff_t>(begin), row.begin() + static_cast<ptrdiff_t>(end));
        lows[static_cast<size_t>(d)] = lo + static_cast<int32_t>(begin);
        taps = std::max(taps, static_cast<int32_t>(row.size()));
    }
    // The SSE2 passes read taps in pairs, so an odd count gets one more tap of weight zero.
    taps += taps & 1;
    // A window longer than the source can't be placed inside it. As taps is at least 2 here, a
    // side of one pixel ends here too.
    if (taps > srcSide)
        return false;
    axis.srcSide = srcSide, axis.dstSide = dstSide, axis.taps = taps;
    axis.start.assign(static_cast<size_t>(dstSide), 0);
    axis.weights.assign(static_cast<size_t>(dstSide) * taps, 0);
    for (int32_t d = 0; d < dstSide; ++d) {
        const std::vector<double>& row = rows[static_cast<size_t>(d)];
        const int32_t lo = lows[static_cast<size_t>(d)];
        // Moves windows near the far edge back so that start + taps never exceeds srcSide; the
        // weights shift by lo - start to stay on their samples. With srcSide 10, taps 4 and lo 8,
        // start is 6 and the weights begin at slot 2.
        const int32_t start = std::min(lo, srcSide - taps);
        axis.start[static_cast<size_t>(d)] = start;
        int16_t* w = &axis.weights[static_cast<size_t>(d) * taps];
        // Q14 with the rounding error put on the largest weight, so a flat picture stays flat.
        int32_t sum = 0;
        size_t largest = 0;
        for (size_t k = 0; k < row.size(); ++k) {
            const int32_t q = static_cast<int32_t>(std::lround(row[k] * kOne));
            w[lo - start + static_cast<int32_t>(k)] = static_cast<int16_t>(std::clamp(q, -32768, 32767));
            sum += w[lo - start + static_cast<int32_t>(k)];
            if (std::fabs(row[k]) > std::fabs(row[largest]))
                largest = k;
        }
        // Three equal weights of 1/3 each round to 5461, 16383 in sum, so the first of them is
        // raised to 5462 to reach 16384.
        int16_t& top = w[lo - start + static_cast<int32_t>(largest)];
        top = static_cast<int16_t>(std::clamp(top + (kOne - sum), -32768, 32767));
    }
    return true;
}

// Expects 4 bytes per pixel and strides in bytes, and treats all four channels alike. A false
// result, from an axis that can't be built or a failed allocation, comes before anything is
// written to dst.
bool ResampleRGBA(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                  int32_t dstWidth, int32_t dstHeight, int32_t dstStride, double support, ResampleWeight weight,
                  bool simd)
{
    const auto across = AxisFor(srcWidth, dstWidth, support, weight);
    const auto down = AxisFor(srcHeight, dstHeight, support, weight);
    if (!across || !down)
        return false;
    const ResampleAxis& ax = *across;
    const ResampleAxis& ay = *down;
    std::vector<const int16_t*> rows16(static_cast<size_t>(ay.taps));
    std::vector<const uint8_t*> rows8(static_cast<size_t>(ay.taps));
    Buffer<int16_t> middle;
    // Horizontal first when it has fewer rows to do (enlarging vertically), else vertical first.
    if (srcHeight <= dstHeight) {
        // Horizontal rows made as the vertical pass first needs them, kept in a ring of `taps` rows (the
        // windows' starts never go back).
        const size_t rowValues = static_cast<size_t>(dstWidth) * 4;
        // One slot per tap is enough: a row that enters the ring replaces the one taps rows
        // earlier, which lies before the current window.
        const int32_t ring = ay.taps;
        if (!middle.Allocate(rowValues * static_cast<size_t>(ring)))
            return false;
        int32_t made = 0; // source rows 0 .. made - 1 have been through the horizontal pass
        for (int32_t y = 0; y < dstHeight; ++y) {
            const int32_t first = ay.start[static_cast<size_t>(y)];
            // Each source row is filtered at most once, and rows that lie before the window and
            // were not made yet are skipped.
            for (made = std::max(made, first); made < first + ay.taps; ++made)
                Horizontal(src + static_cast<ptrdiff_t>(made) * srcStride,
                           middle.data + rowValues * static_cast<size_t>(made % ring), ax, simd);
            // Puts the ring slots back into source order for the weights: with 4 taps and first 3,
            // rows 3, 4, 5, 6 sit in slots 3, 0, 1, 2.
            for (int32_t k = 0; k < ay.taps; ++k)
                rows16[static_cast<size_t>(k)] = middle.data + rowValues * static_cast<size_t>((first + k) % ring);
            Vertical(rows16.data(), &ay.weights[static_cast<size_t>(y) * ay.taps], ay.taps,
                     dst + static_cast<ptrdiff_t>(y) * dstStride, rowValues, simd);
        }
        return true;
    }
    // When the height shrinks, one middle row at source width is enough: each output row is
    // blended from the source rows into it and then resized across, so the horizontal pass runs
    // dstHeight times and not srcHeight times.
    const size_t rowValues = static_cast<size_t>(srcWidth) * 4;
    if (!middle.Allocate(rowValues))
        return false;
    for (int32_t y = 0; y < dstHeight; ++y) {
        // These row pointers stay inside the source, because start + taps is at most srcHeight.
        for (int32_t k = 0; k < ay.taps; ++k)
            rows8[static_cast<size_t>(k)] = src + static_cast<ptrdiff_t>(ay.start[static_cast<size_t>(y)] + k) * srcStride;
        Vertical(rows8.data(), &ay.weights[static_cast<size_t>(y) * ay.taps], ay.taps, middle.data, rowValues, simd);
        Horizontal(middle.data, dst + static_cast<ptrdiff_t>(y) * dstStride, ax, simd);
    }
    return true;
}

} // namespace tav::imageops
