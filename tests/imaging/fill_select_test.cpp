/*
 * Flood fills, erasing and mask shapes are tried on a 16 x 12 canvas whose colours follow from the
 * position, so the result at a given pixel can be worked out by hand. Setup loads the same picture
 * into slots 1 and 2 and selects slot 2; a test then makes a call and reads the layer through Px
 * or the mask through Mask. Layer channels are 8-bit values shifted left by eight, and in the mask
 * 0 means protected and 65535 paintable. Slot 1 is the background, for which some fill modes
 * behave differently.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"
#include "test_fixture.h"

namespace {

using namespace tav;
constexpr int32_t W = 16, H = 12;

// Left half red, right half blue, a green 2 x 2 island inside the red half; slot 2 current.
class FillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TAV_CreateImage(nullptr, W, H, 8, 0);
        for (int32_t slot : {1, 2})
            TAV_CreateLayer(slot, W, H);
        std::vector<uint8_t> rgba(W * H * 4);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                uint8_t* p = &rgba[(y * W + x) * 4];
                const bool island = x >= 2 && x < 4 && y >= 2 && y < 4;
                p[0] = island ? 0 : x < W / 2 ? 200 : 0;
                p[1] = island ? 180 : 0;
                p[2] = island ? 0 : x < W / 2 ? 0 : 200;
                p[3] = 255;
            }
        TAV_LoadRGBA32Layer(rgba.data(), W * 4, 2, 0, 0, W, H, 0);
        TAV_LoadRGBA32Layer(rgba.data(), W * 4, 1, 0, 0, W, H, 0);
        TAV_SetLayer(2);
    }
    void TearDown() override { TAV_DeleteImage(); }
    static uint16_t Px(int32_t slot, int32_t x, int32_t y, int32_t c)
    {
        return engine::layers[slot].pixels[(y * W + x) * 4 + c];
    }
    static uint16_t Mask(int32_t x, int32_t y) { return mask::maskPlane[static_cast<size_t>(y) * W + x]; }
};

TEST_F(FillTest, PointOutsideCanvasDoesNothing)
{
    // Valid columns are 0 to 15 and rows 0 to 11, so W and H are the first positions outside. The
    // tolerance would match every pixel, so a pixel (0, 0) that is still red shows that the call
    // stopped at the point check.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{W, 0}, std::pair{0, H}}) {
        TAV_IPLFloodFill(1, 2, 3, x, y, 50000, "Paint Non-connected");
        EXPECT_EQ(Px(2, 0, 0, 0), 200 << 8);
    }
}

TEST_F(FillTest, ConnectedFillTakesOnlyTheRegionAndFreesTheSource)
{
    // With tolerance 0 the fill spreads over equal colours alone. It has to go round the island to
    // reach (7, 11) and must stop at column 8, where blue begins.
    TAV_IPLFloodFill(10, 20, 30, 0, 0, 0, "Paint Connected");
    EXPECT_EQ(Px(2, 7, 11, 0), 10 << 8);  // red region painted
    EXPECT_EQ(Px(2, 7, 11, 3), 255 << 8); // opaque
    EXPECT_EQ(Px(2, 2, 2, 1), 180 << 8);  // island kept
    EXPECT_EQ(Px(2, 8, 0, 2), 200 << 8);  // blue half kept
    EXPECT_FALSE(imaging::IPLSrcBuffer32);
}

TEST_F(FillTest, EraseConnectedClearsExceptOnTheBackground)
{
    TAV_IPLFloodFill(10, 20, 30, 9, 5, 0, "Erase Connected");
    EXPECT_EQ(Px(2, 9, 5, 3), 0);
    EXPECT_EQ(Px(2, 0, 0, 3), 255 << 8);
    TAV_SetLayer(1);
    // The same call on slot 1 paints the fill colour with full alpha instead of clearing the
    // pixel.
    TAV_IPLFloodFill(10, 20, 30, 9, 5, 0, "Erase Connected");
    EXPECT_EQ(Px(1, 9, 5, 0), 10 << 8);
    EXPECT_EQ(Px(1, 9, 5, 3), 255 << 8);
}

TEST_F(FillTest, NonConnectedWithFullToleranceTakesEveryPixel)
{
    // A tolerance of 50000 gives 50000 x 0.00002 x 195075 = 195075, which is 3 x 255², the largest
    // squared distance between two RGB colours. Even the blue half and the island therefore match
    // the red start.
    TAV_IPLFloodFill(1, 2, 3, 0, 0, 50000, "Paint Non-connected");
    EXPECT_EQ(Px(2, 15, 11, 0), 1 << 8);
    EXPECT_EQ(Px(2, 2, 2, 2), 3 << 8);
}

TEST_F(FillTest, AlphaConnectedSkipsBackground)
{
    TAV_SetLayer(1);
    TAV_IPLFloodFill(1, 2, 3, 0, 0, 0, "Paint Alpha Connected");
    EXPECT_EQ(Px(1, 0, 0, 0), 200 << 8);
}

TEST_F(FillTest, EllipseOfZeroWidthIsFivePixelsWide)
{
    // Both corners are the same point, yet columns 6 to 10 are covered, two on either side of the
    // centre column 8.
    TAV_IPLMaskEllipse(6, 6, 6, 6, 100);
    EXPECT_EQ(Mask(8, 8), 0);     // centre (8, 8): protected
    EXPECT_EQ(Mask(6, 8), 0);
    EXPECT_EQ(Mask(10, 8), 0);
    EXPECT_EQ(Mask(11, 8), 65535); // outside: black in the image form, paintable again
}

TEST_F(FillTest, RectangleWithZeroStrengthMakesBoxPaintable)
{
    // The whole canvas is protected first so that the strength 0 box has something to release. The
    // box covers columns 2 to 4 and rows 1 to 3, which leaves (5, 5) protected.
    TAV_IPLMaskRectangle(0, 0, W - 1, H - 1, 100);
    EXPECT_EQ(Mask(5, 5), 0);
    TAV_IPLMaskRectangle(4, 3, 2, 1, 0); // corners in either order
    EXPECT_EQ(Mask(3, 2), 65535);
    EXPECT_EQ(Mask(5, 5), 0);
}

TEST_F(FillTest, WandClicksAddUpAndTheLaterStrengthWins)
{
    TAV_ClearMask(0, 0, 0);
    TAV_IPLMaskWand(0, 0, 0, 50, "Connected");
    // 50 x 2.559 = 127.95 truncates to 127, and (255 - 127) x 256 = 32768. Strength 100 gives
    // 255.9, truncated to 255, and so a mask value of 0.
    const uint16_t half = static_cast<uint16_t>((255 - static_cast<int32_t>(50 * 2.559)) * 256);
    EXPECT_EQ(Mask(0, 0), half);
    EXPECT_EQ(Mask(9, 0), 65535); // blue half untouched
    TAV_IPLMaskWand(0, 0, 0, 100, "Connected");
    EXPECT_EQ(Mask(0, 0), (255 - 255) * 256);
    EXPECT_EQ(Px(2, 0, 0, 0), 200 << 8); // the wand never changes the layer
}

TEST_F(FillTest, FarOutArgumentsKeepTheirSide)
{
    // trunc(T x 0.00002 x 195075) of the largest T is far above 195075: every pixel matches.
    TAV_IPLFloodFill(1, 2, 3, 0, 0, INT32_MAX, "Paint Non-connected");
    // The product for INT32_MAX is about 8.4 x 10^9, more than int32_t can hold. Had it wrapped to
    // a negative tolerance, this blue corner would not have been painted.
    EXPECT_EQ(Px(2, 15, 11, 0), 1 << 8);
    EXPECT_EQ(Px(2, 2, 2, 2), 3 << 8);
    // The widest box: radii 2^31 - 1 about the centre (-1, -1) cover the canvas.
    TAV_IPLMaskRectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0);
    EXPECT_EQ(Mask(0, 0), 65535);
    EXPECT_EQ(Mask(W - 1, H - 1), 65535);
    TAV_IPLMaskEllipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 100);
    EXPECT_EQ(Mask(0, 0), 0);
    EXPECT_EQ(Mask(W - 1, H - 1), 0);
    TAV_IPLMaskEllipse(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0); // raised radius past the edge
    // Strength 0 releases pixels, so a mask still at 0 shows that the far ellipse did not wrap
    // round onto the canvas.
    EXPECT_EQ(Mask(W - 1, H - 1), 0);
}

TEST_F(FillTest, LayerSmallerThanTheCanvasIsSkipped)
{
    // The layer holds 16 pixels, while (10, 10) in canvas terms would be pixel 10 x 16 + 10 = 170.
    // The point is inside the canvas, so the size of the layer is what must stop both calls. Px
    // cannot be used on this layer because it steps by the canvas width.
    TAV_CreateLayer(3, 4, 4);
    TAV_SetLayer(3);
    TAV_ClearMask(0, 0, 0);
    const uint16_t before = Mask(10, 10);
    TAV_IPLFloodFill(1, 2, 3, 10, 10, 50000, "Paint Connected");
    TAV_IPLMaskWand(10, 10, 50000, 100, "Connected");
    EXPECT_EQ(engine::layers[3].pixels[0], 0);
    EXPECT_EQ(Mask(10, 10), before);
    EXPECT_FALSE(imaging::IPLSrcBuffer32);
}

} // namespace
