/*
 * Checks the brush tool's C interface by calling the TAV_ setters and reading back the global
 * brush state, the 20 grit variants and the dab shape. The plain setter tests compare stored
 * numbers with hand-worked values, while the grit tests rebuild the expected bytes from the same
 * seeded generator and compare them exactly. Seed and size have to be set before TAV_SetTool,
 * because that call builds the grit from both. State is global and outlives a call, so tests plant
 * marker values, such as a drawing length, to tell a rebuild from a call that did nothing. Picture
 * and script sources are replaced through global hooks that the file-grit fixture sets and clears.
 */
#include "bindings/imaging_library.h"
#include "bindings/pattern_library.h"
#include "brush/bmp_writer.h"
#include "brush/brush_state.h"
#include "brush/test_pictures.h"
#include "brush/tool.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "platform/platform.h"
#include "test_fixture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace tav;
using brush::brushState;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kArea = test::kBrushArea;
// Room for a plane of the largest side used here, size kArea plus 25. The reference variants need
// exactly this length, because comparing vectors also compares their sizes.
constexpr size_t kVariantBytes = size_t{kArea + 25} * (kArea + 25);

// Passes only the grit arguments and shape name through; the other effects stay at 0 so that they
// cannot influence a grit test.
void SetToolWith(int32_t cellSize, int32_t cellThreshold, int32_t pixelThreshold, int32_t gritLength,
                 const char* gritSource = "", const char* shape = "")
{
    TAV_SetTool(1.0f, cellSize, cellThreshold, pixelThreshold, 0, 0, gritLength, 0, 0, 0, 0, 0, 0, gritSource,
                shape, 0);
}

// Copies the bytes out, so a snapshot taken before a later TAV_SetTool can still be compared after
// that call has rewritten the variants.
std::vector<Bytes> Variants()
{
    std::vector<Bytes> out;
    for (const auto& v : brush::gritVariants)
        out.emplace_back(v.data, v.data + v.count);
    return out;
}

class ToolTest : public test::CanvasTest {};

TEST(ToolSetters, StoreTheirExactValues)
{
    // Each channel keeps its low byte, moved to the high half: 300 is 0x12C, giving 0x2C00, and -1
    // gives 0xFF00. Alpha is filled with 65535.
    TAV_SetColor(300, 0x1FF, -1);
    EXPECT_EQ((std::vector<uint16_t>(brushState.brushColor, brushState.brushColor + 4)),
              (std::vector<uint16_t>{0x2C00, 0xFF00, 0xFF00, 65535}));
    // The 16-bit setter keeps the low 16 bits without scaling, so 0x12345 becomes 0x2345.
    TAV_SetColor16(0x12345, 7, 65535);
    EXPECT_EQ((std::vector<uint16_t>(brushState.brushColor, brushState.brushColor + 4)),
              (std::vector<uint16_t>{0x2345, 7, 65535, 65535}));
    // Three values go to each of the four banks, with the same low-byte rule: 256, 257 and 511
    // have low bytes 0, 1 and 0xFF, so bank 3 holds 0, 0x0100 and 0xFF00.
    TAV_SetColorBanks(1, 2, 3, 4, 5, 6, 7, 8, 9, 256, 257, 511);
    EXPECT_EQ(brushState.colorBanks[0][2], 0x0300);
    EXPECT_EQ((std::vector<uint16_t>(brushState.colorBanks[3], brushState.colorBanks[3] + 4)),
              (std::vector<uint16_t>{0, 0x0100, 0xFF00, 65535}));

    // The inverse is 256 minus the strength, but only a positive strength updates it. After 100
    // and then 0, the strength reads 0 while the inverse is still 256 - 100 = 156.
    TAV_SetBlendStrength(100);
    TAV_SetBlendStrength(0);
    EXPECT_EQ(brushState.blendStrength, 0);
    EXPECT_EQ(brushState.blendStrengthInverse, 156);
    TAV_SetBlendPrimaryColorStrength(56);
    // A negative strength is stored as given and also leaves the inverse alone, here at 256 - 56 =
    // 200.
    TAV_SetBlendPrimaryColorStrength(-3);
    EXPECT_EQ(brushState.blendPrimaryColorStrength, -3);
    EXPECT_EQ(brushState.blendPrimaryInverse, 200);

    // Density is limited to 255 instead of wrapping, since the low byte of 256 would be 0. Blend
    // remix does keep just the low byte, so 0x301 gives 1.
    TAV_SetDensity(256);
    EXPECT_EQ(brushState.density, 255);
    TAV_SetBlendRemix(0x301);
    EXPECT_EQ(brushState.blendRemix, 1);
    // The counter has no floor at zero. The expected -1 relies on the drawing length being 0 when
    // this test starts.
    TAV_DecDrawingLength();
    EXPECT_EQ(brushState.drawingLength, -1);
}

TEST(ToolSetters, AlphaScalesByOnePointTwoEight)
{
    struct Case {
        int32_t percent, scale;
    };
    // The scale is cut toward zero, not rounded: 99 x 1.28 = 126.72 gives 126, and -10 x 1.28 =
    // -12.8 gives -12, where rounding down would give -13.
    for (const Case& c :
         {Case{100, 128}, Case{50, 64}, Case{33, 42}, Case{99, 126}, Case{0, 0}, Case{-10, -12}}) {
        SCOPED_TRACE(c.percent);
        TAV_SetAlpha(c.percent);
        EXPECT_EQ(brushState.alphaPercent, c.percent);
        EXPECT_EQ(brushState.alphaScale, c.scale);
    }
}

TEST(ToolSetters, MixShiftTruncatesTowardZero)
{
    struct Case {
        int32_t amount, inverse, shift;
    };
    // The inverse is 256 minus the amount, and the shift runs from -16 to 16, with 255 already
    // reaching the upper end. The mode 295 does not fit a byte, so it also shows that the mode is
    // not cut to its low byte.
    for (const Case& c : {Case{0, 256, -16}, Case{100, 156, -3}, Case{127, 129, 0}, Case{200, 56, 9},
                          Case{255, 1, 16}, Case{256, 0, 16}}) {
        SCOPED_TRACE(c.amount);
        TAV_SetMixMode(295, c.amount);
        EXPECT_EQ(brushState.mixMode, 295);
        EXPECT_EQ(brushState.mixInverse, c.inverse);
        EXPECT_EQ(brushState.mixShift, c.shift);
    }
}

TEST(ToolSetters, RotationUsesThePiApproximationInFloat)
{
    TAV_SetRotateBrushMode(2, 45);
    EXPECT_EQ(brushState.rotateBrushMode, 2);
    EXPECT_EQ(brushState.rotateAngle, 45);
    // The product is formed in double and narrowed once. Doing the steps in float could change the
    // last bit, and the comparison below is exact.
    const float radians = static_cast<float>(45 * (1.0 / 180.0) * 3.14159);
    EXPECT_EQ(brushState.rotateRadians, radians);
    EXPECT_NE(brushState.rotateRadians, static_cast<float>(M_PI / 4)) << "3.14159, not pi";
    // Sine and cosine are taken in double from the already narrowed angle, so the expected values
    // have to start from the float as well.
    EXPECT_EQ(brushState.rotateSine, static_cast<float>(std::sin(static_cast<double>(radians))));
    EXPECT_EQ(brushState.rotateCosine, static_cast<float>(std::cos(static_cast<double>(radians))));
    // Two full turns with 3.14159 fall about 0.00001 short of 4 pi, so the sine is close to 0 but
    // not equal to it; hence the tolerance.
    TAV_SetRotateBrushMode(1, 720);
    EXPECT_NEAR(brushState.rotateSine, 0.0f, 1e-4f);
}

TEST(ToolSetters, ScaleTableSamplesCellCentres)
{
    struct Case {
        int32_t size, n;
        std::vector<int32_t> table;
    };
    // Entry i is the middle of the i-th of n equal cells, rounded down: size 10 with n 4 steps by
    // 2.5 from 1.25, so 1.25, 3.75, 6.25 and 8.75 give 1, 3, 6, 8. A count of 0 acts as 1, and a
    // count above the size is cut to the size, so size 3 with n 20 gives three entries.
    for (const Case& c : {Case{10, 4, {1, 3, 6, 8}}, Case{10, 0, {5}}, Case{10, 1, {5}},
                          Case{3, 20, {0, 1, 2}}, Case{7, 7, {0, 1, 2, 3, 4, 5, 6}}, Case{9, 2, {2, 6}},
                          // Only the step is single precision, p is not: size 10, n 3 steps by
                          // 3.33333325 from 1.66666663, so p = 4.99999988 (not 5) at i = 1; size 12,
                          // n 10 steps by 1.20000005 and reaches 9.00000036 (not 8.9999) at i = 7.
                          Case{10, 3, {1, 4, 8}}, Case{12, 10, {0, 1, 3, 4, 5, 6, 7, 9, 10, 11}}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " n " << c.n);
        // Size has to come first: it supplies the range being sampled, and it also refills the
        // table with the identity, which would undo an earlier scale.
        TAV_SetSize(c.size);
        TAV_SetScaleSize(c.n);
        ASSERT_EQ(brushState.scaleCount, static_cast<int32_t>(c.table.size()));
        EXPECT_EQ(std::vector<int32_t>(brushState.scaleTable, brushState.scaleTable + c.table.size()),
                  c.table);
    }
    // Large counts stay below 1000 and inside the shape.
    TAV_SetSize(1000);
    TAV_SetScaleSize(5000);
    EXPECT_EQ(brushState.scaleCount, 999);
    EXPECT_LE(brushState.scaleTable[998], 999);
    TAV_SetSize(0);
    TAV_SetScaleSize(4);
    EXPECT_EQ(brushState.scaleCount, 0);
}

TEST(ToolSetters, SizeFillsTheIdentityTableWithinItsBounds)
{
    TAV_SetSize(6);
    EXPECT_EQ(brushState.scaleCount, 6);
    EXPECT_EQ(brushState.scaleTable[5], 5);
    TAV_SetSize(5000); // Decision: stored as 1000, the table's size
    EXPECT_EQ(brushState.size, 1000);
    EXPECT_EQ(brushState.scaleTable[999], 999);
    // Only the upper end is limited; a negative size is stored unchanged.
    TAV_SetSize(-4);
    EXPECT_EQ(brushState.size, -4);
}

TEST_F(ToolTest, PixelVariationBuildsSeededPatterns)
{
    TAV_SetRandomSeed(1234);
    TAV_SetPixColorVary(0);
    EXPECT_FALSE(brush::pixColorPattern.data) << "0 or less builds nothing";
    TAV_SetPixColorVary(5);
    TAV_SetPixLumVary(3);
    ASSERT_TRUE(brush::pixColorPattern.data);
    ASSERT_EQ(brush::pixColorPattern.length, 3 * kArea);
    EXPECT_EQ(brush::pixColorPattern.modulus, 1000);
    EXPECT_EQ(brush::pixLumPattern.modulus, 256);
    EXPECT_EQ(brush::pixLumPattern.seed, 1234);
    // The pattern has to start from the seed itself, so the expected bytes replay the generator
    // from 1234 with no draws skipped.
    uint32_t state = 1234;
    for (int32_t i = 0; i < 3 * kArea; ++i) {
        state = state * 214013u + 2531011u;
        const int32_t draw = static_cast<int32_t>((state >> 16) & 0x7FFF);
        // The draw is reduced by 1000 first and only then cut to a byte, so a remainder of 300 is
        // stored as 44. Reducing by 256 directly would give other bytes.
        ASSERT_EQ(brush::pixColorPattern.data[i], static_cast<uint8_t>(draw % 1000)) << i;
    }
}

// The pattern-grit rule written out with explicit read positions, wrapping at the arrays' ends.
std::vector<Bytes> ReferencePatternGrit(int32_t seed, int32_t size, int32_t b, int32_t cellThreshold,
                                        int32_t pixelThreshold)
{
    const auto& testPattern = brush::gritTestPattern;
    const auto& valuePattern = brush::gritValuePattern;
    // One generator state runs through all 20 variants, which makes them differ from one another
    // although they share a seed.
    uint32_t state = static_cast<uint32_t>(seed);
    auto draw = [&] {
        state = state * 214013u + 2531011u;
        return static_cast<int64_t>((state >> 16) & 0x7FFF);
    };
    const int32_t n = size + 25;
    // Bytes that no cell stamps keep the background value 255.
    std::vector<Bytes> variants(20, Bytes(kVariantBytes, 255));
    for (Bytes& grit : variants) {
        for (int32_t y = 0; y < n; y += b) {
            // The division is done first and in integers, so a start position is a whole multiple
            // of the quotient. Each row of cells takes two draws, this one before the value
            // position; swapping them would change every later byte.
            int64_t pT = draw() * ((testPattern.length - 2 * b) / 32767);
            int64_t pV = draw() * ((testPattern.length - b) / 32767);
            for (int32_t x = 0; x < n; x += b) {
                // The test position moves on by one even for a skipped cell, while the value
                // position moves only when a cell passes. The reads for one cell therefore depend
                // on what happened in the cells before it.
                if (testPattern.data[pT++ % testPattern.length] >= cellThreshold)
                    continue;
                const uint8_t value = valuePattern.data[pV++ % valuePattern.length];
                // Pixels outside the plane are ruled out before the pattern is read, so clipped
                // pixels use up no test bytes. Rows lie kArea apart although the plane is n wide,
                // so with kArea 32 pixel (0, 40) shares its byte with (1, 8), and the order of
                // stamping decides which value stays.
                for (int32_t i = 0; i < b; ++i)
                    for (int32_t j = 0; j < b; ++j)
                        if (y + i < n && x + j < n &&
                            testPattern.data[pT++ % testPattern.length] < pixelThreshold)
                            grit[(y + i) * kArea + (x + j)] = value;
            }
        }
    }
    return variants;
}

TEST_F(ToolTest, PatternGritFollowsTheRuleAndTheSeed)
{
    struct Case {
        int32_t seed, size, cell, cellThreshold, pixelThreshold;
    };
    // The cases cover a cell that does not divide the plane (35 by 3, so the last cell is
    // clipped), the largest plane, single-pixel cells, and one cell of 57 that is wider than the
    // 25-pixel plane of size 0.
    for (const Case& c : {Case{7, 10, 3, 128, 200}, Case{99, kArea, 5, 255, 100}, Case{3, 1, 1, 40, 255},
                          Case{0, 0, 57, 255, 255}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " size " << c.size << " cell " << c.cell);
        TAV_SetRandomSeed(c.seed);
        TAV_SetSize(c.size);
        SetToolWith(c.cell, c.cellThreshold, c.pixelThreshold, 17);
        const auto want = ReferencePatternGrit(c.seed, c.size, c.cell, c.cellThreshold, c.pixelThreshold);
        const auto got = Variants();
        for (int32_t v = 0; v < 20; ++v)
            ASSERT_EQ(got[v], want[v]) << "variant " << v;
        EXPECT_EQ(brushState.drawingLength, 17);
        // The variant built last is the one left selected.
        EXPECT_EQ(brushState.currentGrit, brush::gritVariants[19].data);
        for (uint8_t byte : got[0])
            ASSERT_TRUE(byte <= 253 || byte == 255);
    }
    // Same seed, same grit; another seed, other grit.
    TAV_SetRandomSeed(7);
    TAV_SetSize(10);
    SetToolWith(3, 128, 200, 17);
    const auto first = Variants();
    // No new seed is set here: each build starts again from the stored seed instead of continuing
    // the generator.
    SetToolWith(3, 128, 200, 17);
    EXPECT_EQ(Variants(), first);
    TAV_SetRandomSeed(8);
    SetToolWith(3, 128, 200, 17);
    EXPECT_NE(Variants(), first);
}

TEST_F(ToolTest, NoGritKeepsVariantsAndDrawingLength)
{
    TAV_SetRandomSeed(5);
    TAV_SetSize(12);
    SetToolWith(4, 200, 200, 9);
    const auto before = Variants();
    // A marker: a build would replace this 3 with the grit length 50, so finding 3 afterwards
    // shows that none took place.
    brushState.drawingLength = 3;
    SetToolWith(0, 200, 200, 50);
    EXPECT_EQ(Variants(), before);
    EXPECT_EQ(brushState.drawingLength, 3);
    SetToolWith(-4, 200, 200, 50); // Decision: a negative cell size builds nothing
    EXPECT_EQ(Variants(), before);
    SetToolWith(0, 200, 200, 50, "nonexistent-grit.png");
    SetToolWith(0, 200, 200, 50, "x"); // one character: ignored
    EXPECT_EQ(Variants(), before);
    EXPECT_EQ(brushState.drawingLength, 3);
}

TEST_F(ToolTest, HugeCellSizesStayInsideThePatternArrays)
{
    TAV_SetRandomSeed(11);
    TAV_SetSize(kArea);
    // These cells are far wider than the plane, so each variant has just the cell at (0, 0). Twice
    // the last size, 4000000000, does not fit in a signed 32-bit integer, which puts the position
    // arithmetic under test too.
    for (int32_t cell : {600000, 999999, 1000000, 2000000000}) {
        SCOPED_TRACE(cell);
        SetToolWith(cell, 256, 256, 2); // every cell and every pixel stamps
        EXPECT_EQ(brushState.drawingLength, 2);
        EXPECT_NE(brush::gritVariants[0][0], 255) << "the single cell covers the plane";
    }
}

TEST_F(ToolTest, SetToolStoresTheToolAndClearsOneDabFlags)
{
    TAV_SetMixMode(40, 77);
    TAV_TempDisableBlend();
    TAV_SetMaskMakerOn();
    TAV_SetEraseModeOn();
    // The arguments above 255 show which fields are cut to a byte: 0x1AB is stored as 0xAB, and
    // 0x100 leaves the shape not inverted. Null names are accepted as no grit and no shape file.
    TAV_SetTool(0.5f, 0, 1, 2, 0x1FF, 6, 7, 56, 100, 0x101, 0x1AB, 0x100, 0xCD, nullptr, nullptr, 400);
    EXPECT_EQ(brushState.shapeIntensity, 0.5f);
    EXPECT_EQ(brushState.softness, 0xFF);
    EXPECT_EQ(brushState.colorVary, 6);
    EXPECT_EQ(brushState.gritLength, 7);
    EXPECT_EQ(brushState.blendStrengthInverse, 200);
    EXPECT_EQ(brushState.blendPrimaryInverse, 156);
    EXPECT_EQ(brushState.blendRemix, 1);
    EXPECT_EQ(brushState.toolByte11, 0xAB);
    EXPECT_EQ(brushState.invertShape, 0);
    EXPECT_EQ(brushState.toolByte13, 0xCD);
    EXPECT_EQ(brushState.toolShapeRotation, 400);
    // Choosing a tool replaces the mix mode 40 with 32 but keeps the mix amount 77.
    EXPECT_EQ(brushState.mixMode, 32);
    EXPECT_EQ(brushState.mixAmount, 77);
    EXPECT_EQ(brushState.tempDisableBlend | brushState.maskMakerOn | brushState.eraseModeOn, 0);
}

using test::Picture;
using test::pictureReads;
using test::pictures;
using test::ReadTestPicture;

// A grey picture whose level at (x, y) is (x + 3 y) mod 251, so every window is distinct.
test::Picture GreyPicture(const char* name, int32_t w, int32_t h)
{
    return test::MakePicture(name, w, h, [](int32_t x, int32_t y) { return (x + 3 * y) % 251; });
}

class FileGritTest : public ToolTest {
  protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        // Picture names are looked up in the in-memory list from here on, so these tests need no
        // files; a test that wants the disk readers sets the hook back to null.
        brush::pictureFileReader = ReadTestPicture;
        pictures.clear();
        pictureReads = 0;
    }
    void TearDown() override
    {
        // The hooks are global, so leaving them set would feed test pictures to tests that run
        // later.
        brush::pictureFileReader = nullptr;
        bindings::vrnTestScript = nullptr;
        ToolTest::TearDown();
    }
    // Each variant holds the N x N window at (draw mod (W - N), draw mod (H - N)) of grey(x, y); rows
    // are brushAreaSize apart, so byte (r, c) with c < brushAreaSize (and all of the last row) comes
    // from window row r alone.
    void ExpectWindows(int32_t seedDraws, int32_t size, int32_t w, int32_t h,
                       int32_t (*grey)(int32_t, int32_t))
    {
        uint32_t state = static_cast<uint32_t>(brushState.randomSeed);
        auto draw = [&] {
            state = state * 214013u + 2531011u;
            return static_cast<uint32_t>((state >> 16) & 0x7FFF);
        };
        // Skips the draws that pattern grit used up before the windows were cut.
        for (int32_t i = 0; i < seedDraws; ++i)
            draw();
        const int32_t n = size + 25;
        for (int32_t v = 0; v < 20; ++v) {
            // The column is drawn before the row, in separate statements that fix the order. For a
            // 90 x 70 picture and size 10, N is 35, so columns start at 0 to 54 and rows at 0 to
            // 34.
            const uint32_t rx = draw() % static_cast<uint32_t>(w - n);
            const uint32_t ry = draw() % static_cast<uint32_t>(h - n);
            const uint8_t* grit = brush::gritVariants[v].data;
            for (int32_t r = 0; r < n; ++r)
                for (int32_t c = 0; c < (r == n - 1 ? n : std::min(n, kArea)); ++c)
                    ASSERT_EQ(grit[r * kArea + c],
                              grey(static_cast<int32_t>(rx) + c, static_cast<int32_t>(ry) + r))
                        << "variant " << v << " at " << r << "," << c;
        }
    }
};

// Has to stay the same formula as in GreyPicture, since it predicts the bytes cut from those
// pictures.
int32_t RampGrey(int32_t x, int32_t y)
{
    return (x + 3 * y) % 251;
}

TEST_F(FileGritTest, ImageGritCutsSeededWindowsAfterThePatternGrit)
{
    pictures.push_back(GreyPicture("grit.png", 90, 70));
    TAV_SetRandomSeed(21);
    TAV_SetSize(10);
    // A cell size of 0 builds no pattern grit, so the first window uses the first draw after the
    // seed.
    SetToolWith(0, 0, 0, 33, "grit.png");
    EXPECT_EQ(brushState.drawingLength, 33);
    ExpectWindows(0, 10, 90, 70, RampGrey);

    // With pattern grit first, the cut continues the generator where the pattern grit left it.
    TAV_SetRandomSeed(21);
    SetToolWith(6, 100, 100, 33);
    const uint32_t before = brush::randomState;
    uint32_t state = 21;
    int32_t patternDraws = 0;
    // Counts the draws by stepping from the seed until the state matches. By the rule in
    // ReferencePatternGrit there are 240: 6 rows of cells, 2 draws each, for 20 variants. The loop
    // always ends because this generator passes through every 32-bit state.
    while (state != before) {
        state = state * 214013u + 2531011u;
        ++patternDraws;
    }
    SetToolWith(6, 100, 100, 33, "grit.png");
    ExpectWindows(patternDraws, 10, 90, 70, RampGrey);
}

TEST_F(FileGritTest, PicturesNotLargerThanTheWindowAreRefused)
{
    TAV_SetRandomSeed(2);
    TAV_SetSize(kArea); // N = 57
    // A side equal to N would make the range W - N zero and leave nothing to take the remainder
    // by, so a picture has to be larger in both directions.
    pictures.push_back(GreyPicture("edge.png", 57, 200));
    pictures.push_back(GreyPicture("tall.png", 300, 57));
    pictures.push_back(GreyPicture("fits.png", 58, 58));
    SetToolWith(3, 200, 200, 4);
    const auto before = Variants();
    brushState.drawingLength = 1;
    for (const char* name : {"edge.png", "tall.png", "missing.png"}) {
        SCOPED_TRACE(name);
        SetToolWith(0, 0, 0, 9, name);
        EXPECT_EQ(Variants(), before);
        EXPECT_EQ(brushState.drawingLength, 1);
    }
    SetToolWith(0, 0, 0, 9, "fits.png"); // one pixel larger: the only window is (0, 0)
    EXPECT_EQ(brushState.drawingLength, 9);
    // The last byte of the window, at row and column 56, where the level is 56 + 3 x 56 = 224.
    EXPECT_EQ(brush::gritVariants[7][kArea * 56 + 56], RampGrey(56, 56));
}

TEST_F(FileGritTest, FailedWorkingBuffersLeaveTheVariants)
{
    pictures.push_back(GreyPicture("grit.png", 90, 90));
    TAV_SetSize(8);
    SetToolWith(0, 0, 0, 5, "grit.png");
    const auto before = Variants();
    brushState.drawingLength = 0;
    // With another seed a completed cut would take other windows, so unchanged variants show that
    // the failed call wrote nothing.
    TAV_SetRandomSeed(99);
    allocationsUntilFailure = 1; // the copy succeeds, the grey buffer fails
    SetToolWith(0, 0, 0, 5, "grit.png");
    allocationsUntilFailure = -1;
    EXPECT_EQ(Variants(), before);
    EXPECT_EQ(brushState.drawingLength, 0);
}

// The same through the image-file readers: a bitmap on disk, and a file that is no image.
TEST_F(FileGritTest, ImageFilesOnDiskAreReadThroughTheReaders)
{
    // Without the hook the name is treated as a path on disk.
    brush::pictureFileReader = nullptr;
    const Picture p = GreyPicture("", 80, 75);
    const std::string bmp = test::WriteBmp24("tool_grit.bmp", 80, 75, p.rgba);
    const std::string text = test::WriteText("tool_grit.txt", "not a picture");
    TAV_SetRandomSeed(13);
    TAV_SetSize(12);
    SetToolWith(0, 0, 0, 8, bmp.c_str());
    EXPECT_EQ(brushState.drawingLength, 8);
    ExpectWindows(0, 12, 80, 75, RampGrey);
    const auto before = Variants();
    brushState.drawingLength = 0;
    SetToolWith(0, 0, 0, 8, text.c_str());
    EXPECT_EQ(Variants(), before);
    EXPECT_EQ(brushState.drawingLength, 0);
    // This is reached even when a window check fails, because a fatal assertion inside
    // ExpectWindows returns from that helper only.
    std::remove(bmp.c_str());
    std::remove(text.c_str());
}

// Script grit: the BGRA picture is swapped to RGBA, tiled over 600 x 600 and turned grey.
TEST_F(FileGritTest, ScriptGritTilesTheScriptPictureAndSkipsTheImageFile)
{
    // The 35 pixels carry red levels i x 7, at most 238, so none wraps in a byte and each tile
    // position has its own level.
    constexpr int32_t w = 7, h = 5;
    Bytes bgra(w * h * 4);
    for (int32_t i = 0; i < w * h; ++i) {
        bgra[i * 4 + 0] = 0;                           // blue
        bgra[i * 4 + 1] = 0;                           // green
        bgra[i * 4 + 2] = static_cast<uint8_t>(i * 7); // red
        bgra[i * 4 + 3] = 255;
    }
    const bindings::VrnTestScript script{"grit.vrn", bgra.data(), w, h};
    bindings::vrnTestScript = &script;
    // It has the script's name, so a wrong turn to the image reader would succeed and show up in
    // the read count.
    pictures.push_back(GreyPicture("grit.vrn", 90, 90)); // must not be read
    TAV_SetRandomSeed(4);
    TAV_SetSize(16);
    // The count keeps running across tests, so only its increase is compared.
    const int32_t finished = bindings::vrnFinishCount;
    SetToolWith(0, 0, 0, 12, "grit.vrn");
    EXPECT_EQ(pictureReads, 0);
    EXPECT_EQ(bindings::vrnFinishCount, finished + 1) << "one bracket, closed";
    EXPECT_EQ(brushState.drawingLength, 12);
    ExpectWindows(0, 16, 600, 600, [](int32_t x, int32_t y) {
        // Only red is set, so grey is its 0.299 share, rounded: red 238 gives (71162 + 500) / 1000
        // = 71. Without the channel swap the ramp would sit in blue and get a different weight.
        const int32_t red = ((y % 5) * 7 + x % 7) * 7;
        return (299 * red + 500) / 1000;
    });
}

TEST(ToolWithoutCanvas, SetToolAndSettersTouchNoBuffer)
{
    TAV_SetRandomSeed(3);
    TAV_SetSize(20);
    TAV_SetPixColorVary(4);
    // With no canvas the settings are still stored, but no variant is built: the drawing length
    // stays 0 despite a grit length of 5.
    TAV_SetTool(1.0f, 4, 200, 200, 10, 0, 5, 0, 0, 0, 0, 0, 0, "grit.png", "shape.png", 30);
    EXPECT_EQ(brushState.gritCellSize, 4);
    EXPECT_EQ(brushState.drawingLength, 0);
    EXPECT_EQ(brushState.currentGrit, nullptr);
    TAV_SetColorAlpha(1, 2, 3);
    TAV_CreateImage(nullptr, 16, 16, 8, 0);
    TAV_DeleteImage();
    // Repeats the call after a canvas has come and gone, when the brush buffers have been released
    // again.
    TAV_SetTool(1.0f, 4, 200, 200, 10, 0, 5, 0, 0, 0, 0, 0, 0, "", "", 0);
}

} // namespace

namespace {

class ColourUtilityTest : public test::CanvasTest {};

TEST_F(ColourUtilityTest, SetColorAlphaRecoloursOnlyNearlyTransparentPixels)
{
    ASSERT_NE(TAV_CreateLayer(2, test::kCanvasWidth, test::kCanvasHeight), 0);
    TAV_SetLayer(2);
    uint16_t* px = engine::layers[2].pixels;
    // Sits on both sides of the limit: alpha 255 and below is recoloured and set to 0, while 256
    // and above keeps both colour and alpha.
    const uint16_t alphas[] = {0, 255, 256, 65535};
    for (int32_t i = 0; i < 4; ++i) {
        px[i * 4 + 0] = px[i * 4 + 1] = px[i * 4 + 2] = 1000;
        px[i * 4 + 3] = alphas[i];
    }
    TAV_SetColorAlpha(0x110, 2, 255); // low bytes: 0x10, 2, 255, each x 257
    EXPECT_EQ((std::vector<uint16_t>(px, px + 8)),
              (std::vector<uint16_t>{0x1010, 514, 65535, 0, 0x1010, 514, 65535, 0}));
    EXPECT_EQ((std::vector<uint16_t>(px + 8, px + 16)),
              (std::vector<uint16_t>{1000, 1000, 1000, 256, 1000, 1000, 1000, 65535}));

    // A layer smaller than the canvas is left alone.
    ASSERT_NE(TAV_CreateLayer(3, 8, 8), 0);
    TAV_SetLayer(3);
    // A zero alpha would qualify this pixel for recolouring, so the 7 can survive only if the
    // whole layer is skipped.
    engine::layers[3].pixels[3] = 0;
    engine::layers[3].pixels[0] = 7;
    TAV_SetColorAlpha(1, 1, 1);
    EXPECT_EQ(engine::layers[3].pixels[0], 7);
}

TEST(ColourUtilities, RgbaBufferFillsHonourAlpha)
{
    std::vector<uint8_t> buf = {1, 2, 3, 0, 4, 5, 6, 9, 7, 8, 9, 0};
    // Only pixels with alpha 0 take the colour, so the middle one with alpha 9 stays as it was.
    // 0x1AA is cut to 0xAA.
    TAV_SetColorAlphaRGBABuf(buf.data(), 3, 1, 0x1AA, 0xBB, 0xCC);
    EXPECT_EQ(buf, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0, 4, 5, 6, 9, 0xAA, 0xBB, 0xCC, 0}));
    // This form ignores alpha when choosing pixels but keeps its value. A 1 x 2 area covers the
    // first two pixels, so the third is unchanged.
    TAV_SetColorRGBABuf(buf.data(), 1, 2, 10, 20, 30);
    EXPECT_EQ(buf, (std::vector<uint8_t>{10, 20, 30, 0, 10, 20, 30, 9, 0xAA, 0xBB, 0xCC, 0}));
    // A null buffer, a negative width and a zero height each have to do nothing.
    TAV_SetColorRGBABuf(nullptr, 4, 4, 1, 1, 1);
    TAV_SetColorRGBABuf(buf.data(), -1, 3, 1, 1, 1);
    TAV_SetColorAlphaRGBABuf(buf.data(), 3, 0, 1, 1, 1);
    EXPECT_EQ(buf[0], 10);
}

// A brush area above 1000 with the largest size: grit and shape stay inside their buffers.
TEST(LargeBrushArea, GritAndShapeStayInsideTheirBuffers)
{
    TAV_CreateImage(nullptr, 16, 16, 1100, 0);
    TAV_SetRandomSeed(1);
    TAV_SetSize(4000);
    EXPECT_EQ(brushState.size, 1000);
    TAV_SetTool(1.0f, 40, 256, 100, 64, 0, 3, 0, 0, 0, 0, 0, 0, "", "", 0);
    EXPECT_EQ(brushState.drawingLength, 3);
    // Shape rows are 1100 apart, the brush area, although the size was limited to 1000. The middle
    // of the square is fully set, and (1000, 1000) is the first position past its corner.
    EXPECT_EQ(brush::dabShape[500 * 1100 + 500], 65535);
    EXPECT_EQ(brush::dabShape[1000 * 1100 + 1000], 0) << "outside the size x size square";
    TAV_DeleteImage();
}

} // namespace

namespace {

// Seeded sweep of hostile tool arguments on the small canvas: every pattern-grit byte is a value
// byte (0 .. 253) or background (255), and nothing is written outside the size x size shape.
TEST(ToolBadInput, SweepKeepsGritAndShapeInsideTheirRules)
{
    TAV_CreateImage(nullptr, 64, 48, test::kBrushArea, 0);
    uint32_t state = 12345;
    auto next = [&](int32_t lo, int32_t hi) {
        state = state * 1103515245u + 12345u;
        // Maps the draw onto lo to hi with both ends included; next(0, 9) takes the remainder by
        // 10 and so reaches every entry of the cell list.
        return lo + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    const int32_t cells[] = {0, 1, 2, 7, 57, 58, 499999, 500001, -3, INT32_MAX};
    for (int32_t round = 0; round < 40; ++round) {
        // Goes from negative sizes to 40 beyond the brush area, so the shape has to be limited by
        // the buffer as well as by the size.
        const int32_t size = next(-2, test::kBrushArea + 40);
        const int32_t cell = cells[next(0, 9)];
        SCOPED_TRACE(testing::Message() << "round " << round << " size " << size << " cell " << cell);
        TAV_SetRandomSeed(next(-1000, 1000));
        TAV_SetSize(size);
        // C++ leaves open the order in which these arguments draw their values, so which argument
        // gets which number may vary. The checks below hold for any values and do not depend on
        // it.
        TAV_SetTool(static_cast<float>(next(-1, 3)) * 0.5f, cell, next(-5, 300), next(-5, 300),
                    next(-10, 300), 0, next(-2, 5), next(-300, 300), next(-300, 300), 0, 0, next(0, 1), 0, "",
                    "", next(-1000, 1000));
        for (const auto& variant : brush::gritVariants)
            for (size_t i = 0; i < variant.count; ++i)
                ASSERT_TRUE(variant[i] <= 253 || variant[i] == 255) << i;
        // Read again each round because it follows the size just set. Everything right of or below
        // this side has to be 0, including what a larger shape from an earlier round had filled.
        const int32_t side = brush::ShapeSide();
        for (int32_t i = 0; i < test::kBrushArea; ++i)
            for (int32_t j = 0; j < test::kBrushArea; ++j)
                if (i >= side || j >= side) {
                    ASSERT_EQ(brush::dabShape[static_cast<size_t>(i) * test::kBrushArea + j], 0)
                        << i << "," << j;
                }
    }
    TAV_DeleteImage();
}

} // namespace
