// AVX2 forms of the compositor's integer row kernels. Chosen at run time; each does exactly what
// its scalar reference in render.cpp does, four pixels (one 256-bit register of 16-bit lanes) at a time.
#include <immintrin.h>

#include <cstring>

#include "compose/render_kernels.h"

namespace tav::compose {

namespace {

#define TAV_AVX2 __attribute__((target("avx2")))

// Lanes 3, 7, 11, 15: the alpha of each pixel.
TAV_AVX2 inline __m256i AlphaLanes() noexcept
{
    return _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
}

// Each pixel's alpha copied into its four lanes.
TAV_AVX2 inline __m256i BroadcastAlpha(__m256i v) noexcept
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}

TAV_AVX2 void Avx2OpaqueNormal(const uint16_t* source, uint16_t* acc, int32_t count, FallbackFn fallback,
                               void* context)
{
    const __m256i alphaLanes = AlphaLanes();
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi16(static_cast<short>(0xFF00));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4 * i));
        const __m256i sa = BroadcastAlpha(s);
        const __m256i da = BroadcastAlpha(d);
        const __m256i sourceZero = _mm256_cmpeq_epi16(sa, zero);
        const __m256i backdropZero = _mm256_cmpeq_epi16(da, zero);
        const __m256i sourceOpaque = _mm256_cmpeq_epi16(_mm256_max_epu16(sa, opaque), sa);
        // Partial alpha over a non-empty backdrop needs the floating formula.
        const __m256i partial = _mm256_andnot_si256(_mm256_or_si256(_mm256_or_si256(sourceZero, sourceOpaque), backdropZero),
                                                    _mm256_set1_epi8(-1));
        if (!_mm256_testz_si256(partial, partial)) {
            fallback(context, i, 4);
            continue;
        }
        // Over an empty backdrop (R, G, B, A); over a non-empty one (R, G, B, 0xFFFF).
        const __m256i written = _mm256_or_si256(s, _mm256_andnot_si256(backdropZero, alphaLanes));
        const __m256i result = _mm256_blendv_epi8(written, d, sourceZero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + 4 * i), result);
    }
    for (; i < count; ++i) {
        const uint16_t* p = source + 4 * i;
        uint16_t* q = acc + 4 * i;
        if (p[3] == 0)
            continue;
        if (q[3] == 0) {
            std::memcpy(q, p, 8);
        } else if (p[3] >= 0xFF00) {
            std::memcpy(q, p, 6);
            q[3] = 0xFFFF;
        } else {
            fallback(context, i, 1);
        }
    }
}

TAV_AVX2 void Avx2Background(const uint16_t* source, uint16_t* acc, int32_t count)
{
    const __m256i alphaLanes = AlphaLanes();
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + 4 * i), _mm256_or_si256(s, alphaLanes));
    }
    for (; i < count; ++i) {
        std::memcpy(acc + 4 * i, source + 4 * i, 6);
        acc[4 * i + 3] = 0xFFFF;
    }
}

// Four pixels (two 128-bit halves of two pixels each) to twelve bytes B, G, R (high bytes).
TAV_AVX2 void Avx2Pack(const uint16_t* acc, uint8_t* out, int32_t count, FallbackFn fallback, void* context)
{
    // Pixel bytes: R lo, R hi, G lo, G hi, B lo, B hi, A lo, A hi. Take B hi, G hi, R hi.
    const __m128i first = _mm_setr_epi8(5, 3, 1, 13, 11, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i second = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 5, 3, 1, 13, 11, 9, -1, -1, -1, -1);
    const __m256i notAlpha = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i ones = _mm256_set1_epi8(-1);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4 * i));
        const __m256i full = _mm256_cmpeq_epi16(_mm256_or_si256(v, notAlpha), ones);
        if (_mm256_movemask_epi8(full) != -1) {
            fallback(context, i, 4);
            continue;
        }
        const __m128i lo = _mm256_castsi256_si128(v);
        const __m128i hi = _mm256_extracti128_si256(v, 1);
        const __m128i bytes = _mm_or_si128(_mm_shuffle_epi8(lo, first), _mm_shuffle_epi8(hi, second));
        uint8_t* o = out + 3 * static_cast<size_t>(i);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), bytes);
        const uint32_t tail = static_cast<uint32_t>(_mm_extract_epi32(bytes, 2));
        std::memcpy(o + 8, &tail, 4);
    }
    for (; i < count; ++i) {
        const uint16_t* q = acc + 4 * i;
        if (q[3] != 0xFFFF) {
            fallback(context, i, 1);
            continue;
        }
        out[3 * i] = static_cast<uint8_t>(q[2] >> 8);
        out[3 * i + 1] = static_cast<uint8_t>(q[1] >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(q[0] >> 8);
    }
}

const RowKernels kAvx2Kernels{&Avx2OpaqueNormal, &Avx2Background, &Avx2Pack};

} // namespace

const RowKernels* Avx2Kernels() noexcept
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported ? &kAvx2Kernels : nullptr;
}

} // namespace tav::compose
