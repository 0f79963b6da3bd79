/*
 * Checks four image operations byte for byte through their raw-pointer calls: table lookup,
 * four-corner warp, and splitting and combining channel planes. Inputs are small pictures from the
 * shared test helpers, with four bytes per pixel except in one RGB refusal case. A copy taken
 * before the call, or a destination filled with a known byte, shows which bytes an operation left
 * alone. The warp tests share a fixture that renews source and destination for each test. Return
 * values count too: 1 for work done, 0 for refused arguments.
 */
#include "bindings/imaging_library.h"
#include "imaging/filter_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace tav::bindings;
using tav::test::Image;
using tav::test::RandomImage;

// The lookup works in place, and a null entry in the table array means that channel stays as it
// is. With these tables a pixel (200, 9, 201, 77) becomes (55, 9, 100, 77).
TEST(ApplyLUTs, MapsOnlyChannelsWithATable)
{
    Image img = RandomImage(7, 5, 3);
    const Image before = img;
    uint8_t invert[256], half[256];
    for (int i = 0; i < 256; ++i)
        invert[i] = uint8_t(255 - i), half[i] = uint8_t(i / 2);
    const uint8_t* tables[4] = {invert, nullptr, half, nullptr};
    ASSERT_EQ(IS40_ApplyLUTsToImage(img.px.data(), 7, 5, 4, 28, tables, 0), 1);
    for (size_t i = 0; i < img.px.size(); i += 4) {
        EXPECT_EQ(img.px[i], 255 - before.px[i]);
        EXPECT_EQ(img.px[i + 1], before.px[i + 1]);
        EXPECT_EQ(img.px[i + 2], before.px[i + 2] / 2);
        EXPECT_EQ(img.px[i + 3], before.px[i + 3]);
    }
    // A null table array is refused, unlike a null entry inside it. The shortest stride accepted
    // for 7 pixels of 4 bytes is 28.
    EXPECT_EQ(IS40_ApplyLUTsToImage(nullptr, 7, 5, 4, 28, tables, 0), 0);
    EXPECT_EQ(IS40_ApplyLUTsToImage(img.px.data(), 7, 5, 4, 27, tables, 0), 0); // stride too short
    EXPECT_EQ(IS40_ApplyLUTsToImage(img.px.data(), 7, 5, 4, 28, nullptr, 0), 0);
}

class PolygonWarp : public ::testing::Test {
protected:
    static constexpr int32_t w = 9, h = 6;
    Image src = RandomImage(w, h, 11);
    Image dst{w, h};
    // The fill lets a test tell a pixel the warp skipped from one it wrote.
    void SetUp() override { std::memset(dst.px.data(), 0x5A, dst.px.size()); }
    // Takes the destination corners in the order bottom left, top left, top right, bottom right,
    // matching the source corners in the call. Corners name pixel positions, so the far ones are w
    // - 1 and h - 1, not w and h.
    int32_t Warp(IS3Point bl, IS3Point tl, IS3Point tr, IS3Point br, int32_t interpolation = 2)
    {
        return IS3PolygonWarpImage(src.px.data(), w, h, w * 4, dst.px.data(), w, h, w * 4, {0, h - 1}, {0, 0},
                                   {w - 1, 0}, {w - 1, h - 1}, bl, tl, tr, br, 32, 0, 0, interpolation);
    }
};

// Mapping the corners onto themselves puts each sample exactly on a source pixel, so both
// interpolation modes must return the source bytes without rounding loss.
TEST_F(PolygonWarp, SameQuadrilateralReproducesTheImage)
{
    for (int32_t interpolation : {0, 2}) {
        SCOPED_TRACE(interpolation);
        ASSERT_EQ(Warp({0, h - 1}, {0, 0}, {w - 1, 0}, {w - 1, h - 1}, interpolation), 1);
        EXPECT_EQ(dst.px, src.px);
    }
}

TEST_F(PolygonWarp, ShiftedAndMirroredQuadrilaterals)
{
    // Moved right by 3 and down by 2: pixels outside the moved rectangle keep the destination's bytes.
    ASSERT_EQ(Warp({3, h + 1}, {3, 2}, {w + 2, 2}, {w + 2, h + 1}), 1);
    // The moved corners reach x = 11 and y = 7, past the 9 x 6 destination, so the warp has to
    // clip. Pixel (5, 4) comes from source (2, 2), and the edges x = 3 and y = 2 belong to the
    // quadrilateral.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            if (x >= 3 && y >= 2)
                EXPECT_EQ(0, std::memcmp(dst.at(x, y), src.at(x - 3, y - 2), 4));
            else
                EXPECT_EQ(dst.at(x, y)[0], 0x5A);
        }
    // Left and right exchanged: a horizontal mirror.
    ASSERT_EQ(Warp({w - 1, h - 1}, {w - 1, 0}, {0, 0}, {0, h - 1}), 1);
    // The mirror covers the whole destination, so nothing of the shifted picture may remain:
    // column 0 now holds source column 8.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(0, std::memcmp(dst.at(x, y), src.at(w - 1 - x, y), 4)) << x << "," << y;
}

TEST_F(PolygonWarp, HalvedWidthSamplesBetweenPixels)
{
    // The destination is 2x wider than the source span 0 .. 2: pixel 1 lies halfway between source 0 and 1.
    Image s(3, 1), d(5, 1);
    s.set(0, 0, 0, 100, 255, 255), s.set(1, 0, 10, 201, 0, 255), s.set(2, 0, 20, 0, 0, 0);
    ASSERT_EQ(IS3PolygonWarpImage(s.px.data(), 3, 1, 12, d.px.data(), 5, 1, 20, {0, 0}, {0, 0}, {2, 0}, {2, 0}, {0, 0},
                                  {0, 0}, {4, 0}, {4, 0}, 32, 0, 0, 2),
              0); // a one-row quadrilateral is degenerate
    // Two equal rows give the quadrilateral a height without changing the expected values, since
    // blending between the rows yields the same colour.
    Image s2(3, 2), d2(5, 2);
    s2.set(0, 0, 0, 100, 255, 255), s2.set(1, 0, 10, 201, 0, 255), s2.set(2, 0, 20, 0, 0, 0);
    s2.set(0, 1, 0, 100, 255, 255), s2.set(1, 1, 10, 201, 0, 255), s2.set(2, 1, 20, 0, 0, 0);
    ASSERT_EQ(IS3PolygonWarpImage(s2.px.data(), 3, 2, 12, d2.px.data(), 5, 2, 20, {0, 1}, {0, 0}, {2, 0}, {2, 1},
                                  {0, 1}, {0, 0}, {4, 0}, {4, 1}, 32, 0, 0, 2),
              1);
    const uint8_t* p = d2.at(1, 0);
    EXPECT_EQ(p[0], 5);   // (0 + 10) / 2
    EXPECT_EQ(p[1], 151); // (100 + 201) / 2 = 150.5, rounded
    EXPECT_EQ(p[2], 128); // 127.5 rounded
    EXPECT_EQ(p[3], 255);
    // Destination 4 falls exactly on source 2, whose alpha is 0. Its colour byte 20 must survive,
    // so transparent pixels keep their colour.
    EXPECT_EQ(0, std::memcmp(d2.at(4, 1), s2.at(2, 1), 4));
}

TEST_F(PolygonWarp, RefusesDegenerateQuadrilateralsAndBadBuffers)
{
    EXPECT_EQ(Warp({0, 0}, {0, 0}, {w - 1, 0}, {w - 1, h - 1}), 0);     // two corners on one point
    EXPECT_EQ(Warp({w - 1, 0}, {0, 0}, {w - 1, h - 1}, {0, h - 1}), 0); // crossed outline
    // The refused calls must leave the destination's fill in place.
    EXPECT_EQ(dst.px[0], 0x5A);
    EXPECT_EQ(IS3PolygonWarpImage(nullptr, w, h, w * 4, dst.px.data(), w, h, w * 4, {}, {}, {}, {}, {}, {}, {}, {}, 32,
                                  0, 0, 2),
              0);
    // These corners are the ones that succeed in the identity test; the 16 in place of 32 is what
    // gets the call refused.
    EXPECT_EQ(IS3PolygonWarpImage(src.px.data(), w, h, w * 4, dst.px.data(), w, h, w * 4, {0, h - 1}, {0, 0},
                                  {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}, {w - 1, 0}, {w - 1, h - 1}, 16, 0, 0,
                                  2),
              0);
}

TEST(ChannelPlanes, SplitAndCombineMoveSingleChannels)
{
    Image img = RandomImage(5, 4, 8);
    const Image before = img;
    std::vector<uint8_t> alpha(5 * 4), red(5 * 4);
    // The array index is the channel number, and null entries are skipped, so just red and alpha
    // are extracted.
    uint8_t* targets[4] = {red.data(), nullptr, nullptr, alpha.data()};
    ASSERT_EQ(IS3SplitImage(img.px.data(), 5, 4, 4, 20, targets, 5), 1);
    for (size_t i = 0; i < alpha.size(); ++i)
        ASSERT_TRUE(alpha[i] == before.px[4 * i + 3] && red[i] == before.px[4 * i]);
    // The alpha plane into channel 0: only red changes.
    const uint8_t* sources[4] = {alpha.data(), nullptr, nullptr, nullptr};
    // Null sources leave their channels in the image untouched. Here the plane stride (5) comes
    // before the image and the image stride (20) last.
    ASSERT_EQ(IS3CombineImageChannels(sources, 5, 4, 4, 5, img.px.data(), 20), 1);
    for (size_t i = 0; i < alpha.size(); ++i) {
        EXPECT_EQ(img.px[4 * i], before.px[4 * i + 3]);
        EXPECT_EQ(0, std::memcmp(&img.px[4 * i + 1], &before.px[4 * i + 1], 3));
    }
    uint8_t* fourth[4] = {nullptr, nullptr, nullptr, alpha.data()};
    std::vector<uint8_t> rgb(5 * 4 * 3);
    EXPECT_EQ(IS3SplitImage(rgb.data(), 5, 4, 3, 15, fourth, 5), 0); // no channel 3 in RGB24
    // A plane stride of 4 cannot hold a row of 5 pixels.
    EXPECT_EQ(IS3SplitImage(img.px.data(), 5, 4, 4, 20, targets, 4), 0);
    EXPECT_EQ(IS3CombineImageChannels(nullptr, 5, 4, 4, 5, img.px.data(), 20), 0);
}

} // namespace
