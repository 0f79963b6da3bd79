/*
 * Covers the operations that move or filter existing pixels: pan, push warp, bump displacement,
 * the blur of a host buffer and the combined photo pop. The layer operations read a source copy
 * taken when the working buffers were allocated, so tests fill the layer first, allocate next and
 * only then call the operation. Expected pixels are mostly looked up in Pattern at the place they
 * should have come from, which turns a wrong offset into a wrong colour. Failure paths are checked
 * by comparing the layer or buffer with its earlier content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/errors.h"
#include "imaging/drawing_fixture.h"

namespace {

using namespace tav;
using namespace tav::test;

// ---- Pan --------------------------------------------------------------------------------------------

using Pan = DrawingTest;

TEST_F(Pan, EdgeModes)
{
    Fill(Pattern);
    AllocateWorkingBuffers();
    // The remainder of a negative number is negative in C++, so n is added before the second
    // remainder: -5 % 64 = -5, then 59.
    const auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
    // The edge pixel is repeated when mirroring: -1 maps to 0, -5 to 4, and 64 to 63. One
    // reflection is enough for offsets up to one canvas size, which the mirror case stays within.
    const auto mirror = [](int v, int n) { return v < 0 ? -v - 1 : v >= n ? 2 * n - 1 - v : v; };
    struct Case {
        const char* name;
        int32_t edge, dx, dy, alpha;
        // Gives the expected pixel for a destination position. Content moves by (dx, dy), so the
        // value comes from (x - dx, y - dy) wherever that lies on the canvas.
        std::function<RGBA16(int, int)> want;
    };
    // The alpha argument uses only its low byte: 0x100 counts as 0, so the border colour is
    // invisible and the layer shows through. In the far wrap, INT32_MAX is one less than a
    // multiple of 64, so the shift equals -1 and the pixel comes from x + 1.
    const Case cases[] = {
        {"transparent", 0, 5, 3, 255,
         [](int x, int y) { return x >= 5 && y >= 3 ? Pattern(x - 5, y - 3) : Pattern(x, y); }},
        {"transparent, up-left", 0, -7, -2, 255,
         [](int x, int y) { return x < W - 7 && y < H - 2 ? Pattern(x + 7, y + 2) : Pattern(x, y); }},
        {"colour", 1, 5, 3, 255,
         [](int x, int y) { return x >= 5 && y >= 3 ? Pattern(x - 5, y - 3) : From8(10, 20, 30, 255); }},
        {"unlisted mode = colour", 99, 5, 3, 255,
         [](int x, int y) { return x >= 5 && y >= 3 ? Pattern(x - 5, y - 3) : From8(10, 20, 30, 255); }},
        {"transparent colour", 1, 5, 3, 0x100,
         [](int x, int y) { return x >= 5 && y >= 3 ? Pattern(x - 5, y - 3) : Pattern(x, y); }},
        {"wrap", 2, 5, 3, 255, [&](int x, int y) { return Pattern(wrap(x - 5, W), wrap(y - 3, H)); }},
        {"wrap, far", 2, INT32_MAX, 0, 255, [&](int x, int y) { return Pattern(wrap(x + 1, W), y); }},
        {"repeat", 3, 5, -3, 255,
         [](int x, int y) { return Pattern(std::max(x - 5, 0), std::min(y + 3, H - 1)); }},
        {"mirror", 4, 5, 3, 255, [&](int x, int y) { return Pattern(mirror(x - 5, W), mirror(y - 3, H)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pan has changed the layer, which shows through in the transparent modes.
        // The source buffer still holds the pattern, so the buffers are allocated just once.
        Fill(Pattern);
        TAV_IPLPan(c.dx, c.dy, c.edge, 10, 20, 30, c.alpha, 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(At(x, y), c.want(x, y)) << x << "," << y;
    }
}

TEST_F(Pan, WorksOnTheSourceAsLeftAndHonoursTheSelectionOnRequest)
{
    Fill(Pattern);
    AllocateWorkingBuffers();
    // The layer changes after the source was taken: the pan still moves the source.
    Fill([](int, int) { return From8(0, 0, 0, 255); });
    // The probes at x = 10 and x = 40 lie on either side of the mask limit, so they show whether
    // the selection was applied.
    ProtectLeftOf(32);
    TAV_IPLPan(1, 0, 2, 0, 0, 0, 0, 0x100); // low byte 0: the whole layer
    EXPECT_EQ(At(10, 5), Pattern(9, 5));
    EXPECT_EQ(At(40, 5), Pattern(39, 5));
    Fill([](int, int) { return From8(0, 0, 0, 255); });
    TAV_IPLPan(1, 0, 2, 0, 0, 0, 0, 1);
    EXPECT_EQ(At(10, 5), From8(0, 0, 0, 255));
    EXPECT_EQ(At(40, 5), Pattern(39, 5));
}

TEST_F(Pan, NeedsBothWorkingBuffers)
{
    Fill(Pattern);
    TAV_IPLAllocSrcBuffer32();
    // The layer is emptied after the source was taken, so a pan that ran without a destination
    // would bring the pattern back.
    Fill([](int, int) { return RGBA16{}; });
    TAV_IPLPan(3, 3, 0, 1, 1, 1, 255, 0);
    TAV_IPLPan(3, 3, 2, 1, 1, 1, 255, 0);
    EXPECT_EQ(Snapshot(), std::vector<RGBA16>(size_t(W) * H));
}

// ---- Push warp --------------------------------------------------------------------------------------

using Warp = DrawingTest;

TEST_F(Warp, PushesTheContentAtFromToTo)
{
    Fill(Pattern);
    AllocateWorkingBuffers();
    TAV_WarpPointToPoint(20, 20, 30, 20);
    // At the end point the displacement is the full stroke, so the pixel is exactly the one from
    // the start point.
    EXPECT_EQ(At(30, 20), Pattern(20, 20));
    // Only the disc of radius 2 x 10 around the end point changes.
    int changed = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int d2 = (x - 30) * (x - 30) + (y - 20) * (y - 20);
            // The stroke is 10 long, which makes the radius 20 and its square 400. Comparing
            // squares avoids a root, and the rim itself counts as unchanged.
            if (d2 >= 400) {
                ASSERT_EQ(At(x, y), Pattern(x, y)) << x << "," << y;
            }
            changed += At(x, y) != Pattern(x, y);
        }
    // The disc holds about 1250 pixels and fits on the canvas, so 300 is a loose lower bound that
    // allows for tiny shifts near the rim.
    EXPECT_GT(changed, 300);
}

TEST_F(Warp, DegenerateStrokesAndMissingBuffers)
{
    Fill(Pattern);
    const std::vector<RGBA16> pattern = Snapshot();
    TAV_WarpPointToPoint(20, 20, 30, 20); // no buffers
    EXPECT_EQ(Snapshot(), pattern);
    AllocateWorkingBuffers();
    struct Case {
        int32_t fx, fy, tx, ty;
    };
    // A stroke without length, then two whose discs miss the canvas: the last has length 100 and
    // radius 200 around x = -400, so it reaches only to x = -200. Since none may change the layer,
    // one snapshot serves all of them.
    for (const Case& c : {Case{20, 20, 20, 20}, Case{1000, 1000, 1010, 1000}, Case{-500, 10, -400, 10}}) {
        SCOPED_TRACE(testing::Message() << c.fx << "," << c.fy << " -> " << c.tx << "," << c.ty);
        TAV_WarpPointToPoint(c.fx, c.fy, c.tx, c.ty);
        EXPECT_EQ(Snapshot(), pattern);
    }
    // A stroke across the whole number range stays inside the buffers.
    TAV_WarpPointToPoint(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
}

// ---- Bump displacement ------------------------------------------------------------------------------

class Displacement : public DrawingTest {
protected:
    // A 16 x 8 script picture whose grey rises by 4 per column.
    std::vector<uint8_t> ramp = [] {
        std::vector<uint8_t> p(16 * 8 * 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < 4; ++k)
                    p[(y * 16 + x) * 4 + k] = uint8_t(k == 3 ? 255 : 4 * x);
        return p;
    }();
    // Members are initialised in declaration order, so ramp has to stay above this one. The script
    // keeps a pointer into the vector, which must not be resized afterwards.
    bindings::VrnTestScript script{"ramp.vrn", ramp.data(), 16, 8};
};

TEST_F(Displacement, MovesBySlopeOfTheTiledBumpPicture)
{
    Fill(Pattern);
    AllocateWorkingBuffers();
    bindings::vrnTestScript = &script;
    // The counters are global and run on across tests, so only the difference is meaningful. Equal
    // start and finish counts show that each opened session was closed.
    const int32_t opened = bindings::vrnInitializeCount;
    // Slope 4 / 255 per column, amount 127.5: every pixel shows the source two columns to the right.
    TAV_IPLDisplacementBummp("ramp.vrn", 127.5, 0);
    EXPECT_EQ(bindings::vrnInitializeCount, opened + 1);
    EXPECT_EQ(bindings::vrnFinishCount, bindings::vrnInitializeCount);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Columns 0 and 15 of a tile are neighbours of the jump from grey 60 back to 0, where
            // the slope is not 4, so the later tile joins are left out. At x = 0 the repeated edge
            // gives (4 - 0) / 2 = 2, which moves the pixel by one column.
            const int inTile = x % 16;
            if (x == 0) {
                ASSERT_EQ(At(x, y), Pattern(1, y)); // the map's edge repeats: half the slope
            } else if (inTile >= 1 && inTile <= 14) {
                ASSERT_EQ(At(x, y), Pattern(std::min(x + 2, W - 1), y)) << x << "," << y;
            }
        }
}

TEST_F(Displacement, WithoutAScriptPictureTheLayerStays)
{
    Fill(Pattern);
    const std::vector<RGBA16> pattern = Snapshot();
    AllocateWorkingBuffers();
    // No script is installed yet, so even the well-formed name finds nothing, and the null name
    // takes the same outcome.
    for (const char* name : {"missing.vrn", static_cast<const char*>(nullptr)}) {
        TAV_IPLDisplacementBummp(name, 50.0, 0);
        EXPECT_EQ(Snapshot(), pattern);
        EXPECT_EQ(bindings::vrnFinishCount, bindings::vrnInitializeCount);
    }
    // A script whose picture has no size is the same.
    bindings::VrnTestScript empty{"empty.vrn", ramp.data(), 0, 8};
    bindings::vrnTestScript = &empty;
    TAV_IPLDisplacementBummp("empty.vrn", 50.0, 0);
    EXPECT_EQ(Snapshot(), pattern);
}

TEST_F(Displacement, FailedAllocationsLeaveTheLayer)
{
    Fill(Pattern);
    const std::vector<RGBA16> pattern = Snapshot();
    AllocateWorkingBuffers();
    bindings::vrnTestScript = &script;
    struct Case {
        // The number of counted allocations that still succeed before one fails.
        int64_t failAfter;
        const char* error;
    };
    // 0: the bump image (a fault); 1: the script picture; 2: the grey plane.
    for (const Case& c : {Case{0, "IPLDisplacementBump Excpt"}, Case{1, ""}, Case{2, ""}}) {
        SCOPED_TRACE(c.failAfter);
        engine::lastErrorText[0] = '\0';
        allocationsUntilFailure = c.failAfter;
        TAV_IPLDisplacementBummp("ramp.vrn", 127.5, 0);
        // Switched off before the checks so that nothing after the call inherits the injected
        // failure.
        allocationsUntilFailure = -1;
        EXPECT_STREQ(engine::lastErrorText, c.error);
        EXPECT_EQ(Snapshot(), pattern);
        EXPECT_EQ(bindings::vrnFinishCount, bindings::vrnInitializeCount);
    }
}

// ---- Blur of a host RGB24 buffer --------------------------------------------------------------------

TEST(BlurMoreBufferRGB24, BoxMeanMixedByTheAmount)
{
    struct Case {
        int32_t width, height, radiusValue, percent;
        std::vector<uint8_t> in, out; // one grey value per pixel, written to all three channels
    };
    // The radius is the value divided by 5 as a whole number: 9 gives 1 and 4 gives 0. The
    // percentage is clamped to 0..100 and mixes the mean with the original, so 50 turns the centre
    // into (90 + 10) / 2 = 50. Edge pixels are repeated, which keeps the divisor at 9 even in the
    // corners; a single row counts three times, giving 3 x 255 / 9 = 85.
    const Case cases[] = {
        // radius 5 / 5 = 1: every window of the 3 x 3 image holds the centre once, mean 90 / 9.
        {3, 3, 5, 100, {0, 0, 0, 0, 90, 0, 0, 0, 0}, {10, 10, 10, 10, 10, 10, 10, 10, 10}},
        {3, 3, 9, 50, {0, 0, 0, 0, 90, 0, 0, 0, 0}, {5, 5, 5, 5, 50, 5, 5, 5, 5}},
        {3, 3, 5, 250, {0, 0, 0, 0, 90, 0, 0, 0, 0}, {10, 10, 10, 10, 10, 10, 10, 10, 10}},
        {5, 1, 5, 100, {0, 0, 255, 0, 0}, {0, 85, 85, 85, 0}},
        {5, 1, 4, 100, {0, 0, 255, 0, 0}, {0, 0, 255, 0, 0}}, // radius 0
        {5, 1, 5, 0, {0, 0, 255, 0, 0}, {0, 0, 255, 0, 0}},
        {5, 1, 5, -40, {0, 0, 255, 0, 0}, {0, 0, 255, 0, 0}},
        {0, 1, 5, 100, {7}, {7}},  // no pixels: untouched
        {-5, 1, 5, 100, {7}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " r " << c.radiusValue << " " << c.percent);
        std::vector<uint8_t> rgb;
        for (uint8_t v : c.in)
            rgb.insert(rgb.end(), {v, v, v});
        TAV_BlurMoreBufferRGB24(rgb.data(), c.width, c.height, c.radiusValue, c.percent);
        for (size_t i = 0; i < c.out.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(rgb[3 * i + k], c.out[i]) << i;
    }
    // A null buffer with a valid size has to return without being read or written.
    TAV_BlurMoreBufferRGB24(nullptr, 3, 3, 5, 100);
}

TEST(BlurMoreBufferRGB24, ScratchFailureIsReported)
{
    std::vector<uint8_t> rgb(9 * 3, 0);
    // Byte 12 is the first channel of the centre pixel, index 4 x 3. A completed blur would lower
    // it to 10, so 90 afterwards shows that the data was left as it was.
    rgb[12] = 90;
    engine::lastErrorText[0] = '\0';
    allocationsUntilFailure = 0;
    TAV_BlurMoreBufferRGB24(rgb.data(), 3, 3, 5, 100);
    allocationsUntilFailure = -1;
    EXPECT_STREQ(engine::lastErrorText, "BlurMoreBuffer Excpt");
    EXPECT_EQ(rgb[12], 90);
}

// ---- Photo pop --------------------------------------------------------------------------------------

class PhotoPop : public DrawingTest {
protected:
    // Black and white halves with 16-bit detail (low bytes 0x5A): every step keeps black and white.
    static RGBA16 Halves(int x, int)
    {
        // The nonzero low byte acts as a tracer: a channel that has been written back from 8 bits
        // ends in 00 instead of 5A.
        const uint16_t v = x < 20 ? 0x005A : 0xFF5A;
        return {v, v, v, 0xFF5A};
    }
};

TEST_F(PhotoPop, RunsEveryStepThroughTheLoads)
{
    Fill(Halves);
    AllocateWorkingBuffers();
    // The return value is the canvas height after a complete run and 0 when a step could not go
    // on.
    EXPECT_EQ(TAV_IPLPhotoPop(500, 75.0, 1), H);
    // The 8-bit steps leave the high bytes; the last load writes the alpha too.
    EXPECT_EQ(At(5, 5), From8(0, 0, 0, 255));
    EXPECT_EQ(At(40, 5), From8(255, 255, 255, 255));
    EXPECT_FALSE(imaging::IPLSrcBuffer24);
    EXPECT_FALSE(imaging::IPLDstBuffer24);
}

TEST_F(PhotoPop, TheSelectionLimitsEveryStep)
{
    // Low bytes are again 5A in the four channels, so a protected pixel that was merely rewritten
    // with the same high byte would still be caught.
    Fill([](int x, int y) { return RGBA16{uint16_t(((x * 9 + y * 5) & 0xFF) << 8 | 0x5A), 0x405A, 0x905A, 0xFF5A}; });
    const std::vector<RGBA16> before = Snapshot();
    AllocateWorkingBuffers();
    ProtectLeftOf(32);
    EXPECT_EQ(TAV_IPLPhotoPop(300, 90.0, 1), H);
    int changed = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (x < 32) {
                ASSERT_EQ(At(x, y), before[size_t(y) * W + x]) << x << "," << y;
            }
            changed += At(x, y) != before[size_t(y) * W + x];
        }
    EXPECT_GT(changed, 0);
}

TEST_F(PhotoPop, StopsAfterSharpeningWithoutWorkingBuffersAndWithoutALayer)
{
    Fill(Halves);
    // Sharpening needs no working buffers and has already changed the layer when the run stops, so
    // a return of 0 does not mean that the pixels are untouched.
    EXPECT_EQ(TAV_IPLPhotoPop(500, 75.0, 1), 0);
    // The sharpened colour went back through 8 bits; alpha was not written.
    EXPECT_EQ(At(5, 5), (RGBA16{0, 0, 0, 0xFF5A}));
    EXPECT_EQ(At(40, 5), (RGBA16{0xFF00, 0xFF00, 0xFF00, 0xFF5A}));
    AllocateWorkingBuffers();
    engine::currentLayer = nullptr;
    EXPECT_EQ(TAV_IPLPhotoPop(500, 75.0, 1), 0);
}

// Checked while compiling, so a changed curve stops the build. It rises by 3.0 over the first 50
// steps and by 1.0 over the next 25, so a single straight line would not fit all three points.
static_assert(imaging::PhotoPopSaturation(50) == 1.0 && imaging::PhotoPopSaturation(0) == -2.0);
static_assert(imaging::PhotoPopSaturation(75) == 2.0);

} // namespace
