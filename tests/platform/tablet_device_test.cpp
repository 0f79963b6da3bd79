// The evdev pen: recordings fed through a FIFO or a pipe, a virtual uinput tablet where the machine
// offers one, and the window origin from X.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "platform/tablet.h"
#include "platform/x11.h"
#include "tavwork.h"
#include "test_fixture.h"
#include "xvfb_session.h"

namespace {

using tav::platform::kTpsInvert;
using tav::platform::kTpsProximity;
using tav::platform::kTpsQueueErr;

// Feeds pen events to the engine and checks the packets that come out. Most input is evemu text, a
// device description followed by event frames, which reaches the engine through the path in
// TAVWORK_TABLET; one test drives a kernel device through uinput instead. The path must be set
// before TAV_InitTablet, and TAV_ReadTabletPackets fetches a batch whose packets are then read by
// index. These axis limits shape both the descriptions and the expected values, as the axes span
// 32000 and 20000 steps.
constexpr int32_t kMaxX = 31999, kMaxY = 19999, kMaxPressure = 2047;

// An evemu description: the given keys, and X/Y/pressure axes (pressure left out when withPressure is false).
std::string Description(std::vector<unsigned> keys, bool withPressure)
{
    std::string text = "# EVEMU 1.3\nN: Test Pen\nI: 0003 056a 0000 0001\n";
    std::vector<unsigned> bytes(KEY_CNT / 8, 0);
    // Key k sits in byte k / 8 at bit k % 8: BTN_TOOL_PEN is 0x140 and BTN_TOOL_RUBBER 0x141, so
    // both land in byte 40 and make it 03. KEY_CNT is 768, which gives 96 bytes, written as 12
    // lines of eight.
    for (unsigned k : keys)
        bytes[k / 8] |= 1u << (k % 8);
    char line[128];
    for (size_t i = 0; i < bytes.size(); i += 8) {
        std::snprintf(line, sizeof line, "B: 01 %02x %02x %02x %02x %02x %02x %02x %02x\n", bytes[i], bytes[i + 1],
                      bytes[i + 2], bytes[i + 3], bytes[i + 4], bytes[i + 5], bytes[i + 6], bytes[i + 7]);
        text += line;
    }
    // Axis codes are hexadecimal, so the 18 below is ABS_PRESSURE (0x18), while the limits are
    // decimal.
    text += "A: 00 0 " + std::to_string(kMaxX) + " 4 0 200\nA: 01 0 " + std::to_string(kMaxY) + " 4 0 200\n";
    if (withPressure)
        text += "A: 18 0 " + std::to_string(kMaxPressure) + " 0 0 0\n";
    return text;
}

std::string Event(unsigned type, unsigned code, int value)
{
    char line[64];
    std::snprintf(line, sizeof line, "E: 0.000100 %04x %04x %d\n", type, code, value);
    return line;
}
std::string Syn() { return Event(EV_SYN, SYN_REPORT, 0); }
// The closing SYN_REPORT makes the three axes one frame, so one Move yields at most one packet.
std::string Move(int x, int y, int pressure)
{
    return Event(EV_ABS, ABS_X, x) + Event(EV_ABS, ABS_Y, y) + Event(EV_ABS, ABS_PRESSURE, pressure) + Syn();
}

// What the engine reads for a raw pressure: trunc(raw x (100 / range)) in single precision, at least 1.
int32_t Pressure(uint32_t raw)
{
    // The factor is computed in double and then narrowed to float. The product is truncated, so
    // 512 gives 25, while 9 gives 0.43, which becomes 0 and is lifted to 1.
    const float scale = static_cast<float>(100.0 / kMaxPressure);
    const int32_t p = static_cast<int32_t>(static_cast<float>(raw) * scale);
    return p == 0 ? 1 : p;
}

// A FIFO in the scratch directory named by TAVWORK_TABLET; the test holds its write end.
class RecordedPen : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY"); // the screen is 1920 x 1080
        path_ = tav::test::ScratchPath("pen.fifo");
        ::unlink(path_.c_str());
        ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        // Read-write, so opening does not wait for a reader and the reader never sees an end.
        writer_ = ::open(path_.c_str(), O_RDWR);
        ASSERT_GE(writer_, 0);
        setenv("TAVWORK_TABLET", path_.c_str(), 1);
    }
    void TearDown() override
    {
        TAV_CloseTablet();
        ::close(writer_);
        ::unlink(path_.c_str());
    }
    void Write(const std::string& text) const { ASSERT_EQ(::write(writer_, text.data(), text.size()), ssize_t(text.size())); }

    std::string path_;
    int writer_ = -1;
};

TEST_F(RecordedPen, PenDownPressureRampEraserAndLostEvents)
{
    // The description has to be in the FIFO before TAV_InitTablet, which judges the device by it.
    Write(Description({BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_TOUCH}, true));
    ASSERT_NE(TAV_InitTablet(nullptr), 0) << tav::engine::lastErrorText;
    EXPECT_EQ(TAV_ReadTabletPackets(), 0); // nothing recorded yet
    ASSERT_EQ(TAV_SetTabletOrigin(), 1);   // no display: the origin is the screen's

    // Pen comes near, touches and presses harder; the eraser end follows, then the pen leaves.
    std::string events = Event(EV_KEY, BTN_TOOL_PEN, 1) + Move(16000, 10000, 0);
    for (int p : {512, 1024, 2047})
        events += Move(16000 + p, 10000 + p, p);
    // Lost events: everything up to the next SYN_REPORT is dropped, the state stays as it was.
    events += Event(EV_SYN, SYN_DROPPED, 0) + Event(EV_ABS, ABS_PRESSURE, 5) + Syn();
    // The first frame after the loss carries kTpsQueueErr. The far corner also checks the upper
    // edge: 31999 x 1920 / 32000 = 1919.94, cut to 1919.
    events += Move(kMaxX, kMaxY, 700);
    // Pen out, eraser in and the move share one SYN_REPORT, so they make a single packet, flagged
    // kTpsInvert.
    events += Event(EV_KEY, BTN_TOOL_PEN, 0) + Event(EV_KEY, BTN_TOOL_RUBBER, 1) + Move(0, 0, 300);
    // Leaving makes a last packet that repeats the old position and pressure under kTpsProximity.
    events += Event(EV_KEY, BTN_TOOL_RUBBER, 0) + Syn();
    events += Move(100, 100, 0); // out of range: no packet
    Write(events);

    struct Want {
        uint32_t status;
        int32_t x, y;
        uint32_t raw;
    };
    // x = raw x 1920 / 32000, y = raw x 1080 / 20000, truncated.
    const Want want[] = {{0, 960, 540, 0},
                         {0, (16512 * 1920) / 32000, (10512 * 1080) / 20000, 512},
                         {0, (17024 * 1920) / 32000, (11024 * 1080) / 20000, 1024},
                         {0, (18047 * 1920) / 32000, (12047 * 1080) / 20000, 2047},
                         {kTpsQueueErr, 1919, 1079, 700},
                         {kTpsInvert, 0, 0, 300},
                         {kTpsProximity, 0, 0, 300}};
    const int32_t n = static_cast<int32_t>(std::size(want));
    // Nine frames were written; the dropped one and the one out of range give no packet, which
    // leaves seven.
    ASSERT_EQ(TAV_ReadTabletPackets(), n);
    for (int32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<uint32_t>(TAV_PacketStatus(i)), want[i].status);
        EXPECT_EQ(TAV_IsPacketInvert(i), (want[i].status & kTpsInvert) ? 1 : 0);
        EXPECT_EQ(TAV_ReadTabletX(i), want[i].x);
        EXPECT_EQ(TAV_ReadTabletY(i), want[i].y);
        EXPECT_EQ(TAV_ReadTabletPressure(i), Pressure(want[i].raw));
    }
    EXPECT_EQ(TAV_ReadTabletPressure(1), 25); // 512 x 100 / 2047 = 25.01
    EXPECT_EQ(TAV_ReadTabletPressure(3), 100);
    EXPECT_EQ(TAV_ReadRawTabletPressure(0), 0); // no floor at 1
    // Past the fetched packets the pressure ramps up from the last one read.
    TAV_ResetTabletPressure();
    // Each read past the batch advances the ramp, so the number of calls matters: it starts at 10
    // after the reset, rises by 25 and stops at 100.
    for (int32_t p : {10, 35, 60, 85, 100, 100})
        EXPECT_EQ(TAV_ReadTabletPressure(n), p);
    EXPECT_EQ(TAV_ReadTabletPackets(), 0);
}

TEST_F(RecordedPen, BatchesHoldAtMost256PacketsAndResetDiscards)
{
    Write(Description({BTN_TOOL_PEN}, true));
    ASSERT_NE(TAV_InitTablet(nullptr), 0);
    std::string events = Event(EV_KEY, BTN_TOOL_PEN, 1);
    for (int i = 0; i < 300; ++i)
        events += Move(i, i, i);
    // About 30 000 bytes, which fits the 65 536 of a default Linux pipe, so the write finishes
    // before anything reads.
    Write(events);
    EXPECT_EQ(TAV_ReadTabletPackets(), 256);
    EXPECT_EQ(TAV_ReadRawTabletPressure(255), static_cast<int32_t>(255.0f * static_cast<float>(100.0 / kMaxPressure)));
    EXPECT_EQ(TAV_ReadTabletPackets(), 44);
    // The second batch counts from index 0 again, so index 43 is move 256 + 43 = 299, and 299 x
    // 1920 / 32000 = 17.94 is cut to 17.
    EXPECT_EQ(TAV_ReadTabletX(43), 299 * 1920 / 32000);
    Write(Move(5, 5, 5) + Move(6, 6, 6));
    TAV_ResetTabletPressure(); // the queued packets go
    EXPECT_EQ(TAV_ReadTabletPackets(), 0);
}

TEST(RecordedPenPipe, AnOrdinaryPipeWorksToo)
{
    unsetenv("DISPLAY");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = Description({BTN_TOOL_PEN}, true) + Event(EV_KEY, BTN_TOOL_PEN, 1) + Move(0, kMaxY, 2047);
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    ::close(fds[1]); // the recording ends here
    // The /proc path lets the engine open the pipe by name. fds[0] must stay open until
    // TAV_InitTablet has done so, or the path would lead nowhere.
    setenv("TAVWORK_TABLET", ("/proc/self/fd/" + std::to_string(fds[0])).c_str(), 1);
    ASSERT_NE(TAV_InitTablet(nullptr), 0);
    ::close(fds[0]);
    ASSERT_EQ(TAV_ReadTabletPackets(), 1);
    EXPECT_EQ(TAV_ReadTabletY(0), 1079);
    EXPECT_EQ(TAV_ReadTabletPressure(0), 100);
    EXPECT_EQ(TAV_ReadTabletPackets(), 0);
    TAV_CloseTablet();
}

TEST(PenDevice, NoPenAnswersNeutrallyWithTheReason)
{
    const std::string mouse = tav::test::ScratchPath("mouse.evemu");
    const std::string penWithoutPressure = tav::test::ScratchPath("nopressure.evemu");
    // Each description lacks one thing: the first has pressure but only a mouse button, the second
    // has the pen tool but no pressure axis.
    for (const auto& [file, text] : {std::pair{mouse, Description({BTN_LEFT}, true)},
                                     std::pair{penWithoutPressure, Description({BTN_TOOL_PEN}, false)}}) {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c : {Case{"/nonexistent/event9", "cannot open the pen device /nonexistent/event9"},
                          Case{mouse, "describes no pen"}, Case{penWithoutPressure, "describes no pen"},
                          Case{"/dev/null", "cannot open the pen device /dev/null"}}) {
        SCOPED_TRACE(c.path);
        setenv("TAVWORK_TABLET", c.path.c_str(), 1);
        // Cleared in each round, so that the reason found below stems from this call and not from
        // the case before.
        tav::engine::SetLastError("");
        EXPECT_EQ(TAV_InitTablet(nullptr), 0);
        EXPECT_NE(std::strstr(TAV_GetLastError(), c.reason), nullptr) << TAV_GetLastError();
        EXPECT_EQ(TAV_SetTabletOrigin(), 0);
        EXPECT_EQ(TAV_ReadTabletPackets(), 0);
        // With no pen the pressure reads as full, while the raw pressure, status and position
        // below add up to 0.
        EXPECT_EQ(TAV_ReadTabletPressure(0), 100);
        EXPECT_EQ(TAV_ReadRawTabletPressure(0) + TAV_PacketStatus(0) + TAV_ReadTabletX(0), 0);
    }
    std::remove(mouse.c_str());
    std::remove(penWithoutPressure.c_str());
}

TEST(PenDevice, OriginIsTheWindowsPositionOnTheXScreen)
{
    tav::test::XvfbSession xvfb("800x600x24");
    if (!xvfb.Ok())
        GTEST_SKIP() << "Xvfb is not available";
    tav::platform::XConnection c;
    ASSERT_TRUE(c);
    const Window window =
        c.x->createSimpleWindow(c.display, c.x->defaultRootWindow(c.display), 30, 45, 100, 80, 0, 0, 0);
    // Creating the window only queues a request; the sync makes the server carry it out before the
    // engine asks for the position.
    c.x->sync(c.display, False);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = Description({BTN_TOOL_PEN}, true) + Event(EV_KEY, BTN_TOOL_PEN, 1) + Move(16000, 10000, 9);
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    ::close(fds[1]);
    setenv("TAVWORK_TABLET", ("/proc/self/fd/" + std::to_string(fds[0])).c_str(), 1);
    // The void* carries the window id itself, not the address of one.
    ASSERT_NE(TAV_InitTablet(reinterpret_cast<void*>(window)), 0);
    ::close(fds[0]);
    ASSERT_EQ(TAV_SetTabletOrigin(), 1);
    ASSERT_EQ(TAV_ReadTabletPackets(), 1);
    // The pen maps onto the 800 x 600 screen; positions are relative to the window.
    EXPECT_EQ(TAV_ReadTabletX(0), 16000 * 800 / 32000 - 30);
    EXPECT_EQ(TAV_ReadTabletY(0), 10000 * 600 / 20000 - 45);
    TAV_CloseTablet();

    // A window that does not exist: the call fails and the origin stays.
    setenv("TAVWORK_TABLET", "/nonexistent", 1);
    int pipe2[2];
    ASSERT_EQ(::pipe(pipe2), 0);
    const std::string again = Description({BTN_TOOL_PEN}, true);
    ASSERT_EQ(::write(pipe2[1], again.data(), again.size()), ssize_t(again.size()));
    ::close(pipe2[1]);
    setenv("TAVWORK_TABLET", ("/proc/self/fd/" + std::to_string(pipe2[0])).c_str(), 1);
    // Opening succeeds although the window does not exist; the bad id only shows when the origin
    // is looked up.
    ASSERT_NE(TAV_InitTablet(reinterpret_cast<void*>(uintptr_t{0x7fffff01})), 0);
    ::close(pipe2[0]);
    EXPECT_EQ(TAV_SetTabletOrigin(), 0);
    TAV_CloseTablet();
    c.x->destroyWindow(c.display, window);
}

// A virtual tablet made through /dev/uinput, found by its device node and by the scan.
TEST(PenDevice, VirtualUinputTablet)
{
    if (::access("/dev/uinput", W_OK) != 0)
        GTEST_SKIP() << "/dev/uinput is not available on this machine";
    unsetenv("DISPLAY");
    libevdev* dev = libevdev_new();
    libevdev_set_name(dev, "tavwork test pen");
    libevdev_enable_event_type(dev, EV_ABS);
    for (auto [code, maximum] : {std::pair{ABS_X, kMaxX}, std::pair{ABS_Y, kMaxY}, std::pair{ABS_PRESSURE, kMaxPressure}}) {
        input_absinfo info{};
        info.maximum = maximum;
        libevdev_enable_event_code(dev, EV_ABS, code, &info);
    }
    libevdev_enable_event_type(dev, EV_KEY);
    for (unsigned key : {BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_TOUCH})
        libevdev_enable_event_code(dev, EV_KEY, key, nullptr);
    libevdev_enable_property(dev, INPUT_PROP_DIRECT);
    libevdev_uinput* uinput = nullptr;
    // With LIBEVDEV_UINPUT_OPEN_MANAGED, libevdev opens /dev/uinput itself and closes it again in
    // libevdev_uinput_destroy.
    ASSERT_EQ(libevdev_uinput_create_from_device(dev, LIBEVDEV_UINPUT_OPEN_MANAGED, &uinput), 0);
    const char* node = libevdev_uinput_get_devnode(uinput);
    ASSERT_NE(node, nullptr);
    setenv("TAVWORK_TABLET", node, 1);
    // The node may become readable a little after the device is made, so this waits for up to one
    // second.
    for (int tries = 0; tries < 50 && ::access(node, R_OK) != 0; ++tries)
        ::usleep(20000);
    ASSERT_NE(TAV_InitTablet(nullptr), 0) << TAV_GetLastError();
    const auto write = [&](unsigned type, unsigned code, int value) {
        libevdev_uinput_write_event(uinput, type, code, value);
    };
    write(EV_KEY, BTN_TOOL_RUBBER, 1);
    write(EV_ABS, ABS_X, 16000);
    write(EV_ABS, ABS_Y, 10000);
    write(EV_ABS, ABS_PRESSURE, 1024);
    write(EV_SYN, SYN_REPORT, 0);
    ::usleep(50000);
    ASSERT_EQ(TAV_ReadTabletPackets(), 1);
    EXPECT_EQ(TAV_IsPacketInvert(0), 1);
    EXPECT_EQ(TAV_ReadTabletX(0), 960);
    EXPECT_EQ(TAV_ReadTabletY(0), 540);
    EXPECT_EQ(TAV_ReadTabletPressure(0), Pressure(1024));
    // Far more events than the kernel queues: libevdev reports SYN_DROPPED and rebuilds the state,
    // and the packet after the loss says so.
    for (int i = 0; i < 5000; ++i) {
        // The kernel drops an absolute value equal to the last one. i % 2048 changes at each step,
        // even from 2047 to 0, so each report carries an event.
        write(EV_ABS, ABS_PRESSURE, i % 2048);
        write(EV_SYN, SYN_REPORT, 0);
    }
    write(EV_ABS, ABS_PRESSURE, 77);
    write(EV_SYN, SYN_REPORT, 0);
    ::usleep(50000);
    bool lost = false;
    int32_t last = 0;
    // Batches are capped, so reading goes on until one comes back empty. The final value is then
    // the newest pressure: 77 x 100 / 2047 = 3.76, cut to 3.
    for (int32_t got; (got = TAV_ReadTabletPackets()) > 0;) {
        for (int32_t i = 0; i < got; ++i)
            lost = lost || (TAV_PacketStatus(i) & kTpsQueueErr) != 0;
        last = TAV_ReadRawTabletPressure(got - 1);
    }
    EXPECT_TRUE(lost);
    EXPECT_EQ(last, static_cast<int32_t>(77.0f * static_cast<float>(100.0 / kMaxPressure)));
    TAV_CloseTablet();
    // The uinput device is separate from dev, the template it was made from, so both are released,
    // after the engine has closed the tablet.
    libevdev_uinput_destroy(uinput);
    libevdev_free(dev);
}

} // namespace
