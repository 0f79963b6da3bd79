// AVX2 form of the mode-32 fast loop: eight pixels of a contiguous shape row at a time, every lane
// doing the integer arithmetic of the scalar loop. Chosen at run time. Everything that is not defined
// in this file is included before the target switch, so no inline function shared with other files
// is compiled for AVX2 here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "brush/brush_state.h"
#include "brush/dab_internal.h"
#include "engine/canvas.h"

namespace tav::brush::detail {

bool Avx2Available() noexcept
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

} // namespace tav::brush::detail

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include <immintrin.h>

namespace tav::brush::detail {

namespace {

// floor(x / 65535) = (y + (y >> 16)) >> 16 with y = x + 1, for 0 <= x <= 65535^2 (checked for every x
// of that range); every product divided by 65535 here is at most 65535^2.
inline __m256i Div65535(__m256i x) noexcept
{
    const __m256i y = _mm256_add_epi32(x, _mm256_set1_epi32(1));
    return _mm256_srli_epi32(_mm256_add_epi32(y, _mm256_srli_epi32(y, 16)), 16);
}

// floor(t x 65535 / a) for 1 <= a <= 65535 and 0 <= t <= a + 1 (the quotient never exceeds 65535 in
// the normal mode): trunc(t x fl(65535 / a)) in single precision is within one of the quotient (checked
// for every (t, a) of that range), and the remainder n - Q a tells which way to correct it.
inline __m256i DivideByAlpha(__m256i t, __m256i a, __m256 ratio) noexcept
{
    __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(t), ratio));
    const __m256i n = _mm256_mullo_epi32(t, _mm256_set1_epi32(65535));
    const __m256i r = _mm256_sub_epi32(n, _mm256_mullo_epi32(q, a));
    const __m256i low = _mm256_cmpgt_epi32(_mm256_setzero_si256(), r);                   // r < 0
    const __m256i high = _mm256_cmpgt_epi32(r, _mm256_sub_epi32(a, _mm256_set1_epi32(1))); // r >= a
    q = _mm256_add_epi32(q, low);
    return _mm256_sub_epi32(q, high);
}

// Channel c of eight RGBA64 pixels held as pixels 0..3 (lo) and 4..7 (hi), as 32-bit lanes in the
// order 0, 4, 1, 5 | 2, 6, 3, 7.
inline __m256i Channel(__m256i lo, __m256i hi, int shift) noexcept
{
    const __m256i low16 = _mm256_set1_epi64x(0xFFFF);
    const __m256i a = _mm256_and_si256(_mm256_srli_epi64(lo, shift), low16);
    const __m256i b = _mm256_and_si256(_mm256_srli_epi64(hi, shift), low16);
    return _mm256_or_si256(a, _mm256_slli_epi64(b, 32));
}

// The reverse: the four pixels of lo (even lanes) or hi (odd lanes) from the four channels.
inline __m256i Pack(__m256i r, __m256i g, __m256i b, __m256i a, bool high) noexcept
{
    auto part = [high](__m256i x) {
        return high ? _mm256_srli_epi64(x, 32) : _mm256_and_si256(x, _mm256_set1_epi64x(0xFFFFFFFF));
    };
    return _mm256_or_si256(_mm256_or_si256(part(r), _mm256_slli_epi64(part(g), 16)),
                           _mm256_or_si256(_mm256_slli_epi64(part(b), 32), _mm256_slli_epi64(part(a), 48)));
}

template <bool Grit, bool Texture, bool Mask, bool ScaleAlpha, bool AlphaWrite, bool OpaqueSource>
void WalkAvx2(const DabSetup& ds, const Placement& p) noexcept
{
    const BrushState& st = brushState;
    const uint32_t s0 = static_cast<uint32_t>(ds.colour[0]);
    const uint32_t s1 = static_cast<uint32_t>(ds.colour[1]);
    const uint32_t s2 = static_cast<uint32_t>(ds.colour[2]);
    const uint32_t sA = static_cast<uint32_t>(ds.colour[3]);
    const uint32_t alphaScale = static_cast<uint32_t>(ds.alphaScale);
    const int32_t density = ds.density;
    const bool solid = ds.solid;
    const int32_t width = p.x1 - p.x0;
    const size_t canvasWidth = static_cast<size_t>(engine::canvasWidth);

    const __m256i full = _mm256_set1_epi32(65535);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i vs0 = _mm256_set1_epi32(static_cast<int>(s0));
    const __m256i vs1 = _mm256_set1_epi32(static_cast<int>(s1));
    const __m256i vs2 = _mm256_set1_epi32(static_cast<int>(s2));
    const __m256i vsA = _mm256_set1_epi32(static_cast<int>(sA));
    const __m256i vDensity = _mm256_set1_epi32(density);
    const __m256i vScale = _mm256_set1_epi32(static_cast<int>(alphaScale));
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256 ratioTop = _mm256_set1_ps(65535.0f);

    const int32_t ahead = PrefetchRows(width);
    for (int32_t Y = p.y0; Y < p.y1 && Y < p.y0 + ahead; ++Y)
        PrefetchDabRow(ds, p, Y, engine::rowStride, engine::canvasWidth);
    int32_t k = p.k0;
    for (int32_t Y = p.y0; Y < p.y1; ++Y, ++k) {
        if (Y + ahead < p.y1)
            PrefetchDabRow(ds, p, Y + ahead, engine::rowStride, engine::canvasWidth);
        const size_t rowBase = static_cast<size_t>(st.scaleTable[k]) * static_cast<size_t>(ds.area) + static_cast<size_t>(ds.sx);
        const uint16_t* shapeRow = ds.shape + rowBase;
        const uint8_t* gritRow = Grit ? ds.grit + rowBase : nullptr;
        int32_t first = 0, last = width;
        while (first < last && shapeRow[first] == 0)
            ++first;
        while (last > first && shapeRow[last - 1] == 0)
            --last;
        const size_t canvasRow = static_cast<size_t>(Y) * canvasWidth + static_cast<size_t>(p.x0);
        const uint8_t* textureRow = Texture ? ds.texture + canvasRow : nullptr;
        const uint16_t* maskRow = Mask ? ds.mask + canvasRow : nullptr;
        uint16_t* row = ds.target + static_cast<size_t>(Y) * static_cast<size_t>(engine::rowStride) + static_cast<size_t>(p.x0) * 4;
        // Blocks may run past the row's last painted column as long as they stay inside the dab: the
        // shape is 0 there, so those lanes keep their pixels.
        int32_t j = first;
        for (; j < last && j + 8 <= width; j += 8) {
            __m256i v = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shapeRow + j)));
            if constexpr (Grit) {
                const __m256i g = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(gritRow + j)));
                v = _mm256_andnot_si256(_mm256_cmpgt_epi32(g, vDensity), v);
            }
            if constexpr (ScaleAlpha)
                v = _mm256_srli_epi32(_mm256_mullo_epi32(v, vScale), 7);
            if constexpr (Texture) {
                const __m256i t = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(textureRow + j)));
                const __m256i scaled = _mm256_srli_epi32(_mm256_mullo_epi32(t, v), 8);
                v = _mm256_blendv_epi8(v, scaled, _mm256_cmpgt_epi32(_mm256_set1_epi32(255), t));
            }
            if constexpr (Mask) {
                const __m256i m = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(maskRow + j)));
                const __m256i scaled = _mm256_srli_epi32(_mm256_mullo_epi32(m, v), 16);
                v = _mm256_blendv_epi8(v, scaled, _mm256_cmpgt_epi32(full, m));
            }
            const __m256i skip = _mm256_cmpeq_epi32(v, zero);
            if (_mm256_movemask_epi8(skip) == -1)
                continue;
            if (solid)
                v = _mm256_andnot_si256(skip, full);
            v = _mm256_permutevar8x32_epi32(v, order);
            const __m256i paint = _mm256_permutevar8x32_epi32(_mm256_xor_si256(skip, _mm256_set1_epi32(-1)), order);

            uint16_t* px = row + static_cast<size_t>(j) * 4;
            const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
            const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + 16));
            const __m256i d0 = Channel(lo, hi, 0), d1 = Channel(lo, hi, 16), d2 = Channel(lo, hi, 32);
            const __m256i dA = Channel(lo, hi, 48);

            const __m256i q = OpaqueSource ? v : Div65535(_mm256_mullo_epi32(v, vsA));
            // Over an empty pixel, and under full coverage of an opaque source (q = 65535), the pixel
            // takes exactly the source colour; A' is V sA >> 16 over an empty pixel and 65535 under full
            // coverage. Blocks made only of such lanes skip the general arithmetic.
            const __m256i empty = _mm256_cmpeq_epi32(dA, zero);
            const __m256i exact = _mm256_or_si256(empty, _mm256_cmpeq_epi32(q, full));
            __m256i c0, c1, c2, alpha;
            if (_mm256_movemask_epi8(_mm256_or_si256(exact, _mm256_xor_si256(paint, _mm256_set1_epi32(-1)))) == -1) {
                c0 = vs0, c1 = vs1, c2 = vs2;
                alpha = _mm256_blendv_epi8(full, _mm256_srli_epi32(_mm256_mullo_epi32(v, vsA), 16), empty);
            } else {
                const __m256i mixed = _mm256_add_epi32(Div65535(_mm256_mullo_epi32(_mm256_sub_epi32(full, dA), q)), dA);
                const __m256i keep = _mm256_sub_epi32(full, q);
                auto term = [&](__m256i d, __m256i s) {
                    const __m256i old = Div65535(_mm256_mullo_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(d, dA), 16), keep));
                    return _mm256_add_epi32(old, _mm256_srli_epi32(_mm256_mullo_epi32(q, s), 16));
                };
                const __m256i divisor = _mm256_max_epu32(mixed, one);
                const __m256 ratio = _mm256_div_ps(ratioTop, _mm256_cvtepi32_ps(divisor));
                auto colour = [&](__m256i d, __m256i s) {
                    const __m256i c = _mm256_min_epu32(DivideByAlpha(term(d, s), divisor, ratio), full);
                    return _mm256_blendv_epi8(c, s, exact);
                };
                c0 = colour(d0, vs0), c1 = colour(d1, vs1), c2 = colour(d2, vs2);
                alpha = _mm256_blendv_epi8(mixed, _mm256_srli_epi32(_mm256_mullo_epi32(v, vsA), 16), empty);
            }
            if constexpr (!AlphaWrite)
                alpha = dA;

            const __m256i paintLo = _mm256_shuffle_epi32(paint, _MM_SHUFFLE(2, 2, 0, 0));
            const __m256i paintHi = _mm256_shuffle_epi32(paint, _MM_SHUFFLE(3, 3, 1, 1));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm256_blendv_epi8(lo, Pack(c0, c1, c2, alpha, false), paintLo));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 16), _mm256_blendv_epi8(hi, Pack(c0, c1, c2, alpha, true), paintHi));
        }
        // The last columns one at a time, with the scalar loop's arithmetic.
        for (uint16_t* px = row + static_cast<size_t>(j) * 4; j < last; ++j, px += 4) {
            uint32_t v = shapeRow[j];
            if (v == 0)
                continue;
            if constexpr (Grit)
                if (static_cast<int32_t>(gritRow[j]) > density)
                    continue;
            if constexpr (ScaleAlpha)
                v = (v * alphaScale) >> 7;
            if constexpr (Texture) {
                const uint32_t t = textureRow[j];
                if (t < 255)
                    v = (t * v) >> 8;
            }
            if constexpr (Mask) {
                const uint32_t m = maskRow[j];
                if (m < 65535)
                    v = (m * v) >> 16;
            }
            if (v == 0)
                continue;
            if (solid)
                v = 65535;
            const uint32_t dA = px[3];
            if (dA == 0) {
                px[0] = static_cast<uint16_t>(s0);
                px[1] = static_cast<uint16_t>(s1);
                px[2] = static_cast<uint16_t>(s2);
                if constexpr (AlphaWrite)
                    px[3] = static_cast<uint16_t>((v * sA) >> 16);
                continue;
            }
            const uint32_t q = OpaqueSource ? v : (v * sA) / 65535u;
            if (q == 65535u) {
                px[0] = static_cast<uint16_t>(s0);
                px[1] = static_cast<uint16_t>(s1);
                px[2] = static_cast<uint16_t>(s2);
                if constexpr (AlphaWrite)
                    px[3] = 65535;
                continue;
            }
            const uint32_t alpha = ((65535u - dA) * q) / 65535u + dA;
            const uint32_t keepOld = 65535u - q;
            const uint32_t t[3] = {((((px[0] * dA) >> 16) * keepOld) / 65535u) + ((q * s0) >> 16),
                                   ((((px[1] * dA) >> 16) * keepOld) / 65535u) + ((q * s1) >> 16),
                                   ((((px[2] * dA) >> 16) * keepOld) / 65535u) + ((q * s2) >> 16)};
            for (int c = 0; c < 3; ++c) {
                const uint32_t value = alpha == 65535u ? t[c] : DivideExact(t[c] * 65535u, alpha);
                px[c] = static_cast<uint16_t>(value < 65535u ? value : 65535u);
            }
            if constexpr (AlphaWrite)
                px[3] = static_cast<uint16_t>(alpha);
        }
    }
}

using WalkFn = void (*)(const DabSetup&, const Placement&);

template <int Flags>
constexpr WalkFn Pick()
{
    return &WalkAvx2<(Flags & 1) != 0, (Flags & 2) != 0, (Flags & 4) != 0, (Flags & 8) != 0, (Flags & 16) != 0,
                     (Flags & 32) != 0>;
}

template <int... I>
constexpr auto MakeTable(std::integer_sequence<int, I...>)
{
    return std::array<WalkFn, sizeof...(I)>{Pick<I>()...};
}

} // namespace

void WalkNormalAvx2(const DabSetup& ds, const Placement& p, int flags) noexcept
{
    static constexpr auto table = MakeTable(std::make_integer_sequence<int, 64>{});
    table[flags & 63](ds, p);
}

} // namespace tav::brush::detail

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
