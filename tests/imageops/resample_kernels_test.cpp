// The fixed-point resampler of the named kernels: SSE2 lanes against their scalar twin bit for bit, and
// both against the double-precision resampler (which serves other pixel sizes) within one level.
#include "bindings/imaging_library.h"
#include "imageops/resample_kernels.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using namespace tav::bindings;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kW = 61, kH = 43;

Bytes Picture()
{
    std::mt19937 rng(3);
    Bytes p(kW * kH * 4);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            for (int32_t c = 0; c < 4; ++c)
                p[(y * kW + x) * 4 + c] = static_cast<uint8_t>(((x / 8 + y / 6) % 2) * 150 + x * (c + 1) % 60 + rng() % 40);
    return p;
}

TEST(ResampleKernels, LanesEqualTheScalarTwinAndTheDoubleResampler)
{
    const Bytes picture = Picture();
    struct Size { int32_t w, h; };
    for (int32_t filter = kFilterTriangle; filter < kFilterCount; ++filter)
        for (const Size s : {Size{30, 21}, Size{122, 86}, Size{61, 17}, Size{200, 43}, Size{9, 130}}) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << " to " << s.w << " x " << s.h);
            Bytes lanes(s.w * s.h * 4);
            ASSERT_NE(IS3ResizeFilterImage(picture.data(), kW, kH, kW * 4, lanes.data(), s.w, s.h, s.w * 4, 4, filter), 0);
            for (int32_t c = 0; c < 4; ++c) {
                Bytes plane(kW * kH), out(s.w * s.h);
                for (int32_t i = 0; i < kW * kH; ++i)
                    plane[i] = picture[i * 4 + c];
                ASSERT_NE(IS3ResizeFilterImage(plane.data(), kW, kH, kW, out.data(), s.w, s.h, s.w, 1, filter), 0);
                for (int32_t i = 0; i < s.w * s.h; ++i)
                    ASSERT_LE(std::abs(lanes[i * 4 + c] - out[i]), 1) << "pixel " << i << " channel " << c;
            }
        }
}

// A kernel of our own here, so the twin can be run on the same weights.
double Tent(double x) { return x > -1 && x < 1 ? 1 - (x < 0 ? -x : x) : 0; }
double Wide(double x) { return x > -3 && x < 3 ? (x == 0 ? 1 : 0.9 * (3 - (x < 0 ? -x : x)) / 3) - (x > 1 || x < -1 ? 0.2 : 0) : 0; }

TEST(ResampleKernels, ScalarTwinIsBitExactAndFlatStaysFlat)
{
    const Bytes picture = Picture();
    struct Size { int32_t w, h; };
    for (auto [weight, support] : {std::pair{&Tent, 1.0}, std::pair{&Wide, 3.0}})
        // (41 x 29: windows of four taps, vertical pass first over bytes; 122 x 86: two taps.)
        for (const Size s : {Size{30, 21}, Size{122, 86}, Size{61, 17}, Size{13, 101}, Size{41, 29}}) {
            SCOPED_TRACE(testing::Message() << support << " to " << s.w << " x " << s.h);
            const int32_t stride = s.w * 4 + 4;
            Bytes lanes(stride * s.h, 0xEE), twin(stride * s.h, 0xEE);
            ASSERT_TRUE(ResampleRGBA(picture.data(), kW, kH, kW * 4, lanes.data(), s.w, s.h, stride, support, weight, true));
            ASSERT_TRUE(ResampleRGBA(picture.data(), kW, kH, kW * 4, twin.data(), s.w, s.h, stride, support, weight, false));
            EXPECT_EQ(lanes, twin);
            for (int32_t y = 0; y < s.h; ++y)
                for (int32_t b = s.w * 4; b < stride; ++b)
                    ASSERT_EQ(lanes[y * stride + b], 0xEE) << "row gap written";
            const Bytes flat(kW * kH * 4, 173);
            Bytes out(s.w * s.h * 4);
            ASSERT_TRUE(ResampleRGBA(flat.data(), kW, kH, kW * 4, out.data(), s.w, s.h, s.w * 4, support, weight));
            EXPECT_EQ(out, Bytes(out.size(), 173));
        }
    // A window wider than the source does not fit: the caller's general path takes over.
    Bytes out(4 * 4 * 4);
    EXPECT_FALSE(ResampleRGBA(picture.data(), 3, 3, kW * 4, out.data(), 4, 4, 16, 3.0, &Wide));
}

} // namespace
