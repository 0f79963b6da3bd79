/*
 * Tests how a brush shape is built as 16-bit values in the top-left corner of brush::dabShape. A
 * test sets the size and tool state through the TAV_ exports or brushState, requests a round,
 * picture or script shape, then compares rows of dabShape with worked numbers or with a reference
 * made by the imaging bindings. Except in the disk test, pictures come from an in-memory list
 * behind the pictureFileReader hook, and its read counter reveals whether the cache was used.
 * Brush state, picture list and hooks are globals, so the fixture sets them before each test and
 * clears the hooks after it.
 */
#include "bindings/imaging_library.h"
#include "bindings/pattern_library.h"
#include "brush/bmp_writer.h"
#include "brush/brush_state.h"
#include "brush/shape.h"
#include "brush/test_pictures.h"
#include "brush/tool.h"
#include "engine/canvas.h"
#include "imaging/filters.h"
#include "platform/platform.h"
#include "test_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace tav;
using brush::brushState;
using Bytes = std::vector<uint8_t>;
using Values = std::vector<uint16_t>;

constexpr int32_t kArea = test::kBrushArea;

// Row i, column j. Rows lie kArea values apart whatever the brush size, so the index never uses
// the current size.
uint16_t ShapeAt(int32_t i, int32_t j)
{
    return brush::dabShape[static_cast<size_t>(i) * kArea + j];
}
// Copies the first n values of row i. Tests often pass n = size + 1 to check that the column just
// past the shape is 0.
Values ShapeRow(int32_t i, int32_t n)
{
    return Values(brush::dabShape.data + static_cast<size_t>(i) * kArea,
                  brush::dabShape.data + i * kArea + n);
}

using test::MakePicture;
using test::Picture;
using test::pictureReads;
using test::pictures;
using test::ReadTestPicture;

// Fixture that gives every test a canvas, the in-memory picture reader and a hard, unblurred,
// full-intensity brush.
class ShapeTest : public test::CanvasTest {
  protected:
    void SetUp() override
    {
        test::CanvasTest::SetUp();
        brush::pictureFileReader = ReadTestPicture;
        // The list and the counter are inline globals, so entries and reads from an earlier test
        // would otherwise carry over and upset the exact counts.
        pictures.clear();
        pictureReads = 0;
        // Tests that call only TAV_SetSize and TAV_SetBrushShape never set these fields, so their
        // expected values rest on these defaults.
        brushState.shapeIntensity = 1.0f;
        brushState.softness = 0;
        brushState.invertShape = 0;
        brushState.shapeBlur = 0;
    }
    void TearDown() override
    {
        brush::pictureFileReader = nullptr;
        // The script test points this at a local of its own body, so it must be cleared before
        // another test can look up a script.
        bindings::vrnTestScript = nullptr;
        test::CanvasTest::TearDown();
    }
    // Builds a round brush by passing empty names to TAV_SetTool. The size is set first because
    // the tests read dabShape right after this call, without asking for the shape again.
    void Round(int32_t size, int32_t softness, float intensity = 1.0f, int32_t invert = 0)
    {
        TAV_SetSize(size);
        TAV_SetTool(intensity, 0, 0, 0, softness, 0, 0, 0, 0, 0, 0, invert, 0, "", "", 0);
    }
};

// Full coverage of a round brush. A picture shape peaks lower, at 255 x 256 = 65280, so the two
// kinds can be told apart.
constexpr uint16_t F = 65535;

TEST_F(ShapeTest, HardRoundBrushUsesTheTruncatedDistance)
{
    // size 10: c = 5, R = 5; row 0 keeps |dx| <= 3 (trunc(sqrt(25 + 9)) = 5), row 9 keeps |dx| <= 4.
    Round(10, 0);
    EXPECT_EQ(ShapeRow(0, 10), (Values{0, 0, F, F, F, F, F, F, F, 0}));
    EXPECT_EQ(ShapeRow(9, 10), (Values{0, F, F, F, F, F, F, F, F, F}));
    // Row 5 passes through the centre, so dx = -5 .. 4 is all inside; the eleventh value is column
    // 10, just outside the square.
    EXPECT_EQ(ShapeRow(5, 11), (Values{F, F, F, F, F, F, F, F, F, F, 0}));
    // size 7: c = 3, R = 3.5: only the corners (trunc(sqrt(18)) = 4) fall outside.
    Round(7, 0, 0.5f);
    // Half intensity gives 65535 x 0.5 = 32767.5, truncated to 32767.
    EXPECT_EQ(ShapeRow(0, 7), (Values{0, 32767, 32767, 32767, 32767, 32767, 0}));
    EXPECT_EQ(ShapeRow(1, 7), Values(7, 32767));
    // Nothing outside the size x size square survives from the larger shape before.
    Round(10, 0);
    Round(4, 0);
    EXPECT_EQ(ShapeRow(4, 10), Values(10, 0));
    // With c = 2 and R = 2 even the corner is inside (trunc(sqrt(8)) = 2), so size 4 is a full
    // square.
    EXPECT_EQ(ShapeRow(0, 5), (Values{F, F, F, F, 0}));
}

TEST_F(ShapeTest, SoftEdgesFallLinearlyOverTheBand)
{
    // The band is R x softness / 255 wide and the value is (R - r) / band, capped at 1. Softness
    // 255 gives a band of 5, so r = 1 yields 4/5 of 65535 = 52428. Softness 128 gives a band of
    // about 2.51, so r = 3 yields 2 / 2.51, or 52223, and r = 2 is already full. Inverting takes
    // the value from 65535: 65535 - 52428 = 13107.
    struct Case {
        int32_t softness, invert;
        Values centreRow;
    };
    // Row 5 of size 10, columns 5 .. 9 (r = 0 .. 4), then column 0 (r = 5 = R).
    for (const Case& c :
         {Case{255, 0, {F, 52428, 39321, 26214, 13107, 0}}, Case{128, 0, {F, F, F, 52223, 26111, 0}},
          Case{255, 1, {0, 13107, 26214, 39321, 52428, F}}, Case{0, 1, {0, 0, 0, 0, 0, 0}}}) {
        SCOPED_TRACE(testing::Message() << "softness " << c.softness << " invert " << c.invert);
        Round(10, c.softness, 1.0f, c.invert);
        Values got = ShapeRow(5, 10);
        EXPECT_EQ((Values{got[5], got[6], got[7], got[8], got[9], got[0]}), c.centreRow);
        // The corner has r = 7.07, beyond R = 5. Inversion applies only within the disc, so it
        // stays 0 in the inverted cases too.
        EXPECT_EQ(ShapeAt(0, 0), 0) << "outside the disc";
    }
}

TEST_F(ShapeTest, IntensityScalesAndSaturates)
{
    struct Case {
        float intensity;
        uint16_t centre;
    };
    // Values above full intensity cap at 65535 and negative ones at 0, so neither can wrap around
    // in 16 bits.
    for (const Case& c : {Case{1.0f, F}, Case{0.5f, 32767}, Case{2.0f, F}, Case{-1.0f, 0}, Case{0.0f, 0}}) {
        SCOPED_TRACE(c.intensity);
        Round(6, 0, c.intensity);
        EXPECT_EQ(ShapeAt(3, 3), c.centre);
    }
}

TEST_F(ShapeTest, EdgeSizesStayInsideTheBrushArea)
{
    struct Case {
        int32_t size;
        uint16_t first, last;
    };
    // Size 1 has its single pixel at distance 0 and so is full; at size kArea the corners lie
    // outside the disc. Size 1000 checks that an oversized request still leaves both corners of
    // the area empty.
    for (const Case& c : {Case{0, 0, 0}, Case{1, F, 0}, Case{kArea, 0, 0}, Case{1000, 0, 0}}) {
        SCOPED_TRACE(c.size);
        Round(c.size, 0);
        EXPECT_EQ(ShapeAt(0, 0), c.first);
        EXPECT_EQ(ShapeAt(kArea - 1, kArea - 1), c.last);
    }
    // The loop ended with size 1000, so the shape is rebuilt at exactly kArea. On the centre row
    // the last column is less than R from the centre and must be full.
    Round(kArea, 0);
    EXPECT_EQ(ShapeAt(kArea / 2, kArea - 1), F) << "the disc reaches the area's edge";
}

TEST_F(ShapeTest, ShortOrUnreadableNamesGiveTheRoundBrush)
{
    TAV_SetSize(8);
    for (const char* name : {"", "a", "missing.png", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name ? name : "(null)");
        // Leaves 0x5555 in every value, which is neither 0 nor F, so a call that returned without
        // rebuilding the shape would fail both checks below.
        std::memset(brush::dabShape.data, 0x55, brush::dabShape.Bytes());
        TAV_SetBrushShape(name, 0);
        EXPECT_EQ(ShapeRow(4, 9), (Values{F, F, F, F, F, F, F, F, 0}));
        EXPECT_EQ(ShapeAt(0, 0), 0);
    }
}

TEST_F(ShapeTest, PictureShapeIsGreyTimes256TimesIntensity)
{
    pictures.push_back(MakePicture("flat.png", 4, 4, [](int32_t, int32_t) { return 128; }));
    TAV_SetSize(8);
    brushState.shapeIntensity = 0.75f;
    // Setting the shape also reloads drawingLength from gritLength, here from 0 to 6.
    brushState.gritLength = 6;
    brushState.drawingLength = 0;
    TAV_SetBrushShape("flat.png", 0);
    // 128 x 256 x 0.75 = 24576. A flat picture keeps its level when scaled from 4 to 8, so the
    // scaling method does not matter here.
    EXPECT_EQ(ShapeRow(0, 9), (Values{24576, 24576, 24576, 24576, 24576, 24576, 24576, 24576, 0}));
    EXPECT_EQ(ShapeAt(7, 7), 24576);
    EXPECT_EQ(brushState.drawingLength, 6);
}

// grey x 256 x shapeIntensity is truncated from the exact product: 1280 x 0.35f = 447.99999237 gives
// 447 (a product rounded to float would be 448.0).
TEST_F(ShapeTest, PictureShapeTruncatesTheExactProduct)
{
    pictures.push_back(MakePicture("five.png", 4, 4, [](int32_t, int32_t) { return 5; }));
    TAV_SetSize(4);
    brushState.shapeIntensity = 0.35f;
    TAV_SetBrushShape("five.png", 0);
    EXPECT_EQ(ShapeRow(0, 5), (Values{447, 447, 447, 447, 0}));
    EXPECT_EQ(ShapeAt(3, 3), 447);
}

// The picture path must pick resize when size >= the picture's width and decimation otherwise;
// the two give different results on the uneven pictures below.
TEST_F(ShapeTest, ScalesByResizeUpToThePictureWidthElseDecimates)
{
    auto level = [](int32_t x, int32_t y) { return (x * 29 + y * 41) % 256; };
    struct Case {
        int32_t w, h;
        bool resize;
    };
    // Only the width decides: 8 x 12 is resized although its height exceeds 8, and 12 x 8 is
    // decimated although its height fits. Width 8 is the boundary case and 9 the first on the
    // other side.
    for (const Case& c : {Case{8, 12, true}, Case{5, 9, true}, Case{12, 8, false}, Case{9, 30, false}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // Each case has its own name, so none is served from the picture cached by the case
        // before.
        const std::string name = "pic" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        pictures.push_back(MakePicture(name.c_str(), c.w, c.h, level));
        constexpr int32_t size = 8;
        TAV_SetSize(size);
        TAV_SetBrushShape(name.c_str(), 0);
        Bytes work(size * size * 4), grey(size * size);
        const Picture& p = pictures.back();
        if (c.resize)
            ASSERT_NE(bindings::IS3ResizeImage(p.rgba.data(), c.w, c.h, c.w * 4, work.data(), size, size,
                                               size * 4, 4, 0),
                      0);
        else
            ASSERT_NE(bindings::IS3DecimateImage(p.rgba.data(), c.w, c.h, c.w * 4, work.data(), size, size,
                                                 size * 4, 4, 1),
                      0);
        bindings::IS3ImageToGrayScale8Bit(work.data(), size, size, 4, size * 4, grey.data(), size);
        // Shape intensity is 1 from SetUp, so each value is simply the reference grey x 256.
        for (int32_t i = 0; i < size; ++i)
            for (int32_t j = 0; j < size; ++j)
                ASSERT_EQ(ShapeAt(i, j), grey[i * size + j] * 256) << i << "," << j;
    }
}

TEST_F(ShapeTest, CacheKeepsTheRotatedPictureUntilNameOrParameterChange)
{
    // Left half white, right half black; turned 90 degrees counter-clockwise the black half is on top.
    pictures.push_back(MakePicture("half.png", 4, 4, [](int32_t x, int32_t) { return x < 2 ? 255 : 0; }));
    pictures.push_back(MakePicture("other.png", 4, 4, [](int32_t, int32_t) { return 10; }));
    TAV_SetSize(4);
    TAV_SetBrushShape("half.png", 90);
    EXPECT_EQ(pictureReads, 1);
    // The first row is the black half and the last the white one, 255 x 256 = 65280; a clockwise
    // turn would swap them.
    EXPECT_EQ(ShapeRow(0, 4), Values(4, 0));
    EXPECT_EQ(ShapeRow(3, 4), Values(4, 65280));

    TAV_SetSize(8); // same name and parameter: rescaled from the cache, still rotated
    TAV_SetBrushShape("half.png", 90);
    EXPECT_EQ(pictureReads, 1);
    EXPECT_EQ(ShapeRow(0, 8), Values(8, 0));
    EXPECT_EQ(ShapeRow(7, 8), Values(8, 65280));

    TAV_SetBrushShape("half.png", 0);
    EXPECT_EQ(pictureReads, 2);
    // Enlarged 4 -> 8 bilinearly: columns 3 and 4 sample 1.25 and 1.75 across the edge (191, 64).
    EXPECT_EQ(ShapeRow(0, 8), (Values{65280, 65280, 65280, 191 * 256, 64 * 256, 0, 0, 0}));
    // The cache holds one picture: loading the other one evicts the first, so both calls read,
    // taking the count from 2 to 4.
    TAV_SetBrushShape("other.png", 0);
    TAV_SetBrushShape("half.png", 0);
    EXPECT_EQ(pictureReads, 4);

    TAV_NewSize(nullptr, test::kCanvasWidth, test::kCanvasHeight, kArea, 0); // frees the cache
    EXPECT_FALSE(brush::shapeImage.pixels);
    TAV_SetBrushShape("half.png", 0);
    EXPECT_EQ(pictureReads, 5);
}

TEST_F(ShapeTest, FailedWorkImageFallsBackToTheRoundBrush)
{
    pictures.push_back(MakePicture("flat.png", 4, 4, [](int32_t, int32_t) { return 100; }));
    TAV_SetSize(6);
    // Caching the picture first means the failing allocation below hits the work image and not the
    // loading of the picture.
    TAV_SetBrushShape("flat.png", 0); // cached
    // Zero makes the next allocation fail; -1 below switches the fault off again before the
    // results are checked.
    allocationsUntilFailure = 0;
    TAV_SetBrushShape("flat.png", 0);
    allocationsUntilFailure = -1;
    // The previous call left 100 x 256 = 25600 everywhere, so F at the centre and 0 in the corner
    // show a rebuilt round shape and not a stale picture.
    EXPECT_EQ(ShapeAt(3, 3), F);
    EXPECT_EQ(ShapeAt(0, 0), 0);
}

TEST_F(ShapeTest, ScriptShapesAreSwappedToRgbaAndOnlyTheFullExportReadsThem)
{
    // The bytes are in blue, green, red, alpha order. Without the swap the shape would carry the
    // grey of pure blue instead of 76.
    const Bytes bgra = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}; // red, 2 x 2
    const bindings::VrnTestScript script{"red.vrn", bgra.data(), 2, 2};
    bindings::vrnTestScript = &script;
    TAV_SetSize(4);
    TAV_SetBrushShape("red.vrn", 0);
    EXPECT_EQ(pictureReads, 0);
    EXPECT_EQ(ShapeAt(2, 2), 76 * 256) << "grey of pure red";

    // The file shares the script's name but has level 200, so the resulting value tells which
    // source was used.
    pictures.push_back(MakePicture("red.vrn", 2, 2, [](int32_t, int32_t) { return 200; }));
    // Another parameter (a full turn, so the picture stays put) misses the cache; without scripts the
    // image file of that name is read.
    TAV_SetBrushShape_ORIGINAL("red.vrn", 360);
    EXPECT_EQ(pictureReads, 1);
    EXPECT_EQ(ShapeAt(1, 1), 200 * 256);
    TAV_SetBrushShape_ORIGINAL("missing.vrn", 0);
    EXPECT_EQ(ShapeAt(2, 2), F);
}

// The blur runs "Value Blur" from the picture into a copy with chain set, amounts 0 and
// (100 - shapeBlur) x 10; the image-only export skips it.
TEST_F(ShapeTest, ShapeBlurScalesTheBlurredCopy)
{
    auto level = [](int32_t x, int32_t y) { return (x * 7 + y * 61) % 256; };
    pictures.push_back(MakePicture("blur.png", 12, 12, level));
    const Picture& p = pictures.back();
    constexpr int32_t size = 12;
    // Repeats the picture path by hand at size 12: optional blur into a copy, resize, grey, then x
    // 256. The amount 700 is (100 - 30) x 10 for the shape blur of 30 set below.
    auto expected = [&](bool blurred) {
        Bytes source = p.rgba, copy = p.rgba, grey(size * size);
        if (blurred)
            imaging::ApplyNamedFilterTo(source.data(), copy.data(), 12, 12, "Value Blur", 1, 0, 700, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        Bytes work(size * size * 4);
        bindings::IS3ResizeImage(copy.data(), 12, 12, 48, work.data(), size, size, size * 4, 4, 0);
        bindings::IS3ImageToGrayScale8Bit(work.data(), size, size, 4, size * 4, grey.data(), size);
        Values out;
        for (uint8_t g : grey)
            out.push_back(static_cast<uint16_t>(g * 256));
        return out;
    };
    auto shape = [] {
        Values out;
        for (int32_t i = 0; i < size; ++i)
            for (uint16_t v : ShapeRow(i, size))
                out.push_back(v);
        return out;
    };
    TAV_SetSize(size);
    TAV_SetShapeBlur(30);
    TAV_SetBrushShape("blur.png", 0);
    // If the blur left this picture unchanged, the next check would pass even with the blur
    // skipped.
    EXPECT_NE(expected(true), expected(false)) << "the blur changes this picture";
    EXPECT_EQ(shape(), expected(true));
    // The sizes must agree before memcmp may read p.rgba.size() bytes from the cache.
    ASSERT_EQ(brush::shapeImage.pixels.Bytes(), p.rgba.size());
    EXPECT_EQ(std::memcmp(brush::shapeImage.pixels.data, p.rgba.data(), p.rgba.size()), 0)
        << "the cached picture itself is not blurred";
    // The shape blur is still 30 here, so the unblurred result comes from the export itself. The
    // parameter 360 differs from the cached 0 and leaves the picture unturned.
    TAV_SetBrushShape_ORIGINAL("blur.png", 360);
    EXPECT_EQ(shape(), expected(false));
}

TEST_F(ShapeTest, ImageFilesOnDiskAreReadThroughTheReaders)
{
    // Removes the hook installed by SetUp, so that names are opened as real files.
    brush::pictureFileReader = nullptr;
    // Levels differ between neighbouring columns and between rows, so a flipped or shifted read
    // would show: row 2, column 1 is 40 + 14 = 54, stored as 54 x 256 = 13824. Size 6 equals the
    // picture's width, so scaling alters nothing.
    const Picture p = MakePicture("", 6, 6, [](int32_t x, int32_t y) { return 40 * (x % 2) + 7 * y; });
    const std::string bmp = test::WriteBmp24("shape.bmp", 6, 6, p.rgba);
    const std::string text = test::WriteText("shape.txt", "not a picture");
    TAV_SetSize(6);
    TAV_SetBrushShape(bmp.c_str(), 0);
    for (int32_t i = 0; i < 6; ++i)
        for (int32_t j = 0; j < 6; ++j)
            ASSERT_EQ(ShapeAt(i, j), (40 * (j % 2) + 7 * i) * 256) << i << "," << j;
    // The file exists but does not decode as a picture, and ends in the same round brush as a
    // missing name.
    TAV_SetBrushShape(text.c_str(), 0);
    EXPECT_EQ(ShapeRow(3, 6), Values(6, F)) << "round brush";
    EXPECT_EQ(ShapeAt(0, 0), 0);
    std::remove(bmp.c_str());
    std::remove(text.c_str());
}

// A plain TEST without the fixture, so no canvas is set up. Round, picture and image-only requests
// must each return with both buffers still unallocated.
TEST(ShapeWithoutCanvas, BuildsNothingAndTouchesNoBuffer)
{
    TAV_SetSize(20);
    TAV_SetBrushShape("", 0);
    TAV_SetBrushShape("shape.png", 45);
    TAV_SetBrushShape_ORIGINAL("shape.png", 45);
    EXPECT_FALSE(brush::dabShape);
    EXPECT_FALSE(brush::shapeImage.pixels);
}

} // namespace
