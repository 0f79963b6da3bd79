// Conversions between host buffers, layer reads and single-pixel reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/merge.h"
#include "engine/pixels.h"
#include "test_fixture.h"
#include "undo/undo.h"

namespace {

using namespace tav;

// The checks below count on a canvas of 64 x 48: they use (63, 47) as the last pixel and treat
// column 64 and row 48 as outside.
constexpr int32_t kW = test::kCanvasWidth, kH = test::kCanvasHeight;

// A canvas-sized RGBA64 picture whose pixel (x, y) is (x << 8 | 1, y << 8 | 2, (x + y) << 8 | 3, 0xC0 << 8 | 4):
// every high byte tells where it came from and every low byte must be dropped.
std::vector<uint16_t> Pattern(int32_t w, int32_t h)
{
    std::vector<uint16_t> p(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Four samples per pixel, rows packed without padding, so the same index formula
            // serves the expected values in the tests.
            uint16_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
            // Masking with 0xFF makes coordinates above 255 wrap instead of spilling out of the
            // high byte. Pixel (9, 5) becomes 0x0901, 0x0502, 0x0E03, 0xC004.
            q[0] = static_cast<uint16_t>((x & 0xFF) << 8 | 1);
            q[1] = static_cast<uint16_t>((y & 0xFF) << 8 | 2);
            q[2] = static_cast<uint16_t>(((x + y) & 0xFF) << 8 | 3);
            q[3] = static_cast<uint16_t>(0xC0 << 8 | 4);
        }
    return p;
}

// Gives each test a fresh canvas whose slot 2 is selected and holds the pattern, so reads of the
// current layer and reads of slot 2 must agree with picture.
class PixelRead : public test::CanvasTest {
protected:
    // The base set-up has to run first, and the layer must exist before it is selected and filled.
    // The ASSERT ends the set-up early if slot 2 cannot be created.
    void SetUp() override
    {
        test::CanvasTest::SetUp();
        ASSERT_EQ(TAV_CreateLayer(2, kW, kH), 1);
        TAV_SetLayer(2);
        // The pitch is in bytes: four 16-bit samples make 8 per pixel.
        TAV_SetRGBA64Layer(picture.data(), kW * 8, 2);
    }
    // Built with the fixture object, which gtest constructs before it calls SetUp, so the data is
    // ready when the layer is filled.
    std::vector<uint16_t> picture = Pattern(kW, kH);
};

// Compares the row kernel with its plain reference on the same random bytes. The fixed seed keeps
// a failure repeatable.
TEST(PixelRowKernel, MatchesTheReferenceAtAnyAlignment)
{
    std::mt19937 random(7);
    // Room for the longest row, 1000 pixels of 8 bytes, even when reading starts one byte in.
    std::vector<uint8_t> source(8 * 1001 + 1);
    for (uint8_t& b : source)
        b = static_cast<uint8_t>(random());
    // Offset 1 puts the 16-bit samples on odd addresses, so the kernel may not count on aligned
    // input.
    for (size_t offset : {0, 1}) {
        // Zero pixels must leave the output untouched, while 1 and 7 exercise short rows and 1000
        // a long one.
        for (size_t n : {0, 1, 7, 1000}) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", " << n << " pixels");
            // Both outputs end in four spare 0xAA bytes, so a kernel that writes past its n pixels
            // differs from the reference there.
            std::vector<uint8_t> fast(4 * n + 4, 0xAA), reference(4 * n + 4, 0xAA);
            engine::RowRGBA64ToRGBA32(source.data() + offset, fast.data(), n);
            engine::RowRGBA64ToRGBA32Reference(source.data() + offset, reference.data(), n);
            EXPECT_EQ(fast, reference);
        }
    }
}

TEST_F(PixelRead, LayerReadsTakeHighBytes)
{
    std::vector<uint8_t> rgba(kW * kH * 4), rgb(kW * kH * 3), alpha(kW * kH * 3);
    // The return value checked here is the number of rows, not a success flag.
    EXPECT_EQ(TAV_GetRGBA32(rgba.data(), kW * 4), kH);
    TAV_GetRGB24(rgb.data(), kW * 3);
    TAV_GetRGB24FromAlpha(alpha.data(), kW * 3);
    // Pixel (9, 5) is index 5 x 64 + 9 = 329. Its high bytes are 9, 5, 9 + 5 = 14 and 0xC0; the
    // low bytes 1 to 4 must not show.
    const size_t i = 5 * kW + 9;
    EXPECT_EQ((std::array<uint8_t, 4>{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]}),
              (std::array<uint8_t, 4>{9, 5, 14, 0xC0}));
    EXPECT_EQ((std::array<uint8_t, 3>{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}), (std::array<uint8_t, 3>{9, 5, 14}));
    // The alpha form repeats the one alpha byte in all three channels.
    EXPECT_EQ((std::array<uint8_t, 3>{alpha[3 * i], alpha[3 * i + 1], alpha[3 * i + 2]}),
              (std::array<uint8_t, 3>{0xC0, 0xC0, 0xC0}));

    // The 64-bit read loses nothing, so here the low bytes must come back as well.
    std::vector<uint16_t> copy(kW * kH * 4);
    TAV_GetRGBA64Layer(copy.data(), kW * 8, 2);
    EXPECT_EQ(copy, picture);
}

TEST_F(PixelRead, RectangleCopyClipsToTheLayer)
{
    // A 4 x 3 rectangle at (-1, 46): only columns 0..2 of rows 46..47 exist.
    constexpr int32_t pitch = 5 * 8; // one spare pixel per row
    // 0xEEEE marks untouched samples. The pattern cannot produce it, since its low bytes are only
    // 1 to 4.
    std::vector<uint16_t> out(5 * 3 * 4, 0xEEEE);
    TAV_GetRGBA64LayerRect(out.data(), pitch, 2, -1, 46, 4, 3);
    // Rows are 5 pixels apart including the spare one. Output (x, y) stands for layer (x - 1, y +
    // 46), so at(3, 1) is column 2 of row 47.
    auto at = [&](int32_t x, int32_t y) { return &out[(y * 5 + x) * 4]; };
    EXPECT_EQ(at(0, 0)[0], 0xEEEE); // column -1
    EXPECT_EQ(at(1, 0)[0], picture[(46 * kW + 0) * 4]);
    EXPECT_EQ(at(3, 1)[1], picture[(47 * kW + 2) * 4 + 1]);
    EXPECT_EQ(at(1, 2)[0], 0xEEEE); // row 48
    EXPECT_EQ(at(4, 0)[0], 0xEEEE); // pitch padding
}

TEST_F(PixelRead, HostConversionsFollowPitchesAndOrigins)
{
    // Rectangle (3, 2) 4 x 2 of a picture whose rows are kW pixels apart.
    std::vector<uint8_t> rgba(4 * 2 * 4), rgb(4 * 2 * 3);
    // These two forms take the source row length in pixels (kW), unlike the pitched forms further
    // down, which take bytes (kW * 8).
    TAV_RGBA64RectToRGBA32(picture.data(), 3, 2, 4, 2, kW, 0, rgba.data());
    TAV_RGBA64RectToRGBA24(picture.data(), 3, 2, 4, 2, kW, 0, rgb.data());
    // Byte 20 starts output pixel 5, that is row 1, column 1 of the rectangle and (4, 3) in the
    // picture; blue is 4 + 3 = 7. In the 3-byte form the same pixel starts at byte 15.
    EXPECT_EQ((std::array<uint8_t, 4>{rgba[20], rgba[21], rgba[22], rgba[23]}), (std::array<uint8_t, 4>{4, 3, 7, 0xC0}));
    EXPECT_EQ((std::array<uint8_t, 3>{rgb[15], rgb[16], rgb[17]}), (std::array<uint8_t, 3>{4, 3, 7}));

    // Pitched forms start at the pointers; destination padding stays.
    std::vector<uint8_t> padded(3 * 20, 0x55);
    // The source pointer already stands on pixel (1, 1). The origin 7, 9 must not shift it
    // further: if it did, red in the check below would be 8 instead of 1.
    TAV_GetRGBA32FromRGBA64Rect(padded.data(), 20, picture.data() + (kW + 1) * 4, kW * 8, 7, 9, 4, 3);
    EXPECT_EQ(padded[20], 1);     // row 1 of the output = canvas row 2, column 1
    EXPECT_EQ(padded[21], 2);
    EXPECT_EQ(padded[16], 0x55);  // bytes 16..19 of each row are padding
    TAV_GetRGBA32FromRGBA64(padded.data(), 20, 4, 3, picture.data(), kW * 8);
    EXPECT_EQ(padded[40 + 12], 3); // row 2, pixel 3, red
    std::vector<uint8_t> whole(kW * kH * 3);
    TAV_GetRGB24FromRGBA64(whole.data(), kW * 3, picture.data(), kW * 8);
    // The last byte of the buffer: blue of pixel (63, 47), 110.
    EXPECT_EQ(whole[(47 * kW + 63) * 3 + 2], (47 + 63) & 0xFF);
}

TEST(PixelConvert, PackedRGBForms)
{
    const std::vector<uint8_t> rgba{10, 20, 31, 40, 1, 2, 3, 250};
    const std::vector<uint8_t> rgb{10, 20, 31, 255, 254, 0};
    std::vector<uint8_t> out3(6, 0), out4(8, 0x77);
    TAV_RGBAlphaToRGB(out3.data(), 2, 1, rgba.data());
    EXPECT_EQ(out3, (std::vector<uint8_t>{40, 40, 40, 250, 250, 250}));
    // Width and height are swapped against the call above; with packed rows only their product
    // matters to the result.
    TAV_RGBAToRGB(out3.data(), 1, 2, rgba.data());
    EXPECT_EQ(out3, (std::vector<uint8_t>{10, 20, 31, 1, 2, 3}));
    TAV_RGBToRGBAlpha(out4.data(), 2, 1, rgb.data());
    // Only the alpha bytes change and 0x77 stays in the colours. The expected alphas equal the
    // truncated mean: 61 / 3 gives 20 and 509 / 3 gives 169.
    EXPECT_EQ(out4, (std::vector<uint8_t>{0x77, 0x77, 0x77, 20, 0x77, 0x77, 0x77, 169}));
    // Overwrites the same buffer, so the 0x77 colour bytes must be replaced while the alphas come
    // out as before.
    TAV_RGBToRGBA(out4.data(), 2, 1, rgb.data());
    EXPECT_EQ(out4, (std::vector<uint8_t>{10, 20, 31, 20, 255, 254, 0, 169}));
}

TEST_F(PixelRead, FillsAndSetPixel)
{
    std::vector<uint8_t> rgb(kW * kH * 3, 0);
    // Channels arrive as 16-bit values and keep their high byte. Bits above the sixteenth are
    // dropped, so 0x1FFFF counts as 0xFFFF and stores 0xFF.
    TAV_SetPixelRGB24(rgb.data(), kW * 3, 63, 47, 0x12FF, 0x3400, 0x1FFFF);
    EXPECT_EQ((std::array<uint8_t, 3>{rgb[(47 * kW + 63) * 3], rgb[(47 * kW + 63) * 3 + 1], rgb[(47 * kW + 63) * 3 + 2]}),
              (std::array<uint8_t, 3>{0x12, 0x34, 0xFF}));
    // Points outside are ignored. Without the check, x = 64 would land on the first pixel of row 1
    // and y = -1 would write before the buffer. The count of one 0xFF, the blue set above, proves
    // that neither wrote inside it.
    TAV_SetPixelRGB24(rgb.data(), kW * 3, 64, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    TAV_SetPixelRGB24(rgb.data(), kW * 3, 0, -1, 0xFFFF, 0xFFFF, 0xFFFF);
    EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0xFF), 1);

    // One spare pixel after the canvas catches a fill that runs too far. The alpha 0x1DEF0 must be
    // cut to its low 16 bits.
    std::vector<uint16_t> big(kW * kH * 4 + 4, 0);
    TAV_ClearRGBA64(big.data(), kW * 8, 0x1234, 0x5678, 0x9ABC, 0x1DEF0);
    EXPECT_EQ(big[(kW * kH - 1) * 4 + 3], 0xDEF0);
    EXPECT_EQ(big[kW * kH * 4], 0); // just past the canvas
    std::vector<uint8_t> rgba(kW * kH * 4, 0);
    TAV_ClearRGBA32(rgba.data(), kW * 4, 1, 2, 3, 4);
    EXPECT_EQ(rgba[(kW * kH - 1) * 4 + 3], 4);
    // 3 x 2 pixels take 24 bytes; the 25th is a guard and must stay 0.
    std::vector<uint8_t> small(3 * 2 * 4 + 1, 0);
    TAV_ClearRGBA32Buf(small.data(), 3, 2, 9, 8, 7, 6);
    EXPECT_EQ(small[23], 6);
    EXPECT_EQ(small[24], 0);
}

TEST_F(PixelRead, SinglePixelFormsClampsAndOutsideValues)
{
    // Pixel (63, 47): red 63, green 47, blue 110, alpha 0xC0.
    const uint32_t rgbaLast = 63u << 24 | 47u << 16 | 110u << 8 | 0xC0;
    const uint32_t colourLast = 0xC0u << 24 | 63u << 16 | 47u << 8 | 110;
    EXPECT_EQ(static_cast<uint32_t>(TAV_GetRGBAAt(kW - 1, kH - 1, picture.data())), rgbaLast);
    // The RGBA reads clamp a coordinate to the nearest edge pixel, whereas the colour reads below
    // answer 0xFFFFFF outside the canvas.
    EXPECT_EQ(static_cast<uint32_t>(TAV_GetRGBAAt(kW, kH + 100, picture.data())), rgbaLast);
    EXPECT_EQ(static_cast<uint32_t>(TAV_GetRGBAAt(-5, -5, picture.data())), 0u << 24 | 0u << 16 | 0u << 8 | 0xC0);
    EXPECT_EQ(static_cast<uint32_t>(TAV_GetColorAt(kW - 1, kH - 1, picture.data())), colourLast);
    EXPECT_EQ(TAV_GetColorAt(kW, 0, picture.data()), 0xFFFFFF);
    EXPECT_EQ(TAV_GetColorAt(0, -1, picture.data()), 0xFFFFFF);
    // The null buffer is decided before the range: x is outside here, yet the answer is 0 and not
    // 0xFFFFFF.
    EXPECT_EQ(TAV_GetColorAt(kW, 0, nullptr), 0);
    EXPECT_EQ(TAV_GetRGBAAt(0, 0, nullptr), 0);

    // Reads the layer that SetUp selected, slot 2.
    EXPECT_EQ(static_cast<uint32_t>(TAV_GetColorAtSurface(kW - 1, kH - 1)), colourLast);
    EXPECT_EQ(static_cast<uint32_t>(TAV_GetRGBAAtLayer(kW + 1, kH - 1, 2)), rgbaLast);
    EXPECT_EQ(TAV_GetColorAtLayer(1, 1, 3), 0); // empty slot
    EXPECT_EQ(TAV_GetColorAtTrace(1, 1), 0);    // no trace layer
    // Slot 0 feeds the trace reads, so it may be created only after the check above that expects
    // no trace layer.
    ASSERT_EQ(TAV_CreateLayer(0, kW, kH), 1);
    TAV_SetRGBA64Layer(picture.data(), kW * 8, 0);
    EXPECT_EQ(static_cast<uint32_t>(TAV_GetRGBAAtTrace(kW - 1, kH - 1)), rgbaLast);

    // The under-layer reads take their pixels from this buffer, which is filled directly here; the
    // size is in bytes, two per sample.
    std::memcpy(undo::BackColour(), picture.data(), picture.size() * 2);
    EXPECT_EQ(static_cast<uint32_t>(TAV_GetColorAtUnderLayer(kW - 1, kH - 1)), colourLast);
    EXPECT_EQ(static_cast<uint32_t>(TAV_GetRGBAAtUnderLayer(kW * 2, kH * 2)), rgbaLast);
    EXPECT_EQ(TAV_GetColorAtHistory(kW - 1, kH - 1), 0); // no undo levels: no step
    EXPECT_EQ(TAV_GetColorAtMerged(kW, 0), 0xFFFFFF);

    // The single-channel reads return the full 16-bit sample, low byte included: 3 << 8 | 1 is
    // 769. Outside the canvas they give 0, neither clamping nor answering white.
    EXPECT_EQ(TAV_GetRed64(3, 4), 3 << 8 | 1);
    EXPECT_EQ(TAV_GetGreen64(3, 4), 4 << 8 | 2);
    EXPECT_EQ(TAV_GetBlue64(3, 4), 7 << 8 | 3);
    EXPECT_EQ(TAV_GetAlpha64(3, 4), 0xC004);
    EXPECT_EQ(TAV_GetRed64(kW, 4), 0);
    EXPECT_EQ(TAV_GetAlpha64(3, -1), 0);
}


TEST_F(PixelRead, HistoryAndMergedReads)
{
    EXPECT_EQ(TAV_GetColorAtHistory(1, 1), 0); // nothing recorded yet
    // Levels and memory are set before anything is saved, as the history read above returned 0
    // with nothing recorded.
    TAV_SetUndoLevels(5);
    TAV_SetUndoMB(64);
    // The back buffer is taken before the clear changes the layer, and the step is recorded after
    // it.
    TAV_SaveUndoBackBuffer(2);
    TAV_Clear(1, 2, 3, 4);
    TAV_SaveUndoBuffer(1, 0);
    ASSERT_EQ(TAV_CanUndo(), 1);
    // The expected colour is read from the undo buffer itself, which ties the history read to that
    // buffer instead of to a fixed value.
    const uint32_t back = engine::ColorAt(5, 6, reinterpret_cast<const uint8_t*>(undo::BackColour()));
    EXPECT_EQ(static_cast<uint32_t>(TAV_GetColorAtHistory(5, 6)), back);
    EXPECT_EQ(TAV_GetColorAtHistory(kW, 6), 0xFFFFFF);

    // The merged read is the merge's own pixel in the colour form.
    ASSERT_EQ(TAV_CreateLayer(1, kW, kH), 1);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_SetLayerOptions(2, 1, 0, 50, "Normal");
    uint16_t pixel[4] = {};
    // Merging a 1 x 1 rectangle gives the reference for pixel (7, 8); its high bytes are then
    // packed with alpha on top.
    engine::MergeRect(pixel, 7, 8, 1, 1);
    const uint32_t r = pixel[0] >> 8, g = pixel[1] >> 8, b = pixel[2] >> 8, a = pixel[3] >> 8;
    const uint32_t want = a << 24 | r << 16 | g << 8 | b;
    EXPECT_EQ(static_cast<uint32_t>(TAV_GetColorAtMerged(7, 8)), want);
    // Rules out a match in which both the merge and the read yielded nothing.
    EXPECT_NE(want, 0u);
    EXPECT_EQ(TAV_GetColorAtMerged(-1, 8), 0xFFFFFF);
}

} // namespace
