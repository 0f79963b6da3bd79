#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "mask/mask.h"
#include "test_fixture.h"
#include "undo/undo.h"

namespace {

using namespace tav;

TEST(CreateImage, ClampsEachSideOnItsOwn)
{
    struct Case { int32_t width, height, wantWidth, wantHeight; };
    // A side outside 0 to 10000 becomes 100 while the other keeps its value: 20000 x 50 gives 100
    // x 50 and a row stride of 400. 0 and 10000 themselves pass unchanged.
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

// A new size of as many pixels keeps the mask plane and the back buffers (filled and reset as new
// ones would be); another pixel count makes new ones; a size change that fails half way keeps
// nothing it set aside (the leak checker sees the rest).
TEST(NewSize, KeepsTheCanvasBuffersOfTheSamePixelCount)
{
    TAV_CreateImage(nullptr, 40, 30, 16, 0);
    TAV_CreateLayer(1, 40, 30);
    TAV_SetUndoLevels(10);
    TAV_SetLayer(1);
    mask::maskPlane[7] = 123;
    undo::BackColour()[5] = 77;
    TAV_SaveUndoBuffer(1, 1); // the whole canvas: the back buffer trades places with the step's block
    ASSERT_EQ(TAV_CanUndo(), 1);
    uint16_t* const plane = mask::maskPlane.data;
    uint16_t* const back = undo::BackColour();
    TAV_NewSize(nullptr, 30, 40, 16, 0); // the same pixel count turned round
    EXPECT_EQ(mask::maskPlane.data, plane);
    EXPECT_EQ(undo::BackColour(), back);
    for (size_t i = 0; i < engine::CanvasPixels(); ++i)
        ASSERT_EQ(mask::maskPlane[i], 0xFFFF) << i;
    EXPECT_EQ(TAV_CanUndo(), 0);
    EXPECT_EQ(undo::currentUndoMemory, 30 * 40 * 10 / 1024);
    // The kept pair works as back buffers: a snapshot, a step and its undo.
    TAV_CreateLayer(1, 30, 40);
    TAV_SetLayer(1);
    EXPECT_EQ(undo::BackColour()[5], 0xFFFF);
    engine::layers[1].pixels[0] = 9;
    undo::WidenUndoDirty(0, 0, 3, 3);
    TAV_SaveUndoBuffer(1, 0);
    TAV_Undo();
    EXPECT_EQ(engine::layers[1].pixels[0], 0xFFFF);

    TAV_NewSize(nullptr, 31, 40, 16, 0);
    ASSERT_TRUE(mask::maskPlane);
    EXPECT_EQ(mask::maskPlane.count, size_t{31} * 40);
    ASSERT_NE(undo::BackColour(), nullptr);

    // Fails making the brush area, after the buffers of the same size were set aside.
    allocationsUntilFailure = 0;
    TAV_NewSize(nullptr, 40, 31, 16, 0);
    allocationsUntilFailure = -1;
    EXPECT_STREQ(TAV_GetLastError(), "NewSize Excpt");
    TAV_DeleteImage();
}

TEST(CreateImage, FillsMaskAndAccountsBackBuffers)
{
    TAV_CreateImage(nullptr, 1000, 1000, 32, 0);
    // The loop indexes this plane, so a null one must end the test here.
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
    // One character too many is refused, not cut short as the error text is, so the earlier path
    // must survive.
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
