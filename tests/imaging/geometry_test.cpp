/*
 * Exercises resizing, page resizing, turning, cropping and seam carving, mostly through the
 * exported TAV_ calls and then by reading engine::layers directly. The fixture builds a canvas
 * whose pixels carry their own index, so a test can tell where a pixel came from after an
 * operation. Canvas and layers are global state, so loops that build several canvases delete each
 * one before the next, and TearDown removes what is left. The filter and seam carving tests call
 * the bindings on plain arrays and need no canvas.
 */
#include "bindings/imaging_library.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "tavwork.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace tav;

// A canvas with the background and one layer holding a distinct value per pixel.
class GeometryTest : public ::testing::Test {
protected:
    // Fills slots 1 and 3 only; slot 2 stays empty, which the crop test relies on. Pixel i = y * w
    // + x keeps its low byte in red and the next byte in green, so pixel 4050 becomes red 210,
    // green 15. Indices stay distinct up to 65535.
    void MakeCanvas(int32_t w, int32_t h)
    {
        TAV_CreateImage(nullptr, w, h, 16, 0);
        TAV_CreateLayer(1, w, h);
        TAV_CreateLayer(3, w, h);
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (int32_t i = 0; i < w * h; ++i) {
            rgba[4 * i + 0] = static_cast<uint8_t>(i);
            rgba[4 * i + 1] = static_cast<uint8_t>(i >> 8);
            rgba[4 * i + 2] = 7;
            rgba[4 * i + 3] = 255;
        }
        // The layer holds 16 bits per channel with the loaded byte on top, so 255 reads back as
        // 0xFF00 and the tests compare against value << 8.
        TAV_LoadRGBA32Layer(rgba.data(), w * 4, 3, 0, 0, w, h, 0);
        TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    }
    void TearDown() override { TAV_DeleteImage(); }
    // Uses the layer's present width as the row length, so it stays right after a resize. There is
    // no bounds check: x and y must lie inside the layer.
    static uint16_t Channel(int32_t slot, int32_t x, int32_t y, int32_t c)
    {
        const engine::Layer& l = engine::layers[slot];
        return l.pixels[(static_cast<size_t>(y) * l.width + x) * 4 + c];
    }
    // Copies the pixels out, so the result stays valid when an operation replaces the layer's
    // block.
    static std::vector<uint16_t> Copy(int32_t slot)
    {
        const engine::Layer& l = engine::layers[slot];
        return {l.pixels, l.pixels + static_cast<size_t>(l.width) * l.height * 4};
    }
};

TEST_F(GeometryTest, UnknownFilterNameChangesNothing)
{
    MakeCanvas(10, 8);
    const auto before = Copy(3);
    TAV_IPLResize(20, 16, "bilinear");
    EXPECT_EQ(engine::layers[3].width, 10);
    EXPECT_EQ(Copy(3), before);
}

// A flat picture stays flat only if the weights for each output pixel add up to one, edges
// included. The three target sizes cover enlarging, reducing and keeping the size.
TEST_F(GeometryTest, EveryFilterKeepsAFlatPictureFlat)
{
    std::vector<uint8_t> flat(9 * 7 * 4, 0);
    for (size_t i = 0; i < flat.size(); i += 4) {
        flat[i] = 200;
        flat[i + 1] = 10;
        flat[i + 2] = 99;
        flat[i + 3] = 255;
    }
    for (int32_t filter = 0; filter < bindings::kFilterCount; ++filter)
        for (auto [dw, dh] : {std::pair{20, 15}, std::pair{4, 3}, std::pair{9, 7}}) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << " to " << dw << " x " << dh);
            // Prefilled with 1, which is none of the expected values, so an output byte that was
            // never written fails the test.
            std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 4, 1);
            ASSERT_EQ(bindings::IS3ResizeFilterImage(flat.data(), 9, 7, 36, out.data(), dw, dh, dw * 4, 4, filter), 1);
            for (size_t i = 0; i < out.size(); i += 4) {
                ASSERT_EQ(out[i], 200);
                ASSERT_EQ(out[i + 1], 10);
                ASSERT_EQ(out[i + 2], 99);
                ASSERT_EQ(out[i + 3], 255);
            }
        }
}

// The offset is (new - old) / 2 rounded towards zero: 101 gives 1 / 2 = 0, 102 gives 1 and 98
// gives -2 / 2 = -1. A negative offset means the old picture is cut at the top and left.
TEST_F(GeometryTest, ResizePageCentresByTruncatedHalf)
{
    struct Case { int32_t side, wantOffset; };
    for (const Case& c : {Case{101, 0}, Case{102, 1}, Case{98, -1}}) {
        SCOPED_TRACE(c.side);
        MakeCanvas(100, 100);
        const uint16_t marker = Channel(3, 50, 40, 0);
        TAV_IPLResizePage(c.side, c.side, "MC");
        ASSERT_EQ(engine::layers[3].width, c.side);
        EXPECT_EQ(Channel(3, 50 + c.wantOffset, 40 + c.wantOffset, 0), marker);
        TAV_DeleteImage();
    }
}

TEST_F(GeometryTest, ResizePagePlacesTheOldPictureByEachAnchor)
{
    // 6 x 4 onto 11 x 9: the page grows by 5 each way; centred offsets are 5 / 2 = 2.
    struct Case {
        const char* anchor;
        int32_t x, y;
    };
    const Case cases[] = {{"TL", 0, 0}, {"TC", 2, 0}, {"TR", 5, 0}, {"ML", 0, 2}, {"MC", 2, 2},
                          {"MR", 5, 2}, {"BL", 0, 5}, {"BC", 2, 5}, {"BR", 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        MakeCanvas(6, 4);
        TAV_IPLResizePage(11, 9, c.anchor);
        ASSERT_EQ(engine::layers[3].width, 11);
        int32_t opaque = 0;
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 11; ++x)
                opaque += Channel(3, x, y, 3) != 0;
        // 24 is 6 x 4: the old picture is there in full, and the added area is transparent on this
        // layer.
        EXPECT_EQ(opaque, 24);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                ASSERT_EQ(Channel(3, c.x + x, c.y + y, 0), (y * 6 + x) << 8) << x << "," << y;
                ASSERT_EQ(Channel(3, c.x + x, c.y + y, 3), 0xFF00) << x << "," << y;
            }
        TAV_DeleteImage();
    }
}

TEST_F(GeometryTest, GrownPageBorderIsWhiteOnBackgroundOnly)
{
    MakeCanvas(6, 4);
    TAV_IPLResizePage(10, 8, "TL");
    // (9, 7) lies in the added border, while (5, 3) below is the last pixel of the old picture and
    // must keep its blue of 7.
    EXPECT_EQ(Channel(1, 9, 7, 0), 0xFF00);
    EXPECT_EQ(Channel(1, 9, 7, 3), 0xFF00);
    EXPECT_EQ(Channel(3, 9, 7, 3), 0);
    EXPECT_EQ(Channel(3, 5, 3, 2), 7 << 8);
}

TEST_F(GeometryTest, QuarterTurnsRoundTrip)
{
    MakeCanvas(5, 3);
    const auto before = Copy(3);
    TAV_IPLRotateLeft();
    ASSERT_EQ(engine::layers[3].width, 3);
    ASSERT_EQ(engine::layers[3].height, 5);
    // Turning left puts the top-right pixel at the top-left.
    EXPECT_EQ(Channel(3, 0, 0, 0), 4 << 8);
    // The canvas is given the turned sides, 3 x 5, before turning back.
    TAV_NewSize(nullptr, 3, 5, 16, 0);
    TAV_IPLRotateRight();
    EXPECT_EQ(Copy(3), before);
}

TEST_F(GeometryTest, CropKeepsHalfOpenRectangleAndSkipsEmptySlots)
{
    MakeCanvas(8, 6);
    // Right and bottom are exclusive: 6 - 2 = 4 columns and 4 - 1 = 3 rows remain. The new origin
    // is old pixel (2, 1), index 10.
    TAV_IPLCrop(2, 1, 6, 4);
    EXPECT_EQ(engine::layers[3].width, 4);
    EXPECT_EQ(engine::layers[3].height, 3);
    EXPECT_EQ(Channel(3, 0, 0, 0), (1 * 8 + 2) << 8);
    EXPECT_EQ(engine::layers[2].pixels, nullptr);
    EXPECT_EQ(engine::layers[4].pixels, nullptr);
}

TEST_F(GeometryTest, SeamCarvingKeepsTheDetailedStripe)
{
    // Flat grey with a checkered stripe at columns 6..7: narrowing by 4 removes flat columns only.
    const int32_t w = 12, h = 6;
    std::vector<uint8_t> src(static_cast<size_t>(w) * h * 4, 128), dst(static_cast<size_t>(w - 4) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 6; x < 8; ++x)
            for (int32_t c = 0; c < 3; ++c)
                src[(static_cast<size_t>(y) * w + x) * 4 + c] = (x + y) % 2 ? 255 : 0;
    // Ten flat columns lose four, leaving 6 + 2 = 8. Each source row has one 0 and one 255 in the
    // stripe, so a count of 2 per row shows that no seam went through it.
    ASSERT_EQ(bindings::ISE40_SeamCarve(src.data(), w, h, 4, w * 4, dst.data(), (w - 4) * 4, -4, 1000, 1, nullptr), 1);
    for (int32_t y = 0; y < h; ++y) {
        int32_t extremes = 0;
        for (int32_t x = 0; x < w - 4; ++x) {
            const uint8_t v = dst[(static_cast<size_t>(y) * (w - 4) + x) * 4];
            extremes += v == 0 || v == 255;
        }
        EXPECT_EQ(extremes, 2) << "row " << y;
    }
    // Widening is checked only for its return value, not for its pixels.
    std::vector<uint8_t> wide(static_cast<size_t>(w + 3) * h * 4);
    EXPECT_EQ(bindings::ISE40_SeamCarve(src.data(), w, h, 4, w * 4, wide.data(), (w + 3) * 4, 3, 1000, 1, nullptr), 1);
}

TEST_F(GeometryTest, SizesNoCanvasCanTakeChangeNothing)
{
    MakeCanvas(8, 6);
    const std::vector<uint16_t> before = Copy(3);
    constexpr int32_t kTooWide = engine::kMaxCanvasSide + 1;
    // The four refused calls run on one canvas, so the checks at the end cover them together.
    // INT32_MIN would overflow in a plain size subtraction, so the range has to be checked before
    // any offset is computed.
    TAV_IPLResize(kTooWide, 6, "Box");
    TAV_IPLResizePage(8, kTooWide, "TL");
    TAV_IPLSeamCarvingRGBA(kTooWide, 6, 0);
    TAV_IPLResizePage(INT32_MIN, INT32_MIN, "BR");
    EXPECT_EQ(engine::layers[3].width, 8);
    EXPECT_EQ(engine::layers[3].height, 6);
    EXPECT_EQ(Copy(3), before);
}

} // namespace
