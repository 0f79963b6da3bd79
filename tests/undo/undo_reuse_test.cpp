// Undo steps with reused buffers and whole-canvas block swaps: a random session of strokes (rectangles
// and the whole canvas), undos, redos and new recordings must give back every earlier state bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "mask/mask.h"
#include "tavwork.h"
#include "test_fixture.h"
#include "undo/undo.h"

namespace {

using namespace tav;
using tav::test::kCanvasHeight;
using tav::test::kCanvasWidth;

struct State {
    std::vector<uint16_t> colour, mask;
    bool operator==(const State&) const = default;
};

State Snapshot()
{
    const size_t n = engine::CanvasPixels();
    return State{std::vector<uint16_t>(engine::currentLayer->pixels, engine::currentLayer->pixels + 4 * n),
                 std::vector<uint16_t>(mask::maskPlane.data, mask::maskPlane.data + n)};
}

class UndoReuseTest : public tav::test::CanvasTest {};

TEST_F(UndoReuseTest, RandomSessionRestoresEveryStateBitForBit)
{
    TAV_SetUndoLevels(6);
    TAV_SetUndoMB(64);
    TAV_CreateLayer(2, kCanvasWidth, kCanvasHeight);
    TAV_SetLayer(2);
    ASSERT_NE(mask::maskPlane.data, nullptr);
    std::mt19937 random(31);
    // states[i]: the layer and mask after the i-th recorded step still reachable; cursor: where we are.
    std::vector<State> states{Snapshot()};
    size_t cursor = 0;
    for (int32_t action = 0; action < 400; ++action) {
        SCOPED_TRACE(action);
        const uint32_t pick = random() % 10;
        if (pick < 2 && TAV_CanUndo()) {
            TAV_Undo();
            --cursor;
        } else if (pick < 4 && TAV_CanRedo()) {
            TAV_Redo();
            ++cursor;
        } else {
            // A stroke: a random rectangle, or (one time in three) the whole canvas.
            const bool whole = random() % 3 == 0;
            const int32_t x0 = whole ? 0 : static_cast<int32_t>(random() % kCanvasWidth);
            const int32_t y0 = whole ? 0 : static_cast<int32_t>(random() % kCanvasHeight);
            const int32_t x1 = whole ? kCanvasWidth - 1 : std::min(kCanvasWidth - 1, x0 + 1 + static_cast<int32_t>(random() % 20));
            const int32_t y1 = whole ? kCanvasHeight - 1 : std::min(kCanvasHeight - 1, y0 + 1 + static_cast<int32_t>(random() % 20));
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x) {
                    uint16_t* p = engine::currentLayer->pixels + 4 * (static_cast<size_t>(y) * kCanvasWidth + x);
                    for (int c = 0; c < 4; ++c)
                        p[c] = static_cast<uint16_t>(random());
                    mask::maskPlane[static_cast<size_t>(y) * kCanvasWidth + x] = static_cast<uint16_t>(random());
                }
            if (!whole)
                undo::WidenUndoDirty(x0, y0, x1, y1);
            TAV_SaveUndoBuffer(1, 1);
            states.resize(cursor + 1);
            states.push_back(Snapshot());
            ++cursor;
            // Only the newest six steps can be undone.
            if (states.size() > 7) {
                states.erase(states.begin());
                --cursor;
            }
        }
        ASSERT_TRUE(Snapshot() == states[cursor]);
        // The accounting follows the live steps only, never the buffers kept for reuse.
        int64_t kilobytes = int64_t{kCanvasWidth} * kCanvasHeight * 10 / 1024;
        for (int32_t n = 1; n <= undo::undoLevels; ++n) {
            const undo::UndoEntry& e = undo::history[n];
            const int64_t w = e.right - e.left + 1, h = e.bottom - e.top + 1;
            if (e.colourData)
                kilobytes += w * h * 8 / 1024;
            if (e.maskData)
                kilobytes += w * h * 2 / 1024;
        }
        ASSERT_EQ(undo::currentUndoMemory, kilobytes);
    }
}

} // namespace
