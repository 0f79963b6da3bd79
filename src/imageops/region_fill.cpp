#include "imageops/region_fill.h"

#include <cstddef>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tav::imageops {

namespace {

// 1 where the pixel is within tol of ref over the selected bytes, else 0. Unselected bytes weigh 0.
template <int32_t kBpp>
void MatchRow(const uint8_t* p, int32_t width, const int32_t (&ref)[3], const int32_t (&weight)[3], int32_t tol,
              uint8_t* out) noexcept
{
    for (int32_t x = 0; x < width; ++x, p += kBpp) {
        const int32_t d0 = p[0] - ref[0], d1 = p[1] - ref[1], d2 = p[2] - ref[2];
        out[x] = static_cast<uint8_t>(weight[0] * d0 * d0 + weight[1] * d1 * d1 + weight[2] * d2 * d2 <= tol);
    }
}

#ifdef __SSE2__
// MatchRow<4> four pixels at a time: differences in 16 bits (unselected bytes and alpha weigh 0),
// squares summed by madd, each pixel's total compared with tol.
int32_t MatchRow4Lanes(const uint8_t* p, int32_t width, const int32_t (&ref)[3], const int32_t (&weight)[3],
                       int32_t tol, uint8_t* out) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i reference = _mm_setr_epi16(int16_t(ref[0]), int16_t(ref[1]), int16_t(ref[2]), 0, int16_t(ref[0]),
                                             int16_t(ref[1]), int16_t(ref[2]), 0);
    const __m128i keep = _mm_setr_epi16(int16_t(-weight[0]), int16_t(-weight[1]), int16_t(-weight[2]), 0,
                                        int16_t(-weight[0]), int16_t(-weight[1]), int16_t(-weight[2]), 0);
    const __m128i limit = _mm_set1_epi32(tol);
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x * 4));
        const __m128i lo = _mm_and_si128(_mm_sub_epi16(_mm_unpacklo_epi8(v, zero), reference), keep);
        const __m128i hi = _mm_and_si128(_mm_sub_epi16(_mm_unpackhi_epi8(v, zero), reference), keep);
        __m128i a = _mm_madd_epi16(lo, lo), b = _mm_madd_epi16(hi, hi); // per pixel: (c0^2 + c1^2, c2^2)
        a = _mm_add_epi32(a, _mm_srli_epi64(a, 32));
        b = _mm_add_epi32(b, _mm_srli_epi64(b, 32));
        // Totals of pixels 0, 1 (lanes 0, 2 of a) and 2, 3 (lanes 0, 2 of b).
        const __m128i totals = _mm_unpacklo_epi64(_mm_shuffle_epi32(a, _MM_SHUFFLE(3, 3, 2, 0)),
                                                  _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 3, 2, 0)));
        const __m128i over = _mm_cmpgt_epi32(totals, limit);
        const int32_t bits = _mm_movemask_ps(_mm_castsi128_ps(over));
        for (int32_t k = 0; k < 4; ++k)
            out[x + k] = static_cast<uint8_t>(!(bits >> k & 1));
    }
    return x;
}
#endif

// The first index in from .. to (inclusive) whose byte is (kEqual) or is not value; to + 1 if none.
template <bool kEqual>
int32_t Find(const uint8_t* row, int32_t from, int32_t to, uint8_t value) noexcept
{
    int32_t i = from;
#ifdef __SSE2__
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    for (; i + 16 <= to + 1; i += 16) {
        const int32_t same = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)), v));
        const int32_t hits = kEqual ? same : ~same & 0xFFFF;
        if (hits)
            return i + __builtin_ctz(static_cast<uint32_t>(hits));
    }
#endif
    for (; i <= to; ++i)
        if ((row[i] == value) == kEqual)
            return i;
    return to + 1;
}

// Scan-line fill over the map: the 4-connected run of 1s around (x, y) becomes 2. Runs are found and
// ranges searched 16 bytes at a time; every row range is searched once per run that borders it.
bool FillSpans(uint8_t* map, int32_t pitch, int32_t width, int32_t height, int32_t x, int32_t y) noexcept
{
    struct Range {
        int32_t y, from, to;
    };
    std::vector<Range> todo;
    const auto row = [&](int32_t r) { return map + static_cast<ptrdiff_t>(r) * pitch; };
    // Fills the run through x on row r (map[x] is 1) and queues the rows beside it.
    const auto run = [&](int32_t r, int32_t at) {
        uint8_t* m = row(r);
        int32_t left = at, right = Find<false>(m, at, width - 1, 1) - 1;
        while (left > 0 && m[left - 1] == 1)
            --left;
        std::memset(m + left, 2, static_cast<size_t>(right - left + 1));
        if (r > 0)
            todo.push_back({r - 1, left, right});
        if (r + 1 < height)
            todo.push_back({r + 1, left, right});
        return right;
    };
    try {
        run(y, x);
        while (!todo.empty()) {
            const Range range = todo.back();
            todo.pop_back();
            const uint8_t* m = row(range.y);
            for (int32_t at = Find<true>(m, range.from, range.to, 1); at <= range.to;
                 at = Find<true>(m, at, range.to, 1))
                at = run(range.y, at) + 1;
        }
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace

bool ConnectedMatches(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      uint8_t* map, int32_t mapPitch, int32_t x, int32_t y, uint32_t channels, int32_t tol) noexcept
{
    const uint8_t* seed = pixels + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * bytesPerPixel;
    const int32_t ref[3] = {seed[0], seed[1], seed[2]};
    const int32_t weight[3] = {int32_t(channels & 1), int32_t(channels >> 1 & 1), int32_t(channels >> 2 & 1)};
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* p = pixels + static_cast<ptrdiff_t>(row) * stride;
        uint8_t* out = map + static_cast<ptrdiff_t>(row) * mapPitch;
        if (bytesPerPixel == 4) {
            int32_t done = 0;
#ifdef __SSE2__
            done = MatchRow4Lanes(p, width, ref, weight, tol, out);
#endif
            MatchRow<4>(p + done * 4, width - done, ref, weight, tol, out + done);
        }
        else
            MatchRow<3>(p, width, ref, weight, tol, out);
    }
    // The seed belongs to its region whatever tol says.
    map[static_cast<ptrdiff_t>(y) * mapPitch + x] = 1;
    // Flood the 1s around the seed with 2, then keep exactly the 2s as 1.
    if (!FillSpans(map, mapPitch, width, height, x, y))
        return false;
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* out = map + static_cast<ptrdiff_t>(row) * mapPitch;
        for (int32_t i = 0; i < width; ++i)
            out[i] = static_cast<uint8_t>(out[i] >> 1);
    }
    return true;
}

void PaintMarked(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                 const uint8_t* map, int32_t mapPitch, uint32_t colour) noexcept
{
    const uint8_t bytes[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                              static_cast<uint8_t>(colour >> 16)};
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* marks = map + static_cast<ptrdiff_t>(y) * mapPitch;
        uint8_t* q = pixels + static_cast<ptrdiff_t>(y) * stride;
        int32_t x = 0;
#ifdef __SSE2__
        if (bytesPerPixel == 4) {
            // Four pixels a step: each mark byte spread over its pixel's colour bytes as a select mask.
            const __m128i paint = _mm_set1_epi32(static_cast<int32_t>(colour & 0xFFFFFF));
            const __m128i colourBytes = _mm_set1_epi32(0xFFFFFF), zero = _mm_setzero_si128();
            for (; x + 4 <= width; x += 4) {
                int32_t four;
                std::memcpy(&four, marks + x, 4);
                if (four == 0)
                    continue;
                __m128i m = _mm_cvtsi32_si128(four);
                m = _mm_unpacklo_epi8(m, m);
                m = _mm_unpacklo_epi16(m, m);
                m = _mm_and_si128(_mm_xor_si128(_mm_cmpeq_epi32(m, zero), _mm_set1_epi32(-1)), colourBytes);
                __m128i* at = reinterpret_cast<__m128i*>(q + x * 4);
                const __m128i v = _mm_loadu_si128(at);
                _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(m, v), _mm_and_si128(m, paint)));
            }
        }
#endif
        for (; x < width; ++x)
            if (marks[x])
                std::memcpy(q + static_cast<ptrdiff_t>(x) * bytesPerPixel, bytes, 3);
    }
}

} // namespace tav::imageops
