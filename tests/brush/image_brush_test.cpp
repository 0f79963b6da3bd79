/*
 * Checks the image brush by loading generated RGBA pictures and comparing single channels with
 * values worked out by hand. Loaded pictures land in global brush state as 8-bit values shifted
 * left by 8, and the copy calls then move them into the blend buffer, whose rows are
 * brushRowStride elements apart while the pictures are tightly packed. Since that state outlives a
 * test, the fixture clears it before each one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "brush/brush_state.h"
#include "brush/image_brush.h"
#include "engine/canvas.h"
#include "test_fixture.h"

namespace {

using namespace tav;
using namespace tav::brush;

class ImageBrush : public test::CanvasTest {
protected:
    void SetUp() override
    {
        // The base setup comes first so that nothing it does can replace the values set below.
        CanvasTest::SetUp();
        brushState.size = 8;
        imageBrush = {};
        imageBrushStrip = {};
        sizedImageBrush = {};
    }
    static std::vector<uint8_t> Picture(int32_t w, int32_t h)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        // Neighbouring bytes differ by 7 modulo 256, so a read that is off by one channel gives a
        // different value.
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<uint8_t>(i * 7);
        return rgba;
    }
};

TEST_F(ImageBrush, PicturesLargerThanTheBrushAreaAreRefused)
{
    const auto ok = Picture(test::kBrushArea, 4), big = Picture(test::kBrushArea + 1, 4);
    TAV_LoadImageBrushFromRGBA32(ok.data(), test::kBrushArea, 4);
    ASSERT_EQ(imageBrush.width, test::kBrushArea);
    TAV_LoadImageBrushFromRGBA32(big.data(), test::kBrushArea + 1, 4);
    EXPECT_EQ(imageBrush.width, test::kBrushArea);
    EXPECT_EQ(imageBrush.pixels[5], ok[5] << 8);
    // A null picture must leave the loaded brush alone; the width stays kBrushArea and does not
    // become 4.
    TAV_LoadImageBrushFromRGBA32(nullptr, 4, 4);
    EXPECT_EQ(imageBrush.width, test::kBrushArea);
}

TEST_F(ImageBrush, CopyIntoBlendBufferByAmount)
{
    const auto rgba = Picture(8, 8);
    TAV_LoadImageBrushFromRGBA32(rgba.data(), 8, 8); // width equals size: copied unchanged
    for (size_t i = 0; i < blendBuffer.count; ++i)
        blendBuffer[i] = 1000;
    // Amount 0 replaces the old 1000 exactly: byte 1 is 7, giving 7 << 8 = 1792.
    TAV_CopyFromImageBrush(0);
    EXPECT_EQ(blendBuffer[1], rgba[1] << 8);
    const size_t row = static_cast<size_t>(engine::brushRowStride);
    EXPECT_EQ(blendBuffer[row + 2], rgba[8 * 4 + 2] << 8);
    // Amount 100 keeps the buffer, but the >> 8 after weighting by 255 loses a little: 1792
    // becomes 1785.
    TAV_CopyFromImageBrush(100); // d = 255
    const uint32_t sized = rgba[1] << 8;
    EXPECT_EQ(blendBuffer[1], (255 * (rgba[1] << 8) + sized * 0) >> 8);
    // Amounts past either end act as that end: 101 as 100 (d = 255), -5 and the most negative as 0.
    for (int32_t amount : {101, INT32_MAX}) {
        SCOPED_TRACE(amount);
        // Each copy alters the buffer, so it is refilled to keep the loss from adding up; 1000
        // gives 996 on every pass.
        blendBuffer[1] = 1000;
        TAV_CopyFromImageBrush(amount);
        EXPECT_EQ(blendBuffer[1], (255 * 1000 + sized * 0) >> 8);
    }
    for (int32_t amount : {-5, INT32_MIN}) {
        SCOPED_TRACE(amount);
        blendBuffer[1] = 1000;
        TAV_CopyFromImageBrush(amount);
        EXPECT_EQ(blendBuffer[1], sized);
    }
}

TEST_F(ImageBrush, StripFramesAndColouring)
{
    // A strip of 8 frames of 2 x 2 via a saved PNG.
    std::vector<uint8_t> strip(16 * 2 * 4, 0);
    for (int32_t x = 0; x < 16; ++x)
        for (int32_t y = 0; y < 2; ++y) {
            // Red encodes the frame number times 10, so frame 4 reads 40.
            strip[(y * 16 + x) * 4 + 0] = static_cast<uint8_t>(x / 2 * 10);
            strip[(y * 16 + x) * 4 + 3] = 255;
        }
    const std::string path = test::ScratchPath("strip.png");
    TAV_LoadImageBrushFromRGBA32(strip.data(), 16, 2);
    TAV_SaveImageBrush(path.c_str());
    TAV_LoadImageBrushArray(path.c_str());
    ASSERT_EQ(imageBrushStrip.width, 16);
    ASSERT_EQ(imageBrush.width, 2);
    // 16 / 2 = 8 frames, and 0.5 x 8 picks frame 4.
    TAV_CopyFromImageBrushArray(0.5f);
    EXPECT_EQ(imageBrush.pixels[0], 40 << 8); // frame 4
    // Every float names a frame inside the strip: past the end the last, below it or NaN the first.
    struct Case {
        float t;
        int frame;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 0.99 x 8 = 7.92 drops to 7, while 1.0 gives 8 and must be held at 7. Converting an
    // out-of-range float or NaN to an integer is undefined, so the limit has to apply before the
    // conversion.
    for (const Case& c : {Case{1.0f, 7}, Case{0.99f, 7}, Case{0.2f, 1}, Case{1e30f, 7}, Case{inf, 7},
                          Case{std::numeric_limits<float>::max(), 7}, Case{-inf, 0}, Case{-1e30f, 0},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{-0.5f, 0}}) {
        SCOPED_TRACE(c.t);
        // No frame yields 1, so a call that copies nothing cannot pass on the previous case's
        // result.
        imageBrush.pixels[0] = 1;
        TAV_CopyFromImageBrushArray(c.t);
        EXPECT_EQ(imageBrush.pixels[0], c.frame * 10 << 8);
    }
    TAV_ColorImageBrush(1, 2, 3);
    // Colouring widens 8 bits by multiplying by 257, where loading shifts and would give 256.
    EXPECT_EQ(imageBrush.pixels[0], 257);
    EXPECT_EQ(imageBrush.pixels[3], 255 << 8); // alpha kept
    std::remove(path.c_str());
}

TEST_F(ImageBrush, RotationTurnsColourAndAlpha)
{
    // Matches the 4 x 4 picture, so the indexes below can use rows of 4 pixels.
    brushState.size = 4;
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    for (int32_t y = 0; y < 4; ++y) { // opaque red left column
        rgba[(y * 4) * 4 + 0] = 255;
        rgba[(y * 4) * 4 + 3] = 255;
    }
    TAV_LoadImageBrushFromRGBA32(rgba.data(), 4, 4);
    TAV_SizeImageBrush();
    TAV_RotateImageBrush(180);
    ASSERT_EQ(rotationReady, 1);
    // Index is (y * 4 + x) * 4 + channel, here alpha at x = 3, y = 1.
    EXPECT_GT(rotationResult[(1 * 4 + 3) * 4 + 3], 200); // the column moved to the right
    EXPECT_LT(rotationResult[(1 * 4 + 0) * 4 + 3], 50);
    TAV_CopyFromImageBrushRotate(0);
    EXPECT_EQ(blendBuffer[static_cast<size_t>(engine::brushRowStride) + 3 * 4 + 3], rotationResult[(1 * 4 + 3) * 4 + 3] * 256);
    // INT32_MIN = -5965233 x 360 + 232: the same position as 232, turned by 360 - 232 = 128.
    TAV_RotateImageBrush(232);
    // Copied because the next rotation overwrites rotationResult. The match also requires each
    // turn to start from the sized picture, not from the last result.
    const std::vector<uint8_t> turned(rotationResult.data, rotationResult.data + rotationResult.count);
    TAV_RotateImageBrush(INT32_MIN);
    EXPECT_EQ(std::vector<uint8_t>(rotationResult.data, rotationResult.data + rotationResult.count), turned);
}

} // namespace
