// The zlib buffer layer: round trip, capacity limits and damaged streams.
#include "bindings/imaging_library.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using namespace tav::bindings;

std::vector<uint8_t> Sample(size_t n)
{
    // Half noise, half long runs: both the literal and the match paths of the codec are used.
    std::mt19937 random(11);
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = i < n / 2 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i / 1000);
    return data;
}

TEST(ZBuffer, RoundTripAtEveryLevel)
{
    const auto data = Sample(100000);
    for (int32_t level : {-1, 0, 1, 6, 12, 13}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        std::vector<uint8_t> stream(static_cast<size_t>(ZDeflateBound(100000)));
        const int32_t size = IS3ZDeflateBuffer(data.data(), 100000, stream.data(), static_cast<int32_t>(stream.size()),
                                               level);
        ASSERT_GT(size, 0);
        EXPECT_EQ(stream[0] & 0x0F, 8); // zlib header: deflate method
        std::vector<uint8_t> back(100000);
        ASSERT_EQ(IS3ZInflateBuffer(stream.data(), size, back.data(), 100000, 0), 100000);
        EXPECT_EQ(back, data);
    }
}

TEST(ZBuffer, LimitsAndDamage)
{
    const auto data = Sample(5000);
    std::vector<uint8_t> stream(static_cast<size_t>(ZDeflateBound(5000)));
    EXPECT_EQ(IS3ZDeflateBuffer(data.data(), 5000, stream.data(), 100, 6), 0); // does not fit
    const int32_t size = IS3ZDeflateBuffer(data.data(), 5000, stream.data(), static_cast<int32_t>(stream.size()), 6);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> back(5000);
    EXPECT_EQ(IS3ZInflateBuffer(stream.data(), size, back.data(), 4999, 0), 0);     // output too small
    EXPECT_EQ(IS3ZInflateBuffer(stream.data(), size - 1, back.data(), 5000, 0), 0); // cut short
    stream[size - 1] ^= 1;                                                          // checksum broken
    EXPECT_EQ(IS3ZInflateBuffer(stream.data(), size, back.data(), 5000, 0), 0);
    EXPECT_EQ(IS3ZDeflateBuffer(nullptr, 5, stream.data(), 100, 6), 0);
    EXPECT_EQ(IS3ZDeflateBuffer(data.data(), -5, stream.data(), 100, 6), 0);
    EXPECT_EQ(IS3ZInflateBuffer(stream.data(), -1, back.data(), 5000, 0), 0);
    EXPECT_EQ(IS3ZInflateBuffer(stream.data(), size, nullptr, 5000, 0), 0);
}

} // namespace
