// AVX2 forms of the plain 16 <-> 8-bit rows: RGBA64 to RGBA32 (the high bytes) and the plain RGBA32
// load (byte x 256, a pixel with alpha 0 cleared whole, or the colour alone under an alpha lock); and
// the load weights of a selection without a texture plane.
// Chosen at run time; each gives the bytes of its scalar row in pixels.cpp, which tests hold it to.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/pixels.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include <immintrin.h>

namespace tav::engine {

namespace {

// Lane 3 of each pixel (its alpha) copied to its four 16-bit lanes.
inline __m256i SpreadAlpha(__m256i v) noexcept
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}

// Four RGBA32 pixels (16 bytes) to four RGBA64 pixels, each byte x 256.
inline __m256i Widen(const uint8_t* src) noexcept
{
    return _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src))), 8);
}

// Eight RGBA64 pixels to eight RGBA32 ones: the high byte of each 16-bit value, packed in order.
inline __m256i Narrow(const uint8_t* source) noexcept
{
    const __m256i a = _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source)), 8);
    const __m256i b = _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 32)), 8);
    // packus interleaves the 128-bit halves (a0 b0 a1 b1); the permutation restores a0 a1 b0 b1.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
}

// Four RGBA32 pixels to RGBA64: byte x 256, a pixel with alpha 0 all zero.
inline __m256i PlainLoad(const uint8_t* source) noexcept
{
    const __m256i wide = Widen(source);
    const __m256i clear = SpreadAlpha(_mm256_cmpeq_epi16(wide, _mm256_setzero_si256()));
    return _mm256_andnot_si256(clear, wide);
}

inline void Stream(void* to, __m256i v) noexcept { _mm256_stream_si256(reinterpret_cast<__m256i*>(to), v); }

// Splits a row of n destination pixels of `size` bytes at its whole 64-byte lines: plain(first, count)
// for the pixels before the first line boundary and after the last, lines(first, count) for the
// pixels between (count a multiple of 64 / size, the destination of pixel first line-aligned). A
// destination that is not aligned to its pixel size goes through plain alone.
template <class Plain, class Lines>
void ByLines(const void* destination, size_t size, size_t n, Plain plain, Lines lines) noexcept
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(destination);
    if (address % size != 0) {
        plain(0, n);
        return;
    }
    const size_t head = std::min<size_t>(((0 - address) & 63) / size, n);
    const size_t perLine = 64 / size;
    const size_t body = (n - head) / perLine * perLine;
    plain(0, head);
    lines(head, body);
    plain(head + body, n - head - body);
}

} // namespace

void RowRGBA64ToRGBA32Avx2(const uint8_t* source, uint8_t* destination, size_t n) noexcept
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 4 * i), Narrow(source + 8 * i));
    for (size_t k = 4 * i; k < 4 * n; ++k)
        destination[k] = source[2 * k + 1];
}

void RowRGBA64ToRGBA32StreamAvx2(const uint8_t* source, uint8_t* destination, size_t n) noexcept
{
    ByLines(
        destination, 4, n,
        [&](size_t first, size_t count) { RowRGBA64ToRGBA32Avx2(source + 8 * first, destination + 4 * first, count); },
        [&](size_t first, size_t count) {
            for (size_t i = first; i < first + count; i += 16) {
                Stream(destination + 4 * i, Narrow(source + 8 * i));
                Stream(destination + 4 * i + 32, Narrow(source + 8 * i + 64));
            }
        });
}

void LoadRowPlainAvx2(const uint8_t* src, uint16_t* dst, size_t n, const uint8_t*, const uint16_t*) noexcept
{
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), PlainLoad(src + 4 * i));
    for (; i < n; ++i) {
        const uint16_t keep = src[4 * i + 3] != 0 ? 0xFFFF : 0;
        for (size_t c = 0; c < 4; ++c)
            dst[4 * i + c] = static_cast<uint16_t>(To16(src[4 * i + c]) & keep);
    }
}

void LoadRowPlainStreamAvx2(const uint8_t* src, uint16_t* dst, size_t n, const uint8_t*, const uint16_t*) noexcept
{
    ByLines(
        dst, 8, n,
        [&](size_t first, size_t count) { LoadRowPlainAvx2(src + 4 * first, dst + 4 * first, count, nullptr, nullptr); },
        [&](size_t first, size_t count) {
            for (size_t i = first; i < first + count; i += 8) {
                Stream(dst + 4 * i, PlainLoad(src + 4 * i));
                Stream(dst + 4 * i + 16, PlainLoad(src + 4 * i + 16));
            }
        });
}

void LoadRowPlainLockedAvx2(const uint8_t* src, uint16_t* dst, size_t n, const uint8_t*, const uint16_t*) noexcept
{
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 4 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i),
                            _mm256_blendv_epi8(Widen(src + 4 * i), old, alphaLanes));
    }
    for (; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            dst[4 * i + c] = To16(src[4 * i + c]);
}

void StoreFence() noexcept { _mm_sfence(); }

void MaskWeightsAvx2(const uint16_t* mask, uint16_t* weights, size_t n) noexcept
{
    // With m the high byte: 0 gives 0; otherwise 0xFFFF x (m + 1) / 256 = 256 x m + 255 (and m = 255
    // gives 0xFFFF itself), i.e. the value with its low byte set.
    const __m256i zero = _mm256_setzero_si256(), low = _mm256_set1_epi16(0xFF);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
        const __m256i none = _mm256_cmpeq_epi16(_mm256_srli_epi16(m, 8), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(weights + i), _mm256_andnot_si256(none, _mm256_or_si256(m, low)));
    }
    for (; i < n; ++i)
        weights[i] = static_cast<uint16_t>(MaskLoadFactor(0xFFFF, mask[i]));
}

} // namespace tav::engine

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

namespace tav::engine {

uint8_t conversionSimd = 1;

bool ConversionSimdActive() noexcept
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported && conversionSimd != 0;
}

} // namespace tav::engine
