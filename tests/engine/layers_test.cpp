/*
 * Fills, swaps, copies and refuses layer slots through the TAV_ calls, then reads the outcome both
 * from the calls' results and straight from the engine::layers records. Slot 0 is the trace layer,
 * slot 1 the background that starts opaque white, and the slots above start transparent. A refused
 * call must leave the record as it was, so several tests note the pixel pointer first and compare
 * it afterwards. The slot records, the current layer and the top layer index are shared engine
 * state, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "test_fixture.h"

namespace {

using namespace tav;
using tav::test::CanvasTest;
using tav::test::kCanvasHeight;
using tav::test::kCanvasWidth;

using LayerStack = CanvasTest;

// Copies a slot out through the export. The vector holds one canvas of four values a pixel, so use
// it for slots of canvas size.
std::vector<uint16_t> LayerPixels(int32_t slot)
{
    std::vector<uint16_t> pixels(static_cast<size_t>(kCanvasWidth) * kCanvasHeight * 4);
    TAV_GetLayerData(pixels.data(), slot);
    return pixels;
}

TEST_F(LayerStack, BackgroundIsOpaqueWhiteOthersTransparent)
{
    ASSERT_EQ(TAV_CreateLayer(1, kCanvasWidth, kCanvasHeight), 1);
    ASSERT_EQ(TAV_CreateLayer(5, kCanvasWidth, kCanvasHeight), 1);
    for (uint16_t v : LayerPixels(1))
        ASSERT_EQ(v, 0xFFFF);
    for (uint16_t v : LayerPixels(5))
        ASSERT_EQ(v, 0);
    // Same size again keeps the buffer and re-fills it.
    uint16_t* before = engine::layers[5].pixels;
    // A mark in a layer that is otherwise zero: without it the check below would pass even if
    // nothing were re-filled.
    before[0] = 1234;
    ASSERT_EQ(TAV_CreateLayer(5, kCanvasWidth, kCanvasHeight), 1);
    EXPECT_EQ(engine::layers[5].pixels, before);
    EXPECT_EQ(before[0], 0);
    // Slots run from 0 to 63, so these are the nearest numbers outside on either side. Neither may
    // add to the count below.
    EXPECT_EQ(TAV_CreateLayer(64, kCanvasWidth, kCanvasHeight), 0);
    EXPECT_EQ(TAV_CreateLayer(-1, kCanvasWidth, kCanvasHeight), 0);
    EXPECT_EQ(TAV_GetLayerCount(), 2);
}

// Layers of a large-page size and more take other allocation paths (fresh zeroed pages for a
// transparent one): whatever the memory held before, the content is the same as for a small layer,
// and a refused allocation leaves the slot empty.
TEST_F(LayerStack, LargeLayersStartWhiteOrTransparentWhateverTheMemoryHeld)
{
    constexpr int32_t kW = 1024, kH = 640; // 5 MiB of pixels
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Leave dirty memory of the same size behind for the allocator to hand out again.
        void* dirty = AllocateBytes(size_t{kW} * kH * 8);
        ASSERT_NE(dirty, nullptr);
        // Each value then reads 0xA5A5, neither the white nor the transparent start value, so
        // leftover memory shows up in both kinds of layer.
        std::memset(dirty, 0xA5, size_t{kW} * kH * 8);
        FreeBytes(dirty);
        // Round 1 makes the white background in slot 1, rounds 0 and 2 a transparent layer in slot
        // 5. Deleting slot 5 at the end of a round makes round 2 allocate again instead of keeping
        // its buffer.
        ASSERT_EQ(TAV_CreateLayer(round == 1 ? 1 : 5, kW, kH), 1);
        const engine::Layer& layer = engine::layers[round == 1 ? 1 : 5];
        const uint16_t want = round == 1 ? 0xFFFF : 0;
        // Counted and checked once, which spares an assertion for each of the 1024 x 640 x 4 =
        // 2,621,440 values.
        size_t wrong = 0;
        for (size_t i = 0; i < size_t{kW} * kH * 4; ++i)
            wrong += layer.pixels[i] != want;
        EXPECT_EQ(wrong, 0u);
        layer.pixels[12345] = 7; // the same size again re-fills the kept buffer
        ASSERT_EQ(TAV_CreateLayer(round == 1 ? 1 : 5, kW, kH), 1);
        EXPECT_EQ(layer.pixels[12345], want);
        TAV_DeleteLayer(5);
    }
    // 0 makes the next allocation fail; -1 turns that off again and must follow at once, or later
    // allocations would fail too.
    allocationsUntilFailure = 0;
    EXPECT_EQ(TAV_CreateLayer(6, kW, kH), 0);
    allocationsUntilFailure = -1;
    EXPECT_EQ(engine::layers[6].pixels, nullptr);
}

TEST_F(LayerStack, WidthsWhoseStridePassesInt32AreRefusedAndLeaveTheSlot)
{
    ASSERT_EQ(TAV_CreateLayer(4, kCanvasWidth, kCanvasHeight), 1);
    uint16_t* before = engine::layers[4].pixels;
    // INT32_MAX / 4 + 1 is 536870912, the smallest width refused: times 4 it is 2147483648, one
    // more than int32 holds.
    for (int32_t width : {INT32_MAX, INT32_MAX / 4 + 1}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(TAV_CreateLayer(4, width, 56), 0);
        EXPECT_EQ(engine::layers[4].pixels, before);
        EXPECT_EQ(engine::layers[4].width, kCanvasWidth);
        EXPECT_EQ(engine::layers[4].stride, kCanvasWidth * 4);
    }
}

TEST_F(LayerStack, OptionsStoreOpacityModeAndName)
{
    TAV_CreateLayer(3, kCanvasWidth, kCanvasHeight);
    struct Case { int32_t percent; const char* name; uint16_t wantOpacity; int32_t wantMode; const char* wantName; };
    const std::string sixty(60, 'N');
    // The wanted opacity is percent x 256 / 100 cut to a whole number: 99 gives 253.44, so 253,
    // and 10 gives 25.6, so 25. Names match by case, so "multiply" is stored but falls back to
    // mode 0. A name of 60 characters or a null one leaves the stored name empty, while the
    // opacity is still set.
    for (const Case& c : {Case{100, "Multiply", 256, 1, "Multiply"}, Case{0, "Normal", 0, 0, "Normal"},
                          Case{50, "multiply", 128, 0, "multiply"}, Case{99, "Luminance Alpha Invert", 253, 41,
                          "Luminance Alpha Invert"}, Case{75, "Layer Mask", 192, 39, "Layer Mask"},
                          Case{10, sixty.c_str(), 25, 0, ""}, Case{100, nullptr, 256, 0, ""}}) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        TAV_SetLayerOptions(3, 1, 0, c.percent, c.name);
        EXPECT_EQ(engine::layers[3].opacity, c.wantOpacity);
        EXPECT_EQ(engine::layers[3].mode, c.wantMode);
        EXPECT_STREQ(engine::layers[3].modeName, c.wantName);
    }
}

TEST_F(LayerStack, ModeNamesCoverEveryNumberButTwenty)
{
    for (int32_t mode = 0; mode < engine::kModeCount; ++mode) {
        // Number 20 has a null name, so there is nothing to look up.
        if (mode == 20) {
            EXPECT_EQ(engine::kModeNames[mode], nullptr);
            continue;
        }
        EXPECT_EQ(engine::ModeFromName(engine::kModeNames[mode]), mode) << mode;
    }
    // Only an exact match counts: a trailing space or an unlisted name gives 0, the number of
    // Normal.
    EXPECT_EQ(engine::ModeFromName("Normal "), 0);
    EXPECT_EQ(engine::ModeFromName("Alpha Smooth Lum6"), 0);
}

TEST_F(LayerStack, TopLayerIndexFollowsHighestFilledSlot)
{
    // Slot 2 stays empty throughout; the call is made because setting options brings topLayerIndex
    // up to date. With no layer filled the index is 1.
    TAV_SetLayerOptions(2, 1, 0, 100, "Normal");
    EXPECT_EQ(engine::topLayerIndex, 1);
    TAV_CreateLayer(0, kCanvasWidth, kCanvasHeight);
    TAV_SetLayerOptions(2, 1, 0, 100, "Normal");
    EXPECT_EQ(engine::topLayerIndex, 1); // the trace layer does not count
    TAV_CreateLayer(17, kCanvasWidth, kCanvasHeight);
    TAV_SetLayerOptions(2, 1, 0, 100, "Normal");
    EXPECT_EQ(engine::topLayerIndex, 17);
    EXPECT_EQ(TAV_GetLayerCount(), 2); // trace layer counted
}

TEST_F(LayerStack, SetLayerIgnoresEmptySlotsAndSwapMovesRecords)
{
    TAV_CreateLayer(2, kCanvasWidth, kCanvasHeight);
    TAV_SetLayer(2);
    EXPECT_EQ(TAV_GetLayerNum(), 2);
    // Slot 9 is empty and 70 is out of range; either way the earlier choice stands.
    TAV_SetLayer(9);
    TAV_SetLayer(70);
    EXPECT_EQ(TAV_GetLayerNum(), 2);
    TAV_SetLayerOptions(2, 1, 1, 50, "Screen");
    uint16_t* pixels = engine::layers[2].pixels;
    // Slot 9 is empty, so the swap amounts to a move: pixels and mode go over together, and slot
    // 2, still the current layer, is left without pixels.
    TAV_SwapLayers(2, 9);
    EXPECT_EQ(engine::layers[9].pixels, pixels);
    EXPECT_EQ(engine::layers[9].mode, 2);
    EXPECT_EQ(engine::layers[2].pixels, nullptr);
    EXPECT_EQ(engine::currentLayer, &engine::layers[2]); // current keeps pointing at the slot
}

TEST_F(LayerStack, DataExtentsAreInclusiveOrInvertedWhenEmpty)
{
    TAV_CreateLayer(4, kCanvasWidth, kCanvasHeight);
    int32_t l = -1, t = -1, r = -1, b = -1;
    TAV_FindDataExtentsLayer(4, &l, &t, &r, &b);
    // With no pixel found, left and top hold the canvas size and right and bottom 0, so a caller
    // can tell an empty layer by right < left.
    EXPECT_EQ(l, kCanvasWidth);
    EXPECT_EQ(t, kCanvasHeight);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 0);
    uint16_t* p = engine::layers[4].pixels;
    // The index is (y x width + x) x 4, plus 3 for alpha, here for pixel (3, 7). Alpha 1 is the
    // least that can count as data, and colour stays zero, so alpha alone decides.
    p[(7 * kCanvasWidth + 3) * 4 + 3] = 1;
    p[(20 * kCanvasWidth + 40) * 4 + 3] = 0xFF00;
    TAV_FindDataExtentsLayer(4, &l, &t, &r, &b);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(t, 7);
    EXPECT_EQ(r, 40);
    EXPECT_EQ(b, 20);
    int32_t untouched = 99;
    // An empty slot writes none of its outputs, so one variable can stand for all four.
    TAV_FindDataExtentsLayer(5, &untouched, &untouched, &untouched, &untouched);
    EXPECT_EQ(untouched, 99);
}

TEST_F(LayerStack, CopyLayerDataBetweenFilledSlots)
{
    TAV_CreateLayer(1, kCanvasWidth, kCanvasHeight);
    TAV_CreateLayer(2, kCanvasWidth, kCanvasHeight);
    // Slot 1 starts white and slot 2 transparent, so they can be equal only after a real copy.
    TAV_CopyLayerData(1, 2);
    EXPECT_EQ(LayerPixels(2), LayerPixels(1));
    TAV_CopyLayerData(1, 3); // empty destination: nothing
    EXPECT_EQ(engine::layers[3].pixels, nullptr);
}

TEST_F(LayerStack, NewSizeKeepsOldLayersButWholeCanvasCopiesSkipThem)
{
    TAV_CreateLayer(2, kCanvasWidth, kCanvasHeight);
    TAV_NewSize(nullptr, kCanvasWidth * 2, kCanvasHeight * 2, 32, 0);
    EXPECT_NE(engine::layers[2].pixels, nullptr);
    EXPECT_EQ(engine::layers[2].width, kCanvasWidth);
    // Room for the doubled canvas: four times the pixels, four values each, hence 16. The 7s
    // differ from the layer's zeros, so any write would show in the check below.
    std::vector<uint16_t> big(static_cast<size_t>(kCanvasWidth) * kCanvasHeight * 16, 7);
    TAV_SetLayerData(big.data(), 2); // would overrun the old buffer: refused
    EXPECT_EQ(engine::layers[2].pixels[0], 0);
}

} // namespace
