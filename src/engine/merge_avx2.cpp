// AVX2 form of the merge kernel for the colour modes: eight pixels per step through the same integer
// rules and the same floating formulas (blend_formulas.h over the compositor's AVX2 lanes) as the
// scalar rows in merge.cpp. Every case is computed and the one that applies is picked per lane.
#include <cstddef>
#include <cstdint>

#include "engine/layers.h"
#include "engine/merge_kernels.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "compose/blend_avx2.h"

namespace tav::engine {

namespace {

using compose::Avx2Ops;
using compose::Deinterleave;
using compose::Interleave;

inline __m256i Pick(__m256i lanes, __m256i yes, __m256i no) noexcept { return _mm256_blendv_epi8(no, yes, lanes); }

// Fm: the formula; Texture: 17 and 18 (transparent black over an empty destination); Opaque: mode 0's
// shortcut (w >= 0xFF00 writes the source colour with alpha w).
template <int32_t Fm, bool Texture, bool Opaque, bool LockAlpha, bool Masked>
void Rows(const KernelArgs& k) noexcept
{
    const __m256 colourScale = _mm256_set1_ps(65280.0f), alphaScale = _mm256_set1_ps(65535.0f);
    const compose::Quotient colour(65280.0f), alpha(65535.0f), luminance(195840.0f);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i factor = _mm256_set1_epi32(static_cast<int32_t>(k.opacityFactor));
    const __m256i belowOpaque = _mm256_set1_epi32(0xFEFF);
    const int32_t groups = k.width / 8;
    for (int32_t y = 0; y < k.height; ++y) {
        const uint16_t* s = k.source + k.sourceStride * y;
        const uint16_t* m = Masked ? k.mask + k.sourceStride * y : nullptr;
        uint16_t* d = k.destination + k.destStride * y;
        for (int32_t g = 0; g < groups; ++g, s += 32, d += 32) {
            __m256i r, gr, b, a;
            Deinterleave(s, r, gr, b, a);
            // A = 0 leaves the destination as it is.
            const __m256i skip = _mm256_cmpeq_epi32(a, zero);
            if (_mm256_movemask_ps(_mm256_castsi256_ps(skip)) == 0xFF)
                continue;
            if constexpr (Masked) {
                // Where the mask pixel has alpha: A = A x ((R + G + B) / 3) / 65536. The sum is below
                // 2^18, so its single-precision third truncates to the integer quotient.
                __m256i mr, mg, mb, ma;
                Deinterleave(m + 32 * static_cast<ptrdiff_t>(g), mr, mg, mb, ma);
                const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(mr, mg), mb);
                const __m256i grey = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sum), _mm256_set1_ps(3.0f)));
                const __m256i scaled = _mm256_srli_epi32(_mm256_mullo_epi32(a, grey), 16);
                a = Pick(_mm256_cmpeq_epi32(ma, zero), a, scaled);
            }
            const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi32(a, factor), 8);
            __m256i dr, dg, db, da;
            Deinterleave(d, dr, dg, db, da);
            const __m256i empty = _mm256_cmpeq_epi32(da, zero);
            // Over an empty destination: the source colour with alpha w (zero for the texture modes).
            const __m256i onEmpty = _mm256_andnot_si256(skip, empty);
            __m256i copy = onEmpty;
            __m256i keep = _mm256_or_si256(skip, _mm256_andnot_si256(empty, _mm256_cmpeq_epi32(w, zero)));
            if constexpr (Opaque)
                copy = _mm256_or_si256(copy, _mm256_andnot_si256(_mm256_or_si256(keep, empty),
                                                                 _mm256_cmpgt_epi32(w, belowOpaque)));
            const __m256i formula = _mm256_andnot_si256(_mm256_or_si256(keep, copy), _mm256_set1_epi32(-1));
            __m256i outR = dr, outG = dg, outB = db, outA = da;
            if (!_mm256_testz_si256(formula, formula)) {
                const __m256 sc[3] = {colour(r), colour(gr), colour(b)};
                const __m256 sa = alpha(w);
                __m256 l = _mm256_setzero_ps();
                if constexpr (Fm == kTexturize || Fm == kTexturize2)
                    l = luminance(_mm256_add_epi32(_mm256_add_epi32(r, gr), b));
                __m256 back[3] = {colour(dr), colour(dg), colour(db)};
                __m256 backAlpha = alpha(da);
                compose::FormulaT<Fm, Avx2Ops>(sc, sa, l, back, backAlpha);
                // trunc(colour x 65280), trunc(alpha x 65535).
                const __m256i fr = _mm256_cvttps_epi32(back[0] * colourScale);
                const __m256i fg = _mm256_cvttps_epi32(back[1] * colourScale);
                const __m256i fb = _mm256_cvttps_epi32(back[2] * colourScale);
                const __m256i fa = LockAlpha ? da : _mm256_cvttps_epi32(backAlpha * alphaScale);
                if (_mm256_movemask_ps(_mm256_castsi256_ps(formula)) == 0xFF) {
                    // Every pixel of the group took the formula.
                    Interleave(fr, fg, fb, fa, d);
                    continue;
                }
                outR = Pick(formula, fr, outR);
                outG = Pick(formula, fg, outG);
                outB = Pick(formula, fb, outB);
                outA = Pick(formula, fa, outA);
            }
            if constexpr (Texture) {
                // Only over an empty destination; anywhere else the texture modes run the formula.
                outR = _mm256_andnot_si256(onEmpty, outR);
                outG = _mm256_andnot_si256(onEmpty, outG);
                outB = _mm256_andnot_si256(onEmpty, outB);
                outA = _mm256_andnot_si256(onEmpty, outA);
            } else {
                outR = Pick(copy, r, outR);
                outG = Pick(copy, gr, outG);
                outB = Pick(copy, b, outB);
                outA = Pick(copy, w, outA);
            }
            if constexpr (LockAlpha)
                outA = da;
            Interleave(outR, outG, outB, outA, d);
        }
    }
}

template <int32_t Fm, bool Texture, bool Opaque>
MergeRowsFn Pick4(bool lockAlpha, bool masked) noexcept
{
    if (lockAlpha)
        return masked ? &Rows<Fm, Texture, Opaque, true, true> : &Rows<Fm, Texture, Opaque, true, false>;
    return masked ? &Rows<Fm, Texture, Opaque, false, true> : &Rows<Fm, Texture, Opaque, false, false>;
}

} // namespace

} // namespace tav::engine

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

namespace tav::engine {

uint8_t mergeSimd = 1;

MergeRowsFn Avx2MergeRows(int32_t mode, bool lockAlpha, bool masked) noexcept
{
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (!supported)
        return nullptr;
    switch (mode) {
    case kNormal: return Pick4<kNormal, false, true>(lockAlpha, masked);
    case kReflect: case kGlow: case kUnassigned20: return Pick4<kNormal, false, false>(lockAlpha, masked);
    case kMultiply: return Pick4<kMultiply, false, false>(lockAlpha, masked);
    case kScreen: return Pick4<kScreen, false, false>(lockAlpha, masked);
    case kDarken: return Pick4<kDarken, false, false>(lockAlpha, masked);
    case kLighten: return Pick4<kLighten, false, false>(lockAlpha, masked);
    case kDifference: return Pick4<kDifference, false, false>(lockAlpha, masked);
    case kNegation: case kExclusion: return Pick4<kExclusion, false, false>(lockAlpha, masked);
    case kOverlay: return Pick4<kOverlay, false, false>(lockAlpha, masked);
    case kHardLight: return Pick4<kHardLight, false, false>(lockAlpha, masked);
    case kSoftLight: return Pick4<kSoftLight, false, false>(lockAlpha, masked);
    case kDodge: return Pick4<kDodge, false, false>(lockAlpha, masked);
    case kBurn: return Pick4<kBurn, false, false>(lockAlpha, masked);
    case kAdd: return Pick4<kAdd, false, false>(lockAlpha, masked);
    case kSubtract: return Pick4<kSubtract, false, false>(lockAlpha, masked);
    case kTexturize: return Pick4<kTexturize, true, false>(lockAlpha, masked);
    case kTexturize2: return Pick4<kTexturize2, true, false>(lockAlpha, masked);
    default: return nullptr;
    }
}

} // namespace tav::engine
