// Layer and undo exports called with bad slots, null buffers and without a canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/buffer.h"
#include "tavwork.h"

namespace {

// Both slot tests share this sweep, which runs with and without a canvas. It asks for no crash, no
// error text and an empty undo history at the end.
void RunEverySpineCall()
{
    std::vector<uint16_t> small(16 * 16 * 4); // canvas-sized for the 16 x 12 canvas below
    int32_t l = 5, t = 5, r = 5, b = 5;
    // The pass for slot 2 ends by deleting it, so later passes copy to and from slot 2 after its
    // removal.
    for (int32_t slot : {-1, 0, 2, 63, 64, 1000, INT32_MIN}) {
        SCOPED_TRACE(slot);
        TAV_SetLayer(slot);
        TAV_SetLayerOptions(slot, 1, 1, 100, "Texturize3");
        TAV_GetLayerData(small.data(), slot);
        TAV_SetLayerData(small.data(), slot);
        TAV_GetLayerData(nullptr, slot);
        TAV_SetLayerData(nullptr, slot);
        TAV_CopyLayerData(slot, 2);
        TAV_CopyLayerData(2, slot);
        TAV_SwapLayers(slot, 3);
        TAV_FindDataExtentsLayer(slot, &l, &t, &r, &b);
        TAV_FindDataExtentsLayer(slot, nullptr, nullptr, nullptr, nullptr);
        TAV_SaveUndoBackBuffer(slot);
        TAV_DeleteLayer(slot);
    }
    EXPECT_EQ(TAV_CreateLayer(2, -4, 10), 0);
    TAV_SaveUndoBuffer(1, 1);
    TAV_Undo();
    TAV_Redo();
    TAV_ReduceUndo(100);
    TAV_ClearUndo();
    // Holds whether or not the save above stored a step, because the history has just been
    // cleared.
    EXPECT_EQ(TAV_CanUndo(), 0);
    // Refused slots must leave no error text. The text outlives a call, so it must also be empty
    // on entry.
    EXPECT_STREQ(TAV_GetLastError(), "");
}

// The second sweep follows a canvas that was deleted while its layer 2 was selected, so a leftover
// selection or layer would show.
TEST(SpineBadInput, BeforeCanvasAndAfterDelete)
{
    TAV_SetUndoLevels(10);
    RunEverySpineCall();
    EXPECT_EQ(TAV_GetLayerCount(), 0);
    TAV_CreateImage(nullptr, 16, 16, 8, 0);
    TAV_CreateLayer(2, 16, 16);
    TAV_SetLayer(2);
    TAV_DeleteImage();
    RunEverySpineCall();
    EXPECT_EQ(TAV_GetLayerCount(), 0);
    TAV_DeleteImage();
}

TEST(SpineBadInput, WithCanvasAndHalfFilledStack)
{
    TAV_CreateImage(nullptr, 16, 12, 8, 0);
    TAV_SetUndoLevels(10);
    TAV_CreateLayer(1, 16, 12);
    TAV_CreateLayer(2, 16, 12);
    TAV_CreateLayer(3, 4, 4); // not canvas-sized: whole-canvas copies must skip it
    TAV_SetLayer(3);
    TAV_SaveUndoBuffer(1, 1);
    TAV_Undo();
    // Slot 1 is named by no call: whatever the others do, it keeps its content and options.
    std::vector<uint16_t> background(16 * 12 * 4);
    // The multiplier scatters neighbouring values (0, 40503, 15470, ...), so a shifted or partial
    // overwrite would show.
    for (size_t i = 0; i < background.size(); ++i)
        background[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    TAV_SetLayerData(background.data(), 1);
    const tav::engine::Layer before = tav::engine::layers[1];
    RunEverySpineCall();
    const tav::engine::Layer& after = tav::engine::layers[1];
    // The same address means the buffer was not replaced; the assertion stops the test before the
    // next line reads through a changed pointer.
    ASSERT_EQ(after.pixels, before.pixels);
    EXPECT_TRUE(std::equal(background.begin(), background.end(), after.pixels));
    EXPECT_EQ(after.visible, before.visible);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(tav::engine::canvasWidth, 16);
    TAV_DeleteImage();
}

TEST(SpineBadInput, AllocationFailureReportsOperation)
{
    tav::allocationsUntilFailure = 3; // grit variants succeed, then the run stops
    TAV_CreateImage(nullptr, 32, 32, 8, 0);
    tav::allocationsUntilFailure = -1;
    EXPECT_STREQ(TAV_GetLastError(), "CreateImage Excpt");
    TAV_DeleteImage();
    // Clears the shared error text, which RunEverySpineCall expects to find empty in whichever
    // test runs next.
    TAV_SetLastError("");
}

} // namespace
