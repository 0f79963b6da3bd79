/*
 * Checks rectangle fills, ellipses, Gaussian blur and flips by the geometry or statistics their
 * results must have. Fills and ellipses are compared pixel by pixel with a formula, and the blur
 * is judged by the spread that Variance1D measures in one row. The drawing calls change the buffer
 * they are given, while the blur writes to a second one; success is 1 and refused arguments give
 * 0.
 */
#include "bindings/imaging_library.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using namespace tav::bindings;

TEST(FillSolidRect, CoversBothEdgesAndClips)
{
    std::vector<uint8_t> img(6 * 4, 0);
    // The right and bottom edges belong to the rectangle. With one byte per pixel only the low
    // byte of the colour, 0x34, is stored.
    EXPECT_EQ(IS3FillSolidRect(img.data(), 6, 4, 1, 6, 1, 1, 3, 2, 0x1234, 0), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(img[y * 6 + x], (x >= 1 && x <= 3 && y >= 1 && y <= 2) ? 0x34 : 0) << x << "," << y;
    std::vector<uint8_t> rgba(3 * 2 * 4, 0);
    // Clipping leaves all of row 1, which starts at byte 12. The colour is stored low byte first,
    // so its bytes run 1, 2, 3, 4.
    EXPECT_EQ(IS3FillSolidRect(rgba.data(), 3, 2, 4, 12, -5, 1, 99, 99, 0x04030201u, 0), 1);
    EXPECT_EQ(rgba[12], 1);
    EXPECT_EQ(rgba[23], 4);
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(IS3FillSolidRect(nullptr, 3, 2, 1, 3, 0, 0, 1, 1, 0, 0), 0);
    EXPECT_EQ(IS3FillSolidRect(rgba.data(), 3, 2, 4, 11, 0, 0, 1, 1, 0, 0), 0); // stride too short
}

TEST(DrawEllipse, FillsTheInsideSymmetrically)
{
    const int w = 21, h = 15;
    std::vector<uint8_t> img(w * h, 7);
    ASSERT_EQ(IS3DrawEllipseOnImage(img.data(), w, h, 1, w, 200, 10, 7, 8, 5, 1, 1.0, 0, 0, 0), 1);
    int inside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // This is x²/64 + y²/25 <= 1 multiplied by 64 * 25, which keeps the test in whole
            // numbers.
            const bool in = (x - 10) * (x - 10) * 25 + (y - 7) * (y - 7) * 64 <= 64 * 25;
            EXPECT_EQ(img[y * w + x], in ? 200 : 7);
            // The centre (10, 7) is the exact middle of 21 x 15, so a half turn must map the
            // picture onto itself.
            EXPECT_EQ(img[y * w + x], img[(h - 1 - y) * w + (w - 1 - x)]);
            inside += in;
        }
    EXPECT_NEAR(inside, M_PI * 8 * 5, 12);
    // An outline leaves the middle; no radius draws nothing.
    std::vector<uint8_t> ring(w * h, 0);
    IS3DrawEllipseOnImage(ring.data(), w, h, 1, w, 9, 10, 7, 8, 5, 0, 1.0, 0, 0, 0);
    EXPECT_EQ(ring[7 * w + 10], 0);
    // Column 10 - 8 = 2 is the leftmost point of the outline.
    EXPECT_EQ(ring[7 * w + 2], 9);
    EXPECT_EQ(IS3DrawEllipseOnImage(ring.data(), w, h, 1, w, 9, 10, 7, 0, 5, 1, 1.0, 0, 0, 0), 0);
}

// Treats the bytes as weights at their positions, returns the variance and hands back the mean
// through the reference. The row must hold a non-zero byte, as both are divided by the total.
double Variance1D(const std::vector<uint8_t>& row, double& mean)
{
    double total = 0, m = 0, v = 0;
    for (size_t i = 0; i < row.size(); ++i)
        total += row[i], m += i * double(row[i]);
    mean = m / total;
    for (size_t i = 0; i < row.size(); ++i)
        v += (i - mean) * (i - mean) * row[i];
    return v / total;
}

TEST(GaussianBlur, SpreadsAnImpulseWithTheGivenDeviation)
{
    // A vertical line (all rows equal) keeps the vertical pass neutral; the horizontal profile's
    // variance is sigma^2, for the sampled kernel and for the box passes alike.
    for (double sigma : {1.5, 4.0, 12.0, 30.0}) {
        SCOPED_TRACE(sigma);
        // With the line at column 150, even sigma 30 has nearly five deviations on each side, so
        // hardly any of the tail is cut off.
        const int w = 301, h = 5;
        std::vector<uint8_t> src(w * h, 0), dst(w * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 148; x <= 152; ++x)
                src[y * w + x] = 255;
        ASSERT_EQ(IS40_GaussianBlurImage(src.data(), w, h, 1, w, dst.data(), w, sigma, 15), 1);
        std::vector<uint8_t> row(dst.begin() + 2 * w, dst.begin() + 3 * w);
        double mean;
        // Variances add up under convolution. Five equal columns have (4 + 1 + 0 + 1 + 4) / 5 = 2,
        // and what remains belongs to the blur.
        const double variance = Variance1D(row, mean) - 2.0; // the 5-pixel line's own variance
        EXPECT_NEAR(mean, 150, 0.05);
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.06 * sigma + 0.1);
        EXPECT_EQ(std::memcmp(dst.data(), dst.data() + 4 * w, w), 0);
    }
}

TEST(GaussianBlur, KeepsConstantsAndTreatsChannelsAlike)
{
    const int w = 37, h = 23;
    std::mt19937 rng(1);
    std::vector<uint8_t> rgba(w * h * 4), grey(w * h), out4(w * h * 4), out1(w * h);
    for (auto& v : rgba)
        v = uint8_t(rng());
    // The grey picture is channel 2 of the colour one, so blurring it alone must give the same
    // bytes as blurring all four channels together.
    for (int i = 0; i < w * h; ++i)
        grey[i] = rgba[i * 4 + 2];
    for (double sigma : {0.1, 2.0, 9.5}) {
        SCOPED_TRACE(sigma);
        ASSERT_EQ(IS40_GaussianBlurImage(rgba.data(), w, h, 4, w * 4, out4.data(), w * 4, sigma, 15), 1);
        ASSERT_EQ(IS40_GaussianBlurImage(grey.data(), w, h, 1, w, out1.data(), w, sigma, 15), 1);
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(out4[i * 4 + 2], out1[i]) << i;
        std::vector<uint8_t> flat(w * h, 77), flatOut(w * h);
        IS40_GaussianBlurImage(flat.data(), w, h, 1, w, flatOut.data(), w, sigma, 15);
        EXPECT_EQ(flatOut, flat);
    }
    IS40_GaussianBlurImage(grey.data(), w, h, 1, w, out1.data(), w, 0.1, 15);
    EXPECT_EQ(out1, grey); // sigma 0.1 leaves bytes as they were
    IS40_GaussianBlurImage(grey.data(), w, h, 1, w, out1.data(), w, -1.0, 15);
    EXPECT_EQ(out1, grey);
    EXPECT_EQ(IS40_GaussianBlurImage(nullptr, w, h, 1, w, out1.data(), w, 2.0, 15), 0);
    // A single pixel is accepted even though the blur reaches far beyond it.
    EXPECT_EQ(IS40_GaussianBlurImage(grey.data(), 1, 1, 1, 1, out1.data(), 1, 5.0, 15), 1);
}

TEST(Flips, MirrorRowsAndColumns)
{
    // 3 x 2 RGB with a padded stride of 10 bytes.
    std::vector<uint8_t> img(20, 0);
    // Each value names its row and byte offset, so the checks can tell where a byte came from.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x)
            img[y * 10 + x] = uint8_t(y * 100 + x);
    std::vector<uint8_t> h = img;
    ASSERT_EQ(IS3HorizontalFlipImage(h.data(), 3, 2, 3, 10), 1);
    // Pixels change places but keep their byte order: the last pixel's 6, 7, 8 come first, and the
    // middle pixel stays.
    EXPECT_EQ(h[0], 6);
    EXPECT_EQ(h[2], 8);
    EXPECT_EQ(h[3], 3);
    EXPECT_EQ(h[6], 0);
    EXPECT_EQ(h[9], 0); // padding untouched
    std::vector<uint8_t> v = img;
    ASSERT_EQ(IS3VerticalFlipImage(v.data(), 10, 2), 1);
    EXPECT_EQ(v[0], 100);
    EXPECT_EQ(v[10], 0);
    std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    IS3HorizontalFlipImage(rgba.data(), 3, 1, 4, 12);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}));
    EXPECT_EQ(IS3HorizontalFlipImage(nullptr, 3, 1, 4, 12), 0);
    // Four pixels of 4 bytes need 16, more than the stride of 12.
    EXPECT_EQ(IS3HorizontalFlipImage(rgba.data(), 4, 1, 4, 12), 0);
}

} // namespace
