// Every engine path that starts from a procedural script, fed real script files: grit, brush shapes,
// "Pattern Explorer" and its cache, a background, the texturizers and the displacement.
#include "bindings/pattern_library.h"
#include "brush/brush_state.h"
#include "patterns/pattern_test_util.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace tav;
using Bytes = std::vector<uint8_t>;
// Feeds pattern scripts, written on the spot or taken from the shipped library, to the engine's
// exports and compares the layer bytes or brush tables that come out with known values or with an
// earlier run. The fixture loads one detailed picture into layer 1 and keeps it as the baseline;
// tests load it back between effects where an earlier result would blur the comparison. Scripts
// reach the engine as file names, so a test can rewrite a file under the same name and see whether
// its picture is made anew.
constexpr int32_t W = test::kCanvasWidth, H = test::kCanvasHeight;

// A single constant layer makes the expected value of each pixel known beforehand, whatever the
// tiling or scaling. The side matters only where a brush table is cut from the picture: the grit
// test asks for 50, the brush shape test for 32.
std::string Constant(const char* colour, int32_t side = 16)
{
    return "tavpattern 1\nsize " + std::to_string(side) + " " + std::to_string(side) + "\nlayer constant\n  color " +
           colour + "\n";
}

class ScriptPaths : public test::CanvasTest {
  protected:
    // The base fixture comes first, then layer 1 is made and selected before the picture goes in.
    // The two effect buffers come last and are given back in TearDown.
    void SetUp() override
    {
        test::CanvasTest::SetUp();
        TAV_CreateLayer(1, W, H);
        TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
        TAV_SetLayer(1);
        // A picture with detail everywhere, so moved or relit pixels show.
        Bytes start(static_cast<size_t>(W) * H * 4);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                uint8_t* p = &start[(static_cast<size_t>(y) * W + x) * 4];
                // The casts keep the low eight bits, so the ramps wrap: x = 64 would give 256,
                // stored as 0. Alpha is 255 throughout, which the alpha checks after the effects
                // count on.
                p[0] = static_cast<uint8_t>(x * 4), p[1] = static_cast<uint8_t>(y * 5),
                p[2] = static_cast<uint8_t>((x * y) % 256), p[3] = 255;
            }
        TAV_LoadRGBA32(start.data(), W * 4, 0);
        // The baseline is read back from the layer instead of copied from the loaded bytes, so
        // later comparisons set two results of the same export side by side and a change made by
        // loading cannot pass for an effect.
        original = Layer();
        TAV_IPLAllocSrcBuffer32();
        TAV_IPLAllocDstBuffer32();
    }
    // A script rewritten under one name is listed twice; the second remove then fails, and its
    // result is ignored. The base fixture is torn down last, after the buffers taken in SetUp are
    // freed.
    void TearDown() override
    {
        TAV_IPLFreeSrcBuffer32();
        TAV_IPLFreeDstBuffer32();
        for (const std::string& f : files)
            std::remove(f.c_str());
        test::CanvasTest::TearDown();
    }
    // Notes the path so that TearDown deletes the file. Reusing a name overwrites the earlier
    // script, which the grit and explorer tests do on purpose.
    std::string Script(const std::string& name, const std::string& text)
    {
        files.push_back(test::WriteScript(name, text));
        return files.back();
    }
    static Bytes Layer()
    {
        Bytes out(static_cast<size_t>(W) * H * 4);
        TAV_GetRGBA32Layer(out.data(), W * 4, 1);
        return out;
    }
    // Sliders s1 .. s6 and flags f1, f2; everything else 0.
    static void Effect(const char* name, const std::string& file, std::vector<int32_t> s, int32_t f1 = 0, int32_t f2 = 0)
    {
        // Short lists are padded with zeros so that the six reads below stay in range; a longer
        // list would be cut. The vector is a copy, so the caller can pass the same sliders again.
        s.resize(6, 0);
        TAV_IPLImageProcess(0, name, 1234, s[0], s[1], s[2], s[3], s[4], s[5], 0, 0, f1, f2, 0, 0, 0, 0, 0, 0, 0,
                            file.c_str());
    }
    Bytes original;
    std::vector<std::string> files;
};

// Both rounds write to the same file name, so the second passes only if setting the tool picks up
// the new contents instead of keeping the first picture.
TEST_F(ScriptPaths, GritVariantsAreCutFromTheScriptsPicture)
{
    TAV_SetSize(16);
    TAV_SetRandomSeed(5);
    // Red becomes 76 because the grey is weighted by channel: 0.299 * 255 = 76.2. A plain average
    // would give 85, so this pair tells the two apart.
    for (const auto& [colour, grey] : {std::pair{"#404040", 64}, std::pair{"#ff0000", 76}}) {
        SCOPED_TRACE(colour);
        const std::string grit = Script("grit.tvp", Constant(colour, 50));
        TAV_SetTool(1.0f, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, grit.c_str(), "", 0);
        EXPECT_EQ(brush::brushState.drawingLength, 9);
        // Each variant holds a (size + 25)-square window of the grey tile: the last byte of the window
        // as well as the first.
        const size_t last = static_cast<size_t>(16 + 24) * test::kBrushArea + 16 + 24;
        // With size 16 the window is 41 pixels square, so its last byte lies at row 40, column 40.
        // Rows are kBrushArea apart, not 41.
        for (int32_t v = 0; v < brush::kGritVariants; ++v) {
            EXPECT_EQ(brush::gritVariants[v].data[0], grey) << v;
            EXPECT_EQ(brush::gritVariants[v].data[last], grey) << v;
        }
    }
    // The shipped paper grain gives grain, not a flat level.
    const std::string grain = (test::ShippedPatterns() / "surface" / "paper-grain.tvp").string();
    TAV_SetTool(1.0f, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, grain.c_str(), "", 0);
    const uint8_t* g = brush::gritVariants[0].data;
    // Compares the first 40 bytes with 40 copies of the first one; a single differing byte is
    // enough to show grain.
    EXPECT_NE(std::vector<uint8_t>(g, g + 40), std::vector<uint8_t>(40, g[0]));
}

TEST_F(ScriptPaths, BrushShapeIsTheScriptsPictureInGrey)
{
    TAV_SetSize(8);
    const std::string flat = Script("shape.tvp", Constant("#404040", 32));
    TAV_SetTool(1.0f, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, "", flat.c_str(), 0);
    // Dab values are grey times 256, so 0x40 is expected as 16384. As in the grit table, the row
    // step is kBrushArea and not the brush size.
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t j = 0; j < 8; ++j)
            ASSERT_EQ(brush::dabShape.data[i * test::kBrushArea + j], 64 * 256) << i << ", " << j;
    // A shipped bristle shape: dark corners, bright bristles.
    TAV_SetSize(24);
    const std::string round = (test::ShippedPatterns() / "utility" / "bristle-round.tvp").string();
    TAV_SetBrushShape(round.c_str(), 0);
    int32_t painted = 0;
    for (int32_t i = 0; i < 24; ++i)
        for (int32_t j = 0; j < 24; ++j)
            painted += brush::dabShape.data[i * test::kBrushArea + j] > 0;
    // The bounds are loose on purpose, so the shipped script can be retouched: the corner must be
    // empty, and between 41 and 475 of the 576 pixels painted.
    EXPECT_EQ(brush::dabShape.data[0], 0);
    EXPECT_GT(painted, 40);
    EXPECT_LT(painted, 24 * 24 - 100);
}

TEST_F(ScriptPaths, PatternExplorerRunsAScriptOnceAndTilesItOverTheLayer)
{
    const std::string file = Script("explorer.tvp", "tavpattern 1\nsize 16 12\ntile yes\nlayer checker\n  scale 2\n"
                                                    "  ramp 0 #102030 1 #d0e0f0\n");
    // No rotation (A4 = 50), no waves or sines, no tilt (A5 = 50), full size (A6 = 100).
    const std::vector<int32_t> sliders = {0, 0, 0, 500, 500, 1000};
    // The counter is compared with its value at this point, since earlier tests in the same
    // process may already have raised it.
    const int32_t runs = bindings::vrnExecuteCount;
    Effect("Pattern Explorer", file, sliders);
    EXPECT_EQ(bindings::vrnExecuteCount, runs + 1);
    const Bytes first = Layer();
    ASSERT_NE(first, original);
    for (size_t i = 0; i < first.size(); i += 4) {
        ASSERT_EQ(first[i + 3], 255);
        ASSERT_TRUE(first[i] == 0x10 || first[i] == 0xd0) << "only the two checker colours, pixel " << i / 4;
    }
    // The same name again: the cached picture, even though the file now says something else.
    Script("explorer.tvp", Constant("#ff00ff"));
    // Putting the picture back first makes the equality below mean something: without it, an
    // effect that did nothing would leave the first result in place and pass.
    TAV_LoadRGBA32(original.data(), W * 4, 0);
    Effect("Pattern Explorer", file, sliders);
    EXPECT_EQ(bindings::vrnExecuteCount, runs + 1) << "not run again";
    EXPECT_EQ(Layer(), first);
    // Another name runs its script.
    const std::string other = Script("explorer2.tvp", Constant("#ff00ff"));
    // The new name raises the count to two above the start, and the magenta pixel shows that the
    // cached checker was not reused.
    Effect("Pattern Explorer", other, sliders);
    EXPECT_EQ(bindings::vrnExecuteCount, runs + 2);
    const Bytes third = Layer();
    EXPECT_EQ(Bytes(third.begin(), third.begin() + 4), (Bytes{255, 0, 255, 255}));
}

TEST_F(ScriptPaths, BackgroundCoversTheLayerWithTheTiledScript)
{
    const std::string file = Script("background.tvp", Constant("#336699"));
    Effect("Backgrounds Nature", file, {0});
    EXPECT_EQ(Layer(), original) << "A1 = 0 leaves the layer";
    // The layer needs no reload here, because the zero slider was just shown to leave it
    // unchanged.
    Effect("Backgrounds Nature", file, {500});
    const Bytes after = Layer();
    for (size_t i = 0; i < after.size(); i += 4)
        ASSERT_EQ(Bytes(after.begin() + i, after.begin() + i + 4), (Bytes{0x33, 0x66, 0x99, 255})) << i / 4;
    // The same file under another group's name does the same; a broken script does nothing.
    TAV_LoadRGBA32(original.data(), W * 4, 0);
    Effect("Backgrounds Utility", file, {500});
    EXPECT_EQ(Layer(), after);
    TAV_LoadRGBA32(original.data(), W * 4, 0);
    // The size line has one number and no layer follows, so there is no picture to tile. The
    // untouched layer shows that nothing was half painted.
    Effect("Backgrounds Nature", Script("broken.tvp", "tavpattern 1\nsize 4\n"), {500});
    EXPECT_EQ(Layer(), original);
}

TEST_F(ScriptPaths, TexturizersLightTheLayerByTheScriptsRelief)
{
    const std::string relief = (test::ShippedPatterns() / "utility" / "noise.tvp").string();
    // Emboss: azimuth A1, elevation A2, depth A3. The relief changes the colours, alpha stays.
    Effect("Texturize Emboss Surface", relief, {300, 300, 600});
    const Bytes embossed = Layer();
    EXPECT_NE(embossed, original);
    // Starts at the fourth byte and steps by four, so only alpha is looked at.
    for (size_t i = 3; i < embossed.size(); i += 4)
        ASSERT_EQ(embossed[i], 255);
    TAV_LoadRGBA32(original.data(), W * 4, 0);
    Effect("Texturize Emboss Material", relief, {300, 300, 600});
    EXPECT_EQ(Layer(), embossed) << "the group name does not matter";
    // Bump: the relief merged through "Texturize" at opacity A4.
    TAV_LoadRGBA32(original.data(), W * 4, 0);
    Effect("Texturize Bump Surface", relief, {500, 500, 500, 1000});
    EXPECT_NE(Layer(), original);
    TAV_LoadRGBA32(original.data(), W * 4, 0);
    // Only the path is built and no file is written, so this covers a script that cannot be
    // opened, and TearDown has nothing to delete for it.
    Effect("Texturize Emboss Surface", test::ScratchPath("missing.tvp"), {300, 300, 600});
    EXPECT_EQ(Layer(), original);
}

TEST_F(ScriptPaths, DisplacementMovesPixelsByTheScriptsBrightness)
{
    const std::string bump = (test::ShippedPatterns() / "nature" / "clouds.tvp").string();
    Effect("Displacement Bump Nature", bump, {300});
    const Bytes moved = Layer();
    ASSERT_NE(moved, original);
    TAV_LoadRGBA32(original.data(), W * 4, 0);
    Effect("Displacement Bump Utility", bump, {300});
    EXPECT_EQ(Layer(), moved) << "same file, same result under another group";
    TAV_LoadRGBA32(original.data(), W * 4, 0);
    // Calls the export directly, without the effect name in between. Only a change is asked for,
    // not the same bytes as the effect gave.
    TAV_IPLDisplacementBummp(bump.c_str(), 30.0, 0);
    EXPECT_NE(Layer(), original) << "the export behind the effects";
    TAV_LoadRGBA32(original.data(), W * 4, 0);
    // The script is written before the effect runs, since arguments are evaluated before the call.
    // The layer was just reloaded, so equality shows that the refusal left no trace.
    Effect("Displacement Bump Nature", Script("flat.tvp", "tavpattern 1\nsize 8 8\nlayer linear\n  levels 0 0.0\n"),
           {300});
    EXPECT_EQ(Layer(), original) << "a refused script leaves the layer";
}

} // namespace
