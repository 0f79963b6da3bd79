/*
 * Exercises the drawing calls that write to the current layer: rectangles, ellipses, gradients and
 * text, plus the font choice that text depends on. A typical test prepares slot 1, makes one TAV_
 * call and compares 16-bit pixels with values worked out by hand or by a small formula. The layer,
 * mask, working buffers, engine font and last error text are global and carry over between calls,
 * so tests reset what they compare. Buffer order matters: the source is a copy of the layer taken
 * at allocation, and the shapes free the destination.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "engine/errors.h"
#include "imaging/drawing_fixture.h"

namespace {

using namespace tav;
using namespace tav::test;
using imaging::IPLDstBuffer32;

// ---- Rectangle --------------------------------------------------------------------------------------

using Rectangle = DrawingTest;

TEST_F(Rectangle, CoversTheBoxWithoutTheSecondCornersColumn)
{
    struct Case {
        int32_t x0, y0, x1, y1;
        int left, top, right, bottom; // inclusive; left > right draws nothing
    };
    // Both corner rows are painted, but the second corner's column is dropped on whichever side it
    // lies: x 10 to 20 paints 10..19, while x 20 to 10 paints 11..20. Swapping the corners
    // therefore moves the box by one column, and equal x values give left 6 > right 5, which is
    // empty. In the last two rows the width from INT32_MIN to INT32_MAX does not fit in 32 bits,
    // yet the clipped result is the full canvas.
    const Case cases[] = {
        {10, 10, 20, 20, 10, 10, 19, 20},
        {20, 20, 10, 10, 11, 10, 20, 20},
        {20, 10, 10, 20, 11, 10, 20, 20},
        {5, 30, 5, 40, 6, 30, 5, 40},            // one column wide: empty
        {-10, -10, 3, 3, 0, 0, 2, 3},            // clipped at the top-left
        {60, 40, 100, 100, 60, 40, 63, 47},      // clipped at the bottom-right
        {100, 100, 200, 200, 1, 1, 0, 0},        // outside
        {INT32_MIN, 0, INT32_MAX, 47, 0, 0, 63, 47},
        {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 0, 0, 63, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        // The pixels outside the box are compared with zero as well, so paint left by the previous
        // case would fail this one.
        std::memset(engine::layers[1].pixels, 0, size_t(W) * H * 8);
        TAV_IPLRectangle(200, 100, 50, c.x0, c.y0, c.x1, c.y1, 100);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool in = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                ASSERT_EQ(At(x, y), in ? From8(200, 100, 50, 255) : RGBA16{}) << x << "," << y;
            }
    }
}

TEST_F(Rectangle, OpacityLockAlphaAndSelection)
{
    // Over a transparent layer the merge writes the colour and alpha = 0xFF00 x (opacity + 1) / 256.
    struct Case {
        int32_t percent;
        uint16_t alpha;
    };
    // 50 percent becomes opacity 127 (255 x 50 / 100, truncated), so alpha is 0xFF00 x 128 / 256 =
    // 0x7F80. 200 percent gives the same alpha as 100, which pins the upper clamp. The colour
    // stays at full strength in all three cases because the layer below is transparent.
    for (const Case& c : {Case{100, 0xFF00}, Case{50, 0x7F80}, Case{200, 0xFF00}}) {
        SCOPED_TRACE(c.percent);
        std::memset(engine::layers[1].pixels, 0, size_t(W) * H * 8);
        TAV_IPLRectangle(1, 2, 3, 0, 0, 4, 4, c.percent);
        EXPECT_EQ(At(2, 2), (RGBA16{0x100, 0x200, 0x300, c.alpha}));
    }
    // lockAlpha keeps the layer's alpha; the protected columns x < 15 keep their pixels.
    Fill([](int, int) { return From8(9, 9, 9, 128); });
    engine::layers[1].lockAlpha = 1;
    ProtectLeftOf(15);
    // The box covers columns 10..19 and the mask opens columns from 15 on, so only 15..19 turn
    // red. The four probes sit on both sides of each limit: 14 is protected, 15 is the first
    // painted column, 19 the last, and 20 is the dropped column of the second corner.
    TAV_IPLRectangle(255, 0, 0, 10, 10, 20, 20, 100);
    EXPECT_EQ(At(14, 12), From8(9, 9, 9, 128));
    EXPECT_EQ(At(15, 12), From8(255, 0, 0, 128));
    EXPECT_EQ(At(19, 20), From8(255, 0, 0, 128));
    EXPECT_EQ(At(20, 20), From8(9, 9, 9, 128));
}

TEST_F(Rectangle, ShapesFreeTheDestinationAndStopWhenItCannotBeAllocated)
{
    using Draw = void (*)();
    // Captureless lambdas convert to plain function pointers, so one loop can run the same checks
    // on three calls with different parameter lists. The gradient runs from white to black over x
    // 0 to 10, so (20, 20) lies beyond its end and is opaque black; it still differs from an empty
    // pixel through its alpha.
    const Draw draws[] = {
        [] { TAV_IPLRectangle(255, 255, 255, 0, 0, 64, 48, 100); },
        [] { TAV_IPLEllipse(255, 255, 255, 0, 0, 64, 48, 100); },
        [] { TAV_IPLGradient(255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 10, 0, "Linear"); },
    };
    for (Draw draw : draws) {
        // The destination is allocated up front so that finding it null after the draw shows that
        // the shape released it, not merely that none existed.
        AllocateWorkingBuffers();
        draw();
        EXPECT_FALSE(IPLDstBuffer32);
        EXPECT_NE(At(20, 20), RGBA16{});
        std::memset(engine::layers[1].pixels, 0, size_t(W) * H * 8);

        engine::lastErrorText[0] = '\0';
        // With 0 the very next counted allocation fails, and -1 switches the injection off again.
        // The error text is emptied first so that a message from an earlier iteration cannot
        // satisfy the comparison.
        allocationsUntilFailure = 0;
        draw();
        allocationsUntilFailure = -1;
        EXPECT_STREQ(engine::lastErrorText, "IPLAllocDstBuffer32 Excpt");
        EXPECT_EQ(At(20, 20), RGBA16{});
        EXPECT_FALSE(IPLDstBuffer32);
    }
}

// ---- Ellipse ----------------------------------------------------------------------------------------

using Ellipse = DrawingTest;

TEST_F(Ellipse, FillsTheEllipseOfTheBoxInTheGivenColour)
{
    // The centre is the box's left or top edge plus the radius, and the radius is half the
    // inclusive extent, truncated, but at least 2. For x 10 to 30 the box is 10..29, so rx = 19 /
    // 2 = 9 and cx = 10 + 9 = 19. For x0 = x1 = 30 the left edge is 31 and the radius is raised to
    // 2, giving cx = 33.
    struct Case {
        int32_t x0, y0, x1, y1;
        int cx, cy, rx, ry;
    };
    const Case cases[] = {
        {10, 10, 30, 20, 19, 15, 9, 5}, // box 10..29 x 10..20
        {30, 10, 30, 20, 33, 15, 2, 5}, // x0 = x1: box 31..30, radius raised to 2
        {40, 30, 40, 30, 43, 32, 2, 2}, // a point: both radii raised
        {50, 20, 70, 40, 59, 30, 9, 10}, // partly off the canvas
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        std::memset(engine::layers[1].pixels, 0, size_t(W) * H * 8);
        TAV_IPLEllipse(200, 50, 10, c.x0, c.y0, c.x1, c.y1, 100);
        int painted = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int64_t dx = x - c.cx, dy = y - c.cy;
                // This is the ellipse equation multiplied through by rx² x ry², so membership is
                // decided in whole numbers and a boundary pixel cannot flip through rounding. With
                // rx 9 and ry 5, the pixel 9 columns from the centre gives 81 x 25 = 2025 on both
                // sides and is inside.
                const bool in = dx * dx * c.ry * c.ry + dy * dy * c.rx * c.rx <= int64_t{c.rx} * c.rx * c.ry * c.ry;
                ASSERT_EQ(At(x, y), in ? From8(200, 50, 10, 255) : RGBA16{}) << x << "," << y;
                painted += in;
            }
        // Guards against a case whose expected shape misses the canvas altogether, where the pixel
        // loop would pass without testing any paint.
        EXPECT_GT(painted, 0);
    }
}

// ---- Gradient ---------------------------------------------------------------------------------------

TEST(GradientStops, FollowTheColourCount)
{
    // Twelve distinct values make a swapped channel or a colour taken from the wrong stop visible
    // in the comparison.
    const int32_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        int32_t n;
        int32_t count;
        std::vector<double> positions;
        std::vector<uint8_t> transparency;
    };
    // Counts 0 and 1 still produce two stops, both with the first colour, and differ only in which
    // end is transparent (255) and which is opaque (0). Four colours are spaced by 33, so the last
    // stop sits at 99 and not at 100. A count of 9 is reduced to 4.
    const Case cases[] = {
        {0, 2, {0, 100}, {255, 0}}, {1, 2, {0, 100}, {0, 255}},          {2, 2, {0, 100}, {0, 0}},
        {3, 3, {0, 50, 100}, {0, 0, 0}}, {4, 4, {0, 33, 66, 99}, {0, 0, 0, 0}}, {9, 4, {0, 33, 66, 99}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const imaging::GradientStops s = imaging::MakeGradientStops(rgb, c.n);
        ASSERT_EQ(s.count, c.count);
        for (int k = 0; k < c.count; ++k) {
            // For counts 0 and 1 both stops reuse colour 0, so the second stop must not pick up
            // rgb[3..5].
            const int colour = c.n <= 1 ? 0 : k;
            EXPECT_EQ(s.positions[k], c.positions[k]) << k;
            // Blue, green, red, transparency.
            EXPECT_EQ(s.colours[4 * k + 0], rgb[3 * colour + 2]) << k;
            EXPECT_EQ(s.colours[4 * k + 1], rgb[3 * colour + 1]) << k;
            EXPECT_EQ(s.colours[4 * k + 2], rgb[3 * colour + 0]) << k;
            EXPECT_EQ(s.colours[4 * k + 3], c.transparency[k]) << k;
        }
    }
    // A negative count is passed through unchanged. Code that loops up to the count then finds no
    // stops, which matches the gradient test where -1 draws nothing.
    EXPECT_EQ(imaging::MakeGradientStops(rgb, -3).count, -3);
}

using Gradient = DrawingTest;

TEST_F(Gradient, LinearInterpolatesBetweenStopsAndHoldsTheEnds)
{
    // Red to blue from (0, 0) to (50, 0): t = 2x percent.
    TAV_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 2, 0, 0, 50, 0, "Linear");
    // The axis is horizontal, so the first and last rows must agree; a dependence on y would show
    // here. Column 63 is past the end point at 50, and the last colour continues.
    for (int y : {0, 47}) {
        EXPECT_EQ(At(0, y), From8(255, 0, 0, 255));
        EXPECT_EQ(At(25, y), From8(127, 0, 127, 255)); // trunc(255 - 127.5), trunc(127.5)
        EXPECT_EQ(At(50, y), From8(0, 0, 255, 255));
        EXPECT_EQ(At(63, y), From8(0, 0, 255, 255));
    }
    // Four colours sit at 0, 33, 66 and 99; from (-50, 0) to (50, 0), t = x + 50.
    TAV_IPLGradient(10, 10, 10, 100, 100, 100, 0, 0, 0, 255, 255, 255, 4, -50, 0, 50, 0, "Linear");
    EXPECT_EQ(At(49, 5), From8(255, 255, 255, 255)); // t = 99: the last stop itself
    EXPECT_EQ(At(48, 5), From8(247, 247, 247, 255)); // t = 98: 255 x 32 / 33
    EXPECT_EQ(At(16, 5), From8(0, 0, 0, 255));       // t = 66
    EXPECT_EQ(At(0, 5), From8(48, 48, 48, 255));     // t = 50: 100 - 100 x 17 / 33
}

TEST_F(Gradient, OneColourFadesInOrOut)
{
    // Start, middle and end are sampled at x = 0, 25 and 60, the last one past the end point at
    // 50.
    struct Case {
        int32_t n;
        RGBA16 start, middle, end;
    };
    // The two counts mirror each other and meet at alpha byte 128 halfway. A fully transparent end
    // leaves the cleared pixel at zero, colour included. The three unused colours are passed as 1,
    // 1, 1, so any mixing with them would shift the expected 255, 128, 0.
    const Case cases[] = {
        {0, RGBA16{}, RGBA16{0xFF00, 0x8000, 0, 0x8000}, From8(255, 128, 0, 255)},
        {1, From8(255, 128, 0, 255), RGBA16{0xFF00, 0x8000, 0, 0x8000}, RGBA16{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::memset(engine::layers[1].pixels, 0, size_t(W) * H * 8);
        TAV_IPLGradient(255, 128, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, c.n, 0, 0, 50, 0, "Linear");
        EXPECT_EQ(At(0, 3), c.start);
        EXPECT_EQ(At(25, 3), c.middle);
        EXPECT_EQ(At(60, 3), c.end);
    }
}

TEST_F(Gradient, AnyOtherKindNameIsRadial)
{
    struct Case {
        const char* kind;
        bool linear;
    };
    // Only the exact text selects the linear form: a different case, a trailing space, an empty
    // name and a null pointer all give the radial one.
    for (const Case& c : {Case{"Linear", true}, Case{"linear", false}, Case{"Linear ", false}, Case{"Radial", false},
                          Case{"", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.kind ? c.kind : "(null)");
        std::memset(engine::layers[1].pixels, 0, size_t(W) * H * 8);
        // Radial about (10, 10) with radius 20; linear along x from 10 to 10 + 20.
        TAV_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 2, 10, 10, 30, 10, c.kind);
        // These two probes lie on the axis, where distance and projection agree, so they hold for
        // both kinds: (20, 10) is 10 of 20 pixels along, t = 50. Only the pixel below the start
        // tells the kinds apart.
        EXPECT_EQ(At(10, 10), From8(255, 0, 0, 255));
        EXPECT_EQ(At(20, 10), From8(127, 0, 127, 255));
        // Straight below the start: t = 0 along the axis, t = 50 by distance.
        EXPECT_EQ(At(10, 20), c.linear ? From8(255, 0, 0, 255) : From8(127, 0, 127, 255));
    }
}

TEST_F(Gradient, DegenerateAndBadCounts)
{
    // End point = start point: radius 0 and a zero axis put every pixel at the last stop.
    for (const char* kind : {"Radial", "Linear"}) {
        SCOPED_TRACE(kind);
        // The two probes are the start point itself and a far corner, so a division by the zero
        // length would show up at either.
        TAV_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 2, 20, 20, 20, 20, kind);
        EXPECT_EQ(At(20, 20), From8(0, 0, 255, 255));
        EXPECT_EQ(At(0, 47), From8(0, 0, 255, 255));
    }
    // A negative count draws nothing; a count above four draws the first four colours.
    std::memset(engine::layers[1].pixels, 0, size_t(W) * H * 8);
    TAV_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, -1, 0, 0, 50, 0, "Linear");
    EXPECT_EQ(Snapshot(), std::vector<RGBA16>(size_t(W) * H));
    // This repeats the four-colour gradient with count 7, so the same values must come out: t = 99
    // at x = 49 and t = 50 at x = 0.
    TAV_IPLGradient(10, 10, 10, 100, 100, 100, 0, 0, 0, 255, 255, 255, 7, -50, 0, 50, 0, "Linear");
    EXPECT_EQ(At(49, 5), From8(255, 255, 255, 255));
    EXPECT_EQ(At(0, 5), From8(48, 48, 48, 255));
}

TEST_F(Gradient, HonoursTheSelection)
{
    ProtectLeftOf(32);
    TAV_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 2, 0, 0, 63, 0, "Linear");
    // Column 31 is the last protected one and keeps the zero that SetUp wrote, although the
    // gradient's colour there would be opaque.
    EXPECT_EQ(At(31, 9), RGBA16{});
    EXPECT_EQ(At(63, 9), From8(0, 0, 255, 255));
}

// ---- Font chooser -----------------------------------------------------------------------------------

struct DialogScript {
    // One entry per dialog call, with room for two: the first attempt and a single retry. A third
    // call would index past these arrays.
    int32_t results[2];
    uint32_t errors[2];
    int calls = 0;
    uint32_t flags[2] = {};
    bool fontWasZero[2] = {};
    void* owner = nullptr;
    uint32_t structSize = 0;
};
// The dialog callback takes no context argument, so it reaches its script through this pointer. A
// test has to point it at a live DialogScript before each TAV_ChooseFont call.
DialogScript* script = nullptr;

int32_t ScriptedDialog(platform::ChooseFontRecord& record, uint32_t& error)
{
    const int call = script->calls++;
    script->flags[call] = record.flags;
    script->owner = record.owner;
    script->structSize = record.structSize;
    // The state of the font is recorded before a successful result overwrites it below, so it
    // shows what the caller passed in.
    script->fontWasZero[call] = record.logFont && record.logFont->height == 0 && record.logFont->faceName[0] == 0;
    // The error is written on each call. A result of 0 with error 0 is a cancelled dialog, while 0
    // with a nonzero code is a failure that leads to a second call.
    error = script->errors[call];
    if (script->results[call] && record.logFont) {
        record.logFont->height = -24;
        std::strcpy(record.logFont->faceName, "DejaVu Serif");
    }
    return script->results[call];
}

using FontChooser = DrawingTest;

TEST_F(FontChooser, ChosenOrCancelled)
{
    platform::fontDialog = &ScriptedDialog;
    // A marker text, so that both a choice and a cancellation can be shown to leave the last error
    // alone.
    std::strcpy(engine::lastErrorText, "earlier");
    DialogScript chosen{{1, 0}, {0, 0}};
    script = &chosen;
    EXPECT_EQ(TAV_ChooseFont(), 1);
    EXPECT_EQ(chosen.calls, 1);
    // The first attempt asks the dialog to start from the font in the record. The retry after an
    // error drops that flag, as the error test checks.
    EXPECT_EQ(chosen.flags[0], platform::kCfScreenFonts | platform::kCfInitToLogFontStruct);
    EXPECT_EQ(chosen.structSize, 60u);
    EXPECT_EQ(imaging::engineFont.height, -24);
    EXPECT_STREQ(imaging::engineFont.faceName, "DejaVu Serif");

    DialogScript cancelled{{0, 0}, {0, 0}};
    script = &cancelled;
    EXPECT_EQ(TAV_ChooseFont(), 0);
    EXPECT_EQ(cancelled.calls, 1);
    EXPECT_STREQ(engine::lastErrorText, "earlier");
    EXPECT_EQ(imaging::engineFont.height, -24); // a cancelled dialog keeps the font
}

TEST_F(FontChooser, ErrorsAreReportedAndTheDialogRetriedFromNoFont)
{
    platform::fontDialog = &ScriptedDialog;
    struct Case {
        uint32_t code;
        const char* text;
    };
    // The first ten codes map to names of their own; 3 and 0x2003 stand for the codes that fall
    // through to the common text.
    const Case cases[] = {
        {0xFFFF, "Font Err: CDERR_DIALOGFAILURE"},   {6, "Font Err: CDERR_FINDRESFAILURE"},
        {2, "Font Err: CDERR_INITIALIZATION"},       {7, "Font Err: CDERR_LOADRESFAILURE"},
        {5, "Font Err: CDERR_LOADSTRFAILURE"},       {8, "Font Err: CDERR_LOCKRESFAILURE"},
        {9, "Font Err: CDERR_MEMALLOCFAILURE"},      {10, "Font Err: CDERR_MEMLOCKFAILURE"},
        {0x2001, "Font Err: CFERR_NOFONTS"},         {0x2002, "Font Err: CFERR_MAXLESSTHANMIN"},
        {3, "Font Err: Other Error"},                {0x2003, "Font Err: Other Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (int32_t retry : {0, 1}) {
            // The font is set again on each pass, since the previous pass left it zeroed or
            // replaced by the scripted choice. Without a nonzero font here, the check that the
            // retry starts from an empty one would prove nothing.
            imaging::engineFont.height = 12;
            std::strcpy(imaging::engineFont.faceName, "Broken");
            // The first call fails with the code and the second ends without an error, so the
            // return value comes from the second call while the error text stays that of the
            // first.
            DialogScript s{{0, retry}, {c.code, 0}};
            script = &s;
            EXPECT_EQ(TAV_ChooseFont(), retry);
            EXPECT_STREQ(engine::lastErrorText, c.text);
            ASSERT_EQ(s.calls, 2);
            EXPECT_EQ(s.flags[1], platform::kCfScreenFonts);
            EXPECT_TRUE(s.fontWasZero[1]);
        }
    }
}

TEST_F(FontChooser, WithoutADialogServiceReportsTheDialogFailure)
{
    // The fixture's TearDown clears the dialog pointer and the font, so this test starts with
    // neither. The outcome matches a dialog that failed with 0xFFFF.
    EXPECT_EQ(TAV_ChooseFont(), 0);
    EXPECT_STREQ(engine::lastErrorText, "Font Err: CDERR_DIALOGFAILURE");
    EXPECT_EQ(imaging::engineFont.height, 0);
}

// ---- Text on the layer ------------------------------------------------------------------------------

using Text = DrawingTest;

TEST_F(Text, NeedsTheSourceBufferAndACurrentLayer)
{
    Fill([](int, int) { return From8(0, 0, 0, 255); });
    const std::vector<RGBA16> before = Snapshot();
    // No working buffers exist at this point, because the fixture's SetUp does not create them.
    // White text on an opaque black layer would be plainly visible if anything were drawn.
    TAV_IPLText(255, 255, 255, 5, 5, 0, 0, 0, 0, "Hello", 0);
    EXPECT_EQ(Snapshot(), before);
    AllocateWorkingBuffers();
    TAV_IPLText(255, 255, 255, 5, 5, 0, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(Snapshot(), before);
    // Snapshot reads slot 1 directly, so the comparison still works while no layer is current.
    engine::currentLayer = nullptr;
    TAV_IPLText(255, 255, 255, 5, 5, 0, 0, 0, 0, "Hello", 1);
    TAV_SetLayer(1);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Text, DrawsBelowAndRightOfTheCornerInTheColour)
{
    Fill([](int, int) { return From8(0, 0, 0, 255); });
    // Filling comes first because the source buffer copies the layer when it is allocated.
    AllocateWorkingBuffers();
    TAV_IPLText(255, 200, 100, 12, 9, 0, 0, 0, 0, "HH", 0);
    int ink = 0, full = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const RGBA16 p = At(x, y);
            if (p == From8(0, 0, 0, 255))
                continue;
            ++ink;
            EXPECT_GE(x, 12);
            EXPECT_GE(y, 9);
            // Coverage c moves every channel toward the colour by the same c / 255.
            EXPECT_EQ(p.a, 0xFF00);
            // The colour's green (200) is below its red (255), so equal coverage from black can
            // never make green exceed red.
            EXPECT_LE(p.g, p.r);
            full += p == From8(255, 200, 100, 255);
        }
    EXPECT_GT(ink, 40);
    EXPECT_GT(full, 20); // the stems of H are fully covered
}

TEST_F(Text, PremultipliedDrawingLeavesNoHiddenColourAtTheEdges)
{
    // A transparent layer whose hidden colour is red. Without the selection the load writes alpha
    // as byte x 256, so full coverage reads 0xFF00.
    mask::maskActive = 0;
    struct Case {
        int32_t premultiplied;
        bool hiddenColourShows;
    };
    // Only the low byte of the flag counts, so 0x100 behaves like 0.
    for (const Case& c : {Case{1, false}, Case{0x100, true}, Case{0, true}}) {
        SCOPED_TRACE(c.premultiplied);
        Fill([](int, int) { return From8(255, 0, 0, 0); });
        AllocateWorkingBuffers();
        TAV_IPLText(255, 255, 255, 4, 4, 0, 0, 0, 0, "Wo", c.premultiplied);
        int edges = 0, reddish = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const RGBA16 p = At(x, y);
                // Empty and fully covered pixels are skipped, leaving the partly covered rim where
                // hidden colour can show.
                if (p.a == 0 || p.a == 0xFF00)
                    continue;
                ++edges;
                // The text is white, so untinted pixels have red equal to green. At half coverage,
                // mixing from hidden red keeps red at 255 while green reaches only about 128.
                reddish += p.r != p.g;
            }
        EXPECT_GT(edges, 10);
        if (c.hiddenColourShows)
            EXPECT_EQ(reddish, edges);
        else
            EXPECT_EQ(reddish, 0);
    }
}

TEST_F(Text, UsesTheEngineFont)
{
    auto inkRows = [&] {
        // Starting from an inverted range makes a blank layer yield -1 - 48 + 1 = -48. Two blank
        // runs would still fail the final comparison, since -48 and -96 differ by more than 2.
        int top = H, bottom = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (At(x, y).a != 0)
                    top = std::min(top, y), bottom = std::max(bottom, y);
        return bottom - top + 1;
    };
    AllocateWorkingBuffers();
    TAV_IPLText(255, 255, 255, 0, 0, 0, 0, 0, 0, "H", 0);
    const int normal = inkRows();
    std::memset(engine::layers[1].pixels, 0, size_t(W) * H * 8);
    imaging::engineFont.height = -32; // twice the default character height
    TAV_IPLText(255, 255, 255, 0, 0, 0, 0, 0, 0, "H", 0);
    const int large = inkRows();
    EXPECT_NEAR(large, 2 * normal, 2);
}

// ---- Coordinates far outside the canvas ------------------------------------------------------------

TEST_F(Rectangle, ExtremeCoordinatesStayInsideTheBuffers)
{
    Fill(Pattern);
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    // The whole number range in both directions, then a single point at each extreme. The loop
    // compares no pixels; the calls only have to finish without touching memory outside their
    // buffers.
    const int32_t corners[][4] = {{lo, lo, hi, hi}, {hi, hi, lo, lo}, {lo, 0, lo, 0}, {hi, hi, hi, hi}};
    for (const auto& c : corners) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << " - " << c[2] << "," << c[3]);
        AllocateWorkingBuffers();
        TAV_IPLText(1, 2, 3, c[0], c[1], 0, 0, 0, 0, "Far", 1);
        TAV_IPLRectangle(1, 2, 3, c[0], c[1], c[2], c[3], 100);
        TAV_IPLEllipse(1, 2, 3, c[0], c[1], c[2], c[3], 100);
        TAV_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4, c[0], c[1], c[2], c[3], "Linear");
        TAV_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 3, c[0], c[1], c[2], c[3], "Radial");
        // The shapes above freed the destination buffer, and the pan and the warp do nothing
        // without it, so it has to be allocated again.
        AllocateWorkingBuffers();
        for (int32_t edge = 0; edge <= 4; ++edge)
            TAV_IPLPan(c[0], c[1], edge, 1, 2, 3, 4, 1);
        TAV_WarpPointToPoint(c[0], c[1], c[2], c[3]);
    }
    // A rectangle and an ellipse entirely off the canvas change nothing.
    Fill(Pattern);
    const std::vector<RGBA16> pattern = Snapshot();
    TAV_IPLRectangle(1, 2, 3, hi, hi, hi - 5, hi - 5, 100);
    TAV_IPLEllipse(1, 2, 3, lo, lo, lo + 9, lo + 9, 100);
    EXPECT_EQ(Snapshot(), pattern);
}

// ---- Before a canvas exists -------------------------------------------------------------------------

TEST(DrawingWithoutCanvas, EveryOperationIsSafe)
{
    // A plain TEST is used because the fixture would create a canvas. Deleting the image also
    // removes one left by an earlier test.
    TAV_DeleteImage();
    // Holds 5 x 2 pixels of three bytes. The blur works on this host memory and needs no layer.
    std::vector<uint8_t> rgb(30, 7);
    TAV_IPLText(1, 2, 3, 0, 0, 0, 0, 0, 0, "x", 1);
    TAV_IPLRectangle(1, 2, 3, 0, 0, 10, 10, 100);
    TAV_IPLEllipse(1, 2, 3, 0, 0, 10, 10, 100);
    TAV_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4, 0, 0, 10, 10, "Linear");
    TAV_IPLPan(3, 3, 0, 1, 2, 3, 4, 1);
    TAV_WarpPointToPoint(1, 1, 5, 5);
    TAV_IPLDisplacementBummp("none.vrn", 10.0, 0);
    EXPECT_EQ(TAV_IPLPhotoPop(10, 60.0, 1), 0);
    TAV_BlurMoreBufferRGB24(rgb.data(), 5, 2, 10, 100);
    // The second round repeats the buffer-dependent calls after asking for buffers while there is
    // no canvas to copy from.
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    TAV_IPLPan(3, 3, 2, 1, 2, 3, 4, 1);
    TAV_WarpPointToPoint(1, 1, 5, 5);
    TAV_IPLText(1, 2, 3, 0, 0, 0, 0, 0, 0, "x", 0);
    tav::imaging::FreeWorkingBuffers();
}

} // namespace
