// Per-mode arithmetic: alpha-mode pre-step and floating formulas, against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "compose/blend.h"

using namespace tav::compose;
using namespace tav::engine;

namespace {

struct PreCase {
    int32_t mode;
    uint32_t c[3];
    uint32_t w;
    int32_t wantMode;
    uint32_t wantC[3];
    uint32_t wantW;
};

} // namespace

TEST(AlphaModePreStep, Table)
{
    const uint32_t ao = 0x8000;
    const PreCase cases[] = {
        {kAlphaNormal, {1, 2, 3}, 5, kAlphaNormal, {1, 2, 3}, ao},
        {kAlphaNormal, {1, 2, 3}, 0, kAlphaNormal, {1, 2, 3}, 0},
        {kAlphaFilter, {1, 2, 3}, 0x1000, kAlphaFilter, {0xFFFF, 0xFFFF, 0xFFFF}, 0xEFFF},
        {kAlphaBlackOutline, {9, 9, 9}, 0x8000, kAlphaBlackOutline, {0, 0, 0}, ao},
        {kAlphaBlackOutline, {9, 9, 9}, 0xFF00, kAlphaBlackOutline, {9, 9, 9}, 0xFF00},
        {kAlphaOverlayOutline, {9, 9, 9}, 1, kAlphaOverlayOutline, {0, 0, 0}, ao},
        {kAlphaOutlineTint1, {9, 9, 9}, 0x2FFF, kAlphaOutlineTint1, {9, 9, 9}, ao},
        {kAlphaOutlineTint2, {9, 9, 9}, 0x2FFE, kAlphaOutlineTint2, {9, 9, 9}, 0xFFFF - 0x2FFE},
        {kAlphaInvert, {9, 9, 9}, 0x100, kAlphaInvert, {9, 9, 9}, 0xFEFF},
        {kAlphaInvert, {9, 9, 9}, 0, kAlphaInvert, {9, 9, 9}, 0},
        {kAlphaShader, {9, 9, 9}, 0x1234, kAlphaShader, {0x1234, 0x1234, 0x1234}, ao},
        // 28: lighten by 2 x (0x9000 - 0x7FFF) = 0x2002; darken by 2 x (0x7FFF - 0x7000) = 0x1FFE.
        {kAlphaShaderColor, {0x1000, 0xF000, 0}, 0x9000, kAlphaShaderColor, {0x3002, 0xFFFF, 0x2002}, ao},
        {kAlphaShaderColor, {0x1000, 0x2000, 0}, 0x7000, kAlphaShaderColor, {0, 0x0002, 0}, ao},
        {kAlphaShaderTexture2, {0x1000, 0x2000, 0}, 0x7000, kTexturize2, {0, 0x0002, 0}, ao},
        // 30 below mid: w = 0x7000 - 0x1FFE = 0x5002, colour kept; 0x3000 - 2 x 0x4FFF < 0 gives 0.
        {kAlphaHighlightTexture2, {5, 6, 7}, 0x7000, kTexturize2, {5, 6, 7}, 0x5002},
        {kAlphaHighlightTexture2, {5, 6, 7}, 0x3000, kTexturize2, {5, 6, 7}, 0},
        {kAlphaHighlightTexture2, {5, 6, 7}, 0x8000, kTexturize2, {7, 8, 9}, ao},
        // 31: d = 4 x (0x7FFF - 0x7000) = 0x3FFC; w = 0x7000 - 0x3FFC = 0x3004.
        {kAlphaSmooth, {5, 6, 7}, 0x7000, kAlphaSmooth, {5, 6, 7}, 0x3004},
        {kAlphaSmooth, {5, 6, 7}, 0x5000, kAlphaSmooth, {5, 6, 7}, 0},
        {kAlphaSmooth, {5, 6, 7}, 0x7FFF, kAlphaSmooth, {5, 6, 7}, ao},
        {kAlphaHighlight, {5, 6, 7}, 0x7F01, kAlphaHighlight, {5, 6, 7}, 0},
        {kAlphaHighlight, {5, 6, 7}, 0x7F00, kAlphaHighlight, {5, 6, 7}, 0x7F00},
        {kLayerMask, {5, 6, 7}, 0xFFFF, kLayerMask, {5, 6, 7}, 0},
        {kLuminanceAlpha, {3, 6, 10}, 0, kLuminanceAlpha, {0xFFFF, 0xFFFF, 0xFFFF}, 6},
        {kLuminanceAlphaInvert, {3, 6, 10}, 0, kLuminanceAlphaInvert, {0, 0, 0}, 0xFFFF - 6},
        // 32 at the tone point: k = 0, colour kept; T1 gives AO for w >= 0x1FFF.
        {kAlphaSmoothLum, {100, 200, 300}, 0x7FFF, kAlphaSmoothLum, {100, 200, 300}, ao},
        // 32 with w = 0x1FFE: T1 drops it; the tone darkens by k = 0x6001 / 32767.
        {kAlphaSmoothLum5, {0x2000, 0, 0}, 0x2200, kAlphaSmoothLum5, {0x2000 - 0x2000 * 0x5DFF / 32767, 0, 0},
         0xFFFF - 64 * (0x23FF - 0x2200)},
        {kNormal, {1, 2, 3}, 7, kNormal, {1, 2, 3}, 7},
    };
    for (const PreCase& pc : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << pc.mode << " w " << pc.w);
        int32_t mode = pc.mode;
        uint32_t c[3] = {pc.c[0], pc.c[1], pc.c[2]};
        uint32_t w = pc.w;
        AlphaModePreStep(mode, c, w, ao);
        EXPECT_EQ(mode, pc.wantMode);
        // The tone is floating point: allow one unit where the hand value used exact arithmetic.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(static_cast<double>(c[i]), static_cast<double>(pc.wantC[i]), 1.0) << i;
        EXPECT_EQ(w, pc.wantW);
    }
}

TEST(AlphaModePreStep, ToneStaysInSixteenBits)
{
    // Mode 34 darkens by up to 36862 / 30000 and lightens by up to 28673 / 28672.
    for (uint32_t w : {0u, 0xFFFFu}) {
        int32_t mode = kAlphaSmoothLum3;
        uint32_t c[3] = {0, 0x8000, 0xFFFF};
        uint32_t ww = w;
        AlphaModePreStep(mode, c, ww, 0xFFFF);
        for (uint32_t v : c)
            EXPECT_LE(v, 0xFFFFu);
        if (w == 0)
            EXPECT_EQ(c[2], 0u);
        else
            EXPECT_EQ(c[0], 0xFFFFu);
    }
}

namespace {

struct FormulaCase {
    int32_t mode;
    float s;  // source colour, all channels (0..1, as c / 65280)
    float sa; // source alpha (as w / 65535)
    float d;  // backdrop colour
    float da; // backdrop alpha
    float want;
    float wantAlpha;
};

} // namespace

TEST(BlendFloat, OneCaseEachFormula)
{
    const FormulaCase cases[] = {
        {kNormal, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f, 1.0f},
        // Over a half-transparent backdrop: X = 0.5, Da' = 0.75.
        {kNormal, 1.0f, 0.5f, 0.0f, 0.5f, 0.5f / 0.75f, 0.75f},
        {kReflect, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f, 1.0f},
        {kAlphaShader, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f, 1.0f},
        {kMultiply, 0.5f, 1.0f, 0.5f, 1.0f, 0.25f, 1.0f},
        // Multiply at half alpha: 0.25 x 0.5 ... Sca x Dca + Dca x (1 - Sa) = 0.125 + 0.25.
        {kMultiply, 0.5f, 0.5f, 0.5f, 1.0f, 0.375f, 1.0f},
        {kScreen, 0.5f, 1.0f, 0.5f, 1.0f, 0.75f, 1.0f},
        {kDarken, 0.25f, 1.0f, 0.75f, 1.0f, 0.25f, 1.0f},
        {kLighten, 0.25f, 1.0f, 0.75f, 1.0f, 0.75f, 1.0f},
        {kDifference, 0.25f, 1.0f, 0.75f, 1.0f, 0.5f, 1.0f},
        {kExclusion, 0.25f, 1.0f, 0.75f, 1.0f, 0.625f, 1.0f},
        {kNegation, 0.25f, 1.0f, 0.75f, 1.0f, 0.625f, 1.0f},
        {kOverlay, 0.75f, 1.0f, 0.25f, 1.0f, 0.375f, 1.0f},
        {kOverlay, 0.25f, 1.0f, 0.75f, 1.0f, 0.625f, 1.0f},
        {kHardLight, 0.25f, 1.0f, 0.75f, 1.0f, 0.375f, 1.0f},
        {kHardLight, 0.75f, 1.0f, 0.25f, 1.0f, 0.625f, 1.0f},
        // Soft Light, the three branches: 2S < 1; 8D <= 1; otherwise D + (sqrt(D) - D)(2S - 1).
        {kSoftLight, 0.25f, 1.0f, 0.5f, 1.0f, 0.5f * (1.0f + 0.5f * (-0.5f)), 1.0f},
        {kSoftLight, 0.75f, 1.0f, 0.125f, 1.0f, 0.125f * (1.0f + 0.875f * 2.0f * 0.5f), 1.0f},
        {kSoftLight, 0.75f, 1.0f, 0.25f, 1.0f, 0.375f, 1.0f},
        {kDodge, 0.5f, 1.0f, 0.25f, 1.0f, 0.5f, 1.0f},
        {kDodge, 0.5f, 1.0f, 0.75f, 1.0f, 1.0f, 1.0f},
        {kBurn, 0.5f, 1.0f, 0.75f, 1.0f, 0.5f, 1.0f},
        {kBurn, 0.5f, 1.0f, 0.25f, 1.0f, 0.0f, 1.0f},
        {kAdd, 0.25f, 1.0f, 0.5f, 1.0f, 0.75f, 1.0f},
        // Add at half alphas: X = 0.125 + 0.25, Da' = 1.
        {kAdd, 0.25f, 0.5f, 0.5f, 0.5f, 0.375f, 1.0f},
        {kSubtract, 0.75f, 1.0f, 0.5f, 1.0f, 0.25f, 1.0f},
        // Texturize2 of white at full alpha: D + 0.5 x 1.75.
        {kTexturize2, 1.0f, 1.0f, 0.1f, 1.0f, 0.975f, 1.0f},
        {kTexturize2, 0.0f, 0.5f, 0.9f, 1.0f, 0.9f - 0.5f * 1.75f * 0.5f, 1.0f},
        // Mid luminance keeps D, and the result is divided by the backdrop alpha.
        {kTexturize2, 0.5f, 1.0f, 0.2f, 0.5f, 0.4f, 0.5f},
        // Texturize: t = 0.5, M = 0.6, X = D + 0.1 x 1.75.
        {kTexturize, 1.0f, 1.0f, 0.1f, 1.0f, 0.275f, 1.0f},
        {kTexturize3, 1.0f, 1.0f, 0.3f, 0.7f, 0.3f, 0.7f},
    };
    for (const FormulaCase& fc : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << fc.mode << " s " << fc.s << " sa " << fc.sa << " d " << fc.d
                                        << " da " << fc.da);
        const uint32_t c = static_cast<uint32_t>(std::lround(fc.s * 65280.0f));
        const uint32_t w = static_cast<uint32_t>(std::lround(fc.sa * 65535.0f));
        const uint32_t cc[3] = {c, c, c};
        FloatPixel d{{fc.d, fc.d, fc.d}, fc.da};
        BlendFloat(fc.mode, cc, w, d);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(d.c[i], fc.want, 2e-5f) << i;
        EXPECT_NEAR(d.a, fc.wantAlpha, 2e-5f);
    }
}

TEST(BlendFloat, ResultsStayInRangeAndOutOfRangeModesAreNormal)
{
    const uint32_t c[3] = {0xFFFF, 0, 0x8000};
    for (int32_t mode = -3; mode < 45; ++mode) {
        SCOPED_TRACE(mode);
        for (uint32_t w : {0u, 1u, 0x8000u, 0xFFFFu}) {
            FloatPixel d{{1.0f, 0.0f, 0.5f}, 1.0f / 65535.0f};
            BlendFloat(mode, c, w, d);
            for (float v : d.c)
                EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
            EXPECT_TRUE(d.a > 0.0f && d.a <= 1.0f);
        }
    }
    FloatPixel a{{0.2f, 0.4f, 0.6f}, 0.5f}, b = a;
    BlendFloat(99, c, 0x8000, a);
    BlendFloat(kNormal, c, 0x8000, b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

namespace {

// The opaque-backdrop form against the general formula with Da = 1, for one formula: every weight,
// each with colour triples from a fixed list of edge values and random ones.
template <int32_t Fm>
void CheckOverOpaque()
{
    static const uint32_t kEdges[] = {0, 1, 0x00FF, 0x7F80, 0x8000, 0xFEFF, 0xFF00, 0xFFFF};
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (uint32_t w = 0; w <= 0xFFFF; ++w) {
        const float sa = FromAlpha16(w);
        const OpaqueAlphaT<ScalarOps> alpha = OverOpaqueAlphaT<Fm, ScalarOps>(sa);
        for (int k = 0; k < 12; ++k) {
            uint32_t c[3], b[3];
            for (int i = 0; i < 3; ++i) {
                c[i] = k < 8 ? kEdges[(k + i) % 8] : next();
                b[i] = k < 8 ? kEdges[(7 - k + 2 * i) % 8] : next();
            }
            const float s[3] = {FromColour16(c[0]), FromColour16(c[1]), FromColour16(c[2])};
            const float l = Luminance(c);
            float general[3] = {FromColour16(b[0]), FromColour16(b[1]), FromColour16(b[2])};
            float generalAlpha = 1.0f;
            FormulaT<Fm, ScalarOps>(s, sa, l, general, generalAlpha);
            float opaque[3] = {FromColour16(b[0]), FromColour16(b[1]), FromColour16(b[2])};
            OverOpaqueColourT<Fm, ScalarOps>(s, alpha, l, opaque);
            ASSERT_EQ(std::memcmp(general, opaque, sizeof general), 0) << "formula " << Fm << " w " << w << " case " << k;
            ASSERT_EQ(std::memcmp(&generalAlpha, &alpha.na, 4), 0) << "formula " << Fm << " w " << w;
        }
    }
}

} // namespace

// Over an opaque stored destination the merge runs the formulas in a shorter form (Da = 1 folded in,
// the weight's part once per run of equal weights): it must give the general form's bits.
TEST(BlendFloat, OpaqueBackdropFormGivesTheGeneralBits)
{
    CheckOverOpaque<kNormal>();
    CheckOverOpaque<kMultiply>();
    CheckOverOpaque<kScreen>();
    CheckOverOpaque<kDarken>();
    CheckOverOpaque<kLighten>();
    CheckOverOpaque<kDifference>();
    CheckOverOpaque<kExclusion>();
    CheckOverOpaque<kOverlay>();
    CheckOverOpaque<kHardLight>();
    CheckOverOpaque<kSoftLight>();
    CheckOverOpaque<kDodge>();
    CheckOverOpaque<kBurn>();
    CheckOverOpaque<kAdd>();
    CheckOverOpaque<kSubtract>();
    CheckOverOpaque<kTexturize>();
    CheckOverOpaque<kTexturize2>();
}
