// SIMD forms of the weighted RGBA32 load's pixel step: SSE2 with two pixels (eight 16-bit lanes) and
// AVX2 with four pixels per step, chosen at run time. Both use the same integer operations as the
// scalar step in pixels.cpp, compute every case and pick the one that applies with lane masks.
// Tests hold each bit for bit against the scalar step.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/pixels.h"

namespace tav::engine {

uint8_t weightedLoadSimd = 2;

int32_t WeightedLoadSimdLevel() noexcept
{
    static const int32_t best = __builtin_cpu_supports("avx2") ? 2 : 1;
    return weightedLoadSimd < best ? weightedLoadSimd : best;
}

namespace {

inline __m128i Pick(__m128i lanes, __m128i yes, __m128i no) noexcept
{
    return _mm_or_si128(_mm_and_si128(lanes, yes), _mm_andnot_si128(lanes, no));
}

// Lane 3 of each pixel copied to its four lanes.
inline __m128i SpreadAlpha(__m128i v) noexcept
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// (a x b) >> 8 of 16-bit lanes where the product has at most 24 bits: (high half << 8) | (low half >> 8).
inline __m128i MulShift8(__m128i lo, __m128i hi) noexcept
{
    return _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8));
}

// (s8 x f + (d x (0xFFFF - f)) / 256) / 256 per 16-bit lane, with P = s8 x f and Q = (d x k) / 256
// (k = 0xFFFF - f), both below 2^24: (P + Q) >> 8 = (P >> 8) + (Q >> 8) + (((P & 0xFF) + (Q & 0xFF)) >> 8).
// P >> 8 and Q >> 8 (= the high half of d x k) are 16-bit; Q & 0xFF is the low half's high byte.
// The exact sum is the 16-bit result, so the 16-bit additions cannot wrap.
inline __m128i WeightedGeneral(__m128i sfLo, __m128i sfHi, __m128i dkLo, __m128i dkHi) noexcept
{
    const __m128i lowP = _mm_and_si128(sfLo, _mm_set1_epi16(0xFF));
    const __m128i lowQ = _mm_srli_epi16(dkLo, 8);
    const __m128i carry = _mm_srli_epi16(_mm_add_epi16(lowP, lowQ), 8);
    return _mm_add_epi16(_mm_add_epi16(MulShift8(sfLo, sfHi), dkHi), carry);
}

// ---- AVX2: four pixels per step, the same lane operations as the SSE2 step below --------------------

#define TAV_AVX2 __attribute__((target("avx2")))

TAV_AVX2 inline __m256i Pick256(__m256i lanes, __m256i yes, __m256i no) noexcept
{
    return _mm256_or_si256(_mm256_and_si256(lanes, yes), _mm256_andnot_si256(lanes, no));
}

TAV_AVX2 inline __m256i SpreadAlpha256(__m256i v) noexcept
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)),
                                  _MM_SHUFFLE(3, 3, 3, 3));
}

TAV_AVX2 inline __m256i MulShift8_256(__m256i lo, __m256i hi) noexcept
{
    return _mm256_or_si256(_mm256_slli_epi16(hi, 8), _mm256_srli_epi16(lo, 8));
}

TAV_AVX2 inline __m256i WeightedGeneral256(__m256i sfLo, __m256i sfHi, __m256i dkLo, __m256i dkHi) noexcept
{
    const __m256i lowP = _mm256_and_si256(sfLo, _mm256_set1_epi16(0xFF));
    const __m256i lowQ = _mm256_srli_epi16(dkLo, 8);
    const __m256i carry = _mm256_srli_epi16(_mm256_add_epi16(lowP, lowQ), 8);
    return _mm256_add_epi16(_mm256_add_epi16(MulShift8_256(sfLo, sfHi), dkHi), carry);
}

template <bool kLockAlpha>
TAV_AVX2 void WeightedPixelsAvx2(const uint8_t* src, uint16_t* dst, size_t count,
                                 const uint16_t* weights) noexcept
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi16(-1);
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t quad;
        std::memcpy(&quad, weights + i, 8);
        if (quad == 0)
            continue; // all four pixels protected
        const __m128i w = _mm_cvtsi64_si128(static_cast<long long>(quad));
        const __m128i pairs = _mm_unpacklo_epi16(w, w); // f0 f0 f1 f1 f2 f2 f3 f3
        const __m256i f =
            _mm256_set_m128i(_mm_unpackhi_epi32(pairs, pairs), _mm_unpacklo_epi32(pairs, pairs));
        const __m256i keep = _mm256_xor_si256(f, ones);
        const __m256i s =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i)));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 4 * i));

        const __m256i sfLo = _mm256_mullo_epi16(s, f), sfHi = _mm256_mulhi_epu16(s, f);
        const __m256i dkLo = _mm256_mullo_epi16(d, keep), dkHi = _mm256_mulhi_epu16(d, keep);
        const __m256i s16 = _mm256_slli_epi16(s, 8);
        const __m256i full = _mm256_cmpeq_epi16(f, ones);
        const __m256i none = _mm256_cmpeq_epi16(f, zero);
        const __m256i emptyDest = SpreadAlpha256(_mm256_cmpeq_epi16(d, zero));
        const __m256i clearSource = SpreadAlpha256(_mm256_cmpeq_epi16(s, zero));

        const __m256i weighted = Pick256(full, s16, WeightedGeneral256(sfLo, sfHi, dkLo, dkHi));
        const __m256i onEmpty = Pick256(alphaLanes, MulShift8_256(sfLo, sfHi), s16);
        const __m256i onClear = Pick256(alphaLanes, dkHi, d);
        __m256i put = Pick256(emptyDest, onEmpty, Pick256(clearSource, onClear, weighted));
        put = Pick256(none, d, put);
        if constexpr (kLockAlpha)
            put = Pick256(alphaLanes, d, put);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), put);
    }
    if (i < count)
        WeightedPixelsSse2(src + 4 * i, dst + 4 * i, count - i, weights + i, kLockAlpha);
}

// ---- SSE2: two pixels per step -------------------------------------------------------------------------

template <bool kLockAlpha>
void WeightedPixelsSse2Step(const uint8_t* src, uint16_t* dst, size_t count, const uint16_t* weights) noexcept
{


    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(-1);
    // Lanes 3 and 7 carry alpha.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        uint32_t pair;
        std::memcpy(&pair, weights + i, 4);
        if (pair == 0)
            continue; // both pixels protected
        __m128i f = _mm_cvtsi32_si128(static_cast<int>(pair));
        f = _mm_unpacklo_epi16(f, f);                // f0 f0 f1 f1
        f = _mm_unpacklo_epi32(f, f);                // f0 x4, f1 x4
        const __m128i keep = _mm_xor_si128(f, ones); // 0xFFFF - f
        uint64_t srcBytes;
        std::memcpy(&srcBytes, src + 4 * i, 8);
        const __m128i s = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(srcBytes)), zero);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i));

        const __m128i sfLo = _mm_mullo_epi16(s, f), sfHi = _mm_mulhi_epu16(s, f);
        const __m128i dkLo = _mm_mullo_epi16(d, keep), dkHi = _mm_mulhi_epu16(d, keep);
        const __m128i s16 = _mm_slli_epi16(s, 8);
        const __m128i full = _mm_cmpeq_epi16(f, ones);
        const __m128i none = _mm_cmpeq_epi16(f, zero);
        const __m128i emptyDest = SpreadAlpha(_mm_cmpeq_epi16(d, zero));
        const __m128i clearSource = SpreadAlpha(_mm_cmpeq_epi16(s, zero));

        const __m128i weighted = Pick(full, s16, WeightedGeneral(sfLo, sfHi, dkLo, dkHi));
        // Colour lanes: D = 0 -> s x 256; A = 0 -> d; else weighted.
        // Alpha lane:   D = 0 -> f x A / 256; A = 0 -> D x (0xFFFF - f) / 65536 (the high half); else
        // weighted.
        const __m128i onEmpty = Pick(alphaLanes, MulShift8(sfLo, sfHi), s16);
        const __m128i onClear = Pick(alphaLanes, dkHi, d);
        __m128i put = Pick(emptyDest, onEmpty, Pick(clearSource, onClear, weighted));
        put = Pick(none, d, put);
        if constexpr (kLockAlpha)
            put = Pick(alphaLanes, d, put);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), put);
    }
    if (i < count)
        WeightedPixelsScalar(src + 4 * i, dst + 4 * i, count - i, weights + i, kLockAlpha);
}

} // namespace

void WeightedPixelsSse2(const uint8_t* src, uint16_t* dst, size_t count, const uint16_t* weights,
                        bool lockAlpha) noexcept
{
    if (lockAlpha)
        WeightedPixelsSse2Step<true>(src, dst, count, weights);
    else
        WeightedPixelsSse2Step<false>(src, dst, count, weights);
}

void WeightedPixelsSimd(const uint8_t* src, uint16_t* dst, size_t count, const uint16_t* weights,
                        bool lockAlpha) noexcept
{
    if (WeightedLoadSimdLevel() < 2)
        WeightedPixelsSse2(src, dst, count, weights, lockAlpha);
    else if (lockAlpha)
        WeightedPixelsAvx2<true>(src, dst, count, weights);
    else
        WeightedPixelsAvx2<false>(src, dst, count, weights);
}

} // namespace tav::engine
