// The imaging-library rows of the named-effect table: each row runs its call with the values derived
// from the controls, in its pattern (premultiplied, in place, 24-bit), and loads through the selection.
#include "bindings/imaging_library.h"
#include "bindings/pattern_library.h"
#include "brush/texture.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "imaging/effects.h"
#include "imaging/effects_rows.h"
#include "imaging/filter_test_support.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"
#include "test_fixture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using namespace tav;
using namespace tav::bindings;
using namespace tav::imaging;
using test::kCanvasHeight;
using test::kCanvasWidth;

// Canvas size and the row lengths in bytes: W4 for RGBA32 rows, W3 for packed RGB24 rows, both
// without padding. Expected arguments in the tables below are worked out for 64 x 48, so a change
// of canvas size means deriving them again. For example, the Offset slider 750 gives 64 x 0.75 x 2
// - 64 = 32.
constexpr int32_t W = kCanvasWidth, H = kCanvasHeight, W4 = W * 4, W3 = W * 3;
// The product is taken in size_t because the braces widen W before the multiplication. It counts
// pixels, not bytes, so buffers multiply it by 4 or 3.
constexpr size_t kPixels = size_t{W} * H;

// One set of host controls for a table row. Sliders are in tenths, so {735} means the amount 73.5.
// Entries left out reach the effect as 0. Neither list may hold more than six values, because
// Process copies them into arrays of six without checking the length.
struct Controls {
    std::vector<int32_t> s, f;
    int32_t style1 = 0, style2 = 0;
    // Not explicit, and every parameter has a default, so a table row can write just {{735}},
    // {{500}, {1}} or {} and name nothing it leaves at zero.
    Controls(std::vector<int32_t> sliders = {}, std::vector<int32_t> flags = {}, int32_t st1 = 0, int32_t st2 = 0)
        : s(std::move(sliders)), f(std::move(flags)), style1(st1), style2(st2)
    {
    }
};

// Runs a named effect the way the host does, through the public entry point, and returns its
// result. Values outside Controls are fixed: 1234, which returns as value 3 in many generator
// cases, and the colour 10, 20, 30, which returns as 10 + 256 * 20 + 65536 * 30 in the transform
// and noise cases. Expected calls must use the same numbers.
int32_t Process(const char* name, const Controls& c)
{
    // Zero-filled first, so controls that a case does not list are defined zeros and not leftovers
    // from the stack.
    int32_t s[6] = {}, f[6] = {};
    std::copy(c.s.begin(), c.s.end(), s);
    std::copy(c.f.begin(), c.f.end(), f);
    return TAV_IPLImageProcess(0, name, 1234, s[0], s[1], s[2], s[3], s[4], s[5], c.style1, c.style2, f[0], f[1], f[2],
                               f[3], f[4], f[5], 10, 20, 30, nullptr);
}

// Fixture for comparing a named effect with a direct call of the library function behind it. Layer
// 1 and the 32-bit source buffer both start from the same picture, so a test can compute the
// expected result from `image` alone and then look at what the effect wrote into the layer.
class EffectRows : public test::CanvasTest {
protected:
    // The picture in 8 bits per channel, RGBA. Tests may change or replace it, but the layer and
    // the source buffer see that only after the next Restore().
    test::Image image{W, H};
    // The 16-bit data last given to layer 1. It stays untouched while an effect runs, so "nothing
    // was loaded" is checked by comparing the layer with it.
    std::vector<uint16_t> layerPixels;
    // The order matters: the layer has to exist before it is selected, and the source buffer has
    // to be allocated before Restore() copies the picture into it. The mask is switched off so
    // that loads reach the whole layer; the tests about selection switch it on themselves.
    void SetUp() override
    {
        test::CanvasTest::SetUp();
        image = test::SoftImage(W, H, 5);
        // A fatal failure here makes GoogleTest skip the test body, so no test goes on to read the
        // pixels of a layer that was not created.
        ASSERT_NE(TAV_CreateLayer(1, W, H), 0);
        TAV_SetLayer(1);
        mask::maskActive = 0;
        TAV_IPLAllocSrcBuffer32();
        TAV_IPLAllocDstBuffer32();
        Restore();
    }
    // Undoes SetUp in reverse: the working buffers allocated here go first, then the base
    // fixture's own state.
    void TearDown() override
    {
        FreeWorkingBuffers();
        test::CanvasTest::TearDown();
    }
    // Layer and source back to the test picture.
    void Restore()
    {
        // Widens each byte into the high half of a 16-bit channel: 0x80 becomes 0x8000. The low
        // byte is 0, so shifting right by 8 in the checks gives back the exact byte.
        layerPixels.resize(kPixels * 4);
        for (size_t i = 0; i < layerPixels.size(); ++i)
            layerPixels[i] = uint16_t(image.px[i] << 8);
        TAV_SetLayerData(layerPixels.data(), 1);
        // The source buffer is filled as well as the layer, because some rows read it as the host
        // left it and do not refresh it from the layer.
        TAV_IPLSetSrcBuffer32(image.px.data());
    }
    // Points at the live pixels of layer 1, not at a copy. It goes through the layer table and not
    // through the current layer, so it still works in the test that sets currentLayer to null.
    const uint16_t* Layer() const { return engine::layers[1].pixels; }
    // The layer's high bytes equal the RGBA32 image (the plain load clears pixels of alpha 0).
    ::testing::AssertionResult LayerIs(const std::vector<uint8_t>& want) const
    {
        // Index i | 3 is the alpha byte of the pixel that byte i belongs to: bytes 4 to 7 all look
        // at byte 7. Where that alpha is 0 the expected value becomes 0, so colour left by a
        // library call in a fully transparent pixel does not count as a difference.
        for (size_t i = 0; i < kPixels * 4; ++i)
            if (Layer()[i] >> 8 != (want[i | 3] ? want[i] : 0))
                return ::testing::AssertionFailure() << "byte " << i << ": " << (Layer()[i] >> 8) << " != " << int(want[i]);
        return ::testing::AssertionSuccess();
    }
    // The layer's colour equals the RGB24 image and its alpha the test picture's.
    ::testing::AssertionResult LayerColourIs(const std::vector<uint8_t>& want24) const
    {
        // Unlike LayerIs, colour is compared in transparent pixels too, since the 24-bit load is
        // expected to write colour whatever the alpha is. Alpha is compared in all 16 bits with
        // the data that was loaded, so even a change in its low byte is reported.
        for (size_t p = 0; p < kPixels; ++p) {
            for (size_t c = 0; c < 3; ++c)
                if (Layer()[p * 4 + c] >> 8 != want24[p * 3 + c])
                    return ::testing::AssertionFailure() << "pixel " << p << " channel " << c << ": "
                                                         << (Layer()[p * 4 + c] >> 8) << " != " << int(want24[p * 3 + c]);
            if (Layer()[p * 4 + 3] != layerPixels[p * 4 + 3])
                return ::testing::AssertionFailure() << "alpha of pixel " << p << " changed";
        }
        return ::testing::AssertionSuccess();
    }
    // The picture without its alpha, packed three bytes to a pixel with rows of W3 bytes. This is
    // the input that the 24-bit calls expect.
    std::vector<uint8_t> Rgb24() const
    {
        std::vector<uint8_t> rgb(kPixels * 3);
        for (size_t p = 0; p < kPixels; ++p)
            for (size_t c = 0; c < 3; ++c)
                rgb[p * 3 + c] = image.px[p * 4 + c];
        return rgb;
    }
};

// ---- 32-bit rows ----------------------------------------------------------------------------------

using Call32 = std::function<int32_t(uint8_t* src, uint8_t* dst)>;
// Says how a row prepares its input and where its result ends up. The two premultiplied frames run
// the pre-filter before the call and the post-filter after it. The two in-place frames leave the
// result in the source, the others in the destination. kSourceAsLeft also reads the source buffer
// without refreshing it from the layer.
enum class Frame { kPremultiplied, kInPlace, kSourceAsLeft, kPremultipliedInPlace };

// Each case gets its expected picture from a direct library call with arguments written out by
// hand, then runs the row by name and compares the layer. The derivation from slider to argument
// is therefore checked through the pixels. Cases with odd flags such as 0x100 show that a flag
// counts by its low byte: 0x100 acts as off in Gaussian Blur and Deinterlace, and 0x101 acts as on
// in Add Gaussian Noise.
TEST_F(EffectRows, ThirtyTwoBitRowsRunTheirCallInTheirFrame)
{
    struct Case {
        const char* name;
        Controls controls;
        Frame frame;
        // The call gets both buffers; in-place rows ignore the second. It must return non-zero,
        // otherwise the test stops before the row itself is run.
        Call32 call;
        Call32 otherRounding = {}; // the call with a nearby choice (2.56 for 2.55, rounding for truncation)
    };
    // Expected arguments are worked out by hand from the controls, at values where the rounding
    // choices part: slider 735 is the amount 73.5.
    const Case cases[] = {
        {"Blur", {{735}}, Frame::kPremultiplied, // trunc(73.5)
         [](uint8_t* s, uint8_t* d) { return IS3BlurImage(s, W, H, 4, W4, d, W4, 73, 15); },
         [](uint8_t* s, uint8_t* d) { return IS3BlurImage(s, W, H, 4, W4, d, W4, 74, 15); }},
        {"Blur More", {{375, 640}}, Frame::kPremultiplied, // trunc(37.5 x 0.2) = 7
         [](uint8_t* s, uint8_t* d) { return ISE40_BlurImage(s, W, H, d, 4, W4, W4, 7, 0.64f, 15); }},
        {"Gaussian Blur", {{0}}, Frame::kPremultiplied,
         [](uint8_t* s, uint8_t* d) { return IS40_GaussianBlurImage(s, W, H, 4, W4, d, W4, 0.6f, 15); }},
        {"Gaussian Blur", {{500}, {1}}, Frame::kPremultiplied,
         [](uint8_t* s, uint8_t* d) { return IS40_GaussianBlurImage(s, W, H, 4, W4, d, W4, 1.6f, 15); }},
        {"Gaussian Blur", {{500}, {0x100}}, Frame::kPremultiplied, // the flag's low byte is 0
         [](uint8_t* s, uint8_t* d) { return IS40_GaussianBlurImage(s, W, H, 4, W4, d, W4, 20.6f, 15); }},
        {"Gaussian Blur", {{0}, {1}}, Frame::kPremultiplied,
         [](uint8_t* s, uint8_t* d) { return IS40_GaussianBlurImage(s, W, H, 4, W4, d, W4, 0.0f, 15); }},
        {"Motion Blur", {{750, 400, 125}}, Frame::kPremultiplied, // 75 x 3.6 - 180 = 90; trunc(12.5)
         [](uint8_t* s, uint8_t* d) { return ISE3MotionBlur(s, W, H, W4, d, W4, 4, 90.0f, 8.0f, 12, 0); }},
        {"Radial Blur", {{400, 95}}, Frame::kPremultiplied,
         [](uint8_t* s, uint8_t* d) { return ISE3MotionBlur(s, W, H, W4, d, W4, 4, 0, 8.0f, 9, 1); }},
        {"Zoom Blur", {{400, 95}}, Frame::kPremultiplied,
         [](uint8_t* s, uint8_t* d) { return ISE3MotionBlur(s, W, H, W4, d, W4, 4, 0, 8.0f, 9, 2); }},
        {"Brightness and Contrast", {{600, 700}}, Frame::kInPlace,
         [](uint8_t* s, uint8_t*) { return IS3AdjustBrightnessContrast(s, W, H, 4, W4, 0.2, 0.4, 1); }},
        {"Contrast Mask", {{360}, {1}}, Frame::kInPlace,
         [](uint8_t* s, uint8_t*) { return ISE40_ContrastMaskImage(s, W, H, 4, W4, 1, 4.0, 0); }},
        {"Gamma", {{300}}, Frame::kInPlace, [](uint8_t* s, uint8_t*) { return IS3AdjustGamma(s, W, H, 4, W4, 0.6, 0); }},
        {"Histogram Equalize", {{500, 900}}, Frame::kInPlace, // 50 x 2.559 = 127.95, 90 x 2.559 = 230.31
         [](uint8_t* s, uint8_t*) { return IS40_BrightnessHistogramEqualizeImage(s, W, H, 4, W4, 127, 230, 15); },
         [](uint8_t* s, uint8_t*) { return IS40_BrightnessHistogramEqualizeImage(s, W, H, 4, W4, 128, 230, 15); }},
        {"Histogram Stretch", {{50, 30}}, Frame::kInPlace,
         [](uint8_t* s, uint8_t*) { return IS40_BrightnessHistogramStretchImage(s, W, H, 4, W4, 5.0, 3.0, 0, 0); }},
        {"Histogram Equalize PHASED OUT", {{100, 900}}, Frame::kInPlace,
         [](uint8_t* s, uint8_t*) { return IS40_HistogramEqualizeImage(s, W, H, 4, W4, 25, 230, 15); }},
        {"Histogram Stretch PHASED OUT", {{50, 30}}, Frame::kInPlace,
         [](uint8_t* s, uint8_t*) { return IS40_HistogramStretchImage(s, W, H, 4, W4, 5.0, 3.0, 0, 15); }},
        {"Brightness Histogram Stretch HSL", {{50, 30}}, Frame::kInPlace,
         [](uint8_t* s, uint8_t*) { return IS3BrightnessHistogramStretchImageInHSL(s, W, H, 4, W4, 5.0, 3.0, 0); }},
        {"Adjust Color Balance", {{700, 295, 510, 900}, {1, 0, 1}}, Frame::kInPlace, // trunc(29.5 - 50) = -20
         [](uint8_t* s, uint8_t*) { return ISE40_AdjustImageColorBalance(s, W, H, 4, W4, 20, -20, 1, 0, 0, 0, 20, -20, 1, 40, 0); }},
        {"Duotone", {{1000, 500, 205}}, Frame::kInPlace,
         [](uint8_t* s, uint8_t*) { return ISE3DuotoneImage(s, W, H, 4, W4, 100 + 256 * 50 + 65536 * 20, 0); }},
        {"Hyper Saturation", {{800}}, Frame::kInPlace,
         [](uint8_t* s, uint8_t*) { return IS3ModifyImageSaturation(s, W, H, 4, W4, 6.4); }},
        {"Threshold", {{395, 805}}, Frame::kInPlace, // 39.5 x 2.55 = 100.725, 80.5 x 2.55 = 205.275
         [](uint8_t* s, uint8_t*) { return ISE3ThresholdFilter(s, W, H, 4, W4, 100, 205, 15); },
         [](uint8_t* s, uint8_t*) { return ISE3ThresholdFilter(s, W, H, 4, W4, 101, 206, 15); }},
        {"Tint", {{245}}, Frame::kInPlace, // 24.5 x 3.6 - 180 = -91.8
         [](uint8_t* s, uint8_t*) { return ISE3AdjustTint(s, W, H, 4, W4, -91, 0); },
         [](uint8_t* s, uint8_t*) { return ISE3AdjustTint(s, W, H, 4, W4, -92, 0); }},
        {"Horizontal Flip", {}, Frame::kInPlace, [](uint8_t* s, uint8_t*) { return IS3HorizontalFlipImage(s, W, H, 4, W4); }},
        {"Vertical Flip", {}, Frame::kInPlace, [](uint8_t* s, uint8_t*) { return IS3VerticalFlipImage(s, W4, H); }},
        {"Despeckle", {}, Frame::kInPlace, [](uint8_t* s, uint8_t*) { return IS3DespeckleImage(s, W, H, 4, W4, 7); }},
        {"Add Gaussian Noise", {{46}, {0x101}}, Frame::kInPlace, // float(4.6) x 200 = 919.99998
         [](uint8_t* s, uint8_t*) { return ISE3AddGaussianNoise(s, W, H, 4, W4, 919, 0, 0, 1, 7); },
         [](uint8_t* s, uint8_t*) { return ISE3AddGaussianNoise(s, W, H, 4, W4, 920, 0, 0, 1, 7); }},
        {"Add Negative Exponential Noise", {{45}}, Frame::kInPlace,
         [](uint8_t* s, uint8_t*) { return ISE3AddNegativeExpNoise(s, W, H, 4, W4, 900, 0, 7); }},
        {"Add Rayleigh Noise", {{45}}, Frame::kInPlace,
         [](uint8_t* s, uint8_t*) { return ISE3AddRayleighNoise(s, W, H, 4, W4, 900, 0, 7); }},
        {"Add Uniform Noise", {{45}, {1}}, Frame::kInPlace,
         [](uint8_t* s, uint8_t*) { return ISE3AddUniformNoise(s, W, H, 4, W4, 900, 0, 0, 1, 7); }},
        {"Mosaic", {{130}}, Frame::kPremultipliedInPlace,
         [](uint8_t* s, uint8_t*) { return ISE3MosaicImage(s, W, H, 4, W4, 6); }},
        {"Mosaic", {{10}}, Frame::kPremultipliedInPlace, [](uint8_t* s, uint8_t*) { return ISE3MosaicImage(s, W, H, 4, W4, 1); }},
        {"Arithmetic Mean", {{175}}, Frame::kPremultiplied, // trunc(17.5 x 0.2)
         [](uint8_t* s, uint8_t* d) { return ISE3ArithmeticMeanFilter(s, W, H, d, 4, W4, W4, 3, 15); }},
        {"Geometric Mean", {{150}}, Frame::kSourceAsLeft,
         [](uint8_t* s, uint8_t* d) { return ISE3GeometricMeanFilter(s, W, H, d, 4, W4, W4, 3, 15); }},
        {"Harmonic Mean", {{100}}, Frame::kSourceAsLeft,
         [](uint8_t* s, uint8_t* d) { return ISE3HarmonicMeanFilter(s, W, H, d, 4, W4, W4, 2, 15); }},
        {"Maximum2", {{100}}, Frame::kSourceAsLeft,
         [](uint8_t* s, uint8_t* d) { return ISE3MaximumFilter(s, W, H, d, 4, W4, W4, 2, 15); }},
        {"Minimum2", {{100}}, Frame::kSourceAsLeft,
         [](uint8_t* s, uint8_t* d) { return ISE3MinimumFilter(s, W, H, d, 4, W4, W4, 2, 15); }},
        {"Midpoint", {{100}}, Frame::kPremultiplied,
         [](uint8_t* s, uint8_t* d) { return ISE3MidpointFilter(s, W, H, d, 4, W4, W4, 2, 15); }},
        {"Median", {{100}}, Frame::kSourceAsLeft,
         [](uint8_t* s, uint8_t* d) { return ISE3MedianCutImage(s, W, H, d, 4, W4, W4, 2, 15); }},
        {"Deinterlace", {{}, {0x100}}, Frame::kInPlace, [](uint8_t* s, uint8_t*) { return IS3Deinterlace(s, W, H, 4, W4, 5); }},
        {"Deinterlace", {{}, {2}}, Frame::kInPlace, [](uint8_t* s, uint8_t*) { return IS3Deinterlace(s, W, H, 4, W4, 1); }},
    };
    // The cases share one layer and one source buffer, so both are put back at the start of each
    // round. Otherwise a case would work on the output of the one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        std::vector<uint8_t> src = image.px, dst(kPixels * 4);
        // The expected call needs the same input as the row: colour multiplied by alpha for the
        // premultiplied frames, the plain picture for the other two.
        if (c.frame == Frame::kPremultiplied || c.frame == Frame::kPremultipliedInPlace)
            brush::AdjustRGBA32PreFilter(src.data(), W, H);
        // Copied after the pre-filter but before the call, since an in-place call overwrites src
        // and the alternative has to start from the same input.
        std::vector<uint8_t> other = src, otherDst = dst;
        ASSERT_NE(c.call(src.data(), dst.data()), 0);
        // Both buffers are compared, because the result may lie in either of them depending on the
        // frame. If the neighbouring argument gave the same picture, the case would pass with the
        // wrong rounding and prove nothing. For Blur at 73.5 this tells 73 from 74.
        if (c.otherRounding) { // the case can tell the two choices apart
            c.otherRounding(other.data(), otherDst.data());
            EXPECT_TRUE(other != src || otherDst != dst) << "the nearby value gives the same picture";
        }
        // Picks the buffer the call wrote to. A new frame has to be added to this choice and to
        // the two premultiply conditions, or the comparison would use the wrong buffer.
        std::vector<uint8_t>& result = c.frame == Frame::kPremultiplied || c.frame == Frame::kSourceAsLeft ? dst : src;
        if (c.frame == Frame::kPremultiplied || c.frame == Frame::kPremultipliedInPlace)
            brush::AdjustRGBA32PostFilter(result.data(), W, H);
        // Source-as-left rows read the source as the host left it, not the layer.
        if (c.frame == Frame::kSourceAsLeft)
            for (size_t i = 0; i < layerPixels.size(); ++i)
                engine::layers[1].pixels[i] = 0x1234;
        // Runs on the layer and source as Restore() left them, apart from the source-as-left rows.
        // Their layer has just been overwritten, so a row that refreshed its source from the layer
        // would give a different picture.
        EXPECT_EQ(Process(c.name, c.controls), 1);
        EXPECT_TRUE(LayerIs(result));
    }
}

// Calls the effect body directly, past the name table, because by name the recipe for the other
// styles would run as well.
TEST_F(EffectRows, ContrastMaskWithAStyleIsNotThisRow)
{
    // The row's other styles run the recipe body; this body alone leaves them alone.
    EffectArgs a;
    a.style1 = 1;
    // EffectArgs holds amounts, not host sliders: 50.0 here corresponds to a slider of 500 in
    // Process.
    a.amount[0] = 50.0f;
    ContrastMaskEffect(a);
    EXPECT_TRUE(std::equal(layerPixels.begin(), layerPixels.end(), Layer()));
}

// Checks that a load respects the mask whichever path produced the pixels. The unselected half
// must stay identical in all 16 bits, and the selected half must visibly change, so an effect that
// loads nothing does not pass.
TEST_F(EffectRows, RowsLoadThroughTheSelection)
{
    // One row of each frame: in place, premultiplied, 24-bit, transform, script effect, generator.
    const std::pair<const char*, Controls> rows[] = {
        {"Tint", {{750}}}, {"Blur", {{900}}}, {"Sharpen", {{900}}}, {"Spin", {{800, 900, 500, 500}}},
        {"Colorize", {{300, 900, 500}}}, {"Plasma", {{500}, {1}, 1}}};
    for (const auto& [name, controls] : rows) {
        SCOPED_TRACE(name);
        Restore();
        mask::maskActive = 1;
        // Columns 0 to 31 get 0 and are protected; columns 32 to 63 get 65535 and take the full
        // result.
        for (size_t p = 0; p < kPixels; ++p)
            mask::maskPlane.data[p] = (p % W) < W / 2 ? 0 : 65535;
        Process(name, controls);
        size_t changed = 0;
        for (size_t p = 0; p < kPixels; ++p)
            for (size_t c = 0; c < 4; ++c) {
                if ((p % W) < W / 2)
                    ASSERT_EQ(Layer()[p * 4 + c], layerPixels[p * 4 + c]) << p;
                else
                    changed += Layer()[p * 4 + c] != layerPixels[p * 4 + c];
            }
        // The selected half has 1536 pixels, or 6144 channel values, and more than 768 of them
        // must differ. The bound is loose on purpose, since some of these rows leave alpha or part
        // of the picture as it was.
        EXPECT_GT(changed, kPixels / 4);
    }
}

// Uses the slider value that succeeds in the table above, so the simulated allocation failure is
// what makes the difference here.
TEST_F(EffectRows, AFailedCallSkipsTheLoad)
{
    // A canvas-sized plane cannot be allocated: the geometric mean's working plane fails, the filter
    // reports failure and nothing is loaded.
    allocationsUntilFailure = 0;
    Process("Geometric Mean", {{150}});
    // Set back to -1 right after the call, so that the failure hits the effect under test and not
    // the allocations of later steps.
    allocationsUntilFailure = -1;
    EXPECT_TRUE(std::equal(layerPixels.begin(), layerPixels.end(), Layer()));
}

// This row writes its result into the mask plane and must not touch the layer, so both are
// checked. One row of known colour gives a certain match, and the rest of the picture serves as
// the counterexample.
TEST_F(EffectRows, MaskGenerateHSLMarksTheMaskOnly)
{
    for (int32_t x = 0; x < W; ++x)
        image.set(x, 0, 255, 0, 0, 255);
    // Needed because the red line was drawn into `image` alone. This copies it to the layer and
    // the source, and refreshes layerPixels, which the last check compares against.
    Restore();
    // The plane starts fully selected, so a marked pixel shows as a drop from 65535 to 0, and an
    // unmarked one keeps its value.
    std::fill(mask::maskPlane.data, mask::maskPlane.data + kPixels, uint16_t{65535});
    Process("Mask Generate HSL", {{0, 50, 1000, 50, 500, 50}}); // pure red, tolerance 0.05; strength 255
    // Pixel (5, 0) lies on the red line and matches the chosen colour; pixel (5, 5), checked next,
    // lies in the ordinary picture and must not match.
    EXPECT_EQ(mask::maskPlane.data[5], 0);
    EXPECT_EQ(mask::maskPlane.data[5 * W + 5], 65535);
    EXPECT_TRUE(std::equal(layerPixels.begin(), layerPixels.end(), Layer()));
}

// ---- 24-bit rows ----------------------------------------------------------------------------------

using Call24 = std::function<int32_t(std::vector<uint8_t>& src24, std::vector<uint8_t>& dst24, const test::Image& rgba)>;

// These rows work on an RGB24 copy, so the load may change colour but has to leave alpha exactly
// as it was. The expected colour again comes from direct library calls, some of them chained: to a
// grey plane, through a filter, and back to three channels.
TEST_F(EffectRows, TwentyFourBitRowsChangeColourOnly)
{
    struct Case {
        const char* name;
        Controls controls;
        // True when the call leaves its result in src24. Set wrongly, the test would compare the
        // layer with the untouched input or with a zeroed buffer.
        bool inPlace;
        // Gets the 32-bit picture as well, because Grayscale and Fingerprint take their grey from
        // RGBA, while Emboss and Edge2 take it from the 24-bit copy.
        Call24 call;
    };
    // Makes the 8-bit grey plane. The bytes per pixel also set the row length, W * bpp, so the
    // same helper serves RGBA32 (4) and RGB24 (3) input.
    const auto grey = [](const uint8_t* px, int32_t bpp, std::vector<uint8_t>& plane) {
        plane.resize(kPixels);
        return IS3ImageToGrayScale8Bit(px, W, H, bpp, W * bpp, plane.data(), W);
    };
    // Passes one plane as all three channels, which gives a neutral grey RGB24 picture with R = G
    // = B.
    const auto planeTo24 = [](const std::vector<uint8_t>& plane, std::vector<uint8_t>& d) {
        return IS3CombineImageChannels(plane.data(), plane.data(), plane.data(), W, H, 3, W, d.data(), W3);
    };
    const Case cases[] = {
        {"Oil Paint", {{300, 500}, {1, 1}}, false,
         [](auto& s, auto& d, auto&) { return ISE3OilPaintRGB(s.data(), W, H, W3, d.data(), W3, 5, 127, 3); }},
        {"Stipple", {{600}, {}, 1, 7}, false,
         [](auto& s, auto& d, auto&) { return ISE3Stipple(s.data(), W, H, W3, d.data(), W3, 60, 1, 7); }},
        {"Surface Blur", {{160, 200}}, false,
         [](auto& s, auto& d, auto&) { return ISE40_BilateralFilterImage(s.data(), W, H, W3, 3, d.data(), W3, 3, 0, 5.0, 135); }},
        {"Noise Reduction 2", {{30, 1}, {1}}, false,
         [](auto& s, auto& d, auto&) { return ISE40_BilateralFilterImage(s.data(), W, H, W3, 3, d.data(), W3, 3, 0, 0.1, 135); }},
        {"Grayscale", {}, false,
         [&](auto&, auto& d, auto& rgba) {
             std::vector<uint8_t> plane;
             return grey(rgba.px.data(), 4, plane) && planeTo24(plane, d);
         }},
        {"Negative", {}, true, [](auto& s, auto&, auto&) { return ISE3InvertImage(s.data(), W, H, 3, W3, 0); }},
        {"Posterize", {}, true, [](auto& s, auto&, auto&) { return ISE3PosterizeRGB(s.data(), W, H, W3, 0); }},
        {"Solarize", {}, true, [](auto& s, auto&, auto&) { return ISE3SolarizeImage(s.data(), W, H, 3, W3, 0); }},
        {"Watercolor Tint", {{700}, {0, 1}}, false,
         [](auto& s, auto& d, auto&) { return ISE3WatercolorTintRGB(s.data(), W, H, W3, d.data(), W3, 0.7f, 2); }},
        {"Dust and Scratches", {{15, 400, 800}}, false, // 255 - 40 x 2.559 = 152.64
         [](auto& s, auto& d, auto&) { return ISE3DustAndScratches(s.data(), W, H, d.data(), 3, W3, W3, 2, 152, 0.8f, 7); }},
        {"Halftone", {{150}, {1}}, true, [](auto& s, auto&, auto&) { return ISE3HalftoneImage(s.data(), W, H, 3, W3, 7, 1); }},
        {"Color Noise", {{400}}, true,
         [](auto& s, auto&, auto&) { return ISE3GenerateColoredNoise(s.data(), W, H, W3, 10 + 256 * 20 + 65536 * 30, 40, 0); }},
        {"Hugo Noise", {{500, 300, 400}}, false,
         [&](auto&, auto& d, auto&) {
             // The noise is generated into a plane of its own and does not depend on the picture,
             // so both source arguments go unused here.
             std::vector<uint8_t> plane(kPixels);
             return ISE3GenerateHugoNoise(plane.data(), W, H, W, 4, 7.0f, 0.6f) &&
                    planeTo24(plane, d);
         }},
        {"Perlin Noise", {{300}}, false,
         [&](auto&, auto& d, auto&) {
             std::vector<uint8_t> plane(kPixels);
             return ISE3GeneratePerlinNoise(plane.data(), W, H, W, 0.7f) && planeTo24(plane, d);
         }},
        {"Sharpen", {{455}}, false, // trunc(45.5)
         [](auto& s, auto& d, auto&) { return IS3SharpenImage(s.data(), W, H, 3, W3, d.data(), W3, 45, 7); }},
        {"Sharpen More", {{350, 700}}, false, // trunc(35 x 0.1) = 3
         [](auto& s, auto& d, auto&) { return ISE3SharpenImage(s.data(), W, H, d.data(), 3, W3, W3, 3, 0.7f, 7); }},
        {"Unsharp Mask", {{100, 800, 500, 250}}, false,
         [](auto& s, auto& d, auto&) {
             // The fourth slider sets the number of passes: 250 gives two, while 95, in the next
             // case, gives one.
             for (int pass = 0; pass < 2; ++pass) {
                 if (!IS3UnsharpMaskImage(s.data(), W, H, 3, W3, d.data(), W3, 25, 0.8f, 2.2f, 7))
                     return 0;
                 // The second pass has to sharpen the result of the first, so the output becomes
                 // the new input. After the last pass the result is still in d, which is why the
                 // case is not marked in place.
                 s = d;
             }
             return 1;
         }},
        {"Unsharp Mask", {{100, 800, 500, 95}}, false,
         [](auto& s, auto& d, auto&) {
             return IS3UnsharpMaskImage(s.data(), W, H, 3, W3, d.data(), W3, 25, 0.8f, 2.2f, 7);
         }},
        {"Halftone", {{10}}, true, [](auto& s, auto&, auto&) { return ISE3HalftoneImage(s.data(), W, H, 3, W3, 1, 0); }},
        {"Bevel", {{400, 1000, 500, 300, 200, 100}}, true,
         [](auto& s, auto&, auto&) { return ISE3ShadeBevelEdge(s.data(), W, H, W3, 40, 3, 0, 255, 127, 76, 51, 50); }},
        {"Bevel", {{400, 1000, 500, 300, 200, 100}, {1}}, true,
         [](auto& s, auto&, auto&) { return ISE3ShadeBevelEdge(s.data(), W, H, W3, 9, 3, 0, 255, 127, 76, 51, 50); }},
        {"Crackle", {{800}, {1}, 2}, false,
         [](auto& s, auto& d, auto&) { return ISE3CrackleRGB(s.data(), W, H, W3, d.data(), W3, 2, 80, 1); }},
        {"Emboss", {{250, 400, 600}}, false,
         [&](auto& s, auto& d, auto&) {
             // The relief comes from the grey plane and the colour from the 24-bit source. The
             // angles use 3.14 and not a finer pi: 25 / 100 x 2 x 3.14 = 1.57 and 40 / 100 x 3.14
             // = 1.256. The depth is half of the amount 60.
             std::vector<uint8_t> plane;
             return grey(s.data(), 3, plane) &&
                    IS3EmbossRGB(plane.data(), W, H, W, 1.57f, 1.256f, 30, s.data(), W3, d.data(), W3);
         }},
        {"Fingerprint", {{500, 300}, {1}}, false,
         [&](auto&, auto& d, auto& rgba) {
             // Two planes, because the filter reads the grey one while it writes the other.
             std::vector<uint8_t> plane, out(kPixels);
             return grey(rgba.px.data(), 4, plane) && ISE3Fingerprint(plane.data(), W, H, W, out.data(), W, 50, 3, 1) &&
                    planeTo24(out, d);
         }},
        {"Gausy", {{500, 600, 100}, {}, 1}, false,
         [](auto& s, auto& d, auto&) {
             return ISE3GauzyRGB(s.data(), W, H, W3, d.data(), W3, 0.5f, 0.6f, 0.1f, 1);
         }},
        {"Scribble", {{700}, {1}, 2}, false,
         [](auto& s, auto& d, auto&) { return ISE3Scribble(s.data(), W, H, d.data(), 2, 1, 70); }},
        {"Edge2", {{300, 500, 700}}, false,
         [&](auto& s, auto& d, auto&) {
             // A chain of three steps: grey, edges, back to RGB24. A step that fails ends the
             // chain with 0, and the assertion on the call then reports it.
             std::vector<uint8_t> plane, out(kPixels);
             return grey(s.data(), 3, plane) &&
                    ISE3CannyEdgeDetector(plane.data(), W, H, out.data(), 1.14f, 0.35f, 0.126f) &&
                    planeTo24(out, d);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        // The input is built from `image` and not read back from the layer, so the expected result
        // does not depend on how the row converts its 16-bit pixels.
        std::vector<uint8_t> src = Rgb24(), dst(kPixels * 3);
        ASSERT_NE(c.call(src, dst, image), 0);
        EXPECT_EQ(Process(c.name, c.controls), 1);
        EXPECT_TRUE(LayerColourIs(c.inPlace ? src : dst));
        // The 24-bit buffers exist during a call and no longer: both must be released once the
        // effect returns.
        EXPECT_FALSE(IPLSrcBuffer24);
        EXPECT_FALSE(IPLDstBuffer24);
    }
}

TEST_F(EffectRows, TwentyFourBitRowsSkipWithoutTheirBuffers)
{
    // The first allocation of the call (the 24-bit source) fails: nothing is loaded, the frame goes on.
    allocationsUntilFailure = 0;
    // The result is still 1, so a host cannot tell from it that the effect was skipped. The
    // unchanged layer is what shows it.
    EXPECT_EQ(Process("Sharpen", {{450}}), 1);
    allocationsUntilFailure = -1;
    EXPECT_TRUE(std::equal(layerPixels.begin(), layerPixels.end(), Layer()));
}

// ---- The transform chain -----------------------------------------------------------------------------

TEST_F(EffectRows, TransformRowsAddOneTransformAndProcess)
{
    // The library keeps its transforms in a list that outlives a call. Each case fills that list
    // by hand with one transform, processes the premultiplied picture, and expects the named row
    // to build the same list and the same pixels.
    struct Case {
        const char* name;
        Controls controls;
        std::function<int32_t()> add;
    };
    // Positions run from minus to plus the canvas size and are cut towards zero. For Offset,
    // slider 600 gives 64 x 0.6 x 2 - 64 = 12.8, so 12, and 550 gives 48 x 0.55 x 2 - 48 = 4.8, so
    // 4. Angles run from -180 to 180: the Spin slider 750 gives 75 x 3.6 - 180 = 90. A centre
    // slider of 500 gives 0.
    const Case cases[] = {
        {"Elliptical", {{500, 250}, {}, 1}, [] { return ISE3AddEllipticalTransform(W, H, 32, 12, 0, 0, 1); }},
        {"Lens", {{400}}, [] { return ISE3AddLensTransform(W, H, 25, 0, 0); }},
        {"Marble", {{500, 250, 1000}},
         [] { return ISE3AddMarbleTransform(W, H, 3.0f, 23.0f, 83.0f); }},
        {"Offset", {{750, 0}, {}, 1}, [] { return ISE3AddOffsetTransform(W, H, 32, -48, 1); }},
        {"Offset", {{600, 550}}, [] { return ISE3AddOffsetTransform(W, H, 12, 4, 0); }},
        {"Pinch", {{500, 600, 500, 1000}}, [] { return ISE3AddPinchTransform(W, H, 32, 60, 0, 48); }},
        {"Ripple", {{700, 300, 120, 250, 500}, {}, 1}, [] { return ISE3AddRippleTransform(W, H, 44, 30, 12, -32, 0, 1); }},
        {"Spin", {{800, 750, 500, 500}}, [] { return ISE3AddSpinTransform(W, H, 51, 90, 0, 0); }},
        {"Spin Wave", {{800, 250, 300, 500, 500}}, [] { return ISE3AddSpinWaveTransform(W, H, 51, -90, 30, 0, 0); }},
        {"Wave", {{500, 160}, {}, 2}, [] { return ISE3AddWaveTransform(W, H, 10.0f, 16, 2); }},
        {"Wow", {{600}, {}, 1}, [] { return ISE3AddWowTransform(W, H, 38, 1); }},
        {"Zig Zag", {{250, 90}}, [] { return ISE3AddZigZagTransform(W, H, 5.0f, 9, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        std::vector<uint8_t> src = image.px, dst(kPixels * 4);
        brush::AdjustRGBA32PreFilter(src.data(), W, H);
        // The list still holds the transform from the previous case's row. Without clearing it,
        // both would be applied to the expected picture.
        ISE3ClearAllTransforms();
        ASSERT_NE(c.add(), 0);
        ASSERT_NE(ISE3TransformProcess(src.data(), W, H, W4, dst.data(), W4, 4, 2, 10 + 256 * 20 + 65536 * 30), 0);
        brush::AdjustRGBA32PostFilter(dst.data(), W, H);
        EXPECT_EQ(Process(c.name, c.controls), 1);
        // The expected call above left one transform in the list. A count of 1 therefore also
        // shows that the row clears the list before it adds its own; otherwise it would be 2.
        EXPECT_EQ(ISE3TransformCount(), 1);
        EXPECT_TRUE(LayerIs(dst));
    }
}

// Differs from the other transform rows in two ways: the picture is not premultiplied, and the
// second-last argument of the processing call is 0 where they pass 2. The comparison relies on the
// random transform giving the same displacements in both runs.
TEST_F(EffectRows, FrostedGlassSamplesTheSourceAsLeftWithoutPremultiplying)
{
    std::vector<uint8_t> dst(kPixels * 4);
    ISE3ClearAllTransforms();
    ISE3AddRandomTransform(W, H, 4);
    ISE3TransformProcess(image.px.data(), W, H, W4, dst.data(), W4, 4, 0, 10 + 256 * 20 + 65536 * 30);
    // Overwrites the layer, so the expected picture can come only from the source buffer that
    // Restore() filled. A row that reloaded its source from the layer would produce a flat colour.
    for (size_t i = 0; i < layerPixels.size(); ++i)
        engine::layers[1].pixels[i] = 0x4321;
    Process("Frosted Glass", {{90}});
    EXPECT_TRUE(LayerIs(dst));
}

TEST_F(EffectRows, OffsetUncoversTheBackgroundColourOpaque)
{
    // The picture moves 32 columns to the right, so columns 0 to 31 are uncovered. Pixel (0, 0)
    // must show the colour passed by Process at full alpha, and pixel (32, 0) must hold what was
    // at (0, 0).
    Process("Offset", {{750, 500}}); // dx = 32, dy = 0, no wrap
    EXPECT_EQ(Layer()[0] >> 8, 10);
    EXPECT_EQ(Layer()[1] >> 8, 20);
    EXPECT_EQ(Layer()[2] >> 8, 30);
    EXPECT_EQ(Layer()[3] >> 8, 255);
    EXPECT_EQ(Layer()[32 * 4] >> 8, image.px[0]);
}

// ---- Script-library rows -------------------------------------------------------------------------------

using Settings = std::vector<std::pair<int32_t, int32_t>>;

// The numbered effect run directly on a BGRA copy of the picture.
std::vector<uint8_t> RunVrn(std::vector<uint8_t> rgba, int32_t effect, const Settings& values, bool premultiplied)
{
    // The pre-filter works on RGBA, so it runs before the swap to BGRA, and the post-filter runs
    // after the swap back. The picture is taken by value, so the caller's copy stays as it was.
    if (premultiplied)
        brush::AdjustRGBA32PreFilter(rgba.data(), W, H);
    IS3RGBAToBGRA(rgba.data(), W, H, W4);
    // The effect is added to a freshly opened script, so it has index 0, the first argument of
    // VRN_SetEffectValue below. The closing VRN_Finish() matters to the tests that count how often
    // the library is opened and closed.
    EXPECT_NE(VRN_Initialize(), 0);
    EXPECT_NE(VRN_AddEffect(effect, 1), 0);
    for (const auto& v : values)
        EXPECT_NE(VRN_SetEffectValue(0, v.first, v.second), 0) << v.first;
    EXPECT_NE(VRN_ExecuteScriptOnImage(rgba.data(), W, H), 0);
    VRN_Finish();
    // The same call undoes the first swap, since exchanging red and blue twice restores the order.
    IS3RGBAToBGRA(rgba.data(), W, H, W4);
    if (premultiplied)
        brush::AdjustRGBA32PostFilter(rgba.data(), W, H);
    return rgba;
}

// Checks the values a row hands to the script library through the picture they produce, and that a
// row opens and closes the library exactly once.
TEST_F(EffectRows, ScriptRowsSetTheirValuesAndSwapAroundTheRun)
{
    struct Case {
        const char* name;
        Controls controls;
        int32_t effect;
        // Pairs of value index and value, with the indices as the library numbers them. For
        // Colorize, the slider 700 becomes trunc(70 x 2.559) = trunc(179.13) = 179, where a factor
        // of 2.55 would give 178.
        Settings values;
        // True for Minimum alone among these cases, even though Maximum takes the same slider and
        // the same value.
        bool premultiplied;
    };
    // W x H = 3072: N1 = 1, N2 = 3.
    const Case cases[] = {
        {"Colorize", {{500, 700, 300}}, kVrnColorize, {{3, 127}, {4, 179}, {5, 76}}, false},
        {"Edge", {{500, 300, 100}}, kVrnEdge, {{3, 127}, {4, 30}, {5, 10}}, false},
        {"Bump", {{500, 300, 100}}, kVrnBump, {{3, 128}, {4, 16}, {5, -20}}, false},
        {"Emboss2", {{500, 250, 500, 700}}, kVrnEmboss, {{3, 128}, {4, 90}, {5, 90}, {7, 70}}, false},
        {"Maximum", {{100}}, kVrnMaximum, {{3, 3}}, false},
        {"Minimum", {{100}}, kVrnMinimum, {{3, 3}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        const std::vector<uint8_t> want = RunVrn(image.px, c.effect, c.values, c.premultiplied);
        // Read after RunVrn, which opens and closes the library itself. Read any earlier, the
        // differences below would come out as 2.
        const int32_t opened = vrnInitializeCount, closed = vrnFinishCount;
        Process(c.name, c.controls);
        EXPECT_EQ(vrnInitializeCount - opened, 1);
        EXPECT_EQ(vrnFinishCount - closed, 1);
        EXPECT_TRUE(LayerIs(want));
    }
}

// Generators draw over the plain picture, with no premultiplying. In these cases a style1 of 0
// selects white and a style1 of 1 the colour 10, 20, 30; Pattern takes no colour from Process.
TEST_F(EffectRows, GeneratorsDrawWithTheirValuesInTheGeneratorColour)
{
    struct Case {
        const char* name;
        Controls controls;
        int32_t effect;
        // The second style sets the first pair of each list: 0 becomes 12, and a higher value
        // becomes one less, so 3 gives 2 for Points and 5 gives 4 for Splines. The value indices
        // differ from effect to effect, so a list cannot be reused for another generator.
        Settings values;
    };
    const int32_t white = 255;
    const Case cases[] = {
        {"Lines", {{200, 30, 1000, 250, 40, 0}, {1, 1}, 1, 0}, kVrnLines,
         {{14, 12}, {3, 1234}, {4, 20}, {5, 30}, {18, 100}, {6, 90}, {7, 1}, {17, 0}, {15, 1}, {16, 1}, {8, 10}, {9, 20}, {10, 30}}},
        {"Points", {{100, 100, 1000}, {}, 0, 3}, kVrnPoints,
         {{12, 2}, {3, 1234}, {4, 30}, {5, 2}, {14, 100}, {13, 0}, {6, white}, {7, white}, {8, white}}},
        {"Circles", {{100, 10, 800, 40, 0}, {0, 1}, 1, 1}, kVrnCircles,
         {{14, 0}, {3, 1234}, {4, 10}, {5, 10}, {18, 80}, {7, 1}, {17, 0}, {15, 0}, {16, 1}, {8, 10}, {9, 20}, {10, 30}}},
        {"Rectangles", {{100, 10, 20, 900, 40, 50}, {}, 1}, kVrnRectangles,
         {{14, 12}, {3, 1234}, {4, 10}, {5, 10}, {6, 20}, {18, 90}, {7, 1}, {17, 5}, {15, 0}, {16, 0}, {8, 10}, {9, 20}, {10, 30}}},
        {"Splines", {{50, 500, 20, 1000, 40, 0}, {1}, 0, 5}, kVrnSplines,
         {{15, 4}, {3, 1234}, {4, 5}, {5, 32}, {7, 20}, {18, 100}, {8, 1}, {17, 0}, {16, 1}, {9, white}, {10, white}, {11, white}}},
        {"Worms", {{50, 20, 300, 40, 1000}, {}, 1}, kVrnWorms,
         {{14, 12}, {3, 1234}, {4, 5}, {5, 20}, {6, 300}, {7, 1}, {16, 100}, {15, 0}, {8, 10}, {9, 20}, {10, 30}}},
        {"Fibers", {{10, 3, 40, 1000, 40, 200}, {}, 1}, kVrnFibers,
         {{16, 12}, {3, 1234}, {4, 5}, {5, 3}, {6, 1}, {12, 100}, {7, 1}, {11, 20}, {8, 10}, {9, 20}, {10, 30}}},
        {"Trees", {{30, 300, 20, 40, 40, 1000}, {}, 1}, kVrnTrees,
         {{15, 12}, {3, 1234}, {4, 3}, {19, 30}, {5, 20}, {6, 0}, {8, 1}, {17, 100}, {16, 0}, {9, 10}, {10, 20}, {11, 30}}},
        {"Generate Noise", {{30, 40, 600}, {1, 0}, 1}, kVrnNoise,
         {{13, 12}, {3, 1234}, {4, 4}, {5, 5}, {6, 60}, {14, 1}, {7, 10}, {8, 20}, {9, 30}}},
        {"Generate Noise", {{250, 500, 600}, {0, 1}, 0}, kVrnNoise,
         {{13, 12}, {3, 1234}, {4, 17}, {5, 25}, {6, 60}, {14, 0}, {7, white}, {8, white}, {9, white}}},
        {"Blobs", {{30, 50}, {}, 1}, kVrnBlobs, {{13, 12}, {3, 1234}, {4, 3}, {5, 50}, {14, 0}, {7, 10}, {8, 20}, {9, 30}}},
        {"Plasma", {{500}, {1}, 1}, kVrnPlasma, {{11, 12}, {3, 1234}, {4, 250}, {12, 1}, {5, 10}, {6, 20}, {7, 30}}},
        // Products with integer constants are double: 5 x float(1.4) = 6.9999999 -> 6, and
        // 10 x float(0.7) = 6.99999988 -> 6 (single precision would round both up to 7).
        {"Plasma", {{14}, {0}, 1}, kVrnPlasma, {{11, 12}, {3, 1234}, {4, 6}, {12, 0}, {5, 10}, {6, 20}, {7, 30}}},
        {"Blobs", {{30, 7}, {}, 1}, kVrnBlobs, {{13, 12}, {3, 1234}, {4, 3}, {5, 6}, {14, 0}, {7, 10}, {8, 20}, {9, 30}}},
        {"Sine Plasma", {{300, 600, 100, 200}, {}, 1}, kVrnSinePlasma,
         {{13, 12}, {3, 10}, {4, 20}, {5, 25}, {6, 50}, {7, 10}, {8, 20}, {9, 30}}},
        {"Fractal Plasma", {{}, {1}, 1}, kVrnFractalPlasma, {{10, 12}, {3, 1234}, {11, 1}, {4, 10}, {5, 20}, {6, 30}}},
        {"Generate Perlin Noise", {{40, 300}, {1}, 1}, kVrnPerlin,
         {{12, 12}, {3, 1234}, {4, 5}, {5, 31}, {13, 1}, {6, 10}, {7, 20}, {8, 30}}},
        {"Pattern", {{80, 60, 700, 40, 100}, {1}, 2}, kVrnPattern,
         {{10, 12}, {3, 8}, {4, 6}, {12, 70}, {5, 1}, {11, 10}, {6, 2}, {13, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        const std::vector<uint8_t> want = RunVrn(image.px, c.effect, c.values, false);
        // Guards the case itself: if the direct run changed nothing, a row that did nothing at all
        // would match it.
        EXPECT_NE(want, image.px) << "the generator drew nothing";
        Process(c.name, c.controls);
        EXPECT_TRUE(LayerIs(want));
    }
}

TEST_F(EffectRows, GeneratorsWithoutAStyleDrawWhite)
{
    // With a fully transparent start, a pixel with non-zero alpha after the run must have been
    // drawn by the generator.
    image = test::Image(W, H); // transparent black
    Restore();
    Process("Blobs", {{60, 80}, {}, 0});
    size_t drawn = 0;
    for (size_t p = 0; p < kPixels; ++p)
        if (Layer()[p * 4 + 3] != 0) {
            ++drawn;
            // White that is only partly opaque may be stored darker, so the check asks for equal
            // channels and not for 255. The colour from Process, 10, 20, 30, would fail it.
            ASSERT_EQ(Layer()[p * 4 + 0], Layer()[p * 4 + 1]);
            ASSERT_EQ(Layer()[p * 4 + 1], Layer()[p * 4 + 2]);
        }
    // Without this count an empty layer would pass, because the loop would have had nothing to
    // compare.
    EXPECT_GT(drawn, 0u);
}

// Covers two edge cases in turn: no current layer, where the effects run but have nowhere to load,
// and the smallest canvas, where radii and windows are larger than the picture.
TEST_F(EffectRows, RowsWithoutALayerOrOnATinyCanvasTouchNothingTheyDoNotOwn)
{
    const char* names[] = {"Blur", "Gamma", "Mosaic", "Median", "Sharpen", "Emboss", "Grayscale", "Unsharp Mask", "Spin",
                           "Frosted Glass", "Colorize", "Minimum", "Lines", "Plasma", "Pattern", "Edge2", "Fingerprint"};
    engine::currentLayer = nullptr; // no current layer: the rows run on the buffers and load nothing
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Process(name, {{500, 500, 500, 500, 500, 500}, {1, 1}, 1, 1}), 1);
    }
    EXPECT_TRUE(std::equal(layerPixels.begin(), layerPixels.end(), Layer()));
    // A 1 x 1 canvas.
    FreeWorkingBuffers();
    // From here on the canvas no longer matches W and H. Restore(), LayerIs() and the other
    // helpers sized by kPixels would run past the single pixel, so the layer is filled by hand and
    // only return values are checked.
    TAV_DeleteImage();
    TAV_CreateImage(nullptr, 1, 1, 32, 0);
    ASSERT_NE(TAV_CreateLayer(1, 1, 1), 0);
    TAV_SetLayer(1);
    const uint16_t pixel[4] = {0x1200, 0x3400, 0x5600, 0xFF00};
    TAV_SetLayerData(pixel, 1);
    // The working buffers were freed with the old canvas and are allocated again here, once the
    // new size is set.
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    // Walks the whole effect table and not the short list above, so a row added later is tried on
    // the 1 x 1 canvas without a change here.
    for (int32_t i = 0; i < kEffectCount; ++i) {
        SCOPED_TRACE(kEffects[i].name);
        if (std::strcmp(kEffects[i].name, "Lua Filter") == 0)
            continue;
        EXPECT_EQ(Process(kEffects[i].name, {{500, 500, 500, 500, 500, 500}, {1, 1}, 1, 1}), 1);
    }
}

TEST_F(EffectRows, ControlsBeyondTheirRangeStaySafe)
{
    // Every row of this family with all sliders, styles and flags at the 32-bit extremes: no undefined
    // arithmetic (UBSan), no access outside a buffer (ASan), and an end in reasonable time.
    const char* names[] = {"Blur", "Blur More", "Gaussian Blur", "Motion Blur", "Radial Blur", "Zoom Blur",
                           "Brightness and Contrast", "Contrast Mask", "Gamma", "Histogram Equalize", "Histogram Stretch",
                           "Histogram Equalize PHASED OUT", "Histogram Stretch PHASED OUT", "Brightness Histogram Stretch HSL",
                           "Adjust Color Balance", "Duotone", "Hyper Saturation", "Threshold", "Tint", "Despeckle",
                           "Add Gaussian Noise", "Add Negative Exponential Noise", "Add Rayleigh Noise", "Add Uniform Noise",
                           "Mosaic", "Arithmetic Mean", "Geometric Mean", "Harmonic Mean", "Maximum2", "Minimum2", "Midpoint",
                           "Median", "Deinterlace", "Mask Generate HSL", "Oil Paint", "Stipple", "Surface Blur",
                           "Noise Reduction 2", "Grayscale", "Negative", "Posterize", "Solarize", "Watercolor Tint",
                           "Dust and Scratches", "Halftone", "Color Noise", "Hugo Noise", "Perlin Noise", "Sharpen",
                           "Sharpen More", "Unsharp Mask", "Bevel", "Crackle", "Emboss", "Fingerprint", "Gausy", "Scribble",
                           "Edge2", "Elliptical", "Lens", "Marble", "Offset", "Pinch", "Ripple", "Spin", "Spin Wave", "Wave",
                           "Wow", "Zig Zag", "Frosted Glass", "Colorize", "Edge", "Bump", "Emboss2", "Maximum", "Minimum",
                           "Lines", "Points", "Circles", "Rectangles", "Splines", "Worms", "Fibers", "Trees", "Generate Noise",
                           "Blobs", "Plasma", "Sine Plasma", "Fractal Plasma", "Generate Perlin Noise", "Pattern"};
    // A 16 x 12 canvas keeps the windows that the extremes open up small.
    FreeWorkingBuffers();
    // The new canvas is smaller than W x H, so the fixture's picture and helpers no longer fit.
    // The test uses its own picture and refills the buffers itself.
    TAV_DeleteImage();
    TAV_CreateImage(nullptr, 16, 12, 32, 0);
    ASSERT_NE(TAV_CreateLayer(1, 16, 12), 0);
    TAV_SetLayer(1);
    mask::maskActive = 0;
    const test::Image small = test::SoftImage(16, 12, 3);
    std::vector<uint16_t> pixels(small.px.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint16_t(small.px[i] << 8);
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    // The three values also differ as flags where a row looks at the low byte: INT32_MAX and -1
    // end in 0xFF and count as on, while INT32_MIN ends in 0x00 and counts as off.
    for (int32_t extreme : {INT32_MAX, INT32_MIN, -1}) {
        for (const char* name : names) {
            SCOPED_TRACE(testing::Message() << name << " at " << extreme);
            // Layer and source are refilled for each name, so a failure can be traced to the
            // effect and value in the trace message and does not depend on the effects run before.
            TAV_SetLayerData(pixels.data(), 1);
            TAV_IPLSetSrcBuffer32(small.px.data());
            // Goes into all the numeric controls, including the value and the colour that Process
            // keeps fixed at 1234 and 10, 20, 30. That is why the entry point is called directly
            // below.
            const int32_t e = extreme;
            // Runaway work shows as the test's own time-out; no wall-clock bound here, so a loaded
            // machine cannot fail the run.
            EXPECT_EQ(TAV_IPLImageProcess(0, name, e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, nullptr), 1);
        }
    }
}

} // namespace
