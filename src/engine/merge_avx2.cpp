// AVX2 form of the merge kernel for the colour modes: eight pixels per step through the same integer
// rules and the same floating formulas (blend_formulas.h over the compositor's AVX2 lanes) as the
// scalar rows in merge.cpp. Every case is computed and the one that applies is picked per lane.
// Groups landing on eight opaque destination pixels (the usual merge into a painted layer) take a
// shorter form of the formulas with the destination alpha of 1 folded in, and the part that depends
// on the weight alone is kept from one group to the next while the weights repeat.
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

// Eight RGBA64 pixels to planes of 32-bit lanes holding pixels 0 1 4 5 2 3 6 7: every step of the
// merge is per pixel, so the lane order only has to be the same for every plane and undone by Join.
// Two whole-register loads where the compositor's pixel-order Deinterleave makes four half ones.
inline void Split(const uint16_t* p, __m256i& r, __m256i& g, __m256i& b, __m256i& a) noexcept
{
    compose::PlanesOfPairs(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)), r, g, b, a);
}

// Planes in Split's lane order (each lane 0 .. 0xFFFF) back to eight RGBA64 pixels at p.
inline void Join(__m256i r, __m256i g, __m256i b, __m256i a, uint16_t* p) noexcept
{
    const __m256 rf = _mm256_castsi256_ps(r), gf = _mm256_castsi256_ps(g);
    const __m256 bf = _mm256_castsi256_ps(b), af = _mm256_castsi256_ps(a);
    const __m256i rb0 = _mm256_castps_si256(_mm256_unpacklo_ps(rf, bf)), rb1 = _mm256_castps_si256(_mm256_unpackhi_ps(rf, bf));
    const __m256i ga0 = _mm256_castps_si256(_mm256_unpacklo_ps(gf, af)), ga1 = _mm256_castps_si256(_mm256_unpackhi_ps(gf, af));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_or_si256(rb0, _mm256_slli_epi32(ga0, 16)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), _mm256_or_si256(rb1, _mm256_slli_epi32(ga1, 16)));
}

// Prefetch distance in 16-bit values.
constexpr ptrdiff_t kAhead = 2048;

inline __m256i Pick(__m256i lanes, __m256i yes, __m256i no) noexcept { return _mm256_blendv_epi8(no, yes, lanes); }

// The formula's results, colour trunc(back x 65280) and alpha fa: written to d at once when every lane
// took the formula (returns true), else picked into out where formula is set.
__attribute__((always_inline)) inline bool TakeFormula(__m256i formula, const __m256 back[3], __m256i fa, __m256i out[4], uint16_t* d) noexcept
{
    const __m256 colourScale = _mm256_set1_ps(65280.0f);
    const __m256i f[4] = {_mm256_cvttps_epi32(back[0] * colourScale), _mm256_cvttps_epi32(back[1] * colourScale),
                          _mm256_cvttps_epi32(back[2] * colourScale), fa};
    if (_mm256_movemask_ps(_mm256_castsi256_ps(formula)) == 0xFF) {
        Join(f[0], f[1], f[2], f[3], d);
        return true;
    }
    for (int k = 0; k < 4; ++k)
        out[k] = Pick(formula, f[k], out[k]);
    return false;
}

// What the formulas over an opaque backdrop derive from the weights alone, kept for the next group
// while its eight weights are the same (a layer's opaque pixels at one opacity share one weight).
template <int32_t Fm>
struct WeightCache {
    __m256i w;
    compose::OpaqueAlphaT<Avx2Ops> alpha;
    __m256i alpha16; // trunc(new alpha x 65535)

    // No weight is -1: the first group fills the cache.
    WeightCache() noexcept : w(_mm256_set1_epi32(-1)), alpha(), alpha16(_mm256_setzero_si256()) {}

    const compose::OpaqueAlphaT<Avx2Ops>& For(__m256i weights) noexcept
    {
        const __m256i differs = _mm256_xor_si256(weights, w);
        if (!_mm256_testz_si256(differs, differs)) {
            const compose::Quotient quotient(65535.0f);
            w = weights;
            alpha = compose::OverOpaqueAlphaT<Fm, Avx2Ops>(quotient(weights));
            alpha16 = _mm256_cvttps_epi32(alpha.na * _mm256_set1_ps(65535.0f));
        }
        return alpha;
    }
};

// Eight pixels over a destination whose eight alphas are all 0xFFFF (never empty, Da = 1): per pixel,
// w = 0 keeps the destination (a transparent source has w = 0), mode 0's shortcut at w >= 0xFF00
// writes (R, G, B, w), everything else gets the formula with Da = 1 (OverOpaqueColourT, the same bits
// as FormulaT with Da = 1).
template <int32_t Fm, bool Opaque, bool LockAlpha>
inline void OverOpaque(__m256i r, __m256i gr, __m256i b, __m256i w, __m256i dr, __m256i dg, __m256i db, __m256i da,
                       WeightCache<Fm>& cache, uint16_t* d) noexcept
{
    const compose::Quotient colour(65280.0f), luminance(195840.0f);
    const __m256i keep = _mm256_cmpeq_epi32(w, _mm256_setzero_si256());
    __m256i copy = _mm256_setzero_si256();
    if constexpr (Opaque)
        copy = _mm256_cmpgt_epi32(w, _mm256_set1_epi32(0xFEFF));
    const __m256i formula = _mm256_andnot_si256(_mm256_or_si256(keep, copy), _mm256_set1_epi32(-1));
    __m256i out[4] = {dr, dg, db, da};
    if (!_mm256_testz_si256(formula, formula)) {
        const compose::OpaqueAlphaT<Avx2Ops>& alpha = cache.For(w);
        const __m256 sc[3] = {colour(r), colour(gr), colour(b)};
        __m256 l = _mm256_setzero_ps();
        if constexpr (Fm == kTexturize || Fm == kTexturize2)
            l = luminance(_mm256_add_epi32(_mm256_add_epi32(r, gr), b));
        __m256 back[3] = {colour(dr), colour(dg), colour(db)};
        compose::OverOpaqueColourT<Fm, Avx2Ops>(sc, alpha, l, back);
        if (TakeFormula(formula, back, LockAlpha ? da : cache.alpha16, out, d))
            return;
    }
    if constexpr (Opaque) {
        out[0] = Pick(copy, r, out[0]);
        out[1] = Pick(copy, gr, out[1]);
        out[2] = Pick(copy, b, out[2]);
        if constexpr (!LockAlpha)
            out[3] = Pick(copy, w, out[3]);
    }
    Join(out[0], out[1], out[2], out[3], d);
}

// Fm: the formula; Texture: 17 and 18 (transparent black over an empty destination); Opaque: mode 0's
// shortcut (w >= 0xFF00 writes the source colour with alpha w).
template <int32_t Fm, bool Texture, bool Opaque, bool LockAlpha, bool Masked>
void Rows(const KernelArgs& k) noexcept
{
    const __m256 alphaScale = _mm256_set1_ps(65535.0f);
    const compose::Quotient colour(65280.0f), alpha(65535.0f), luminance(195840.0f);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i factor = _mm256_set1_epi32(static_cast<int32_t>(k.opacityFactor));
    const __m256i belowOpaque = _mm256_set1_epi32(0xFEFF);
    const __m256i opaque = _mm256_set1_epi32(0xFFFF);
    WeightCache<Fm> cache;
    const int32_t groups = k.width / 8;
    for (int32_t y = 0; y < k.height; ++y) {
        const uint16_t* s = k.source + k.sourceStride * y;
        const uint16_t* m = Masked ? k.mask + k.sourceStride * y : nullptr;
        uint16_t* d = k.destination + k.destStride * y;
        for (int32_t g = 0; g < groups; ++g, s += 32, d += 32) {
            // Both streams are asked for a stretch ahead (a prefetch never faults past the end).
            _mm_prefetch(reinterpret_cast<const char*>(s + kAhead), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(d + kAhead), _MM_HINT_T0);
            __m256i r, gr, b, a;
            Split(s, r, gr, b, a);
            // A = 0 leaves the destination as it is.
            const __m256i skip = _mm256_cmpeq_epi32(a, zero);
            if (_mm256_movemask_ps(_mm256_castsi256_ps(skip)) == 0xFF)
                continue;
            if constexpr (Masked) {
                // Where the mask pixel has alpha: A = A x ((R + G + B) / 3) / 65536. The sum is below
                // 2^18, so its single-precision third truncates to the integer quotient.
                __m256i mr, mg, mb, ma;
                Split(m + 32 * static_cast<ptrdiff_t>(g), mr, mg, mb, ma);
                const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(mr, mg), mb);
                const __m256i grey = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sum), _mm256_set1_ps(3.0f)));
                const __m256i scaled = _mm256_srli_epi32(_mm256_mullo_epi32(a, grey), 16);
                a = Pick(_mm256_cmpeq_epi32(ma, zero), a, scaled);
            }
            const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi32(a, factor), 8);
            __m256i dr, dg, db, da;
            Split(d, dr, dg, db, da);
            if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(da, opaque))) == 0xFF) {
                OverOpaque<Fm, Opaque, LockAlpha>(r, gr, b, w, dr, dg, db, da, cache, d);
                continue;
            }
            const __m256i empty = _mm256_cmpeq_epi32(da, zero);
            // Over an empty destination: the source colour with alpha w (zero for the texture modes).
            const __m256i onEmpty = _mm256_andnot_si256(skip, empty);
            __m256i copy = onEmpty;
            __m256i keep = _mm256_or_si256(skip, _mm256_andnot_si256(empty, _mm256_cmpeq_epi32(w, zero)));
            if constexpr (Opaque)
                copy = _mm256_or_si256(copy, _mm256_andnot_si256(_mm256_or_si256(keep, empty),
                                                                 _mm256_cmpgt_epi32(w, belowOpaque)));
            const __m256i formula = _mm256_andnot_si256(_mm256_or_si256(keep, copy), _mm256_set1_epi32(-1));
            __m256i out[4] = {dr, dg, db, da};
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
                if (TakeFormula(formula, back, LockAlpha ? da : _mm256_cvttps_epi32(backAlpha * alphaScale), out, d))
                    continue;
            }
            for (int k = 0; k < 4; ++k) {
                if constexpr (Texture)
                    // Only over an empty destination; anywhere else the texture modes run the formula.
                    out[k] = _mm256_andnot_si256(onEmpty, out[k]);
                else
                    out[k] = Pick(copy, k == 0 ? r : k == 1 ? gr : k == 2 ? b : w, out[k]);
            }
            if constexpr (LockAlpha)
                out[3] = da;
            Join(out[0], out[1], out[2], out[3], d);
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
