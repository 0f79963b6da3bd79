#include "bindings/imaging_library.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace tav::bindings;

TEST(ISE3BlurImage, LargeRadiiChannelsAndOverlap)
{
    // Radius 1000 is limited to 5: every 11 x 11 window of the 5 x 1 row holds the 255 once.
    const std::vector<uint8_t> in = {0, 0, 255, 0, 0};
    std::vector<uint8_t> out(5, 9);
    ASSERT_EQ(ISE3BlurImage(in.data(), 5, 1, out.data(), 1, 5, 5, 1000, 1.0, 1), 1);
    EXPECT_EQ(out, (std::vector<uint8_t>(5, 255 * 11 / 121)));
    ASSERT_EQ(ISE3BlurImage(in.data(), 5, 1, out.data(), 1, 5, 5, 1, 1.0, 0), 1);
    EXPECT_EQ(out, in); // no channel selected
    std::vector<uint8_t> same = in;
    EXPECT_EQ(ISE3BlurImage(same.data(), 5, 1, same.data(), 1, 5, 5, 1, 1.0, 1), 0);
}

} // namespace
