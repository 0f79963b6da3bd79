/*
 * Runs named effects through the complete image-process call and compares the 32-bit destination
 * buffer, the layer and the mask with expected values. The fixture holds one picture in three
 * places: a byte image, a layer of 16-bit components and the 32-bit source buffer. An effect loads
 * its result into the layer, so a test that compares several effects in turn puts the picture back
 * between runs. Expected images come from calling the matching filter directly on a copy with the
 * same arguments. The closing tests adjust plain byte buffers and need no canvas.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "brush/texture.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "imaging/adjust.h"
#include "imaging/effects.h"
#include "imaging/filter_test_support.h"
#include "imaging/filters.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"
#include "test_fixture.h"

namespace {

using namespace tav;
using namespace tav::imaging;
using test::kCanvasHeight;
using test::kCanvasWidth;

// Counts pixels, not bytes: the 32-bit buffers and the layer hold four components per pixel, hence
// kPixels * 4 below, while the mask plane holds one value per pixel.
constexpr size_t kPixels = size_t{kCanvasWidth} * kCanvasHeight;

// Pads sliders and flags with zeros to six entries, so a test lists just the leading ones; a
// seventh entry would be copied past the end of the array. The colour 10, 20, 30 has to stay equal
// to the one in FilterOnImage, or the two results are no longer comparable.
int32_t Process(const char* name, std::initializer_list<int32_t> sliders = {}, std::initializer_list<int32_t> flags = {},
                int32_t style1 = 0)
{
    int32_t s[6] = {}, f[6] = {};
    std::copy(sliders.begin(), sliders.end(), s);
    std::copy(flags.begin(), flags.end(), f);
    return TAV_IPLImageProcess(0, name, 1234, s[0], s[1], s[2], s[3], s[4], s[5], style1, 0, f[0], f[1], f[2], f[3],
                               f[4], f[5], 10, 20, 30, nullptr);
}

TEST(EffectTable, HoldsTheNamesInOrder)
{
    std::set<std::string> names;
    for (const Effect& e : kEffects) {
        ASSERT_NE(e.body, nullptr) << e.name;
        names.insert(e.name);
    }
    // A set drops repeats, so a size equal to the table's count shows that no name occurs twice.
    EXPECT_EQ(names.size(), size_t(kEffectCount));
    // The numbers count from 1, while FindEffect returns an index from 0: "Anti Alias" is number
    // 15 and is found at 14.
    struct Case { int32_t number; const char* name; };
    for (const Case& c : {Case{1, "Charcoal"}, Case{15, "Anti Alias"}, Case{36, "Adjust HSL"}, Case{77, "Mask Detail"},
                          Case{91, "Noise Reduction"}, Case{92, "Noise Reduction RGB"}, Case{121, "Reflection"},
                          Case{156, "Backgrounds Material"}, Case{170, "Texturize Bump Utility"},
                          Case{175, "Displacement Bump Utility"}, Case{176, "Lua Filter"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(kEffects[c.number - 1].name, c.name);
        EXPECT_EQ(FindEffect(c.name), c.number - 1);
    }
    // The lookup takes the whole string literally: different case, an extra space, a bare prefix
    // or a longer name gives -1.
    for (const char* bad : {"", "anti alias", "Anti Alias ", " Anti Alias", "Anti", "Emboss 2", "Noise Reduction  "})
        EXPECT_EQ(FindEffect(bad), -1) << "'" << bad << "'";
    EXPECT_EQ(FindEffect(nullptr), -1);
}

// Gives a test layer 1 filled from image, plus both 32-bit working buffers. A change to image
// reaches the layer and the source buffer through SetPicture; Restore alone would reload the old
// layerPixels beside the new source.
class EffectFrame : public test::CanvasTest {
protected:
    test::Image image{kCanvasWidth, kCanvasHeight};
    std::vector<uint16_t> layerPixels;
    // The layer and the source back to the test picture (effects load their result into the layer).
    void Restore()
    {
        TAV_SetLayerData(layerPixels.data(), 1);
        TAV_IPLSetSrcBuffer32(image.px.data());
    }
    // Makes the current test picture the layer's and the source's content.
    void SetPicture()
    {
        // The byte becomes the high half of the 16-bit component: 102 is stored as 0x6600 and 255
        // as 0xFF00, not 0xFFFF.
        for (size_t i = 0; i < layerPixels.size(); ++i)
            layerPixels[i] = uint16_t(image.px[i] << 8);
        Restore();
    }
    void SetUp() override
    {
        test::CanvasTest::SetUp();
        image = test::SoftImage(kCanvasWidth, kCanvasHeight, 21);
        for (size_t i = 3; i < image.px.size(); i += 4)
            image.px[i] = 255; // opaque: the premultiply filters leave it as it is
        ASSERT_NE(TAV_CreateLayer(1, kCanvasWidth, kCanvasHeight), 0);
        layerPixels.resize(kPixels * 4);
        for (size_t i = 0; i < layerPixels.size(); ++i)
            layerPixels[i] = uint16_t(image.px[i] << 8);
        TAV_SetLayerData(layerPixels.data(), 1);
        TAV_SetLayer(1);
        TAV_IPLAllocSrcBuffer32();
        TAV_IPLAllocDstBuffer32();
        TAV_IPLSetSrcBuffer32(image.px.data()); // the same as a refresh from the layer
    }
    void TearDown() override
    {
        // Released before the base class tears down, the reverse of the order in SetUp.
        FreeWorkingBuffers();
        test::CanvasTest::TearDown();
    }
    // Computes the expected picture by running the filter itself, without the effect table. It
    // works on a copy because a filter may write to its source, as Line Art Cleaner does, and
    // image must survive for Restore.
    test::Image FilterOnImage(const char* filter, std::initializer_list<int32_t> a, std::initializer_list<int32_t> f = {})
    {
        test::Image s = image, d(kCanvasWidth, kCanvasHeight);
        int32_t av[6] = {}, fv[6] = {};
        std::copy(a.begin(), a.end(), av);
        std::copy(f.begin(), f.end(), fv);
        ApplyNamedFilterTo(s.px.data(), d.px.data(), kCanvasWidth, kCanvasHeight, filter, 0, av[0], av[1], av[2], av[3],
                           av[4], av[5], 0, 0, fv[0], fv[1], fv[2], fv[3], fv[4], fv[5], 10, 20, 30);
        return d;
    }
    bool DstEquals(const test::Image& want) const
    {
        return std::memcmp(IPLDstBuffer32.data, want.px.data(), want.px.size()) == 0;
    }
};

TEST_F(EffectFrame, RefusesWithoutBothBuffers)
{
    TAV_IPLFreeDstBuffer32();
    // "Invert" is not an effect name and gives 1 when both buffers exist (see
    // UnknownNamesRunNothing), so the 0 here comes from the missing buffer and not from the name.
    EXPECT_EQ(Process("Invert"), 0);
    TAV_IPLAllocDstBuffer32();
    TAV_IPLFreeSrcBuffer32();
    EXPECT_EQ(Process("Basic Threshold", {500}), 0);
    TAV_IPLAllocSrcBuffer32();
    EXPECT_EQ(Process("Basic Threshold", {500}), 1);
}

TEST_F(EffectFrame, RunsLibraryRowsWithTheFullPassThrough)
{
    // Effect and filter names can differ: Smart Blur is expected to give the bytes of Noise
    // Reduction.
    struct Case { const char* effect; const char* filter; std::initializer_list<int32_t> s, f; };
    const Case cases[] = {
        {"Basic Threshold", "Basic Threshold", {400}, {}},
        {"Smart Blur", "Noise Reduction", {700, 300}, {}},
        {"Noise Reduction", "Noise Reduction", {700, 300}, {}},
        {"Noise Reduction RGB", "Noise Reduction RGB", {700, 300, 200, 900, 1000, 100}, {}},
        {"Anti Alias", "Anti Alias", {300, 600, 950, 900}, {}},
        {"Value Blur", "Value Blur", {300, 700}, {}},
        {"Adaptive Blur", "Adaptive Blur", {900, 400, 600}, {}},
        {"Detail Blur", "Detail Blur", {50}, {}},
        {"Channel", "Channel", {}, {0x101, 0, 0}},
        {"Clamp", "Clamp", {500, 100, 600, 900}, {1, 1, 0, 0}},
        {"Borderize", "Borderize", {100, 300}, {}},
        {"Reflection", "Reflection", {400, 800, 300, 200}, {0, 1}},
        {"Vignette", "Vignette", {100, 900, 300, 200, 200, 700}, {1, 0, 0, 0, 0, 0}},
        {"Fader", "Fader", {100, 900, 300, 800}, {0, 0, 0, 1}},
        {"Fader", "Fader", {100, 900, 300, 800}, {1, 1, 1, 0}},
        {"Hyper Contrast", "Hyper Contrast", {300}, {}},
        {"Adjust Lab", "Adjust Lab", {600, 400, 550}, {}},
        {"Bas Relief", "Bas Relief", {700}, {}},
        {"Line Art Cleaner", "Line Art Cleaner", {500, 300}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        // Overwrites the previous case's result, so an effect that writes nothing cannot pass on
        // leftover bytes.
        std::memset(IPLDstBuffer32.data, 0xEE, kPixels * 4);
        test::Image want = FilterOnImage(c.filter, c.s, c.f);
        // P rows un-premultiply the result (the sweeps may leave alpha just below 255).
        static const std::set<std::string> premultiplied = {"Anti Alias", "Smart Blur", "Adaptive Blur",
                                                            "Detail Blur", "Value Blur", "Noise Reduction",
                                                            "Noise Reduction RGB"};
        if (premultiplied.count(c.effect))
            brush::AdjustRGBA32PostFilter(want.px.data(), kCanvasWidth, kCanvasHeight);
        EXPECT_EQ(Process(c.effect, c.s, c.f), 1);
        EXPECT_TRUE(DstEquals(want));
        Restore();
    }
}

// An unknown or null name still returns 1; that nothing ran shows in the untouched 0xEE marker and
// the unchanged layer. "Invert" belongs in the list because it names a filter but no effect.
TEST_F(EffectFrame, UnknownNamesRunNothing)
{
    std::memset(IPLDstBuffer32.data, 0xEE, kPixels * 4);
    const std::vector<uint16_t> layer(engine::layers[1].pixels, engine::layers[1].pixels + kPixels * 4);
    for (const char* name : {"", "basic threshold", "Basic Threshold ", "Invert", "Grayscale2", "Lua filter"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Process(name, {500}), 1);
        EXPECT_EQ(IPLDstBuffer32.data[0], 0xEE);
    }
    EXPECT_EQ(Process(nullptr, {500}), 1);
    EXPECT_TRUE(std::equal(layer.begin(), layer.end(), engine::layers[1].pixels));
}

// The 24-bit pair and the temporaries last for one call at most: they are gone afterwards even
// when the name matches no effect, while the 32-bit pair stays for the next call. Slot 3 stands in
// for the other temporaries.
TEST_F(EffectFrame, FreesTheTwentyFourBitPairAndTemporaries)
{
    for (const char* name : {"Basic Threshold", "Charcoal", "not an effect"}) {
        SCOPED_TRACE(name);
        TAV_IPLAllocSrcBuffer24();
        TAV_IPLAllocDstBuffer24();
        effectTemporaries[3].Allocate(16);
        ASSERT_TRUE(IPLSrcBuffer24);
        Process(name, {500});
        EXPECT_FALSE(IPLSrcBuffer24);
        EXPECT_FALSE(IPLDstBuffer24);
        EXPECT_FALSE(effectTemporaries[3]);
        EXPECT_TRUE(IPLSrcBuffer32);
        EXPECT_TRUE(IPLDstBuffer32);
    }
}

TEST_F(EffectFrame, WritesTheResultIntoTheLayer)
{
    // Slider 400 is P1 = 0.4: a pixel whose integer mean is at least 0.4 x 255 = 102 turns white, any
    // other black; alpha stays.
    struct Case {
        int32_t x;
        uint8_t r, g, b, a;
        uint16_t want;
    };
    // The channel sums are 306, 305, 305, 307 and 255, so the integer means are 102, 101, 101, 102
    // and 85: both sides of the limit, with equal and with very unequal channels.
    const Case cases[] = {{0, 102, 102, 102, 255, 0xFF00}, {1, 101, 102, 102, 255, 0},
                          {2, 255, 0, 50, 77, 0}, {3, 255, 0, 52, 77, 0xFF00}, {4, 0, 0, 255, 255, 0}};
    for (const Case& c : cases)
        image.set(c.x, 3, c.r, c.g, c.b, c.a);
    // Has to follow the edits to image, since the effect reads the source buffer and not image.
    SetPicture();
    mask::maskActive = 0;
    Process("Basic Threshold", {400});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const uint16_t* px = engine::layers[1].pixels + (3 * kCanvasWidth + c.x) * 4;
        EXPECT_EQ(px[0], c.want);
        EXPECT_EQ(px[2], c.want);
        EXPECT_EQ(px[3], c.a << 8);
    }
    // Checks the remaining pixels by the same rule, on the green component that the loop above
    // leaves out.
    for (size_t p = 0; p < kPixels; ++p) {
        const uint8_t* in = &image.px[p * 4];
        const uint16_t white = (in[0] + in[1] + in[2]) / 3 >= 102 ? 0xFF00 : 0;
        ASSERT_EQ(engine::layers[1].pixels[p * 4 + 1], white) << p;
    }
}

TEST_F(EffectFrame, MaskDetailMarksTheMask)
{
    image.set(10, 10, 255, 0, 0, 255);
    image.set(9, 10, 0, 0, 0, 255);
    image.set(11, 10, 0, 0, 0, 255);
    SetPicture();
    // Starts from a full mask, so the 0 written for a marked pixel can be told from one left
    // alone.
    std::fill(mask::maskPlane.data, mask::maskPlane.data + kPixels, uint16_t{65535});
    // The red pixel differs from both black neighbours by 255, more than trunc(0.9 x 255) = 229,
    // and is marked. The soft gradient around column 30 has no such step and keeps 65535.
    Process("Mask Detail", {900, 1000}); // d = 229, level 0
    EXPECT_EQ(mask::maskPlane.data[10 * kCanvasWidth + 10], 0);
    EXPECT_EQ(mask::maskPlane.data[10 * kCanvasWidth + 30], 65535);
}

// A null buffer returns 0; otherwise the tests here see the width come back, 2 even for a height
// of 0, where no pixel is touched.
TEST(BufferAdjust, BadInputAndTheMemoAgree)
{
    EXPECT_EQ(TAV_ProcessBuffer_HSLAdjust(nullptr, 4, 4, 10, 10, 10), 0);
    uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(TAV_ProcessBuffer_HSVAdjust(px, 2, 0, 10, 10, 10), 2);
    EXPECT_EQ(px[0], 1);
    test::Image in = test::RandomImage(40, 30, 8);
    for (int i = 0; i < 40; ++i) // repeated colours exercise the memo
        std::memcpy(in.at(i, 1), in.at(0, 0), 4);
    for (bool hsv : {false, true}) {
        SCOPED_TRACE(hsv);
        test::Image fast = in, direct = in;
        auto run = hsv ? TAV_ProcessBuffer_HSVAdjust : TAV_ProcessBuffer_HSLAdjust;
        EXPECT_EQ(run(fast.px.data(), 40, 30, 33, 20, -15), 40);
        // The switch is global, so it has to be true again before the next test. No ASSERT may
        // come between the two assignments, because it would return early and leave the switch
        // off.
        filterFastPaths = false;
        run(direct.px.data(), 40, 30, 33, 20, -15);
        filterFastPaths = true;
        EXPECT_TRUE(fast.px == direct.px);
        for (size_t i = 3; i < in.px.size(); i += 4)
            ASSERT_EQ(fast.px[i], in.px[i]);
    }
}

// The same saturation of +50 on a grey pixel gives a red tint under HSL at hue 0, but leaves the
// three channels equal under HSV.
TEST(BufferAdjust, GreysUnderHSLAndHSV)
{
    uint8_t grey[4] = {100, 100, 100, 50};
    uint8_t hsl[4], hsv[4];
    std::memcpy(hsl, grey, 4);
    std::memcpy(hsv, grey, 4);
    TAV_ProcessBuffer_HSLAdjust(hsl, 1, 1, 0, 50, 0);
    TAV_ProcessBuffer_HSVAdjust(hsv, 1, 1, 0, 50, 0);
    EXPECT_GT(hsl[0], hsl[1]); // tinted toward red
    EXPECT_EQ(hsv[0], hsv[1]);
    EXPECT_EQ(hsv[1], hsv[2]);
    // Full lightness ends in white whatever hue and saturation ask for; alpha 50 is not part of
    // the adjustment.
    TAV_ProcessBuffer_HSLAdjust(grey, 1, 1, 77, -20, 100);
    EXPECT_EQ(grey[0], 255);
    EXPECT_EQ(grey[2], 255);
    EXPECT_EQ(grey[3], 50);
}

} // namespace
