// SSE2 form of the weighted RGBA32 load's pixel step: two pixels (eight 16-bit lanes) at a time, the
// same integer operations as the scalar rows in pixels.cpp, every case computed and the one that
// applies picked with lane masks. Tests hold it bit for bit against the scalar rows.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/pixels.h"

namespace tav::engine {

uint8_t weightedLoadSimd = 1;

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

} // namespace

void WeightedPixelsSimd(const uint8_t* src, uint16_t* dst, size_t count, const uint16_t* weights,
                        bool lockAlpha) noexcept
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
        f = _mm_unpacklo_epi16(f, f);  // f0 f0 f1 f1
        f = _mm_unpacklo_epi32(f, f);  // f0 x4, f1 x4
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
        // Alpha lane:   D = 0 -> f x A / 256; A = 0 -> D x (0xFFFF - f) / 65536 (the high half); else weighted.
        const __m128i onEmpty = Pick(alphaLanes, MulShift8(sfLo, sfHi), s16);
        const __m128i onClear = Pick(alphaLanes, dkHi, d);
        __m128i put = Pick(emptyDest, onEmpty, Pick(clearSource, onClear, weighted));
        put = Pick(none, d, put);
        if (lockAlpha)
            put = Pick(alphaLanes, d, put);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), put);
    }
    if (i < count)
        WeightedPixelsScalar(src + 4 * i, dst + 4 * i, count - i, weights + i, lockAlpha);
}

} // namespace tav::engine
