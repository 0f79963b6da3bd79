// AVX2 kernel of the hue-range builder, four pixels at a time: the hue of HueOfRGB with the same double
// operations in the same order, then the three wrap-around distance tests.
#include <immintrin.h>

#include "imaging/colour.h"
#include "mask/mask.h"

namespace tav::mask {

bool hueSimd = [] {
    __builtin_cpu_init(); // may run before the processor model is otherwise initialised
    return __builtin_cpu_supports("avx2") != 0;
}();

namespace {

__attribute__((target("avx2"))) inline __m128i Within(__m256d difference, __m128i limit) noexcept
{
    // |trunc(difference)| <= tolerance, as |trunc| < tolerance + 1
    return _mm_cmpgt_epi32(limit, _mm_abs_epi32(_mm256_cvttpd_epi32(difference)));
}

} // namespace

__attribute__((target("avx2"))) void HueRangeAvx2(const uint8_t* rgba32, uint16_t* plane, size_t count,
                                                  const HueReference& reference, uint16_t value) noexcept
{
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m256d inv255 = _mm256_set1_pd(imaging::kInv255);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d two = _mm256_set1_pd(2), four = _mm256_set1_pd(4), sixty = _mm256_set1_pd(60);
    const __m256d full = _mm256_set1_pd(360), grey = _mm256_set1_pd(-1);
    const __m256d h0 = _mm256_set1_pd(reference.h0), h0Minus360 = _mm256_set1_pd(reference.h0Minus360);
    const __m128i limit = _mm_set1_epi32(reference.tolerance + 1);
    const __m128i written = _mm_set1_epi16(static_cast<int16_t>(value));
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba32 + 4 * i));
        const __m256d red = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_and_si128(px, byteMask)), inv255);
        const __m256d green = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(px, 8), byteMask)), inv255);
        const __m256d blue = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(px, 16), byteMask)), inv255);
        // Channels are never NaN or -0, so max/min pick the same values as std::max/std::min.
        const __m256d max = _mm256_max_pd(_mm256_max_pd(red, green), blue);
        const __m256d min = _mm256_min_pd(_mm256_min_pd(red, green), blue);
        const __m256d delta = _mm256_sub_pd(max, min);
        const __m256d isGrey = _mm256_cmp_pd(delta, zero, _CMP_EQ_OQ);
        // Red wins ties, then green; the channels order as their bytes do.
        const __m256d redMax = _mm256_and_pd(_mm256_cmp_pd(red, green, _CMP_GE_OQ), _mm256_cmp_pd(red, blue, _CMP_GE_OQ));
        const __m256d greenMax = _mm256_andnot_pd(redMax, _mm256_cmp_pd(green, blue, _CMP_GE_OQ));
        const __m256d blueMax = _mm256_andnot_pd(_mm256_or_pd(redMax, greenMax), _mm256_castsi256_pd(_mm256_set1_epi32(-1)));
        const __m256d numerator = _mm256_or_pd(_mm256_or_pd(_mm256_and_pd(redMax, _mm256_sub_pd(green, blue)),
                                                            _mm256_and_pd(greenMax, _mm256_sub_pd(blue, red))),
                                               _mm256_and_pd(blueMax, _mm256_sub_pd(red, green)));
        const __m256d offset = _mm256_or_pd(_mm256_and_pd(greenMax, two), _mm256_and_pd(blueMax, four));
        // Grey lanes divide 0 by 0 here and are replaced by -1 below.
        __m256d h = _mm256_add_pd(_mm256_div_pd(numerator, delta), offset);
        h = _mm256_mul_pd(h, sixty);
        h = _mm256_add_pd(h, _mm256_and_pd(_mm256_cmp_pd(h, zero, _CMP_LT_OQ), full));
        h = _mm256_blendv_pd(h, grey, isGrey);
        const __m128i matches =
            _mm_or_si128(_mm_or_si128(Within(_mm256_sub_pd(h, h0), limit), Within(_mm256_sub_pd(h, h0Minus360), limit)),
                         Within(_mm256_sub_pd(_mm256_sub_pd(h, full), h0), limit));
        const __m128i matches16 = _mm_packs_epi32(matches, matches); // low four 16-bit lanes
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(plane + i), _mm_blendv_epi8(old, written, matches16));
    }
    HueRangeScalar(rgba32 + 4 * i, plane + i, count - i, reference, value);
}

} // namespace tav::mask
