// Halving and doubling done directly against OpenCV's resize of the same picture, with and without
// its processor-specific paths, and the scalar twin against the vector lanes.
#include "imageops/resize_by_two.h"

#include <cstring>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

namespace {

using namespace tav::imageops;
using Bytes = std::vector<uint8_t>;

TEST(ResizeByTwo, EqualsOpenCvsResize)
{
    struct Size {
        int32_t w, h;
    };
    // Odd and even sides, single rows and columns, widths around the four-pixel lanes.
    const Size sizes[] = {{1, 1}, {2, 2}, {1, 6}, {7, 1}, {3, 5}, {9, 4}, {16, 10}, {37, 23}, {64, 3}};
    const struct {
        OpenCvResizeKind kind;
        int interpolation;
        const char* name;
    } kinds[] = {{kOpenCvNearest, cv::INTER_NEAREST_EXACT, "nearest"}, {kOpenCvLinear, cv::INTER_LINEAR, "linear"},
                 {kOpenCvArea, cv::INTER_AREA, "area"}, {kOpenCvCubic, cv::INTER_CUBIC, "cubic"}};
    std::mt19937 rng(11);
    for (const Size& s : sizes)
        for (const auto& k : kinds)
            for (bool twice : {false, true}) {
                // A halving needs even sides: the picture is then twice the listed size.
                const int32_t sw = twice ? s.w : 2 * s.w, sh = twice ? s.h : 2 * s.h;
                const int32_t dw = twice ? 2 * s.w : s.w, dh = twice ? 2 * s.h : s.h;
                SCOPED_TRACE(testing::Message() << k.name << " " << sw << "x" << sh << " to " << dw << "x" << dh);
                const int32_t srcStride = sw * 4 + 8, dstStride = dw * 4 + 4;
                Bytes src(static_cast<size_t>(srcStride) * sh);
                for (uint8_t& v : src)
                    v = static_cast<uint8_t>(rng() % 4 == 0 ? (rng() % 2) * 255 : rng() % 256);
                const cv::Mat in(sh, sw, CV_8UC4, src.data(), static_cast<size_t>(srcStride));
                for (bool optimised : {true, false}) {
                    cv::setUseOptimized(optimised);
                    cv::Mat want;
                    cv::resize(in, want, {dw, dh}, 0, 0, k.interpolation);
                    cv::setUseOptimized(true);
                    for (bool simd : {true, false}) {
                        Bytes got(static_cast<size_t>(dstStride) * dh, 0xEE);
                        ASSERT_TRUE(ResizeByTwo(src.data(), sw, sh, srcStride, got.data(), dw, dh, dstStride, 4, k.kind, simd));
                        for (int32_t y = 0; y < dh; ++y) {
                            const uint8_t* row = got.data() + static_cast<size_t>(y) * dstStride;
                            ASSERT_EQ(std::memcmp(row, want.ptr(y), static_cast<size_t>(dw) * 4), 0)
                                << "row " << y << (simd ? " lanes" : " scalar") << (optimised ? "" : ", OpenCV plain");
                            for (int32_t i = dw * 4; i < dstStride; ++i)
                                ASSERT_EQ(row[i], 0xEE) << "padding written";
                        }
                    }
                }
            }
}

// The cubic's single-precision sums round differently in a few places in millions when added in
// another order: a picture large enough to have such places.
TEST(ResizeByTwo, CubicDoublingOfALargePictureEqualsOpenCvs)
{
    const int32_t w = 1024, h = 1024;
    cv::Mat in(h, w, CV_8UC4);
    std::mt19937 rng(1);
    for (size_t i = 0; i < in.total() * 4; ++i)
        in.data[i] = static_cast<uint8_t>(rng() % 256);
    cv::Mat want, got(2 * h, 2 * w, CV_8UC4);
    cv::resize(in, want, {2 * w, 2 * h}, 0, 0, cv::INTER_CUBIC);
    for (bool simd : {true, false}) {
        ASSERT_TRUE(ResizeByTwo(in.data, w, h, w * 4, got.data, 2 * w, 2 * h, w * 8, 4, kOpenCvCubic, simd));
        EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0) << (simd ? "lanes" : "scalar");
    }
}

TEST(ResizeByTwo, LeavesOtherScalesAndPixelSizesToOpenCv)
{
    Bytes src(64 * 4), dst(256 * 4, 0xEE);
    EXPECT_FALSE(ResizeByTwo(src.data(), 8, 8, 32, dst.data(), 12, 12, 48, 4, kOpenCvLinear)) << "150 %";
    EXPECT_FALSE(ResizeByTwo(src.data(), 8, 8, 32, dst.data(), 16, 8, 64, 4, kOpenCvLinear)) << "one side only";
    EXPECT_FALSE(ResizeByTwo(src.data(), 8, 8, 24, dst.data(), 16, 16, 48, 3, kOpenCvArea)) << "3 bytes a pixel";
    EXPECT_FALSE(ResizeByTwo(src.data(), 8, 8, 32, dst.data(), 4, 5, 16, 4, kOpenCvCubic)) << "not quite half";
    EXPECT_EQ(dst, Bytes(256 * 4, 0xEE));
}

} // namespace
