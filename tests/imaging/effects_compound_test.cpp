#include "bindings/imaging_library.h"
#include "bindings/pattern_library.h"
#include "brush/texture.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "imaging/effects.h"
#include "imaging/effects_compound.h"
#include "imaging/filter_test_support.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"
#include "tavwork.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace tav;
using namespace tav::imaging;
using test::Image;

size_t kPixelsOf(int32_t w, int32_t h) { return size_t(w) * size_t(h); }

struct Controls {
    std::vector<int32_t> s, f;
    int32_t style1 = 0;
    const char* file = nullptr;
    Controls(std::vector<int32_t> sliders = {}, std::vector<int32_t> flags = {}, int32_t style = 0,
             const char* fileName = nullptr)
        : s(std::move(sliders)), f(std::move(flags)), style1(style), file(fileName)
    {
    }
};

class CompoundEffects : public ::testing::Test {
protected:
    int32_t w = 0, h = 0;
    Image image;

    // A canvas of w x h with layer 1 current, holding `picture` (opaque unless said otherwise).
    void Make(int32_t width, int32_t height, bool opaque = true)
    {
        TAV_DeleteImage();
        FreeWorkingBuffers();
        w = width, h = height;
        TAV_CreateImage(nullptr, w, h, 32, 0);
        image = test::SoftImage(w, h, 5);
        if (opaque)
            for (size_t i = 3; i < image.px.size(); i += 4)
                image.px[i] = 255;
        ASSERT_NE(TAV_CreateLayer(1, w, h), 0);
        TAV_SetLayer(1);
        SetLayer(image);
        TAV_IPLAllocSrcBuffer32();
        TAV_IPLAllocDstBuffer32();
        mask::maskActive = 0;
    }
    void SetLayer(const Image& img)
    {
        std::vector<uint16_t> wide(img.px.size());
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = uint16_t(img.px[i] << 8);
        TAV_SetLayerData(wide.data(), 1);
    }
    Image Layer() const
    {
        Image out(w, h);
        for (size_t i = 0; i < out.px.size(); ++i)
            out.px[i] = uint8_t(engine::layers[1].pixels[i] >> 8);
        return out;
    }
    void Run(const char* name, const Controls& c = {})
    {
        int32_t s[6] = {}, f[6] = {};
        std::copy(c.s.begin(), c.s.end(), s);
        std::copy(c.f.begin(), c.f.end(), f);
        TAV_SetLastError("");
        TAV_IPLImageProcess(0, name, 1234, s[0], s[1], s[2], s[3], s[4], s[5], c.style1, 0, f[0], f[1], f[2], f[3],
                            f[4], f[5], 10, 20, 30, c.file);
        EXPECT_STRNE(TAV_GetLastError(), "IPLImageProc Excpt") << name;
    }
    void SetUp() override
    {
        patternExplorerPath.clear();
        patternExplorerPicture.Reset();
        Make(64, 48);
    }
    void TearDown() override
    {
        bindings::vrnTestScript = nullptr;
        patternExplorerPicture.Reset();
        FreeWorkingBuffers();
        TAV_DeleteImage();
    }
};

// ------------------------------------------------------------------------------------------------
// Levels

TEST(LevelsTables, InputRampsAndOutputRange)
{
    uint8_t t[256];
    // lo = 0, hi = 255, mid = 127: identity up to 127, then 127/128 per entry, and 255 at the end.
    BuildLevelsInputTable(0.0f, 100.0f, t);
    for (int i = 0; i <= 127; ++i)
        ASSERT_EQ(t[i], i) << i;
    EXPECT_EQ(t[128], 127);
    EXPECT_EQ(t[254], 253);
    EXPECT_EQ(t[255], 255);
    // lo = 51, hi = 204, mid = 127: zeros below lo, 255 from hi on.
    BuildLevelsInputTable(20.0f, 80.0f, t);
    EXPECT_EQ(t[50], 0);
    EXPECT_EQ(t[51], 0);
    EXPECT_EQ(t[52], 1); // 127 / 76
    EXPECT_EQ(t[203], 252);
    EXPECT_EQ(t[204], 255);
    // hi below lo: both ramps empty, no division by zero.
    BuildLevelsInputTable(80.0f, 20.0f, t);
    EXPECT_EQ(t[203], 0);
    EXPECT_EQ(t[204], 255);
    EXPECT_EQ(t[0], 0);

    BuildLevelsOutputTable(30.0f, 30.0f, t); // a constant table at olo = 76
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], 76) << i;
    // Top below bottom: the range wraps to (51 - 204) mod 256 = 103.
    BuildLevelsOutputTable(80.0f, 20.0f, t);
    EXPECT_EQ(t[0], 204);
    EXPECT_EQ(t[50], 224); // 204 + 50 x 103 / 255
    EXPECT_EQ(t[255], 255);
    BuildLevelsOutputTable(0.0f, 100.0f, t); // 0 .. 255 in steps of 1
    EXPECT_EQ(t[100], 100);
}

TEST_F(CompoundEffects, LevelsMapsTheFlaggedChannels)
{
    Run("Levels", {{200, 800, 0, 1000}, {}});
    EXPECT_EQ(Layer().px, image.px); // no channel chosen
    Run("Levels", {{200, 800, 0, 1000}, {1}});
    uint8_t in[256], out[256];
    BuildLevelsInputTable(20.0f, 80.0f, in);
    BuildLevelsOutputTable(0.0f, 100.0f, out);
    const Image after = Layer();
    for (size_t i = 0; i < after.px.size(); i += 4) {
        ASSERT_EQ(after.px[i], out[in[image.px[i]]]) << i;
        ASSERT_EQ(0, std::memcmp(&after.px[i + 1], &image.px[i + 1], 3)) << i;
    }
    // The fourth flag maps alpha alone: output levels 0 .. 50 halve it (trunc(i x 127 / 255)).
    SetLayer(image);
    Run("Levels", {{0, 1000, 0, 500}, {0, 0, 0, 1}});
    const Image alpha = Layer();
    for (size_t i = 0; i < alpha.px.size(); i += 4) {
        ASSERT_EQ(0, std::memcmp(&alpha.px[i], &image.px[i], 3)) << i;
        ASSERT_EQ(alpha.px[i + 3], 127) << i; // the picture is opaque; T_in[255] = 255, T_out[255] = 127
    }
}

// ------------------------------------------------------------------------------------------------
// Corner pins

TEST_F(CompoundEffects, CornerPinsAtTheirNeutralSlidersReproduceTheLayer)
{
    struct Case {
        const char* name;
        Controls c;
    };
    const Case cases[] = {
        {"Perspective", {{500, 500, 500, 500}}},
        {"Warp", {{500, 500, 500, 500}}},
        {"Stretch", {{500, 500}}},
        {"Stretch Edge", {{500, 500, 500, 500}}},
        {"Skew", {{500, 500, 500, 500}}},
        {"Vertical Pivot", {{500, 0, 500, 1000}}},
        {"Horizontal Pivot", {{500, 0, 500, 1000}}},
        {"Warp Edge", {{100, 900, 300}, {}, 4}},
        {"Warp 3 Point", {{100, 900, 300, 200, 700, 0}, {0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.name, c.c);
        EXPECT_EQ(Layer().px, image.px);
        SetLayer(image);
    }
}

TEST_F(CompoundEffects, CornerPinDestinations)
{
    EffectArgs a;
    auto amounts = [&](std::initializer_list<float> v) {
        std::fill(std::begin(a.amount), std::end(a.amount), 50.0f);
        std::copy(v.begin(), v.end(), a.amount);
    };
    // Perspective, A1 = 0: the left edge lengthens by trunc(47 x 0.01 x 50) = 23 at each end.
    amounts({0.0f});
    CornerQuad q = CornerPinDestination(CornerPin::kPerspective, a, 0, 0, 63, 47);
    EXPECT_EQ(q.y[0], 47 - 23);
    EXPECT_EQ(q.y[1], 23);
    EXPECT_EQ(q.x[2], 63);
    EXPECT_EQ(q.y[3], 47);
    // Warp 3 Point with all four corner flags: only the first three corners move, by minus pairs 1 .. 3.
    amounts({40.0f, 40.0f, 60.0f, 70.0f, 45.0f, 30.0f});
    a.flag[1] = a.flag[2] = a.flag[3] = a.flag[4] = 1;
    q = CornerPinDestination(CornerPin::kWarp3Point, a, 0, 0, 63, 47);
    // x(40) = trunc(63 x 0.04 x 10) = 25; y(40) = trunc(float(1.88) x 10) = 18.
    EXPECT_EQ(q.x[0], -25);
    EXPECT_EQ(q.y[0], 47 - 18);
    EXPECT_EQ(q.x[1], 25); // x(60) = -25
    EXPECT_EQ(q.y[1], 37); // y(70) = trunc(1.88 x -20) = -37
    EXPECT_EQ(q.x[2], 63 - 12); // x(45) = trunc(12.6) = 12
    EXPECT_EQ(q.y[2], -37);     // y(30) = 37
    EXPECT_EQ(q.x[3], 63);
    EXPECT_EQ(q.y[3], 47);
    // Only top-left and bottom-right flagged: they take pairs 1 and 2.
    a.flag[1] = a.flag[3] = 0;
    q = CornerPinDestination(CornerPin::kWarp3Point, a, 0, 0, 63, 47);
    EXPECT_EQ(q.x[1], -25);
    EXPECT_EQ(q.x[3], 63 + 25);
    EXPECT_EQ(q.x[0], 0);
    // Warp Edge, left edge (st1 = 0): A2 = 40 moves it out by x(40) = trunc(63 x 0.04 x 10) = 25, and
    // A1 = 60 shortens it by y(60) = trunc(float(1.88) x -10) = -18 at each end.
    amounts({60.0f, 40.0f});
    a.style1 = 0;
    q = CornerPinDestination(CornerPin::kWarpEdge, a, 0, 0, 63, 47);
    EXPECT_EQ(q.x[0], -25);
    EXPECT_EQ(q.y[0], 47 + 18);
    EXPECT_EQ(q.x[1], -25);
    EXPECT_EQ(q.y[1], -18);
    EXPECT_EQ(q.x[2], 63);
    // Skew, A2 = 0: the factor float(63 x 0.02) = 1.2599999904632568 times 50 in double is 62.99999952,
    // so the top edge slides by 62, not 63.
    amounts({50.0f, 0.0f});
    q = CornerPinDestination(CornerPin::kSkew, a, 0, 0, 63, 47);
    EXPECT_EQ(q.x[1], -62);
    EXPECT_EQ(q.x[2], 63 - 62);
    EXPECT_EQ(q.x[0], 0);
    // Warp Edge with a style outside 0 .. 3 moves nothing.
    a.style1 = 4;
    q = CornerPinDestination(CornerPin::kWarpEdge, a, 0, 0, 63, 47);
    const CornerQuad still{{0, 0, 63, 63}, {47, 0, 0, 47}};
    EXPECT_TRUE(std::equal(q.x, q.x + 4, still.x) && std::equal(q.y, q.y + 4, still.y));
}

TEST_F(CompoundEffects, SkewWithEqualTopAndBottomShiftsTheLayer)
{
    // t = b = trunc(float(63 x 0.02) x 10) = 12: every corner moves 12 to the left.
    Run("Skew", {{500, 400, 500, 400}});
    const Image after = Layer();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = after.at(x, y);
            if (x < w - 12) {
                ASSERT_EQ(0, std::memcmp(p, image.at(x + 12, y), 4)) << x << "," << y;
            } else {
                ASSERT_EQ(p[3], 0) << x << "," << y; // the cleared destination
            }
        }
}

TEST_F(CompoundEffects, CornerPinOnDataExtentsOfAnEmptyLayer)
{
    Image empty(w, h);
    SetLayer(empty);
    Run("Perspective", {{200, 700, 500, 500}, {1}});
    const Image after = Layer();
    for (size_t i = 3; i < after.px.size(); i += 4)
        ASSERT_EQ(after.px[i], 0);
}

// ------------------------------------------------------------------------------------------------
// Alpha routing

TEST_F(CompoundEffects, AlphaRoutedRotationKeepsTransparentSurroundings)
{
    Image shape(w, h); // transparent, with an opaque red bar 16 x 8 about the centre (31.5, 23.5)
    for (int32_t y = 20; y < 28; ++y)
        for (int32_t x = 24; x < 40; ++x)
            shape.set(x, y, 200, 0, 0, 255);
    SetLayer(shape);
    Run("Rotate", {{625, 0}}); // trunc(62.5 x 7.2 - 360) = 90 degrees
    const Image after = Layer();
    int32_t opaque = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool inside = x >= 28 && x < 36 && y >= 16 && y < 32; // the bar turned upright
            const uint8_t* p = after.at(x, y);
            ASSERT_EQ(p[3], inside ? 255 : 0) << x << "," << y;
            if (inside) {
                ASSERT_EQ(p[0], 200);
                ++opaque;
            }
        }
    EXPECT_EQ(opaque, 16 * 8);
    // No turn at A1 = 50: the layer comes back up to the premultiply round trip of its colour pass.
    Image soft = test::SoftImage(w, h, 5);
    SetLayer(soft);
    Run("Rotate", {{500, 0}});
    Image want = soft;
    brush::AdjustRGBA32PreFilter(want.px.data(), w, h);
    brush::AdjustRGBA32PostFilter(want.px.data(), w, h);
    const Image turned = Layer();
    for (size_t i = 0; i < want.px.size(); i += 4) {
        ASSERT_EQ(turned.px[i + 3], soft.px[i + 3]) << i;
        if (soft.px[i + 3] != 0) { // the colour of a fully transparent pixel is not kept
            ASSERT_EQ(0, std::memcmp(&turned.px[i], &want.px[i], 3)) << i;
        }
    }
}

// One run of a script-library effect on an image, as the library does it.
bool RunScriptEffect(Image& img, int32_t effect, std::initializer_list<std::pair<int32_t, int32_t>> values)
{
    if (!bindings::VRN_Initialize())
        return false;
    bool ok = false;
    if (bindings::VRN_AddEffect(effect, 1)) {
        for (const auto& [index, value] : values)
            bindings::VRN_SetEffectValue(0, index, value);
        ok = bindings::VRN_ExecuteScriptOnImage(img.px.data(), img.width, img.height) != 0;
    }
    bindings::VRN_Finish();
    return ok;
}

TEST_F(CompoundEffects, AlphaRoutingDistortsAlphaAsTheColourChannel)
{
    Make(64, 48, false);
    // "Seamless" at A1 = 10: effect 52 with value 3 = 30, no premultiply.
    Image alphaAsRed = image, colour = image;
    for (size_t i = 0; i < alphaAsRed.px.size(); i += 4)
        alphaAsRed.px[i] = image.px[i + 3];
    ASSERT_TRUE(RunScriptEffect(alphaAsRed, 52, {{3, 30}}));
    ASSERT_TRUE(RunScriptEffect(colour, 52, {{3, 30}}));
    Run("Seamless", {{100}});
    const Image after = Layer();
    size_t moved = 0;
    for (size_t i = 0; i < after.px.size(); i += 4)
        moved += after.px[i + 3] != image.px[i + 3];
    EXPECT_GT(moved, 0u); // the alpha did change
    for (size_t i = 0; i < after.px.size(); i += 4) {
        ASSERT_EQ(after.px[i + 3], alphaAsRed.px[i]) << i;
        if (after.px[i + 3] != 0) {
            ASSERT_EQ(0, std::memcmp(&after.px[i], &colour.px[i], 3)) << i;
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Pattern tilers, backgrounds, texturizers

// A small BGRA script picture served by the script layer's test hook.
struct TestScript {
    Image bgra;
    bindings::VrnTestScript hook;
    TestScript(const char* name, int32_t pw, int32_t ph, uint32_t seed) : bgra(test::RandomImage(pw, ph, seed))
    {
        hook = {name, bgra.px.data(), pw, ph};
        bindings::vrnTestScript = &hook;
    }
    // Picture pixel (x, y) as RGB.
    bool SameColour(const uint8_t* rgba, int32_t x, int32_t y) const
    {
        const uint8_t* p = bgra.at(x, y);
        return rgba[0] == p[2] && rgba[1] == p[1] && rgba[2] == p[0];
    }
};

TEST_F(CompoundEffects, PatternizerAtFullSizeCoversTheCanvasOnce)
{
    Image soft = test::SoftImage(w, h, 5); // partly transparent: the tiler makes it opaque
    SetLayer(soft);
    Run("Patternizer", {{0, 0, 0, 500, 500, 1000}});
    // The chain's last step always runs: effect 49 about pixel n = trunc(1234 / 32767 x 64 x 48) = 115,
    // that is (115 mod 64, 115 / 64) = (51, 1), one segment value (f1 = 0), 0.
    Image want = soft;
    ASSERT_NE(bindings::VRN_Initialize(), 0);
    if (bindings::VRN_AddEffect(49, 1)) {
        for (const auto& [index, value] : {std::pair{3, 51}, std::pair{4, 1}, std::pair{5, 1}, std::pair{6, 0}})
            bindings::VRN_SetEffectValue(0, index, value);
        bindings::VRN_ExecuteScriptOnImage(want.px.data(), w, h);
    }
    bindings::VRN_Finish();
    const Image after = Layer();
    for (size_t i = 0; i < after.px.size(); i += 4) {
        ASSERT_EQ(0, std::memcmp(&after.px[i], &want.px[i], 3)) << i;
        ASSERT_EQ(after.px[i + 3], 255);
    }
}

TEST_F(CompoundEffects, PatternizerTiltValuesAreDoubleArithmetic)
{
    Make(250, 200);
    // A5 = float(0.2): values 3 = trunc(250 / 50 x A5 - 250) = trunc(1.0000000149 - 250) = -248 and
    // 4 = trunc(4 x A5 - 200) = -199; the last step about n = trunc(1234 / 32767 x 50000) = 1882.
    Image want = image, wrong = image;
    const int32_t n = 1882;
    ASSERT_TRUE(RunScriptEffect(want, 54, {{3, -248}, {4, -199}}));
    ASSERT_TRUE(RunScriptEffect(wrong, 54, {{3, -249}, {4, -199}}));
    ASSERT_NE(want.px, wrong.px) << "the tilt value must show in the picture";
    ASSERT_TRUE(RunScriptEffect(want, 49, {{3, n % 250}, {4, n / 250}, {5, 1}, {6, 0}}));
    Run("Patternizer", {{0, 0, 0, 500, 2, 1000}});
    const Image after = Layer();
    for (size_t i = 0; i < after.px.size(); i += 4) {
        ASSERT_EQ(0, std::memcmp(&after.px[i], &want.px[i], 3)) << i;
        ASSERT_EQ(after.px[i + 3], 255);
    }
}

TEST_F(CompoundEffects, GeneratorCountScalesTheAmountInDouble)
{
    // 250 x 200 = 50000 pixels: N1 = 5; A1 = float(1.4) = 1.39999998, so 5 x A1 = 6.9999999 gives 6.
    Make(250, 200);
    Image want = image, wrong = image;
    const auto blobs = [](Image& img, int32_t count) {
        bindings::IS3RGBAToBGRA(img.px.data(), img.width, img.height, img.width * 4);
        const bool ok = RunScriptEffect(img, 20, {{13, 12}, {3, 1234}, {4, count}, {5, 5}, {14, 0}, {7, 10}, {8, 20}, {9, 30}});
        bindings::IS3RGBAToBGRA(img.px.data(), img.width, img.height, img.width * 4);
        return ok;
    };
    ASSERT_TRUE(blobs(want, 6));
    ASSERT_TRUE(blobs(wrong, 7));
    ASSERT_NE(want.px, wrong.px) << "the count must show in the picture";
    Run("Blobs", {{14, 5}, {}, 1}); // small blobs: every one of the count is drawn
    EXPECT_TRUE(Layer().px == want.px);
}

TEST_F(CompoundEffects, PatternizerSmallestTileIsFiveByFive)
{
    Make(100, 100);
    Run("Patternizer", {{0, 0, 0, 500, 500, 10}}); // trunc(100 x 1 x 0.01) = 1, raised to 5
    const Image after = Layer();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(0, std::memcmp(after.at(x, y), after.at(x % 5, y % 5), 4)) << x << "," << y;
    EXPECT_EQ(after.at(0, 0)[3], 255);
    EXPECT_NE(0, std::memcmp(after.at(0, 0), after.at(2, 2), 3)); // not one flat colour
}

TEST_F(CompoundEffects, PatternExplorerCachesTheScriptPicture)
{
    TestScript script("tiles.vrn", 4, 3, 9);
    const Controls c{{0, 0, 0, 500, 500, 1000}, {}, 0, "tiles.vrn"};
    Run("Pattern Explorer", c);
    Image first = Layer();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            ASSERT_TRUE(script.SameColour(first.at(x, y), x % 4, y % 3)) << x << "," << y;
            ASSERT_EQ(first.at(x, y)[3], 255);
        }
    // Same file again: the script does not run again (its new pixels are not seen).
    const Image old = script.bgra;
    script.bgra = test::RandomImage(4, 3, 77);
    script.hook.pixels = script.bgra.px.data();
    SetLayer(image);
    Run("Pattern Explorer", c);
    EXPECT_EQ(Layer().px, first.px);
    // A file that does not load keeps the cached picture.
    SetLayer(image);
    Run("Pattern Explorer", {c.s, {}, 0, "missing.vrn"});
    EXPECT_EQ(Layer().px, first.px);
    EXPECT_EQ(patternExplorerPath, "tiles.vrn");
    // Without any cache the effect leaves the layer alone.
    patternExplorerPicture.Reset();
    patternExplorerPath.clear();
    SetLayer(image);
    Run("Pattern Explorer", {c.s, {}, 0, "missing.vrn"});
    EXPECT_EQ(Layer().px, image.px);
}

TEST_F(CompoundEffects, PatternExplorerScalesFromTheCachedSize)
{
    TestScript script("wide.vrn", 20, 10, 6);
    Run("Pattern Explorer", {{0, 0, 0, 500, 500, 500}, {}, 0, "wide.vrn"}); // 50 %: a 10 x 5 tile
    const Image after = Layer();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(0, std::memcmp(after.at(x, y), after.at(x % 10, y % 5), 4)) << x << "," << y;
    EXPECT_NE(0, std::memcmp(after.at(0, 0), after.at(5, 0), 4));
}

TEST_F(CompoundEffects, BackgroundsTileTheScaledPicture)
{
    TestScript script("bg.vrn", 8, 6, 4);
    Run("Backgrounds Material", {{0}, {}, 0, "bg.vrn"}); // A1 = 0: a tile of 0 x 0
    EXPECT_EQ(Layer().px, image.px);
    Run("Backgrounds Nature", {{500}, {}, 0, "bg.vrn"}); // 4 x 3 tiles
    const Image nature = Layer();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            ASSERT_EQ(0, std::memcmp(nature.at(x, y), nature.at(x % 4, y % 3), 4)) << x << "," << y;
            ASSERT_EQ(nature.at(x, y)[3], 255);
        }
    SetLayer(image);
    Run("Backgrounds Utility", {{500}, {}, 0, "bg.vrn"});
    EXPECT_EQ(Layer().px, nature.px);
    SetLayer(image);
    Run("Backgrounds Other", {{500}, {}, 0, "other.vrn"}); // does not load
    EXPECT_EQ(Layer().px, image.px);
}

TEST_F(CompoundEffects, TexturizeEmbossLightsTheLayerByTheRelief)
{
    TestScript script("flat.vrn", 4, 4, 1);
    for (size_t i = 0; i < script.bgra.px.size(); ++i)
        script.bgra.px[i] = 120; // flat relief
    Run("Texturize Emboss Surface", {{0, 250, 400}, {}, 0, "nothing.vrn"});
    EXPECT_EQ(Layer().px, image.px);
    // Elevation float(25 x 3.6 / 360 x 3.14) = 0.785: a flat relief scales each colour byte by its sine.
    Run("Texturize Emboss Material", {{0, 250, 400}, {}, 0, "flat.vrn"});
    const double shade = std::sin(double(float(25.0 * 3.6 * (1 / 360.0) * 3.14)));
    const Image after = Layer();
    for (size_t i = 0; i < after.px.size(); i += 4) {
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(after.px[i + c], image.px[i + c] * shade, 1.0) << i;
        ASSERT_EQ(after.px[i + 3], image.px[i + 3]);
    }
}

TEST_F(CompoundEffects, TexturizeBumpMergesAndKeepsAlpha)
{
    Make(64, 48, false);
    TestScript script("bump.vrn", 5, 5, 2);
    Run("Texturize Bump Material", {{500, 500, 500, 1000}, {}, 0, "none.vrn"});
    EXPECT_EQ(Layer().px, image.px);
    Run("Texturize Bump Nature", {{500, 500, 500, 1000}, {}, 0, "bump.vrn"});
    const Image nature = Layer();
    EXPECT_NE(nature.px, image.px);
    for (size_t i = 3; i < nature.px.size(); i += 4)
        ASSERT_EQ(nature.px[i], image.px[i]) << i;
    SetLayer(image);
    Run("Texturize Bump Utility", {{500, 500, 500, 1000}, {}, 0, "bump.vrn"});
    EXPECT_EQ(Layer().px, nature.px);
}

// ------------------------------------------------------------------------------------------------
// Recipes

TEST_F(CompoundEffects, RecipesRunAndFreeTheirBuffers)
{
    for (const char* name : {"Charcoal", "Color Pencil", "Color Pencil 2", "Crayon", "Pointillism",
                             "Watercolor and Ink", "Contrast Mask", "Photo Pop", "Photo Detailer", "Radiant",
                             "Radiant 2", "Drop Shadow",
                             "Glow", "Edge3", "Emboss3", "Outliner 1", "Outliner 2"}) {
        SCOPED_TRACE(name);
        for (int32_t style : {0, 1}) {
            Run(name, {{300, 600, 200, 700}, {1, 1}, style});
            EXPECT_FALSE(IPLSrcBuffer24);
            EXPECT_FALSE(IPLDstBuffer24);
            SetLayer(image);
        }
    }
}

TEST_F(CompoundEffects, DropShadowAtTheCentreLiesUnderTheLayer)
{
    Make(64, 48, false);
    Image shape(w, h); // an opaque green square on a transparent layer
    for (int32_t y = 16; y < 32; ++y)
        for (int32_t x = 24; x < 40; ++x)
            shape.set(x, y, 30, 200, 60, 255);
    SetLayer(shape);
    Run("Drop Shadow", {{500, 500, 100, 1000}}); // no offset, sigma 4.6, full opacity
    const Image after = Layer();
    for (int32_t y = 16; y < 32; ++y)
        for (int32_t x = 24; x < 40; ++x)
            ASSERT_EQ(0, std::memcmp(after.at(x, y), shape.at(x, y), 4)) << x << "," << y;
    // Around the square: a black, partly transparent shadow, the same on every side.
    for (const auto& [x, y] : {std::pair{22, 24}, std::pair{41, 24}, std::pair{31, 14}, std::pair{31, 33}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        const uint8_t* p = after.at(x, y);
        EXPECT_GT(p[3], 0);
        EXPECT_LT(p[3], 255);
        EXPECT_EQ(p[0] + p[1] + p[2], 0);
    }
    EXPECT_EQ(after.at(22, 24)[3], after.at(41, 24)[3]);
    EXPECT_EQ(after.at(31, 14)[3], after.at(31, 33)[3]);
    EXPECT_EQ(after.at(0, 0)[3], 0);
}

TEST_F(CompoundEffects, CharcoalKeepsWhiteWhite)
{
    // Grey of white is white; its inverse, black, blurred, dodges nothing.
    Image white(w, h);
    std::fill(white.px.begin(), white.px.end(), uint8_t{255});
    SetLayer(white);
    Run("Charcoal", {{300, 300}});
    // (The dodge kernel's 16-bit arithmetic turns 0xFF00 into 0xFE02.)
    for (size_t i = 0; i < kPixelsOf(w, h) * 4; ++i)
        ASSERT_GE(engine::layers[1].pixels[i], 0xFE00) << i;
}

TEST_F(CompoundEffects, DropShadowMovesByTheCentreOffset)
{
    Make(64, 48, false);
    Image shape(w, h);
    for (int32_t y = 16; y < 32; ++y)
        for (int32_t x = 24; x < 40; ++x)
            shape.set(x, y, 30, 200, 60, 255);
    SetLayer(shape);
    // dx = trunc(64 x 0.6 x 2 - 64) = 12, dy = 0; sigma 0.6.
    Run("Drop Shadow", {{600, 500, 0, 1000}});
    const Image after = Layer();
    EXPECT_EQ(0, std::memcmp(after.at(30, 24), shape.at(30, 24), 4));
    const uint8_t* shadow = after.at(48, 24); // under the square moved right, outside the square itself
    EXPECT_GT(shadow[3], 200);
    EXPECT_EQ(shadow[0] + shadow[1] + shadow[2], 0);
    EXPECT_EQ(after.at(22, 24)[3], 0); // left of the square: the shadow moved away
    EXPECT_EQ(after.at(55, 24)[3], 0);
}

TEST_F(CompoundEffects, ScriptEffectsWithoutAFileChangeNothing)
{
    TestScript script("bg.vrn", 8, 6, 4);
    for (const char* name : {"Pattern Explorer", "Backgrounds Surface", "Texturize Emboss Other", "Texturize Bump Other"}) {
        SCOPED_TRACE(name);
        Run(name, {{500, 500, 500, 500, 500, 1000}, {}, 0, nullptr});
        EXPECT_EQ(Layer().px, image.px);
    }
}

// The rows built here, by number.
std::vector<const char*> CompoundRows()
{
    std::vector<const char*> names;
    for (int32_t n : {1, 2, 3, 4, 5, 8, 23, 24, 26, 27, 57, 58, 59, 60, 61, 62, 63, 64, 65, 73, 74, 75, 78, 79, 80, 81,
                      82, 83, 84, 85, 86, 89, 90, 99, 100, 112, 117, 123, 135, 136, 137, 155, 156, 161, 166})
        names.push_back(kEffects[n - 1].name);
    return names;
}

TEST_F(CompoundEffects, EffectsWithoutACurrentLayerTouchNothing)
{
    TestScript script("bg.vrn", 8, 6, 4);
    engine::currentLayer = nullptr;
    for (const char* name : CompoundRows()) {
        SCOPED_TRACE(name);
        Run(name, {{500, 500, 500, 500, 500, 500}, {1, 1, 1, 1, 1, 1}, 1, "bg.vrn"});
    }
    EXPECT_EQ(Layer().px, image.px);
    engine::currentLayer = &engine::layers[1];
}

TEST_F(CompoundEffects, ExtremeControlsAndSmallLayersAreSafe)
{
    TestScript script("bg.vrn", 8, 6, 4);
    for (int32_t v : {-2147483647, -1000, 2147483647}) {
        for (const char* name : CompoundRows()) {
            SCOPED_TRACE(testing::Message() << name << " " << v);
            // The script library's own distortions take sliders up to +-20000 (their arithmetic is int32).
            const int32_t s = FindEffect(name) >= 72 && FindEffect(name) <= 89 ? std::clamp(v, -20000, 20000) : v;
            Run(name, {{s, s, s, s, s, s}, {v, v, v, v, v, v}, v, "bg.vrn"});
        }
        SetLayer(image);
    }
    // A current layer smaller than the canvas: whole-canvas pastes skip it, loads stay inside it.
    ASSERT_NE(TAV_CreateLayer(2, 10, 7), 0);
    TAV_SetLayer(2);
    for (const char* name : CompoundRows()) {
        SCOPED_TRACE(name);
        Run(name, {{300, 600, 200, 700, 100, 900}, {1, 1, 1, 1, 1, 1}, 1, "bg.vrn"});
    }
}

} // namespace
