/*
 * Checks the paint layer, a canvas-sized 16-bit RGBA buffer that collects a stroke before it is
 * merged into a layer slot. The tests create it, write pixels directly, set the dirty rectangle by
 * hand and then call merge, clear or blur, because only the pixels inside that rectangle are
 * merged. Further tests cover its release with the canvas, failed allocations, and the alpha
 * helpers for layer slots and for 8-bit host images. The last test runs without the fixture, so
 * the exports meet no canvas.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brush/paint_layer.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "test_fixture.h"

namespace {

using namespace tav;
using engine::Layer;
using test::kCanvasHeight;
using test::kCanvasWidth;

// Rows are taken to be kCanvasWidth pixels long, so this fits canvas-sized layers only, not the 20
// x 10 layer made after TAV_NewSize.
uint16_t* PixelAt(uint16_t* pixels, int32_t x, int32_t y)
{
    return pixels + 4 * (static_cast<size_t>(y) * kCanvasWidth + x);
}

// Writes the pixel but leaves the dirty rectangle alone; a test that merges afterwards has to set
// the rectangle itself.
void Put(uint16_t* pixels, int32_t x, int32_t y, uint16_t r, uint16_t g, uint16_t b, uint16_t a)
{
    uint16_t* p = PixelAt(pixels, x, y);
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

// The length counts 16-bit values, not pixels: four per pixel.
bool AllZero(const uint16_t* pixels, size_t values)
{
    for (size_t i = 0; i < values; ++i)
        if (pixels[i] != 0)
            return false;
    return true;
}

// paint refers to the global layer object itself, so it stays valid when the layer is deleted or
// created again; only paint.pixels changes and must be read anew.
class PaintLayerTest : public test::CanvasTest {
protected:
    static constexpr size_t kValues = size_t{kCanvasWidth} * kCanvasHeight * 4;
    Layer& paint = brush::paintLayer;
};

TEST_F(PaintLayerTest, CreateSetsOptionsAndReuseKeepsPixels)
{
    TAV_CreatePaintLayer(100, "Multiply");
    ASSERT_NE(paint.pixels, nullptr);
    EXPECT_EQ(paint.width, kCanvasWidth);
    EXPECT_EQ(paint.height, kCanvasHeight);
    EXPECT_EQ(paint.stride, kCanvasWidth * 4);
    // Percent becomes a scale of 0 to 256, rounded down: 100 gives 256, 50 gives 128, and 99 gives
    // 253 from 253.44.
    EXPECT_EQ(paint.opacity, 256);
    EXPECT_EQ(paint.mode, engine::kMultiply);
    EXPECT_STREQ(paint.modeName, "Multiply");
    EXPECT_EQ(paint.visible, 1);
    EXPECT_EQ(paint.lockAlpha, 0);
    EXPECT_TRUE(AllZero(paint.pixels, kValues));
    // An empty dirty rectangle is stored inside out, with left and top at the canvas size and
    // right and bottom at 0, so no pixel lies in it.
    EXPECT_EQ(paint.dirtyLeft, kCanvasWidth);
    EXPECT_EQ(paint.dirtyTop, kCanvasHeight);
    EXPECT_EQ(paint.dirtyRight, 0);
    EXPECT_EQ(paint.dirtyBottom, 0);

    Put(paint.pixels, 5, 6, 1, 2, 3, 4);
    // With the canvas size unchanged, a second create must keep the same buffer and its contents
    // and change only the options.
    uint16_t* before = paint.pixels;
    TAV_CreatePaintLayer(50, "Normal");
    EXPECT_EQ(paint.pixels, before);
    EXPECT_EQ(PixelAt(paint.pixels, 5, 6)[3], 4);
    EXPECT_EQ(paint.opacity, 128);
    EXPECT_EQ(paint.mode, engine::kNormal);

    // No name: the name and mode stay; a name of 50 characters or more is not stored.
    TAV_CreatePaintLayer(50, "Screen");
    TAV_CreatePaintLayer(99, nullptr);
    EXPECT_EQ(paint.mode, engine::kScreen);
    EXPECT_STREQ(paint.modeName, "Screen");
    EXPECT_EQ(paint.opacity, 253);
    // Fifty characters plus the terminator need 51 bytes. The mode is still looked up from the
    // name passed in, which matches none and gives kNormal, so modeName and mode disagree
    // afterwards.
    const std::string longName(50, 'M');
    TAV_CreatePaintLayer(100, longName.c_str());
    EXPECT_STREQ(paint.modeName, "Screen");
    EXPECT_EQ(paint.mode, engine::kNormal);
}

TEST_F(PaintLayerTest, LifeCycleThroughDeleteNewSizeAndDeleteImage)
{
    TAV_CreatePaintLayer(100, "Normal");
    ASSERT_NE(paint.pixels, nullptr);
    TAV_DeletePaintLayer();
    EXPECT_EQ(paint.pixels, nullptr);
    EXPECT_EQ(paint.opacity, 256); // other fields keep their values
    TAV_DeletePaintLayer();        // harmless twice

    TAV_CreatePaintLayer(100, "Normal");
    // A new canvas size drops the paint layer, since its buffer has the old dimensions; the next
    // create takes 20 x 10 from the canvas.
    TAV_NewSize(nullptr, 20, 10, 16, 0);
    EXPECT_EQ(paint.pixels, nullptr);
    TAV_CreatePaintLayer(100, "Normal");
    ASSERT_NE(paint.pixels, nullptr);
    EXPECT_EQ(paint.width, 20);
    EXPECT_EQ(paint.height, 10);
    EXPECT_EQ(paint.dirtyLeft, 20);
    EXPECT_EQ(paint.dirtyTop, 10);
    TAV_DeleteImage();
    EXPECT_EQ(paint.pixels, nullptr);
}

TEST_F(PaintLayerTest, AllocationFailureLeavesNoPaintLayer)
{
    // 0 makes the very next allocation fail and -1 switches the failure off again, which is done
    // before the check so that nothing later is hit.
    allocationsUntilFailure = 0;
    TAV_CreatePaintLayer(100, "Normal");
    allocationsUntilFailure = -1;
    EXPECT_EQ(paint.pixels, nullptr);
}

TEST_F(PaintLayerTest, ClearAndOldClear)
{
    TAV_CreatePaintLayer(100, "Normal");
    Put(paint.pixels, 1, 1, 9, 9, 9, 9);
    // Right and bottom are exclusive: this covers columns 2 and 3 of rows 3 and 4.
    paint.dirtyLeft = 2, paint.dirtyTop = 3, paint.dirtyRight = 4, paint.dirtyBottom = 5;
    // The old clear zeroes the dirty rectangle and fills the rest with 0xFFFF, so the 9s at (1, 1)
    // turn into 0xFFFF; the rectangle is then reset to empty.
    TAV_ClearPaintLayer_old();
    for (int32_t y = 0; y < kCanvasHeight; ++y)
        for (int32_t x = 0; x < kCanvasWidth; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 3 && y < 5;
            for (int32_t c = 0; c < 4; ++c)
                ASSERT_EQ(PixelAt(paint.pixels, x, y)[c], inside ? 0 : 0xFFFF) << x << "," << y;
        }
    EXPECT_EQ(paint.dirtyLeft, kCanvasWidth);
    EXPECT_EQ(paint.dirtyBottom, 0);
    // The rectangle is empty by now, so zeros everywhere show that this clear does not depend on
    // it.
    TAV_ClearPaintLayer();
    EXPECT_TRUE(AllZero(paint.pixels, kValues));
}

TEST_F(PaintLayerTest, MergeTakesOnlyTheDirtyRectangleThenClears)
{
    TAV_CreateLayer(2, kCanvasWidth, kCanvasHeight);
    Layer& target = engine::layers[2];
    TAV_CreatePaintLayer(100, "Normal");
    Put(paint.pixels, 10, 10, 0xFF00, 0, 0, 0xFF00);
    Put(paint.pixels, 30, 30, 0, 0xFF00, 0, 0xFF00); // outside the dirty rectangle
    paint.dirtyLeft = 8, paint.dirtyTop = 8, paint.dirtyRight = 11, paint.dirtyBottom = 11;
    TAV_MergePaintLayer(2);
    const uint16_t* p = PixelAt(target.pixels, 10, 10);
    EXPECT_EQ(p[0], 0xFF00);
    EXPECT_EQ(p[3], 0xFF00);
    EXPECT_EQ(PixelAt(target.pixels, 30, 30)[3], 0);
    // The pixel at (30, 30) was never merged, yet it is gone too: the clear after a merge covers
    // the whole layer.
    EXPECT_TRUE(AllZero(paint.pixels, kValues));
    EXPECT_EQ(paint.dirtyLeft, kCanvasWidth);

    // Right after a clear the rectangle is empty: nothing changes.
    std::vector<uint16_t> before(target.pixels, target.pixels + kValues);
    TAV_MergePaintLayer(2);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), target.pixels));
}

TEST_F(PaintLayerTest, MergeAndBlurWithoutAPaintLayerOrIntoAnEmptySlotDoNothing)
{
    TAV_CreateLayer(2, kCanvasWidth, kCanvasHeight);
    TAV_MergePaintLayer(2);
    TAV_BlurPaintLayerAlpha();
    TAV_CreatePaintLayer(100, "Normal");
    Put(paint.pixels, 3, 3, 1, 1, 1, 0xFF00);
    paint.dirtyLeft = 0, paint.dirtyTop = 0, paint.dirtyRight = kCanvasWidth, paint.dirtyBottom = kCanvasHeight;
    // Slot 5 has no layer and the others are not valid slots. The dirty rectangle spans the
    // canvas, so only the slot check can stop these merges.
    for (int32_t slot : {5, -1, 64, 1000})
        TAV_MergePaintLayer(slot);
    EXPECT_EQ(PixelAt(paint.pixels, 3, 3)[3], 0xFF00); // not cleared either
    // A dirty rectangle beyond the canvas is limited to it.
    paint.dirtyLeft = -40, paint.dirtyTop = -40, paint.dirtyRight = 5000, paint.dirtyBottom = 5000;
    TAV_MergePaintLayer(2);
    EXPECT_EQ(PixelAt(engine::layers[2].pixels, 3, 3)[3], 0xFF00);
}

TEST_F(PaintLayerTest, BlurSoftensAlphaAndKeepsStrongAlphaOpaque)
{
    TAV_CreatePaintLayer(100, "Normal");
    for (int32_t y = 10; y < 20; ++y)
        for (int32_t x = 10; x < 20; ++x)
            Put(paint.pixels, x, y, 0x1234, 0x5678, 0x9ABC, 0xF000);
    // One step below the 0xF000 limit and far from the square, so its neighbours add nothing and
    // just the centre weight, 36 of 256, remains: 36 x 239 + 128 >> 8 = 34, stored as 34 << 8 =
    // 8704.
    Put(paint.pixels, 40, 20, 7, 8, 9, 0xEFFF);
    TAV_BlurPaintLayerAlpha();
    const uint16_t* inside = PixelAt(paint.pixels, 10, 10);
    // Alpha of 0xF000 or more is raised to full instead of being blurred, even at the square's
    // corner, where the blur would have lowered it.
    EXPECT_EQ(inside[3], 0xFFFF);
    EXPECT_EQ(inside[0], 0x1234);
    EXPECT_EQ(inside[2], 0x9ABC);
    // Just outside the square the blur spreads alpha, as whole bytes.
    const uint16_t outside = PixelAt(paint.pixels, 9, 15)[3];
    EXPECT_GT(outside, 0);
    EXPECT_LT(outside, 0xF000);
    EXPECT_EQ(outside & 0xFF, 0);
    // Six columns beyond the square's last column, 19, which is out of the blur's reach.
    EXPECT_EQ(PixelAt(paint.pixels, 25, 15)[3], 0);
    // A lone pixel just below 0xF000 is blurred, not kept.
    EXPECT_EQ(PixelAt(paint.pixels, 40, 20)[3], ((36 * 0xEF + 128) >> 8) << 8);
    EXPECT_EQ(PixelAt(paint.pixels, 40, 20)[0], 7);
}

TEST_F(PaintLayerTest, BlurReportsAFailedAllocation)
{
    TAV_CreatePaintLayer(100, "Normal");
    Put(paint.pixels, 3, 3, 0, 0, 0, 0x8000);
    // The message is emptied first, so the text found below must come from this call.
    TAV_SetLastError("");
    // Lets one allocation through and fails the second; the blur must then leave the alpha as it
    // was.
    allocationsUntilFailure = 1;
    TAV_BlurPaintLayerAlpha();
    allocationsUntilFailure = -1;
    EXPECT_STREQ(TAV_GetLastError(), "BlurPaintLayerAlpha Excpt");
    EXPECT_EQ(PixelAt(paint.pixels, 3, 3)[3], 0x8000);
}

TEST_F(PaintLayerTest, AlphaLayerOpacity)
{
    struct Case { int32_t percent; uint16_t want; };
    // The result is 65535 x percent / 100 rounded down, with percent limited to 0 to 100: 50 gives
    // 32767 from 32767.5 and 1 gives 655 from 655.35.
    for (const Case& c : {Case{50, 32767}, Case{100, 65535}, Case{0, 0}, Case{1, 655}, Case{150, 65535},
                          Case{-5, 0}}) {
        SCOPED_TRACE(c.percent);
        TAV_SetAlphaLayerOpacity(c.percent);
        EXPECT_EQ(brush::alphaLayerOpacity, c.want);
    }
}

TEST_F(PaintLayerTest, SlotAlphaUtilities)
{
    TAV_CreateLayer(3, kCanvasWidth, kCanvasHeight);
    Layer& layer = engine::layers[3];
    Put(layer.pixels, 0, 0, 1, 2, 3, 0x8001);
    Put(layer.pixels, 63, 47, 4, 5, 6, 0xFFFF);
    TAV_SetLayerOptions(3, 1, 0, 50, "Normal");
    ASSERT_EQ(layer.opacity, 128);
    TAV_NormalizeLayerAlpha(3);
    EXPECT_EQ(PixelAt(layer.pixels, 0, 0)[3], 0x4000); // 0x8001 x 128 >> 8, truncated
    EXPECT_EQ(PixelAt(layer.pixels, 63, 47)[3], 0x7FFF);
    EXPECT_EQ(PixelAt(layer.pixels, 63, 47)[0], 4);
    // The opacity has been multiplied into the alpha, so it returns to 256; otherwise it would be
    // applied twice.
    EXPECT_EQ(layer.opacity, 256);

    TAV_InvertAlpha(3);
    EXPECT_EQ(PixelAt(layer.pixels, 0, 0)[3], 0xBFFF);
    // This pixel was never written, so its alpha was 0 and inverts to full.
    EXPECT_EQ(PixelAt(layer.pixels, 5, 5)[3], 0xFFFF);
    TAV_SetLayerAlpha(3, 0x12345);
    // Only the low 16 bits of the value are stored.
    EXPECT_EQ(PixelAt(layer.pixels, 0, 0)[3], 0x2345);
    EXPECT_EQ(PixelAt(layer.pixels, 0, 0)[2], 3);

    // Empty and invalid slots are left alone.
    for (int32_t slot : {7, -1, 64}) {
        TAV_SetLayerAlpha(slot, 0);
        TAV_InvertAlpha(slot);
        TAV_NormalizeLayerAlpha(slot);
    }
}

TEST_F(PaintLayerTest, HostRGBA32AlphaUtilities)
{
    std::vector<uint8_t> image(size_t{kCanvasWidth} * kCanvasHeight * 4, 0);
    for (size_t i = 0; i < image.size(); i += 4)
        image[i] = 10, image[i + 1] = 20, image[i + 2] = 30, image[i + 3] = 200;
    // Pixel 5 differs from the rest in blue alone, so it shows that the three channels must all
    // match exactly.
    image[4 * 5 + 2] = 31;
    TAV_InvertAlpha_RGBA32(image.data());
    EXPECT_EQ(image[3], 55);
    EXPECT_EQ(image.back(), 55);
    TAV_SetAlphaFromRGBAImageColor(image.data(), 10, 20, 30);
    EXPECT_EQ(image[3], 0);
    EXPECT_EQ(image.back(), 0);
    EXPECT_EQ(image[4 * 5 + 3], 55);
    // 266 has the low byte 10, so a comparison cut to bytes would match pixel 5 and clear its
    // alpha; the full value does not match.
    TAV_SetAlphaFromRGBAImageColor(image.data(), 10 + 256, 20, 31);
    EXPECT_EQ(image[4 * 5 + 3], 55);
    TAV_InvertAlpha_RGBA32(nullptr);
    TAV_SetAlphaFromRGBAImageColor(nullptr, 0, 0, 0);
}

TEST(PaintLayerWithoutCanvas, EveryExportIsSafe)
{
    TAV_CreatePaintLayer(100, "Normal");
    EXPECT_EQ(brush::paintLayer.pixels, nullptr);
    TAV_ClearPaintLayer();
    TAV_ClearPaintLayer_old();
    TAV_MergePaintLayer(1);
    TAV_BlurPaintLayerAlpha();
    TAV_DeletePaintLayer();
    TAV_SetLayerAlpha(1, 0);
    TAV_NormalizeLayerAlpha(1);
    TAV_InvertAlpha(1);
    // Four bytes are enough because without a canvas there are no pixels to visit; the matching
    // colour therefore keeps its alpha of 4.
    uint8_t pixel[4] = {1, 2, 3, 4};
    TAV_InvertAlpha_RGBA32(pixel);
    TAV_SetAlphaFromRGBAImageColor(pixel, 1, 2, 3);
    EXPECT_EQ(pixel[3], 4);
}

} // namespace
