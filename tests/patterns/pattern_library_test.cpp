/*
 * Runs the effect and script calls on tiny pictures whose expected bytes can be worked out by
 * hand. A bracket opens with VRN_Initialize and closes with VRN_Finish; in between, effects are
 * added, given values by their index and run on an image in place, or a script is loaded and
 * executed. The bracket, the finish counter and the vrnTestScript hook outlive a single test, so
 * tests close what they open and compare the counter with an earlier reading. The rotation is also
 * called directly, without a bracket.
 */
#include "bindings/pattern_library.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace tav::bindings;
using Bytes = std::vector<uint8_t>;

TEST(VrnBracket, CallsOutsideABracketDoNothing)
{
    // Four pixels of four bytes, all 7: the comparison at the end shows that the refused calls
    // wrote nothing.
    Bytes image(16, 7);
    EXPECT_EQ(VRN_AddEffect(kVrnRotateEffect, 1), 0);
    EXPECT_EQ(VRN_ExecuteScriptOnImage(image.data(), 2, 2), 0);
    EXPECT_EQ(VRN_LoadScriptFromFile("a.vrn"), 0);
    // Other tests in the same process also finish brackets, so the count is compared with this
    // reading and not with zero.
    const int32_t finished = vrnFinishCount;
    VRN_Finish(); // without Initialize: not counted
    EXPECT_EQ(vrnFinishCount, finished);
    EXPECT_EQ(image, Bytes(16, 7));
}

TEST(VrnBracket, KnowsOnlyTheRotationEffectAndNoScriptFiles)
{
    ASSERT_NE(VRN_Initialize(), 0);
    EXPECT_EQ(VRN_LoadScriptFromFile("brush.vrn"), 0);
    int32_t header[kVrnHeaderValues];
    // With -1 everywhere beforehand, a 0 in element 4 shows that the failed read cleared it.
    std::fill(header, header + kVrnHeaderValues, -1);
    EXPECT_EQ(VRN_ReadScriptHeaderFromFile("brush.vrn", header), 0);
    EXPECT_EQ(header[4], 0);
    EXPECT_EQ(VRN_AddEffect(7, 1), 0);
    Bytes image(16, 7);
    EXPECT_EQ(VRN_ExecuteScriptOnImage(image.data(), 2, 2), 0) << "no effect added";
    EXPECT_NE(VRN_AddEffect(kVrnRotateEffect, 1), 0);
    EXPECT_NE(VRN_SetEffectValue(0, 3, 0), 0);
    EXPECT_EQ(VRN_SetEffectValue(1, 3, 0), 0) << "only one effect was added";
    EXPECT_NE(VRN_ExecuteScriptOnImage(image.data(), 2, 2), 0);
    EXPECT_EQ(image, Bytes(16, 7)) << "a zero angle keeps the image";
    VRN_Finish();
    EXPECT_EQ(VRN_AddEffect(kVrnRotateEffect, 1), 0) << "the bracket is closed";
}

TEST(VrnBracket, TestScriptHookFeedsTheScriptCalls)
{
    const Bytes bgra = {1, 2, 3, 4, 5, 6, 7, 8};
    // The hook is a plain pointer to this local, so it has to be reset before the test returns.
    const VrnTestScript script{"x.vrn", bgra.data(), 2, 1};
    vrnTestScript = &script;
    ASSERT_NE(VRN_Initialize(), 0);
    EXPECT_EQ(VRN_LoadScriptFromFile("y.vrn"), 0);
    ASSERT_NE(VRN_LoadScriptFromFile("x.vrn"), 0);
    int32_t header[kVrnHeaderValues] = {};
    ASSERT_NE(VRN_ReadScriptHeaderFromFile("x.vrn", header), 0);
    EXPECT_EQ(header[4], 2);
    EXPECT_EQ(header[5], 1);
    Bytes out(8);
    ASSERT_NE(VRN_ExecuteScript(out.data()), 0);
    EXPECT_EQ(out, bgra);
    VRN_Finish();
    vrnTestScript = nullptr;
}

// 3 x 3 image with a distinct value in every pixel (red byte = index, alpha 255).
Bytes Numbered3x3()
{
    Bytes image(9 * 4);
    for (int32_t i = 0; i < 9; ++i) {
        image[i * 4] = static_cast<uint8_t>(10 + i);
        image[i * 4 + 1] = image[i * 4 + 2] = 0;
        image[i * 4 + 3] = 255;
    }
    return image;
}

TEST(VrnRotate, QuarterTurnsMovePixelsExactly)
{
    // Counter-clockwise on screen: the pixel right of the centre (2, 1) moves above it (1, 0).
    struct Case {
        // Expected reds are listed row by row. For 90 degrees the top row is 12, 15, 18: the
        // source's right column read downwards.
        int32_t degrees;
        Bytes reds;
    };
    for (const Case& c :
         {Case{0, {10, 11, 12, 13, 14, 15, 16, 17, 18}}, Case{360, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
          Case{90, {12, 15, 18, 11, 14, 17, 10, 13, 16}}, Case{450, {12, 15, 18, 11, 14, 17, 10, 13, 16}},
          Case{-90, {16, 13, 10, 17, 14, 11, 18, 15, 12}}, Case{180, {18, 17, 16, 15, 14, 13, 12, 11, 10}}}) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees");
        Bytes image = Numbered3x3();
        ASSERT_TRUE(RotateRGBA32InPlace(image.data(), 3, 3, c.degrees));
        for (int32_t i = 0; i < 9; ++i) {
            EXPECT_EQ(image[i * 4], c.reds[i]) << "pixel " << i;
            EXPECT_EQ(image[i * 4 + 3], 255) << "pixel " << i;
        }
    }
}

TEST(VrnRotate, EffectFiftyOneRotatesByValueThreeAndLeavesCornersTransparent)
{
    constexpr int32_t side = 8;
    Bytes image(side * side * 4, 255);
    ASSERT_NE(VRN_Initialize(), 0);
    ASSERT_NE(VRN_AddEffect(kVrnRotateEffect, 1), 0);
    VRN_SetEffectValue(0, 3, 45);
    VRN_SetEffectValue(0, 4, 100);
    ASSERT_NE(VRN_ExecuteScriptOnImage(image.data(), side, side), 0);
    VRN_Finish();
    // A corner pixel's centre lies 3.5 * sqrt(2) = 4.95 pixels from the middle; turned by 45
    // degrees it falls on an axis, beyond the half side of 4, where there is no source.
    for (int32_t corner : {0, side - 1, side * (side - 1), side * side - 1})
        EXPECT_EQ((Bytes{image[corner * 4], image[corner * 4 + 3]}), (Bytes{0, 0})) << "corner " << corner;
    const int32_t centre = (side / 2) * side + side / 2;
    EXPECT_EQ((Bytes{image[centre * 4], image[centre * 4 + 3]}), (Bytes{255, 255}));
}

} // namespace
