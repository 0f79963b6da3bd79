/*
 * Checks the 5-tap blur on small buffers whose results can be worked out by hand or compared with
 * another call. Each test builds its own pictures and shares nothing with the others. A non-zero
 * return means success; the last two arguments are the amount, where 0 gives back the source, and
 * a bit mask of the channels to blur.
 */
#include "bindings/imaging_library.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using tav::bindings::IS3BlurImage;

TEST(IS3BlurImage, SpreadsAnImpulseByBinomialWeightsAndKeepsFlatAreas)
{
    constexpr int32_t w = 9, h = 7;
    // The destination starts at 1, so the zero expected outside the reach must really have been
    // written.
    std::vector<uint8_t> src(w * h, 0), dst(w * h, 1);
    // Row 3, column 4 is the centre, far enough in that the borders play no part in the three
    // weighted pixels. They come out as 36, 24 and 16.
    src[3 * w + 4] = 255;
    ASSERT_NE(IS3BlurImage(src.data(), w, h, 1, w, dst.data(), w, 100, 1), 0);
    // Centre weight 6 x 6 / 256, one step right 6 x 4 / 256, diagonal 4 x 4 / 256 (rounded).
    EXPECT_EQ(dst[3 * w + 4], (36 * 255 + 128) >> 8);
    EXPECT_EQ(dst[3 * w + 5], (24 * 255 + 128) >> 8);
    EXPECT_EQ(dst[2 * w + 5], (16 * 255 + 128) >> 8);
    EXPECT_EQ(dst[3 * w + 7], 0); // outside the 5-tap reach
    // The borders must stay at 200 too, so samples beyond the edge may not count as black.
    std::vector<uint8_t> flat(w * h, 200), out(w * h, 0);
    ASSERT_NE(IS3BlurImage(flat.data(), w, h, 1, w, out.data(), w, 100, 1), 0);
    EXPECT_EQ(out, flat);
}

TEST(IS3BlurImage, ChannelMaskAmountStrideAndInPlace)
{
    // Each row holds 24 pixel bytes and 8 bytes of padding.
    constexpr int32_t w = 6, h = 5, stride = w * 4 + 8;
    std::vector<uint8_t> src(stride * h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 4; ++c)
                src[y * stride + x * 4 + c] = static_cast<uint8_t>((x * 37 + y * 91 + c * 13) % 256);
    std::vector<uint8_t> full(stride * h, 0), partial(stride * h, 0), none(stride * h, 0);
    ASSERT_NE(IS3BlurImage(src.data(), w, h, 4, stride, full.data(), stride, 100, 15), 0);
    // Bits 0 and 2 select channels 0 and 2; channels 1 and 3 must arrive as copies of the source,
    // not stay at zero.
    ASSERT_NE(IS3BlurImage(src.data(), w, h, 4, stride, partial.data(), stride, 100, 0b0101), 0);
    ASSERT_NE(IS3BlurImage(src.data(), w, h, 4, stride, none.data(), stride, 0, 15), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 4; ++c) {
                const int32_t i = y * stride + x * 4 + c;
                EXPECT_EQ(partial[i], (c % 2 == 0) ? full[i] : src[i]) << x << "," << y << "," << c;
                EXPECT_EQ(none[i], src[i]);
            }
    // With source and destination the same, rows already written must not feed into later ones, so
    // the result has to equal the separate-buffer blur.
    std::vector<uint8_t> inPlace = src;
    ASSERT_NE(IS3BlurImage(inPlace.data(), w, h, 4, stride, inPlace.data(), stride, 100, 15), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t i = 0; i < w * 4; ++i)
            EXPECT_EQ(inPlace[y * stride + i], full[y * stride + i]);
}

TEST(IS3BlurImage, RefusesBadArguments)
{
    std::vector<uint8_t> buf(64, 0);
    struct Case { const uint8_t* src; uint8_t* dst; int32_t w, h, bpp, srcStride, dstStride; };
    // Each case spoils one argument: a null source or destination, zero width, negative height, 5
    // bytes per pixel, then a source and a destination stride one byte shorter than the row.
    for (const Case& c : {Case{nullptr, buf.data(), 4, 4, 1, 4, 4}, Case{buf.data(), nullptr, 4, 4, 1, 4, 4},
                          Case{buf.data(), buf.data(), 0, 4, 1, 4, 4}, Case{buf.data(), buf.data(), 4, -1, 1, 4, 4},
                          Case{buf.data(), buf.data(), 4, 4, 5, 20, 20}, Case{buf.data(), buf.data(), 4, 4, 1, 3, 4},
                          Case{buf.data(), buf.data(), 4, 4, 4, 16, 15}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bpp " << c.bpp << " strides " << c.srcStride
                                        << "/" << c.dstStride);
        EXPECT_EQ(IS3BlurImage(c.src, c.w, c.h, c.bpp, c.srcStride, c.dst, c.dstStride, 100, 15), 0);
    }
}

} // namespace
