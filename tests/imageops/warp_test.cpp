/*
 * Runs small pictures through a chain of coordinate transforms and through ISE3PushImage, and
 * compares the bytes with hand-worked values, the source or a second route. Transforms are
 * appended to one shared chain, which ISE3TransformProcess then applies to a picture of the size
 * they were added for. Processing leaves the chain in place, so a new set has to start with
 * ISE3ClearAllTransforms. ISE3PushImage takes its two points directly and needs no chain.
 */
#include "bindings/imaging_library.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace tav::bindings::warp;
using tav::bindings::ISE3PushImage;

// The chain outlasts a test, so it is emptied after each one, even when an ASSERT has left the
// body early.
class TransformChain : public ::testing::Test {
protected:
    void TearDown() override { ISE3ClearAllTransforms(); }
};

TEST_F(TransformChain, OffsetSamplesNearestOrBilinear)
{
    const std::vector<uint8_t> row = {0, 100, 200, 40};
    struct Case {
        double dx;
        int32_t edge, mode;
        std::vector<uint8_t> want;
    };
    // At 0.5 bilinear, x = 3 reads position 2.5, halfway between 200 and 40, which gives 120. At
    // 2.0 mirrored, x = 0 and 1 read -2 and -1, which reflect to pixels 1 and 0, so the edge pixel
    // shows twice.
    const Case cases[] = {
        {0.5, kEdgeRepeat, 1, {0, 50, 150, 120}},  // x shows x - 0.5
        {0.5, kEdgeRepeat, 0, {0, 100, 200, 40}},  // rounds half up to the pixel itself
        {1.0, kEdgeColour, 0, {7, 0, 100, 200}},   // the colour's low byte fills the uncovered pixel
        {-1.0, kEdgeWrap, 0, {100, 200, 40, 0}},
        {2.0, kEdgeMirror, 0, {100, 0, 0, 100}},
        {0.0, 1, 1, {0, 100, 200, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " edge " << c.edge << " mode " << c.mode);
        std::vector<uint8_t> out(4, 99);
        ISE3ClearAllTransforms();
        ASSERT_EQ(ISE3AddOffsetTransform(4, 1, c.dx, 0, c.edge), 1);
        ASSERT_EQ(ISE3TransformProcess(row.data(), 4, 1, 4, out.data(), 4, 1, c.mode, 0x0B0A0907), 1);
        EXPECT_EQ(out, c.want);
    }
}

TEST_F(TransformChain, LimitsSizesAndOverlap)
{
    std::vector<uint8_t> image(16, 5), out(16, 0);
    // An empty chain copies.
    ASSERT_EQ(ISE3TransformProcess(image.data(), 4, 1, 16, out.data(), 16, 4, 1, 0), 1);
    EXPECT_EQ(out, image);
    for (int i = 0; i < kMaxTransforms; ++i)
        ASSERT_EQ(ISE3AddOffsetTransform(4, 1, 0, 0, 0), 1);
    // The chain is full: one more transform is refused and the count stays at the limit.
    EXPECT_EQ(ISE3AddOffsetTransform(4, 1, 0, 0, 0), 0);
    EXPECT_EQ(TransformCount(), kMaxTransforms);
    ISE3ClearAllTransforms();
    ASSERT_EQ(ISE3AddOffsetTransform(4, 1, 1, 0, 0), 1);
    EXPECT_EQ(ISE3TransformProcess(image.data(), 2, 2, 8, out.data(), 8, 4, 1, 0), 0); // added for 4 x 1
    EXPECT_EQ(ISE3TransformProcess(image.data(), 4, 1, 16, image.data() + 4, 16, 4, 1, 0), 0);
    // Four pixels of 4 bytes need a stride of 16, so 15 is refused.
    EXPECT_EQ(ISE3TransformProcess(image.data(), 4, 1, 15, out.data(), 16, 4, 1, 0), 0);
    EXPECT_EQ(ISE3AddOffsetTransform(0, 1, 1, 0, 0), 0);
    EXPECT_EQ(ISE3AddOffsetTransform(4, 1, std::nan(""), 0, 0), 0);
    EXPECT_EQ(ISE3BumpMapDisplacementTransform(4, 1, 1.0, nullptr, 4, 1), 0);
}

TEST_F(TransformChain, SeparableOffsetsMatchThePerPixelMapping)
{
    constexpr int w = 37, h = 23;
    std::vector<uint8_t> image(w * h * 4);
    uint32_t seed = 12345;
    for (uint8_t& v : image)
        v = uint8_t((seed = seed * 214013 + 2531011) >> 16);
    struct Case {
        double dx1, dy1, dx2, dy2;
        int32_t edge1, edge2, mode;
    };
    // Offsets such as -40.7 and 1e6 exceed the 37 x 23 picture, so the edge rules are tested far
    // outside it as well as at the border.
    const Case cases[] = {
        {3.25, -7.5, 0, 0, kEdgeWrap, kEdgeColour, 1}, {-40.7, 12.1, 5.5, 0.25, kEdgeMirror, kEdgeRepeat, 1},
        {0.5, 0.5, -0.5, -0.5, kEdgeColour, kEdgeColour, 0}, {1e6, -1e6, 2.5, 3.5, kEdgeWrap, kEdgeMirror, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx1 << "," << c.dy1 << " / " << c.dx2 << "," << c.dy2 << " mode " << c.mode);
        std::vector<uint8_t> fast(image.size()), general(image.size());
        ISE3ClearAllTransforms();
        ASSERT_EQ(ISE3AddOffsetTransform(w, h, c.dx1, c.dy1, c.edge1), 1);
        ASSERT_EQ(ISE3AddOffsetTransform(w, h, c.dx2, c.dy2, c.edge2), 1);
        transformFastPaths = true;
        ASSERT_EQ(ISE3TransformProcess(image.data(), w, h, w * 4, fast.data(), w * 4, 4, c.mode, 0x80604020), 1);
        // The same chain runs again by the general route. The flag is global, so it is switched
        // back on before the next case.
        transformFastPaths = false;
        ASSERT_EQ(ISE3TransformProcess(image.data(), w, h, w * 4, general.data(), w * 4, 4, c.mode, 0x80604020), 1);
        transformFastPaths = true;
        EXPECT_EQ(fast, general);
    }
}

TEST_F(TransformChain, FlatBumpMapDisplacesNothing)
{
    // A constant map has no slope anywhere, so even a strength of 500 has nothing to scale and the
    // copy must be exact.
    const std::vector<uint8_t> map(12, 77);
    std::vector<uint8_t> image(12), out(12, 0);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 19);
    ASSERT_EQ(ISE3BumpMapDisplacementTransform(4, 3, 500.0, map.data(), 4, 3), 1);
    ASSERT_EQ(ISE3TransformProcess(image.data(), 4, 3, 4, out.data(), 4, 1, 1, 0), 1);
    EXPECT_EQ(out, image);
}

TEST(PushImage, MovesFromToToAndCopiesTheRest)
{
    constexpr int w = 40, h = 30;
    std::vector<uint8_t> image(w * h), out(w * h, 0);
    for (int i = 0; i < w * h; ++i)
        image[i] = uint8_t(i * 7 + i / w);
    // The push is 6 across and 8 down, a length of 10, so its reach is 20 pixels around the target
    // (16, 18). Pixel (36, 18) is exactly 20 away, 400 squared, and must already be untouched.
    ASSERT_EQ(ISE3PushImage(image.data(), w, h, 1, w, out.data(), {10, 10}, {16, 18}, 0), 1);
    EXPECT_EQ(out[18 * w + 16], image[10 * w + 10]);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x - 16) * (x - 16) + (y - 18) * (y - 18) >= 400) { // R = 2 x 10
                ASSERT_EQ(out[y * w + x], image[y * w + x]) << x << "," << y;
            }
    // Equal points push nothing. out still holds the previous push, so equality shows that the
    // whole picture was copied.
    ASSERT_EQ(ISE3PushImage(image.data(), w, h, 1, w, out.data(), {3, 3}, {3, 3}, 0), 1);
    EXPECT_EQ(out, image);
    EXPECT_EQ(ISE3PushImage(image.data(), w, h, 1, w, image.data(), {3, 3}, {5, 5}, 0), 0);
    EXPECT_EQ(ISE3PushImage(image.data(), w, h, 5, w * 5, out.data(), {3, 3}, {5, 5}, 0), 0);
    EXPECT_EQ(ISE3PushImage(image.data(), w, h, 1, w, nullptr, {3, 3}, {5, 5}, 0), 0);
}

} // namespace
