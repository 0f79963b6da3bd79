/*
 * Checks scaling, greyscale conversion, red and blue swapping and overlays against small arrays
 * worked out by hand. Calls return non-zero on success and 0 when they refuse their arguments.
 * Several buffers have strides wider than their rows, with 0xEE in the gaps, so that a write
 * outside the pixels shows. The overlay tests get a fresh destination and source from their
 * fixture; the others build their own data.
 */
#include "bindings/imaging_library.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace tav::bindings;
using Bytes = std::vector<uint8_t>;

// A destination pixel d samples the source at (d + 0.5) * 2 / 4 - 0.5, so pixel 1 lies at 0.25 and
// gives 0.75 * 0 + 0.25 * 200 = 50.
TEST(IS3ResizeImage, EnlargesBilinearlyWithAlignedCentres)
{
    // 2 x 1 -> 4 x 1: source positions -0.25 (clamped to 0), 0.25, 0.75, 1.25 (clamped to 1).
    const Bytes row = {0, 200};
    Bytes out(4, 1);
    ASSERT_NE(IS3ResizeImage(row.data(), 2, 1, 2, out.data(), 4, 1, 4, 1, 0), 0);
    EXPECT_EQ(out, (Bytes{0, 50, 150, 200}));

    // 2 x 2 -> 4 x 4: pixel (1, 1) samples (0.25, 0.25), pixel (2, 1) samples (0.75, 0.25).
    const Bytes square = {0, 100, 100, 200};
    // The square rises by 100 per step in x and in y, so (0.25, 0.25) gives 25 + 25 = 50 and
    // (0.75, 0.25) gives 75 + 25 = 100.
    Bytes big(16, 1);
    ASSERT_NE(IS3ResizeImage(square.data(), 2, 2, 2, big.data(), 4, 4, 4, 1, 0), 0);
    EXPECT_EQ(big[0], 0);
    EXPECT_EQ(big[1 * 4 + 1], 50);
    EXPECT_EQ(big[1 * 4 + 2], 100);
    EXPECT_EQ(big[15], 200);
}

TEST(IS3ResizeImage, SameSizeIsAnExactCopyHonouringStrides)
{
    // The strides are 23 and 25 for 20 pixel bytes, so copying the picture as one block would
    // shift every row after the first.
    constexpr int32_t w = 5, h = 3, srcStride = w * 4 + 3, dstStride = w * 4 + 5;
    Bytes src(srcStride * h), dst(dstStride * h, 0xEE);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 37 + 11);
    ASSERT_NE(IS3ResizeImage(src.data(), w, h, srcStride, dst.data(), w, h, dstStride, 4, 0), 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t b = 0; b < w * 4; ++b)
            ASSERT_EQ(dst[y * dstStride + b], src[y * srcStride + b]) << y << "," << b;
        for (int32_t b = w * 4; b < dstStride; ++b)
            ASSERT_EQ(dst[y * dstStride + b], 0xEE) << "row gap written";
    }
}

// Each destination pixel is the mean of the source area it covers, with partly covered pixels
// weighted by their share. Destination 1 takes half of 90 and all of 150: (90 + 2 * 150) / 3 =
// 130.
TEST(IS3DecimateImage, AveragesExactAreas)
{
    // 3 -> 2 columns: destination 0 covers source 0 fully and half of 1: (2 x 30 + 90) / 3.
    const Bytes row = {30, 90, 150};
    Bytes out(2);
    ASSERT_NE(IS3DecimateImage(row.data(), 3, 1, 3, out.data(), 2, 1, 2, 1, 1), 0);
    EXPECT_EQ(out, (Bytes{50, 130}));

    // 4 x 2 -> 2 x 1: means 1.75, 0.5 (rounds up), 0.25.
    const Bytes block = {1, 2, 0, 1, 2, 2, 1, 0};
    // The left 2 x 2 block sums to 1 + 2 + 2 + 2 = 7 and the right one to 2, each divided by 4.
    Bytes two(2);
    ASSERT_NE(IS3DecimateImage(block.data(), 4, 2, 4, two.data(), 2, 1, 2, 1, 1), 0);
    EXPECT_EQ(two, (Bytes{2, 1}));
    const Bytes quarter = {0, 0, 0, 1};
    Bytes one(1);
    ASSERT_NE(IS3DecimateImage(quarter.data(), 2, 2, 2, one.data(), 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(one[0], 0);
}

// At uneven ratios the area weights are fractions that must still add up to one, or a flat 255
// would drift. The four channel values differ so that mixed-up channels show as well.
TEST(IS3DecimateImage, KeepsFlatImagesFlatAtUnevenRatios)
{
    struct Case {
        int32_t sw, sh, dw, dh;
    };
    // The last case widens 3 columns to 5 while it reduces 3 rows to 2, so both directions meet in
    // one call.
    for (const Case& c : {Case{7, 5, 3, 2}, Case{13, 11, 4, 9}, Case{3, 3, 5, 2}}) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        Bytes src(c.sw * c.sh * 4);
        for (size_t i = 0; i < src.size(); i += 4) {
            src[i] = 10;
            src[i + 1] = 128;
            src[i + 2] = 255;
            src[i + 3] = 77;
        }
        Bytes dst(c.dw * c.dh * 4);
        ASSERT_NE(IS3DecimateImage(src.data(), c.sw, c.sh, c.sw * 4, dst.data(), c.dw, c.dh, c.dw * 4, 4, 1),
                  0);
        for (size_t i = 0; i < dst.size(); i += 4)
            ASSERT_EQ((Bytes{dst[i], dst[i + 1], dst[i + 2], dst[i + 3]}), (Bytes{10, 128, 255, 77})) << i;
    }
}

TEST(IS3Resampling, RefusesUnusableImages)
{
    Bytes buf(64);
    struct Case {
        const uint8_t* src;
        int32_t sw, sh, stride, dw, bpp;
    };
    // One argument is wrong in each case: a null source, zero width, a stride of 7 for 8 row
    // bytes, zero destination width, zero bytes per pixel. Both functions must refuse them all.
    for (const Case& c :
         {Case{nullptr, 2, 2, 8, 2, 4}, Case{buf.data(), 0, 2, 8, 2, 4}, Case{buf.data(), 2, 2, 7, 2, 4},
          Case{buf.data(), 2, 2, 8, 0, 4}, Case{buf.data(), 2, 2, 8, 2, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << c.sw << " stride " << c.stride << " dw " << c.dw << " bpp " << c.bpp);
        EXPECT_EQ(IS3ResizeImage(c.src, c.sw, c.sh, c.stride, buf.data(), c.dw, 2, 8, c.bpp, 0), 0);
        EXPECT_EQ(IS3DecimateImage(c.src, c.sw, c.sh, c.stride, buf.data(), c.dw, 2, 8, c.bpp, 1), 0);
    }
}

TEST(IS3ImageToGrayScale8Bit, UsesRec601Luma)
{
    // Y = (299 R + 587 G + 114 B + 500) / 1000.
    const Bytes rgba = {255, 0,   0,   9, 0, 255, 0, 9,   0,  0,  255, 9,
                        255, 255, 255, 0, 0, 0,   0, 255, 10, 20, 30,  0};
    // Three grey pixels in a stride of 4 leave one gap byte per row. The last colour gives (2990 +
    // 11740 + 3420 + 500) / 1000 = 18, and the varied alpha values have no effect.
    Bytes grey(6 + 2, 0xEE);
    ASSERT_NE(IS3ImageToGrayScale8Bit(rgba.data(), 3, 2, 4, 12, grey.data(), 4), 0);
    EXPECT_EQ(grey, (Bytes{76, 150, 29, 0xEE, 255, 0, 18, 0xEE}));

    const Bytes rgb = {255, 0, 0, 0, 255, 0};
    Bytes two(2);
    ASSERT_NE(IS3ImageToGrayScale8Bit(rgb.data(), 2, 1, 3, 6, two.data(), 2), 0);
    EXPECT_EQ(two, (Bytes{76, 150}));
    // Two bytes per pixel cannot hold red, green and blue.
    EXPECT_EQ(IS3ImageToGrayScale8Bit(rgb.data(), 1, 1, 2, 2, two.data(), 1), 0);
}

TEST(IS3RGBAToBGRA, SwapsRedAndBlueOnly)
{
    // The picture is 1 pixel wide with a stride of 10, so bytes 5 to 8 are row gap although they
    // look like a pixel, and must not be swapped.
    Bytes px = {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 11, 12, 13, 14};
    ASSERT_NE(IS3RGBAToBGRA(px.data(), 1, 2, 10), 0);
    EXPECT_EQ(px, (Bytes{3, 2, 1, 4, 5, 6, 7, 8, 0xEE, 0xEE, 13, 12, 11, 14}));
}

// GoogleTest builds a new fixture for each test, so each starts with a 4 x 3 destination of 200
// and a 2 x 2 source of 100, both with four channels.
class OverlayTest : public ::testing::Test {
  protected:
    static constexpr int32_t kW = 4, kH = 3;
    Bytes dst = Bytes(kW * kH * 4, 200);
    Bytes src = Bytes(2 * 2 * 4, 100);
    uint8_t At(int32_t x, int32_t y, int32_t c = 0) const { return dst[(y * kW + x) * 4 + c]; }
};

TEST_F(OverlayTest, PlainCopyClipsToBothImages)
{
    struct Case {
        int32_t x, y;
        std::vector<std::pair<int, int>> covered;
    };
    // At (-1, -1) only source pixel (1, 1) lands, on (0, 0). The offsets 4 and -2 put the overlay
    // just past the right and left edges, which still succeeds but writes nothing.
    for (const Case& c : {Case{-1, -1, {{0, 0}}}, Case{3, 2, {{3, 2}}},
                          Case{1, 1, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}}, Case{4, 0, {}}, Case{-2, 0, {}}}) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y);
        // The previous case has drawn into the shared destination.
        std::fill(dst.begin(), dst.end(), 200);
        ASSERT_NE(IS3OverlayImage(dst.data(), kW, kH, 4, kW * 4, src.data(), 2, 2, 8, c.x, c.y, 1.0, 0), 0);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const bool inside = std::find(c.covered.begin(), c.covered.end(),
                                              std::pair<int, int>{x, y}) != c.covered.end();
                for (int32_t ch = 0; ch < 4; ++ch)
                    ASSERT_EQ(At(x, y, ch), inside ? 100 : 200) << x << "," << y;
            }
    }
}

// At opacity 0.5 the result is (100 + 200) / 2 = 150. Option 0 blends alpha like any other
// channel, and (2, 0) lies outside the 2 x 2 overlay.
TEST_F(OverlayTest, BlendsByOpacityAndSourceAlpha)
{
    ASSERT_NE(IS3OverlayImage(dst.data(), kW, kH, 4, kW * 4, src.data(), 2, 2, 8, 0, 0, 0.5, 0), 0);
    EXPECT_EQ(At(0, 0, 0), 150);
    EXPECT_EQ(At(0, 0, 3), 150);
    EXPECT_EQ(At(2, 0, 0), 200);

    // Option 1: source alpha 0 leaves the destination; alpha 255 at opacity 1 replaces colour and
    // makes the destination opaque.
    std::fill(dst.begin(), dst.end(), 200);
    // Odd indices are the right-hand column of the source, so (0, 0) meets a transparent pixel and
    // (1, 0) an opaque one.
    for (int32_t i = 0; i < 4; ++i)
        src[i * 4 + 3] = i % 2 ? 255 : 0;
    ASSERT_NE(IS3OverlayImage(dst.data(), kW, kH, 4, kW * 4, src.data(), 2, 2, 8, 0, 0, 1.0, 1), 0);
    EXPECT_EQ((Bytes{At(0, 0, 0), At(0, 0, 3)}), (Bytes{200, 200}));
    EXPECT_EQ((Bytes{At(1, 0, 0), At(1, 0, 3)}), (Bytes{100, 255}));
    EXPECT_EQ(IS3OverlayImage(dst.data(), kW, kH, 4, kW * 4, nullptr, 2, 2, 8, 0, 0, 1.0, 0), 0);
}

} // namespace
