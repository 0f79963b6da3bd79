// AVX2 row kernel of the mask/texture adjustment, eight pixels at a time. Integer factors as in the
// scalar kernel; alpha = trunc((F x (1 / 65535)) x alpha) with the same two double products.
#include <immintrin.h>

#include "brush/texture.h"

namespace tav::brush {

// False from zero-initialisation until this initialiser runs, so a call made earlier in static
// start-up takes the scalar kernel.
bool adjustSimd = [] {
    __builtin_cpu_init(); // may run before the processor model is otherwise initialised
    return __builtin_cpu_supports("avx2") != 0;
}();

namespace {

// Handles whole groups of eight only and leaves the last count % 8 pixels to the caller. The
// target attribute enables AVX2 for this function alone, so it may run only on a processor that
// has it.
template <bool kTexture, bool kMask>
__attribute__((target("avx2"))) void AdjustRow8(uint8_t* pixels, const uint8_t* texture, const uint16_t* mask,
                                                size_t count) noexcept
{
    const __m256i whole = _mm256_set1_epi32(0xFFFF);
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256d inverse = _mm256_set1_pd(kInv65535);
    for (size_t i = 0; i + 8 <= count; i += 8) {
        __m256i pixel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 4 * i));
        __m256i factor = whole;
        if constexpr (kTexture) {
            // t >= 128 -> 65535, else (t x 131070) >> 8
            const __m256i t = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(texture + i)));
            const __m256i scaled = _mm256_srli_epi32(_mm256_mullo_epi32(t, _mm256_set1_epi32(131070)), 8);
            factor = _mm256_blendv_epi8(scaled, whole, _mm256_cmpgt_epi32(t, _mm256_set1_epi32(127)));
        }
        if constexpr (kMask) {
            // m != 65535 -> F x m / 65536; the product fits 32 unsigned bits
            const __m256i m = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i)));
            const __m256i scaled = _mm256_srli_epi32(_mm256_mullo_epi32(factor, m), 16);
            // A mask of 65535 must bypass the scaling: 65535 x 65535 / 65536 gives 65534, which
            // would turn alpha 255 into 254.
            factor = _mm256_blendv_epi8(scaled, factor, _mm256_cmpeq_epi32(m, whole));
        }
        const __m256i alpha = _mm256_srli_epi32(pixel, 24);
        const __m256d f0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(factor));
        const __m256d f1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(factor, 1));
        const __m256d a0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(alpha));
        const __m256d a1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(alpha, 1));
        // Keep this grouping: 65535 x inverse is exactly 1, and multiplying F by alpha first could
        // round differently from the scalar kernel. The conversion truncates, as the scalar cast
        // does.
        const __m128i r0 = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_mul_pd(f0, inverse), a0));
        const __m128i r1 = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_mul_pd(f1, inverse), a1));
        const __m256i result = _mm256_inserti128_si256(_mm256_castsi128_si256(r0), r1, 1);
        // The result never exceeds 255, so the shift fills just the alpha byte and the colour
        // bytes pass through.
        pixel = _mm256_or_si256(_mm256_and_si256(pixel, colour), _mm256_slli_epi32(result, 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + 4 * i), pixel);
    }
}

} // namespace

void AdjustRowAvx2(uint8_t* pixels, const uint8_t* texture, const uint16_t* mask, size_t count) noexcept
{
    if (texture && mask)
        AdjustRow8<true, true>(pixels, texture, mask, count);
    else if (texture)
        AdjustRow8<true, false>(pixels, texture, mask, count);
    else if (mask)
        AdjustRow8<false, true>(pixels, texture, mask, count);
    const size_t done = count & ~size_t{7};
    // With count 13, done is 8 and five pixels go to the scalar kernel. A null row must stay null,
    // since an offset would make it look in force.
    AdjustRowScalar(pixels + 4 * done, texture ? texture + done : nullptr, mask ? mask + done : nullptr, count - done);
}

} // namespace tav::brush
