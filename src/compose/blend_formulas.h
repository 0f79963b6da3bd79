// The floating formula of every blend mode, written once over a lane type so that the scalar path
// (one pixel, Ops = ScalarOps in blend.h) and the vector path (eight pixels, the AVX2 ops of
// render_avx2.cpp) run the same operations in the same order.
//
// This header holds templates only: the vector translation unit includes it under its own
// target switch, and a template instantiated there with vector lanes cannot clash with the
// scalar instantiations elsewhere.
//
// Ops provides: F (lane of floats), M (lane of conditions), Set(float), Lt/Le/Ge(a, b),
// Sel(m, a, b) = m ? a : b, Min(a, b) = a < b ? a : b, Max(a, b) = a > b ? a : b, Sqrt(a);
// F supports + - * / with the IEEE single-precision meaning.
//
// D, Da: the backdrop (colour not premultiplied, Da > 0); S = c / 65280, Sa = w / 65535;
// Dca = D x Da, Sca = S x Sa, Rest = Sca x (1 - Da) + Dca x (1 - Sa).
// New alpha Da' = Sa + Da - Sa x Da, except Add and Subtract (Da + Sa) and the texture modes (Da).
// Then Da' is limited to 0..1 and each colour is X x (1 / Da'), limited to 0..1.
// A branch of a formula is a selection between both sides: each side is the operations the
// formula names, so the chosen value is the same as with a jump.
#pragma once

#include <cstdint>

#include "engine/layers.h"

namespace tav::compose {

// 0..1, with a NaN (only reachable through degenerate divisions) going to 0:
// Max(v, 0) = v > 0 ? v : 0, then Min(., 1).
template <class O>
inline typename O::F Clamp01T(typename O::F v) noexcept
{
    return O::Min(O::Max(v, O::Set(0.0f)), O::Set(1.0f));
}

// X for one channel of the separable modes.
template <int32_t Fm, class O>
inline typename O::F SeparableXT(typename O::F sca, typename O::F dca, typename O::F sa, typename O::F da,
                                 typename O::F rest) noexcept
{
    using F = typename O::F;
    const F one = O::Set(1.0f), two = O::Set(2.0f);
    if constexpr (Fm == engine::kNormal) {
        // Sca + Dca x (1 - Sa)
        return sca + dca * (one - sa);
    } else if constexpr (Fm == engine::kMultiply) {
        // Sca x Dca + Rest
        return sca * dca + rest;
    } else if constexpr (Fm == engine::kScreen) {
        // Sca + Dca - Sca x Dca
        return sca + dca - sca * dca;
    } else if constexpr (Fm == engine::kDarken) {
        // min(Sca x Da, Dca x Sa) + Rest
        return O::Min(sca * da, dca * sa) + rest;
    } else if constexpr (Fm == engine::kLighten) {
        // max(Sca x Da, Dca x Sa) + Rest
        return O::Max(sca * da, dca * sa) + rest;
    } else if constexpr (Fm == engine::kDifference) {
        // Sca + Dca - 2 x min(Sca x Da, Dca x Sa)
        return sca + dca - two * O::Min(sca * da, dca * sa);
    } else if constexpr (Fm == engine::kExclusion) {
        // Sca x Da + Dca x Sa - 2 x Sca x Dca + Rest
        return sca * da + dca * sa - two * sca * dca + rest;
    } else if constexpr (Fm == engine::kOverlay || Fm == engine::kHardLight) {
        // Overlay tests 2 x Dca < Da, Hard Light 2 x Sca < Sa:
        // 2 x Sca x Dca + Rest, else Sa x Da - 2 x (Da - Dca) x (Sa - Sca) + Rest.
        const auto low = Fm == engine::kOverlay ? O::Lt(two * dca, da) : O::Lt(two * sca, sa);
        const F multiply = two * sca * dca + rest;
        const F screen = sa * da - two * (da - dca) * (sa - sca) + rest;
        return O::Sel(low, multiply, screen);
    } else if constexpr (Fm == engine::kSoftLight) {
        // m = Dca / Da;
        // 2 x Sca < Sa:  Dca x (Sa + (1 - m) x (2 x Sca - Sa))
        // 8 x Dca <= Da: Dca x (Sa + (1 - m) x (3 - 8 x m) x (2 x Sca - Sa))
        // otherwise:     Dca x Sa + (sqrt(m) x Da - Dca) x (2 x Sca - Sa); each + Rest.
        const F eight = O::Set(8.0f);
        const F m = dca / da;
        const F first = dca * (sa + (one - m) * (two * sca - sa)) + rest;
        const F second = dca * (sa + (one - m) * (O::Set(3.0f) - eight * m) * (two * sca - sa)) + rest;
        const F third = dca * sa + (O::Sqrt(m) * da - dca) * (two * sca - sa) + rest;
        return O::Sel(O::Lt(two * sca, sa), first, O::Sel(O::Le(eight * dca, da), second, third));
    } else if constexpr (Fm == engine::kDodge) {
        // Sca x Da + Dca x Sa >= Sa x Da: Sa x Da + Rest; else Dca x Sa / (1 - Sca / Sa) + Rest.
        const F full = sa * da + rest;
        const F part = dca * sa / (one - sca / sa) + rest;
        return O::Sel(O::Ge(sca * da + dca * sa, sa * da), full, part);
    } else if constexpr (Fm == engine::kBurn) {
        // Sca x Da + Dca x Sa <= Sa x Da: Rest; else Sa x (Sca x Da + Dca x Sa - Sa x Da) / Sca + Rest.
        const F part = sa * (sca * da + dca * sa - sa * da) / sca + rest;
        return O::Sel(O::Le(sca * da + dca * sa, sa * da), rest, part);
    } else if constexpr (Fm == engine::kAdd) {
        // Sca + Dca
        return sca + dca;
    } else if constexpr (Fm == engine::kSubtract) {
        // Sca + Dca - Sa x Da
        return sca + dca - sa * da;
    } else {
        static_assert(Fm == engine::kNormal, "not a separable formula");
        return sca;
    }
}

// X / Da' with Da' limited first: colour = X x (1 / Da'), each limited to 0..1.
// Decision: the division by the new alpha is a multiplication by its reciprocal held in a float
// (the reciprocal is one of the named single-precision intermediates); Soft Light's m = Dca / Da
// is a plain division.
template <class O>
inline void NormaliseT(const typename O::F x[3], typename O::F na, typename O::F d[3], typename O::F& da) noexcept
{
    na = Clamp01T<O>(na);
    const typename O::F inv = O::Set(1.0f) / na;
    for (int i = 0; i < 3; ++i)
        d[i] = Clamp01T<O>(x[i] * inv);
    da = na;
}

// X of the texture modes 17 and 18 (before the division by Da', which is Da for them).
template <int32_t Fm, class O>
inline void TextureXT(typename O::F sa, typename O::F l, const typename O::F d[3], typename O::F x[3]) noexcept
{
    using F = typename O::F;
    const F half = O::Set(0.5f), k175 = O::Set(1.75f);
    if constexpr (Fm == engine::kTexturize) {
        // t = -(0.5 - L) x Sa if L < 0.5, else (L - 0.5) x Sa; M = mean of (D + t);
        // X = D - (0.5 - M) x 1.75 x Sa if M < 0.5, else D + (M - 0.5) x 1.75 x Sa.
        const F t = O::Sel(O::Lt(l, half), (O::Set(0.0f) - (half - l)) * sa, (l - half) * sa);
        const F mean = ((d[0] + t) + (d[1] + t) + (d[2] + t)) / O::Set(3.0f);
        const auto low = O::Lt(mean, half);
        for (int i = 0; i < 3; ++i)
            x[i] = O::Sel(low, d[i] - (half - mean) * k175 * sa, d[i] + (mean - half) * k175 * sa);
    } else {
        static_assert(Fm == engine::kTexturize2, "not a texture formula");
        // X = D - (0.5 - L) x 1.75 x Sa if L < 0.5, else D + (L - 0.5) x 1.75 x Sa.
        const auto low = O::Lt(l, half);
        for (int i = 0; i < 3; ++i)
            x[i] = O::Sel(low, d[i] - (half - l) * k175 * sa, d[i] + (l - half) * k175 * sa);
    }
}

// Formula Fm of source (s, sa; l = luminance, only read by 17 and 18) over backdrop (d, da), in place.
// Fm is a formula number (Normal, the separable modes, 17 or 18); 19 leaves the backdrop.
template <int32_t Fm, class O>
inline void FormulaT(const typename O::F s[3], typename O::F sa, typename O::F l, typename O::F d[3],
                     typename O::F& da) noexcept
{
    using F = typename O::F;
    F x[3];
    if constexpr (Fm == engine::kTexturize || Fm == engine::kTexturize2) {
        TextureXT<Fm, O>(sa, l, d, x);
        NormaliseT<O>(x, da, d, da);
    } else if constexpr (Fm == engine::kTexturize3) {
        (void)s;
        (void)sa;
        (void)l;
        (void)d;
        (void)da;
        (void)x;
    } else {
        const F one = O::Set(1.0f);
        const F oneMinusDa = one - da;
        const F oneMinusSa = one - sa;
        for (int i = 0; i < 3; ++i) {
            const F sca = s[i] * sa;
            const F dca = d[i] * da;
            const F rest = sca * oneMinusDa + dca * oneMinusSa;
            x[i] = SeparableXT<Fm, O>(sca, dca, sa, da, rest);
        }
        if constexpr (Fm == engine::kAdd || Fm == engine::kSubtract)
            NormaliseT<O>(x, da + sa, d, da);
        else
            NormaliseT<O>(x, sa + da - sa * da, d, da);
    }
}

// FormulaT over a backdrop whose alpha is exactly 1 (an opaque stored destination: 0xFFFF / 65535),
// split into what depends on Sa alone (computed once for a run of equal weights) and the colours.
// With Da = 1 the general form's values are reached with fewer operations and the same bits:
//   Dca = D x 1 = D exactly; 1 - Da = +0, and Sca x +0 = +0 for the finite Sca >= 0, so
//   Rest = +0 + Dca x (1 - Sa) = Dca x (1 - Sa) (a sum with +0 is exact, and Dca x (1 - Sa) >= +0);
//   every other product with Da is by 1, which is exact, so the formula itself is called with Da = 1.
// The new alpha and its reciprocal are the general form's expressions with Da = 1.
template <class O>
struct OpaqueAlphaT {
    typename O::F sa, oneMinusSa, na, inv;
};

template <int32_t Fm, class O>
inline OpaqueAlphaT<O> OverOpaqueAlphaT(typename O::F sa) noexcept
{
    using F = typename O::F;
    const F one = O::Set(1.0f);
    OpaqueAlphaT<O> a;
    a.sa = sa;
    a.oneMinusSa = one - sa;
    F na;
    if constexpr (Fm == engine::kTexturize || Fm == engine::kTexturize2)
        na = one;
    else if constexpr (Fm == engine::kAdd || Fm == engine::kSubtract)
        na = one + sa;
    else
        na = sa + one - sa * one;
    a.na = Clamp01T<O>(na);
    a.inv = one / a.na;
    return a;
}

// The colours of FormulaT over the backdrop colour d with Da = 1, in place; the new alpha is a.na.
template <int32_t Fm, class O>
inline void OverOpaqueColourT(const typename O::F s[3], const OpaqueAlphaT<O>& a, typename O::F l,
                              typename O::F d[3]) noexcept
{
    using F = typename O::F;
    F x[3];
    if constexpr (Fm == engine::kTexturize || Fm == engine::kTexturize2) {
        (void)s;
        TextureXT<Fm, O>(a.sa, l, d, x);
    } else {
        (void)l;
        const F one = O::Set(1.0f);
        for (int i = 0; i < 3; ++i) {
            const F sca = s[i] * a.sa;
            const F dca = d[i];
            const F rest = dca * a.oneMinusSa;
            x[i] = SeparableXT<Fm, O>(sca, dca, a.sa, one, rest);
        }
    }
    // Normal, Multiply, Darken, Lighten and Add combine non-negative terms (S, D, Sa, 1 - Sa >= 0) by
    // sums, products, min and max only, so X >= +0 (never -0 or NaN), and so is X x (1 / Da') with
    // 0 < Da' <= 1: there the lower limit Max(v, 0) = (v > 0 ? v : +0) returns v itself and is left out.
    constexpr bool kNonNegative = Fm == engine::kNormal || Fm == engine::kMultiply || Fm == engine::kDarken ||
                                  Fm == engine::kLighten || Fm == engine::kAdd;
    for (int i = 0; i < 3; ++i) {
        if constexpr (kNonNegative)
            d[i] = O::Min(x[i] * a.inv, O::Set(1.0f));
        else
            d[i] = Clamp01T<O>(x[i] * a.inv);
    }
}

} // namespace tav::compose
