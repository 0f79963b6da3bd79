// The host tool: the demo paints and saves a page that decodes; bad command lines fail clearly.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "io/io_test_util.h"
#include "tavwork.h"

namespace tav::test {
namespace {

// Runs the tool with arguments; the exit code, or -1 if it did not exit normally.
int RunTool(const std::string& arguments, std::string* output = nullptr)
{
    const std::string log = TempPath("tool.log");
    // The arguments reach the shell as they stand, so callers quote their paths themselves.
    // Standard error is joined to standard output in the log, which lets a test search both for a
    // message.
    const std::string command = std::string("'") + TAV_TOOL_PATH + "' " + arguments + " >'" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    if (output) {
        const std::vector<uint8_t> bytes = FileBytes(log);
        output->assign(bytes.begin(), bytes.end());
    }
    std::remove(log.c_str());
    // std::system returns a wait status, so the exit code has to be unpacked. The tests expect 0,
    // 1 or 2, which -1 cannot be mistaken for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no command is run with
        // an empty path.
        ASSERT_FALSE(std::string(TAV_TOOL_PATH).empty()) << "the host tool is not built";
    }
};

TEST_F(Tool, DemoPaintsAndSavesAPageThatDecodes)
{
    for (const char* name : {"demo.png", "demo.tif"}) {
        SCOPED_TRACE(name);
        const std::string out = TempPath(name);
        std::string log;
        ASSERT_EQ(RunTool("demo '" + out + "'", &log), 0) << log;
        EXPECT_NE(log.find(out), std::string::npos) << log;
        // The decoded picture stays inside the library until TAV_DeleteNewRGBA, so its size and
        // pixels are fetched before that call.
        ASSERT_EQ(TAV_ReadFromFile(out.c_str()), 1);
        const int32_t w = TAV_GetNewRGBAWidth(), h = TAV_GetNewRGBAHeight();
        EXPECT_EQ(w, 1024);
        EXPECT_EQ(h, 768);
        // Painted, not blank: many distinct colours and a light corner (the paper background).
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        TAV_GetNewRGBA32(rgba.data());
        EXPECT_GT(rgba[0], 200);
        EXPECT_EQ(rgba[3], 255);
        size_t coloured = 0;
        // Adds 1 for a pixel whose red, green and blue are not all equal, so greys do not count.
        // The bound below is a tenth of the picture: 1024 x 768 / 10 = 78643 pixels.
        for (size_t i = 0; i < rgba.size(); i += 4)
            coloured += rgba[i] != rgba[i + 1] || rgba[i + 1] != rgba[i + 2];
        EXPECT_GT(coloured, rgba.size() / 4 / 10);
        TAV_DeleteNewRGBA();
        std::remove(out.c_str());
    }
}

TEST_F(Tool, ConvertInfoAndEffectWork)
{
    const std::vector<uint8_t> picture = TestPicture(40, 30, 4);
    const std::string png = TempPath("in.png"), bmp = TempPath("out.bmp"), tif = TempPath("fx.tif");
    // The 150 dpi written here is looked for again in the output of info.
    ASSERT_NE(TAV_WriteToFileRGBA32(picture.data(), 40, 30, png.c_str(), ".png", 150), 0);
    std::string log;
    EXPECT_EQ(RunTool("convert '" + png + "' '" + bmp + "' --dpi 300", &log), 0) << log;
    // BMP stores whole pixels per metre: 300 dpi becomes 11811, which converts back to 299.9994,
    // so the reader has to round to report 300.
    EXPECT_EQ(TAV_GetDPIFromFile(bmp.c_str()), 300);
    EXPECT_EQ(RunTool("info '" + png + "'", &log), 0) << log;
    EXPECT_NE(log.find("40 x 30"), std::string::npos) << log;
    EXPECT_NE(log.find("150 dpi"), std::string::npos) << log;
    EXPECT_NE(log.find("transparency"), std::string::npos) << log;
    // A hue turn of 180 degrees (slider 1000) changes the picture, not its size.
    EXPECT_EQ(RunTool("effect 'Adjust HSL' '" + png + "' '" + tif + "' --slider1 1000 --slider2 500 --slider3 500", &log),
              0)
        << log;
    std::vector<uint8_t> back(40 * 30 * 4);
    ASSERT_EQ(TAV_ReadFromFileRGBA32(back.data(), 40, 30, tif.c_str()), 1);
    EXPECT_NE(back, picture);
    for (const std::string& p : {png, bmp, tif})
        std::remove(p.c_str());
}

// Exit code 2 stands for a command line the tool cannot accept, 1 for a well-formed command whose
// input cannot be used, and 0 for help. The message is searched as a substring, so the wording
// around it may change.
TEST_F(Tool, BadCommandLinesFailWithAMessage)
{
    const std::vector<uint8_t> picture = TestPicture(8, 8, 3);
    const std::string png = TempPath("ok.png"), junk = TempPath("junk.png");
    ASSERT_NE(TAV_WriteToFileRGB24(picture.data(), 8, 8, png.c_str(), ".png", 72), 0);
    // Five bytes that form no picture under a name ending in .png, so the refusal has to come from
    // the content, not the extension.
    WriteBytes(junk, {1, 2, 3, 4, 5});
    struct Case {
        std::string arguments;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"", 2, "usage"},
        {"paint", 2, "unknown command"},
        {"demo out.xyz", 2, "not '.xyz'"},
        {"convert /nonexistent/in.png out.png", 1, "cannot open"},
        {"convert '" + junk + "' out.png", 1, "not a picture"},
        {"convert '" + png + "' out.jpeg", 2, "cannot write '.jpeg'"},
        {"convert '" + png + "' out.png --dpi x", 2, "--dpi"},
        {"convert '" + png + "'", 2, "IN and OUT"},
        {"info", 2, "one FILE"},
        {"effect 'No Such Effect' '" + png + "' out.png", 2, "no effect is called"},
        {"effect Blur '" + png + "' out.png --slider1 1.5", 2, "whole number"},
        {"effect Blur '" + png + "' out.png --color 1,2", 2, "R,G,B"},
        {"effect Blur '" + png + "' out.png --bogus", 2, "unknown option"},
        {"demo --help", 0, "usage: tavwork demo"},
        {"convert --help", 0, "usage: tavwork convert"},
        {"info --help", 0, "usage: tavwork info"},
        {"effect --help", 0, "usage: tavwork effect"},
        {"--help", 0, "commands:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string log;
        EXPECT_EQ(RunTool(c.arguments, &log), c.code) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    std::remove(png.c_str());
    std::remove(junk.c_str());
}

TEST_F(Tool, LuaRunsTheExampleScriptsAndReportsFailures)
{
    // The scripts are found relative to the test data directory, so moving either directory breaks
    // this path.
    const std::string examples = std::string(TAV_TEST_DATA_DIR) + "/../../share/tavwork/lua/";
    const std::vector<uint8_t> picture = TestPicture(24, 16, 4);
    const std::string png = TempPath("lua_in.png"), out = TempPath("lua_out.png"), bad = TempPath("bad.lua");
    ASSERT_NE(TAV_WriteToFileRGBA32(picture.data(), 24, 16, png.c_str(), ".png", 72), 0);
    std::string log;
    // invert: each colour byte becomes 255 minus itself, alpha stays.
    ASSERT_EQ(RunTool("lua '" + examples + "invert.lua' '" + png + "' '" + out + "'", &log), 0) << log;
    std::vector<uint8_t> back(24 * 16 * 4);
    ASSERT_EQ(TAV_ReadFromFileRGBA32(back.data(), 24, 16, out.c_str()), 1);
    // PNG is lossless, so the comparison can be exact: a colour byte of 200 must come back as 55.
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i], i % 4 == 3 ? picture[i] : 255 - picture[i]) << i;
    // Each entry carries the quote that closes the script path opened in the command below, so its
    // options fall outside the quoted path.
    for (const char* script : {"sepia.lua' --slider1 1000", "vignette.lua' --slider1 500 --flag1"}) {
        SCOPED_TRACE(script);
        EXPECT_EQ(RunTool("lua '" + examples + script + " '" + png + "' '" + out + "'", &log), 0) << log;
    }
    struct Case {
        std::string script, options;
        const char* message;
    };
    // The order matters: the checks after the loop use the log and the script file left by the
    // last case. The endless loop can end only through the time limit, hence its short timeout.
    for (const Case& c : {Case{"message_box('half way', 'Note') error('stop here')", "", "stop here"},
                          Case{"while true do end", "--timeout 0.1", "ran out of time"},
                          Case{"os.execute('true')", "", "execute"}}) {
        SCOPED_TRACE(c.script);
        WriteBytes(bad, std::vector<uint8_t>(c.script.begin(), c.script.end()));
        // Options follow the file names here but precede them in the loop above, so both orders
        // have to parse.
        EXPECT_EQ(RunTool("lua '" + bad + "' '" + png + "' '" + out + "' " + c.options, &log), 1) << log;
        EXPECT_NE(log.find("the script failed: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    EXPECT_NE(log.find("Lua Script Error"), std::string::npos) << log; // the box itself is printed too
    // The script still fails if run, which would give 1; a timeout that is not a number must be
    // refused as a bad command line, giving 2.
    EXPECT_EQ(RunTool("lua '" + bad + "' '" + png + "' '" + out + "' --timeout never", &log), 2) << log;
    EXPECT_EQ(RunTool("lua --help", &log), 0) << log;
    EXPECT_NE(log.find("usage: tavwork lua"), std::string::npos) << log;
    for (const std::string& p : {png, out, bad})
        std::remove(p.c_str());
}

} // namespace
} // namespace tav::test
