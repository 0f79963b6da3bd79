#include "bindings/imaging_library.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace tav::bindings;

// Two stops: (blue, green, red, transparency) = (0, 0, 200, 0) at 0 and (100, 50, 0, 255) at 100.
const uint8_t kColours[8] = {0, 0, 200, 0, 100, 50, 0, 255};
const double kPositions[2] = {0, 100};

TEST(GradientFill, WritesRedFirstAndMixesByOpacity)
{
    // A 5 x 1 image, axis from x = 0 to x = 4: t = 25 x.
    struct Case {
        int32_t bytesPerPixel;
        double opacity;
        std::vector<uint8_t> want; // pixel 2 (t = 50) of an image filled with 10s
    };
    const Case cases[] = {
        {4, 1.0, {100, 25, 50, 127}}, {3, 1.0, {100, 25, 50}}, {4, 0.5, {55, 17, 30, 68}}, {4, 0.0, {10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytesPerPixel << " bytes, opacity " << c.opacity);
        std::vector<uint8_t> image(5 * size_t(c.bytesPerPixel), 10);
        ASSERT_EQ(ISE3GradientFillImageLinear(image.data(), 5, 1, c.bytesPerPixel, 5 * c.bytesPerPixel, 0, 0, 4, 0,
                                              kColours, kPositions, 2, 1, c.opacity, 0),
                  1);
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + 2 * c.bytesPerPixel, image.begin() + 3 * c.bytesPerPixel), c.want);
    }
}

TEST(GradientFill, StopOrderAndBadArguments)
{
    std::vector<uint8_t> image(4 * 4, 0);
    // One stop: every pixel takes it.
    ASSERT_EQ(ISE3GradientFillImageRadial(image.data(), 4, 1, 4, 16, 2, 0, 0, kColours, kPositions, 1, 0, 1.0, 0), 1);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image[4 * x], 200);
    // Stops out of order: up to the first position the first stop, beyond it (in no interval) the last.
    const double backwards[2] = {100, 0};
    ASSERT_EQ(ISE3GradientFillImageLinear(image.data(), 4, 1, 4, 16, 0, 0, 1, 0, kColours, backwards, 2, 1, 1.0, 0), 1);
    EXPECT_EQ(image[0], 200); // t = 0
    EXPECT_EQ(image[4], 200); // t = 100
    EXPECT_EQ(image[8], 0);   // t = 200
    for (int32_t count : {0, -4})
        EXPECT_EQ(ISE3GradientFillImageLinear(image.data(), 4, 1, 4, 16, 0, 0, 3, 0, kColours, kPositions, count, 1, 1.0, 0), 0);
    EXPECT_EQ(ISE3GradientFillImageLinear(image.data(), 4, 1, 2, 16, 0, 0, 3, 0, kColours, kPositions, 2, 1, 1.0, 0), 0);
    EXPECT_EQ(ISE3GradientFillImageLinear(image.data(), 4, 1, 4, 15, 0, 0, 3, 0, kColours, kPositions, 2, 1, 1.0, 0), 0);
    EXPECT_EQ(ISE3GradientFillImageRadial(image.data(), 4, 1, 4, 16, 2, 0, 0, nullptr, kPositions, 2, 0, 1.0, 0), 0);
    EXPECT_EQ(ISE3GradientFillImageRadial(nullptr, 4, 1, 4, 16, 2, 0, 0, kColours, kPositions, 2, 0, 1.0, 0), 0);
}

} // namespace
