#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "brush/paint_layer.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/merge.h"
#include "test_fixture.h"

namespace {

using namespace tav;
using namespace tav::engine;
using test::kCanvasHeight;
using test::kCanvasWidth;

using Pixel = std::array<uint16_t, 4>;
// Counts 16-bit values, not pixels or bytes: a memset over a layer needs kValues * 2. The cast on
// the first factor makes the whole product size_t.
constexpr size_t kValues = size_t{kCanvasWidth} * kCanvasHeight * 4;

// The stride counts 16-bit values, so a host buffer six pixels wide is read with 24. The default
// suits canvas-sized layers.
Pixel Get(const uint16_t* pixels, int32_t x, int32_t y, int32_t stride = kCanvasWidth * 4)
{
    const uint16_t* p = pixels + static_cast<size_t>(y) * stride + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Rows are assumed to be as wide as the canvas, so this must not be used on narrower host buffers.
// The 8 bytes are one pixel of four values.
void Put(uint16_t* pixels, int32_t x, int32_t y, Pixel v)
{
    std::memcpy(pixels + (static_cast<size_t>(y) * kCanvasWidth + x) * 4, v.data(), 8);
}

// Writes a full canvas of pixels, so the slot must already hold a buffer of that size.
void Fill(int32_t slot, Pixel v)
{
    for (size_t i = 0; i < kValues; i += 4)
        std::memcpy(layers[slot].pixels + i, v.data(), 8);
}

class MergeTest : public test::CanvasTest {
protected:
    // A filled, visible slot with a mode and opacity.
    uint16_t* Make(int32_t slot, const char* mode = "Normal", int32_t percent = 100, int32_t visible = 1)
    {
        // Creating comes first so that the options land on a filled slot. Calling Make again on a
        // slot in use fills it afresh, which the tests that loop over modes rely on.
        TAV_CreateLayer(slot, kCanvasWidth, kCanvasHeight);
        TAV_SetLayerOptions(slot, visible, 0, percent, mode);
        return layers[slot].pixels;
    }
};

TEST_F(MergeTest, OpaqueRedOnWhiteKeepsItsOwnAlpha)
{
    Make(1);
    uint16_t* red = Make(2);
    Fill(2, {0xFF00, 0, 0, 0xFF00});
    // The backdrop alpha is 0xFFFF, so a result of 0xFF00 shows that the source pixel was taken
    // over whole instead of being composited.
    TAV_MergeLayer(2, 1);
    EXPECT_EQ(Get(layers[1].pixels, 7, 9), (Pixel{0xFF00, 0, 0, 0xFF00}));
    EXPECT_EQ(Get(red, 7, 9), (Pixel{0xFF00, 0, 0, 0xFF00})); // the source stays
}

TEST_F(MergeTest, HalfOpacityOntoTransparentScalesAlpha)
{
    uint16_t* source = Make(2, "Normal", 50);
    // The merge scales alpha by (opacity + 1) / 256, so a stored 128 becomes the factor 129 / 256
    // used below.
    ASSERT_EQ(layers[2].opacity, 128);
    uint16_t* dest = Make(3);
    Put(source, 1, 1, {0x1200, 0x3400, 0x5600, 0xFF00});
    Put(source, 2, 1, {0x1200, 0x3400, 0x5600, 0x0101});
    TAV_MergeLayer(2, 3);
    // Over a transparent pixel the colour arrives unscaled and only alpha shrinks: 65280 x 129 /
    // 256 = 32895, and 257 x 129 / 256 = 129 after rounding down.
    EXPECT_EQ(Get(dest, 1, 1), (Pixel{0x1200, 0x3400, 0x5600, 0xFF00 * 129 / 256}));
    EXPECT_EQ(Get(dest, 2, 1), (Pixel{0x1200, 0x3400, 0x5600, 0x0101 * 129 / 256}));
}

TEST_F(MergeTest, TransparentSourceChangesNothingInColourModesButAlphaFilterPaintsWhite)
{
    const Pixel backdrop[2] = {{0x1111, 0x2222, 0x3333, 0x4444}, {0, 0, 0, 0}};
    // Stops at 19 because entry 20 of the name table is null.
    for (int32_t mode = 0; mode <= 19; ++mode) {
        SCOPED_TRACE(kModeNames[mode]);
        Make(2, kModeNames[mode]);
        uint16_t* dest = Make(3);
        Put(dest, 0, 0, backdrop[0]);
        Put(layers[2].pixels, 0, 0, {0xFFFF, 0xFFFF, 0xFFFF, 0}); // colour, no alpha
        TAV_MergeLayer(2, 3);
        EXPECT_EQ(Get(dest, 0, 0), backdrop[0]);
        EXPECT_EQ(Get(dest, 5, 5), backdrop[1]);
    }
    Make(2, "Alpha Filter");
    uint16_t* dest = Make(3);
    Put(dest, 0, 0, {0, 0, 0, 0xFFFF});
    TAV_MergeLayer(2, 3);
    EXPECT_EQ(Get(dest, 5, 5), (Pixel{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF})); // white, inverted alpha
    // Colour 1.0 is stored as 65280, so a blended white ends at 0xFF00, while the empty pixel
    // above received 0xFFFF directly.
    EXPECT_EQ(Get(dest, 0, 0), (Pixel{0xFF00, 0xFF00, 0xFF00, 0xFFFF})); // Normal formula, colour limited to 1
}

TEST_F(MergeTest, LayerMaskAboveTheSource)
{
    struct Case { const char* name; int32_t maskVisible; bool hiddenBetween, normalBetween; uint16_t wantAlpha; };
    // 0xFF00 x ((3 x 0x8000) / 3) / 65536 = 0x7F80.
    for (const Case& c : {Case{"visible mask", 1, false, false, 0x7F80}, Case{"hidden mask", 0, false, false, 0xFF00},
                          Case{"hidden layer between", 1, true, false, 0x7F80},
                          Case{"visible layer between", 1, false, true, 0xFF00}}) {
        SCOPED_TRACE(c.name);
        uint16_t* source = Make(2);
        Put(source, 4, 4, {0xFF00, 0xFF00, 0, 0xFF00});
        Put(source, 5, 4, {0xFF00, 0xFF00, 0, 0xFF00});
        // A mask acts on the source when it is the next visible layer above it. A hidden layer
        // between them is passed over, so the mask still works from slot 4; a visible Normal layer
        // there cuts the link and alpha stays 0xFF00.
        int32_t maskSlot = 3;
        if (c.hiddenBetween || c.normalBetween)
            Make(maskSlot++, "Normal", 100, c.normalBetween ? 1 : 0);
        uint16_t* mask = Make(maskSlot, "Layer Mask", 100, c.maskVisible);
        Fill(maskSlot, {0x8000, 0x8000, 0x8000, 0xFFFF});
        Put(mask, 5, 4, {0x1000, 0x1000, 0x1000, 0}); // transparent mask pixel: no scaling
        uint16_t* dest = Make(10, "Normal", 100, 0);
        TAV_MergeLayer(2, 10);
        EXPECT_EQ(Get(dest, 4, 4)[3], c.wantAlpha);
        EXPECT_EQ(Get(dest, 5, 4)[3], 0xFF00);
        // Two pixels starting at canvas (4, 4): host[3] is the alpha under the opaque mask pixel,
        // host[7] the one under the transparent mask pixel. Both routes must agree.
        std::vector<uint16_t> host(2 * 1 * 4, 0);
        TAV_MergeLayerIntoRect(2, host.data(), 4, 4, 2, 1);
        EXPECT_EQ(host[3], c.wantAlpha);
        EXPECT_EQ(host[7], 0xFF00);
        // Empties the slots so that a mask left in 3 or 4 cannot affect the next case.
        for (int32_t slot = 2; slot <= 10; ++slot)
            TAV_DeleteLayer(slot);
    }
}

TEST_F(MergeTest, TwoAlphaShaderLayersKeepTheSourceWhereItHasAlpha)
{
    uint16_t* source = Make(2, "Alpha Shader");
    uint16_t* dest = Make(3, "Alpha Shader");
    Fill(3, {0x2000, 0x3000, 0x4000, 0xFFFF});
    Put(source, 1, 2, {0x9000, 0x8000, 0x7000, 0x4000});
    Put(source, 2, 2, {0x9000, 0x8000, 0x7000, 0});
    // Both slots share a mode, so there is no blending: alpha 0x4000 replaces the backdrop pixel
    // and alpha 0 leaves it.
    TAV_MergeLayer(2, 3);
    EXPECT_EQ(Get(dest, 1, 2), (Pixel{0x9000, 0x8000, 0x7000, 0x4000}));
    EXPECT_EQ(Get(dest, 2, 2), (Pixel{0x2000, 0x3000, 0x4000, 0xFFFF}));
    // Different modes: the pre-step applies (grey of the alpha at the alpha-layer opacity).
    TAV_SetLayerOptions(3, 1, 0, 100, "Normal");
    TAV_SetAlphaLayerOpacity(100);
    TAV_MergeLayer(2, 3);
    // The source alpha 0x4000 becomes the grey, and the source colour 0x9000, 0x8000, 0x7000 no
    // longer matters.
    EXPECT_EQ(Get(dest, 1, 2), (Pixel{0x4000, 0x4000, 0x4000, 0xFFFF}));
}

// The same-mode rules, through the kernel, over an opaque backdrop.
TEST_F(MergeTest, SameModeRules)
{
    const Pixel back{0x2000, 0x3000, 0x4000, 0xFFFF};
    // kOther stands for a real blend: the result equals neither the source nor the backdrop.
    enum Want { kCopy, kKeep, kOther };
    struct Case { int32_t mode; uint16_t alpha; Want want; };
    // Several rows sit on either side of a limit. Alpha Highlight keeps the backdrop at 0x7F00 and
    // copies at 0x7F01; kAlphaSmoothLum4 keeps it at 0x1FFE but blends at 0x2000.
    const Case cases[] = {
        {kAlphaNormal, 1, kCopy}, {kAlphaFilter, 0x100, kCopy}, {kAlphaShaderTexture2, 0x100, kCopy},
        {kAlphaHighlightTexture2, 0x100, kCopy}, {kAlphaSmooth, 0x100, kCopy}, {kAlphaOverlayOutline, 0x8000, kCopy},
        {kAlphaNormal, 0, kKeep}, {kAlphaFilter, 0, kKeep},
        {kAlphaSmoothLum, 0x1FFE, kKeep}, {kAlphaSmoothLum3, 0x1FFF, kCopy},
        {kAlphaSmoothLum4, 0x1FFE, kKeep}, {kAlphaSmoothLum5, 0x23FF, kCopy}, {kAlphaSmoothLum4, 0x2000, kOther},
        {kAlphaHighlight, 0x7F00, kKeep}, {kAlphaHighlight, 0x7F01, kCopy}, {kLayerMask, 0xFFFF, kKeep},
        {kLuminanceAlpha, 0x1234, kOther},
    };
    // The colours differ from the backdrop in all three channels, so a copy and an untouched pixel
    // cannot be mistaken for each other.
    const Pixel src{0xFF00, 0x7F80, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kModeNames[c.mode] << " alpha " << c.alpha);
        Pixel s = src, d = back;
        s[3] = c.alpha;
        // The last five arguments are mode, mask mode, opacity, alpha lock and the same-mode flag.
        // The final 1 is what switches these rules on.
        MergeKernel(s.data(), 0, 0, 1, 1, 4, nullptr, d.data(), 0, 0, 4, c.mode, 0, 256, 0, 1);
        if (c.want == kCopy)
            EXPECT_EQ(d, s);
        else if (c.want == kKeep)
            EXPECT_EQ(d, back);
        else
            EXPECT_TRUE(d != s && d != back);
    }
    // 35 between the thresholds combines as Multiply: red 1 x 0x2000 / 65280 at Sa = 0x2000 / 65535.
    Pixel s{0xFF00, 0xFF00, 0xFF00, 0x2000}, d = back, multiply = back;
    MergeKernel(s.data(), 0, 0, 1, 1, 4, nullptr, d.data(), 0, 0, 4, kAlphaSmoothLum4, 0, 256, 0, 1);
    // The reference is plain Multiply with the same-mode flag off, run on its own copy of the
    // backdrop, so the expected pixel needs no literal.
    MergeKernel(s.data(), 0, 0, 1, 1, 4, nullptr, multiply.data(), 0, 0, 4, kMultiply, 0, 256, 0, 0);
    EXPECT_EQ(d, multiply);
}

// Worked values: colour / 65280 and alpha / 65535 chosen to be exact in single precision.
TEST_F(MergeTest, ModeFamiliesOverAnOpaqueBackdrop)
{
    struct Case { int32_t mode; Pixel s, d, want; };
    // Read 0xFF00 as 1, 0xBF40 as 0.75, 0x7F80 as 0.5 and 0x3FC0 as 0.25. Screen then gives 0.5 +
    // 0.5 - 0.25 = 0.75, and Subtract 0.25 + 0.5 - 1, which is limited to 0. In the first
    // Texturize2 row red reaches 0.25 + 0.875 and is limited to 1, while the empty channels end at
    // 0.875 x 65280 = 57120 = 0xDF20.
    const Case cases[] = {
        // Normal keeps w on the shortcut; Reflect goes through the Normal formula and gets alpha 1.
        {kNormal, {0x3FC0, 0, 0, 0xFF00}, {0xFF00, 0xFF00, 0xFF00, 0xFFFF}, {0x3FC0, 0, 0, 0xFF00}},
        {kReflect, {0x3FC0, 0, 0, 0xFFFF}, {0xFF00, 0xFF00, 0xFF00, 0xFFFF}, {0x3FC0, 0, 0, 0xFFFF}},
        {kMultiply, {0x7F80, 0x3FC0, 0, 0xFFFF}, {0xFF00, 0x7F80, 0x1000, 0xFFFF}, {0x7F80, 0x1FE0, 0, 0xFFFF}},
        {kScreen, {0x7F80, 0, 0xFF00, 0xFFFF}, {0x7F80, 0x3FC0, 0, 0xFFFF}, {0xBF40, 0x3FC0, 0xFF00, 0xFFFF}},
        {kDarken, {0x7F80, 0x7F80, 0, 0xFFFF}, {0xFF00, 0x3FC0, 0, 0xFFFF}, {0x7F80, 0x3FC0, 0, 0xFFFF}},
        {kLighten, {0x7F80, 0x7F80, 0, 0xFFFF}, {0xFF00, 0x3FC0, 0, 0xFFFF}, {0xFF00, 0x7F80, 0, 0xFFFF}},
        {kDifference, {0x7F80, 0x3FC0, 0, 0xFFFF}, {0xFF00, 0x3FC0, 0x7F80, 0xFFFF}, {0x7F80, 0, 0x7F80, 0xFFFF}},
        // Exclusion: 0.5 + 0.5 - 2 x 0.25 = 0.5 (Negation is the same formula).
        {kNegation, {0x7F80, 0, 0, 0xFFFF}, {0x7F80, 0, 0, 0xFFFF}, {0x7F80, 0, 0, 0xFFFF}},
        // Overlay with D = 0.25: 2 x 0.5 x 0.25 = 0.25.
        {kOverlay, {0x7F80, 0, 0, 0xFFFF}, {0x3FC0, 0, 0, 0xFFFF}, {0x3FC0, 0, 0, 0xFFFF}},
        {kAdd, {0x3FC0, 0x7F80, 0, 0xFFFF}, {0x7F80, 0xFF00, 0, 0xFFFF}, {0xBF40, 0xFF00, 0, 0xFFFF}},
        {kSubtract, {0x3FC0, 0xFF00, 0, 0xFFFF}, {0x7F80, 0xFF00, 0, 0xFFFF}, {0, 0xFF00, 0, 0xFFFF}},
        // Texturize2: a white source lightens by 0.875, then the value is divided by the kept backdrop
        // alpha (0x3FC0 at full alpha, doubled over alpha 0x8000); a mid-grey source changes nothing.
        {kTexturize2, {0xFF00, 0xFF00, 0xFF00, 0xFFFF}, {0x3FC0, 0, 0, 0xFFFF}, {0xFF00, 0xDF20, 0xDF20, 0xFFFF}},
        {kTexturize2, {0xFF00, 0xFF00, 0xFF00, 0xFFFF}, {0x3FC0, 0, 0, 0x8000}, {0xFF00, 0xFF00, 0xFF00, 0x8000}},
        {kTexturize2, {0x7F80, 0x7F80, 0x7F80, 0xFFFF}, {0x3FC0, 0x1000, 0, 0xFFFF}, {0x3FC0, 0x1000, 0, 0xFFFF}},
        // Texturize: grey source, mean 0.25: 0.25 - 0.25 x 1.75 falls below 0.
        {kTexturize, {0x7F80, 0x7F80, 0x7F80, 0xFFFF}, {0x3FC0, 0x3FC0, 0x3FC0, 0xFFFF}, {0, 0, 0, 0xFFFF}},
        {kTexturize3, {0xFF00, 0, 0, 0xFFFF}, {0x1234, 0x5678, 0x9ABC, 0x4321}, {0x1234, 0x5678, 0x9ABC, 0x4321}},
        // Alpha Normal at the alpha-layer opacity (0xFFFF): the colour itself; Alpha Shader: grey of alpha.
        {kAlphaNormal, {0x3FC0, 0, 0, 0x0010}, {0xFF00, 0xFF00, 0, 0xFFFF}, {0x3FC0, 0, 0, 0xFFFF}},
        {kAlphaShader, {0x1000, 0, 0, 0x7F80}, {0, 0, 0xFF00, 0xFFFF}, {0x7F80, 0x7F80, 0x7F80, 0xFFFF}},
        {kLayerMask, {0x1000, 0, 0, 0xFFFF}, {1, 2, 3, 0xFFFF}, {1, 2, 3, 0xFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kModeNames[c.mode]);
        Pixel d = c.d;
        // With the same-mode flag at 0 the mode's own formula runs. The null mask goes with mask
        // mode 0.
        MergeKernel(c.s.data(), 0, 0, 1, 1, 4, nullptr, d.data(), 0, 0, 4, c.mode, 0, 256, 0, 0);
        EXPECT_EQ(d, c.want);
    }
}

TEST_F(MergeTest, OverAnEmptyDestinationTextureModesWriteTransparentBlack)
{
    for (int32_t mode : {kTexturize, kTexturize2, kTexturize3, kAlphaShaderTexture2}) {
        SCOPED_TRACE(kModeNames[mode]);
        // The 9s under alpha 0 make a written zero distinguishable from a pixel that was skipped.
        Pixel s{0x1000, 0x2000, 0x3000, 0x8000}, d{9, 9, 9, 0};
        MergeKernel(s.data(), 0, 0, 1, 1, 4, nullptr, d.data(), 0, 0, 4, mode, 0, 256, 0, 0);
        EXPECT_EQ(d, (Pixel{0, 0, 0, 0}));
    }
}

// Every mode, both same-mode settings, masked or not: lockAlpha leaves alpha bit-identical and
// changes nothing else about the colour.
TEST_F(MergeTest, LockAlphaKeepsAlphaBitIdentical)
{
    constexpr int32_t w = 16, h = 8, n = w * h * 4;
    // A fixed seed keeps the data the same from run to run, so a failing index can be reproduced.
    std::mt19937 random(7);
    std::vector<uint16_t> source(n), mask(n), dest(n);
    for (int32_t i = 0; i < n; ++i) {
        source[i] = static_cast<uint16_t>(random());
        mask[i] = static_cast<uint16_t>(random());
        dest[i] = static_cast<uint16_t>(random());
    }
    // Sixteen values are four pixels: the first gets source alpha 0, the second destination alpha
    // 0, the third source alpha 0xFFFF, and the fourth stays random. Random data alone would
    // seldom reach these ends. n is 512, a multiple of 16, so the offsets stay inside the vectors.
    for (int32_t i = 0; i < n; i += 16)
        source[i + 3] = 0, dest[i + 7] = 0, source[i + 11] = 0xFFFF;
    for (int32_t mode = 0; mode < kModeCount; ++mode)
        for (uint8_t same : {0, 1})
            for (int32_t maskMode : {0, 39}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " same " << int(same) << " mask " << maskMode);
                std::vector<uint16_t> locked = dest, open = dest;
                MergeKernel(source.data(), 0, 0, w, h, w * 4, mask.data(), locked.data(), 0, 0, w * 4, mode, maskMode,
                            200, 1, same);
                MergeKernel(source.data(), 0, 0, w, h, w * 4, mask.data(), open.data(), 0, 0, w * 4, mode, maskMode,
                            200, 0, same);
                // Where i % 4 is 3 the value is alpha and is compared with the input; the colours
                // are compared with the unlocked run.
                for (int32_t i = 0; i < n; ++i)
                    ASSERT_EQ(locked[i], i % 4 == 3 ? dest[i] : open[i]) << "value " << i;
            }
}

TEST_F(MergeTest, MergeRectFlattensTheVisibleStack)
{
    Make(1);
    uint16_t* layer = Make(2);
    Put(layer, 3, 2, {0x1000, 0x2000, 0x3000, 0xFF00});
    Make(4, "Normal", 100, 0); // hidden
    Fill(4, {0xFFFF, 0, 0, 0xFFFF});
    // Texturize3 leaves the pixels below as they are, so this opaque white slot at the top must
    // not show in the result.
    Make(5, "Texturize3");
    Fill(5, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
    TAV_CreatePaintLayer(100, "Normal");
    std::memset(brush::paintLayer.pixels, 0xFF, kValues * 2); // the paint layer takes no part

    // Slot 1 visible: white, with the layer over it; the rectangle hangs off the top-left corner.
    std::vector<uint16_t> out(6 * 5 * 4, 0x5555);
    // Output (0, 0) is canvas (-2, -1), off the canvas and therefore zeroed rather than left at
    // 0x5555. Output (2, 1) is canvas (0, 0), and output (5, 3) is canvas (3, 2), where the layer
    // pixel lies.
    TAV_MergeRect(out.data(), -2, -1, 6, 5);
    EXPECT_EQ(Get(out.data(), 0, 0, 24), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(Get(out.data(), 2, 1, 24), (Pixel{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(Get(out.data(), 5, 3, 24), (Pixel{0x1000, 0x2000, 0x3000, 0xFF00}));

    // Slot 1 hidden: transparent black under the layers.
    TAV_SetLayerOptions(1, 0, 0, 100, "Normal");
    std::vector<uint16_t> all(kValues, 0x5555);
    TAV_Merge(all.data());
    EXPECT_EQ(Get(all.data(), 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(Get(all.data(), 3, 2), (Pixel{0x1000, 0x2000, 0x3000, 0xFF00}));
    // A visible byte other than 1 does not count as a visible background.
    TAV_SetLayerOptions(1, 2, 0, 100, "Normal");
    TAV_Merge(all.data());
    EXPECT_EQ(Get(all.data(), 0, 0), (Pixel{0, 0, 0, 0}));
}

TEST_F(MergeTest, MergeLayerIntoCopiesTheWholeCanvasOfOneSlot)
{
    uint16_t* layer = Make(2, "Multiply", 50);
    Put(layer, 63, 47, {0x1000, 0x2000, 0x3000, 0xFF00});
    std::vector<uint16_t> out(kValues, 0);
    TAV_MergeLayerInto(2, out.data());
    // The output starts transparent, so Multiply has nothing to multiply with and the colour
    // passes through; only the 50 percent opacity shows, in alpha.
    EXPECT_EQ(Get(out.data(), 63, 47), (Pixel{0x1000, 0x2000, 0x3000, 0xFF00 * 129 / 256}));
}

TEST_F(MergeTest, RGBA32PasteWidensBytesAndFailsQuietly)
{
    uint16_t* dest = Make(2);
    Fill(2, {0x100, 0x200, 0x300, 0x400});
    // One byte per channel gives the same count as the layer's values, so kValues fits here too.
    std::vector<uint8_t> image(kValues, 0);
    image[0] = 0x12, image[1] = 0x34, image[2] = 0x56, image[3] = 0xFF;
    image[4] = 0x99, image[7] = 0; // transparent: nothing changes
    // 0 makes the next counted allocation fail, and -1 turns that off again. The counter outlives
    // the call, so it must be reset before the pastes that are meant to succeed.
    allocationsUntilFailure = 0;
    MergeRGBA32IntoLayer(image.data(), dest, kNormal, 0, 255, 0);
    allocationsUntilFailure = -1;
    EXPECT_EQ(Get(dest, 0, 0), (Pixel{0x100, 0x200, 0x300, 0x400}));
    // The locked paste has to run first, while alpha is still 0x400. Bytes move to the high half,
    // 0x12 to 0x1200, and opacity 255 scales by 256 / 256, so the unlocked paste below ends with
    // alpha 0xFF00.
    MergeRGBA32IntoLayer(image.data(), dest, kNormal, 0, 255, 1);
    EXPECT_EQ(Get(dest, 0, 0), (Pixel{0x1200, 0x3400, 0x5600, 0x400}));
    EXPECT_EQ(Get(dest, 1, 0), (Pixel{0x100, 0x200, 0x300, 0x400}));
    MergeRGBA32IntoLayer(image.data(), dest, kNormal, 0, 255, 0);
    EXPECT_EQ(Get(dest, 0, 0), (Pixel{0x1200, 0x3400, 0x5600, 0xFF00}));
    MergeRGBA32IntoLayer(nullptr, dest, kNormal, 0, 255, 0);
    MergeRGBA32IntoLayer(image.data(), nullptr, kNormal, 0, 255, 0);
}

TEST_F(MergeTest, LoadRGBA32LayerBadPastesIntoTheSlotWithItsAlphaLock)
{
    Make(2);
    // The current slot differs from the target slot 3, so the image is pasted over the existing
    // pixels. The last part of this test selects slot 3 and gets the clearing behaviour instead.
    TAV_SetLayer(2);
    uint16_t* dest = Make(3);
    Fill(3, {0x100, 0x200, 0x300, 0x400});
    TAV_SetLayerOptions(3, 1, 1, 100, "Normal");
    std::vector<uint8_t> image(kValues, 0);
    image[0] = 0x12, image[1] = 0x34, image[2] = 0x56, image[3] = 0xFF;
    TAV_LoadRGBA32Layer_BAD(image.data(), 0, 3, kCanvasWidth, kCanvasHeight, 0);
    EXPECT_EQ(Get(dest, 0, 0), (Pixel{0x1200, 0x3400, 0x5600, 0x400}));
    EXPECT_EQ(Get(dest, 1, 0), (Pixel{0x100, 0x200, 0x300, 0x400}));
    // Empty slot, null image, an image described as smaller than the canvas: nothing happens.
    std::vector<uint16_t> before(dest, dest + kValues);
    // A new red byte would expose any paste that should have been refused. It also stays in the
    // image for the final load, which expects 0x7700.
    image[0] = 0x77;
    TAV_LoadRGBA32Layer_BAD(image.data(), 0, 9, kCanvasWidth, kCanvasHeight, 1);
    TAV_LoadRGBA32Layer_BAD(nullptr, 0, 3, kCanvasWidth, kCanvasHeight, 1);
    TAV_LoadRGBA32Layer_BAD(image.data(), 0, 3, 8, 8, 1);
    TAV_LoadRGBA32Layer_BAD(image.data(), 0, 77, kCanvasWidth, kCanvasHeight, 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), dest));

    // Into the current layer: cleared first, so where the image is transparent the layer is empty.
    TAV_SetLayerOptions(3, 1, 0, 100, "Normal");
    TAV_SetLayer(3);
    TAV_LoadRGBA32Layer_BAD(image.data(), 0, 3, kCanvasWidth, kCanvasHeight, 0);
    EXPECT_EQ(Get(dest, 0, 0), (Pixel{0x7700, 0x3400, 0x5600, 0xFF00}));
    EXPECT_EQ(Get(dest, 1, 0), (Pixel{0, 0, 0, 0}));
}

TEST_F(MergeTest, BadInputTouchesNothingOutsideItsBuffers)
{
    uint16_t* dest = Make(3);
    Fill(3, {1, 2, 3, 4});
    std::vector<uint16_t> before(dest, dest + kValues);
    // The pairs cover an empty source, an empty destination and slot numbers beyond both ends of
    // the range.
    for (auto [s, d] : {std::pair{2, 3}, std::pair{3, 2}, std::pair{-1, 3}, std::pair{3, 64}, std::pair{500, -7}})
        TAV_MergeLayer(s, d);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), dest));

    // A slot that does not cover the canvas is skipped.
    TAV_CreateLayer(4, 8, 8);
    TAV_SetLayerOptions(4, 1, 0, 100, "Normal");
    // 64 pixels of 8 bytes fill the small slot exactly. Opaque white would be visible in slot 3 if
    // the merge were not skipped.
    std::memset(layers[4].pixels, 0xFF, 8 * 8 * 8);
    TAV_MergeLayer(4, 3);
    TAV_MergeLayer(3, 4);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), dest));

    // Rectangles off the canvas and null buffers; the host buffer is transparent, so merged pixels are copies.
    std::vector<uint16_t> host(4 * 4 * 4, 0x5555);
    for (size_t i = 3; i < host.size(); i += 4)
        host[i] = 0;
    const std::vector<uint16_t> untouched = host;
    TAV_MergeLayerIntoRect(3, host.data(), 500, 500, 4, 4);
    TAV_MergeLayerIntoRect(3, host.data(), -10, -10, 4, 4);
    TAV_MergeLayerIntoRect(3, host.data(), 0, 0, 0, 4);
    // Origin plus size leaves the 32-bit range for INT32_MAX + 4, so clipping has to cope with
    // both extremes without a wrapped sum producing a rectangle inside the canvas.
    TAV_MergeLayerIntoRect(3, host.data(), INT32_MIN, INT32_MIN, 4, 4);
    TAV_MergeLayerIntoRect(3, host.data(), INT32_MAX, INT32_MAX, 4, 4);
    TAV_MergeLayerIntoRect(3, nullptr, 0, 0, 4, 4);
    EXPECT_EQ(host, untouched);
    TAV_MergeLayerIntoRect(3, host.data(), 62, 46, 4, 4); // only the 2 x 2 inside the canvas
    // Host (1, 1) is canvas (63, 47), the last pixel inside. The next two checks look one column
    // and one row beyond it, where the host must stay as it was.
    EXPECT_EQ(Get(host.data(), 1, 1, 16), (Pixel{1, 2, 3, 4}));
    EXPECT_EQ(Get(host.data(), 2, 1, 16), (Pixel{0x5555, 0x5555, 0x5555, 0}));
    EXPECT_EQ(Get(host.data(), 1, 2, 16), (Pixel{0x5555, 0x5555, 0x5555, 0}));
    TAV_MergeRect(nullptr, 0, 0, 4, 4);
    TAV_MergeRect(host.data(), 0, 0, -4, 4);
    // INT32_MAX / 8 + 1 is 268435456 pixels; at 8 bytes each the pitch is 2147483648, one more
    // than an int32_t can hold.
    TAV_MergeRect(host.data(), 0, 0, INT32_MAX / 8 + 1, 1); // pitch would not fit: refused, nothing zeroed
    EXPECT_EQ(Get(host.data(), 2, 1, 16), (Pixel{0x5555, 0x5555, 0x5555, 0}));
    TAV_Merge(nullptr);
    TAV_MergeLayerInto(3, nullptr);

    // A mode number outside 0 .. 41 in a record merges as Normal.
    uint16_t* source = Make(2);
    Put(source, 0, 0, {0xAAAA, 0xBBBB, 0xCCCC, 0xFF00});
    // Written into the record directly, since TAV_SetLayerOptions takes a name and could not store
    // such a number.
    layers[2].mode = 1000;
    TAV_MergeLayer(2, 3);
    EXPECT_EQ(Get(dest, 0, 0), (Pixel{0xAAAA, 0xBBBB, 0xCCCC, 0xFF00}));
    layers[2].mode = -3;
    TAV_MergeLayer(2, 3);
}

// Plain TEST instead of the fixture, so no canvas is set up here. One-pixel buffers are enough
// because the calls have nothing to merge.
TEST(MergeWithoutCanvas, EveryExportIsSafe)
{
    uint16_t pixel[4] = {1, 2, 3, 4};
    TAV_MergeLayer(1, 2);
    TAV_MergeLayerIntoRect(1, pixel, 0, 0, 1, 1);
    TAV_MergeLayerInto(1, pixel);
    TAV_Merge(pixel);
    TAV_MergeRect(pixel, 0, 0, 1, 1);
    EXPECT_EQ(pixel[3], 0); // zeroed, nothing merged
    uint8_t image[4] = {1, 2, 3, 4};
    TAV_LoadRGBA32Layer_BAD(image, 0, 1, 1, 1, 1);
    MergeRGBA32IntoLayer(image, pixel, 0, 0, 255, 0);
}

} // namespace

namespace {

// The floating path against values worked out from each mode's formula outside the engine. Pixel A:
// source alpha 26214 (Sa = 0.4) over backdrop alpha 39321 (Da = 0.6), so Da' = 0.4 + 0.6 - 0.24 = 0.76,
// alpha trunc(0.76 x 65535) = 49806, and each channel is trunc(X / 0.76 x 65280). Colours sit one unit
// above quarter steps (48961 = 0.75 x 65280 + 1) so that no result lies on a truncation boundary.
// Darken, red: Sca = 0.75 x 0.4 = 0.3, Dca = 0.1875 x 0.6 = 0.1125; min(Sca Da = 0.18, Dca Sa = 0.045)
// + Rest (Sca x (1 - Da) + Dca x (1 - Sa) = 0.12 + 0.0675) = 0.2325; 0.2325 / 0.76 x 65280 gives 19971.
// Pixel B (Sa = 0.2, Da = 0.8, Da' = 0.84) takes the other branch of the conditional modes.
TEST_F(MergeTest, FloatingPathAgainstHandWorkedPixels)
{
    const Pixel srcA{48961, 16321, 32641, 26214}, dstA{12241, 44881, 28561, 39321};
    const Pixel srcB{65000, 8161, 40801, 13107}, dstB{4081, 8161, 40801, 52428};
    struct Case {
        int32_t mode;
        bool pixelB;
        Pixel want;
    };
    const Case cases[] = {
        {kNormal, false, {31567, 29849, 30708, 49806}},
        {kMultiply, false, {19005, 28238, 24910, 49806}},
        {kScreen, false, {32533, 40478, 35217, 49806}},
        {kDarken, false, {19971, 29849, 29419, 49806}},
        {kDarken, true, {6981, 8161, 40801, 55049}},
        {kLighten, false, {31567, 38868, 30708, 49806}},
        {kLighten, true, {18585, 8161, 40801, 55049}},
        {kDifference, false, {27701, 33714, 21689, 49806}},
        {kNegation, false, {29634, 36935, 30708, 49806}},
        {kExclusion, false, {29634, 36935, 30708, 49806}},
        {kOverlay, false, {21904, 35647, 29420, 49806}},
        {kOverlay, true, {7752, 6995, 41966, 55049}},
        {kHardLight, false, {28346, 31782, 29420, 49806}},
        {kHardLight, true, {18538, 6995, 41966, 55049}},
        {kSoftLight, false, {22502, 36654, 29420, 49806}}, // branches: sqrt, 2 Sca < Sa, sqrt
        {kSoftLight, true, {8788, 7140, 41315, 55049}},    // 8 Dca <= Da, 2 Sca < Sa, sqrt
        {kDodge, false, {31569, 43593, 38439, 49806}},
        {kDodge, true, {18638, 8383, 45463, 55049}},
        {kBurn, false, {16105, 24695, 20400, 49806}},
        {kBurn, true, {6931, 6606, 38003, 55049}},
        {kReflect, false, {31567, 29849, 30708, 49806}},
        {kGlow, false, {31567, 29849, 30708, 49806}},
        {kAdd, false, {26929, 33457, 30193, 65535}},
        {kSubtract, false, {11261, 17789, 14525, 65535}},
        // Texturize: L = 97923 / 195840, t = (L - 0.5) x 0.4, M = mean(D + t); the backdrop alpha stays.
        {kTexturize, false, {15643, 65280, 42843, 39321}},
        {kTexturize2, false, {20402, 65280, 47602, 39321}},
        {kTexturize3, false, dstA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kModeNames[c.mode] << (c.pixelB ? " B" : " A"));
        Pixel s = c.pixelB ? srcB : srcA, d = c.pixelB ? dstB : dstA;
        MergeKernel(s.data(), 0, 0, 1, 1, 4, nullptr, d.data(), 0, 0, 4, c.mode, 0, 256, 0, 0);
        EXPECT_EQ(d, c.want);
    }
}

} // namespace
