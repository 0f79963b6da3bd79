// The desktop clipboard under a private Xvfb display, exchanged with xclip.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "brush/bmp_writer.h"
#include "engine/layers.h"
#include "io/files.h"
#include "platform/x11.h"
#include "tavwork.h"
#include "test_fixture.h"
#include "xvfb_session.h"

namespace {

using namespace tav;

// Exchanges pictures with xclip in both directions on a display of its own. Going out, a seeded
// pattern fills layer 2, TAV_ToClipboard offers it, and xclip saves each format to a scratch file
// for checking. Coming in, xclip offers a PNG or BMP file and the engine pastes it. A separate
// helper process serves the engine's copy, so its pid is found through the X owner window and then
// watched in /proc.
struct Picture {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
};

// A seeded pattern; large ones do not compress, so they travel in INCR pieces.
Picture Pattern(uint32_t width, uint32_t height, bool opaque)
{
    Picture p{std::vector<uint8_t>(size_t{width} * height * 4), width, height};
    uint32_t state = 12345;
    for (size_t i = 0; i < p.rgba.size(); ++i) {
        // Unsigned arithmetic wraps, so the bytes are the same in every run: the first state is
        // 2644521496, whose bits 16 to 23 give 160. The state advances on alpha bytes too, so the
        // opaque and the plain pattern of one size differ only in alpha.
        state = state * 214013 + 2531011;
        p.rgba[i] = opaque && i % 4 == 3 ? 255 : static_cast<uint8_t>(state >> 16);
    }
    return p;
}

bool ReadPng(const std::string& path, Picture& p)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format must be set between the begin and finish calls: libpng converts to it, and
    // PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGBA;
    p.width = image.width;
    p.height = image.height;
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr) != 0;
}

void WritePng(const std::string& path, const Picture& p)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, p.rgba.data(), 0, nullptr), 0);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The result is the wait status from std::system, not a plain exit code, so callers only compare
// it with 0.
int Shell(const std::string& command) { return std::system((command + " </dev/null 2>/dev/null").c_str()); }

// The process that owns CLIPBOARD, from the owner window's _NET_WM_PID; 0 when unknown.
pid_t ClipboardOwnerPid()
{
    platform::XConnection c;
    if (!c)
        return 0;
    const Window owner = c.x->getSelectionOwner(c.display, c.x->internAtom(c.display, "CLIPBOARD", False));
    if (owner == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    // The length of 1 asks for one 32-bit item, yet Xlib returns format 32 data as an array of
    // long, so the value is read through long*. The caller owns the buffer and frees it even when
    // the count is wrong.
    if (c.x->getWindowProperty(c.display, owner, c.x->internAtom(c.display, "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data && items == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<long*>(data));
    if (data)
        c.x->free(data);
    return pid;
}

// True once the process has ended (gone, or a zombie nobody collects).
bool Ended(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The process name in parentheses may itself hold spaces or a ')', so the search runs from the
    // end: in "71 (a) b) Z 1" the last ')' is followed by a space and then the state letter.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

bool EndsSoon(pid_t pid)
{
    // At most 100 looks 20 ms apart, about two seconds; the sleep is in the loop step, so a
    // process already gone costs no wait.
    for (int i = 0; i < 100; ++i, ::usleep(20000))
        if (Ended(pid))
            return true;
    return false;
}

Window ClipboardOwner()
{
    platform::XConnection c;
    return c ? c.x->getSelectionOwner(c.display, c.x->internAtom(c.display, "CLIPBOARD", False)) : None;
}

// xclip takes the clipboard after it has gone to the background: wait for the owner to change.
bool WaitForNewOwner(Window before)
{
    // None is ruled out, so a clipboard that merely lost its old owner does not end the wait.
    for (int i = 0; i < 100; ++i, ::usleep(20000))
        if (const Window now = ClipboardOwner(); now != None && now != before)
            return true;
    return false;
}

class DesktopClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp and keeps the test body from running, but TearDown still runs.
        if (!xvfb_->Ok())
            GTEST_SKIP() << "Xvfb is not available";
        if (Shell("command -v xclip >/dev/null") != 0)
            GTEST_SKIP() << "xclip is not installed";
    }
    void TearDown() override { TAV_DeleteImage(); }
    // A canvas of the picture's size whose layer 2 holds it (each byte x 256).
    static void CanvasWith(const Picture& p)
    {
        TAV_CreateImage(nullptr, static_cast<int32_t>(p.width), static_cast<int32_t>(p.height), 8, 0);
        TAV_CreateLayer(2, static_cast<int32_t>(p.width), static_cast<int32_t>(p.height));
        TAV_SetLayer(2);
        TAV_EnableMask(0);
        // The low byte 0x5A marks values written here: 255 becomes 65370, which still fits 16
        // bits, and a shift right by 8 gives 255 again. A paste from 8-bit values leaves 0 there
        // instead.
        for (size_t i = 0; i < p.rgba.size(); ++i)
            engine::layers[2].pixels[i] = static_cast<uint16_t>(p.rgba[i] * 256 + 0x5A);
    }
    static std::vector<uint8_t> LayerHighBytes(size_t n)
    {
        std::vector<uint8_t> out(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(engine::layers[2].pixels[i] >> 8);
        return out;
    }
    // Optional so that a test can end the display with reset() while the fixture lives on.
    std::optional<test::XvfbSession> xvfb_{std::in_place, "640x480x24"};
};

TEST_F(DesktopClipboard, CopiesAreReadByOtherPrograms)
{
    const std::string png = test::ScratchPath("out.png"), bmp = test::ScratchPath("out.bmp");
    // 40 x 30 travels in one piece, 400 x 300 (480 000 bytes) in INCR pieces.
    for (auto [w, h] : {std::pair{40u, 30u}, std::pair{400u, 300u}}) {
        SCOPED_TRACE(w);
        const Picture want = Pattern(w, h, false);
        CanvasWith(want);
        TAV_ToClipboard();
        ASSERT_EQ(Shell("xclip -selection clipboard -t TARGETS -o >" + png), 0);
        const std::string targets = ReadFile(png);
        EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
        EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;

        ASSERT_EQ(Shell("xclip -selection clipboard -t image/png -o >" + png), 0);
        Picture got;
        ASSERT_TRUE(ReadPng(png, got));
        ASSERT_EQ(got.width, w);
        ASSERT_EQ(got.height, h);
        EXPECT_EQ(got.rgba, want.rgba);

        // The BMP is the copied bitmap behind a file header: bottom-up BGRA rows after 54 bytes.
        ASSERT_EQ(Shell("xclip -selection clipboard -t image/bmp -o >" + bmp), 0);
        const std::string file = ReadFile(bmp);
        ASSERT_EQ(file.size(), 54 + size_t{w} * h * 4);
        EXPECT_EQ(file.substr(0, 2), "BM");
        // The top row is stored last: at 40 x 30 it starts at 54 + 29 x 160 = 4694. Blue comes
        // first in the file, so byte 0 is compared with RGBA byte 2.
        const uint8_t* last = reinterpret_cast<const uint8_t*>(file.data()) + 54 + size_t{h - 1} * w * 4;
        EXPECT_EQ(last[0], want.rgba[2]); // top-left blue
        EXPECT_EQ(last[2], want.rgba[0]); // top-left red

        // The engine reads its own copy back through the display (alpha becomes 255).
        ASSERT_EQ(TAV_FromClipboard(), 1);
        ASSERT_EQ(io::NewRGBA.width, static_cast<int32_t>(w));
        std::vector<uint8_t> opaque = want.rgba;
        for (size_t i = 3; i < opaque.size(); i += 4)
            opaque[i] = 255;
        EXPECT_EQ(std::vector<uint8_t>(io::NewRGBA.pixels.data, io::NewRGBA.pixels.data + opaque.size()), opaque);
        TAV_DeleteImage();
    }
    std::remove(png.c_str());
    std::remove(bmp.c_str());
}

TEST_F(DesktopClipboard, PicturesFromOtherProgramsArePasted)
{
    const std::string png = test::ScratchPath("in.png");
    struct Case {
        uint32_t width, height;
        const char* type;
    };
    for (const Case& c : {Case{24, 16, "image/png"}, Case{320, 240, "image/png"}, Case{64, 48, "image/bmp"}}) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.type);
        // A 24-bit BMP has no room for alpha, so opaque pixels give one expectation for both
        // formats.
        const Picture want = Pattern(c.width, c.height, true);
        // Other programs offer PNG with alpha, or 24-bit BMP files.
        const std::string file = std::string(c.type) == "image/png"
                                     ? png
                                     : test::WriteBmp24("tavwork_" + std::to_string(::getpid()) + "_in.bmp",
                                                        static_cast<int32_t>(c.width),
                                                        static_cast<int32_t>(c.height), want.rgba);
        if (file == png)
            WritePng(png, want);
        const Window before = ClipboardOwner();
        ASSERT_EQ(Shell(std::string("xclip -selection clipboard -t ") + c.type + " -i " + file + " >/dev/null"), 0);
        ASSERT_TRUE(WaitForNewOwner(before));
        // The canvas starts with the same colours but varied alpha and low bytes of 0x5A, so those
        // two show that the paste replaced the pixels.
        CanvasWith(Pattern(c.width, c.height, false));
        ASSERT_EQ(TAV_FromClipboardInto(0, 0, 0), 1);
        EXPECT_EQ(LayerHighBytes(want.rgba.size()), want.rgba);
        EXPECT_EQ(engine::layers[2].pixels[0] & 0xFF, 0); // placed from 8-bit values
        TAV_DeleteImage();
        std::remove(file.c_str());
    }
}

TEST_F(DesktopClipboard, TheHelperEndsWhenTheClipboardOrTheDisplayGoes)
{
    const Picture picture = Pattern(8, 8, false);
    CanvasWith(picture);
    TAV_ToClipboard();
    // The pid must be taken before the next copy, because the lookup only reaches the current
    // owner of the clipboard.
    const pid_t first = ClipboardOwnerPid();
    ASSERT_GT(first, 0);
    EXPECT_FALSE(Ended(first));
    // A second copy replaces the first helper.
    TAV_ToClipboard();
    const pid_t second = ClipboardOwnerPid();
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(EndsSoon(first));
    // The engine pastes its own copy back.
    ASSERT_EQ(TAV_FromClipboard(), 1);
    TAV_DeleteNewRGBA();

    // Another program takes the clipboard.
    const std::string file = test::ScratchPath("other.txt");
    std::ofstream(file) << "text";
    ASSERT_EQ(Shell("xclip -selection clipboard -i " + file + " >/dev/null"), 0);
    EXPECT_TRUE(EndsSoon(second));
    std::remove(file.c_str());

    // The display goes away under a third helper.
    TAV_ToClipboard();
    // The pid has to be read while the display is still up, since the lookup goes through X.
    const pid_t third = ClipboardOwnerPid();
    ASSERT_GT(third, 0);
    xvfb_.reset();
    EXPECT_TRUE(EndsSoon(third));
}

} // namespace
