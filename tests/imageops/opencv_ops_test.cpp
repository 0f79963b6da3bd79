// The operations the imaging layer hands to OpenCV, each against OpenCV's own call on the same
// picture (and the same bytes with OpenCV's processor-specific paths switched off), and the ones kept
// as our own code against plain reference loops.
#include "bindings/imaging_library.h"
#include "imageops/bilateral.h"
#include "imageops/box_gaussian.h"
#include "imageops/sharpen.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

namespace {

using namespace tav::bindings;
using Bytes = std::vector<uint8_t>;

// A 61 x 43 RGBA picture with a padded stride: smooth gradients, blocks and noise, so every filter
// has edges, flat areas and texture to work on.
constexpr int32_t kW = 61, kH = 43, kStride = kW * 4 + 12;

// The generator has a fixed seed and an output sequence set by the C++ standard, so each call with
// the same arguments returns the same bytes. Padding stays 0xA5.
Bytes Picture(int32_t bpp = 4, int32_t stride = kStride)
{
    std::mt19937 rng(7);
    Bytes p(static_cast<size_t>(stride) * kH, 0xA5);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            for (int32_t c = 0; c < bpp; ++c) {
                // Tiles of 9 x 7 pixels step through 0, 90 and 180, which gives the filters hard
                // edges.
                const int32_t block = ((x / 9 + y / 7) % 3) * 90;
                // Alpha stays within 128..255 and draws no noise. At x = 10, y = 8 the block is
                // 180, so channel 0 is 180 + 10 + 24 plus noise 0..23, or 214..237, and alpha is
                // 128 + 28 = 156. Channel 2 starts at 234 and may pass 255, where the modulo wraps
                // it to near 0.
                const int32_t v = c == 3 ? 128 + (x * 2 + y) % 128 : (block + x * (c + 1) + y * 3 + int32_t(rng() % 24)) % 256;
                p[static_cast<size_t>(y) * stride + x * bpp + c] = static_cast<uint8_t>(v);
            }
    return p;
}

// Wraps the bytes without copying them, so the vector must outlive the returned Mat and must not
// be resized meanwhile.
cv::Mat View(Bytes& b, int32_t w, int32_t h, int32_t bpp, int32_t stride)
{
    return cv::Mat(h, w, CV_8UC(bpp), b.data(), static_cast<size_t>(stride));
}

// Rows of the image part only (the stride's padding is compared separately).
void ExpectSameImage(const Bytes& got, const cv::Mat& want, int32_t stride)
{
    // Both sides advance by their own row step, so a padded buffer can be compared with a tightly
    // packed Mat. A failed ASSERT here leaves this helper but not the calling test.
    for (int32_t y = 0; y < want.rows; ++y)
        ASSERT_EQ(std::memcmp(got.data() + static_cast<size_t>(y) * stride, want.ptr(y), want.cols * want.elemSize()), 0)
            << "row " << y;
}

// Pairs one of our calls with the OpenCV call that must give the same bytes. Ours reports success
// with a nonzero result; theirs allocates its output, whose size then tells the test how large our
// result is. Operations that change the size write their rows without padding.
struct Op {
    const char* name;
    std::function<int32_t(const uint8_t*, uint8_t*)> ours; // picture (kStride) into dst (kStride)
    std::function<void(const cv::Mat&, cv::Mat&)> theirs;
};

// Our filters take a radius r where OpenCV takes a side of 2r + 1, so radius 4 pairs with a 9 x 9
// median. Replicated borders are named for the mean and Gaussian calls because OpenCV's default
// there is a reflection, which would differ near the edges.
std::vector<Op> Ops()
{
    const auto rect = [](int32_t r) { return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1)); };
    return {
        {"median 3x3", [](const uint8_t* s, uint8_t* d) { return ISE3MedianCutImage(s, kW, kH, d, 4, kStride, kStride, 1, 15); },
         [](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, 3); }},
        {"median 9x9", [](const uint8_t* s, uint8_t* d) { return ISE3MedianCutImage(s, kW, kH, d, 4, kStride, kStride, 4, 15); },
         [](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, 9); }},
        {"mean 5x5", [](const uint8_t* s, uint8_t* d) { return ISE3ArithmeticMeanFilter(s, kW, kH, d, 4, kStride, kStride, 2, 15); },
         [](const cv::Mat& s, cv::Mat& d) { cv::blur(s, d, {5, 5}, {-1, -1}, cv::BORDER_REPLICATE); }},
        {"mean 21x21", [](const uint8_t* s, uint8_t* d) { return ISE3ArithmeticMeanFilter(s, kW, kH, d, 4, kStride, kStride, 10, 15); },
         [](const cv::Mat& s, cv::Mat& d) { cv::blur(s, d, {21, 21}, {-1, -1}, cv::BORDER_REPLICATE); }},
        {"maximum 5x5", [](const uint8_t* s, uint8_t* d) { return ISE3MaximumFilter(s, kW, kH, d, 4, kStride, kStride, 2, 15); },
         [rect](const cv::Mat& s, cv::Mat& d) { cv::dilate(s, d, rect(2)); }},
        {"minimum 7x7", [](const uint8_t* s, uint8_t* d) { return ISE3MinimumFilter(s, kW, kH, d, 4, kStride, kStride, 3, 15); },
         [rect](const cv::Mat& s, cv::Mat& d) { cv::erode(s, d, rect(3)); }},
        {"midpoint 3x3", [](const uint8_t* s, uint8_t* d) { return ISE3MidpointFilter(s, kW, kH, d, 4, kStride, kStride, 1, 15); },
         [rect](const cv::Mat& s, cv::Mat& d) {
             cv::Mat hi, lo;
             cv::dilate(s, hi, rect(1));
             cv::erode(s, lo, rect(1));
             // A newly created Mat has no gaps between rows, which is what lets the loop below run
             // over the three buffers with a single index.
             d.create(s.size(), s.type());
             // The midpoint rounds halves up: a maximum of 10 and a minimum of 5 give 16 / 2 = 8.
             for (size_t i = 0; i < d.total() * 4; ++i)
                 d.data[i] = static_cast<uint8_t>((hi.data[i] + lo.data[i] + 1) / 2);
         }},
        {"blur 5x5", [](const uint8_t* s, uint8_t* d) { return IS3BlurImage(s, kW, kH, 4, kStride, d, kStride, 100, 15); },
         [](const cv::Mat& s, cv::Mat& d) { cv::GaussianBlur(s, d, {5, 5}, 0, 0, cv::BORDER_REPLICATE); }},
        {"gaussian 3", [](const uint8_t* s, uint8_t* d) { return IS40_GaussianBlurImage(s, kW, kH, 4, kStride, d, kStride, 3.0, 15); },
         [](const cv::Mat& s, cv::Mat& d) { cv::GaussianBlur(s, d, {0, 0}, 3.0, 3.0, cv::BORDER_REPLICATE); }},
        {"unsharp", [](const uint8_t* s, uint8_t* d) { return IS3UnsharpMaskImage(s, kW, kH, 4, kStride, d, kStride, 150, 0.2, 1.5, 15); },
         [](const cv::Mat& s, cv::Mat& d) {
             cv::Mat b;
             // 2.5 x 1.5 = 3.75 rounds up to a reach of 4 pixels, hence the side of 9.
             cv::GaussianBlur(s, b, {9, 9}, 1.5, 1.5, cv::BORDER_REPLICATE); // reach 2.5 sigma
             d.create(s.size(), s.type());
             for (int32_t y = 0; y < s.rows; ++y)
                 for (int32_t i = 0; i < s.cols * 4; ++i) {
                     // The difference is taken from the blur already rounded to bytes, not from
                     // its exact value.
                     const int32_t v = s.ptr(y)[i], diff = v - b.ptr(y)[i];
                     // The threshold is 0.2 x 25.5 = 5.1, so a difference of 5 leaves the byte
                     // alone and 6 sharpens it. With value 100 and blur 90 the result is 100 + 10
                     // x 150 / 100 = 115. The integer division truncates toward zero, and the cast
                     // clamps to 0..255.
                     d.ptr(y)[i] = std::abs(diff) >= 0.2 * 25.5 ? cv::saturate_cast<uint8_t>(v + diff * 150 / 100) : uint8_t(v);
                 }
         }},
        {"quarter turn right", [](const uint8_t* s, uint8_t* d) { return IS3QuickRotateImage(s, kW, kH, 4, kStride, d, kH * 4, 0); },
         [](const cv::Mat& s, cv::Mat& d) { cv::rotate(s, d, cv::ROTATE_90_CLOCKWISE); }},
        {"quarter turn left", [](const uint8_t* s, uint8_t* d) { return IS3QuickRotateImage(s, kW, kH, 4, kStride, d, kH * 4, 2); },
         [](const cv::Mat& s, cv::Mat& d) { cv::rotate(s, d, cv::ROTATE_90_COUNTERCLOCKWISE); }},
        {"bilinear 200 %", [](const uint8_t* s, uint8_t* d) { return IS3ResizeImage(s, kW, kH, kStride, d, 2 * kW, 2 * kH, 8 * kW, 4, 0); },
         [](const cv::Mat& s, cv::Mat& d) { cv::resize(s, d, {2 * kW, 2 * kH}, 0, 0, cv::INTER_LINEAR); }},
        {"bicubic 70 %", [](const uint8_t* s, uint8_t* d) { return IS3ResizeImageBicubic(s, kW, kH, kStride, d, 43, 30, 43 * 4, 4); },
         [](const cv::Mat& s, cv::Mat& d) { cv::resize(s, d, {43, 30}, 0, 0, cv::INTER_CUBIC); }},
        {"area 45 %", [](const uint8_t* s, uint8_t* d) { return IS3DecimateImage(s, kW, kH, kStride, d, 27, 19, 27 * 4, 4, 1); },
         [](const cv::Mat& s, cv::Mat& d) { cv::resize(s, d, {27, 19}, 0, 0, cv::INTER_AREA); }},
        {"nearest 150 %", [](const uint8_t* s, uint8_t* d) { return IS3SimpleResampleImage(s, kW, kH, kStride, d, 91, 64, 91 * 4, 4); },
         [](const cv::Mat& s, cv::Mat& d) { cv::resize(s, d, {91, 64}, 0, 0, cv::INTER_NEAREST_EXACT); }},
    };
}

// Runs each pair twice: once as normal against OpenCV's result, and once with OpenCV's optimised
// paths off against our own first result.
TEST(OpenCvOperations, EqualOpenCvsOwnCallAndDoNotDependOnTheProcessor)
{
    Bytes picture = Picture();
    const cv::Mat in = View(picture, kW, kH, 4, kStride);
    for (const Op& op : Ops()) {
        SCOPED_TRACE(op.name);
        cv::Mat want;
        op.theirs(in, want);
        // A result as wide as the source uses the padded stride; others are packed. The 200 % case
        // is 122 pixels wide, so its stride is 488.
        const int32_t outStride = want.cols * 4 == kW * 4 ? kStride : want.cols * 4;
        // The buffer holds at least a full padded picture and grows for enlargements: 488 x 86
        // bytes for the 200 % case against 256 x 43 otherwise.
        Bytes fast(static_cast<size_t>(std::max(outStride * want.rows, kStride * kH)), 0xEE);
        ASSERT_NE(op.ours(picture.data(), fast.data()), 0);
        ExpectSameImage(fast, want, outStride);
        if (outStride == kStride) {
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t i = kW * 4; i < kStride; ++i)
                    ASSERT_EQ(fast[static_cast<size_t>(y) * kStride + i], 0xEE) << "padding written";
        }
        // This switch holds for the whole process, so the result is stored and the switch turned
        // back on before an ASSERT can leave the test.
        cv::setUseOptimized(false);
        Bytes plain(fast.size(), 0xEE);
        const int32_t ok = op.ours(picture.data(), plain.data());
        cv::setUseOptimized(true);
        ASSERT_NE(ok, 0);
        // Both buffers start as 0xEE, so the comparison also covers padding and unused space at
        // the end.
        EXPECT_EQ(plain, fast) << "bytes differ without the processor-specific paths";
    }
}

// Mask 15 selects the four channels and 7 the three colours. Limiting the mask must not alter how
// the colours come out, and alpha must then be carried over from the source.
TEST(OpenCvOperations, ChannelMaskKeepsAlphaAndInPlaceWorks)
{
    const Bytes picture = Picture();
    struct Case {
        const char* name;
        std::function<int32_t(const uint8_t*, uint8_t*, int32_t)> call;
    };
    const Case cases[] = {
        {"median", [](const uint8_t* s, uint8_t* d, int32_t m) { return ISE3MedianCutImage(s, kW, kH, d, 4, kStride, kStride, 2, m); }},
        {"mean", [](const uint8_t* s, uint8_t* d, int32_t m) { return ISE3ArithmeticMeanFilter(s, kW, kH, d, 4, kStride, kStride, 2, m); }},
        {"maximum", [](const uint8_t* s, uint8_t* d, int32_t m) { return ISE3MaximumFilter(s, kW, kH, d, 4, kStride, kStride, 2, m); }},
        {"blur", [](const uint8_t* s, uint8_t* d, int32_t m) { return IS3BlurImage(s, kW, kH, 4, kStride, d, kStride, 100, m); }},
        {"unsharp", [](const uint8_t* s, uint8_t* d, int32_t m) { return IS3UnsharpMaskImage(s, kW, kH, 4, kStride, d, kStride, 200, 0, 2.0, m); }},
        {"sharpen", [](const uint8_t* s, uint8_t* d, int32_t m) { return IS3SharpenImage(s, kW, kH, 4, kStride, d, kStride, 60, m); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zeros in the outputs make a forgotten alpha visible, since the picture's alpha is at
        // least 128.
        Bytes all(picture.size(), 0), colour(picture.size(), 0);
        ASSERT_NE(c.call(picture.data(), all.data(), 15), 0);
        ASSERT_NE(c.call(picture.data(), colour.data(), 7), 0);
        size_t changed = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t i = 0; i < kW * 4; ++i) {
                const size_t at = static_cast<size_t>(y) * kStride + i;
                // Colour bytes must match the run with mask 15, which shows that processing alpha
                // has no effect on them.
                ASSERT_EQ(colour[at], i % 4 == 3 ? picture[at] : all[at]) << y << ", " << i;
                changed += all[at] != picture[at];
            }
        // The bound is 61 x 43 = 2623, a quarter of the picture's 10492 image bytes. Without it,
        // an operation that merely copied its source would pass the mask check.
        EXPECT_GT(changed, size_t(kW * kH)) << "the operation did something";
        if (std::string(c.name) == "sharpen")
            continue; // its source and destination must differ
        // These filters read neighbours of the pixel they write, so working in place succeeds only
        // if bytes already overwritten are not read back as source.
        Bytes inPlace = picture;
        ASSERT_NE(c.call(inPlace.data(), inPlace.data(), 15), 0);
        ExpectSameImage(inPlace, View(all, kW, kH, 4, kStride), kStride);
    }
}

// Compares the sharpening with its formula: the value plus a percentage of its difference from the
// four direct neighbours. Amount 0 must return the picture itself.
TEST(OwnOperations, SharpenEqualsAPlainLoop)
{
    Bytes picture = Picture(3, kW * 3);
    for (int32_t amount : {0, 7, 45, 100}) {
        SCOPED_TRACE(amount);
        Bytes out(picture.size(), 0);
        ASSERT_NE(IS3SharpenImage(picture.data(), kW, kH, 3, kW * 3, out.data(), kW * 3, amount, 7), 0);
        // Clamped coordinates repeat the edge pixels, so a neighbour beyond the border equals the
        // pixel itself and adds nothing to the edge term.
        const auto at = [&](int32_t x, int32_t y, int32_t c) {
            return int32_t{picture[(std::clamp(y, 0, kH - 1) * kW + std::clamp(x, 0, kW - 1)) * 3 + c]};
        };
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                for (int32_t c = 0; c < 3; ++c) {
                    const int32_t v = at(x, y, c);
                    // For a value of 100 with neighbours 90, 90, 100 and 100 this is 400 - 380 =
                    // 20. Amount 45 then adds 20 x 45 / 100 = 9, giving 109.
                    const int32_t edge = 4 * v - at(x - 1, y, c) - at(x + 1, y, c) - at(x, y - 1, c) - at(x, y + 1, c);
                    ASSERT_EQ(out[(y * kW + x) * 3 + c], std::clamp(v + edge * amount / 100, 0, 255)) << x << ", " << y;
                }
    }
    // The edge term lies within 4 x 255 = 1020 either way, and times amount 100 that is 102000, so
    // the loop covers the whole range of products. Negative ones must truncate toward zero as the
    // C++ division does: -140 gives -1.
    for (int32_t x = -102000; x <= 102000; ++x)
        ASSERT_EQ(DivideBy100(x), x / 100) << x;
}

// Requires the same bytes for 8, 4 and 1 lanes as for the plain loop, so the lane count may change
// the speed but not the picture.
TEST(OwnOperations, BilateralLanesEqualAPlainLoop)
{
    // The weight rule written out per pixel: 2^(D^2 x range + distance^2 x space) over the disc.
    for (int32_t bpp : {3, 4}) {
        SCOPED_TRACE(bpp);
        const int32_t stride = kW * bpp + 5, radius = 3;
        const float spatial = 1.5f, colour = 12.5f;
        Bytes picture = Picture(bpp, stride);
        const auto at = [&](int32_t x, int32_t y, int32_t c) {
            return float(picture[std::clamp(y, 0, kH - 1) * stride + std::clamp(x, 0, kW - 1) * bpp + c]);
        };
        // 1.44269504 is log2(e), which turns the Gaussian exp(-d^2 / (2 sigma^2)) into a power of
        // two. Here space is about -0.3206 and range about -0.0046.
        const float space = -1.44269504f / (2.0f * spatial * spatial), range = -1.44269504f / (2.0f * colour * colour);
        // The same fill as in the output buffer lets whole vectors be compared, so a write into
        // the padding fails too.
        Bytes want(static_cast<size_t>(stride) * kH, 0xEE);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                float total = 0, sum[4] = {};
                for (int32_t dy = -radius; dy <= radius; ++dy)
                    for (int32_t dx = -radius; dx <= radius; ++dx) {
                        // Radius 3 keeps 29 offsets: (2, 2) with 8 <= 9 is in, (3, 1) with 10 is
                        // out.
                        if (dx * dx + dy * dy > radius * radius)
                            continue;
                        // The colour distance adds the absolute differences of the first three
                        // channels. Alpha has no say in the weight, though it is averaged with it
                        // when present.
                        float d = std::fabs(at(x + dx, y + dy, 0) - at(x, y, 0));
                        d = d + std::fabs(at(x + dx, y + dy, 1) - at(x, y, 1));
                        d = d + std::fabs(at(x + dx, y + dy, 2) - at(x, y, 2));
                        // A neighbour one pixel away with a colour distance of 10 gets 2^(-0.46 -
                        // 0.32), about 0.58.
                        const float w = Exp2NonPositive(d * d * range + float(dx * dx + dy * dy) * space);
                        // Float sums depend on the order of their terms. The exact comparison
                        // below therefore ties the implementation to results equal to this
                        // row-by-row accumulation.
                        total = total + w;
                        for (int32_t c = 0; c < bpp; ++c)
                            sum[c] = sum[c] + w * at(x + dx, y + dy, c);
                    }
                for (int32_t c = 0; c < bpp; ++c) {
                    // The total cannot be 0 because the centre pixel has weight 2^0 = 1. Adding
                    // 0.5 before the truncating cast rounds to the nearest byte.
                    const float v = sum[c] / total + 0.5f;
                    want[y * stride + x * bpp + c] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
                }
            }
        for (int32_t lanes : {8, 4, 1}) {
            SCOPED_TRACE(lanes);
            bilateralLanes = lanes;
            Bytes out(want.size(), 0xEE);
            ASSERT_TRUE(BilateralPlanes(picture.data(), kW, kH, stride, bpp, out.data(), stride, radius, spatial, colour));
            EXPECT_EQ(out, want);
        }
        // The lane count is a shared variable that outlasts this test, so it is set to 8 again
        // after the loop.
        bilateralLanes = 8;
    }
    // The exponential's worked values: 2^0, 2^-1, 2^-0.5 and the floor at 2^-125.
    EXPECT_EQ(Exp2NonPositive(0.0f), 1.0f);
    EXPECT_NEAR(Exp2NonPositive(-1.0f), 0.5f, 1e-6f);
    // Between whole exponents the function is an approximation, allowed here a relative error of
    // about 0.15 %; the whole exponent -1 above is held to 1e-6.
    EXPECT_NEAR(Exp2NonPositive(-0.5f), 0.70710678f, 1.5e-3f * 0.71f);
    // Very negative exponents stop at -125, which keeps the weight a normal float above zero.
    EXPECT_EQ(Exp2NonPositive(-1e9f), Exp2NonPositive(-125.0f));
}

// Each output pixel is the mean colour of the fullest brightness bin in its window. The reference
// recounts the window from scratch for each pixel, so it has no running state that could drift.
TEST(OwnOperations, OilPaintEqualsThePlainWindowCount)
{
    const Bytes picture = Picture(3, kW * 3);
    struct Case { int32_t radius, levels, mode; };
    // Mode bit 1 trims the square window to a disc, and bit 2 takes the brightest channel instead
    // of the channel mean. The four modes 0 to 3 all occur, with level counts from 2 up to 256.
    for (const Case c : {Case{1, 2, 0}, Case{3, 20, 0}, Case{4, 127, 1}, Case{2, 256, 2}, Case{5, 9, 3}}) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " levels " << c.levels << " mode " << c.mode);
        Bytes out(picture.size(), 0), want(picture.size(), 0);
        ASSERT_NE(ISE3OilPaintRGB(picture.data(), kW, kH, kW * 3, out.data(), kW * 3, c.radius, c.levels, c.mode), 0);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                std::vector<int32_t> count(c.levels), sum(c.levels * 3);
                for (int32_t j = -c.radius; j <= c.radius; ++j)
                    for (int32_t i = -c.radius; i <= c.radius; ++i) {
                        if ((c.mode & 1) && i * i + j * j > c.radius * c.radius)
                            continue;
                        const uint8_t* q = &picture[(std::clamp(y + j, 0, kH - 1) * kW + std::clamp(x + i, 0, kW - 1)) * 3];
                        const int32_t v = (c.mode & 2) ? std::max({q[0], q[1], q[2]}) : (q[0] + q[1] + q[2]) / 3;
                        // Since v is at most 255, the bin stays below the level count. With 20
                        // levels a brightness of 200 falls into bin 4000 / 256 = 15; with 256
                        // levels the bin is the brightness itself.
                        const int32_t b = v * c.levels / 256;
                        ++count[b];
                        for (int32_t k = 0; k < 3; ++k)
                            sum[b * 3 + k] += q[k];
                    }
                // max_element returns the first of equal maxima, so a tie goes to the darker bin,
                // and the implementation must break ties the same way.
                const int32_t best = int32_t(std::max_element(count.begin(), count.end()) - count.begin());
                // Adding half the count rounds the mean: a sum of 1003 over 4 pixels gives 1005 /
                // 4 = 251. The fullest bin holds at least one pixel, so the division is defined.
                for (int32_t k = 0; k < 3; ++k)
                    want[(y * kW + x) * 3 + k] = uint8_t((sum[best * 3 + k] + count[best] / 2) / count[best]);
            }
        EXPECT_EQ(out, want);
    }
}

TEST(OwnOperations, DirectionalBlursSpreadAlongTheirDirection)
{
    // A bright dot on black: the linear blur at 0 degrees spreads it along its row only, evenly about
    // the dot; the radial blur keeps the centre pixel (it turns about it); none depends on the processor.
    constexpr int32_t w = 41, h = 31;
    // The dot sits at (20, 15), the exact middle of 41 x 31, so column x mirrors to 40 - x.
    Bytes dot(w * h * 4, 0);
    for (int32_t c = 0; c < 4; ++c)
        dot[(15 * w + 20) * 4 + c] = 255;
    Bytes line(dot.size()), turned(dot.size()), plain(dot.size());
    ASSERT_NE(ISE3MotionBlur(dot.data(), w, h, w * 4, line.data(), w * 4, 4, 0.0f, 8.0f, 15, 0), 0);
    int32_t total = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t v = line[(y * w + x) * 4];
            if (y != 15)
                ASSERT_EQ(v, 0) << x << ", " << y;
            else
                ASSERT_EQ(v, line[(y * w + (40 - x)) * 4]) << "symmetric about the dot at " << x;
            total += v;
        }
    // Rounding in each pixel may lose a little of the original 255. The dot lies 20 pixels from
    // either side, so the blur does not carry light out of the picture.
    EXPECT_GE(total, 230) << "the dot's light is kept (up to rounding)";
    // An unblurred copy would pass the symmetry and sum checks above; this bound of about a
    // quarter of the dot's value rejects it.
    EXPECT_LE(line[(15 * w + 20) * 4], 64) << "and spread";
    Bytes centre(dot.size(), 90);
    for (int32_t c = 0; c < 4; ++c)
        centre[(15 * w + 20) * 4 + c] = 200;
    ASSERT_NE(ISE3MotionBlur(centre.data(), w, h, w * 4, turned.data(), w * 4, 4, 0.0f, 30.0f, 40, 1), 0);
    // Turning about the centre leaves that pixel in place at each angle, so its mean stays 200 and
    // none of the surrounding 90 may mix in.
    EXPECT_EQ(turned[(15 * w + 20) * 4], 200);
    cv::setUseOptimized(false);
    const int32_t ok = ISE3MotionBlur(centre.data(), w, h, w * 4, plain.data(), w * 4, 4, 0.0f, 30.0f, 40, 1);
    cv::setUseOptimized(true);
    ASSERT_NE(ok, 0);
    EXPECT_EQ(plain, turned);
}

TEST(OwnOperations, BoxGaussianEqualsPlainBoxPasses)
{
    // Values x 16, each box mean trunc(sum / (2 r + 1) + 1/2) in single precision, edges repeated; rows
    // first, then columns, the last rounding back to bytes.
    for (int32_t bpp : {1, 3, 4}) {
        SCOPED_TRACE(bpp);
        const int32_t stride = kW * bpp + 3;
        const Bytes picture = Picture(bpp, stride);
        // The three passes have widths of 5, 7 and 7 pixels, in this order both across and down.
        const int32_t radius[3] = {2, 3, 3};
        std::vector<int32_t> v(static_cast<size_t>(kW) * kH * bpp), t(v.size());
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t i = 0; i < kW * bpp; ++i)
                v[y * kW * bpp + i] = picture[y * stride + i] << 4;
        const auto box = [&](bool across, int32_t r, bool last, Bytes* out) {
            // The sum is multiplied by a float reciprocal instead of being divided, because the
            // two can round differently and the bytes must match exactly.
            const float scale = 1.0f / float(2 * r + 1);
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x)
                    for (int32_t c = 0; c < bpp; ++c) {
                        int32_t sum = 0;
                        for (int32_t k = -r; k <= r; ++k) {
                            const int32_t xx = across ? std::clamp(x + k, 0, kW - 1) : x;
                            const int32_t yy = across ? y : std::clamp(y + k, 0, kH - 1);
                            sum += v[(yy * kW + xx) * bpp + c];
                        }
                        const size_t at = (static_cast<size_t>(y) * kW + x) * bpp + c;
                        // The final pass folds the division by 16 into its scale and rounds once.
                        // With radius 2 a sum of 8000 gives 8000 x 0.2 / 16 + 0.5 = 100.5, stored
                        // as 100. Earlier passes keep the scaled values, where a sum of 8003
                        // becomes 1601.
                        if (last)
                            (*out)[y * stride + x * bpp + c] = uint8_t(std::min(float(sum) * (scale / 16.0f) + 0.5f, 255.0f));
                        else
                            t[at] = int32_t(float(sum) * scale + 0.5f);
                    }
            // A pass reads v and writes t, so pixels already averaged do not feed their
            // neighbours. The swap makes this result the next pass's input.
            v.swap(t);
        };
        Bytes want(picture.size(), 0xEE);
        // Since passes round their results, doing columns before rows could change some bytes. The
        // order here is part of what is checked.
        for (int32_t k = 0; k < 3; ++k)
            box(true, radius[k], false, nullptr);
        box(false, radius[0], false, nullptr);
        box(false, radius[1], false, nullptr);
        box(false, radius[2], true, &want);
        Bytes out(picture.size(), 0xEE);
        ASSERT_TRUE(BoxGaussian(picture.data(), kW, kH, bpp, stride, out.data(), stride, radius));
        EXPECT_EQ(out, want);
    }
}

// The connected region as a plain breadth-first walk over 4-neighbours within tol of the seed colour.
Bytes ReferenceRegion(const Bytes& p, int32_t stride, int32_t bpp, int32_t sx, int32_t sy, int32_t tol, uint32_t channels)
{
    // The map is packed at kW bytes per row whatever the picture's stride, with 1 inside the
    // region and 0 outside.
    Bytes map(kW * kH, 0);
    const uint8_t* seed = &p[sy * stride + sx * bpp];
    // Sums squared differences over the channels whose bits are set and compares them with tol as
    // given, not squared. With tol 600, differences of 20, 10 and 10 make exactly 600 and match;
    // 21, 10 and 10 make 641 and do not. Distances are measured from the seed, not from the
    // neighbour the walk came from, so a gradual ramp cannot carry the region away.
    const auto match = [&](int32_t x, int32_t y) {
        int32_t d = 0;
        for (int32_t c = 0; c < 3; ++c)
            if (channels >> c & 1)
                d += (p[y * stride + x * bpp + c] - seed[c]) * (p[y * stride + x * bpp + c] - seed[c]);
        return d <= tol;
    };
    std::vector<std::pair<int32_t, int32_t>> todo{{sx, sy}};
    // The seed is marked without a test, so a tolerance of -1 still yields a region of one pixel.
    map[sy * kW + sx] = 1;
    while (!todo.empty()) {
        // Pixels are taken from the back of the list. The order of visits does not affect which
        // pixels end up in the region.
        const auto [x, y] = todo.back();
        todo.pop_back();
        for (const auto& [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}})
            if (nx >= 0 && ny >= 0 && nx < kW && ny < kH && !map[ny * kW + nx] && match(nx, ny)) {
                // Marking on entry to the list, not on removal, keeps a pixel from being listed
                // twice. The bounds are tested first in the condition, so neither map nor picture
                // is read outside.
                map[ny * kW + nx] = 1;
                todo.push_back({nx, ny});
            }
    }
    return map;
}

TEST(OpenCvOperations, FloodFillAndWandMatchAPlainWalk)
{
    const Bytes picture = Picture();
    struct Case { int32_t x, y, tol; };
    // The cases include two opposite corners, where neighbours fall outside the picture, an exact
    // colour match with tol 0, and tol -1, which selects the seed alone.
    for (const Case& c : {Case{0, 0, 0}, Case{5, 5, 600}, Case{30, 20, 3000}, Case{60, 42, 20000}, Case{12, 40, -1}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " tol " << c.tol);
        const Bytes region = ReferenceRegion(picture, kStride, 4, c.x, c.y, c.tol, 7);
        Bytes filled = picture;
        ASSERT_NE(IS3FloodFillImage(filled.data(), kW, kH, 4, kStride, {c.x, c.y}, 0x00FF0102u, 1, c.tol, 0), 0);
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                const size_t at = static_cast<size_t>(y) * kStride + x * 4;
                // The colour's lowest byte goes to byte 0: 0x00FF0102 is stored as 2, 1, 255. Its
                // top byte is not written to alpha.
                if (region[y * kW + x])
                    ASSERT_TRUE(filled[at] == 2 && filled[at + 1] == 1 && filled[at + 2] == 255) << x << ", " << y;
                else
                    ASSERT_EQ(std::memcmp(&filled[at], &picture[at], 3), 0) << x << ", " << y;
                ASSERT_EQ(filled[at + 3], picture[at + 3]) << "alpha kept";
            }
            // The 12 padding bytes at the end of the row must come through unchanged.
            ASSERT_EQ(std::memcmp(&filled[y * kStride + kW * 4], &picture[y * kStride + kW * 4], kStride - kW * 4), 0);
        }
        // The wand's map compares byte 0 only under 0xff0000ff; its pitch may exceed the width.
        const int32_t pitch = kW + 3;
        // The fill of 9 is neither of the map's values 0 and 1, so an unwritten byte inside the
        // width shows up as well as a write beyond it.
        Bytes map(static_cast<size_t>(pitch) * kH, 9);
        ASSERT_NE(IS3GetColorMatchMaskFromImage(picture.data(), kW, kH, 4, kStride, map.data(), pitch, {c.x, c.y},
                                                0xff0000ffu, 1, c.tol, 0), 0);
        // Comparing one channel drops the other two from the distance, so this region contains the
        // three-channel one and may be larger.
        const Bytes redOnly = ReferenceRegion(picture, kStride, 4, c.x, c.y, c.tol, 1);
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x)
                ASSERT_EQ(map[y * pitch + x], redOnly[y * kW + x]) << x << ", " << y;
            for (int32_t x = kW; x < pitch; ++x)
                ASSERT_EQ(map[y * pitch + x], 9) << "beyond the width";
        }
    }
}

} // namespace
