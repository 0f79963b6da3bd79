// AVX2 forms of the compositor's integer row kernels. Chosen at run time; each does exactly what
// its scalar reference in render.cpp does, four pixels (one 256-bit register of 16-bit lanes) at a time.
// Everything that is not a template of this file is included before the target switch, so no
// inline function shared with other files is compiled for AVX2 here.
#include <cstdint>
#include <cstring>

#include "compose/render_kernels.h"
#include "engine/layers.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "compose/blend_avx2.h"

namespace tav::compose {

namespace {

#define TAV_AVX2 __attribute__((target("avx2")))

inline __m256i Load32(const uint32_t* p) noexcept { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }


// The formula's results (d, da) into the floating planes where apply is set; old elsewhere. Where
// every lane applies (the usual group of a half-transparent layer) they are stored as they are.
inline void StoreFloat(ChunkState& ch, int32_t i, const __m256 old[4], const __m256 d[3], __m256 da, __m256 apply) noexcept
{
    const __m256 value[4] = {d[0], d[1], d[2], da};
    const bool all = _mm256_movemask_ps(apply) == 0xFF;
    for (int k = 0; k < 4; ++k)
        _mm256_store_ps(ch.fr[k] + i, all ? value[k] : _mm256_blendv_ps(old[k], value[k], apply));
}

// Formula Fm over the staged pixels, eight at a time; lanes without apply keep their backdrop.
template <int32_t Fm>
void Avx2FormulaSpan(ChunkState& ch, int32_t count)
{
    // The quotients c / 65280, w / 65535 and (R + G + B) / 195840, without a division.
    const Quotient kColour(65280.0f), kAlpha(65535.0f), kLuminance(195840.0f);
    for (int32_t i = 0; i < count; i += 8) {
        uint64_t any;
        std::memcpy(&any, ch.apply + i, 8);
        if (any == 0)
            continue;
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ch.apply + i));
        const __m256 apply =
            _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(bytes), _mm256_setzero_si256()));
        // S = c / 65280, Sa = w / 65535, L = (R + G + B) / 195840.
        const __m256 s[3] = {kColour(Load32(ch.sc[0] + i)), kColour(Load32(ch.sc[1] + i)),
                             kColour(Load32(ch.sc[2] + i))};
        const __m256 sa = kAlpha(Load32(ch.sc[3] + i));
        __m256 l = _mm256_setzero_ps();
        if constexpr (Fm == engine::kTexturize || Fm == engine::kTexturize2) {
            const __m256i sum = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(ch.sc[0] + i)),
                                 _mm256_load_si256(reinterpret_cast<const __m256i*>(ch.sc[1] + i))),
                _mm256_load_si256(reinterpret_cast<const __m256i*>(ch.sc[2] + i)));
            l = kLuminance(sum);
        }
        __m256 old[4], d[3], da;
        for (int k = 0; k < 4; ++k)
            old[k] = _mm256_load_ps(ch.fr[k] + i);
        d[0] = old[0];
        d[1] = old[1];
        d[2] = old[2];
        da = old[3];
        FormulaT<Fm, Avx2Ops>(s, sa, l, d, da);
        StoreFloat(ch, i, old, d, da, apply);
    }
}

// Lanes 3, 7, 11, 15: the alpha of each pixel.
TAV_AVX2 inline __m256i AlphaLanes() noexcept
{
    // The arguments run from lane 15 down to lane 0, so the first -1 is the alpha of the last
    // pixel.
    return _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
}

// Each pixel's alpha copied into its four lanes.
TAV_AVX2 inline __m256i BroadcastAlpha(__m256i v) noexcept
{
    // 0xFF selects word 3 for all four positions. The low shuffle handles the first pixel of each
    // 128-bit half and the high shuffle the second, so both are needed to cover four pixels.
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}

// Draws source over acc as long as whole-number copies suffice and returns how many pixels are
// finished. It stops at the start of the first block holding a partial alpha over a non-empty
// backdrop: if pixel 13 is such a pixel, it returns 8 and pixels 8 to 15 are unchanged. The caller
// must carry on from the returned index; a result equal to count means the row is done.
TAV_AVX2 int32_t Avx2OpaqueNormal(const uint16_t* source, uint16_t* acc, int32_t count)
{
    const __m256i alphaLanes = AlphaLanes();
    const __m256i zero = _mm256_setzero_si256();
    // Alpha from 0xFF00 upwards counts as opaque. AVX2 compares 16-bit lanes only as signed
    // numbers, so the test below uses an unsigned maximum instead: 0xFF80 stays the maximum and
    // passes, 0x8000 is replaced by 0xFF00 and fails.
    const __m256i opaque = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const __m256i ones = _mm256_set1_epi8(-1);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i s[2], d[2], sourceZero[2], backdropZero[2];
        __m256i partial = zero;
        // A block of eight pixels is two registers of four. The offset 4 * i turns pixels into
        // 16-bit lanes, and 16 * h moves on by one register.
        for (int h = 0; h < 2; ++h) {
            s[h] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i + 16 * h));
            d[h] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4 * i + 16 * h));
            const __m256i sa = BroadcastAlpha(s[h]);
            sourceZero[h] = _mm256_cmpeq_epi16(sa, zero);
            backdropZero[h] = _mm256_cmpeq_epi16(BroadcastAlpha(d[h]), zero);
            const __m256i sourceOpaque = _mm256_cmpeq_epi16(_mm256_max_epu16(sa, opaque), sa);
            // Partial alpha over a non-empty backdrop needs the floating formula.
            partial = _mm256_or_si256(
                partial, _mm256_andnot_si256(_mm256_or_si256(_mm256_or_si256(sourceZero[h], sourceOpaque), backdropZero[h]),
                                             ones));
        }
        // Both halves are examined before either is stored. Leaving here after a store would make
        // the caller blend pixels that had been drawn already.
        if (!_mm256_testz_si256(partial, partial))
            return i;
        for (int h = 0; h < 2; ++h) {
            // Over an empty backdrop (R, G, B, A); over a non-empty one (R, G, B, 0xFFFF).
            const __m256i written = _mm256_or_si256(s[h], _mm256_andnot_si256(backdropZero[h], alphaLanes));
            // Pixels with zero source alpha take d back, so their colour lanes do not leak into
            // the backdrop. An alpha of 0x4000 over an empty backdrop is stored as 0x4000; an
            // opaque 0xFF00 over a non-empty one becomes 0xFFFF.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + 4 * i + 16 * h),
                                _mm256_blendv_epi8(written, d[h], sourceZero[h]));
        }
    }
    // The last pixels, at most seven, follow the same all-or-nothing rule as a block: each is
    // checked first, and nothing is written if one of them needs the formula.
    for (int32_t j = i; j < count; ++j) {
        const uint16_t a = source[4 * j + 3];
        if (a != 0 && a < 0xFF00 && acc[4 * j + 3] != 0)
            return i;
    }
    for (; i < count; ++i) {
        const uint16_t* p = source + 4 * i;
        uint16_t* q = acc + 4 * i;
        if (p[3] == 0)
            continue;
        if (q[3] == 0) {
            std::memcpy(q, p, 8);
        } else {
            // Six bytes are R, G and B; the alpha is set apart, since the result over a non-empty
            // backdrop is fully opaque.
            std::memcpy(q, p, 6);
            q[3] = 0xFFFF;
        }
    }
    return count;
}

TAV_AVX2 void Avx2Background(const uint16_t* source, uint16_t* acc, int32_t count)
{
    // The source alpha is ignored: OR with all ones makes each written pixel opaque, whatever it
    // held, and the colour lanes pass through unchanged.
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
    // The same six bytes as in first, placed six positions later. An index of -1 yields a zero
    // byte, so the two shuffled halves can be joined with a plain OR.
    const __m128i second = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 5, 3, 1, 13, 11, 9, -1, -1, -1, -1);
    // OR with this mask forces the colour lanes to all ones, so the comparison that follows
    // depends on the four alphas alone.
    const __m256i notAlpha = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i ones = _mm256_set1_epi8(-1);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4 * i));
        const __m256i full = _mm256_cmpeq_epi16(_mm256_or_si256(v, notAlpha), ones);
        // One alpha other than 0xFFFF sends the whole group to the fallback, which gets the pixel
        // index and the number of pixels. Nothing is written to out here for that group, and the
        // loop goes on with the next one.
        if (_mm256_movemask_epi8(full) != -1) {
            fallback(context, i, 4);
            continue;
        }
        const __m128i lo = _mm256_castsi256_si128(v);
        const __m128i hi = _mm256_extracti128_si256(v, 1);
        const __m128i bytes = _mm_or_si128(_mm_shuffle_epi8(lo, first), _mm_shuffle_epi8(hi, second));
        uint8_t* o = out + 3 * static_cast<size_t>(i);
        // Twelve bytes are stored as eight plus four. A full 16-byte store would run four bytes
        // past the group, and past the end of the row on the last one.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), bytes);
        const uint32_t tail = static_cast<uint32_t>(_mm_extract_epi32(bytes, 2));
        std::memcpy(o + 8, &tail, 4);
    }
    // The remaining pixels, at most three, are judged singly, so only the ones that are not opaque
    // go to the fallback.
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

// Reads exactly eight flag bytes and turns each non-zero one into a 32-bit lane of all ones,
// usable both in integer logic and as a float blend mask.
inline __m256i LaneMask(const uint8_t* bytes) noexcept
{
    return _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes))),
                              _mm256_setzero_si256());
}

// Per-pixel (64-bit) masks of pixels 0-3 and 4-7 from a mask of eight 32-bit lanes.
inline __m256i PixelMaskLow(__m256i lanes) noexcept { return _mm256_cvtepi32_epi64(_mm256_castsi256_si128(lanes)); }
// Sign extension widens a lane of -1 to 64 ones, which covers all four 16-bit channels of a pixel.
inline __m256i PixelMaskHigh(__m256i lanes) noexcept
{
    return _mm256_cvtepi32_epi64(_mm256_extracti128_si256(lanes, 1));
}

template <int32_t Fm>
bool Avx2ColourSpan(ChunkState& ch, const uint16_t* source, int32_t start, int32_t count, int32_t mode,
                    uint32_t opacity, FallbackFn fallback, void* context)
{
    constexpr bool kTexture = Fm == engine::kTexturize || Fm == engine::kTexturize2;
    // The quotients c / 65280, w / 65535 and (R + G + B) / 195840, without a division.
    const Quotient kColour(65280.0f), kAlpha(65535.0f), kLuminance(195840.0f);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i factor = _mm256_set1_epi32(static_cast<int32_t>(opacity + 1));
    const __m256i belowOpaque = _mm256_set1_epi32(0xFEFF);
    const __m256i alphaLanes = AlphaLanes();
    const bool fullOpacity = opacity >= 255;
    const bool normal = mode == engine::kNormal;
    bool anyFloat = false;
    int32_t i = start;
    for (; i + 8 <= count; i += 8) {
        __m256i r, g, b, a;
        Deinterleave(source + 4 * i, r, g, b, a);
        // w = A, or A x (opacity + 1) / 256.
        const __m256i w = fullOpacity ? a : _mm256_srli_epi32(_mm256_mullo_epi32(a, factor), 8);
        const __m256i drawn = _mm256_xor_si256(_mm256_cmpeq_epi32(a, zero), ones);
        if (_mm256_testz_si256(drawn, drawn))
            continue;
        const __m256i isFloat = LaneMask(ch.isFloat + i);
        const int floatBits = _mm256_movemask_ps(_mm256_castsi256_ps(isFloat));
        __m256i ar = zero, ag = zero, ab = zero, aa = ones;
        if (floatBits != 0xFF)
            Deinterleave(ch.acc + 4 * i, ar, ag, ab, aa);
        // Empty backdrop: integer result alpha 0 and no floating result.
        const __m256i empty = _mm256_andnot_si256(isFloat, _mm256_cmpeq_epi32(aa, zero));
        const __m256i overEmpty = _mm256_and_si256(drawn, empty);
        if (!kTexture && !fullOpacity && !_mm256_testz_si256(overEmpty, overEmpty)) {
            fallback(context, i, 8);
            continue;
        }
        const __m256i overSome = _mm256_andnot_si256(empty, drawn);
        const __m256i opaqueCopy =
            normal ? _mm256_and_si256(overSome, _mm256_cmpgt_epi32(w, belowOpaque)) : zero;
        const __m256i formula = _mm256_andnot_si256(opaqueCopy, overSome);
        const __m256i integer = _mm256_or_si256(overEmpty, opaqueCopy);
        if (!_mm256_testz_si256(integer, integer)) {
            // Over an empty backdrop (R, G, B, w = A) or 0 for the texture modes; the opaque copy
            // (R, G, B, 0xFFFF).
            uint16_t* q = ch.acc + 4 * i;
            const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i));
            const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i + 16));
            const __m256i v0 = kTexture ? zero : _mm256_or_si256(s0, _mm256_and_si256(PixelMaskLow(opaqueCopy), alphaLanes));
            const __m256i v1 = kTexture ? zero : _mm256_or_si256(s1, _mm256_and_si256(PixelMaskHigh(opaqueCopy), alphaLanes));
            const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
            const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 16));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), _mm256_blendv_epi8(d0, v0, PixelMaskLow(integer)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + 16), _mm256_blendv_epi8(d1, v1, PixelMaskHigh(integer)));
        }
        if (!_mm256_testz_si256(formula, formula)) {
            const __m256 apply = _mm256_castsi256_ps(formula);
            const __m256 s[3] = {kColour(r), kColour(g), kColour(b)};
            const __m256 sa = kAlpha(w);
            __m256 l = _mm256_setzero_ps();
            if constexpr (kTexture)
                l = kLuminance(_mm256_add_epi32(_mm256_add_epi32(r, g), b));
            __m256 old[4], d[3], da;
            for (int k = 0; k < 4; ++k)
                old[k] = _mm256_load_ps(ch.fr[k] + i);
            if (floatBits == 0xFF) {
                d[0] = old[0];
                d[1] = old[1];
                d[2] = old[2];
                da = old[3];
            } else {
                // The floating backdrop of an integer result: acc / 65280, alpha acc / 65535.
                const __m256 f = _mm256_castsi256_ps(isFloat);
                d[0] = _mm256_blendv_ps(kColour(ar), old[0], f);
                d[1] = _mm256_blendv_ps(kColour(ag), old[1], f);
                d[2] = _mm256_blendv_ps(kColour(ab), old[2], f);
                da = _mm256_blendv_ps(kAlpha(aa), old[3], f);
            }
            FormulaT<Fm, Avx2Ops>(s, sa, l, d, da);
            StoreFloat(ch, i, old, d, da, apply);
            anyFloat = true;
        }
        // isFloat: set where the formula ran, cleared where an integer result was written.
        const int setBits = _mm256_movemask_ps(_mm256_castsi256_ps(formula));
        const int clearBits = _mm256_movemask_ps(_mm256_castsi256_ps(integer));
        const int bits = (floatBits & ~clearBits) | setBits;
        if (bits != floatBits)
            for (int j = 0; j < 8; ++j)
                ch.isFloat[i + j] = static_cast<uint8_t>((bits >> j) & 1);
    }
    if (i < count)
        fallback(context, i, count - i);
    return anyFloat;
}

// Eight pixels of integer and floating results to 24 bytes B, G, R (high bytes) when all are opaque.
void Avx2PackMixed(const ChunkState& ch, uint8_t* out, int32_t count, const int32_t* columns, int32_t row,
                   FallbackFn fallback, void* context)
{
    const __m256i rowCell = _mm256_set1_epi32(row / 32), one = _mm256_set1_epi32(1);
    const __m256i evenCell = _mm256_set1_epi32(0xFFFF), oddCell = _mm256_set1_epi32(0x9FFF);
    const __m256 colourScale = _mm256_set1_ps(65280.0f), alphaScale = _mm256_set1_ps(65535.0f);
    const __m256i opaque = _mm256_set1_epi32(0xFFFF);
    // Per 128-bit half, four pixels of (R >> 8) << 16 | (G >> 8) << 8 | B >> 8 to twelve bytes.
    const __m256i compact = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                             6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 isFloat = _mm256_castsi256_ps(LaneMask(ch.isFloat + i));
        __m256i r, g, b, a;
        Deinterleave(ch.acc + 4 * i, r, g, b, a);
        // trunc(c x 65280), trunc(a x 65535) of the floating results.
        const __m256i fr = _mm256_cvttps_epi32(_mm256_load_ps(ch.fr[0] + i) * colourScale);
        const __m256i fg = _mm256_cvttps_epi32(_mm256_load_ps(ch.fr[1] + i) * colourScale);
        const __m256i fb = _mm256_cvttps_epi32(_mm256_load_ps(ch.fr[2] + i) * colourScale);
        const __m256i fa = _mm256_cvttps_epi32(_mm256_load_ps(ch.fr[3] + i) * alphaScale);
        auto pick = [&](__m256i f, __m256i n) {
            return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(n), _mm256_castsi256_ps(f), isFloat));
        };
        r = pick(fr, r);
        g = pick(fg, g);
        b = pick(fb, b);
        a = pick(fa, a);
        const __m256i full = _mm256_cmpeq_epi32(a, opaque);
        if (_mm256_movemask_epi8(full) != -1) {
            // Below full alpha the checkerboard shows: with the cell value V of the canvas pixel
            // (0x9FFF where cx / 32 + cy / 32 is odd, else 0xFFFF), bg = V x (0xFFFF - A) / 256 and each
            // channel becomes (A x channel / 256 + bg) / 256. Products stay below 2^32.
            const __m256i cx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i));
            const __m256i odd = _mm256_and_si256(_mm256_add_epi32(_mm256_srli_epi32(cx, 5), rowCell), one);
            const __m256i cell = _mm256_blendv_epi8(evenCell, oddCell, _mm256_cmpeq_epi32(odd, one));
            const __m256i bg = _mm256_srli_epi32(_mm256_mullo_epi32(cell, _mm256_sub_epi32(opaque, a)), 8);
            auto over = [&](__m256i c) {
                const __m256i blended = _mm256_srli_epi32(
                    _mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(a, c), 8), bg), 8);
                return _mm256_blendv_epi8(blended, c, full);
            };
            r = over(r);
            g = over(g);
            b = over(b);
        }
        const __m256i packed = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(r, 8), 16), _mm256_slli_epi32(_mm256_srli_epi32(g, 8), 8)),
            _mm256_srli_epi32(b, 8));
        const __m256i bytes = _mm256_shuffle_epi8(packed, compact);
        uint8_t* o = out + 3 * static_cast<size_t>(i);
        const __m128i lo = _mm256_castsi256_si128(bytes), hi = _mm256_extracti128_si256(bytes, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), lo);
        const uint32_t loTail = static_cast<uint32_t>(_mm_extract_epi32(lo, 2));
        std::memcpy(o + 8, &loTail, 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), hi);
        const uint32_t hiTail = static_cast<uint32_t>(_mm_extract_epi32(hi, 2));
        std::memcpy(o + 20, &hiTail, 4);
    }
    if (i < count)
        fallback(context, i, count - i);
}

// Each pixel's three bytes repeated across a 32-byte register (ten copies and two bytes of an
// eleventh), stored every 8 output pixels: a store's bytes past its pixel's last copy are overwritten
// by the next pixel's stores, which start there and reach at least as far. Near the row's end, where a
// 32-byte store would pass 3 x columns, the bytes are written one pixel at a time.
void Avx2Replicate(const uint8_t* pixels, int64_t n, uint8_t* out, int64_t first, int64_t end, int64_t columns)
{
    const __m256i repeat = _mm256_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0,
                                            1, 2, 0, 1, 2, 0, 1);
    // The last output column a 32-byte store may start at: 3 x o + 32 <= 3 x columns.
    const int64_t wideEnd = columns - 11;
    int64_t o = first;
    for (int64_t i = 0; o < end; ++i) {
        uint32_t px;
        std::memcpy(&px, pixels + 3 * i, 4);
        const int64_t stop = (first / n + i + 1) * n < end ? (first / n + i + 1) * n : end;
        const __m256i copies = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int32_t>(px)), repeat);
        for (; o < stop && o <= wideEnd; o += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * o), copies);
        if (o >= stop) {
            o = stop;
            continue;
        }
        for (; o < stop; ++o)
            std::memcpy(out + 3 * o, &px, 3);
    }
}

// The state of a group of eight pixels while a stack is composited: the integer result (always
// opaque: R, G, B, 0xFFFF), the floating one (d, da) and which of them is latest.
struct StackGroup {
    __m256i ir, ig, ib;
    __m256 d[3], da;
    __m256i isFloat;
};

// One entry over the group, as Avx2ColourSpan does it over a non-empty backdrop.
template <int32_t Fm>
inline void StackStep(StackGroup& gs, const StackEntry& e, int32_t i, const Quotient& kColour, const Quotient& kAlpha,
                      const Quotient& kLuminance, __m256 opaqueAlpha) noexcept
{
    constexpr bool kTexture = Fm == engine::kTexturize || Fm == engine::kTexturize2;
    const __m256i zero = _mm256_setzero_si256();
    __m256i r, g, b, a;
    Deinterleave(e.row + 4 * i, r, g, b, a);
    const __m256i drawn = _mm256_xor_si256(_mm256_cmpeq_epi32(a, zero), _mm256_set1_epi32(-1));
    if (_mm256_testz_si256(drawn, drawn))
        return;
    // w = A, or A x (opacity + 1) / 256.
    const __m256i w = e.opacity >= 255
                          ? a
                          : _mm256_srli_epi32(_mm256_mullo_epi32(a, _mm256_set1_epi32(static_cast<int32_t>(e.opacity + 1))), 8);
    const __m256i opaqueCopy = e.mode == engine::kNormal
                                   ? _mm256_and_si256(drawn, _mm256_cmpgt_epi32(w, _mm256_set1_epi32(0xFEFF)))
                                   : zero;
    const __m256i formula = _mm256_andnot_si256(opaqueCopy, drawn);
    if (!_mm256_testz_si256(opaqueCopy, opaqueCopy)) {
        gs.ir = _mm256_blendv_epi8(gs.ir, r, opaqueCopy);
        gs.ig = _mm256_blendv_epi8(gs.ig, g, opaqueCopy);
        gs.ib = _mm256_blendv_epi8(gs.ib, b, opaqueCopy);
        gs.isFloat = _mm256_andnot_si256(opaqueCopy, gs.isFloat);
    }
    if (_mm256_testz_si256(formula, formula))
        return;
    const __m256 s[3] = {kColour(r), kColour(g), kColour(b)};
    const __m256 sa = kAlpha(w);
    __m256 l = _mm256_setzero_ps();
    if constexpr (kTexture)
        l = kLuminance(_mm256_add_epi32(_mm256_add_epi32(r, g), b));
    __m256 d[3], da;
    if (_mm256_movemask_ps(_mm256_castsi256_ps(gs.isFloat)) == 0xFF) {
        d[0] = gs.d[0];
        d[1] = gs.d[1];
        d[2] = gs.d[2];
        da = gs.da;
    } else {
        // The floating backdrop of an integer result: acc / 65280, alpha 0xFFFF / 65535.
        const __m256 f = _mm256_castsi256_ps(gs.isFloat);
        d[0] = _mm256_blendv_ps(kColour(gs.ir), gs.d[0], f);
        d[1] = _mm256_blendv_ps(kColour(gs.ig), gs.d[1], f);
        d[2] = _mm256_blendv_ps(kColour(gs.ib), gs.d[2], f);
        da = _mm256_blendv_ps(opaqueAlpha, gs.da, f);
    }
    FormulaT<Fm, Avx2Ops>(s, sa, l, d, da);
    const __m256 apply = _mm256_castsi256_ps(formula);
    if (_mm256_movemask_ps(apply) == 0xFF) {
        gs.d[0] = d[0];
        gs.d[1] = d[1];
        gs.d[2] = d[2];
        gs.da = da;
    } else {
        for (int k = 0; k < 3; ++k)
            gs.d[k] = _mm256_blendv_ps(gs.d[k], d[k], apply);
        gs.da = _mm256_blendv_ps(gs.da, da, apply);
    }
    gs.isFloat = _mm256_or_si256(gs.isFloat, formula);
}

// G groups of eight pixels, [i, i + 8 G), through the stack. Each entry's formula ends in a division
// that the next entry waits for, so the groups go through each entry side by side: their chains are
// independent and overlap in the processor.
template <int G>
inline __m256i StackGroups(ChunkState& ch, const StackEntry* entries, int32_t entryCount, int32_t i,
                           const Quotient& kColour, const Quotient& kAlpha, const Quotient& kLuminance,
                           __m256 opaqueAlpha) noexcept
{
    StackGroup gs[G];
    for (int g = 0; g < G; ++g) {
        __m256i a;
        Deinterleave(entries[0].row + 4 * (i + 8 * g), gs[g].ir, gs[g].ig, gs[g].ib, a);
        gs[g].isFloat = _mm256_setzero_si256();
        gs[g].d[0] = gs[g].d[1] = gs[g].d[2] = gs[g].da = _mm256_setzero_ps();
    }
    for (int32_t n = 1; n < entryCount; ++n) {
        const StackEntry& e = entries[n];
#define TAV_STACK_CASE(F)                                                                                           \
    case F:                                                                                                         \
        for (int g = 0; g < G; ++g)                                                                                 \
            StackStep<F>(gs[g], e, i + 8 * g, kColour, kAlpha, kLuminance, opaqueAlpha);                            \
        break;
        switch (e.formula) {
            TAV_STACK_CASE(engine::kMultiply)
            TAV_STACK_CASE(engine::kScreen)
            TAV_STACK_CASE(engine::kDarken)
            TAV_STACK_CASE(engine::kLighten)
            TAV_STACK_CASE(engine::kDifference)
            TAV_STACK_CASE(engine::kExclusion)
            TAV_STACK_CASE(engine::kOverlay)
            TAV_STACK_CASE(engine::kHardLight)
            TAV_STACK_CASE(engine::kSoftLight)
            TAV_STACK_CASE(engine::kDodge)
            TAV_STACK_CASE(engine::kBurn)
            TAV_STACK_CASE(engine::kAdd)
            TAV_STACK_CASE(engine::kSubtract)
            TAV_STACK_CASE(engine::kTexturize)
            TAV_STACK_CASE(engine::kTexturize2)
        default:
            for (int g = 0; g < G; ++g)
                StackStep<engine::kNormal>(gs[g], e, i + 8 * g, kColour, kAlpha, kLuminance, opaqueAlpha);
            break;
        }
#undef TAV_STACK_CASE
    }
    __m256i anyFloat = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(0xFFFF);
    for (int g = 0; g < G; ++g) {
        const int32_t at = i + 8 * g;
        // Integer results back in pixel order: (R | G << 16, B | 0xFFFF << 16) per pixel.
        const __m256i rg = _mm256_or_si256(gs[g].ir, _mm256_slli_epi32(gs[g].ig, 16));
        const __m256i ba = _mm256_or_si256(gs[g].ib, _mm256_slli_epi32(opaque, 16));
        const __m256i low = _mm256_unpacklo_epi32(rg, ba), high = _mm256_unpackhi_epi32(rg, ba);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ch.acc + 4 * at), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ch.acc + 4 * at + 16),
                            _mm256_permute2x128_si256(low, high, 0x31));
        for (int k = 0; k < 3; ++k)
            _mm256_store_ps(ch.fr[k] + at, gs[g].d[k]);
        _mm256_store_ps(ch.fr[3] + at, gs[g].da);
        // isFloat as bytes 0 or 1.
        const __m256i bit = _mm256_and_si256(gs[g].isFloat, _mm256_set1_epi32(1));
        const __m256i words = _mm256_packs_epi32(bit, bit);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const __m128i flags = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ch.isFloat + at), flags);
        anyFloat = _mm256_or_si256(anyFloat, gs[g].isFloat);
    }
    return anyFloat;
}

bool Avx2Stack(ChunkState& ch, const StackEntry* entries, int32_t entryCount, int32_t start, int32_t end)
{
    const Quotient kColour(65280.0f), kAlpha(65535.0f), kLuminance(195840.0f);
    const __m256 opaqueAlpha = kAlpha(_mm256_set1_epi32(0xFFFF));
    constexpr int kSideBySide = 4;
    __m256i anyFloat = _mm256_setzero_si256();
    int32_t i = start;
    for (; i + 8 * kSideBySide <= end; i += 8 * kSideBySide)
        anyFloat = _mm256_or_si256(anyFloat, StackGroups<kSideBySide>(ch, entries, entryCount, i, kColour, kAlpha,
                                                                        kLuminance, opaqueAlpha));
    for (; i < end; i += 8)
        anyFloat = _mm256_or_si256(anyFloat,
                                   StackGroups<1>(ch, entries, entryCount, i, kColour, kAlpha, kLuminance, opaqueAlpha));
    return !_mm256_testz_si256(anyFloat, anyFloat);
}

// Streaming stores over the whole 64-byte lines; the partial lines at either end are plain copies, so
// no line gets both kinds of store.
void Avx2Stream(uint8_t* to, const uint8_t* from, size_t bytes) noexcept
{
    const size_t head = static_cast<size_t>(-reinterpret_cast<uintptr_t>(to)) & 63;
    if (bytes < head + 64) {
        std::memcpy(to, from, bytes);
        return;
    }
    std::memcpy(to, from, head);
    size_t i = head;
    for (; i + 64 <= bytes; i += 64) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i + 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 32)));
    }
    std::memcpy(to + i, from + i, bytes - i);
}

RowKernels MakeAvx2Kernels() noexcept
{
    RowKernels k{&Avx2OpaqueNormal, &Avx2Background, &Avx2Pack, &Avx2PackMixed, &Avx2Replicate, &Avx2Stack, &Avx2Stream, {}, {}};
    k.colour[engine::kNormal] = &Avx2ColourSpan<engine::kNormal>;
    k.colour[engine::kMultiply] = &Avx2ColourSpan<engine::kMultiply>;
    k.colour[engine::kScreen] = &Avx2ColourSpan<engine::kScreen>;
    k.colour[engine::kDarken] = &Avx2ColourSpan<engine::kDarken>;
    k.colour[engine::kLighten] = &Avx2ColourSpan<engine::kLighten>;
    k.colour[engine::kDifference] = &Avx2ColourSpan<engine::kDifference>;
    k.colour[engine::kExclusion] = &Avx2ColourSpan<engine::kExclusion>;
    k.colour[engine::kOverlay] = &Avx2ColourSpan<engine::kOverlay>;
    k.colour[engine::kHardLight] = &Avx2ColourSpan<engine::kHardLight>;
    k.colour[engine::kSoftLight] = &Avx2ColourSpan<engine::kSoftLight>;
    k.colour[engine::kDodge] = &Avx2ColourSpan<engine::kDodge>;
    k.colour[engine::kBurn] = &Avx2ColourSpan<engine::kBurn>;
    k.colour[engine::kAdd] = &Avx2ColourSpan<engine::kAdd>;
    k.colour[engine::kSubtract] = &Avx2ColourSpan<engine::kSubtract>;
    k.colour[engine::kTexturize] = &Avx2ColourSpan<engine::kTexturize>;
    k.colour[engine::kTexturize2] = &Avx2ColourSpan<engine::kTexturize2>;
    k.formula[engine::kNormal] = &Avx2FormulaSpan<engine::kNormal>;
    k.formula[engine::kMultiply] = &Avx2FormulaSpan<engine::kMultiply>;
    k.formula[engine::kScreen] = &Avx2FormulaSpan<engine::kScreen>;
    k.formula[engine::kDarken] = &Avx2FormulaSpan<engine::kDarken>;
    k.formula[engine::kLighten] = &Avx2FormulaSpan<engine::kLighten>;
    k.formula[engine::kDifference] = &Avx2FormulaSpan<engine::kDifference>;
    k.formula[engine::kExclusion] = &Avx2FormulaSpan<engine::kExclusion>;
    k.formula[engine::kOverlay] = &Avx2FormulaSpan<engine::kOverlay>;
    k.formula[engine::kHardLight] = &Avx2FormulaSpan<engine::kHardLight>;
    k.formula[engine::kSoftLight] = &Avx2FormulaSpan<engine::kSoftLight>;
    k.formula[engine::kDodge] = &Avx2FormulaSpan<engine::kDodge>;
    k.formula[engine::kBurn] = &Avx2FormulaSpan<engine::kBurn>;
    k.formula[engine::kAdd] = &Avx2FormulaSpan<engine::kAdd>;
    k.formula[engine::kSubtract] = &Avx2FormulaSpan<engine::kSubtract>;
    k.formula[engine::kTexturize] = &Avx2FormulaSpan<engine::kTexturize>;
    k.formula[engine::kTexturize2] = &Avx2FormulaSpan<engine::kTexturize2>;
    return k;
}

} // namespace

} // namespace tav::compose

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

namespace tav::compose {

// Only called for its pointers when the processor reports AVX2.
const RowKernels* Avx2Kernels() noexcept
{
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (!supported)
        return nullptr;
    static const RowKernels kernels = MakeAvx2Kernels();
    return &kernels;
}

} // namespace tav::compose
