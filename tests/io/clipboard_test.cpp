#include "bindings/imaging_library.h"
#include "engine/layers.h"
#include "io/files.h"
#include "mask/mask.h"
#include "platform/platform.h"
#include "tavwork.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace tav;
constexpr int32_t W = 240, H = 160;

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TAV_CreateImage(nullptr, W, H, 8, 0);
        TAV_CreateLayer(2, W, H);
        TAV_SetLayer(2);
        TAV_EnableMask(0);
    }
    void TearDown() override { TAV_DeleteImage(); }
    // Puts a w x h picture on the clipboard: red with the column index in green.
    static void PutPicture(int32_t w, int32_t h)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = 250;
                p[1] = static_cast<uint8_t>(x);
                p[2] = 0;
                p[3] = 255;
            }
        TAV_RGBA32ToClipboardRect(rgba.data(), 0, 0, w, h);
    }
    static uint16_t Px(int32_t x, int32_t y, int32_t c) { return engine::layers[2].pixels[(y * W + x) * 4 + c]; }
};

TEST_F(ClipboardTest, CopyFoldsTheMaskIntoAlpha)
{
    TAV_Clear(10, 20, 30, 255);
    TAV_EnableMask(1);
    mask::maskPlane[5] = 0; // pixel (5, 0) protected
    TAV_ToClipboard();
    std::vector<uint8_t> dib;
    ASSERT_TRUE(platform::GetClipboardDib(dib));
    ASSERT_EQ(bindings::IS3DIBWidth(dib.data(), dib.size()), W);
    std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4);
    // Read the DIB's own alpha bytes: bottom-up BGRA after the 40-byte header.
    const uint8_t* topRow = dib.data() + 40 + static_cast<size_t>(H - 1) * W * 4;
    EXPECT_EQ(topRow[5 * 4 + 3], 0);
    EXPECT_EQ(topRow[6 * 4 + 3], 255);
    EXPECT_EQ(topRow[6 * 4 + 2], 10); // red in byte 2
    EXPECT_EQ(TAV_FromClipboard(), 1);
    EXPECT_EQ(TAV_GetNewRGBAWidth(), W);
}

TEST_F(ClipboardTest, PasteIntoPlacesTopLeftAndPassesThroughEightBits)
{
    PutPicture(4, 3);
    EXPECT_EQ(TAV_FromClipboardInto(10, 20, 0), 1);
    EXPECT_EQ(Px(10, 20, 0), 250 << 8);
    EXPECT_EQ(Px(13, 22, 1), 3 << 8);
    EXPECT_EQ(Px(14, 20, 3), 0);
    EXPECT_FALSE(io::NewRGBA.pixels); // imported picture deleted
}

TEST_F(ClipboardTest, LongerSideScalingCentresAndReportsZero)
{
    PutPicture(400, 100);
    EXPECT_EQ(TAV_FromClipboardIntoEX2(100, 100, 200, 360, 1, 0), 0);
    // 200 x 50 centred on (100, 100): top-left (0, 75).
    EXPECT_EQ(Px(0, 75, 3), 0xFF00);
    EXPECT_EQ(Px(199, 124, 3), 0xFF00);
    EXPECT_EQ(Px(0, 74, 3), 0);
    EXPECT_EQ(Px(200, 75, 3), 0);
}

TEST_F(ClipboardTest, PastePartlyOutsideIsClippedAndWhollyOutsideDoesNothing)
{
    PutPicture(100, 10);
    TAV_FromClipboardIntoEX2(-50, 0, 100, 0, 0, 0);
    EXPECT_EQ(Px(0, 0, 1), 50 << 8); // the 50 left columns are gone
    EXPECT_EQ(Px(50, 0, 3), 0);
    TAV_Clear(0, 0, 0, 0);
    PutPicture(100, 10);
    TAV_FromClipboardIntoEX2(W + 5, 0, 100, 0, 0, 0);
    for (int32_t x = 0; x < W; ++x)
        ASSERT_EQ(Px(x, 0, 3), 0);
}

TEST_F(ClipboardTest, ScaleFactorPasteAndRotation)
{
    PutPicture(20, 10);
    EXPECT_EQ(TAV_FromClipboardIntoEX(0, 0, 2.0f, 0, 0, 1), 0);
    EXPECT_EQ(Px(39, 19, 3), 0xFF00);
    EXPECT_EQ(Px(40, 0, 3), 0);
    TAV_Clear(0, 0, 0, 0);
    PutPicture(20, 10);
    TAV_FromClipboardIntoEX2(0, 0, 20, 90, 0, 0); // a quarter turn: 10 x 20
    EXPECT_EQ(Px(9, 19, 3), 0xFF00);
    EXPECT_EQ(Px(12, 2, 3), 0);
}

TEST_F(ClipboardTest, ScaledSidesTruncateTheExactProduct)
{
    // 7 x 3 to a longer side of 31: f = 31 / 7, sides trunc(31 / 7 x 7) = 31 and trunc(31 / 7 x 3) = 13.
    PutPicture(7, 3);
    TAV_FromClipboardIntoEX2(0, 0, 31, 0, 0, 0);
    EXPECT_EQ(Px(30, 12, 3), 0xFF00);
    EXPECT_EQ(Px(31, 0, 3), 0);
    EXPECT_EQ(Px(0, 13, 3), 0);
    // A factor of 0.04f (0.0399999991) on a 50 x 25 picture: trunc(1.99999996) = 1, trunc(0.99999998) -> 1.
    TAV_Clear(0, 0, 0, 0);
    PutPicture(50, 25);
    TAV_FromClipboardIntoEX(0, 0, 0.04f, 0, 0, 0);
    EXPECT_EQ(Px(0, 0, 3), 0xFF00);
    EXPECT_EQ(Px(1, 0, 3), 0);
    EXPECT_EQ(Px(0, 1, 3), 0);
}

TEST_F(ClipboardTest, RectCopyCutsTheRectangleClippedToTheCanvas)
{
    TAV_Clear(10, 20, 30, 255);
    struct Case {
        int32_t left, top, right, bottom, wantWidth, wantHeight;
    };
    // Corners in either order; the part outside the canvas is cut off before anything is made, so
    // corners at the ends of int32 cost no more than the canvas itself.
    for (const Case& c : {Case{7, 9, 2, 4, 5, 5}, Case{-3, 150, 4, 170, 4, 10}, Case{INT32_MIN, 0, INT32_MAX, 1, W, 1},
                          Case{0, INT32_MAX, 1, -2, 1, H}, Case{69, 8, 25, 16777216, 44, H - 8}}) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom);
        TAV_ToClipboardRect(c.left, c.top, c.right, c.bottom);
        ASSERT_EQ(TAV_FromClipboard(), 1);
        EXPECT_EQ(TAV_GetNewRGBAWidth(), c.wantWidth);
        EXPECT_EQ(TAV_GetNewRGBAHeight(), c.wantHeight);
        EXPECT_EQ(io::NewRGBA.pixels.data[0], 10);
        EXPECT_EQ(io::NewRGBA.pixels.data[(c.wantWidth * c.wantHeight - 1) * 4 + 3], 255);
    }
    // Wholly outside the canvas (or empty) nothing is copied: the clipboard keeps its picture.
    for (const Case& c : {Case{W, 0, W + 5, 5, 0, 0}, Case{-9, -9, 0, 0, 0, 0}, Case{3, 3, 3, 9, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom);
        TAV_ToClipboardRect(c.left, c.top, c.right, c.bottom);
        ASSERT_EQ(TAV_FromClipboard(), 1);
        EXPECT_EQ(TAV_GetNewRGBAWidth(), 44);
    }
    TAV_DeleteNewRGBA();
}

TEST_F(ClipboardTest, WithoutACanvasLayerNothingIsCopied)
{
    // The current slot emptied, or a current layer smaller than the canvas: no picture to copy, so
    // the clipboard keeps the earlier one rather than receiving leftover memory.
    for (int32_t emptied : {1, 0}) {
        SCOPED_TRACE(emptied);
        PutPicture(3, 2);
        if (emptied)
            TAV_DeleteLayer(2);
        else
            ASSERT_EQ(TAV_CreateLayer(2, 14, 10), 1);
        TAV_ToClipboard();
        TAV_ToClipboardRect(0, 0, 8, 8);
        ASSERT_EQ(TAV_FromClipboard(), 1);
        EXPECT_EQ(TAV_GetNewRGBAWidth(), 3);
        EXPECT_EQ(TAV_GetNewRGBAHeight(), 2);
        TAV_DeleteNewRGBA();
        ASSERT_EQ(TAV_CreateLayer(2, W, H), 1);
    }
    // A fresh canvas where no slot was ever made current (SetLayer on an empty slot does nothing).
    TAV_DeleteImage();
    TAV_CreateImage(nullptr, 14, 10, 8, 0);
    ASSERT_EQ(TAV_CreateLayer(2, 14, 10), 1);
    TAV_SetLayer(5);
    PutPicture(3, 2);
    TAV_ToClipboard();
    ASSERT_EQ(TAV_FromClipboard(), 1);
    EXPECT_EQ(TAV_GetNewRGBAWidth(), 3);
    TAV_DeleteNewRGBA();
}

TEST_F(ClipboardTest, UnreadableClipboardPlacesNothingEvenWithAnEarlierPicture)
{
    io::CreateNewRGBA(4, 3); // an earlier imported picture, opaque
    std::memset(io::NewRGBA.pixels.data, 255, 4 * 3 * 4);
    const uint8_t junk[8] = {};
    ASSERT_TRUE(platform::SetClipboardDib(junk, sizeof junk));
    EXPECT_EQ(TAV_FromClipboard(), 0);
    EXPECT_EQ(TAV_FromClipboardInto(10, 20, 0), 0);
    EXPECT_EQ(Px(10, 20, 3), 0);
    TAV_DeleteNewRGBA();
}

TEST_F(ClipboardTest, HostImageFarRightKeepsItsAlpha)
{
    // The mask rectangle's far corner (x + width - 1) would pass int32; nothing lies on the canvas.
    TAV_EnableMask(1);
    std::vector<uint8_t> image(4 * 2 * 4, 200);
    TAV_RGBA32ToClipboardRect(image.data(), INT32_MAX - 1, 0, 4, 2);
    ASSERT_EQ(TAV_FromClipboard(), 1);
    EXPECT_EQ(TAV_GetNewRGBAWidth(), 4);
    EXPECT_EQ(io::NewRGBA.pixels.data[1], 200);
    TAV_DeleteNewRGBA();
}

TEST_F(ClipboardTest, NoDisplayMeansNoCapture)
{
    unsetenv("DISPLAY");
    EXPECT_EQ(TAV_ScreenCapture(), 0);
    EXPECT_EQ(TAV_ScreenCaptureInto(), 0);
}

} // namespace
