// Per-mode blend arithmetic shared by the display compositor and the merge kernel.
//
// How to call it, per pixel of one source entry over a backdrop:
//
//   1. Read the source colour c[3] and alpha, apply the layer mask and the opacity to get w
//      (both callers do that themselves; the integer rules are identical).
//   2. Fold the mode:            int32_t mode = NormaliseMode(record.mode);
//      (a number outside 0..41 draws as Normal, like an unknown name).
//   3. Alpha-mode pre-step:      if (IsAlphaMode(mode)) AlphaModePreStep(mode, c, w, alphaLayerOpacity);
//      It rewrites c and w in place and may switch mode (29 and 30 continue as 18, Texturize2).
//      Run it with the sameMode rule of the merge instead where that applies.
//   4. The caller handles its own shortcuts (backdrop alpha 0, the opaque Normal copy, w = 0 and
//      Texturize3), which differ between display and merge.
//   5. Floating formula:         FloatPixel d = backdrop (colour not premultiplied, alpha Da > 0);
//                                BlendFloat(mode, c, w, d);      // or BlendFloatMode<kMode>(...)
//      The source enters as S = c / 65280 and Sa = w / 65535. On return d holds the new colour
//      (X / Da', each limited to 0..1) and the new alpha Da' (limited to 0..1). Mode 19 leaves d
//      unchanged here: the display gives it its own rule, the merge keeps the destination.
//   6. Back to 16 bits:          ToColour16(d.c[i]) = trunc(c x 65280), ToAlpha16(d.a) = trunc(a x 65535).
//
// The formulas themselves live in blend_formulas.h, written once over a lane type: ScalarOps below
// (one pixel, used here and by the merge) and the compositor's AVX2 lanes (eight pixels) run the
// same operations in the same order, so both give the same bits.
//
// Everything is single precision, evaluated left to right as the formulas read, with each
// intermediate (Sca, Dca, Rest, 1 / Da') held in a float. The build keeps -ffp-contract=off, so no
// product is fused into an addition and every float operation rounds once.
#pragma once

#include <cmath>
#include <cstdint>

#include "compose/blend_formulas.h"
#include "engine/layers.h"

namespace tav::compose {

inline constexpr float kColourScale = 65280.0f; // 0xFF00: colour / 65280 gives 0..1
inline constexpr float kAlphaScale = 65535.0f;  // alpha / 65535 gives 0..1
inline constexpr uint32_t kOpaque = 0xFF00;     // w at or above this counts as opaque for Normal

// A floating pixel: colour not premultiplied, alpha; all in 0..1 after a formula.
struct FloatPixel {
    float c[3];
    float a;
};

// Decision: a mode number outside 0..41 (only possible in a record written directly) is drawn and
// merged as Normal, the meaning of an unknown mode name.
constexpr int32_t NormaliseMode(int32_t mode) noexcept { return mode < 0 || mode > 41 ? 0 : mode; }
constexpr bool IsAlphaMode(int32_t mode) noexcept { return mode >= 21 && mode <= 41; }
// Modes 17, 18, 19 give transparent black over an empty backdrop.
constexpr bool IsTextureMode(int32_t mode) noexcept { return mode >= 17 && mode <= 19; }

// Limits to 0..1. Decision: a NaN becomes 0, so the conversion back to 16 bits is always defined
// (a safeguard: the formulas' 0 / 0 cases sit in branches that are never selected).
inline float Clamp01(float v) noexcept { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
static_assert(sizeof(float) == 4, "single precision lanes");

// trunc(c x 65280) and trunc(a x 65535) for values already limited to 0..1.
inline uint32_t ToColour16(float c) noexcept { return static_cast<uint32_t>(c * kColourScale); }
inline uint32_t ToAlpha16(float a) noexcept { return static_cast<uint32_t>(a * kAlphaScale); }
inline float FromColour16(uint32_t c) noexcept { return static_cast<float>(c) / kColourScale; }
inline float FromAlpha16(uint32_t a) noexcept { return static_cast<float>(a) / kAlphaScale; }

// ---------------------------------------------------------------------------------------------
// Alpha-mode pre-step (modes 21..41). Integer, unsigned; the tone uses single precision.

inline constexpr uint32_t kMid = 0x7FFF;

// Darken by d: a channel below d becomes 0, otherwise d is subtracted.
constexpr uint32_t DarkenBy(uint32_t c, uint32_t d) noexcept { return c < d ? 0 : c - d; }
// Lighten by e: e is added and the channel limited to 0xFFFF.
constexpr uint32_t LightenBy(uint32_t c, uint32_t e) noexcept { return c + e > 0xFFFF ? 0xFFFF : c + e; }
static_assert(DarkenBy(5, 7) == 0 && DarkenBy(9, 7) == 2 && LightenBy(0xFFF0, 0x20) == 0xFFFF);

// Tone about the point P: above it, k = (w - P) x lighten and c = trunc(c + (0xFFFF - c) x k);
// at or below it, k = (P - w) x darken and c = trunc(c - c x k).
struct Tone {
    uint32_t point;
    float lighten;
    float darken;
};
inline constexpr Tone kTone32{0x7FFF, 1.0f / 32767.0f, 1.0f / 32767.0f};
inline constexpr Tone kTone33{0x7FFF, 1.0f / 32767.0f, 1.0f / 65535.0f};
inline constexpr Tone kTone34{0x8FFE, 1.0f / 28672.0f, 1.0f / 30000.0f};

// Decision: the tone runs in single precision like the rest of the compositor's floating work;
// the factors are the float nearest 1/n. The darkening factor of 34 reaches 36862/30000 and the
// lightening factors slightly exceed 1, so a toned channel can leave 0..0xFFFF; it is limited to that
// range (a wrapped 16-bit value would turn a dark channel bright).
inline uint32_t ToneChannel(float v) noexcept
{
    return v > 0.0f ? (v < 65535.0f ? static_cast<uint32_t>(v) : 0xFFFF) : 0;
}

inline void ApplyTone(const Tone& tone, uint32_t c[3], uint32_t w) noexcept
{
    if (w > tone.point) {
        const float k = static_cast<float>(w - tone.point) * tone.lighten;
        for (int i = 0; i < 3; ++i) {
            const float v = static_cast<float>(c[i]);
            c[i] = ToneChannel(v + (65535.0f - v) * k);
        }
    } else {
        const float k = static_cast<float>(tone.point - w) * tone.darken;
        for (int i = 0; i < 3; ++i) {
            const float v = static_cast<float>(c[i]);
            c[i] = ToneChannel(v - v * k);
        }
    }
}

// T1: 0 stays 0; below 0x1FFF becomes 0; otherwise AO.
constexpr uint32_t ThresholdT1(uint32_t w, uint32_t ao) noexcept { return w < 0x1FFF ? 0 : ao; }
// T2: 0 stays 0; below 0x1FFF becomes 0; 0x23FF or more becomes AO;
// in between 0xFFFF - min(0xFFFF, 64 x (0x23FF - w)).
constexpr uint32_t ThresholdT2(uint32_t w, uint32_t ao) noexcept
{
    if (w < 0x1FFF)
        return 0;
    if (w >= 0x23FF)
        return ao;
    const uint32_t ramp = 64 * (0x23FF - w);
    return 0xFFFF - (ramp < 0xFFFF ? ramp : 0xFFFF);
}
static_assert(ThresholdT2(0x1FFF, 9) == 0 && ThresholdT2(0x23FE, 9) == 0xFFFF - 64 && ThresholdT2(0x2400, 9) == 9);

// Rewrites colour c, weight w and possibly mode (29 and 30 continue as 18) for modes 21..41;
// any other mode is left alone. ao is the alpha-layer opacity.
// Decision: modes 29 and 30 are combined as Texturize2 whatever w is; for w = 0 their rules change
// nothing else, and the switch is stated as the way the entry is combined.
inline void AlphaModePreStep(int32_t& mode, uint32_t c[3], uint32_t& w, uint32_t ao) noexcept
{
    switch (mode) {
    case engine::kAlphaNormal:
        if (w > 0)
            w = ao;
        break;
    case engine::kAlphaFilter:
        c[0] = c[1] = c[2] = 0xFFFF;
        w = 0xFFFF - w;
        break;
    case engine::kAlphaBlackOutline:
    case engine::kAlphaOverlayOutline:
        if (w > 0 && w < 0xFF00) {
            c[0] = c[1] = c[2] = 0;
            w = ao;
        }
        break;
    case engine::kAlphaOutlineTint1:
    case engine::kAlphaOutlineTint2:
        if (w > 0)
            w = w >= 0x2FFF ? ao : 0xFFFF - w;
        break;
    case engine::kAlphaInvert:
        if (w > 0)
            w = 0xFFFF - w;
        break;
    case engine::kAlphaShader:
        if (w > 0) {
            c[0] = c[1] = c[2] = w;
            w = ao;
        }
        break;
    case engine::kAlphaShaderColor:
    case engine::kAlphaShaderTexture2:
        if (w > 0) {
            if (w >= kMid) {
                const uint32_t e = 2 * (w - kMid);
                for (int i = 0; i < 3; ++i)
                    c[i] = LightenBy(c[i], e);
            } else {
                const uint32_t d = 2 * (kMid - w);
                for (int i = 0; i < 3; ++i)
                    c[i] = DarkenBy(c[i], d);
            }
            w = ao;
        }
        if (mode == engine::kAlphaShaderTexture2)
            mode = engine::kTexturize2;
        break;
    case engine::kAlphaHighlightTexture2:
        if (w > 0) {
            if (w >= kMid) {
                const uint32_t e = 2 * (w - kMid);
                for (int i = 0; i < 3; ++i)
                    c[i] = LightenBy(c[i], e);
                w = ao;
            } else {
                const uint32_t d = 2 * (kMid - w);
                w = w >= d ? w - d : 0;
            }
        }
        mode = engine::kTexturize2;
        break;
    case engine::kAlphaSmooth:
        if (w > 0) {
            if (w >= kMid) {
                w = ao;
            } else {
                const uint32_t d = 4 * (kMid - w);
                w = w >= d ? w - d : 0;
            }
        }
        break;
    case engine::kAlphaSmoothLum:
        ApplyTone(kTone32, c, w);
        w = ThresholdT1(w, ao);
        break;
    case engine::kAlphaSmoothLum2:
        ApplyTone(kTone33, c, w);
        w = ThresholdT1(w, ao);
        break;
    case engine::kAlphaSmoothLum3:
        ApplyTone(kTone34, c, w);
        w = ThresholdT1(w, ao);
        break;
    case engine::kAlphaSmoothLum4:
        ApplyTone(kTone34, c, w);
        w = ThresholdT2(w, ao);
        break;
    case engine::kAlphaSmoothLum5:
        ApplyTone(kTone32, c, w);
        w = ThresholdT2(w, ao);
        break;
    case engine::kAlphaHighlight:
        if (w > 0x7F00)
            w = 0;
        break;
    case engine::kLayerMask:
        w = 0;
        break;
    case engine::kLuminanceAlpha: {
        const uint32_t mean = (c[0] + c[1] + c[2]) / 3;
        c[0] = c[1] = c[2] = 0xFFFF;
        w = mean;
        break;
    }
    case engine::kLuminanceAlphaInvert: {
        const uint32_t mean = (c[0] + c[1] + c[2]) / 3;
        c[0] = c[1] = c[2] = 0;
        w = 0xFFFF - mean;
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Floating formulas. D, Da: the backdrop (Da > 0); S = c / 65280, Sa = w / 65535;
// Dca = D x Da, Sca = S x Sa, Rest = Sca x (1 - Da) + Dca x (1 - Sa).
// New alpha Da' = Sa + Da - Sa x Da, except Add and Subtract (Da + Sa) and the texture modes (Da).

// Which formula a mode uses: 0, 13, 14, 20..41 are Normal; 6 is 7.
constexpr int32_t FormulaOf(int32_t mode) noexcept
{
    if (mode == engine::kNegation)
        return engine::kExclusion;
    if (mode == engine::kReflect || mode == engine::kGlow || mode >= 20)
        return engine::kNormal;
    return mode;
}

// One-pixel lanes for the formulas of blend_formulas.h.
struct ScalarOps {
    using F = float;
    using M = bool;
    static F Set(float v) noexcept { return v; }
    static M Lt(F a, F b) noexcept { return a < b; }
    static M Le(F a, F b) noexcept { return a <= b; }
    static M Ge(F a, F b) noexcept { return a >= b; }
    static F Sel(M m, F a, F b) noexcept { return m ? a : b; }
    static F Min(F a, F b) noexcept { return a < b ? a : b; }
    static F Max(F a, F b) noexcept { return a > b ? a : b; }
    static F Sqrt(F a) noexcept { return std::sqrt(a); }
};

// Divides by the new alpha: Da' limited to 0..1, colour = X x (1 / Da'), each limited to 0..1.
inline void Normalise(const float x[3], float na, FloatPixel& d) noexcept { NormaliseT<ScalarOps>(x, na, d.c, d.a); }

// Luminance of the source colour, 0..1: (R + G + B) / 195840.
inline float Luminance(const uint32_t c[3]) noexcept
{
    return static_cast<float>(c[0] + c[1] + c[2]) / 195840.0f;
}

// Formula F (after FormulaOf) of source (c, w) over backdrop d, in place.
template <int32_t F>
inline void BlendFloatFormula(const uint32_t c[3], uint32_t w, FloatPixel& d) noexcept
{
    const float s[3] = {FromColour16(c[0]), FromColour16(c[1]), FromColour16(c[2])};
    const float l = (F == engine::kTexturize || F == engine::kTexturize2) ? Luminance(c) : 0.0f;
    FormulaT<F, ScalarOps>(s, FromAlpha16(w), l, d.c, d.a);
}

// Mode M (0..41, after the pre-step) of source (c, w) over backdrop d, in place. 19 changes nothing.
template <int32_t M>
inline void BlendFloatMode(const uint32_t c[3], uint32_t w, FloatPixel& d) noexcept
{
    BlendFloatFormula<FormulaOf(M)>(c, w, d);
}

// Run-time dispatch of BlendFloatMode over the distinct formulas.
inline void BlendFloat(int32_t mode, const uint32_t c[3], uint32_t w, FloatPixel& d) noexcept
{
    switch (FormulaOf(NormaliseMode(mode))) {
    case engine::kMultiply: BlendFloatFormula<engine::kMultiply>(c, w, d); break;
    case engine::kScreen: BlendFloatFormula<engine::kScreen>(c, w, d); break;
    case engine::kDarken: BlendFloatFormula<engine::kDarken>(c, w, d); break;
    case engine::kLighten: BlendFloatFormula<engine::kLighten>(c, w, d); break;
    case engine::kDifference: BlendFloatFormula<engine::kDifference>(c, w, d); break;
    case engine::kExclusion: BlendFloatFormula<engine::kExclusion>(c, w, d); break;
    case engine::kOverlay: BlendFloatFormula<engine::kOverlay>(c, w, d); break;
    case engine::kHardLight: BlendFloatFormula<engine::kHardLight>(c, w, d); break;
    case engine::kSoftLight: BlendFloatFormula<engine::kSoftLight>(c, w, d); break;
    case engine::kDodge: BlendFloatFormula<engine::kDodge>(c, w, d); break;
    case engine::kBurn: BlendFloatFormula<engine::kBurn>(c, w, d); break;
    case engine::kAdd: BlendFloatFormula<engine::kAdd>(c, w, d); break;
    case engine::kSubtract: BlendFloatFormula<engine::kSubtract>(c, w, d); break;
    case engine::kTexturize: BlendFloatFormula<engine::kTexturize>(c, w, d); break;
    case engine::kTexturize2: BlendFloatFormula<engine::kTexturize2>(c, w, d); break;
    case engine::kTexturize3: break;
    default: BlendFloatFormula<engine::kNormal>(c, w, d); break;
    }
}

} // namespace tav::compose
