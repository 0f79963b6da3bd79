/*
 * Checks the sharpen, saturation and blur exports on tiny images whose results can be worked out
 * by hand. The sharpen filter is also run twice on pseudo-random images, with its fast path on and
 * off, and both outputs must agree. The exports return 1 on success and 0 when they refuse their
 * arguments, for example when source and destination overlap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bindings/is3_enhance.h"

namespace {

using namespace tav::bindings;

TEST(SharpenImage, AmplifiesTheDifferenceFromTheMean)
{
    // 3 x 3, centre 100 among 50s: every window holds the centre once, S = 500 around any other pixel.
    const std::vector<uint8_t> in = {50, 50, 50, 50, 100, 50, 50, 50, 50};
    // The correction is truncated towards zero before it is added. At level 10 the outer pixels
    // get -500 / 90 = -5.55, cut to -5, hence 45 and not 44. Level 100 gives 544 and -5, which
    // clamp to 255 and 0.
    struct Case {
        int32_t level;
        uint8_t centre, other;
    };
    // centre 100 + (900 - 500) x level / 90; others 50 + (450 - 500) x level / 90, truncated.
    for (const Case& c : {Case{10, 144, 45}, Case{0, 100, 50}, Case{100, 255, 0}, Case{-9, 60, 55}}) {
        SCOPED_TRACE(c.level);
        std::vector<uint8_t> out(9, 0);
        ASSERT_EQ(IS3SharpenImage(in.data(), 3, 3, 1, 3, out.data(), 3, c.level, 1), 1);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(out[i], i == 4 ? c.centre : c.other) << i;
    }
    // Channels outside the mask are copied; a destination over the source is refused.
    std::vector<uint8_t> two(18), out(18, 0);
    for (int i = 0; i < 9; ++i)
        two[2 * i] = two[2 * i + 1] = in[i];
    // Mask 1 selects channel 0, so byte 8 (pixel 4, channel 0) is sharpened and byte 9 keeps its
    // 100.
    ASSERT_EQ(IS3SharpenImage(two.data(), 3, 3, 2, 6, out.data(), 6, 10, 1), 1);
    EXPECT_EQ(out[8], 144);
    EXPECT_EQ(out[9], 100);
    EXPECT_EQ(IS3SharpenImage(two.data(), 3, 3, 2, 6, two.data(), 6, 10, 1), 0);
}

TEST(SharpenImage, ColumnSumsMatchTheNineTermSums)
{
    struct Case {
        int32_t width, height, bytesPerPixel, level, mask;
    };
    for (const Case& c : {Case{17, 9, 3, 5, 7}, Case{1, 1, 4, 50, 15}, Case{2, 5, 1, -30, 1}, Case{31, 2, 4, 100, 5}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bytesPerPixel);
        // Three spare bytes a row make the stride differ from the row's pixel bytes. Both outputs
        // start at zero, so the final comparison covers the padding as well.
        const int32_t stride = c.width * c.bytesPerPixel + 3;
        std::vector<uint8_t> in(size_t(stride) * c.height), fast(in.size()), reference(in.size());
        uint32_t seed = 99;
        for (uint8_t& v : in)
            v = uint8_t((seed = seed * 214013 + 2531011) >> 16);
        sharpenFastPath = true;
        ASSERT_EQ(IS3SharpenImage(in.data(), c.width, c.height, c.bytesPerPixel, stride, fast.data(), stride, c.level,
                                  c.mask), 1);
        sharpenFastPath = false;
        ASSERT_EQ(IS3SharpenImage(in.data(), c.width, c.height, c.bytesPerPixel, stride, reference.data(), stride,
                                  c.level, c.mask), 1);
        // The switch is global, so it is turned on again for whatever runs next.
        sharpenFastPath = true;
        EXPECT_EQ(fast, reference);
    }
}

TEST(ModifyImageSaturation, ScalesTheDistanceFromGrey)
{
    // (200, 100, 100): grey L = 59.8 + 58.7 + 11.4 = 129.9.
    struct Case {
        double factor;
        uint8_t r, g, b;
    };
    // Each channel becomes L + factor x (v - L), rounded and clamped. Factor 2 gives 129.9 + 2 x
    // 70.1 = 270.1, stored as 255, and 129.9 - 2 x 29.9 = 70.1, stored as 70. The fourth byte has
    // to stay 33.
    for (const Case& c : {Case{1, 200, 100, 100}, Case{0, 130, 130, 130}, Case{2, 255, 70, 70},
                          Case{-1, 60, 160, 160}}) {
        SCOPED_TRACE(c.factor);
        std::vector<uint8_t> px = {200, 100, 100, 33};
        ASSERT_EQ(IS3ModifyImageSaturation(px.data(), 1, 1, 4, 4, c.factor), 1);
        EXPECT_EQ(px, (std::vector<uint8_t>{c.r, c.g, c.b, 33}));
    }
    std::vector<uint8_t> px = {200, 100, 100, 33};
    // One byte per pixel, a NaN factor and a null image are each refused.
    EXPECT_EQ(IS3ModifyImageSaturation(px.data(), 1, 1, 1, 1, 2.0), 0);
    EXPECT_EQ(IS3ModifyImageSaturation(px.data(), 1, 1, 4, 4, std::nan("")), 0);
    EXPECT_EQ(IS3ModifyImageSaturation(nullptr, 1, 1, 4, 4, 1.0), 0);
}

TEST(ISE3BlurImage, LargeRadiiChannelsAndOverlap)
{
    // Radius 1000 is limited to 5: every 11 x 11 window of the 5 x 1 row holds the 255 once.
    const std::vector<uint8_t> in = {0, 0, 255, 0, 0};
    std::vector<uint8_t> out(5, 9);
    ASSERT_EQ(ISE3BlurImage(in.data(), 5, 1, out.data(), 1, 5, 5, 1000, 1.0, 1), 1);
    // Eleven window rows hold the 255 once each, so the sum is 2805, and 2805 / 121 truncates to
    // 23.
    EXPECT_EQ(out, (std::vector<uint8_t>(5, 255 * 11 / 121)));
    ASSERT_EQ(ISE3BlurImage(in.data(), 5, 1, out.data(), 1, 5, 5, 1, 1.0, 0), 1);
    EXPECT_EQ(out, in); // no channel selected
    std::vector<uint8_t> same = in;
    EXPECT_EQ(ISE3BlurImage(same.data(), 5, 1, same.data(), 1, 5, 5, 1, 1.0, 1), 0);
}

} // namespace
