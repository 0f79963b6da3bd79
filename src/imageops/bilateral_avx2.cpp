// AVX2 form of the bilateral filter's colour kernel: eight pixels per step, the same single-precision
// steps per lane as the SSE2 and scalar forms. Everything that is not a template of this file is
// included before the target switch.
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include <immintrin.h>

#include "imageops/bilateral_lanes.h"

namespace bilateral {

namespace {

struct Avx2 {
    using V = __m256;
    using I = __m256i;
    static constexpr int32_t kLanes = 8;
    static V Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
    static V Set(float v) { return _mm256_set1_ps(v); }
    static V Add(V a, V b) { return _mm256_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V Max(V a, V b) { return _mm256_max_ps(a, b); }
    static V Abs(V a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
    static I Trunc(V a) { return _mm256_cvttps_epi32(a); }
    static V ToFloat(I a) { return _mm256_cvtepi32_ps(a); }
    static V Exponent(I a) { return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(a, _mm256_set1_epi32(127)), 23)); }
};

} // namespace

void ColourAvx2(int32_t planes, const float* plane, size_t planeSize, const Window& win, size_t i, float rangeScale,
                float* out) noexcept
{
    if (planes == 3)
        ColourLanes<Avx2, 3>(plane, planeSize, win, i, rangeScale, out);
    else
        ColourLanes<Avx2, 4>(plane, planeSize, win, i, rangeScale, out);
}

} // namespace bilateral

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
