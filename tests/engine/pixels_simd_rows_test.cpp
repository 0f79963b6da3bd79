// The AVX2 plain rows against the scalar reference and the rule: every row length up to a few vector steps, random bytes
// with many alpha-0 pixels, alpha locked and not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "engine/pixels.h"

namespace {

using namespace tav::engine;

TEST(PixelRowsSimd, PlainRowsGiveTheScalarBytes)
{
    if (!ConversionSimdActive())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 random(8);
    for (size_t n = 0; n <= 37; ++n) {
        SCOPED_TRACE(n);
        // 16 -> 8: the AVX2 row against the reference row, from an odd byte offset.
        std::vector<uint8_t> wide(8 * n + 1), narrow(4 * n + 4, 0xEE), reference(4 * n + 4, 0xEE);
        for (uint8_t& b : wide)
            b = static_cast<uint8_t>(random());
        RowRGBA64ToRGBA32Avx2(wide.data() + 1, narrow.data(), n);
        RowRGBA64ToRGBA32Reference(wide.data() + 1, reference.data(), n);
        ASSERT_EQ(narrow, reference);
        // 8 -> 16: the plain load with and without the alpha lock, against the rule: each byte x 256,
        // a pixel with alpha 0 cleared whole; under the lock the colour only.
        std::vector<uint8_t> source(4 * n);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = i % 4 == 3 && random() % 3 == 0 ? 0 : static_cast<uint8_t>(random());
        std::vector<uint16_t> start(4 * n + 4);
        for (uint16_t& v : start)
            v = static_cast<uint16_t>(random());
        for (bool lock : {false, true}) {
            std::vector<uint16_t> simd = start, scalar = start;
            (lock ? LoadRowPlainLockedAvx2 : LoadRowPlainAvx2)(source.data(), simd.data(), n, nullptr, nullptr);
            for (size_t i = 0; i < n; ++i) {
                const bool clear = source[4 * i + 3] == 0;
                for (size_t c = 0; c < 3; ++c)
                    scalar[4 * i + c] = static_cast<uint16_t>(lock || !clear ? source[4 * i + c] << 8 : 0);
                if (!lock)
                    scalar[4 * i + 3] = static_cast<uint16_t>(source[4 * i + 3] << 8);
            }
            ASSERT_EQ(simd, scalar) << "lock " << lock;
        }
    }
}

// The streaming rows split a row at its destination's 64-byte lines: every start within a line and
// lengths around one or more lines give the plain rows' bytes and touch nothing outside the row.
TEST(PixelRowsSimd, StreamingRowsGiveThePlainRowsBytesAtEveryAlignment)
{
    if (!ConversionSimdActive())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 random(9);
    alignas(64) static uint8_t narrow[2][4 * 80 + 128];
    alignas(64) static uint16_t wide[2][4 * 80 + 64];
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{15}, size_t{16}, size_t{17}, size_t{33}, size_t{64}, size_t{79}})
        for (size_t offset = 0; offset < 66; ++offset) {
            SCOPED_TRACE(testing::Message() << n << " pixels at byte " << offset);
            std::vector<uint8_t> source(8 * n + 1);
            for (size_t i = 0; i < source.size(); ++i)
                source[i] = i % 4 == 3 && random() % 3 == 0 ? 0 : static_cast<uint8_t>(random());
            for (auto& row : narrow)
                std::fill(std::begin(row), std::end(row), 0xEE);
            RowRGBA64ToRGBA32Avx2(source.data(), narrow[0] + offset, n);
            RowRGBA64ToRGBA32StreamAvx2(source.data(), narrow[1] + offset, n);
            StoreFence();
            ASSERT_TRUE(std::equal(std::begin(narrow[0]), std::end(narrow[0]), narrow[1]));
            // The layer side: pixels of 8 bytes, so the offset counts 16-bit values.
            if (offset >= 32)
                continue;
            for (auto& row : wide)
                std::fill(std::begin(row), std::end(row), 0xABCD);
            LoadRowPlainAvx2(source.data(), wide[0] + offset, n, nullptr, nullptr);
            LoadRowPlainStreamAvx2(source.data(), wide[1] + offset, n, nullptr, nullptr);
            StoreFence();
            ASSERT_TRUE(std::equal(std::begin(wide[0]), std::end(wide[0]), wide[1]));
        }
}

TEST(PixelRowsSimd, MaskWeightsGiveTheLoadWeightOfEveryMaskValue)
{
    if (!ConversionSimdActive())
        GTEST_SKIP() << "no AVX2";
    std::vector<uint16_t> mask(65536 + 7), weights(mask.size());
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<uint16_t>(i);
    MaskWeightsAvx2(mask.data(), weights.data(), mask.size());
    for (size_t i = 0; i < mask.size(); ++i)
        ASSERT_EQ(weights[i], LoadWeight(nullptr, mask.data(), i)) << "mask " << mask[i];
}

} // namespace
