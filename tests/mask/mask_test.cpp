/*
 * Checks the mask plane, one 16-bit value per canvas pixel, through the exported calls and by
 * reading and writing the plane directly. The plane is stored inverted: 0xFFFF means no mask and 0
 * full strength. The builders change matching pixels and leave the others, so a test resets the
 * plane with TAV_ClearMask(0, 0, 0) before it expects 0xFFFF elsewhere. Further tests move the
 * plane to and from layers, RGB24 pictures and run-length rows, call the exports with no canvas,
 * and compare two hue kernels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "mask/mask.h"
#include "test_fixture.h"

namespace {

using namespace tav;
using test::kCanvasHeight;
using test::kCanvasWidth;

// The first factor is widened so that the product is computed in size_t. Several expected values
// below, such as the run of 63, count on a canvas 64 pixels wide.
constexpr size_t kPixels = size_t{kCanvasWidth} * kCanvasHeight;

class MaskTest : public test::CanvasTest {
protected:
    // Rows follow each other without padding. The result is a reference, so tests also write the
    // plane through it; the coordinates must lie on the canvas.
    uint16_t& At(int32_t x, int32_t y) { return mask::maskPlane[size_t(y) * kCanvasWidth + size_t(x)]; }
    uint16_t* Plane() { return mask::maskPlane.data; }
    // A canvas-sized RGBA32 image of one colour.
    static std::vector<uint8_t> Image(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        std::vector<uint8_t> image(kPixels * 4);
        for (size_t i = 0; i < kPixels; ++i) {
            image[4 * i] = r;
            image[4 * i + 1] = g;
            image[4 * i + 2] = b;
            image[4 * i + 3] = a;
        }
        return image;
    }
    // The index counts pixels, not bytes: i = 7 writes bytes 28 to 31.
    static void Put(std::vector<uint8_t>& image, size_t i, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        image[4 * i] = r;
        image[4 * i + 1] = g;
        image[4 * i + 2] = b;
        image[4 * i + 3] = a;
    }
    // The layer has the canvas's size because the layer forms skip one that does not cover the
    // canvas. It must exist before TAV_SetLayer selects it.
    engine::Layer& MakeCurrent(int32_t slot = 2)
    {
        TAV_CreateLayer(slot, kCanvasWidth, kCanvasHeight);
        TAV_SetLayer(slot);
        return engine::layers[slot];
    }
};

TEST_F(MaskTest, FreshPlaneInvertAndClear)
{
    for (size_t i = 0; i < kPixels; ++i)
        ASSERT_EQ(Plane()[i], 0xFFFF);
    TAV_InvertMask();
    EXPECT_EQ(At(0, 0), 0);
    EXPECT_EQ(At(63, 47), 0);
    // Inversion is 65535 minus the value, so 1000 becomes 64535; a value between the extremes
    // tells this from a mere swap of 0 and 0xFFFF.
    At(5, 5) = 1000;
    TAV_InvertMask();
    EXPECT_EQ(At(5, 5), 64535);
    EXPECT_EQ(At(63, 47), 0xFFFF);

    // The result depends on the mean of the three values: below 256 it is 0xFFFF, from there on
    // 65280 minus the mean, and 0 from 65280 up. So (0, 0, 900) has mean 300 and gives 64980.
    // 0x10000 is cut to its low 16 bits, which are 0, and acts like black.
    struct Case { int32_t r, g, b; uint16_t want; };
    for (const Case& c : {Case{0, 0, 0, 0xFFFF}, Case{255, 255, 255, 0xFFFF}, Case{256, 256, 256, 65024},
                          Case{65280, 65280, 65280, 0}, Case{0xFFFF, 0xFFFF, 0xFFFF, 0}, Case{0, 0, 900, 64980},
                          Case{0x10000, 0x10000, 0x10000, 0xFFFF}}) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        TAV_ClearMask(c.r, c.g, c.b);
        EXPECT_EQ(At(0, 0), c.want);
        EXPECT_EQ(At(63, 47), c.want);
    }
}

TEST_F(MaskTest, SwitchesAndOptions)
{
    EXPECT_EQ(mask::maskActive, 1);
    TAV_EnableMask(0x100); // low byte 0
    EXPECT_EQ(mask::maskActive, 0);
    TAV_DisplayMask(0x201);
    EXPECT_EQ(mask::displayMask, 1);
    // Colour bytes are stored times 256: 1 becomes 256, 3 becomes 768 and 255 becomes 0xFF00. The
    // final flag, like the two switches above, counts by its low byte, here 1.
    TAV_SetMaskOptions(1, 2, 3, 4, 5, 255, 0x101);
    EXPECT_EQ(mask::maskOptions.colour1[0], 256);
    EXPECT_EQ(mask::maskOptions.colour1[2], 768);
    EXPECT_EQ(mask::maskOptions.colour2[2], 0xFF00);
    EXPECT_EQ(mask::maskOptions.fullStrength, 1);
}

// Strength k is written as (255 - k) x 256, from the low byte of k; other pixels keep their values.
TEST_F(MaskTest, StrengthRuleAndBuildersAddUp)
{
    // 256 has low byte 0 and acts like strength 0; -1 and 0x7FFFFFFF have low byte 255 and act
    // like full strength. Strength 0 still writes 0xFF00, so a match stays distinguishable from an
    // untouched 0xFFFF.
    struct Case { int32_t k; uint16_t want; };
    for (const Case& c : {Case{0, 0xFF00}, Case{255, 0}, Case{100, 155 * 256}, Case{256, 0xFF00}, Case{-1, 0},
                          Case{0x7FFFFFFF, 0}}) {
        SCOPED_TRACE(c.k);
        TAV_ClearMask(0, 0, 0);
        std::vector<uint8_t> image = Image(1, 2, 3, 255);
        // The alpha of 30 differs from the rest of the picture, yet the pixel must match: this
        // builder compares colour alone.
        Put(image, 7, 10, 20, 30);
        TAV_CreateMaskFromRGBAImageColor(image.data(), 10, 20, 30, c.k);
        EXPECT_EQ(Plane()[7], c.want);
        EXPECT_EQ(Plane()[8], 0xFFFF);
    }
    TAV_ClearMask(0, 0, 0);
    std::vector<uint8_t> image = Image(1, 2, 3, 255);
    Put(image, 9, 40, 50, 60);
    TAV_CreateMaskFromRGBAImageColor(image.data(), 1, 2, 3, 10);
    // There is no clearing between the two calls: pixel 0 keeps 245 x 256 from the first, while
    // pixel 9, missed by the first, takes 235 x 256 from the second.
    TAV_CreateMaskFromRGBAImageColor(image.data(), 40, 50, 60, 20);
    EXPECT_EQ(Plane()[0], 245 * 256);
    EXPECT_EQ(Plane()[9], 235 * 256);
    // Reference bytes use their low byte: 256 + 1 means 1.
    TAV_ClearMask(0, 0, 0);
    TAV_CreateMaskFromRGBAImageColor(image.data(), 257, 2, 3, 0);
    EXPECT_EQ(Plane()[0], 0xFF00);
}

// Each range builder at its tolerance edge: trunc(t x 2.56) bytes, so t = 10 allows a distance of 25.
TEST_F(MaskTest, RangeBuildersAtTheirEdge)
{
    using Build = std::function<void(const uint8_t*)>;
    struct Case {
        const char* name;
        Build build;
        uint8_t inside[4], outside[4];
    };
    // For colour, the inside pixel is 25 above in red and 25 below in green, so the edge counts in
    // both directions and per channel; 126 is 26 away and fails. For alpha, 200 - 25 = 175 is in
    // and 226 is out.
    const Case cases[] = {
        {"colour range", [](const uint8_t* p) { TAV_CreateMaskFromRGBAImageColorRange(p, 100, 100, 100, 10, 0); },
         {125, 75, 100, 255}, {100, 126, 100, 255}},
        {"alpha range", [](const uint8_t* p) { TAV_CreateMaskFromRGBAImageAlphaRange(p, 200, 10, 0); },
         {0, 0, 0, 175}, {0, 0, 0, 226}},
        // Reference mean 255 / 3 = 85, tolerance trunc(25 x 2.56) = 64; only blue carries the means:
        // 63 / 3 = 21 lies 64 away, 60 / 3 = 20 lies 65 away.
        {"luminance range",
         [](const uint8_t* p) { TAV_CreateMaskFromRGBAImageLuminanceRange(p, 0, 0, 255, 25, 0); },
         {0, 0, 63, 9}, {0, 0, 60, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAV_ClearMask(0, 0, 0);
        // The background must not disturb the two pixels under test, so only pixels 3 and 4 are
        // checked; the background itself may match a builder's reference or not.
        std::vector<uint8_t> image = Image(0, 0, 0, 0);
        std::memcpy(&image[4 * 3], c.inside, 4);
        std::memcpy(&image[4 * 4], c.outside, 4);
        c.build(image.data());
        EXPECT_EQ(Plane()[3], 0xFF00);
        EXPECT_EQ(Plane()[4], 0xFFFF);
    }
    // A negative tolerance matches nothing, a huge one everything.
    std::vector<uint8_t> image = Image(255, 0, 0, 255);
    TAV_ClearMask(0, 0, 0);
    // The plane is not cleared after this call because it must have changed nothing, which the
    // next check confirms.
    TAV_CreateMaskFromRGBAImageColorRange(image.data(), 0, 0, 0, -1, 0);
    EXPECT_EQ(Plane()[0], 0xFFFF);
    // The pixel is 255 away in each channel, the largest distance there is. The tolerance times
    // 2.56 is about 5.5 thousand million, past int32, and must not wrap to a negative number that
    // matches nothing.
    TAV_CreateMaskFromRGBAImageColorRange(image.data(), 0, 255, 255, 0x7FFFFFFF, 0);
    EXPECT_EQ(Plane()[0], 0xFF00);

    std::vector<uint8_t> rgb(kPixels * 3, 7);
    // Three bytes per pixel here, so byte 15 is the red of pixel 5. One step off the reference is
    // enough to miss, as this builder has no tolerance.
    rgb[3 * 5] = 8;
    TAV_ClearMask(0, 0, 0);
    TAV_CreateMaskFromRGB24ImageColor(rgb.data(), 7, 7, 7, 1);
    EXPECT_EQ(Plane()[4], 254 * 256);
    EXPECT_EQ(Plane()[5], 0xFFFF);
}

// Red has hue 0 and (255, 0, 51) hue 348 (a hair below): 12 degrees apart across 0, found only by the
// wrap-around tests. t = 7 gives trunc(12.6) = 12 degrees, t = 6 gives 10.
TEST_F(MaskTest, HueRangeWrapsRoundTheCircle)
{
    // Blue has hue 240 and red 0, which are 120 degrees apart going through 360. t = 66 gives
    // trunc(118.8) = 118 and misses; t = 67 gives trunc(120.6) = 120 and matches. A grey's hue of
    // -1 is 1 away from red's 0, so tolerance 0 keeps them apart.
    struct Case { uint8_t reference[3], pixel[3]; int32_t t; bool matches; };
    for (const Case& c : {Case{{255, 0, 0}, {255, 0, 51}, 7, true}, Case{{255, 0, 0}, {255, 0, 51}, 6, false},
                          Case{{255, 0, 51}, {255, 0, 0}, 7, true}, Case{{255, 0, 51}, {255, 0, 0}, 6, false},
                          Case{{0, 0, 255}, {0, 51, 255}, 7, true}, Case{{0, 0, 255}, {255, 0, 0}, 66, false},
                          Case{{0, 0, 255}, {255, 0, 0}, 67, true}, // 120 degrees
                          Case{{90, 90, 90}, {10, 10, 10}, 0, true}, // greys share the hue -1
                          Case{{90, 90, 90}, {255, 0, 0}, 0, false}}) {
        SCOPED_TRACE(testing::Message() << int(c.reference[2]) << " vs " << int(c.pixel[1]) << "/" << int(c.pixel[2])
                                        << " t " << c.t);
        TAV_ClearMask(0, 0, 0);
        std::vector<uint8_t> image = Image(c.pixel[0], c.pixel[1], c.pixel[2], 255);
        // Strength 255 writes 0, so a match and a miss lie at opposite ends of the plane's range.
        TAV_CreateMaskFromRGBAImageHueRange(image.data(), c.reference[0], c.reference[1], c.reference[2], c.t, 255);
        EXPECT_EQ(At(10, 10), c.matches ? 0 : 0xFFFF);
    }
}

// t = 100 gives 180 degrees, the greatest distance two hues can have on the circle, so no coloured
// pixel may be left out whatever the reference.
TEST_F(MaskTest, FullHueToleranceSelectsEveryColouredPixel)
{
    std::vector<uint8_t> image(kPixels * 4);
    uint32_t seed = 12345;
    for (size_t i = 0; i < kPixels; ++i) {
        // A fixed seed and wrapping unsigned arithmetic give the same pixels on each run, so a
        // failing index can be reproduced.
        seed = seed * 214013 + 2531011;
        Put(image, i, uint8_t(seed >> 8), uint8_t(seed >> 16), uint8_t(i), 255);
        // Flipping the lowest bit of red makes it differ from green. A grey has hue -1, which is
        // no place on the circle, so the rule tested here would not cover it.
        if (image[4 * i] == image[4 * i + 1] && image[4 * i] == image[4 * i + 2])
            image[4 * i] ^= 1; // keep every pixel coloured
    }
    struct Reference { int32_t r, g, b; };
    for (const Reference& reference : {Reference{255, 0, 0}, Reference{10, 200, 90}}) {
        TAV_ClearMask(0, 0, 0);
        TAV_CreateMaskFromRGBAImageHueRange(image.data(), reference.r, reference.g, reference.b, 100, 255);
        for (size_t i = 0; i < kPixels; ++i)
            ASSERT_EQ(Plane()[i], 0) << i;
    }
}

TEST_F(MaskTest, HSLRangeNeedsAllThreeClose)
{
    // (200, 50, 50): hue 0, saturation 0.6, lightness 0.49; (200, 50, 70) has hue 352.
    struct Case { uint8_t pixel[3]; double hueTol, satTol, lumTol; bool matches; };
    // The hue tolerance is a fraction of 180 degrees: 0.05 allows 9 and takes in hue 352, which is
    // 8 away, while 0.04 allows 7.2 and does not. (210, 60, 60) keeps hue 0 but has saturation
    // 0.625 and lightness 0.53, so it needs more than 0.01 in both. One negative tolerance is
    // enough to rule out even the reference colour.
    for (const Case& c : {Case{{200, 50, 50}, 0, 0, 0, true}, Case{{200, 50, 70}, 0.05, 0.1, 0.1, true},
                          Case{{200, 50, 70}, 0.04, 0.1, 0.1, false}, Case{{200, 50, 50}, 1, 1, -0.1, false},
                          Case{{210, 60, 60}, 0, 0.01, 0.01, false}, Case{{210, 60, 60}, 0, 0.1, 0.1, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.pixel[0]) << "," << int(c.pixel[2]) << " " << c.hueTol);
        TAV_ClearMask(0, 0, 0);
        std::vector<uint8_t> image = Image(c.pixel[0], c.pixel[1], c.pixel[2], 255);
        // Strength 55 leaves (255 - 55) x 256 = 200 x 256 on a match.
        TAV_CreateMaskFromRGBAImageHSLRange(image.data(), 200, 50, 50, c.hueTol, c.satTol, c.lumTol, 55);
        EXPECT_EQ(At(1, 1), c.matches ? 200 * 256 : 0xFFFF);
    }
}

TEST_F(MaskTest, FloodMapAndDifference)
{
    std::vector<uint8_t> flood(kPixels, 0);
    flood[1] = 1;
    // Only the value 1 marks a flooded pixel; 2 is nonzero but must leave the plane alone.
    flood[2] = 2;
    TAV_CreateMaskFromFloodMask(flood.data(), 5);
    EXPECT_EQ(Plane()[1], 250 * 256);
    EXPECT_EQ(Plane()[2], 0xFFFF);

    std::vector<uint8_t> a = Image(1, 2, 3, 4), b = a;
    b[4 * 6 + 3] = 5; // alpha alone differs
    // The last argument is not a strength: its low 16 bits go into the plane unchanged, so 0x12345
    // is stored as 0x2345.
    TAV_CreateMaskFromDiff_RGBA32(a.data(), b.data(), 0x12345);
    EXPECT_EQ(Plane()[6], 0x2345);
    EXPECT_EQ(Plane()[7], 0xFFFF);
}

TEST_F(MaskTest, ApplyToAlphaByHighByte)
{
    // With h the plane's high byte, alpha becomes (alpha x (h + 1)) >> 8. Adding 1 lets h = 255
    // keep the alpha exactly, 200 x 256 >> 8 = 200, while h = 0 still gives 200 >> 8 = 0. Pixel 4
    // keeps the fresh 0xFFFF and so its alpha.
    std::vector<uint8_t> image = Image(9, 9, 9, 200);
    Plane()[0] = 0x00FF;  // h = 0
    Plane()[1] = 0xFF00;  // h = 255
    Plane()[2] = 0x7F00;  // (200 x 128) >> 8
    Plane()[3] = 0x0100;  // (200 x 2) >> 8
    TAV_ApplyMaskToAlpha_RGBA32(image.data());
    EXPECT_EQ(image[3], 0);
    EXPECT_EQ(image[7], 200);
    EXPECT_EQ(image[11], 100);
    EXPECT_EQ(image[15], 1);
    EXPECT_EQ(image[19], 200);
    EXPECT_EQ(image[2], 9);
}

// A rectangle reaching past the canvas on every side: only its on-canvas pixels change, and the buffer
// holds exactly the rectangle (the sanitizer sees any access beyond it).
TEST_F(MaskTest, ApplyToAlphaRectClipsToTheCanvas)
{
    TAV_ClearMask(0x8000, 0x8000, 0x8000); // 32512 -> h = 127
    // Both corners belong to the rectangle, hence the + 1 in the sizes below. It reaches two
    // columns past the left and right edges, three rows above the canvas and one below: 68 x 52
    // pixels for a canvas of 64 x 48.
    const int32_t x0 = -2, y0 = -3, x1 = kCanvasWidth + 1, y1 = kCanvasHeight;
    const int32_t columns = x1 - x0 + 1, rows = y1 - y0 + 1;
    std::vector<uint8_t> buffer(size_t(columns) * rows * 4, 255);
    TAV_ApplyMaskToAlphaRect_RGBA32(buffer.data(), columns * 4, x0, y0, x1, y1);
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < columns; ++i) {
            // The buffer starts at the rectangle's corner even when that is off the canvas, so
            // buffer pixel (2, 3) is canvas pixel (0, 0). There 255 x 128 >> 8 gives 127.
            const int32_t cx = x0 + i, cy = y0 + j;
            const bool onCanvas = cx >= 0 && cy >= 0 && cx < kCanvasWidth && cy < kCanvasHeight;
            ASSERT_EQ(buffer[(size_t(j) * columns + i) * 4 + 3], onCanvas ? 127 : 255) << cx << "," << cy;
        }
    // A pitch shorter than the rectangle's row is refused.
    std::vector<uint8_t> small(16, 255);
    // Corners (0, 0) and (1, 1) make two pixels a row, which need 8 bytes; the pitch offers 4.
    TAV_ApplyMaskToAlphaRect_RGBA32(small.data(), 4, 0, 0, 1, 1);
    EXPECT_EQ(small[3], 255);
}

TEST_F(MaskTest, ReplaceByAlphaRange)
{
    // Tolerance 10 allows a distance of 25 from alpha 100: 125 is replaced and 126 is not. The new
    // alpha 0x1FF is taken by its low byte, 255.
    std::vector<uint8_t> image = Image(1, 1, 1, 100);
    image[4 * 2 + 3] = 126;
    image[4 * 3 + 3] = 125;
    TAV_ReplaceFromRGBAImageAlphaRange(image.data(), 100, 10, 7, 8, 9, 0x1FF);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 4), (std::vector<uint8_t>{7, 8, 9, 255}));
    EXPECT_EQ(image[4 * 2 + 3], 126);
    EXPECT_EQ(image[4 * 3], 7);
}

TEST_F(MaskTest, LayerForms)
{
    engine::Layer& layer = MakeCurrent();
    struct Case { uint16_t r, g, b, want; };
    // The same rule as TAV_ClearMask, now fed by 16-bit layer pixels; 65281 shows that a mean
    // above 65280 stops at 0 and does not wrap.
    const Case cases[] = {{0, 0, 0, 0xFFFF}, {255, 255, 255, 0xFFFF}, {256, 256, 256, 65024},
                          {65280, 65280, 65280, 0}, {65281, 65281, 65281, 0}, {0xFFFF, 0xFFFF, 0xFFFF, 0}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        uint16_t* p = layer.pixels + 4 * i;
        p[0] = cases[i].r, p[1] = cases[i].g, p[2] = cases[i].b, p[3] = uint16_t(1000 + i);
    }
    TAV_CreateMaskFromImage();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Plane()[i], cases[i].want) << i;

    // Alpha is copied as it is, without the inversion used for colour. Pixel 3 was given 1000 + 3
    // above, and pixel 100 still has the 0 of a new layer.
    TAV_CreateMaskFromAlpha();
    EXPECT_EQ(Plane()[3], 1003);
    EXPECT_EQ(Plane()[100], 0);

    Plane()[0] = 0xFFFF, Plane()[1] = 255, Plane()[2] = 254, Plane()[3] = 0;
    // This runs before TAV_CreateImageFromMask because that call sets the alpha to 0xFFFF and
    // would hide the result.
    TAV_CreateAlphaFromMask();
    EXPECT_EQ(layer.pixels[4 * 1 + 3], 255);
    // The grey written is 65535 minus the plane value, held to at most 65280. Plane 255 gives
    // 65280 by the subtraction alone; 254 would give 65281 and 0 would give 65535, and both are
    // cut to it.
    TAV_CreateImageFromMask();
    const uint16_t want[4] = {0, 65280, 65280, 65280};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(layer.pixels[4 * i], i == 1 ? 65280 : want[i]) << i; // 255 > 254: 65535 - 255 = 65280
        EXPECT_EQ(layer.pixels[4 * i + 3], 0xFFFF);
    }
}

TEST_F(MaskTest, SaveAndLoadAsRGB24)
{
    // The fill of 99 shows that the first and last bytes were really written: a fresh plane saves
    // as black, 255 - 0xFF = 0.
    std::vector<uint8_t> rgb(kPixels * 3, 99);
    TAV_SaveMask(rgb.data(), kCanvasWidth * 3);
    EXPECT_EQ(rgb.front(), 0);
    EXPECT_EQ(rgb.back(), 0);
    // Only the high byte is saved, so the 0x34 is lost.
    At(1, 0) = 0x1234;
    TAV_SaveMask(rgb.data(), kCanvasWidth * 3);
    EXPECT_EQ(rgb[3], 255 - 0x12);

    // Black -> 65535, mean 1 -> 65024, white -> 0. A picture larger than the canvas is read only where it
    // overlaps; one smaller leaves the rest.
    const int32_t w = kCanvasWidth + 20, h = kCanvasHeight + 10;
    std::vector<uint8_t> big(size_t(w) * h * 3, 255);
    big[0] = big[1] = big[2] = 0;
    // The three bytes have mean 1, which counts as 256 in the plane's scale: 65280 - 256 = 65024.
    big[3] = 3, big[4] = 0, big[5] = 0;
    TAV_LoadMask(big.data(), w * 3, w, h);
    EXPECT_EQ(At(0, 0), 0xFFFF);
    EXPECT_EQ(At(1, 0), 65024);
    EXPECT_EQ(At(63, 47), 0);

    // The load before left 0 around the top-left pixels, so the black 4 x 2 picture shows its
    // exact extent: 0xFFFF inside, 0 one step right and one step down.
    std::vector<uint8_t> small(4 * 2 * 3, 0);
    TAV_LoadMask(small.data(), 4 * 3, 4, 2);
    EXPECT_EQ(At(3, 1), 0xFFFF);
    EXPECT_EQ(At(4, 1), 0);
    EXPECT_EQ(At(3, 2), 0);
}

TEST_F(MaskTest, GetMask64)
{
    EXPECT_EQ(TAV_GetMask64(0, 0), 0); // no current layer
    // The returned value is 65535 minus the plane, so 0 here must read as full strength once a
    // layer is current.
    At(2, 3) = 0;
    MakeCurrent();
    EXPECT_EQ(TAV_GetMask64(0, 0), 0);
    EXPECT_EQ(TAV_GetMask64(2, 3), 65535);
    EXPECT_EQ(TAV_GetMask64(-1, 3), 0);
    EXPECT_EQ(TAV_GetMask64(kCanvasWidth, 3), 0);
    // The plane still holds 0 at (2, 3); switching the mask off overrides it.
    TAV_EnableMask(0);
    EXPECT_EQ(TAV_GetMask64(2, 3), 0);
}

TEST_F(MaskTest, Data16AndLinesAsRuns)
{
    std::vector<uint16_t> saved(kPixels);
    At(0, 1) = 0x1234;
    TAV_GetMaskData16(saved.data());
    // Sets the plane to 0 first, so the values checked below can only come from the saved buffer.
    TAV_ClearMask(65280, 65280, 65280);
    TAV_SetMaskData16(saved.data());
    EXPECT_EQ(At(0, 1), 0x1234);
    EXPECT_EQ(At(1, 1), 0xFFFF);

    // Row 1: 0x12.., then 63 values of 0xFF..; round trip keeps the high byte only.
    uint8_t runs[2 * kCanvasWidth + 2] = {};
    // The result is the number of bytes written, two per run: a count, then the high byte of the
    // value. The worst case is one run per pixel, for which the buffer has room.
    ASSERT_EQ(TAV_GetMaskLineRLE(runs, 1), 4);
    EXPECT_EQ((std::vector<uint8_t>(runs, runs + 4)), (std::vector<uint8_t>{1, 0x12, 63, 0xFF}));
    TAV_PutMaskLineRLE(runs, 1);
    EXPECT_EQ(At(0, 1), 0x1200);
    EXPECT_EQ(At(63, 1), 0xFF00);

    // A run passing the row's end stops there; a zero count writes nothing.
    const uint8_t over[] = {0, 0x77, 60, 0x40, 200, 0x30};
    // The pair with count 0 is passed over, 60 pixels take 0x4000, and the run of 200 is cut to
    // the 4 pixels left in the row. Row 6 must stay untouched.
    TAV_PutMaskLineRLE(over, 5);
    EXPECT_EQ(At(59, 5), 0x4000);
    EXPECT_EQ(At(60, 5), 0x3000);
    EXPECT_EQ(At(63, 5), 0x3000);
    EXPECT_EQ(At(0, 6), 0xFFFF);

    EXPECT_EQ(TAV_GetMaskLineRLE(runs, kCanvasHeight), 0);
    EXPECT_EQ(TAV_GetMaskLineRLE(runs, -1), 0);
    TAV_PutMaskLineRLE(over, kCanvasHeight);
}

TEST(MaskRuns, CountsStopAt255AndShortInputsGiveOneRun)
{
    std::vector<uint16_t> values(600, 0xABCD);
    values[599] = 0x0100;
    uint8_t runs[16] = {};
    // A count is one byte, so the 599 equal values split into 255 + 255 + 89; with the last value
    // that makes four runs, 8 bytes.
    ASSERT_EQ(mask::CompressG16ToG8(values.data(), values.size(), runs), 8u);
    EXPECT_EQ((std::vector<uint8_t>(runs, runs + 8)), (std::vector<uint8_t>{255, 0xAB, 255, 0xAB, 89, 0xAB, 1, 1}));
    std::vector<uint16_t> back(600, 0);
    // No run length is passed in: expansion goes on until the 600 output values are filled, so the
    // runs must cover them. The low byte comes back as 0.
    mask::ExpandG8ToG16(runs, back.data(), back.size());
    EXPECT_EQ(back[598], 0xAB00);
    EXPECT_EQ(back[599], 0x0100);
    EXPECT_EQ(mask::CompressG16ToG8(values.data(), 1, runs), 2u);
    EXPECT_EQ(mask::CompressG16ToG8(values.data(), 0, runs), 0u);
}

// Before a canvas exists (and after it is gone) every mask export is neutral and touches nothing.
TEST(MaskBadInput, NoCanvasOrNullBuffers)
{
    std::vector<uint8_t> image(64 * 4, 0x5A);
    const std::vector<uint8_t> before = image;
    // The range arguments are wide enough to match this buffer, such as alpha 0x5A with tolerance
    // 100, so a call that failed to stop early could leave a trace in it.
    const auto callAll = [&](uint8_t* p) {
        TAV_ClearMask(0, 0, 0);
        TAV_InvertMask();
        TAV_CreateMaskFromImage();
        TAV_CreateMaskFromAlpha();
        TAV_CreateAlphaFromMask();
        TAV_CreateImageFromMask();
        TAV_SaveMask(p, 64 * 3);
        TAV_LoadMask(p, 64 * 3, 8, 8);
        TAV_GetMaskData16(p);
        TAV_SetMaskData16(p);
        EXPECT_EQ(TAV_GetMask64(0, 0), 0);
        EXPECT_EQ(TAV_GetMaskLineRLE(p, 0), 0);
        TAV_PutMaskLineRLE(p, 0);
        TAV_CreateMaskFromRGBAImageColor(p, 0, 0, 0, 0);
        TAV_CreateMaskFromRGB24ImageColor(p, 0, 0, 0, 0);
        TAV_CreateMaskFromRGBAImageColorRange(p, 0, 0, 0, 100, 0);
        TAV_CreateMaskFromRGBAImageAlphaRange(p, 0, 100, 0);
        TAV_CreateMaskFromRGBAImageLuminanceRange(p, 0, 0, 0, 100, 0);
        TAV_CreateMaskFromRGBAImageHueRange(p, 0, 0, 0, 100, 0);
        TAV_CreateMaskFromRGBAImageHSLRange(p, 0, 0, 0, 1, 1, 1, 0);
        TAV_CreateMaskFromFloodMask(p, 0);
        TAV_CreateMaskFromDiff_RGBA32(p, p, 0);
        TAV_ApplyMaskToAlphaRect_RGBA32(p, 16, 0, 0, 3, 3);
        TAV_ApplyMaskToAlpha_RGBA32(p);
        TAV_ReplaceFromRGBAImageAlphaRange(p, 0x5A, 100, 0, 0, 0, 0);
    };
    callAll(image.data());
    callAll(nullptr);
    EXPECT_EQ(image, before);
    // Creating and deleting a canvas must bring back the state tested above, with no stale plane
    // left for the exports to use.
    TAV_CreateImage(nullptr, 8, 8, 8, 0);
    TAV_DeleteImage();
    callAll(image.data());
    EXPECT_EQ(image, before);
}

// With a canvas: null buffers, bad pitches and sizes are refused without touching anything.
TEST_F(MaskTest, NullBuffersAndBadSizes)
{
    TAV_SaveMask(nullptr, kCanvasWidth * 3);
    std::vector<uint8_t> rgb(kPixels * 3, 7);
    // One byte short of a row, then a negative pitch. Had either been accepted, the fresh plane
    // would have turned the 7 into 0.
    TAV_SaveMask(rgb.data(), kCanvasWidth * 3 - 1);
    TAV_SaveMask(rgb.data(), -kCanvasWidth * 3);
    EXPECT_EQ(rgb[0], 7);
    // A row of 4 pixels needs 12 bytes. Had this picture of 7s been loaded, its mean would have
    // given 65280 - 7 x 256 = 63488 and not the 0xFFFF expected below.
    TAV_LoadMask(rgb.data(), 2, 4, 4);
    TAV_LoadMask(rgb.data(), kCanvasWidth * 3, -4, 4);
    TAV_LoadMask(nullptr, kCanvasWidth * 3, 4, 4);
    EXPECT_EQ(At(0, 0), 0xFFFF);
    TAV_ApplyMaskToAlphaRect_RGBA32(nullptr, 16, 0, 0, 3, 3);
    TAV_ApplyMaskToAlphaRect_RGBA32(rgb.data(), 16, 3, 3, 0, 0); // empty rectangle
    // These two rectangles lie wholly off the canvas, beyond the bottom right and the top left.
    // Their widths times 4 do not fit in 32 bits, so the size arithmetic has to be wider than the
    // arguments.
    TAV_ApplyMaskToAlphaRect_RGBA32(rgb.data(), 0x7FFFFFFF, kCanvasWidth, kCanvasHeight, 0x7FFFFFFF, 0x7FFFFFFF);
    TAV_ApplyMaskToAlphaRect_RGBA32(rgb.data(), 16, -0x7FFFFFFF - 1, -0x7FFFFFFF - 1, -5, -5);
    EXPECT_EQ(rgb[3], 7);
    // A layer that does not cover the canvas is skipped by the layer forms.
    TAV_CreateLayer(3, 8, 8);
    TAV_SetLayer(3);
    TAV_CreateMaskFromImage();
    TAV_CreateImageFromMask();
    EXPECT_EQ(At(0, 0), 0xFFFF);
    EXPECT_EQ(engine::layers[3].pixels[0], 0);
}

} // namespace

namespace {

// The AVX2 hue kernel against the scalar one, bit for bit, over random pixels with greys, ties and
// every sector, for references round the circle and tolerances from none to all.
TEST(HueRangeKernels, Avx2MatchesScalar)
{
    // Running the AVX2 kernel on a processor without it would stop the process with an illegal
    // instruction.
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2";
    constexpr size_t kCount = 4099; // not a multiple of 4: the tail goes through the scalar kernel
    std::vector<uint8_t> image(kCount * 4);
    uint32_t seed = 99;
    // The upper 16 bits are returned because the low bits of such a generator repeat after short
    // periods. One draw therefore supplies two colour bytes.
    const auto next = [&] { return seed = seed * 214013 + 2531011, seed >> 16; };
    for (size_t i = 0; i < kCount; ++i) {
        const uint32_t v = next(), kind = next() % 4;
        // Independent bytes would seldom be equal, so a quarter of the pixels are made grey and a
        // quarter get red equal to green, where choosing the largest channel meets a tie.
        uint8_t r = uint8_t(v), g = uint8_t(v >> 8), b = uint8_t(next());
        if (kind == 0) g = b = r;      // grey
        else if (kind == 1) g = r;     // red and green tie
        image[4 * i] = r, image[4 * i + 1] = g, image[4 * i + 2] = b, image[4 * i + 3] = uint8_t(next());
    }
    // Random starting values reveal a kernel that writes to a pixel that does not match; a uniform
    // plane could hide this.
    std::vector<uint16_t> start(kCount);
    for (uint16_t& value : start)
        value = uint16_t(next());
    // -1 is the hue of greys, and 347.99999999999997 lies just below a whole degree, where a
    // difference in rounding would show. The tolerances run from a negative one through 180, half
    // the circle, to one beyond 32 bits.
    for (const double h0 : {-1.0, 0.0, 5.5, 120.0, 347.99999999999997, 359.9})
        for (const int64_t tolerance : {int64_t{-5}, int64_t{0}, int64_t{1}, int64_t{12}, int64_t{90}, int64_t{180},
                                        int64_t{5000000000}}) {
            SCOPED_TRACE(testing::Message() << "h0 " << h0 << " tolerance " << tolerance);
            const mask::HueReference reference = mask::MakeHueReference(h0, tolerance);
            // Both kernels get their own copy of the same start, as they change the plane in
            // place.
            std::vector<uint16_t> scalar = start, avx2 = start;
            mask::HueRangeScalar(image.data(), scalar.data(), kCount, reference, 0x1200);
            mask::HueRangeAvx2(image.data(), avx2.data(), kCount, reference, 0x1200);
            for (size_t i = 0; i < kCount; ++i)
                ASSERT_EQ(avx2[i], scalar[i]) << "pixel " << i << " (" << int(image[4 * i]) << ", "
                                              << int(image[4 * i + 1]) << ", " << int(image[4 * i + 2]) << ")";
        }
}

} // namespace
