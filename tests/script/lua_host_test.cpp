/*
 * Runs short Lua scripts through TAV_LuaFilterRun, and once through TAV_IPLImageProcess, then
 * checks layer 2, the message box record and the paint script file. Each test starts from a layer
 * cleared to 100, 50, 25, 255. A script's pixel writes reach that layer at flush() or at a normal
 * end, so a changed pixel also shows how far the run got. Layer channels hold the byte value
 * shifted left by 8, hence expectations such as 50 << 8. The paint tests set the start directory
 * first, because the recording goes to scripts/luapaint.srp below it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "imaging/ipl_buffers.h"
#include "platform/platform.h"
#include "script/paint_recorder.h"
#include "script/lua_fixture.h"

namespace {

using namespace tav;
using test::kCanvasHeight;
using test::kCanvasWidth;

using test::LuaHost;

TEST_F(LuaHost, WritesReachTheLayerAndReadsComeFromTheSource)
{
    // Halving red twice still reads the untouched source: 100 / 255 x 0.5 x 255 = 50.
    Run("for i = 1, 2 do local r, g, b = get_rgb(3, 4); set_rgb(3, 4, r * 0.5, g, b) end");
    EXPECT_EQ(Px(3, 4, 0), 50 << 8);
    EXPECT_EQ(Px(3, 4, 1), 50 << 8);
    // Starts from 100 again although the layer now holds 50, because the first run's result does
    // not go back into the source buffer. Starting from 50 would end at 12.
    Run("single_buffer(true) for i = 1, 2 do local r, g, b = get_rgb(3, 4); set_rgb(3, 4, r * 0.5, g, b) end");
    EXPECT_EQ(Px(3, 4, 0), 25 << 8); // reads its own writes: 100 -> 50 -> 25
}

TEST_F(LuaHost, GlobalsAndHelpers)
{
    // Each pixel of row 0 carries one result. The shift checks expect a right shift that keeps the
    // sign and a left shift count that wraps at 32, so 33 shifts by 1; get_hsv outside the canvas
    // gives -1, 0, 0.
    Run("set_rgb(0, 0, sliderVal1, sliderVal2, styleVal1 / 255)"
        "set_value(1, 0, (flagVal1 and 1 or 0))"
        "set_alpha(2, 0, (bit_shfr(-8, 1) == -4 and bit_shfl(1, 33) == 2 and bit_not(0) == -1) and 1 or 0)"
        "local h, s, v = get_hsv(-5, 0) set_value(3, 0, (h == -1 and s == 0 and v == 0) and 1 or 0)"
        "set_value(4, 0, (width == " + std::to_string(kCanvasWidth) + " and MERGE_TEXTURIZE3 == 19) and 1 or 0)",
        0, 0x100);
    EXPECT_EQ(Px(0, 0, 0), 255 << 8);
    // Slider 500 arrives as 0.5, and 0.5 x 255 = 127.5 is truncated rather than rounded.
    EXPECT_EQ(Px(0, 0, 1), 127 << 8);
    EXPECT_EQ(Px(0, 0, 2), 1 << 8);      // styleVal1 = 1 for style index 0
    EXPECT_EQ(Px(1, 0, 0), 0);           // only the low byte of a flag counts
    EXPECT_EQ(Px(2, 0, 3), 255 << 8);
    EXPECT_EQ(Px(3, 0, 0), 255 << 8);
    EXPECT_EQ(Px(4, 0, 0), 255 << 8);
}

TEST_F(LuaHost, ErrorsShowOneMessageAndKeepWhatWasFlushed)
{
    // The counter runs on across tests in one process, so only its growth is compared.
    const int32_t before = platform::messageBoxCount;
    // The syntax error stops the whole chunk from compiling, so even the valid set_rgb before it
    // never runs.
    Run("set_rgb(0, 0, 1, 1, 1) this is not lua");
    EXPECT_EQ(platform::messageBoxCount, before + 1);
    EXPECT_STREQ(platform::lastMessageBoxCaption, "Lua Script Error");
    EXPECT_EQ(Px(0, 0, 0), 100 << 8);
    // Pixel 0 is flushed before the error and stays; pixel 1 is still only in the working buffer
    // and is dropped.
    Run("set_rgb(0, 0, 1, 1, 1) flush() set_rgb(1, 0, 1, 1, 1) error('stop')");
    EXPECT_EQ(platform::messageBoxCount, before + 2);
    EXPECT_EQ(Px(0, 0, 0), 255 << 8);
    EXPECT_EQ(Px(1, 0, 0), 100 << 8);
    const std::string missing = dir + "no-such-script.lua";
    TAV_LuaFilterRun(missing.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_NE(std::string(platform::lastMessageBoxText).find("no-such-script.lua"), std::string::npos);
}

TEST_F(LuaHost, RunsAsTheLuaFilterEffect)
{
    const std::string path = dir + "effect.lua";
    std::ofstream(path) << "set_rgb(2, 2, sliderVal2, 0, 0)";
    EXPECT_EQ(TAV_IPLImageProcess(0, "Lua Filter", 0, 0, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  path.c_str()),
              1);
    EXPECT_EQ(Px(2, 2, 0), 255 << 8);
    EXPECT_EQ(Px(2, 2, 1), 0);
}

TEST_F(LuaHost, NothingRunsWithoutBothBuffers)
{
    // If the script ran, its error would raise the message box count.
    TAV_IPLFreeDstBuffer32();
    const int32_t before = platform::messageBoxCount;
    Run("error('never')");
    EXPECT_EQ(platform::messageBoxCount, before);
}

TEST_F(LuaHost, PaintScriptRecordsLinePerValue)
{
    TAV_SetStartDir(dir.c_str());
    // A file left by an earlier run in the same directory would defeat the check that nothing is
    // created.
    std::remove((dir + "scripts/luapaint.srp").c_str());
    Run("paint_brush_size(5)"); // nothing open: nothing written
    std::FILE* none = std::fopen((dir + "scripts/luapaint.srp").c_str(), "rb");
    EXPECT_EQ(none, nullptr);
    if (none)
        std::fclose(none);
    Run("paint_open(7) paint_stroke_start(1, 2) paint_stroke_pos(10, 20, 2.5) paint_stroke_stop()"
        "paint_brush_color(1, 0.5, 0) paint_brush_size(3) paint_close()");
    std::ifstream in(dir + "scripts/luapaint.srp", std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    // In the last two SmoothPlot2 values, 1 0 follows the stroke's start, 0 0 a position and 0 1
    // its stop. Colour 0.5 becomes 127.
    const std::vector<std::string> want = {
        "1554", "Description", "1", " ", "RandomSeed", "7", "DrawStart", "1", "2", "-1", "SmoothPlot2", "0", "0",
        "0", "1", "0", "SmoothPlot2", "10", "20", "2.5", "0", "0", "SmoothPlot2", "0", "0", "0", "0", "1",
        "DrawStop", "1", "SetColor", "255", "127", "0", "SetBrushSize", "3", "ScriptEnd"};
    std::string expected;
    for (const std::string& line : want)
        expected += line + "\r\n";
    EXPECT_EQ(file, expected);
    Run("paint_open(1)");
    EXPECT_EQ(script::paintScriptFile, nullptr); // closed by the end of the run
}

TEST_F(LuaHost, MergeOpacityIsWholeOrNothingForAnyArgument)
{
    // The error keeps D out of the layer, so the layer shows the merge alone. trunc(opacity) x 255 with
    // the merge saturating at 255: 1 and 1e9 merge fully, 0.5 and -1e9 with opacity 0.
    const auto merged = [&](const char* opacity) {
        // Resets the layer and source before each merge, so the results compare only the opacity
        // argument.
        TAV_Clear(100, 50, 25, 255);
        TAV_IPLAllocSrcBuffer32();
        Run(std::string("set_rgb(0, 0, 1, 1, 1) merge(MERGE_NORMAL, ") + opacity + ") error('x')");
        std::vector<uint16_t> px;
        for (int32_t c = 0; c < 4; ++c)
            px.push_back(Px(0, 0, c));
        return px;
    };
    const std::vector<uint16_t> full = merged("1"), none = merged("0.5");
    EXPECT_EQ(full[0], 255 << 8);
    EXPECT_NE(none[0], full[0]);
    EXPECT_EQ(merged("1e9"), full);
    EXPECT_EQ(merged("-1e9"), none);
}

class PaintReopen : public LuaHost {
protected:
    std::string start = dir + "reopen_" + testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    void SetUp() override
    {
        LuaHost::SetUp();
        // Also clears a "moved" folder from an earlier run, since renaming onto a non-empty
        // directory fails.
        ASSERT_EQ(std::system(("rm -rf " + start + " && mkdir -p " + start + "scripts").c_str()), 0);
        TAV_SetStartDir(start.c_str());
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(PaintReopen, SecondOpenStartsTheFileAfresh)
{
    // Only seed 2 may remain: the second open discards the first header and the brush size.
    Run("paint_open(1) paint_brush_size(5) paint_open(2) paint_close()");
    EXPECT_EQ(Read(start + "scripts/luapaint.srp"),
              "1554\r\nDescription\r\n1\r\n \r\nRandomSeed\r\n2\r\nScriptEnd\r\n");
}

TEST_F(PaintReopen, FailedOpenLeavesNoFileOpen)
{
    // The second open cannot create its file (the folder was moved away between the calls, which no
    // script can do): nothing more reaches the first.
    ASSERT_TRUE(script::OpenPaintScript());
    script::WriteLine("1554");
    // The open handle follows the renamed folder, so a stray later write would land in
    // moved/luapaint.srp, which is read below.
    ASSERT_EQ(std::rename((start + "scripts").c_str(), (start + "moved").c_str()), 0);
    EXPECT_FALSE(script::OpenPaintScript());
    EXPECT_EQ(script::paintScriptFile, nullptr);
    script::WriteLine("SetBrushSize");
    EXPECT_EQ(Read(start + "moved/luapaint.srp"), "1554\r\n");
}

} // namespace
