#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "brush/brush_state.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/filter_test_support.h"
#include "mask/mask.h"
#include "test_fixture.h"

namespace {

using namespace tav;
using namespace tav::imaging;
using test::Image;

Image Apply(const Image& src, const char* name, std::initializer_list<int32_t> amounts = {},
            std::initializer_list<int32_t> flags = {}, int32_t i1 = 0)
{
    Image s = src, d(src.width, src.height);
    int32_t a[6] = {}, f[6] = {};
    std::copy(amounts.begin(), amounts.end(), a);
    std::copy(flags.begin(), flags.end(), f);
    ApplyNamedFilterTo(s.px.data(), d.px.data(), src.width, src.height, name, 0, a[0], a[1], a[2], a[3], a[4], a[5], i1,
                       0, f[0], f[1], f[2], f[3], f[4], f[5], 0, 0, 0);
    return d;
}

Image Grey(int32_t w, int32_t h, int v, int a)
{
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.set(x, y, v, v, v, a);
    return img;
}

TEST(TonalFilters, VignetteWithoutColourOnlyRoundTrips)
{
    // F3 = 0 with P6 = 0 fills and draws 255: G = 1 everywhere, so each byte goes through
    // x (1 / 255) then x 255 truncated, which lowers exactly these 24 values by one.
    const int lowered[] = {33, 37, 41, 45, 49, 53, 57, 61, 66, 74, 82, 90,
                           98, 106, 114, 122, 132, 148, 164, 180, 196, 212, 228, 244};
    Image in(256, 1);
    for (int v = 0; v < 256; ++v)
        in.set(v, 0, v, v, 255 - v, v);
    const Image out = Apply(in, "Vignette", {0, 0, 0, 0, 0, 0});
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        const int want = std::binary_search(std::begin(lowered), std::end(lowered), v) ? v - 1 : v;
        EXPECT_EQ(out.at(v, 0)[0], want);
        EXPECT_EQ(out.at(v, 0)[3], want);
    }
}

TEST(TonalFilters, VignetteColoursAndFadesOutsideTheEllipse)
{
    // F3 = 2: fill 0, ellipse 255; P5 = 0.5 makes it full size; P4 = 0 blurs with sigma 0.1 (sharp).
    // F1 colourises with K = (P1, P2, P3), F2 fades to transparent.
    const Image in = Grey(21, 15, 100, 200);
    const Image out = Apply(in, "Vignette", {1000, 0, 500, 0, 500, 0}, {1, 1, 2, 0, 0, 0});
    const uint8_t* centre = out.at(10, 7);
    EXPECT_EQ(centre[0], 100);
    EXPECT_EQ(centre[3], 200);
    const uint8_t* corner = out.at(0, 0);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 0);
    EXPECT_EQ(corner[2], 127); // 0.5 x 255 truncated
    EXPECT_EQ(corner[3], 0);
    // The rectangle variant (F4) with equal insets (F5) on the same image changes no inside pixel either.
    const Image rect = Apply(in, "Vignette", {1000, 0, 500, 0, 300, 0}, {1, 1, 2, 1, 1, 0});
    EXPECT_EQ(rect.at(10, 7)[3], 200);
    EXPECT_EQ(rect.at(0, 0)[3], 0);
    // F6 takes the colour from the brush: the high bytes of its 16-bit components.
    const auto saved = brush::brushState;
    brush::brushState.brushColor[0] = 0xFF12, brush::brushState.brushColor[1] = 0x80FF, brush::brushState.brushColor[2] = 0;
    const Image brushColoured = Apply(in, "Vignette", {0, 0, 0, 0, 500, 0}, {1, 0, 2, 0, 0, 1});
    brush::brushState = saved;
    EXPECT_EQ(brushColoured.at(0, 0)[0], 255);
    EXPECT_EQ(brushColoured.at(0, 0)[1], 128);
    EXPECT_EQ(brushColoured.at(0, 0)[2], 0);
    EXPECT_EQ(brushColoured.at(0, 0)[3], 255); // Z = 1 without F2: I + G a = 1
}

TEST(TonalFilters, VignetteGivesUpWithoutItsWorkImages)
{
    const Image in = test::RandomImage(9, 7, 3);
    for (int64_t failAfter : {0, 1}) {
        SCOPED_TRACE(failAfter);
        allocationsUntilFailure = failAfter; // the shape image, then the soft image
        const Image out = Apply(in, "Vignette", {1000, 0, 0, 100, 200, 800}, {1, 1, 0, 0, 0, 0});
        allocationsUntilFailure = -1;
        EXPECT_TRUE(out.px == in.px);
    }
}

TEST(TonalFilters, ChannelAndClampFollowTheirFlags)
{
    Image in(1, 1);
    in.set(0, 0, 40, 0, 90, 77);
    struct Case { int32_t f1, f2, f3; uint8_t want[4]; };
    for (const Case& c : {Case{0, 0, 0, {40, 0, 90, 77}}, Case{1, 0, 0, {255, 0, 0, 40}}, Case{0, 1, 0, {0, 0, 0, 0}},
                          Case{0, 0, 1, {0, 0, 255, 90}}, Case{1, 0, 1, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.f1 << c.f2 << c.f3);
        const Image out = Apply(in, "Channel", {}, {c.f1, c.f2, c.f3});
        EXPECT_EQ(std::memcmp(out.at(0, 0), c.want, 4), 0);
    }
    // Clamp: below 0.5 x 255 becomes trunc(0.2 x 255) = 51; then above 0.3 x 255 becomes trunc(0.9 x 255) = 229.
    const Image unflagged = Apply(in, "Clamp", {500, 200, 300, 900});
    EXPECT_EQ(std::memcmp(unflagged.at(0, 0), in.at(0, 0), 4), 0);
    Image high = in;
    high.at(0, 0)[2] = 200;
    const Image flagged = Apply(high, "Clamp", {500, 200, 300, 900}, {1, 0, 1, 1});
    const uint8_t* clamped = flagged.at(0, 0);
    EXPECT_EQ(clamped[0], 51);
    EXPECT_EQ(clamped[1], 0);
    EXPECT_EQ(clamped[2], 229); // 200 is not below 127.5 but above 76.5
    EXPECT_EQ(clamped[3], 51);  // 77 < 127.5 -> 51, not above 76.5
}

TEST(TonalFilters, BorderizeSamplesOutsideAtTheHalfWay)
{
    const Image in = Grey(6, 4, 200, 99);
    const Image out = Apply(in, "Borderize", {500, 1000}); // P1 = 0.5 samples column W: black
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(out.at(x, y)[0], 0);
            EXPECT_EQ(out.at(x, y)[3], 99);
        }
    Image two = in;
    two.set(0, 0, 9, 8, 7, 1);
    const Image ring = Apply(two, "Borderize", {0, 500}); // one ring sampled at (0, 0)
    EXPECT_EQ(ring.at(5, 3)[0], 9);
    EXPECT_EQ(ring.at(2, 1)[0], 200);
}

TEST(TonalFilters, ReflectionUnderSixteenRowsFadesToTransparent)
{
    // H = 8: g = trunc(0.5 x 7) = 3, F2 gives n = 2; the source row starts at 1 and steps 4 x 0.25 = 1.
    Image in(3, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 3; ++x)
            in.set(x, y, 10 * y, 1, 2, 200);
    const Image out = Apply(in, "Reflection", {500, 600, 0, 250}, {0, 1});
    EXPECT_EQ(out.at(1, 2)[0], 10);  // row 1
    EXPECT_EQ(out.at(1, 2)[3], 120); // trunc(0.6 x 200)
    EXPECT_EQ(out.at(1, 3)[0], 0);   // row 0
    EXPECT_EQ(out.at(1, 3)[3], 0);
    for (int y = 4; y < 8; ++y)
        EXPECT_EQ(out.at(0, y)[3], 0) << y; // above the image: transparent black
    EXPECT_EQ(out.at(2, 1)[0], 10);       // above the line untouched
    // Sixteen rows: the fade step is (P2 - (1 - P3) P2) / 1.
    const Image tall = Apply(Grey(2, 16, 50, 200), "Reflection", {0, 1000, 500, 250}, {0, 1});
    EXPECT_EQ(tall.at(0, 14)[3], 200);
    EXPECT_EQ(tall.at(0, 15)[3], 100);
    // F1: the line is the lowest row with alpha above 253 over all columns.
    Image opaque = Grey(2, 16, 50, 0);
    opaque.at(1, 9)[3] = 254;
    const Image line = Apply(opaque, "Reflection", {0, 1000, 1000, 250}, {1, 0});
    EXPECT_EQ(line.at(0, 8)[3], 0);
    EXPECT_EQ(line.at(1, 9)[3], 0); // row 9 takes row 8 (alpha 0)
}

TEST(TonalFilters, ReflectionLineAboveTheImageKeepsItsWalk)
{
    // P1 = 1.5, H = 20: g = trunc(-0.5 x 19) = -9, F2 gives n = -10. The rows above the image write
    // nothing but still advance the source row: r = -11 + 2 (j + 10) = 2j + 9 with 4 x P4 = -2, and
    // t stays 1 (P3 = 0 makes the fade step 0). Row j takes row 2j + 9 until that leaves the image.
    Image in(2, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 2; ++x)
            in.set(x, y, 10 * y, 1, 2, 200);
    const Image out = Apply(in, "Reflection", {1500, 1000, 0, -500}, {0, 1});
    for (int j = 0; j < 20; ++j) {
        SCOPED_TRACE(j);
        const int row = 2 * j + 9;
        EXPECT_EQ(out.at(1, j)[0], row < 20 ? 10 * row : 0);
        EXPECT_EQ(out.at(1, j)[3], row < 20 ? 200 : 0);
    }
}

TEST(TonalFilters, ReflectionFarAboveTheImageStaysInside)
{
    // Amount 1 of 65.535 puts the line thousands of rows above a 4 x 62 canvas. On a transparent
    // layer the per-column scan finds no pixel and must stop at the top row (rows above read as
    // transparent black) instead of reading before the buffer; the reflection then reads nothing.
    TAV_CreateImage(nullptr, 4, 62, 16, 0);
    ASSERT_EQ(TAV_CreateLayer(2, 4, 62), 1);
    TAV_SetLayer(2);
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    EXPECT_EQ(TAV_IPLImageProcess(0, "Reflection", 255, 65535, 669, 1000, 997, 0, 333, 8, 3, 0, 0, 0, 1, 0, 0, 187,
                                  242, 250, nullptr),
              1);
    for (int32_t y = 0; y < 62; ++y)
        ASSERT_EQ(TAV_GetAlpha64(3, y), 0) << y;
    // A column whose lowest pixel is row 2: the scan ends there and rows 2, 3 mirror rows 1, 0.
    Image column(1, 8);
    for (int32_t y = 0; y < 3; ++y)
        column.set(0, y, 10 + 30 * y, 0, 0, 255);
    const Image out = Apply(column, "Reflection", {65535, 1000, 1000, 250}, {0, 0});
    EXPECT_EQ(out.at(0, 2)[0], 40);
    EXPECT_EQ(out.at(0, 3)[0], 10);
    EXPECT_EQ(out.at(0, 4)[0], 0);
    TAV_IPLFreeSrcBuffer32();
    TAV_IPLFreeDstBuffer32();
    TAV_DeleteImage();
}

TEST(TonalFilters, FaderOnOnePixelExtents)
{
    // One column: the horizontal step is never taken; v runs 0.5, 0.75, 1.0 down the rows.
    const Image column = Apply(Grey(1, 3, 10, 200), "Fader", {250, 500, 500, 500}, {0, 0, 0, 1});
    EXPECT_EQ(column.at(0, 0)[3], 100);
    EXPECT_EQ(column.at(0, 1)[3], 150);
    EXPECT_EQ(column.at(0, 2)[3], 200);
    const Image single = Apply(Grey(1, 1, 10, 200), "Fader", {250, 500, 750, 0}, {0, 0, 0, 1});
    EXPECT_EQ(single.at(0, 0)[3], 150); // u = 1.5, v = 0.5
    const Image wide = Apply(Grey(3, 1, 10, 200), "Fader", {500, 0, 0, 500}, {0, 0, 0, 1});
    EXPECT_EQ(wide.at(0, 0)[3], 0);
    EXPECT_EQ(wide.at(1, 0)[3], 100);
    EXPECT_EQ(wide.at(2, 0)[3], 200);
}

TEST(TonalFilters, ColourFiltersAgreeWithTheirDirectArithmetic)
{
    const Image in = test::RandomImage(40, 30, 4);
    struct Case { const char* name; std::initializer_list<int32_t> a, f; int32_t i1; };
    for (const Case& c : {Case{"Adjust Lab", {600, 450, 520}, {}, 0}, Case{"Hyper Contrast", {300}, {}, 0},
                          Case{"Hyper Contrast", {1000}, {}, 0}, Case{"Bas Relief", {400}, {}, 2},
                          Case{"Fader", {300, 700, 900, 200}, {0, 1, 1, 1}, 0}}) {
        SCOPED_TRACE(c.name);
        const Image fast = Apply(in, c.name, c.a, c.f, c.i1);
        filterFastPaths = false;
        const Image direct = Apply(in, c.name, c.a, c.f, c.i1);
        filterFastPaths = true;
        EXPECT_TRUE(fast.px == direct.px);
    }
}

TEST(TonalFilters, HyperContrastByHand)
{
    // P1 = 0: e = 255; v = 128: low = 16384 / 255 = 64, high = 255 - 16129 / 255 = 192,
    // L = 128 / 255, result = trunc(192 (1 - L) + 64 L) = 127.
    const Image out = Apply(Grey(1, 1, 128, 3), "Hyper Contrast", {0});
    EXPECT_EQ(out.at(0, 0)[0], 127);
    EXPECT_EQ(out.at(0, 0)[3], 3);
}

TEST(ColourShortcuts, TablesEqualTheConversionsForEveryColour)
{
#ifdef NDEBUG
    const int32_t step = 1;
#else
    const int32_t step = 7; // the sanitiser build checks a seventh of the cube
#endif
    int64_t mismatches = 0;
    for (int32_t rgb = 0; rgb < (1 << 24); rgb += step) {
        const int32_t r = rgb & 255, g = (rgb >> 8) & 255, b = rgb >> 16;
        double x, y, z, tx, ty, tz, h, s, l;
        RGBToXYZ(r, g, b, x, y, z);
        RGBToXYZByTable(r, g, b, tx, ty, tz);
        RGBToHSL(r, g, b, h, s, l);
        mismatches += (x != tx) + (y != ty) + (z != tz) + (l != HSLLightnessByTable(r, g, b));
    }
    EXPECT_EQ(mismatches, 0);
}

class MaskDetailTest : public test::CanvasTest {};

TEST_F(MaskDetailTest, MarksDetailedInteriorPixels)
{
    ASSERT_NE(mask::MaskIfPresent(), nullptr);
    std::vector<uint16_t> before(mask::maskPlane.data, mask::maskPlane.data + mask::maskPlane.count);
    Image img = Grey(test::kCanvasWidth, test::kCanvasHeight, 0, 255);
    img.set(10, 10, 255, 0, 0, 255); // differs from left and right by 255 > 127
    img.set(0, 5, 255, 255, 255, 255); // on the border: never marked
    img.set(20, 20, 100, 0, 0, 255);   // 100 is not above 127
    const Image out = Apply(img, "Mask Detail", {500, 250});
    EXPECT_TRUE(out.px == img.px);
    for (size_t i = 0; i < before.size(); ++i) {
        const uint16_t want = i == 10 * test::kCanvasWidth + 10 ? 49151 : before[i]; // trunc(0.75 x 65535)
        ASSERT_EQ(mask::maskPlane.data[i], want) << i;
    }
}

} // namespace
