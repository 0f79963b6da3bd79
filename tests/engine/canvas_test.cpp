#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/canvas.h"
#include "mask/mask.h"
#include "test_fixture.h"
#include "undo/undo.h"

namespace {

using namespace tav;

TEST(CreateImage, ClampsEachSideOnItsOwn)
{
    struct Case { int32_t width, height, wantWidth, wantHeight; };
    for (const Case& c : {Case{-5, 50, 100, 50}, Case{20000, 50, 100, 50}, Case{50, 10001, 50, 100},
                          Case{0, 7, 0, 7}, Case{10000, 0, 10000, 0}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TAV_CreateImage(nullptr, c.width, c.height, 16, 0);
        EXPECT_EQ(engine::canvasWidth, c.wantWidth);
        EXPECT_EQ(engine::canvasHeight, c.wantHeight);
        EXPECT_EQ(engine::rowStride, c.wantWidth * 4);
        TAV_DeleteImage();
    }
}

TEST(CreateImage, BrushAreasWhoseStridePassesInt32AreRefused)
{
    // A brush area of side x 4 past int32 changes nothing and reports the call's fault.
    TAV_CreateImage(nullptr, 4, 39, 16, 0);
    for (int32_t area : {INT32_MIN, INT32_MIN / 4 - 1, INT32_MAX / 4 + 1, INT32_MAX}) {
        SCOPED_TRACE(area);
        TAV_SetLastError("");
        TAV_NewSize(nullptr, 8, 9, area, 0);
        EXPECT_STREQ(TAV_GetLastError(), "NewSize Excpt");
        EXPECT_EQ(engine::canvasWidth, 4);
        EXPECT_EQ(engine::brushAreaSize, 16);
        EXPECT_EQ(engine::brushRowStride, 64);
        EXPECT_TRUE(mask::maskPlane);
    }
    TAV_DeleteImage();
    TAV_CreateImage(nullptr, 4, 39, INT32_MIN, 0);
    EXPECT_STREQ(TAV_GetLastError(), "CreateImage Excpt");
    EXPECT_FALSE(mask::maskPlane);
    // Negative areas whose stride fits keep their old meaning: no brush working area.
    TAV_NewSize(nullptr, 4, 39, INT32_MIN / 4, 0);
    EXPECT_EQ(engine::brushRowStride, INT32_MIN);
    EXPECT_TRUE(mask::maskPlane);
    TAV_DeleteImage();
}

TEST(CreateImage, FillsMaskAndAccountsBackBuffers)
{
    TAV_CreateImage(nullptr, 1000, 1000, 32, 0);
    ASSERT_TRUE(mask::maskPlane);
    for (size_t i = 0; i < engine::CanvasPixels(); ++i)
        ASSERT_EQ(mask::maskPlane[i], 0xFFFF) << i;
    EXPECT_EQ(undo::currentUndoMemory, 9765);
    EXPECT_EQ(mask::maskActive, 1);
    TAV_DeleteImage();
    TAV_DeleteImage(); // a second delete is harmless
    EXPECT_FALSE(mask::maskPlane);
}

TEST(LastError, KeepsAtMost511Characters)
{
    const std::string longText(600, 'x');
    TAV_SetLastError(longText.c_str());
    EXPECT_EQ(std::string(TAV_GetLastError()), longText.substr(0, 511));
    EXPECT_EQ(std::string(TAV_GetLastError()), longText.substr(0, 511)); // reading does not clear
    TAV_SetLastError("short");
    EXPECT_STREQ(TAV_GetLastError(), "short");
}

TEST(StartDir, AcceptsUpTo1023Characters)
{
    const std::string ok(1023, 'a'), tooLong(1024, 'b');
    TAV_SetStartDir(ok.c_str());
    EXPECT_EQ(std::string(engine::startDir), ok);
    TAV_SetStartDir(tooLong.c_str());
    EXPECT_EQ(std::string(engine::startDir), ok);
}

TEST(HostServices, MemoryAndNullSafety)
{
    TAV_Memcpy(nullptr, "x", 1);
    char byte = 'a';
    TAV_Memcpy(&byte, nullptr, 1);
    EXPECT_EQ(byte, 'a');
    TAV_Free(nullptr);
    EXPECT_GT(TAV_GetTotalPhyMemory(), 0u);
    EXPECT_LE(TAV_GetAvailPhyMemory(), TAV_GetTotalPhyMemory());
    EXPECT_GE(TAV_GetTotalVirMemory(), TAV_GetAvailVirMemory());
    EXPECT_EQ(BankAdrs(-17), -17);
    EXPECT_STREQ(TAV_GetDirInfo(), "/usr/share");
}

} // namespace
