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

// Eight RGBA64 pixels to planes of 32-bit lanes in pixel order.
inline void Deinterleave(const uint16_t* p, __m256i& r, __m256i& g, __m256i& b, __m256i& a) noexcept
{
    // Within each 128-bit half (two pixels): R0R1 G0G1 B0B1 A0A1 as 32-bit units.
    const __m256i units = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3,
                                           10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // 64-bit blocks R0-3 G0-3 B0-3 A0-3, and R4-7 G4-7 B4-7 A4-7.
    const __m256i lo4 = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), units), order);
    const __m256i hi4 = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)), units), order);
    const __m256i rb = _mm256_unpacklo_epi64(lo4, hi4); // R0-7 | B0-7
    const __m256i ga = _mm256_unpackhi_epi64(lo4, hi4); // G0-7 | A0-7
    r = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(rb));
    b = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(rb, 1));
    g = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(ga));
    a = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(ga, 1));
}

// Planes of eight 32-bit lanes (each 0 .. 0xFFFF) back to eight RGBA64 pixels at p.
inline void Interleave(__m256i r, __m256i g, __m256i b, __m256i a, uint16_t* p) noexcept
{
    const __m256i rg = _mm256_or_si256(r, _mm256_slli_epi32(g, 16));
    const __m256i ba = _mm256_or_si256(b, _mm256_slli_epi32(a, 16));
    const __m256i lo = _mm256_unpacklo_epi32(rg, ba); // pixels 0, 1 | 4, 5
    const __m256i hi = _mm256_unpackhi_epi32(rg, ba); // pixels 2, 3 | 6, 7
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
}

} // namespace

} // namespace tav::compose
