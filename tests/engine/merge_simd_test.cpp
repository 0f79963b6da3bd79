// The merge kernel's vector form against its scalar reference: random rectangles in every mode,
// opacity, Layer Mask, alpha lock and same-mode setting must leave the same destination bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/layers.h"
#include "engine/merge.h"
#include "engine/merge_kernels.h"

namespace {

using namespace tav::engine;

// Channel values the kernel branches on, mixed with random ones.
uint16_t Draw(std::mt19937& random, bool alpha)
{
    static const uint16_t kAlphas[] = {0, 0, 1, 0x1FFE, 0x2400, 0x7F00, 0x8000, 0xFEFF, 0xFF00, 0xFFFF, 0xFFFF};
    static const uint16_t kColours[] = {0, 1, 0x7F80, 0xFF00, 0xFFFF};
    const uint32_t pick = random() % 3;
    if (pick == 0)
        return alpha ? kAlphas[random() % std::size(kAlphas)] : kColours[random() % std::size(kColours)];
    return static_cast<uint16_t>(random());
}

// The vector forms turn 16-bit values (and colour sums) into the formulas' quotients without a
// division: the product by the reciprocal split into two floats, x x hi + (x x lo) in one fused
// rounding. That must be the single-precision quotient for every value they can meet.
TEST(MergeSimd, SplitReciprocalGivesTheSinglePrecisionQuotientForEveryValue)
{
    struct Case {
        float divisor;
        uint32_t values;
    };
    for (const Case& c : {Case{65280.0f, 65536}, Case{65535.0f, 65536}, Case{195840.0f, 3 * 65535 + 1}}) {
        const float hi = 1.0f / c.divisor;
        const float lo = static_cast<float>(1.0 / static_cast<double>(c.divisor) - static_cast<double>(hi));
        for (uint32_t x = 0; x < c.values; ++x) {
            const float xf = static_cast<float>(x);
            const float quotient = xf / c.divisor;
            const float product = std::fma(xf, hi, xf * lo);
            ASSERT_EQ(std::memcmp(&quotient, &product, 4), 0) << c.divisor << " " << x;
        }
    }
}

TEST(MergeSimd, EveryModeOpacityMaskAndLockMatchesTheScalarReference)
{
    if (!Avx2MergeRows(kMultiply, false, false))
        GTEST_SKIP() << "no AVX2";
    constexpr int32_t kWidth = 45, kHeight = 6; // five groups of eight and a tail of five
    constexpr int32_t kSourceStride = 4 * 52, kDestStride = 4 * 50;
    std::mt19937 random(2024);
    std::vector<uint16_t> source(kSourceStride * (kHeight + 2)), mask(source.size());
    std::vector<uint16_t> start(kDestStride * (kHeight + 3)), reference, simd;
    int32_t vectorCases = 0;
    for (int32_t mode = 0; mode < kModeCount; ++mode)
        for (int32_t opacity : {0, 1, 50, 128, 200, 254, 255, 256})
            for (int32_t flags = 0; flags < 8; ++flags) {
                const bool masked = flags & 1, lockAlpha = flags & 2, sameMode = flags & 4;
                for (size_t i = 0; i < source.size(); ++i) {
                    source[i] = Draw(random, i % 4 == 3);
                    mask[i] = Draw(random, i % 4 == 3);
                }
                for (size_t i = 0; i < start.size(); ++i)
                    start[i] = Draw(random, i % 4 == 3);
                // Every row but a third lands on opaque destination pixels, and every third source row
                // has one weight over a stretch and then another: the opaque-destination path and its
                // weight cache, filled, reused and refilled.
                for (int32_t y = 2; y < 2 + kHeight; ++y)
                    if (y % 3 != 0)
                        for (int32_t x = 0; x < kDestStride / 4; ++x)
                            start[static_cast<size_t>(y * kDestStride + 4 * x + 3)] = 0xFFFF;
                for (int32_t y = 1; y < 1 + kHeight; ++y)
                    if (y % 3 == 2) {
                        const uint16_t first = Draw(random, true), second = Draw(random, true);
                        for (int32_t x = 0; x < kSourceStride / 4; ++x)
                            source[static_cast<size_t>(y * kSourceStride + 4 * x + 3)] = x < 27 ? first : second;
                    }
                reference = start;
                simd = start;
                for (uint8_t vector : {0, 1}) {
                    mergeSimd = vector;
                    // Source rectangle at (3, 1), landing at (2, 2) of the destination.
                    MergeKernel(source.data(), 3, 1, kWidth, kHeight, kSourceStride, masked ? mask.data() : nullptr,
                                (vector ? simd : reference).data(), 2, 2, kDestStride, mode, masked ? kLayerMask : 0,
                                opacity, lockAlpha ? 1 : 0, sameMode ? 1 : 0);
                }
                mergeSimd = 1;
                vectorCases += Avx2MergeRows(mode, lockAlpha, masked) != nullptr;
                for (size_t i = 0; i < start.size(); ++i)
                    ASSERT_EQ(reference[i], simd[i])
                        << "mode " << mode << " opacity " << opacity << " masked " << masked << " lock " << lockAlpha
                        << " same " << sameMode << " pixel " << (i % kDestStride) / 4 << ", " << i / kDestStride
                        << " channel " << i % 4;
            }
    // Every colour mode but Texturize3 has a vector form.
    EXPECT_EQ(vectorCases, 20 * 8 * 8);
}

} // namespace
