// A whole stroke through the exports: tool, paint layer, dabs, display, merge, undo and redo.
#include <gtest/gtest.h>

#include <vector>

#include "brush/paint_layer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "tavwork.h"
#include "test_fixture.h"

using namespace tav;

namespace {

constexpr int32_t W = test::kCanvasWidth;
constexpr int32_t H = test::kCanvasHeight;

class StrokeTest : public test::CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        TAV_SetUndoLevels(10);
        TAV_SetUndoMB(64);
        ASSERT_EQ(TAV_CreateLayer(1, W, H), 1); // opaque white background
        TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
        ASSERT_EQ(TAV_CreateLayer(2, W, H), 1);
        TAV_SetLayerOptions(2, 1, 0, 100, "Normal");
        TAV_SetLayer(2);
        TAV_SetViewSize(10000, 10000);
        TAV_SetScale(1, 1.0f);
        TAV_SetRandomSeed(3);
        TAV_SetSize(9);
        TAV_SetTool(1.0f, 0, 0, 0, 128, 0, 10, 0, 0, 0, 0, 0, 0, "", "", 0);
        TAV_SetAlpha(100);
    }
    static std::vector<uint16_t> Pixels(int32_t slot)
    {
        const engine::Layer& layer = engine::layers[slot];
        return std::vector<uint16_t>(layer.pixels, layer.pixels + engine::CanvasPixels() * 4);
    }
    static std::vector<uint8_t> Display()
    {
        std::vector<uint8_t> out(static_cast<size_t>(3 * W * H), 0);
        TAV_Render(out.data(), 3 * W, 0, 0, W, H);
        return out;
    }
    // Red of the displayed pixel (x, y).
    static uint8_t RedAt(const std::vector<uint8_t>& display, int32_t x, int32_t y)
    {
        return display[static_cast<size_t>(3 * (y * W + x) + 2)];
    }
    static uint8_t BlueAt(const std::vector<uint8_t>& display, int32_t x, int32_t y)
    {
        return display[static_cast<size_t>(3 * (y * W + x))];
    }
    static void Stroke(int32_t y)
    {
        for (int32_t x = 6; x <= 56; x += 2) {
            TAV_DrawDabGrit(x, y, 0xFF00, 0x0000, 0x0000);
            TAV_DecDrawingLength();
        }
    }
};

} // namespace

TEST_F(StrokeTest, PaintLayerStrokeMergesAndUndoesBitForBit)
{
    const std::vector<uint16_t> before = Pixels(2);
    const std::vector<uint8_t> displayBefore = Display();
    ASSERT_EQ(BlueAt(displayBefore, 30, 20), 0xFF); // white background

    TAV_CreatePaintLayer(100, "Normal");
    Stroke(20);
    // The dabs went to the paint layer only; its dirty rectangle holds the whole stroke.
    EXPECT_EQ(Pixels(2), before);
    EXPECT_EQ(brush::paintLayer.dirtyLeft, 2);
    EXPECT_EQ(brush::paintLayer.dirtyTop, 16);
    EXPECT_EQ(brush::paintLayer.dirtyRight, 61);
    EXPECT_EQ(brush::paintLayer.dirtyBottom, 25);
    // The display shows the paint layer above the current layer: red on the stroke, white beside it.
    const std::vector<uint8_t> displayStroke = Display();
    EXPECT_GE(RedAt(displayStroke, 30, 20), 0xFE);
    EXPECT_LT(BlueAt(displayStroke, 30, 20), 0x10);
    EXPECT_EQ(BlueAt(displayStroke, 30, 5), 0xFF);

    TAV_MergePaintLayer(2);
    const std::vector<uint16_t> after = Pixels(2);
    EXPECT_NE(after, before);
    EXPECT_GT(engine::layers[2].pixels[4 * (20 * W + 30) + 3], 0xFF00);
    EXPECT_EQ(brush::paintLayer.dirtyRight, 0); // cleared by the merge
    EXPECT_GE(RedAt(Display(), 30, 20), 0xFE);
    TAV_SaveUndoBuffer(1, 0);

    // A second stroke straight into the current layer, recorded as its own step.
    TAV_DeletePaintLayer();
    Stroke(35);
    const std::vector<uint16_t> second = Pixels(2);
    EXPECT_NE(second, after);
    TAV_SaveUndoBuffer(1, 0);

    TAV_Undo();
    EXPECT_EQ(Pixels(2), after);
    TAV_Undo();
    EXPECT_EQ(Pixels(2), before);
    EXPECT_EQ(Display(), displayBefore);
    TAV_Redo();
    EXPECT_EQ(Pixels(2), after);
    TAV_Redo();
    EXPECT_EQ(Pixels(2), second);
}

TEST_F(StrokeTest, SameSeedSameStroke)
{
    // Grit, colour variation and pixel variation all come from the seeded generator.
    auto paint = [] {
        TAV_SetRandomSeed(77);
        TAV_SetPixColorVary(40);
        TAV_SetPixLumVary(30);
        TAV_SetTool(1.0f, 3, 120, 200, 128, 24, 3, 0, 0, 0, 0, 0, 0, "", "", 0);
        TAV_SetDensity(200);
        TAV_CreateLayer(2, W, H);
        Stroke(20);
        return Pixels(2);
    };
    const std::vector<uint16_t> first = paint();
    EXPECT_NE(first, std::vector<uint16_t>(first.size(), 0));
    EXPECT_EQ(paint(), first);
}
