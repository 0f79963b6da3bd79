// The pattern-script format: refusals with their reasons, limits, reproducible pictures, tiling,
// the header, the byte order, embedded images, and the shipped library.
#include "bindings/pattern_library.h"
#include "patterns/noise.h"
#include "patterns/pattern_script.h"
#include "patterns/pattern_test_util.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace tav;
using namespace tav::patterns;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The length is passed along, so a text holding zero bytes reaches the parser whole. Callers here
// leave out dir, and a script with an image layer is then refused for having no folder to search.
bool Parse(const std::string& text, Script& script, Reason& reason, const char* dir = "")
{
    return ParseScript(text.data(), text.size(), dir, script, reason);
}

// Repeats a block of script lines to reach limits that would be tedious to write out. Each layer
// must end in a newline, or the copies would run together on one line.
std::string Layers(int32_t n, const std::string& layer)
{
    std::string s;
    for (int32_t i = 0; i < n; ++i)
        s += layer;
    return s;
}

// Each text breaks one rule, and the test looks for the part of the message that tells that
// refusal from the others. Where a line number is part of the expected text, it pins the place
// that the parser blames.
TEST(PatternScriptParser, RefusesBadFilesWithTheirReason)
{
    const std::string head = "tavpattern 1\nsize 8 8\n";
    struct Case {
        std::string text, reason;
    };
    // Several cases sit just past a limit by arithmetic. The two ramp lines carry 9 colours each,
    // so the limit of 16 is passed only when they are added up. Scale 65536 doubled over 10
    // octaves ends at 65536 * 512 = 33554432 cells. A 10000 x 10000 picture has exactly the 100
    // million pixels allowed, which leaves the work estimate to refuse it. The bytes ED A0 80
    // would encode a surrogate, which UTF-8 forbids.
    const Case cases[] = {
        {"", "the first line must be 'tavpattern 1'"},
        {"\x89PNG\r\n", "line 1: not UTF-8 text (byte 0x89 at offset 0)"},
        {"tavpattern\n", "the first line must be 'tavpattern 1'"},
        {"tavpattern 2\nsize 4 4\nlayer value\n", "format version 2 is not supported"},
        {"tavpattern 1\nlayer value\n", "line 2: 'size' must come before the first layer"},
        {"tavpattern 1\nsize 0 4\nlayer value\n", "line 2: width must be 1 to 65535 (got 0)"},
        {"tavpattern 1\nsize 20000 20000\nlayer value\n", "more than the 100 million a picture may have"},
        {"tavpattern 1\nsize 8 8 8\n", "'size' takes a width and a height"},
        {head, "the script has no layer"},
        {"tavpattern 1\n", "the script has no 'size'"},
        {head + "layer wod\n", "line 3: 'wod' is not a generator"},
        {head + "layer checker\n  octaves 3\n", "line 4: a checker layer has no parameter 'octaves'"},
        {head + "layer constant\n  colr #fff\n", "line 4: 'colr' is not a parameter of a constant layer"},
        {head + "layer value\n  octaves 40\n", "line 4: octaves must be 1 to 10 (got 40)"},
        {head + "layer value\n  octaves 2.5\n", "octaves needs a whole number, not '2.5'"},
        {head + "layer value\n  scale abc\n", "scale needs a number, not 'abc'"},
        {head + "layer value\n  scale inf\n", "scale needs a number, not 'inf'"},
        {head + "layer value\n  scale nan\n", "scale needs a number, not 'nan'"},
        {head + "layer value\n  scale 2\n  scale 3\n", "line 5: 'scale' is given twice in this layer"},
        {head + "layer value\n  mode wavy\n", "mode is fbm, ridged or turbulence, not 'wavy'"},
        {head + "layer cellular\n  feature f3\n", "feature is f1, f2, edge or cell, not 'f3'"},
        {head + "layer value\n  ramp 0.5 #000 0.2 #fff\n", "ramp positions must not decrease (0.2 after 0.5)"},
        {head + "layer value\n  ramp 0 #12 1 #fff\n", "'#12' is not a colour"},
        {head + "layer value\n  ramp 0 #000 1\n", "'ramp' takes pairs of a position"},
        {head + "layer value\n" + Layers(1, "  ramp 0 #000 1 #fff 1 #fff 1 #fff 1 #fff 1 #fff 1 #fff 1 #fff 1 #fff\n") +
             "  ramp 1 #000 1 #000 1 #000 1 #000 1 #000 1 #000 1 #000 1 #000 1 #000\n",
         "a ramp has at most 16 colours"},
        {head + Layers(17, "layer value\n"), "line 19: a script has at most 16 layers"},
        {head + "layer value\n  blend burn\n", "the blend mode is normal, multiply"},
        {head + "layer value\n  opacity 1.5\n", "opacity must be 0 to 1 (got 1.5)"},
        {head + "layer value\n  levels 0.5 0.5\n", "levels needs two different values"},
        {head + "layer constant\n  ramp 0 #000 1 #fff\n", "a constant layer takes no ramp, levels or invert"},
        {head + "layer value\n  tile yes\n", "'tile' belongs before the first layer"},
        {"tavpattern 1\nsize 8 8\nsize 8 8\n", "line 3: 'size' is given twice"},
        {"tavpattern 1\nsize 8 8\nbackground red\n", "'red' is not a colour"},
        {"tavpattern 1\nsize 8 8\nname \"open\n", "a quoted text is not closed"},
        {"tavpattern 1\nsize 8 8\ngroup food\n", "group is material, nature, surface, other or utility"},
        {"tavpattern 1\nsize 8 8\nwidth 3\n", "'width' is not a keyword here"},
        {head + "# caf\xc3\xa9 is fine in a comment\nlayer value\n  scale \xff\n", "line 5: not UTF-8 text (byte 0xFF"},
        {head + "layer value\n  scale 2\x01\n", "not UTF-8 text (byte 0x01"},
        {head + "# \xed\xa0\x80 surrogate\n", "not UTF-8 text (byte 0xED"},
        {head + "layer value\n  scale " + std::string(1100, '1') + "\n", "line 4: the line is longer than 1024 bytes"},
        {head + "layer value\n  warp value scale 2\n", "a warp needs 'amount'"},
        {head + "layer value\n  warp checker amount 0.1\n", "a warp is value, gradient or cellular noise"},
        {head + "layer value\n  warp value amount 0.1 width 2\n", "line 4: a value layer has no parameter 'width'"},
        {head + "layer value\n  warp value amount 9\n", "amount must be 0 to 4 (got 9)"},
        {head + "layer value\n  warp value amount\n", "followed by pairs of a name and a value"},
        {head + "layer value\n  scale 65536\n  octaves 10\n", "the finest octave would have 33554432 cells"},
        {head + "layer image\n", "an image layer needs 'file'"},
        {head + "layer image\n  file ../secret.png\n", "the name may not leave the script's folder"},
        {head + "layer image\n  file a/../../b.png\n", "the name may not leave the script's folder"},
        {head + "layer image\n  file /etc/passwd\n", "the name must be relative to the script's folder"},
        {head + "layer image\n  file C:\\x.png\n", "the name must be relative to the script's folder"},
        {head + "layer image\n  file missing.png\n", "this script has no folder to find images in"},
        {"tavpattern 1\nsize 10000 10000\n" +
             Layers(16, "layer cellular\n  octaves 10\n  warp cellular octaves 10 amount 0.1\n"),
         "rendering would take about"},
        {"tavpattern 1\nsize 8 8\n" + std::string(70000, '#'), "a script has at most 65536"},
    };
    for (const Case& c : cases) {
        // The longest case has over 70000 bytes, so the trace shows just its beginning.
        SCOPED_TRACE(c.text.substr(0, 120));
        // A new script and reason for each case, so that no message or layer left by the previous
        // one can satisfy the checks.
        Script script;
        Reason reason;
        EXPECT_FALSE(Parse(c.text, script, reason));
        EXPECT_NE(std::string(reason.text).find(c.reason), std::string::npos) << "reason: " << reason.text;
    }
}

// Puts the tolerated forms into one file: a byte order mark before the first keyword, CR LF line
// ends, blank lines, comments and a quoted name with a space. The colour line holds two '#' signs,
// of which the first belongs to the value and the second starts a comment.
TEST(PatternScriptParser, AcceptsCommentsQuotesBlankLinesAndCrLf)
{
    const std::string text = "\xEF\xBB\xBFtavpattern 1 # a comment after the version\r\n"
                             "\r\n"
                             "# a whole-line comment\r\n"
                             "name \"Two words\"\r\n"
                             "size 30 20\r\n"
                             "background #1020307f\r\n"
                             "layer constant\r\n"
                             "  color #abc   # colour, then a comment\r\n"
                             "  blend multiply\r\n";
    Script script;
    Reason reason;
    ASSERT_TRUE(Parse(text, script, reason)) << reason.text;
    EXPECT_STREQ(script.name, "Two words");
    EXPECT_EQ(script.width, 30);
    EXPECT_EQ(script.height, 20);
    // Fatal on a mismatch, because the next lines index the first layer.
    ASSERT_EQ(script.layers.size(), 1u);
    EXPECT_EQ(script.layers[0].blend, Blend::Multiply);
    // The short form doubles each digit, so the a of #abc becomes aa, which is 170 of 255.
    EXPECT_FLOAT_EQ(script.layers[0].source.colour[0], 0xaa / 255.0f);
    // In the eight-digit form the last pair is alpha: 7f is 127 of 255, about one half.
    EXPECT_FLOAT_EQ(script.background[3], 0x7f / 255.0f);
}

// The parser has already accepted this script at 8 x 8. The size given to RenderScript is
// independent of the script's own, so the limits have to be checked again there.
TEST(PatternScriptRenderer, RefusesSizesAndWorkBeyondTheLimits)
{
    Script script;
    Reason reason;
    ASSERT_TRUE(Parse("tavpattern 1\nsize 8 8\nlayer cellular\n  octaves 10\n", script, reason)) << reason.text;
    // Room for a single pixel: each call below must refuse before it writes, and the first byte
    // still being 1 at the end confirms it.
    uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(RenderScript(script, 0, 8, pixel, ByteOrder::RGBA, reason));
    EXPECT_FALSE(RenderScript(script, 70000, 1, pixel, ByteOrder::RGBA, reason));
    EXPECT_FALSE(RenderScript(script, 8, 8, nullptr, ByteOrder::RGBA, reason));
    // 51 samples a pixel at 10000 x 10000 is far beyond the work limit; nothing is written.
    EXPECT_FALSE(RenderScript(script, 10000, 10000, pixel, ByteOrder::RGBA, reason));
    // 100 million pixels times 51 samples is 5100 million, well over the 2000 million named in the
    // message.
    EXPECT_NE(std::string(reason.text).find("limit is 2000 million"), std::string::npos) << reason.text;
    EXPECT_EQ(pixel[0], 1);
}

// Every generator, blend mode and feature in one picture, so a change anywhere shows in its checksum.
const char* const kEveryGenerator = R"(tavpattern 1
size 64 48
seed 77
background #204060
layer value
  scale 5
  octaves 3
  mode ridged
layer gradient
  octaves 4
  mode turbulence
  blend multiply
  opacity 0.6
layer cellular
  feature edge
  warp gradient scale 2 amount 0.05
  blend screen
  opacity 0.5
layer linear
  angle 30
  repeat 2
  mirror yes
  blend overlay
  ramp 0 #ff000080 0.5 #00ff00 1 #0000ff
layer radial
  center 0.3 0.6
  blend softlight
layer angular
  repeat 3
  blend add
  opacity 0.2
layer checker
  blend subtract
  opacity 0.1
layer stripes
  angle 45
  softness 0.5
  blend darken
  opacity 0.5
layer bricks
  bevel 0.1
  vary 0.5
  blend lighten
  opacity 0.4
layer dots
  vary 0.4
  softness 0.3
  blend difference
  opacity 0.3
layer waves
  count 4
  opacity 0.2
layer rings
  turbulence 0.5
  octaves 2
  opacity 0.2
layer marble
  turbulence 1
  octaves 3
  opacity 0.2
layer plasma
  octaves 2
  opacity 0.2
  invert yes
layer cellular
  feature cell
  levels 0.2 0.8
  opacity 0.2
layer constant
  color #ffffff20
)";

// Renders into a buffer of its own and returns it. The check is EXPECT because GoogleTest's fatal
// assertions need a function returning void, so after a failure the caller still gets a buffer of
// the full size. Width is widened to size_t before multiplying, which keeps the byte count from
// overflowing int32_t.
Bytes Render(const Script& script, int32_t w, int32_t h, ByteOrder order = ByteOrder::RGBA)
{
    Bytes out(static_cast<size_t>(w) * h * 4);
    Reason reason;
    EXPECT_TRUE(RenderScript(script, w, h, out.data(), order, reason)) << reason.text;
    return out;
}

// Two renders in a row catch results that depend on leftover state; the pinned number catches
// changes between builds. An intended change to a generator used in this script alters the number,
// and it then has to be pinned anew.
TEST(PatternScriptRenderer, SameScriptSameBytesWithAPinnedChecksum)
{
    Script script;
    Reason reason;
    ASSERT_TRUE(Parse(kEveryGenerator, script, reason)) << reason.text;
    const Bytes first = Render(script, 64, 48);
    const Bytes second = Render(script, 64, 48);
    EXPECT_EQ(first, second);
    // Float arithmetic that IEEE rounds the same everywhere: this holds on every machine and build.
    EXPECT_EQ(test::Checksum(first), 2196688788u) << "every generator";
    // Shipped scripts are just compared with themselves, without a pinned number, so their look
    // can be adjusted without touching this test.
    for (const char* name : {"material/wood.tvp", "nature/clouds.tvp", "surface/paper-grain.tvp"}) {
        SCOPED_TRACE(name);
        Script shipped;
        ASSERT_TRUE(LoadScriptFile((test::ShippedPatterns() / name).string().c_str(), shipped, reason)) << reason.text;
        EXPECT_EQ(Render(shipped, 96, 96), Render(shipped, 96, 96));
    }
}

// Mean absolute difference per channel between columns (or rows) a and b.
double Difference(const Bytes& p, int32_t w, int32_t h, bool columns, int32_t a, int32_t b)
{
    // The caller picks the direction: with columns set, a and b are x positions and i walks down
    // the rows; otherwise they are y positions and i walks along the row.
    double sum = 0;
    const int32_t n = columns ? h : w;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t c = 0; c < 4; ++c) {
            // In a picture 96 wide, row 2 of column 95 is pixel 2 * 96 + 95 = 287; the factor 4
            // further down turns that into a byte offset.
            const size_t pa = columns ? (static_cast<size_t>(i) * w + a) : (static_cast<size_t>(a) * w + i);
            const size_t pb = columns ? (static_cast<size_t>(i) * w + b) : (static_cast<size_t>(b) * w + i);
            sum += std::abs(int(p[pa * 4 + c]) - int(p[pb * 4 + c]));
        }
    return sum / (n * 4);
}

// The step across the wrap (last column to the first, last row to the first) is no larger than the
// largest step inside the picture: a seam would stand out as a step of its own. (Hard-edged patterns
// such as a checker legitimately have a cell border at the wrap, so this is not a mean.)
bool EdgesContinue(const Bytes& p, int32_t w, int32_t h, std::string* why)
{
    // Columns are tested first, then rows. The first direction that fails ends the check and is
    // named in why, which must point to a string; on success why is left as it was.
    for (bool columns : {true, false}) {
        const int32_t n = columns ? w : h;
        double inside = 0;
        // Takes the largest step between neighbours, stopping at i + 1 < n so that the pair across
        // the wrap is not counted as an inside step.
        for (int32_t i = 0; i + 1 < n; ++i)
            inside = std::max(inside, Difference(p, w, h, columns, i, i + 1));
        const double wrap = Difference(p, w, h, columns, n - 1, 0);
        // The allowance of one level out of 255 absorbs rounding. In a picture with no steps
        // inside, the wrap may therefore differ by one level on average, and no more.
        if (wrap > inside + 1.0) {
            *why = std::string(columns ? "left/right" : "top/bottom") + ": wrap step " + std::to_string(wrap) +
                   ", largest step inside " + std::to_string(inside);
            return false;
        }
    }
    return true;
}

TEST(PatternScriptRenderer, TilingScriptsContinueAcrossTheirEdges)
{
    Script script;
    Reason reason;
    std::string why;
    // The check itself sees a seam: a ramp once across the picture jumps from white back to black.
    ASSERT_TRUE(Parse("tavpattern 1\nsize 8 8\nlayer linear\n", script, reason));
    // Without this negative case a check that accepted everything would let the rest of the test
    // pass.
    EXPECT_FALSE(EdgesContinue(Render(script, 96, 64), 96, 64, &why));
    // The same with tiling, every generator, and every shipped script that tiles.
    ASSERT_TRUE(Parse(std::string(kEveryGenerator).replace(std::string(kEveryGenerator).find("seed 77"), 7, "tile yes"),
                      script, reason))
        << reason.text;
    // The script rendered here is kEveryGenerator with its 'seed 77' line swapped for 'tile yes'.
    // That line has to stay in the text: if it were missing, find would return npos and replace
    // would throw std::out_of_range.
    EXPECT_TRUE(EdgesContinue(Render(script, 96, 64), 96, 64, &why)) << why;
    int32_t tiling = 0;
    for (const fs::path& file : test::ShippedScripts()) {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(LoadScriptFile(file.string().c_str(), script, reason)) << reason.text;
        if (!script.tile)
            continue;
        ++tiling;
        EXPECT_TRUE(EdgesContinue(Render(script, 96, 64), 96, 64, &why)) << why;
    }
    // Guards against a loop that tested nothing, for example if the tile keyword were no longer
    // stored in the script.
    EXPECT_GE(tiling, 15);
}

// Follows one script through the bracket: load, read its header, execute, finish. The file is then
// rewritten twice, first to show that the loaded copy is the one used, then to feed the exports
// that take a path.
TEST(PatternScriptLibrary, HeaderAndByteOrderThroughTheScriptCalls)
{
    const std::string path = test::WriteScript("header.tvp", "tavpattern 1\nsize 3 2\ntile yes\nseed 99\ngroup surface\n"
                                                             "background #00000000\n"
                                                             "layer constant\n  color #10203040\n"
                                                             "layer gradient\n  octaves 3\n  opacity 0\n"
                                                             "  warp value octaves 2 amount 0.1\n");
    ASSERT_NE(bindings::VRN_Initialize(), 0);
    ASSERT_NE(bindings::VRN_LoadScriptFromFile(path.c_str()), 0);
    bindings::VRN_InitBuffers();
    int32_t header[bindings::kVrnHeaderValues];
    // Start values that no expected element has, so an element the call fails to write shows up.
    std::fill(std::begin(header), std::end(header), -1);
    ASSERT_NE(bindings::VRN_ReadScriptHeaderFromFile(path.c_str(), header), 0);
    // Element 3 is the seed, 4 and 5 are width and height, and 6 is the group's number, 3 for
    // surface. Element 7 adds up the samples for a pixel: one for the constant layer, three
    // gradient octaves and two warp octaves, so 6. The gradient counts although its opacity is 0.
    const int32_t want[] = {1, 2, 1, 99, 3, 2, 3, 1 + 3 + 2, 0};
    for (size_t i = 0; i < std::size(want); ++i)
        EXPECT_EQ(header[i], want[i]) << "element " << i;
    EXPECT_GT(header[9], 100) << "file bytes";
    for (int32_t i = 11; i < bindings::kVrnHeaderValues; ++i)
        EXPECT_EQ(header[i], 0) << "element " << i;
    // The loaded script answers for its name even when the file changes under it.
    test::WriteScript("header.tvp", "tavpattern 1\nsize 500 500\nlayer value\n");
    ASSERT_NE(bindings::VRN_ReadScriptHeaderFromFile(path.c_str(), header), 0);
    EXPECT_EQ(header[4], 3);
    // Blue, green, red, alpha; a zero-opacity layer changes nothing.
    Bytes bgra(3 * 2 * 4, 0);
    const int32_t runs = bindings::vrnExecuteCount;
    // The buffer holds the 3 x 2 pixels of the loaded script. By now the file on disk says 500 x
    // 500, which would not fit, so this call too relies on the loaded copy.
    ASSERT_NE(bindings::VRN_ExecuteScript(bgra.data()), 0);
    EXPECT_EQ(bindings::vrnExecuteCount, runs + 1);
    bindings::VRN_Finish();
    for (size_t i = 0; i < bgra.size(); i += 4)
        EXPECT_EQ(Bytes(bgra.begin() + i, bgra.begin() + i + 4), (Bytes{0x30, 0x20, 0x10, 0x40})) << i;
    // The export renders RGBA at any size.
    test::WriteScript("header.tvp",
                      "tavpattern 1\nsize 3 2\nbackground #00000000\nlayer constant\n  color #10203040\n");
    Bytes rgba(5 * 4, 0);
    // Called after VRN_Finish, since this export takes the path itself and needs no bracket. The 5
    // x 1 size deliberately differs from the script's 3 x 2.
    ASSERT_NE(TAV_RenderPatternScriptRGBA32(path.c_str(), rgba.data(), 5, 1), 0);
    EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 4), (Bytes{0x10, 0x20, 0x30, 0x40}));
    int32_t w = 0, h = 0;
    EXPECT_NE(TAV_ReadPatternScriptSize(path.c_str(), &w, &h), 0);
    // Checks both numbers at once: 3 * 10 + 2 = 32.
    EXPECT_EQ(w * 10 + h, 32);
    std::remove(path.c_str());
}

TEST(PatternScriptLibrary, RefusalsLeaveTheirReasonAsTheLastError)
{
    const std::string bad = test::WriteScript("bad.tvp", "tavpattern 1\nsize 8 8\nlayer vallue\n");
    const std::string png = test::WriteScript("notascript.png", "\x89PNG\r\n\x1a\n");
    ASSERT_NE(bindings::VRN_Initialize(), 0);
    // A known text in the error slot makes it visible whether the next call replaces it or leaves
    // it alone.
    TAV_SetLastError("before");
    EXPECT_EQ(bindings::VRN_LoadScriptFromFile(png.c_str()), 0);
    EXPECT_STREQ(TAV_GetLastError(), "before") << "a picture file is just not a script";
    EXPECT_EQ(bindings::VRN_LoadScriptFromFile(bad.c_str()), 0);
    // The whole message is compared, with the path, the line and the list of generators, so adding
    // or renaming a generator means updating this text as well.
    EXPECT_EQ(std::string(TAV_GetLastError()), "Pattern script " + bad + ": line 3: 'vallue' is not a generator (value, "
                                               "gradient, cellular, linear, radial, angular, checker, stripes, "
                                               "bricks, dots, waves, rings, marble, plasma, constant, image)");
    uint8_t pixel[4] = {};
    EXPECT_EQ(bindings::VRN_ExecuteScript(pixel), 0) << "nothing loaded";
    bindings::VRN_Finish();
    // Values other than zero, so that the sum of 0 below shows the failed call reset both.
    int32_t w = 7, h = 7;
    EXPECT_EQ(TAV_ReadPatternScriptSize(bad.c_str(), &w, &h), 0);
    EXPECT_EQ(w + h, 0);
    EXPECT_EQ(TAV_RenderPatternScriptRGBA32(nullptr, pixel, 1, 1), 0);
    std::remove(bad.c_str());
    std::remove(png.c_str());
}

TEST(PatternScriptLibrary, EmbeddedImagesComeFromTheScriptsFolder)
{
    const fs::path dir = test::ScratchPath("embedded");
    fs::create_directories(dir / "pictures");
    // Red, green, blue and a partly transparent pixel. With four different pixels a swapped
    // channel, a flipped row or a lost alpha would show in the comparison.
    const Bytes picture = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 128};
    const std::string png = (dir / "pictures" / "tiny.png").string();
    ASSERT_NE(TAV_WriteToFileRGBA32(picture.data(), 2, 2, png.c_str(), ".png", 72), 0);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream((dir / "image.tvp").string()) << "tavpattern 1\nsize 2 2\nbackground #00000000\nlayer image\n"
                                                   "  file \"pictures/tiny.png\"\n";
    Script script;
    Reason reason;
    ASSERT_TRUE(LoadScriptFile((dir / "image.tvp").string().c_str(), script, reason)) << reason.text;
    // At its own size every pixel centre falls on an image pixel.
    EXPECT_EQ(Render(script, 2, 2), picture);
    std::ofstream((dir / "big.tvp").string()) << "tavpattern 1\nsize 2 2\nlayer image\n  file big.png\n";
    // One pixel wider than the 2048 allowed and a single row high, which passes the limit with a
    // very small file.
    const Bytes big(2049 * 4, 255);
    ASSERT_NE(TAV_WriteToFileRGBA32(big.data(), 2049, 1, (dir / "big.png").string().c_str(), ".png", 72), 0);
    EXPECT_FALSE(LoadScriptFile((dir / "big.tvp").string().c_str(), script, reason));
    EXPECT_NE(std::string(reason.text).find("larger than 2048 x 2048"), std::string::npos) << reason.text;
    fs::remove_all(dir);
}

// Compares the patterns' own sine and angle functions with the standard library's in double
// precision, keeping the worst error over 8001 points, and then checks that the noise functions
// repeat.
TEST(PatternNoise, OwnTrigonometryFollowsTheLibraryWithinItsStatedError)
{
    double sinError = 0, angleError = 0;
    for (int32_t i = -4000; i <= 4000; ++i) {
        // Covers about four turns in each direction, so negative and repeated turns are tested
        // too.
        const float t = static_cast<float>(i) / 997.0f;
        sinError = std::max(sinError, std::fabs(Sin2Pi(t) - std::sin(2 * M_PI * static_cast<double>(t))));
        // Lengths cycle through 1 to 7, since the angle must not depend on them. Adding 4000 keeps
        // the left side of % from being negative, which would give a negative remainder.
        const float radius = static_cast<float>(1 + (i + 4000) % 7);
        const float x = std::cos(i * 0.01f) * radius, y = std::sin(i * 0.01f) * radius;
        double want = std::atan2(static_cast<double>(y), static_cast<double>(x)) / (2 * M_PI);
        // atan2 yields -0.5 to 0.5 turns, while AngleTurns is expected to count from 0 up to 1, so
        // -0.25 becomes 0.75.
        want += want < 0 ? 1 : 0;
        double error = std::fabs(AngleTurns(y, x) - want);
        // Turns wrap round, so 0.999999 against 0 is an error of 0.000001; the smaller of the two
        // distances is the real one.
        angleError = std::max(angleError, std::min(error, 1 - error));
    }
    EXPECT_LT(sinError, 5e-7);
    EXPECT_LT(angleError, 3e-6);
    // The zero vector has no direction; the agreed answer is 0, not NaN.
    EXPECT_EQ(AngleTurns(0, 0), 0.0f);
    // Periodic lattices repeat exactly (at points whose shifted coordinates are exact in float).
    EXPECT_EQ(GradientNoise(0.25f, 0.75f, 4, 3, 9), GradientNoise(4.25f, 3.75f, 4, 3, 9));
    // Shifted by the period of 4 along x alone, starting from a negative coordinate, which has to
    // wrap upwards to the same lattice cell.
    EXPECT_EQ(ValueNoise(-0.25f, 0.75f, 4, 3, 9), ValueNoise(3.75f, 0.75f, 4, 3, 9));
    // Moves x up by its period of 5 and y down by its period of 3. These values are multiples of
    // 1/8, which float holds exactly, so strict equality is fair.
    EXPECT_EQ(CellularNoise(0.125f, 2.875f, 5, 3, 9, 1).f1, CellularNoise(5.125f, -0.125f, 5, 3, 9, 1).f1);
    EXPECT_NE(GradientNoise(0.25f, 0.75f, 4, 3, 9), GradientNoise(0.25f, 0.75f, 4, 3, 10)) << "the seed matters";
}

TEST(PatternScriptLibrary, EveryShippedScriptLoadsAndRendersInItsGroupsFolder)
{
    // Indexed by the Group value, so the order must follow that enum. Slot 0 stands for
    // Group::None, which the assertion in the loop rules out before the lookup.
    const char* const groups[] = {"", "material", "nature", "surface", "other", "utility"};
    int32_t perGroup[6] = {};
    for (const fs::path& file : test::ShippedScripts()) {
        SCOPED_TRACE(file.string());
        Script script;
        Reason reason;
        ASSERT_TRUE(LoadScriptFile(file.string().c_str(), script, reason)) << reason.text;
        ASSERT_NE(script.group, Group::None);
        EXPECT_EQ(file.parent_path().filename().string(), groups[static_cast<int32_t>(script.group)]);
        ++perGroup[static_cast<int32_t>(script.group)];
        EXPECT_GT(script.name[0], 0);
        const Bytes p = Render(script, 32, 32);
        EXPECT_NE(p, Bytes(p.size(), p[0])) << "a picture, not a flat colour";
    }
    // Starts at 1 to pass over Group::None. The minimum of 3 also fails the test if no shipped
    // scripts are found.
    for (int32_t g = 1; g < 6; ++g)
        EXPECT_GE(perGroup[g], 3) << groups[g];
}

// Fuzz seeds and any crasher that was a pattern script parse, and render small when they are good.
TEST(PatternScriptLibrary, FuzzSeedsAndCrashersStayHarmless)
{
    // A file passes by being refused or by being parsed and rendered; what matters is that neither
    // path crashes. Scripts that parse must also render, because Render checks for success.
    const fs::path data = TAV_TEST_DATA_DIR;
    int32_t files = 0;
    for (const fs::path& dir : {data / "fuzz" / "pattern", data / "crashers"}) {
        // directory_iterator throws for a folder that does not exist, so a missing one is passed
        // over.
        if (!fs::exists(dir))
            continue;
        for (const auto& e : fs::directory_iterator(dir)) {
            // Files in the crashers folder are filtered by extension, while those in the fuzz
            // folder are read whatever they are called.
            if (dir.filename() == "crashers" && e.path().extension() != ".tvp")
                continue;
            SCOPED_TRACE(e.path().string());
            // Binary mode keeps line ends and control bytes as they are on Windows too, so the
            // parser sees the exact input.
            std::ifstream in(e.path(), std::ios::binary);
            // The extra parentheses round the first argument keep this from being read as a
            // function declaration.
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Script script;
            Reason reason;
            if (Parse(text, script, reason))
                Render(script, std::min(script.width, 64), std::min(script.height, 64));
            ++files;
        }
    }
    // Fails if the folders were missing or nearly empty, when the loops above would have passed
    // without testing much.
    EXPECT_GT(files, 5);
}

} // namespace
