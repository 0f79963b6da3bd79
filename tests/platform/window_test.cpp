/*
 * Checks the desktop-facing exports one at a time: the hidden window's change flag, default
 * colours and redraw calls, composition without a display, and file renaming. The window test
 * feeds messages to the window procedure directly and reads the outcome back through the public
 * flag.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "tavwork.h"

namespace {

using namespace tav::platform;

TEST(HiddenWindow, DisplayChangesAreNotedOnceEach)
{
    EXPECT_TRUE(HiddenWindowExists());
    struct Case { uint32_t message; uintptr_t wParam; int32_t wantChanged; };
    // The same message can count or not depending on wParam: activation counts with 1 but not with
    // 0.
    for (const Case& c : {Case{kWmSettingChange, 0, 1}, Case{kWmUserChanged, 0, 1}, Case{kWmDisplayChange, 32, 1},
                          Case{kWmActivateApp, 1, 1}, Case{kWmActivateApp, 0, 0}, Case{kWmPowerBroadcast, 7, 1},
                          Case{kWmPowerBroadcast, 4, 0}, Case{0x000F /* paint */, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.wParam);
        HiddenWindowProc(c.message, c.wParam);
        EXPECT_EQ(TAV_IsDisplayChanged(), c.wantChanged);
        // The first read clears the flag, so the second must give 0; otherwise one case would leak
        // into the next.
        EXPECT_EQ(TAV_IsDisplayChanged(), 0);
    }
}

TEST(HostServices, WindowQueriesAnswerDesktopDefaults)
{
    EXPECT_EQ(TAV_GetWindowBackgroundColor(), 0x00F0F0F0);
    EXPECT_EQ(TAV_GetWindowTextColor(), 0);
    EXPECT_GT(TAV_GetWindowCaptionSize(), 0);
    EXPECT_EQ(TAV_SetWindowRedraw(nullptr, 1), 0);
    EXPECT_EQ(TAV_RedrawWindow(nullptr), 0);
}

TEST(HostServices, CompositionIsOffWithoutDisplay)
{
    unsetenv("DISPLAY");
    EXPECT_EQ(TAV_IsCompositionEnabled(), 0);
}

TEST(HostServices, RenameFileReportsSuccess)
{
    char from[] = "/tmp/tavworkXXXXXX";
    const int fd = mkstemp(from);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string to = std::string(from) + ".renamed";
    EXPECT_EQ(TAV_RenameFile(from, to.c_str()), 1);
    // The first rename moved the source away, so repeating it must fail.
    EXPECT_EQ(TAV_RenameFile(from, to.c_str()), 0);
    EXPECT_EQ(TAV_RenameFile(nullptr, to.c_str()), 0);
    std::remove(to.c_str());
}

} // namespace
