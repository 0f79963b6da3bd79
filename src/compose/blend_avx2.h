// AVX2 lanes for the formulas of blend_formulas.h and the RGBA64 shuffles around them, shared by the
// compositor's and the merge kernel's vector forms.
//
// Include only inside an AVX2 target region (after `#pragma GCC target("avx2,fma")`, or in a file built
// with -mavx2 -mfma), after every header whose inline functions other files share. Everything here has
// internal linkage, so no copy compiled for AVX2 can stand in for a scalar one at link time.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "compose/blend_formulas.h"

namespace tav::compose {

namespace {

// Eight-pixel lanes for the formulas: the same IEEE operations as the scalar lanes. min and max
// keep their operand order: vminps(a, b) is a < b ? a : b, vmaxps(a, b) is a > b ? a : b; the
// comparisons are ordered (false on NaN) like the scalar ones.
struct Avx2Ops {
    using F = __m256;
    using M = __m256;
    static F Set(float v) noexcept { return _mm256_set1_ps(v); }
    static M Lt(F a, F b) noexcept { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static M Le(F a, F b) noexcept { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static M Ge(F a, F b) noexcept { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    static F Sel(M m, F a, F b) noexcept { return _mm256_blendv_ps(b, a, m); }
    static F Min(F a, F b) noexcept { return _mm256_min_ps(a, b); }
    static F Max(F a, F b) noexcept { return _mm256_max_ps(a, b); }
    static F Sqrt(F a) noexcept { return _mm256_sqrt_ps(a); }
};

// x / divisor in single precision for integer lanes x of 0 .. 2^18 and the divisors 65280, 65535 and
// 195840, without a division: the reciprocal split into a float hi = 1 / divisor and the float lo
// nearest 1 / divisor - hi, then q = x x hi + (x x lo) as one fused rounding. For every such x this is
// the correctly rounded quotient (a test checks all of them), so the bits are the division's.
// Needs FMA besides AVX2.
struct Quotient {
    __m256 hi;
    __m256 lo;
    explicit Quotient(float d) noexcept
        : hi(_mm256_set1_ps(1.0f / d)),
          lo(_mm256_set1_ps(static_cast<float>(1.0 / static_cast<double>(d) - static_cast<double>(1.0f / d))))
    {
    }
    __m256 operator()(__m256i x) const noexcept
    {
        const __m256 xf = _mm256_cvtepi32_ps(x);
        return _mm256_fmadd_ps(xf, hi, _mm256_mul_ps(xf, lo));
    }
};

// Two registers of four RGBA64 pixels each, v0 = pixels (p0 p1 | p2 p3) and v1 = (q0 q1 | q2 q3), to
// planes of 32-bit lanes holding p0 p1 q0 q1 | p2 p3 q2 q3.
inline void PlanesOfPairs(__m256i v0, __m256i v1, __m256i& r, __m256i& g, __m256i& b, __m256i& a) noexcept
{
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    // 32-bit units R B of each pixel, and G A.
    const __m256 rb0 = _mm256_castsi256_ps(_mm256_and_si256(v0, low));
    const __m256 rb1 = _mm256_castsi256_ps(_mm256_and_si256(v1, low));
    const __m256 ga0 = _mm256_castsi256_ps(_mm256_srli_epi32(v0, 16));
    const __m256 ga1 = _mm256_castsi256_ps(_mm256_srli_epi32(v1, 16));
    r = _mm256_castps_si256(_mm256_shuffle_ps(rb0, rb1, _MM_SHUFFLE(2, 0, 2, 0)));
    b = _mm256_castps_si256(_mm256_shuffle_ps(rb0, rb1, _MM_SHUFFLE(3, 1, 3, 1)));
    g = _mm256_castps_si256(_mm256_shuffle_ps(ga0, ga1, _MM_SHUFFLE(2, 0, 2, 0)));
    a = _mm256_castps_si256(_mm256_shuffle_ps(ga0, ga1, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Eight RGBA64 pixels to planes of 32-bit lanes in pixel order: pixels 0 1 and 4 5 loaded into one
// register, 2 3 and 6 7 into the other.
inline void Deinterleave(const uint16_t* p, __m256i& r, __m256i& g, __m256i& b, __m256i& a) noexcept
{
    auto pair = [p](int first) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * first)); };
    PlanesOfPairs(_mm256_inserti128_si256(_mm256_castsi128_si256(pair(0)), pair(4), 1),
                  _mm256_inserti128_si256(_mm256_castsi128_si256(pair(2)), pair(6), 1), r, g, b, a);
}

} // namespace

} // namespace tav::compose
