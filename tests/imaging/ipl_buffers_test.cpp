/*
 * Tests the global working buffers that sit between the host and the named filters, along with
 * library start-up, the layer flips and two pixel helpers. A buffer is allocated for the current
 * canvas size, filled from host memory or a layer, processed and freed, and calls made out of that
 * order must leave things unchanged. Failure paths are reached through the global
 * allocationsUntilFailure: 0 makes the next allocation fail and -1 turns this off. Buffers, mask,
 * layers and that counter outlive a single test, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/errors.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "imaging/filters.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"
#include "test_fixture.h"

namespace {

using namespace tav;
using namespace tav::imaging;
using test::kCanvasHeight;
using test::kCanvasWidth;

constexpr size_t kPixels = size_t{kCanvasWidth} * kCanvasHeight;

// Adds clean-up of the working buffers to the canvas fixture. The failure counter is reset first,
// so that a value left by a test cannot disturb the rest of the teardown or the next test.
class WorkingBuffers : public test::CanvasTest {
protected:
    void TearDown() override
    {
        allocationsUntilFailure = -1;
        FreeWorkingBuffers();
        test::CanvasTest::TearDown();
    }
    // Fills slot with 16-bit values whose high byte is f(x, y, channel) and low byte 0x5A.
    template <class F>
    void FillLayer(int32_t slot, F f)
    {
        // A failed ASSERT here leaves only this helper, not the test that called it. The low byte
        // 0x5A marks untouched data: a trip through eight bits turns it into 0.
        ASSERT_NE(TAV_CreateLayer(slot, kCanvasWidth, kCanvasHeight), 0);
        std::vector<uint16_t> px(kPixels * 4);
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth; ++x)
                for (int k = 0; k < 4; ++k)
                    px[(size_t(y) * kCanvasWidth + x) * 4 + k] = uint16_t(f(x, y, k) << 8 | 0x5A);
        TAV_SetLayerData(px.data(), slot);
    }
};

TEST(IPLInit, RunsTheFourInitialisersInOrder)
{
    // Clears the record first, so an order left by an earlier initialisation cannot make the test
    // pass.
    std::fill(std::begin(libraryInitOrder), std::end(libraryInitOrder), LibraryPart::kNone);
    EXPECT_EQ(TAV_IPLInit(12345), 1);
    const LibraryPart want[] = {LibraryPart::kCore40, LibraryPart::kEffects40, LibraryPart::kCore3,
                                LibraryPart::kEffects3};
    for (int i = 0; i < kLibraryParts; ++i)
        EXPECT_EQ(libraryInitOrder[i], want[i]) << i;
    EXPECT_EQ(libraryCore3Active, 1);
    EXPECT_EQ(TAV_IPLExit(), 1);
    EXPECT_EQ(libraryCore3Active, 0);
}

TEST_F(WorkingBuffers, MissingBuffersAndNullPointersChangeNothing)
{
    std::vector<uint8_t> host(kPixels * 4, 9);
    EXPECT_EQ(TAV_IPLUpdateSrcBuffer32(), 0);
    // Setting a buffer that does not exist must not create it, which the EXPECT_FALSE below
    // confirms.
    TAV_IPLSetSrcBuffer32(host.data());
    TAV_IPLSetDstBuffer32(host.data());
    TAV_ApplyMaskToAlpha_IPLSrcRGBA();
    EXPECT_FALSE(IPLSrcBuffer32);
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    ASSERT_TRUE(IPLSrcBuffer32);
    EXPECT_EQ(IPLSrcBuffer32.count, kPixels * 4);
    TAV_IPLSetSrcBuffer32(host.data());
    EXPECT_EQ(std::memcmp(IPLSrcBuffer32.data, host.data(), host.size()), 0);
    // A null source is ignored and the earlier content stays, so the first byte is still 9.
    TAV_IPLSetSrcBuffer32(nullptr);
    EXPECT_EQ(IPLSrcBuffer32.data[0], 9);
    EXPECT_EQ(TAV_IPLUpdateSrcBuffer32(), 0); // no current layer
    // With the mask inactive, alpha stays.
    mask::maskActive = 0;
    TAV_ApplyMaskToAlpha_IPLSrcRGBA();
    EXPECT_EQ(IPLSrcBuffer32.data[3], 9);
    // Freed twice on purpose: freeing an empty buffer has to be harmless.
    TAV_IPLFreeSrcBuffer32();
    TAV_IPLFreeSrcBuffer32();
    TAV_IPLFreeDstBuffer32();
    EXPECT_FALSE(IPLSrcBuffer32);
    EXPECT_FALSE(IPLDstBuffer32);
}

TEST_F(WorkingBuffers, BuffersFromBeforeAResizeAreNotWrittenPast)
{
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    // Doubling the width means the canvas needs twice the bytes of the buffers allocated above.
    // The host block has the new size, so copying all of it into an old buffer would run past its
    // end.
    TAV_NewSize(nullptr, kCanvasWidth * 2, kCanvasHeight, test::kBrushArea, 0);
    std::vector<uint8_t> host(engine::CanvasPixels() * 4, 1);
    TAV_IPLSetSrcBuffer32(host.data());
    TAV_IPLSetDstBuffer32(host.data());
    EXPECT_EQ(TAV_IPLUpdateSrcBuffer32(), 0);
    EXPECT_EQ(TAV_IPLImageProcess(0, "Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
    EXPECT_FALSE(IPLSrcBuffer32); // a new size drops the old buffers; the host allocates again
    // A too-small block still standing in for a buffer is treated as missing.
    IPLSrcBuffer32.Allocate(kPixels * 4);
    IPLDstBuffer32.Allocate(kPixels * 4);
    // Here the buffers exist but hold half of what the canvas needs, so testing for presence is
    // not enough: each call has to compare the size too.
    TAV_IPLSetSrcBuffer32(host.data());
    EXPECT_EQ(TAV_IPLImageProcess(0, "Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(ApplyNamedFilter("Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
}

// Each case allocates once successfully and then again with failure forced. The old block must be
// gone after the failed call, so that a stale buffer is not taken for a new one.
TEST_F(WorkingBuffers, FailedAllocationLeavesNoBuffer)
{
    struct Case { void (*alloc)(); const Buffer<uint8_t>* buffer; const char* text; };
    const Case cases[] = {{TAV_IPLAllocSrcBuffer32, &IPLSrcBuffer32, "IPLAllocSrcBuffer32 Excpt"},
                          {TAV_IPLAllocDstBuffer32, &IPLDstBuffer32, "IPLAllocDstBuffer32 Excpt"},
                          {TAV_IPLAllocSrcBuffer24, &IPLSrcBuffer24, "IPLAllocSrcBuffer24 Excpt"},
                          {TAV_IPLAllocDstBuffer24, &IPLDstBuffer24, "IPLAllocDstBuffer24 Excpt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        allocationsUntilFailure = -1;
        c.alloc();
        ASSERT_TRUE(*c.buffer);
        allocationsUntilFailure = 0;
        c.alloc();
        allocationsUntilFailure = -1;
        EXPECT_FALSE(*c.buffer);
        EXPECT_STREQ(TAV_GetLastError(), c.text);
    }
    TAV_IPLFreeSrcBuffer24();
    TAV_IPLFreeDstBuffer24();
}

// Uses TEST rather than the fixture, so no canvas is set up and the buffers have to be freed by
// hand at the end.
TEST(WorkingBuffersNoCanvas, ExportsAreSafeWithoutACanvas)
{
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    TAV_IPLAllocSrcBuffer24();
    EXPECT_EQ(TAV_IPLUpdateSrcBuffer32(), 0);
    TAV_ApplyMaskToAlpha_IPLSrcRGBA();
    TAV_IPLFlipHorizontal();
    TAV_IPLFlipVertical();
    // Without a canvas there are no pixels to process, and the call still reports success with a
    // nonzero result.
    EXPECT_NE(TAV_IPLImageProcess(0, "Anti Alias", 0, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr),
              0);
    FreeWorkingBuffers();
}

TEST_F(WorkingBuffers, FlipsEveryLayerThroughEightBits)
{
    FillLayer(1, [](int x, int y, int k) { return (x * 3 + y * 5 + k) & 255; });
    FillLayer(2, [](int x, int y, int k) { return (x + y * 7 + 40 * k) & 255; });
    TAV_SetLayerOptions(2, 1, 0, 100, "Normal"); // the host's options make slot 2 the top layer
    // Slot 1 is current, yet both slots are checked below: the flip covers more than the current
    // layer. The mask is copied first because it must not be flipped along.
    TAV_SetLayer(1);
    std::vector<uint16_t> mask(mask::maskPlane.data, mask::maskPlane.data + kPixels);
    TAV_IPLFlipHorizontal();
    for (int32_t slot : {1, 2}) {
        const uint16_t* px = engine::layers[slot].pixels;
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth; ++x)
                for (int k = 0; k < 4; ++k) {
                    const int mx = kCanvasWidth - 1 - x;
                    const auto value = [&](int c) {
                        return slot == 1 ? (mx * 3 + y * 5 + c) & 255 : (mx + y * 7 + 40 * c) & 255;
                    };
                    // The plain load clears a pixel whose alpha byte is 0.
                    const int want = value(3) == 0 ? 0 : value(k);
                    // Shifting by 8 expects a low byte of 0, so the 0x5A from FillLayer must be
                    // gone. In slot 1 the alpha byte is 0 where mx * 3 + y * 5 is 253, since 253 +
                    // 3 = 256, and there all four channels are expected to be 0.
                    ASSERT_EQ(px[(size_t(y) * kCanvasWidth + x) * 4 + k], want << 8) << slot << " " << x << "," << y;
                }
    }
    TAV_IPLFlipVertical();
    const uint16_t* px = engine::layers[1].pixels;
    const int mx = kCanvasWidth - 1, my = kCanvasHeight - 1;
    // After both flips the first pixel comes from the opposite corner. The formula leaves out the
    // zero alpha rule, so the canvas size must not give that corner an alpha byte of 0.
    EXPECT_EQ(px[0], ((mx * 3 + my * 5) & 255) << 8);
    EXPECT_TRUE(std::equal(mask.begin(), mask.end(), mask::maskPlane.data));
}

// The layer must survive a failed flip bit for bit. Its 0x5A low bytes would reveal even a partial
// pass through eight bits.
TEST_F(WorkingBuffers, FlipsReportAFailedBlock)
{
    FillLayer(1, [](int x, int, int) { return x; });
    const std::vector<uint16_t> before(engine::layers[1].pixels, engine::layers[1].pixels + kPixels * 4);
    struct Case { void (*flip)(); const char* text; };
    for (auto [flip, text] : {Case{TAV_IPLFlipHorizontal, "IPLFlipHorizontal Excpt"},
                              Case{TAV_IPLFlipVertical, "IPLVlipVertical Excpt"}}) {
        SCOPED_TRACE(text);
        allocationsUntilFailure = 0;
        flip();
        allocationsUntilFailure = -1;
        EXPECT_STREQ(TAV_GetLastError(), text);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), engine::layers[1].pixels));
    }
}

// The result packs red + 256 * green + 65536 * blue, and red runs fastest in the search.
// FindUnusedColorByPasses serves as the reference for the same answer.
TEST(FindUnusedColor, EqualsTheSearchByPasses)
{
    // Every red at green 0, blue 0: the green loop advances first, giving (0, 1, 0) = 256.
    std::vector<uint8_t> img(256 * 4 + 8, 0);
    for (int r = 0; r < 256; ++r)
        img[r * 4] = uint8_t(r), img[r * 4 + 3] = uint8_t(r);
    EXPECT_EQ(FindUnusedColor(img.data(), 256, 1), 256);
    EXPECT_EQ(FindUnusedColorByPasses(img.data(), 256, 1), 256);
    // Reds 0 .. 9 at green 1 as well: (10, 1, 0). Alpha is ignored.
    for (int r = 0; r < 10; ++r)
        img.insert(img.end(), {uint8_t(r), 1, 0, 77});
    // 268 pixels: 256 reds, two spare black ones from the initial size and the ten just added. The
    // spares repeat (0, 0, 0) and do not affect the result.
    const int32_t pixels = int32_t(img.size() / 4);
    EXPECT_EQ(FindUnusedColor(img.data(), pixels, 1), 10 + 256);
    EXPECT_EQ(FindUnusedColorByPasses(img.data(), pixels, 1), 10 + 256);
    // Both pixels have red 0 and green 0, so the first free colour is (1, 0, 0) = 1. With no
    // pixels at all, black itself is free and the answer is 0.
    const uint8_t blueOnly[] = {0, 0, 0, 0, 0, 0, 9, 0};
    EXPECT_EQ(FindUnusedColor(blueOnly, 2, 1), 1);
    EXPECT_EQ(FindUnusedColor(blueOnly, 0, 0), 0);
}

TEST(FindUnusedColor, EveryColourPresentGives256)
{
    // 2^24 colours at 4 bytes each take 64 MiB. Copying the counter puts its low byte in red,
    // which relies on a little-endian machine.
    std::vector<uint8_t> img(size_t{1} << 26);
    for (uint32_t c = 0; c < (1u << 24); ++c)
        std::memcpy(&img[size_t{c} * 4], &c, 4);
    // 256 is also the packed value of (0, 1, 0), so the number alone does not tell a caller that
    // no colour is free.
    EXPECT_EQ(FindUnusedColor(img.data(), 4096, 4096), 256);
    img[4 * 0x123456 + 2] = 0; // (0x56, 0x34, 0x12) now missing, it held before
    EXPECT_EQ(FindUnusedColor(img.data(), 4096, 4096), 0x123456);
}

TEST(SharedRoutines, FillBufferAlphaKeepsColour)
{
    uint8_t img[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // 0x1FF does not fit a byte, and the stored alpha is 255. The null and negative-width calls
    // below pass 0, so a stray write would show up in img[3].
    FillBufferAlpha(img, 3, 1, 0x1FF);
    const uint8_t want[12] = {1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 255};
    EXPECT_EQ(std::memcmp(img, want, 12), 0);
    FillBufferAlpha(nullptr, 3, 1, 0);
    FillBufferAlpha(img, -1, 1, 0);
    EXPECT_EQ(img[3], 255);
}

} // namespace
