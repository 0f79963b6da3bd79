/*
 * Exercises the undo history through the exports and checks the internal counters and entries
 * beside them. Tests paint straight into the current layer, record a step with TAV_SaveUndoBuffer,
 * then undo or redo and compare whole layers. The history, its memory count and the dirty
 * rectangle are shared state, so each test starts from a new canvas with fixed limits. In the
 * history array, index 1 is the newest step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "mask/mask.h"
#include "test_fixture.h"
#include "undo/undo.h"

namespace {

using namespace tav;
using tav::test::kCanvasHeight;
using tav::test::kCanvasWidth;

class UndoTest : public tav::test::CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // The limits are generous enough that tests which do not lower them lose no steps to the
        // level cap or the memory budget.
        TAV_SetUndoLevels(20);
        TAV_SetUndoMB(64);
        for (int32_t slot : {1, 2, 3})
            TAV_CreateLayer(slot, kCanvasWidth, kCanvasHeight);
        TAV_SetLayer(2);
    }
    // Paints a rectangle of the current layer and widens the dirty rectangle as a dab would.
    static void Paint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t value)
    {
        uint16_t* p = engine::currentLayer->pixels;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                for (int32_t c = 0; c < 4; ++c)
                    p[(y * kCanvasWidth + x) * 4 + c] = value;
        // Writing pixels directly bypasses the engine's own tracking, so the rectangle has to be
        // widened by hand. Both corners are inclusive.
        undo::WidenUndoDirty(x0, y0, x1, y1);
    }
    static std::vector<uint16_t> Pixels(int32_t slot)
    {
        std::vector<uint16_t> v(static_cast<size_t>(kCanvasWidth) * kCanvasHeight * 4);
        TAV_GetLayerData(v.data(), slot);
        return v;
    }
};

TEST_F(UndoTest, LevelsAreCappedAndZeroDisablesRecording)
{
    // A request above 500 is cut to 500, and the call returns the level in force.
    EXPECT_EQ(TAV_SetUndoLevels(800), 500);
    EXPECT_EQ(TAV_SetUndoLevels(0), 0);
    Paint(1, 1, 5, 5, 100);
    TAV_SaveUndoBuffer(1, 0);
    EXPECT_EQ(TAV_GetUndoCount(), 0);
    EXPECT_EQ(TAV_CanUndo(), 0);
}

TEST_F(UndoTest, StrokeRecordsItsRectangleAndAccountsKilobytes)
{
    const int32_t base = undo::currentUndoMemory;
    // Inclusive corners give 10 x 20 = 200 pixels, at 8 bytes of colour and 2 bytes of mask each.
    // Each block is rounded down to whole kilobytes on its own.
    Paint(10, 10, 19, 29, 500);
    TAV_SaveUndoBuffer(1, 1);
    const undo::UndoEntry& entry = undo::history[1];
    EXPECT_EQ(entry.left, 10);
    EXPECT_EQ(entry.top, 10);
    EXPECT_EQ(entry.right, 19);
    EXPECT_EQ(entry.bottom, 29);
    EXPECT_NE(entry.colourData, nullptr);
    EXPECT_NE(entry.maskData, nullptr);
    EXPECT_EQ(undo::currentUndoMemory, base + 1); // 1600 bytes -> 1 KB, 400 bytes -> 0 KB
    // Empty means the left edge sits at the far right, so the first widening always pulls it in.
    EXPECT_EQ(undo::undoDirtyLeft, kCanvasWidth - 1); // reset to empty
}

TEST_F(UndoTest, UntouchedDirtyRectangleRecordsWholeCanvas)
{
    TAV_SaveUndoBuffer(1, 0);
    EXPECT_EQ(undo::history[1].left, 0);
    EXPECT_EQ(undo::history[1].right, kCanvasWidth - 1);
    EXPECT_EQ(undo::history[1].bottom, kCanvasHeight - 1);
}

TEST_F(UndoTest, UndoRedoRestoreLayerAndMaskBitForBit)
{
    const auto original = Pixels(2);
    Paint(3, 4, 30, 20, 0x1234);
    // The mask pixel (6, 5) lies inside the painted rectangle, so the step recorded with its mask
    // covers it.
    mask::maskPlane[5 * kCanvasWidth + 6] = 77;
    TAV_SaveUndoBuffer(1, 1);
    const auto painted = Pixels(2);
    Paint(8, 8, 40, 40, 0x4321);
    TAV_SaveUndoBuffer(1, 0);
    const auto paintedTwice = Pixels(2);

    // The second step was saved without a mask, so only undoing the first one brings the mask back
    // to 0xFFFF.
    TAV_Undo();
    EXPECT_EQ(Pixels(2), painted);
    TAV_Undo();
    EXPECT_EQ(Pixels(2), original);
    EXPECT_EQ(mask::maskPlane[5 * kCanvasWidth + 6], 0xFFFF);
    EXPECT_EQ(TAV_GetRedoCount(), 2);
    TAV_Redo();
    EXPECT_EQ(Pixels(2), painted);
    EXPECT_EQ(mask::maskPlane[5 * kCanvasWidth + 6], 77);
    TAV_Redo();
    EXPECT_EQ(Pixels(2), paintedTwice);
    EXPECT_EQ(TAV_CanRedo(), 0);
}

TEST_F(UndoTest, NewRecordingDiscardsRedoSteps)
{
    Paint(1, 1, 9, 9, 1);
    TAV_SaveUndoBuffer(1, 0);
    Paint(1, 1, 9, 9, 2);
    TAV_SaveUndoBuffer(1, 0);
    TAV_Undo();
    EXPECT_EQ(TAV_CanRedo(), 1);
    Paint(20, 20, 30, 30, 3);
    TAV_SaveUndoBuffer(1, 0);
    EXPECT_EQ(TAV_CanRedo(), 0);
    // One step survived the undo and one was added; the undone step is gone for good.
    EXPECT_EQ(TAV_GetUndoCount(), 2);
}

TEST_F(UndoTest, UndoOnAnotherLayerSelectsItFirst)
{
    const auto original = Pixels(2);
    Paint(2, 2, 12, 12, 9);
    TAV_SaveUndoBuffer(1, 0);
    TAV_SetLayer(3);
    EXPECT_EQ(TAV_GetLayerNum(), 3);
    // The step remembers its layer. Without switching back to layer 2, the old pixels would land
    // on layer 3.
    TAV_Undo();
    EXPECT_EQ(TAV_GetLayerNum(), 2);
    EXPECT_EQ(Pixels(2), original);
}

TEST_F(UndoTest, PauseBlocksEverythingAndClearUndoLiftsIt)
{
    Paint(1, 1, 9, 9, 5);
    TAV_SaveUndoBuffer(1, 0);
    TAV_PauseUndo();
    const auto before = Pixels(2);
    TAV_Undo();
    EXPECT_EQ(Pixels(2), before);
    Paint(1, 1, 9, 9, 6);
    TAV_SaveUndoBuffer(1, 0);
    // The save made while paused adds nothing, so the count still shows the one earlier step.
    EXPECT_EQ(TAV_GetUndoCount(), 1);
    TAV_ClearUndo();
    EXPECT_EQ(undo::undoPaused, 0);
    EXPECT_EQ(TAV_GetUndoCount(), 0);
}

TEST_F(UndoTest, BudgetSettingsAndAutomaticFloor)
{
    TAV_SetUndoMB(64);
    EXPECT_EQ(TAV_GetTotalUndoMemory(), 64);
    TAV_CreateImage(nullptr, 1000, 1000, 16, 0);
    // Zero megabytes does not mean no memory: it selects the automatic budget, which grows with
    // the canvas.
    TAV_SetUndoMB(0);
    EXPECT_EQ(undo::undoBudgetAuto, 1);
    EXPECT_GE(undo::undoBudget, 14640); // 15 x (1000 x 1000 / 1024)
}

TEST_F(UndoTest, ZeroBudgetKeepsOnlyNewestStep)
{
    // The fields are set directly because TAV_SetUndoMB(0) would choose the automatic budget. Even
    // with no room at all, the newest step is kept.
    undo::undoBudgetAuto = 0;
    undo::undoBudget = 0;
    for (uint16_t v = 1; v <= 4; ++v) {
        Paint(1, 1, 9, 9, v);
        TAV_SaveUndoBuffer(1, 0);
    }
    EXPECT_EQ(TAV_GetUndoCount(), 1);
}

TEST_F(UndoTest, TightBudgetSettlesWhereTheNextStepFits)
{
    // 64 x 48 canvas: back buffers 30 KB, a whole-canvas colour step 24 KB (30 KB as a pair).
    // Budget 1024 KB: a step is taken while 30 + 24 x steps + 30 < 1024, i.e. up to 41 steps
    // (1014 KB). The 42nd recording frees the oldest (990 KB), then fits: 41 steps stay.
    TAV_SetUndoLevels(50);
    TAV_SetUndoMB(1);
    for (int32_t step = 1; step <= 45; ++step) {
        // Nothing was painted, so each save records the whole canvas.
        TAV_SaveUndoBuffer(1, 0);
        SCOPED_TRACE(step);
        EXPECT_EQ(TAV_GetUndoCount(), std::min(step, 41));
        EXPECT_EQ(undo::currentUndoMemory, 30 + 24 * std::min(step, 41));
    }
}

TEST_F(UndoTest, ReduceGivesBackOldestStepsFirst)
{
    for (int32_t i = 0; i < 3; ++i) {
        Paint(0, 0, kCanvasWidth - 1, kCanvasHeight - 1, static_cast<uint16_t>(i + 1));
        TAV_SaveUndoBuffer(1, 1);
    }
    ASSERT_EQ(TAV_GetUndoCount(), 3);
    // A whole-canvas step costs 10 bytes per pixel, 8 for colour and 2 for mask: 3072 x 10 / 1024
    // = 30 KB.
    const int32_t perStep = kCanvasWidth * kCanvasHeight * 10 / 1024;
    EXPECT_EQ(undo::ReduceUndo(1), perStep);
    EXPECT_EQ(TAV_GetUndoCount(), 2);
    // Index 3 is the oldest of the three steps, so it is the one freed.
    EXPECT_EQ(undo::history[3].colourData, nullptr);
    EXPECT_NE(undo::history[1].colourData, nullptr);
}

TEST_F(UndoTest, FailedAllocationRecordsNothingButRefreshesBackBuffer)
{
    Paint(1, 1, 9, 9, 42);
    // Zero makes the next allocation fail. The hook goes back to -1 right after the save so that
    // later allocations work again.
    allocationsUntilFailure = 0;
    TAV_SaveUndoBuffer(1, 0);
    allocationsUntilFailure = -1;
    EXPECT_EQ(TAV_GetUndoCount(), 0);
    // The back buffer must follow the layer even when no step could be stored; otherwise the next
    // step would record the wrong earlier pixels.
    EXPECT_EQ(undo::BackColour()[(1 * kCanvasWidth + 1) * 4], 42);
}

} // namespace
