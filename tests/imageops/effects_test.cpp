// The imaging-library effect layer and the script layer's numbered effects: hand-computed pixels,
// refusals of bad arguments, and one-pixel images.
#include "bindings/imaging_library.h"
#include "bindings/pattern_library.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace tav::bindings;
using Bytes = std::vector<uint8_t>;

// One RGBA pixel.
Bytes Px(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return Bytes{r, g, b, a}; }

// Each row runs one effect in place on a single RGBA pixel and compares all four bytes. Where a
// row sets an alpha other than 255 (77, 9, 50, 3), that odd value must come back unchanged, so an
// effect that also treats the fourth byte as a colour fails.
TEST(IseTonal, HandComputedPixels)
{
    // `in` and `want` are whole pixels. `call` gets a pointer to a working copy of `in`,
    // overwrites it and returns nonzero on success.
    struct Case {
        const char* name;
        Bytes in, want;
        std::function<int32_t(uint8_t*)> call;
    };
    // Brightness +0.5 adds 127.5, so 10 becomes 137.5 and rounds to 138, 0 becomes 128, and 250 is
    // clamped at 255. The threshold range includes both ends: 100 and 200 give 255, while 201
    // gives 0. The duotone colour is packed with red in the low byte, then green, then blue, so
    // 200 + 256 x 100 + 65536 x 50 reads back as (200, 100, 50).
    const Case cases[] = {
        {"brightness +0.5", Px(10, 0, 250, 77), Px(138, 128, 255, 77),
         [](uint8_t* p) { return IS3AdjustBrightnessContrast(p, 1, 1, 4, 4, 0.5, 0, 1); }},
        {"contrast 0 keeps", Px(10, 128, 250), Px(10, 128, 250), [](uint8_t* p) { return IS3AdjustBrightnessContrast(p, 1, 1, 4, 4, 0, 0, 1); }},
        // 255 x (64 / 255)^(1 / 2) = 127.75
        {"gamma 2", Px(64, 0, 255, 9), Px(128, 0, 255, 9), [](uint8_t* p) { return IS3AdjustGamma(p, 1, 1, 4, 4, 2.0, 0); }},
        // Y = 0.299 x 255 = 76.245
        {"saturation 0", Px(255, 0, 0), Px(76, 76, 76), [](uint8_t* p) { return IS3ModifyImageSaturation(p, 1, 1, 4, 4, 0.0); }},
        {"threshold inside", Px(100, 200, 201, 50), Px(255, 255, 0, 50),
         [](uint8_t* p) { return ISE3ThresholdFilter(p, 1, 1, 4, 4, 100, 200, 15); }},
        {"invert", Px(10, 0, 255, 3), Px(245, 255, 0, 3), [](uint8_t* p) { return ISE3InvertImage(p, 1, 1, 4, 4, 0); }},
        // 120 degrees about the grey axis: red -> green.
        {"tint 120", Px(255, 0, 0), Px(0, 255, 0), [](uint8_t* p) { return ISE3AdjustTint(p, 1, 1, 4, 4, 120, 0); }},
        {"tint 0", Px(1, 2, 3), Px(1, 2, 3), [](uint8_t* p) { return ISE3AdjustTint(p, 1, 1, 4, 4, 0, 0); }},
        {"duotone mid grey", Px(128, 128, 128), Px(200, 100, 50),
         [](uint8_t* p) { return ISE3DuotoneImage(p, 1, 1, 4, 4, 200 + 256 * 100 + 65536 * 50, 0); }},
        {"duotone black", Px(0, 0, 0), Px(0, 0, 0), [](uint8_t* p) { return ISE3DuotoneImage(p, 1, 1, 4, 4, 0xFFFFFF, 0); }},
        {"noise of variance 0", Px(1, 2, 3), Px(1, 2, 3),
         [](uint8_t* p) { return ISE3AddGaussianNoise(p, 1, 1, 4, 4, 0, 0, 0, 0, 7); }},
        // Only green moves: shadow weight (1 - 0)^2 = 1 for a zero channel.
        {"colour balance", Px(255, 0, 0), Px(255, 20, 0),
         [](uint8_t* p) { return ISE40_AdjustImageColorBalance(p, 1, 1, 4, 4, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const and the effects write in place, so each case works on its own copy.
        Bytes p = c.in;
        // A refused call ends the whole test here, and the later rows do not run. A wrong pixel
        // below is reported and the loop goes on.
        ASSERT_NE(c.call(p.data()), 0);
        EXPECT_EQ(p, c.want);
    }
}

TEST(IseTonal, PosterizeAndSolarizeTables)
{
    // 4 levels: round(v x 3 / 255) x 85.
    Bytes p{100, 200, 255};
    // 100 x 3 / 255 = 1.18 rounds to level 1, which is 85; 200 gives 2.35, level 2, which is 170;
    // 255 is level 3 and stays 255.
    ASSERT_NE(ISE3PosterizeRGB(p.data(), 1, 1, 3, 0), 0);
    EXPECT_EQ(p, (Bytes{85, 170, 255}));
    p = {127, 128, 200};
    // Values below 128 stay and the rest are inverted: 128 becomes 255 - 128 = 127 and 200 becomes
    // 55. Taking 127 and 128 side by side pins the switch to exactly that step, since both must
    // end at 127.
    ASSERT_NE(ISE3SolarizeImage(p.data(), 1, 1, 3, 3, 0), 0);
    EXPECT_EQ(p, (Bytes{127, 127, 55}));
}

TEST(IseTonal, EqualizeSpreadsTwoLevels)
{
    // Half 0, half 255: the cumulative share of 0 is 1/2, so 0 -> 127 and 255 -> 255; alpha is kept.
    Bytes p = Px(0, 0, 0, 10);
    const Bytes white = Px(255, 255, 255, 10);
    // The white pixel joins the black one to form a single row of two, which is why the call below
    // passes width 2 and stride 8.
    p.insert(p.end(), white.begin(), white.end());
    ASSERT_NE(IS40_HistogramEqualizeImage(p.data(), 2, 1, 4, 8, 0, 255, 15), 0);
    // Half of 255 is 127.5 and the expected byte is 127, so the equalizing table cuts the fraction
    // off, unlike the brightness case above, which rounds up.
    EXPECT_EQ(p, (Bytes{127, 127, 127, 10, 255, 255, 255, 10}));
}

// A 5 x 5 grey image of zeros with one value in the middle.
Bytes Spot(uint8_t value)
{
    Bytes p(25, 0);
    // Index 12 is row 2, column 2. A 3 x 3 window at the corner reaches row 1 and column 1 at
    // most, so it never sees the spot, while the windows of the eight pixels around the centre do.
    p[12] = value;
    return p;
}

// Three bytes describe each result: the spot itself, a corner out of reach of a radius of 1, and
// the pixel left of the spot. Together they show how far a filter spreads or removes a single
// value.
TEST(IseFilters, WindowsOfASpot)
{
    // `spot` is the grey value placed in the middle. `call` reads a const source and writes a
    // separate 5 x 5 destination, so these filters are tested out of place.
    struct Case {
        const char* name;
        uint8_t spot;
        uint8_t wantCentre, wantCorner, wantNeighbour;
        std::function<int32_t(const uint8_t*, uint8_t*)> call;
    };
    // A radius of 1 gives nine samples, one of them the spot. The mean is 90 / 9 = 10, the
    // midpoint (0 + 200) / 2 = 100, and the median 0, because eight zeros outvote one 200. A
    // radius or a channel mask of 0 must still write the destination, as a plain copy of the
    // source.
    const Case cases[] = {
        {"mean", 90, 10, 0, 10, [](const uint8_t* s, uint8_t* d) { return ISE3ArithmeticMeanFilter(s, 5, 5, d, 1, 5, 5, 1, 1); }},
        {"maximum", 200, 200, 0, 200, [](const uint8_t* s, uint8_t* d) { return ISE3MaximumFilter(s, 5, 5, d, 1, 5, 5, 1, 1); }},
        {"minimum", 200, 0, 0, 0, [](const uint8_t* s, uint8_t* d) { return ISE3MinimumFilter(s, 5, 5, d, 1, 5, 5, 1, 1); }},
        {"midpoint", 200, 100, 0, 100, [](const uint8_t* s, uint8_t* d) { return ISE3MidpointFilter(s, 5, 5, d, 1, 5, 5, 1, 1); }},
        {"median", 200, 0, 0, 0, [](const uint8_t* s, uint8_t* d) { return ISE3MedianCutImage(s, 5, 5, d, 1, 5, 5, 1, 1); }},
        {"radius 0 copies", 200, 200, 0, 0, [](const uint8_t* s, uint8_t* d) { return ISE3MaximumFilter(s, 5, 5, d, 1, 5, 5, 0, 1); }},
        {"mask 0 copies", 200, 200, 0, 0, [](const uint8_t* s, uint8_t* d) { return ISE3MaximumFilter(s, 5, 5, d, 1, 5, 5, 1, 0); }},
        // 4 x 100 - 0 = 400 over the four zero neighbours, full strength; a neighbour goes to 0 - 100.
        {"sharpen", 100, 255, 0, 0, [](const uint8_t* s, uint8_t* d) { return IS3SharpenImage(s, 5, 5, 1, 5, d, 5, 100, 1); }},
        {"dust", 200, 0, 0, 0,
         [](const uint8_t* s, uint8_t* d) { return ISE3DustAndScratches(s, 5, 5, d, 1, 5, 5, 1, 10, 1.0f, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes src = Spot(c.spot);
        // No row expects 77, so a filter that reports success but leaves one of the three checked
        // bytes unwritten is caught.
        Bytes dst(25, 77);
        ASSERT_NE(c.call(src.data(), dst.data()), 0);
        EXPECT_EQ(dst[12], c.wantCentre);
        EXPECT_EQ(dst[0], c.wantCorner);
        EXPECT_EQ(dst[11], c.wantNeighbour);
    }
}

TEST(IseFilters, MeansOfAConstantImageAreTheConstant)
{
    // 36 bytes are 3 x 3 pixels of 4 bytes, hence the stride of 12 below. The radius of 2 makes
    // every window larger than the image or reach over its edge; counting the outside as zeros
    // would pull the results below 99.
    const Bytes flat(36, 99);
    // The braced list deduces one pointer type, so the three filters must keep identical
    // signatures for this loop to compile.
    for (auto call : {&ISE3ArithmeticMeanFilter, &ISE3GeometricMeanFilter, &ISE3HarmonicMeanFilter}) {
        Bytes dst(36, 0);
        ASSERT_NE(call(flat.data(), 3, 3, dst.data(), 4, 12, 12, 2, 15), 0);
        EXPECT_EQ(dst, flat);
    }
}

TEST(IseFilters, InPlaceNeighbourhoods)
{
    // These three effects take no destination: each call overwrites `p`, so the buffer is filled
    // anew before each of them.
    Bytes p = Spot(255);
    ASSERT_NE(IS3DespeckleImage(p.data(), 5, 5, 1, 5, 1), 0);
    EXPECT_EQ(p, Bytes(25, 0)) << "a lone speck goes";
    // Rows 10, 99, 30: mode 5 interpolates, mode 1 doubles the row above.
    p = {10, 99, 30};
    // Mode 5 replaces the middle row with (10 + 30) / 2 = 20. The 99 lies outside the range of its
    // neighbours, so a row left untouched cannot pass for an interpolated one.
    ASSERT_NE(IS3Deinterlace(p.data(), 1, 3, 1, 1, 5), 0);
    EXPECT_EQ(p, (Bytes{10, 20, 30}));
    p = {10, 99, 30};
    ASSERT_NE(IS3Deinterlace(p.data(), 1, 3, 1, 1, 1), 0);
    EXPECT_EQ(p, (Bytes{10, 10, 30}));
    // Cells of 2: (0 + 1 + 2 + 3 + 2) / 4 = 2; the last column is a cell of its own.
    p = {0, 1, 9, 2, 3, 9};
    // The added 2 is half the divisor and rounds 6 / 4 = 1.5 up to 2. The right-hand cell is cut
    // to one column and has to be divided by its own two pixels; dividing by 4 would turn its 9s
    // into 5s.
    ASSERT_NE(ISE3MosaicImage(p.data(), 3, 2, 1, 3, 2), 0);
    EXPECT_EQ(p, (Bytes{2, 2, 9, 2, 2, 9}));
}

// A weighted mean of equal values is that same value only while the weights add up to one. A
// kernel that loses weight at the image edge, or rounds downwards, would show as bytes below 120.
TEST(IseFilters, BlursKeepAFlatImage)
{
    const Bytes flat(8 * 6 * 4, 120);
    for (int32_t kind = 0; kind < 3; ++kind) {
        // The destination starts at 0 for every kind, so a pixel the blur skips differs from the
        // flat 120.
        Bytes dst(flat.size(), 0);
        ASSERT_NE(ISE3MotionBlur(flat.data(), 8, 6, 32, dst.data(), 32, 4, 30.0f, 10.0f, 8, kind), 0);
        EXPECT_EQ(dst, flat) << kind;
    }
    Bytes dst(flat.size(), 0);
    ASSERT_NE(ISE40_BlurImage(flat.data(), 8, 6, dst.data(), 4, 32, 32, 3, 1.0f, 15), 0);
    EXPECT_EQ(dst, flat);
    ASSERT_NE(ISE40_BilateralFilterImage(flat.data(), 8, 6, 32, 4, dst.data(), 32, 2, 0, 5.0, 135), 0);
    EXPECT_EQ(dst, flat);
    ASSERT_NE(IS3UnsharpMaskImage(flat.data(), 8, 6, 4, 32, dst.data(), 32, 0, 1.0, 2.0, 15), 0);
    EXPECT_EQ(dst, flat);
}

TEST(IseFilters, CannyFindsAStep)
{
    // Left half 0, right half 255: edges lie next to the step and nowhere else.
    constexpr int32_t w = 16, h = 8;
    // The output starts at 7, which is neither of the two legal results, so a pixel the detector
    // never writes, border rows included, fails the 0-or-255 check below.
    Bytes plane(w * h, 0), out(w * h, 7);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = w / 2; x < w; ++x)
            plane[y * w + x] = 255;
    // Source and result are planes of one byte per pixel without padding, so no stride is passed.
    ASSERT_NE(ISE3CannyEdgeDetector(plane.data(), w, h, out.data(), 1.0f, 0.4f, 0.1f), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            EXPECT_TRUE(out[y * w + x] == 0 || out[y * w + x] == 255);
            // With w = 16 the step lies between columns 7 and 8. Edges may appear in columns 6 to
            // 9, which leaves room for the smoothing to shift them; every column outside must be
            // 0.
            if (x < w / 2 - 2 || x > w / 2 + 1) {
                EXPECT_EQ(out[y * w + x], 0);
            }
        }
    // Both bytes are 0 or 255, so the OR is 255 when at least one of them is an edge. The detector
    // may therefore settle on either side of the step.
    EXPECT_EQ(out[3 * w + w / 2 - 1] | out[3 * w + w / 2], 255);
}

TEST(IseFilters, CombineAndEmboss)
{
    const Bytes plane{10, 20};
    Bytes rgba(8, 0);
    // The three planes have stride 2 and the result 4 bytes per pixel, so its stride is 8. The
    // fourth byte must be written as 255, since the buffer starts at 0.
    ASSERT_NE(IS3CombineImageChannels(plane.data(), plane.data(), plane.data(), 2, 1, 4, 2, rgba.data(), 8), 0);
    EXPECT_EQ(rgba, (Bytes{10, 10, 10, 255, 20, 20, 20, 255}));
    // A flat plane lit from straight above keeps the colour.
    const Bytes flat(4, 50), colour{200, 100, 50, 200, 100, 50, 200, 100, 50, 200, 100, 50};
    Bytes out(12, 0);
    // The flat plane has no slopes, so the light angle of pi / 2 falls at full strength on every
    // pixel and the colour is multiplied by one. The plane's stride is 2, and the two colour
    // images use 6, two pixels of 3 bytes.
    ASSERT_NE(IS3EmbossRGB(flat.data(), 2, 2, 2, 0.0, M_PI / 2, 30, colour.data(), 6, out.data(), 6), 0);
    EXPECT_EQ(out, colour);
}

TEST(IseTransform, ChainAndSampling)
{
    // The transforms collect in a chain held by the library and not by the caller, so whatever
    // another test added has to be cleared before this one counts on an empty chain.
    ISE3ClearAllTransforms();
    Bytes src{1, 2, 3, 4, 5, 6}, dst(6, 0);
    EXPECT_EQ(ISE3TransformProcess(src.data(), 6, 1, 6, dst.data(), 6, 1, 0, 0), 0) << "an empty chain";
    // Wrapped offset by one: destination x samples source x - 1.
    ASSERT_NE(ISE3AddOffsetTransform(6, 1, 1, 0, 1), 0);
    // Destination 0 asks for source -1, which wraps round to index 5 and its value 6; the others
    // take the value to their left.
    ASSERT_NE(ISE3TransformProcess(src.data(), 6, 1, 6, dst.data(), 6, 1, 0, 0), 0);
    EXPECT_EQ(dst, (Bytes{6, 1, 2, 3, 4, 5}));
    // Unwrapped: the uncovered pixel takes the background's low byte.
    ISE3ClearAllTransforms();
    // Destinations 0 and 1 ask for sources -2 and -1. With the last argument 0 these do not wrap,
    // and at one byte per pixel each takes 0x33.
    ISE3AddOffsetTransform(6, 1, 2, 0, 0);
    ISE3TransformProcess(src.data(), 6, 1, 6, dst.data(), 6, 1, 2, 0x33);
    EXPECT_EQ(dst, (Bytes{0x33, 0x33, 1, 2, 3, 4}));
    // A spin of 0 degrees and a zero ripple change nothing.
    for (auto add : {std::function<int32_t()>([] { return ISE3AddSpinTransform(6, 1, 10, 0, 0, 0); }),
                     std::function<int32_t()>([] { return ISE3AddRippleTransform(6, 1, 10, 0, 10, 0, 0, 0); })}) {
        // Without this the ripple would be appended behind the spin, and a failure could not be
        // pinned to one of them.
        ISE3ClearAllTransforms();
        ASSERT_NE(add(), 0);
        ASSERT_NE(ISE3TransformProcess(src.data(), 6, 1, 6, dst.data(), 6, 1, 2, 0), 0);
        EXPECT_EQ(dst, src);
    }
    // Bad sizes are refused, and the chain holds at most eight transforms.
    ISE3ClearAllTransforms();
    // A refused transform must not take up a place: if this one did, the eighth wave below would
    // already be turned away.
    EXPECT_EQ(ISE3AddLensTransform(0, 5, 3, 0, 0), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(ISE3AddWaveTransform(6, 1, 1, 4, 0), 0);
    EXPECT_EQ(ISE3AddWaveTransform(6, 1, 1, 4, 0), 0);
    // The ninth call failed without changing the chain, which still holds the eight waves.
    EXPECT_EQ(ISE3TransformCount(), 8);
    // The chain is full and the sizes are valid here, so the shared buffer is what causes the
    // refusal.
    EXPECT_EQ(ISE3TransformProcess(src.data(), 6, 1, 6, src.data(), 6, 1, 2, 0), 0) << "in place is refused";
}

// Every call with a null image, with a zero size, and on one pixel (where neighbours are the pixel
// itself). ASan watches the one-pixel runs.
TEST(IseBadInput, NullZeroAndOnePixel)
{
    using Call = std::function<int32_t(uint8_t* a, uint8_t* b, int32_t w, int32_t h)>;
    // Each entry fixes the effect's own settings and derives the strides from the width, at 4, 3
    // or 1 bytes per pixel, so a zero width brings a zero stride with it. Entries whose second
    // pointer is unnamed work in place on `a`, or paint into it. Add a new effect here to give it
    // all four checks below.
    const std::vector<std::pair<const char*, Call>> calls = {
        {"brightness", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return IS3AdjustBrightnessContrast(a, w, h, 4, w * 4, 0.1, 0.1, 1); }},
        {"gamma", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return IS3AdjustGamma(a, w, h, 4, w * 4, 1.5, 0); }},
        {"equalize", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return IS40_BrightnessHistogramEqualizeImage(a, w, h, 4, w * 4, 0, 255, 15); }},
        {"stretch hsl", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return IS3BrightnessHistogramStretchImageInHSL(a, w, h, 4, w * 4, 5, 5, 0); }},
        {"contrast mask", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return ISE40_ContrastMaskImage(a, w, h, 4, w * 4, 1, 3.0, 0); }},
        {"rayleigh", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return ISE3AddRayleighNoise(a, w, h, 4, w * 4, 100, 1, 7); }},
        {"despeckle", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return IS3DespeckleImage(a, w, h, 4, w * 4, 7); }},
        {"mosaic", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return ISE3MosaicImage(a, w, h, 4, w * 4, 9); }},
        {"deinterlace", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return IS3Deinterlace(a, w, h, 4, w * 4, 5); }},
        {"blur more", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE40_BlurImage(a, w, h, b, 4, w * 4, w * 4, 5, 1.0f, 15); }},
        {"motion", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3MotionBlur(a, w, h, w * 4, b, w * 4, 4, 45, 20, 30, 0); }},
        {"zoom", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3MotionBlur(a, w, h, w * 4, b, w * 4, 4, 0, 20, 30, 2); }},
        {"bilateral", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE40_BilateralFilterImage(a, w, h, w * 4, 4, b, w * 4, 3, 0, 5, 135); }},
        {"median", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3MedianCutImage(a, w, h, b, 4, w * 4, w * 4, 4, 15); }},
        {"geometric", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3GeometricMeanFilter(a, w, h, b, 4, w * 4, w * 4, 4, 15); }},
        {"midpoint", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3MidpointFilter(a, w, h, b, 4, w * 4, w * 4, 4, 15); }},
        {"unsharp", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return IS3UnsharpMaskImage(a, w, h, 4, w * 4, b, w * 4, 1, 0.5, 2.0, 7); }},
        {"sharpen more", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3SharpenImage(a, w, h, b, 4, w * 4, w * 4, 3, 0.5f, 7); }},
        {"oil", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3OilPaintRGB(a, w, h, w * 3, b, w * 3, 4, 20, 3); }},
        {"stipple", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3Stipple(a, w, h, w * 3, b, w * 3, 50, 1, 2); }},
        {"watercolour", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3WatercolorTintRGB(a, w, h, w * 3, b, w * 3, 0.5f, 3); }},
        {"halftone", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return ISE3HalftoneImage(a, w, h, 3, w * 3, 6, 1); }},
        {"bevel", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return ISE3ShadeBevelEdge(a, w, h, w * 3, 4, 3, 0, 255, 100, 100, 100, 50); }},
        {"crackle", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3CrackleRGB(a, w, h, w * 3, b, w * 3, 0, 50, 0); }},
        {"gauzy", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3GauzyRGB(a, w, h, w * 3, b, w * 3, 0.5f, 0.5f, 0.1f, 1); }},
        {"scribble", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3Scribble(a, w, h, b, 0, 1, 100); }},
        {"colour noise", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return ISE3GenerateColoredNoise(a, w, h, w * 3, 0xFF, 50, 1); }},
        {"hugo", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return ISE3GenerateHugoNoise(a, w, h, w, 4, 3.0f, 0.5f); }},
        {"perlin", [](uint8_t* a, uint8_t*, int32_t w, int32_t h) { return ISE3GeneratePerlinNoise(a, w, h, w, 0.5f); }},
        {"canny", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3CannyEdgeDetector(a, w, h, b, 1.0f, 0.4f, 0.1f); }},
        {"fingerprint", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return ISE3Fingerprint(a, w, h, w, b, w, 50, 3, 1); }},
        {"emboss", [](uint8_t* a, uint8_t* b, int32_t w, int32_t h) { return IS3EmbossRGB(a, w, h, w, 1, 1, 30, a, w * 3, b, w * 3); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // Both buffers hold exactly one 4-byte pixel. An effect with that layout that reads or
        // writes a neighbour beyond it leaves the allocation, which is what ASan reports.
        Bytes one{9, 200, 31, 128}, other(4, 0);
        // The refusals come first because the last call may overwrite `one`. The second buffer is
        // valid here, so the null first image is the reason for the 0.
        EXPECT_EQ(call(nullptr, other.data(), 1, 1), 0);
        EXPECT_EQ(call(one.data(), other.data(), 0, 1), 0);
        EXPECT_EQ(call(one.data(), other.data(), 1, 0), 0);
        EXPECT_NE(call(one.data(), other.data(), 1, 1), 0);
    }
    ISE3ClearAllTransforms();
    ISE3AddRandomTransform(1, 1, 20);
    Bytes one{1, 2, 3, 4}, other(4, 0);
    // An empty chain returns 0, as the chain test shows, so a nonzero result also proves that the
    // random transform was accepted for a 1 x 1 image.
    EXPECT_NE(ISE3TransformProcess(one.data(), 1, 1, 4, other.data(), 4, 4, 2, 0), 0);
    EXPECT_EQ(ISE3TransformProcess(one.data(), 1, 1, 2, other.data(), 4, 4, 2, 0), 0) << "stride below a row";
}

// ---- The script layer's numbered effects -------------------------------------------------------------

int32_t RunEffect(int32_t effect, std::initializer_list<std::pair<int32_t, int32_t>> values, Bytes& image, int32_t w,
                  int32_t h)
{
    // The script layer keeps its effect list between calls, so every run is bracketed by
    // initialize and finish. Once initialize has succeeded, no path leaves before the finish call,
    // even when adding or executing fails; an early return in between would leave the bracket open
    // for the next test.
    if (!VRN_Initialize())
        return 0;
    int32_t ok = VRN_AddEffect(effect, 1);
    // The 0 is the position of the effect in the script, the first and sole one added. Each pair
    // is a value's number and its setting, and the meaning of a number depends on the effect: 3 is
    // a radius for the maximum but a tile width for the carpet.
    for (const auto& v : values)
        VRN_SetEffectValue(0, v.first, v.second);
    // The `ok &&` skips execution when the effect was not accepted. The image is changed in place
    // and must hold w x h pixels of 4 bytes, with no stride to pass.
    ok = ok && VRN_ExecuteScriptOnImage(image.data(), w, h);
    VRN_Finish();
    return ok;
}

TEST(VrnEffects, WindowEffectsAndColour)
{
    // 3 x 1 BGRA: a bright middle spreads under the maximum, vanishes under the minimum; alpha stays.
    const Bytes spot{0, 0, 0, 10, 200, 100, 50, 20, 0, 0, 0, 30};
    // The three alphas 10, 20 and 30 differ, so an effect that spreads alpha along with the
    // colours would be seen.
    Bytes image = spot;
    ASSERT_NE(RunEffect(kVrnMaximum, {{3, 1}}, image, 3, 1), 0);
    EXPECT_EQ(image, (Bytes{200, 100, 50, 10, 200, 100, 50, 20, 200, 100, 50, 30}));
    image = spot;
    ASSERT_NE(RunEffect(kVrnMinimum, {{3, 1}}, image, 3, 1), 0);
    EXPECT_EQ(image, (Bytes{0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30}));
    // Colorize with saturation 0 and lightness 128 keeps a grey.
    image = {90, 90, 90, 255};
    // At saturation 0 the hue setting of 40 must have no influence, so blue, green and red stay
    // equal.
    ASSERT_NE(RunEffect(kVrnColorize, {{3, 40}, {4, 0}, {5, 128}}, image, 1, 1), 0);
    EXPECT_EQ(image, (Bytes{90, 90, 90, 255}));
    // Emboss of a flat image at full colour keeps it; at no colour it is mid grey.
    image = Bytes(16, 0);
    // Every pixel becomes blue 30, green 60, red 90 and opaque. A flat picture has no relief, so
    // the two runs below differ through value 7 alone, the share of the picture's colour.
    for (size_t i = 0; i < 16; i += 4)
        image[i] = 30, image[i + 1] = 60, image[i + 2] = 90, image[i + 3] = 255;
    Bytes grey = image;
    ASSERT_NE(RunEffect(kVrnEmboss, {{3, 100}, {4, 45}, {5, 45}, {7, 100}}, image, 2, 2), 0);
    EXPECT_EQ(image[0], 30);
    ASSERT_NE(RunEffect(kVrnEmboss, {{3, 100}, {4, 45}, {5, 45}, {7, 0}}, grey, 2, 2), 0);
    // Blue was 30 and red 90; both ending at 128 shows that nothing of the colour is left.
    EXPECT_EQ(grey[0], 128);
    EXPECT_EQ(grey[2], 128);
}

TEST(VrnEffects, GeneratorsPaintInBlueGreenRedOrder)
{
    // A filled rectangle as large as the image in colour (10, 20, 30): bytes come out 30, 20, 10.
    Bytes image(4 * 4 * 4, 0);
    // Values 8, 9 and 10 are red, green and blue, while the image stores blue first. The image
    // starts fully zero, so the 255 in the fourth byte also shows that the shape is painted
    // opaque.
    ASSERT_NE(RunEffect(kVrnRectangles, {{14, 12}, {3, 1}, {4, 1}, {5, 100}, {6, 100}, {18, 100}, {16, 1}, {8, 10}, {9, 20}, {10, 30}},
                        image, 4, 4), 0);
    for (size_t i = 0; i < image.size(); i += 4)
        ASSERT_EQ((Bytes{image[i], image[i + 1], image[i + 2], image[i + 3]}), (Bytes{30, 20, 10, 255})) << i;
    // No shapes: nothing changes.
    Bytes blank(4 * 4 * 4, 5);
    // Value 4 is the number of lines. Zero is a valid request: the call succeeds and leaves all 64
    // bytes alone.
    ASSERT_NE(RunEffect(kVrnLines, {{14, 12}, {3, 1}, {4, 0}}, blank, 4, 4), 0);
    EXPECT_EQ(blank, Bytes(64, 5));
    // Multiply mode (2) of white leaves the image.
    Bytes kept(4 * 4 * 4, 77);
    for (size_t i = 3; i < kept.size(); i += 4)
        kept[i] = 255;
    const Bytes before = kept;
    // The plasma varies from pixel to pixel, so the check is a bound and not an exact value.
    // Multiplying gives a x b / 255, which cannot exceed a: 77 under a plasma value of 200 becomes
    // about 60.
    ASSERT_NE(RunEffect(kVrnPlasma, {{11, 2}, {3, 9}, {4, 200}, {12, 0}, {5, 255}, {6, 255}, {7, 255}}, kept, 4, 4), 0);
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_LE(kept[i], before[i]) << "multiply never brightens";
}

TEST(VrnEffects, OnePixelAndUnknownNumbers)
{
    for (int32_t effect : {kVrnLines, kVrnCircles, kVrnRectangles, kVrnSplines, kVrnPlasma, kVrnPerlin, kVrnEdge, kVrnBlobs,
                           kVrnNoise, kVrnEmboss, kVrnSinePlasma, kVrnMaximum, kVrnMinimum, kVrnBump, kVrnColorize, kVrnWorms,
                           kVrnPattern, kVrnPoints, kVrnFractalPlasma, kVrnTrees, kVrnFibers, kVrnTwirl, kVrnSine, kVrnWaves,
                           kVrnDivider, kVrnCarpet, kVrnVoxel, kVrnGlass, kVrnKaleidoscope, kVrnZoom, kVrnSeamless, kVrnTilt,
                           kVrnScratch}) {
        SCOPED_TRACE(effect);
        Bytes one{1, 2, 3, 4};
        // All effects get the same settings, whatever the numbers mean to each of them. The point
        // is that each one accepts a single pixel, where offsets, radii and tile sizes are larger
        // than the image.
        EXPECT_NE(RunEffect(effect, {{3, 5}, {4, 3}, {5, 10}, {6, 2}, {7, 3}, {18, 100}}, one, 1, 1), 0);
        // This goes straight to the effect, without the script bracket. A null value array is
        // refused even when the count is 0 and the image is valid.
        EXPECT_EQ(VrnRunEffect(effect, nullptr, 0, one.data(), 1, 1), 0);
        // The four bytes of `one` stand in as an array of one value, so the null image is what has
        // to be refused.
        EXPECT_EQ(VrnRunEffect(effect, one.data() == nullptr ? nullptr : reinterpret_cast<const int32_t*>(one.data()), 1, nullptr, 1, 1), 0);
    }
    // The numbering has gaps, and a number without an effect must be reported as unknown.
    EXPECT_FALSE(VrnEffectKnown(7));
    EXPECT_FALSE(VrnEffectKnown(kVrnRotateEffect)) << "the rotation is the bracket's own";
}

Bytes Gradient(int32_t w, int32_t h)
{
    Bytes image(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = image.data() + (static_cast<size_t>(y) * w + x) * 4;
            // Blue grows with x and green with y, so each pixel has its own pair of bytes and a
            // shift in either direction shows. The products must stay below 256: at 7 x 5 the
            // largest are 6 x 20 and 4 x 30, both 120.
            p[0] = uint8_t(x * 20), p[1] = uint8_t(y * 30), p[2] = uint8_t(x * y), p[3] = uint8_t(200 + x);
        }
    return image;
}

TEST(VrnEffects, DistortionsAtRestKeepThePicture)
{
    // Unequal odd sides make a mix-up of width and height visible.
    constexpr int32_t w = 7, h = 5;
    // An initializer_list does not own its elements. The arrays behind these live as long as
    // `cases` because the table is initialised directly with braces; moving the rows into a
    // std::vector would leave the lists pointing at dead arrays.
    struct Case {
        const char* name;
        int32_t effect;
        std::initializer_list<std::pair<int32_t, int32_t>> values;
    };
    // Each row picks the settings at which the distortion maps every pixel to itself. Zoom counts
    // in percent, so 100 is a factor of 1, and a carpet tile of w x h covers the picture in one
    // piece.
    const Case cases[] = {
        {"twirl 0", kVrnTwirl, {{3, 0}, {4, 100}, {5, 50}}},
        {"sine 0", kVrnSine, {{3, 0}, {4, 0}, {5, 3}, {6, 3}}},
        {"waves 0", kVrnWaves, {{3, 100}, {4, 0}, {6, 30}}},
        {"divider 1 x 1", kVrnDivider, {{3, 0}, {4, 0}}},
        {"carpet of the whole", kVrnCarpet, {{3, w}, {4, h}}},
        {"glass 0", kVrnGlass, {{3, 4}, {4, 0}, {5, 1}}},
        {"zoom 1", kVrnZoom, {{3, 100}, {4, 0}, {5, 0}}},
        {"tilt 0", kVrnTilt, {{3, 0}, {4, 0}}},
        {"scratch 0", kVrnScratch, {{3, 4}, {4, 0}, {5, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = Gradient(w, h);
        ASSERT_NE(RunEffect(c.effect, c.values, image, w, h), 0);
        EXPECT_EQ(image, Gradient(w, h));
    }
}

TEST(VrnEffects, DistortionsMove)
{
    constexpr int32_t w = 5, h = 5;
    // Two mirrored wedges about (2, 2): the upper rows mirror the lower ones, which stay.
    Bytes image = Gradient(w, h);
    ASSERT_NE(RunEffect(kVrnKaleidoscope, {{3, 2}, {4, 2}, {5, 2}, {6, 0}}, image, w, h), 0);
    const Bytes before = Gradient(w, h);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << x << " " << c);
            // The mirror maps row y to 4 - y, so row 0 shows the old row 4 and row 1 the old row
            // 3, with x unchanged and alpha carried along. Row 4 is compared with itself to show
            // which half is the source.
            EXPECT_EQ(image[(0 * w + x) * 4 + c], before[(4 * w + x) * 4 + c]);
            EXPECT_EQ(image[(1 * w + x) * 4 + c], before[(3 * w + x) * 4 + c]);
            EXPECT_EQ(image[(4 * w + x) * 4 + c], before[(4 * w + x) * 4 + c]);
        }
    // Zoom by 2 about the centre: the middle pixel stays, the corner samples halfway in.
    image = Gradient(w, h);
    ASSERT_NE(RunEffect(kVrnZoom, {{3, 200}, {4, 0}, {5, 0}}, image, w, h), 0);
    EXPECT_EQ(image[(2 * w + 2) * 4], before[(2 * w + 2) * 4]);
    // The corner lies 2 pixels from the centre on both axes. At a factor of 2 it samples half that
    // distance, so it shows the old pixel (1, 1), whose blue is 20.
    EXPECT_EQ(image[0], before[(1 * w + 1) * 4]);
    // Voxel of a flat block: the inside keeps its colour, the top edge is lighter, the bottom darker.
    image = Bytes(4 * 4 * 4, 100);
    // A block size of 4 makes the whole image one block, so (1, 1) is its inside, row 0 its light
    // edge and row 3 its dark edge.
    ASSERT_NE(RunEffect(kVrnVoxel, {{3, 4}}, image, 4, 4), 0);
    EXPECT_EQ(image[(1 * 4 + 1) * 4], 100);
    EXPECT_GT(image[(0 * 4 + 1) * 4], 100);
    EXPECT_LT(image[(3 * 4 + 1) * 4], 100);
    // Seamless: a corner is mixed halfway with the pixel half the picture away.
    image = Gradient(4, 4);
    ASSERT_NE(RunEffect(kVrnSeamless, {{3, 2}}, image, 4, 4), 0);
    const Bytes g = Gradient(4, 4);
    // Half the picture away from (0, 0) is (2, 2), where blue is 2 x 20 = 40; mixed evenly with 0
    // that gives 20.
    EXPECT_EQ(image[0], (g[0] + g[(2 * 4 + 2) * 4]) / 2);
}

// ---- Effects that must look like their names ----------------------------------------------------------
// A stipple drawing follows the picture's tones, large blobs stay separate blobs, the carpet weaves the
// picture rather than replacing it, and the unsharp mask's strength shows.

// Left half dark, right half light, with a soft ramp in each (bpp bytes per pixel, alpha 255).
Bytes TwoTones(int32_t w, int32_t h, int32_t bpp)
{
    // Filling with 255 first makes a fourth byte opaque where there is one, as the loop sets three
    // channels only. The dark half stays within 40 to 79 and the light half within 215 to 234, so
    // nothing wraps and a cut at 128 separates them.
    Bytes p(static_cast<size_t>(w) * h * bpp, 255);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 3; ++c)
                p[(static_cast<size_t>(y) * w + x) * bpp + c] = uint8_t(x < w / 2 ? 40 + y % 20 + c * 10 : 215 + y % 20);
    return p;
}

TEST(Looks, StippleDotsFollowTheTones)
{
    constexpr int32_t w = 120, h = 90;
    const Bytes picture = TwoTones(w, h, 3);
    for (int32_t style : {0, 1}) {
        SCOPED_TRACE(style);
        Bytes out(picture.size(), 0);
        ASSERT_NE(ISE3Stipple(picture.data(), w, h, w * 3, out.data(), w * 3, 50, style, 7), 0);
        // Each half has w x h / 2 = 5400 pixels, so the two ink counts can be compared directly.
        size_t inkDark = 0, inkLight = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 3];
                const bool ink = p[0] < 128;
                (x < w / 2 ? inkDark : inkLight) += ink;
                // Style 0 must give pure greys. Style 1 may carry colour, so it is held to the dot
                // density alone.
                if (style == 0) {
                    ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "black ink on white paper";
                }
            }
        // The limit is 35 percent of 5400, that is 1890 dots. The light half must then stay below
        // a tenth of whatever the dark half reached.
        EXPECT_GT(inkDark, size_t(w * h / 2) * 35 / 100) << "the dark half is densely dotted";
        EXPECT_LT(inkLight * 10, inkDark) << "the light half nearly blank";
    }
}


TEST(Looks, LargeBlobsStaySeparate)
{
    // The host's count for a 1024 x 768 canvas at the middle slider (78 x 50) and blob size 300.
    constexpr int32_t w = 1024, h = 768;
    // The canvas starts transparent, so a nonzero alpha afterwards marks a pixel that a blob has
    // touched.
    Bytes image(static_cast<size_t>(w) * h * 4, 0);
    ASSERT_NE(RunEffect(kVrnBlobs, {{13, 12}, {3, 99}, {4, 3900}, {5, 300}, {14, 0}, {7, 30}, {8, 60}, {9, 200}}, image, w, h), 0);
    // `painted` counts every touched pixel, soft rims included, while `solid` counts those in the
    // exact opaque colour. The two limits pull against each other: of 786432 pixels fewer than
    // nine tenths may be touched, yet more than a tenth must be solid.
    size_t painted = 0, solid = 0;
    for (size_t i = 0; i < image.size(); i += 4) {
        painted += image[i + 3] != 0;
        solid += image[i] == 200 && image[i + 1] == 60 && image[i + 2] == 30 && image[i + 3] == 255; // blue, green, red
    }
    EXPECT_LT(painted, size_t(w) * h * 9 / 10) << "the picture is not buried";
    EXPECT_GT(solid, size_t(w) * h / 10) << "large blobs of the colour";
}

TEST(Looks, CarpetWeavesThePicture)
{
    constexpr int32_t w = 80, h = 60;
    Bytes image(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 4; ++c)
                image[(static_cast<size_t>(y) * w + x) * 4 + c] = uint8_t(c == 3 ? 255 : x * 2 + y + c * 10);
    // The picture is a slow ramp, 2 per column and 1 per row, with a maximum of 158 + 59 + 20 =
    // 237, so no byte wraps.
    const Bytes before = image;
    ASSERT_NE(RunEffect(kVrnCarpet, {{3, 10}, {4, 10}}, image, w, h), 0);
    size_t moved = 0, far = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        moved += image[i] != before[i];
        // Moving a sample by a full 10 x 10 tile changes a byte by at most 20 + 10 = 30, which
        // passes. A pixel fetched from 40 columns away differs by 80 and is counted as out of
        // place.
        far += std::abs(image[i] - before[i]) > 40;
    }
    // Bytes are counted, alpha among them, so 4800 of the 19200 have to change although the alpha
    // bytes must not.
    EXPECT_GT(moved, image.size() / 4) << "a woven texture";
    EXPECT_EQ(far, 0u) << "over the picture, not in its place";
    for (size_t i = 3; i < image.size(); i += 4)
        ASSERT_EQ(image[i], 255) << "an opaque picture stays opaque";
}

TEST(Looks, UnsharpStrengthShows)
{
    // The host's first slider at 400 gives strength trunc(40 x 2.559) = 102.
    constexpr int32_t w = 40, h = 30;
    const Bytes picture = TwoTones(w, h, 3);
    Bytes weak(picture.size()), strong(picture.size());
    ASSERT_NE(IS3UnsharpMaskImage(picture.data(), w, h, 3, w * 3, weak.data(), w * 3, 0, 0.0, 2.0, 7), 0);
    ASSERT_NE(IS3UnsharpMaskImage(picture.data(), w, h, 3, w * 3, strong.data(), w * 3, 102, 0.8, 2.0, 7), 0);
    EXPECT_EQ(weak, picture) << "strength 0 leaves the picture";
    // This is red at row 10, column 19, the last dark column, with the value 50. Three bytes on is
    // column 20, the first light one, with 225.
    const size_t edge = (10 * w + w / 2 - 1) * 3; // the dark side of the step darkens further
    EXPECT_LT(strong[edge], picture[edge]);
    // Greater than the old value minus one means not darker, so the light side may brighten or
    // stay as it was.
    EXPECT_GT(strong[edge + 3], picture[edge + 3] - 1);
}

} // namespace
