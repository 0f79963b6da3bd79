// Loads into layers (plain and weighted paths), RGB24 loads, TAV_Load and the current-layer fills.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "brush/texture.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"
#include "test_fixture.h"

namespace {

using namespace tav;
using Pixel = std::array<uint16_t, 4>;

// The canvas size comes from the shared fixture, and the tests derive every row pitch from it: kW
// * 4 bytes for RGBA32 and kW * 3 for RGB24. The PixelLoad tests work on the layer in slot 2.
constexpr int32_t kW = test::kCanvasWidth, kH = test::kCanvasHeight, kSlot = 2;

// Gives each test a canvas with one canvas-sized layer that is already current, so loads that name
// no slot and loads that pass kSlot hit the same pixels. The helpers bypass the exports and touch
// layer, mask and texture memory directly, which lets a test set exact 16-bit values before a load
// and check them after it.
class PixelLoad : public test::CanvasTest {
  protected:
    void SetUp() override
    {
        test::CanvasTest::SetUp();
        // A fatal failure here ends SetUp and gtest skips the test body, so the helpers never
        // dereference the pixels of a layer that was not created.
        ASSERT_EQ(TAV_CreateLayer(kSlot, kW, kH), 1);
        // The third argument is the alpha lock. It starts off, and tests that need it on call this
        // again with 1.
        TAV_SetLayerOptions(kSlot, 1, 0, 100, "Normal");
        TAV_SetLayer(kSlot);
    }
    void TearDown() override
    {
        // Switches off the simulated allocation failure before the base class cleans up, even if a
        // test ended while it was still armed.
        allocationsUntilFailure = -1;
        test::CanvasTest::TearDown();
    }
    // Four 16-bit values per pixel and rows of kW pixels, which holds only because SetUp makes the
    // layer as wide as the canvas. The coordinates are not checked, so callers must stay inside
    // the layer.
    static uint16_t* At(int32_t x, int32_t y) { return engine::layers[kSlot].pixels + (y * kW + x) * 4; }
    static Pixel Get(int32_t x, int32_t y) { return {At(x, y)[0], At(x, y)[1], At(x, y)[2], At(x, y)[3]}; }
    static void Put(int32_t x, int32_t y, Pixel p) { std::memcpy(At(x, y), p.data(), 8); }
    static void FillLayer(Pixel p)
    {
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                Put(x, y, p);
    }
    // Writes one value to every entry of the mask plane. The RGBA32 loads take their weight from
    // its high byte, so tests pass values such as 127 << 8.
    static void FillMask(uint16_t m)
    {
        for (size_t i = 0; i < engine::CanvasPixels(); ++i)
            mask::maskPlane[i] = m;
    }
    // The assertion leaves only this helper, not the calling test. Once the plane exists, the
    // selection loads multiply its weight with that of the mask.
    static void MakeTexture(uint8_t t)
    {
        ASSERT_TRUE(brush::texturePlane.Allocate(engine::CanvasPixels()));
        std::memset(brush::texturePlane.data, t, engine::CanvasPixels());
    }
    // A packed RGBA32 image of w x h pixels, all the same colour.
    static std::vector<uint8_t> Image(int32_t w, int32_t h, std::array<uint8_t, 4> c)
    {
        // Widening w first makes the whole product size_t, so it cannot overflow 32-bit
        // arithmetic.
        std::vector<uint8_t> image(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < image.size(); i += 4)
            std::memcpy(&image[i], c.data(), 4);
        return image;
    }
};

// The weighted write as the rule states it, kept apart from the engine's helper.
uint16_t Weighted(uint32_t s8, uint32_t d, uint32_t f)
{
    // Full weight has to be a case of its own: the general formula would give 255 * 65535 / 256 =
    // 65279 (0xFEFF) instead of 0xFF00.
    if (f == 0xFFFF)
        return static_cast<uint16_t>(s8 * 256);
    // Weight 0 must keep the destination exactly; the general formula would turn 0x1000 (4096)
    // into 4095 by truncation.
    if (f == 0)
        return static_cast<uint16_t>(d);
    // Only the destination term is divided by 256 before the sum, which keeps everything within 32
    // bits. With s8 = 200, d = 4096 and f = 32767 it is (6553400 + 524288) / 256 = 27647. Both
    // divisions truncate, and reordering them would change the low bits.
    return static_cast<uint16_t>((s8 * f + d * (0xFFFF - f) / 256) / 256);
}

// An 8-bit value is stored as value * 256, so white becomes 0xFF00 and not 0xFFFF, yet the trip
// back to 8 bits loses nothing.
TEST_F(PixelLoad, OpaqueWhiteStoresFF00AndReadsBack255)
{
    const auto image = Image(kW, kH, {255, 255, 255, 255});
    TAV_LoadRGBA32(image.data(), kW * 4, 0);
    EXPECT_EQ(Get(5, 7), (Pixel{0xFF00, 0xFF00, 0xFF00, 0xFF00}));
    std::vector<uint8_t> back(kW * kH * 4);
    EXPECT_EQ(TAV_GetRGBA32Layer(back.data(), kW * 4, kSlot), kH);
    EXPECT_EQ(back, image);
}

TEST_F(PixelLoad, PlainPathClearsOnZeroAlphaUnlessAlphaLocked)
{
    FillLayer({0x1111, 0x2222, 0x3333, 0x4444});
    const auto image = Image(kW, kH, {10, 20, 30, 0});
    TAV_LoadRGBA32(image.data(), kW * 4, 0);
    EXPECT_EQ(Get(0, 0), (Pixel{0, 0, 0, 0}));

    // The first load cleared the layer, so it is filled again. Under the lock a source alpha of 0
    // no longer clears: the colour is written and the old alpha 0x4444 stays.
    FillLayer({0x1111, 0x2222, 0x3333, 0x4444});
    TAV_SetLayerOptions(kSlot, 1, 1, 100, "Normal");
    TAV_LoadRGBA32(image.data(), kW * 4, 0);
    EXPECT_EQ(Get(9, 9), (Pixel{10 << 8, 20 << 8, 30 << 8, 0x4444}));
}

TEST_F(PixelLoad, NegativePlacementSkipsSourceColumnsAndRows)
{
    // Source of 20 x 6 pixels; red = column, green = row.
    constexpr int32_t sw = 20, sh = 6;
    std::vector<uint8_t> image(sw * sh * 4);
    for (int32_t y = 0; y < sh; ++y)
        for (int32_t x = 0; x < sw; ++x) {
            uint8_t* p = &image[(y * sw + x) * 4];
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 1, p[3] = 255;
        }
    // Placed at (-10, -2), source pixel (10, 2) lands on layer pixel (0, 0) and the last one, (19,
    // 5), on (9, 3). Column and row are coded in red and green, so a wrong skip shows up as a
    // wrong colour.
    TAV_LoadRGBA32Layer(image.data(), sw * 4, kSlot, -10, -2, sw, sh, 0);
    EXPECT_EQ(Get(0, 0), (Pixel{10 << 8, 2 << 8, 1 << 8, 0xFF00}));
    EXPECT_EQ(Get(9, 3), (Pixel{19 << 8, 5 << 8, 1 << 8, 0xFF00}));
    EXPECT_EQ(Get(10, 0)[3], 0); // past the source's last column
    EXPECT_EQ(Get(0, 4)[3], 0);  // past its last row

    // Reaching over the right and bottom edges writes only the inside part.
    TAV_LoadRGBA32Layer(image.data(), sw * 4, kSlot, kW - 3, kH - 2, sw, sh, 0);
    // Three columns and two rows fit inside the corner, so the layer's last pixel receives source
    // pixel (2, 1).
    EXPECT_EQ(Get(kW - 1, kH - 1), (Pixel{2 << 8, 1 << 8, 1 << 8, 0xFF00}));
}

TEST_F(PixelLoad, MaskByteSetsTheWeight)
{
    const Pixel dest{0x1000, 0x2000, 0x3000, 0x8000};
    const auto image = Image(1, 1, {200, 100, 50, 255});
    struct Case {
        uint16_t mask;
        uint32_t f;
    };
    // The low mask byte is ignored: 0x00FF weighs nothing and 0xFF00 counts as full. Between the
    // ends the weight is 0xFFFF * (byte + 1) / 256, so byte 127 gives 32767 and byte 1 gives 511.
    for (const Case& c : {Case{0x00FF, 0}, Case{0xFF00, 0xFFFF}, Case{0xFFFF, 0xFFFF},
                          Case{127 << 8, 0xFFFF * 128 / 256}, Case{1 << 8, 0xFFFF * 2 / 256}}) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        // Each load overwrites the pixel, so the destination is put back before every case.
        Put(3, 4, dest);
        mask::maskPlane[4 * kW + 3] = c.mask;
        TAV_LoadRGBA32Into(image.data(), 4, kSlot, 3, 4, 1, 1);
        EXPECT_EQ(Get(3, 4), (Pixel{Weighted(200, 0x1000, c.f), Weighted(100, 0x2000, c.f),
                                    Weighted(50, 0x3000, c.f), Weighted(255, 0x8000, c.f)}));
    }
}

TEST_F(PixelLoad, WeightedPathCasesByAlpha)
{
    // Texture byte 64 gives (64 x 131070 + 0xFFFF) / 256 = 33023; mask byte 127 then halves it.
    MakeTexture(64);
    FillMask(127 << 8);
    // 33023 * 128 / 256 = 16511, about a quarter of full weight.
    const uint32_t f = 33023u * 128 / 256;
    struct Case {
        const char* name;
        Pixel dest;
        std::array<uint8_t, 4> src;
        bool lock;
        Pixel want;
    };
    // An empty destination takes the source colour unblended, since its old colour has no meaning,
    // and only alpha carries the weight: 16511 * 200 / 256 = 12899. A transparent source leaves
    // the colour alone and scales alpha down, 0xFFFF to 49023. The lock keeps alpha in each case.
    const Case cases[] = {
        {"empty destination",
         {0x1234, 0x1234, 0x1234, 0},
         {9, 8, 7, 200},
         false,
         {9 << 8, 8 << 8, 7 << 8, static_cast<uint16_t>(f * 200 / 256)}},
        {"empty destination, alpha locked",
         {0x1234, 0x1234, 0x1234, 0},
         {9, 8, 7, 200},
         true,
         {9 << 8, 8 << 8, 7 << 8, 0}},
        {"both opaque",
         {0x4000, 0x5000, 0x6000, 0x7000},
         {9, 8, 7, 200},
         false,
         {Weighted(9, 0x4000, f), Weighted(8, 0x5000, f), Weighted(7, 0x6000, f), Weighted(200, 0x7000, f)}},
        {"both opaque, alpha locked",
         {0x4000, 0x5000, 0x6000, 0x7000},
         {9, 8, 7, 200},
         true,
         {Weighted(9, 0x4000, f), Weighted(8, 0x5000, f), Weighted(7, 0x6000, f), 0x7000}},
        {"transparent source erases by weight",
         {0x4000, 0x5000, 0x6000, 0xFFFF},
         {9, 8, 7, 0},
         false,
         {0x4000, 0x5000, 0x6000, static_cast<uint16_t>(0xFFFF * (0xFFFF - f) / 65536)}},
        {"transparent source, alpha locked",
         {0x4000, 0x5000, 0x6000, 0x7000},
         {9, 8, 7, 0},
         true,
         {0x4000, 0x5000, 0x6000, 0x7000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lock is layer state that outlives a case, so every case sets it explicitly.
        TAV_SetLayerOptions(kSlot, 1, c.lock, 100, "Normal");
        Put(1, 1, c.dest);
        TAV_LoadRGBA32Into(c.src.data(), 4, kSlot, 1, 1, 1, 1);
        EXPECT_EQ(Get(1, 1), c.want);
    }
}

TEST_F(PixelLoad, WithoutSelectionFlagOrPlanesThePlainPathRuns)
{
    FillMask(0); // would protect everything on the weighted path
    const auto image = Image(1, 1, {1, 2, 3, 4});
    TAV_LoadRGBA32Layer(image.data(), 4, kSlot, 0, 0, 1, 1, 0x100); // low byte 0: plain
    EXPECT_EQ(Get(0, 0), (Pixel{1 << 8, 2 << 8, 3 << 8, 4 << 8}));
    // The plane still holds zeros, so the load can write the pixel only if the switch is tested
    // before the plane is read.
    mask::maskActive = 0;
    TAV_LoadRGBA32Into(image.data(), 4, kSlot, 1, 0, 1, 1); // no mask in force, no texture
    EXPECT_EQ(Get(1, 0), (Pixel{1 << 8, 2 << 8, 3 << 8, 4 << 8}));
}

TEST_F(PixelLoad, RGB24LoadsKeepAlpha)
{
    FillLayer({0x1000, 0x2000, 0x3000, 0x4000});
    std::vector<uint8_t> rgb(kW * kH * 3, 0);
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = 100, rgb[i + 1] = 150, rgb[i + 2] = 200;
    // Pixel 2 is left at the mask value the fixture provides, and the check on it below relies on
    // that being full weight.
    mask::maskPlane[0] = 0;
    mask::maskPlane[1] = 0x8000;
    TAV_LoadRGB24(rgb.data(), kW * 3, 1);
    EXPECT_EQ(Get(0, 0), (Pixel{0x1000, 0x2000, 0x3000, 0x4000}));
    // The high byte of 0x8000 is 128, so the weight is 0xFFFF * 129 / 256 = 33023.
    const uint32_t f = 0xFFFF * 129 / 256;
    EXPECT_EQ(Get(1, 0),
              (Pixel{Weighted(100, 0x1000, f), Weighted(150, 0x2000, f), Weighted(200, 0x3000, f), 0x4000}));
    EXPECT_EQ(Get(2, 0), (Pixel{100 << 8, 150 << 8, 200 << 8, 0x4000}));
    // With the last argument 0 the mask is ignored, so pixel 0, protected a moment ago, is now
    // overwritten. Alpha is kept on both paths.
    TAV_LoadRGB24(rgb.data(), kW * 3, 0);
    EXPECT_EQ(Get(0, 0), (Pixel{100 << 8, 150 << 8, 200 << 8, 0x4000}));
}

// This load weighs differently from the others: the texture term has no rounding added (32767, not
// 33023) and the mask enters as its whole 16-bit value instead of its high byte. The helper's
// weights cannot be swapped in without changing results.
TEST_F(PixelLoad, RGB24ToAlphaUsesTheVariantWeightAndSkipsTransparentPixels)
{
    FillLayer({0x1000, 0x2000, 0x3000, 0x4000});
    Put(2, 0, {1, 2, 3, 0});
    // All three channels are equal, so the expected alpha of 90 does not depend on how they are
    // combined.
    std::vector<uint8_t> rgb(kW * kH * 3, 90);
    MakeTexture(64);             // (64 x 131070) >> 8 = 32767
    mask::maskPlane[1] = 0x8000; // then x 0x8000 / 65536
    TAV_LoadRGB24ToAlpha(rgb.data(), kW * 3, 1);
    EXPECT_EQ(Get(0, 0)[3], Weighted(90, 0x4000, 32767));
    EXPECT_EQ(Get(1, 0)[3], Weighted(90, 0x4000, 32767u * 0x8000 / 65536));
    EXPECT_EQ(Get(2, 0), (Pixel{1, 2, 3, 0}));
    EXPECT_EQ(Get(0, 0)[0], 0x1000);
    TAV_LoadRGB24ToAlpha(rgb.data(), kW * 3, 0);
    EXPECT_EQ(Get(0, 0)[3], 90 << 8);
    EXPECT_EQ(Get(2, 0)[3], 0);
}

TEST(PixelLoadWide, BGRLoadCopiesOnlyTheCanvasWidthOpaque)
{
    TAV_CreateImage(nullptr, 1000, 3, 16, 0);
    ASSERT_EQ(TAV_CreateLayer(2, 1000, 3), 1);
    TAV_SetLayer(2);
    constexpr int32_t sw = 2000, sh = 5;
    std::vector<uint8_t> bgr(sw * sh * 3);
    for (int32_t i = 0; i < sw * sh; ++i)
        bgr[i * 3] = 7, bgr[i * 3 + 1] = 8, bgr[i * 3 + 2] = static_cast<uint8_t>(i % sw / 8);
    TAV_Load(bgr.data(), sw * 3, sw, sh);
    const uint16_t* last = engine::layers[2].pixels + (2 * 1000 + 999) * 4;
    // The source is BGR, so its third byte comes out as red: 999 / 8 = 124 in the last canvas
    // column. Alpha is 0xFFFF here, not the 0xFF00 that a loaded alpha byte of 255 gives.
    EXPECT_EQ((Pixel{last[0], last[1], last[2], last[3]}), (Pixel{(999 / 8) << 8, 8 << 8, 7 << 8, 0xFFFF}));
    TAV_DeleteImage();
}

TEST_F(PixelLoad, ClearAndClearMasked)
{
    TAV_Clear(1, 2, 3, 0x1FF); // low byte of each argument
    EXPECT_EQ(Get(kW - 1, kH - 1), (Pixel{1 << 8, 2 << 8, 3 << 8, 0xFF00}));

    FillLayer({0x1000, 0x2000, 0x3000, 0x4000});
    mask::maskPlane[0] = 0;
    mask::maskPlane[1] = 0x8000;
    TAV_ClearMasked(10, 20, 30, 40);
    EXPECT_EQ(Get(0, 0), (Pixel{0x1000, 0x2000, 0x3000, 0x4000}));
    // ClearMasked uses the 16-bit mask value itself as the weight: red becomes (10 * 32768 + 4096
    // * 32767 / 256) / 256 = 3327. A partly selected pixel ends with alpha 0xFFFF, while a fully
    // selected one takes the given alpha.
    EXPECT_EQ(Get(1, 0), (Pixel{Weighted(10, 0x1000, 0x8000), Weighted(20, 0x2000, 0x8000),
                                Weighted(30, 0x3000, 0x8000), 0xFFFF}));
    EXPECT_EQ(Get(2, 0), (Pixel{10 << 8, 20 << 8, 30 << 8, 40 << 8}));

    mask::maskActive = 0;
    TAV_ClearMasked(5, 5, 5, 5);
    EXPECT_EQ(Get(0, 0), (Pixel{5 << 8, 5 << 8, 5 << 8, 5 << 8}));
}

TEST_F(PixelLoad, ClearMaskedAlphaLoadsThroughTheSelection)
{
    FillLayer({0x1000, 0x2000, 0x3000, 0x4000});
    mask::maskPlane[0] = 0;
    TAV_ClearMaskedAlpha(10, 20, 30, 40);
    EXPECT_EQ(Get(0, 0), (Pixel{0x1000, 0x2000, 0x3000, 0x4000}));
    EXPECT_EQ(Get(1, 0), (Pixel{10 << 8, 20 << 8, 30 << 8, 40 << 8}));

    // With 0 the next allocation fails. The call must then leave the layer as it was, and the
    // setting is undone before the check.
    allocationsUntilFailure = 0; // no scratch image: nothing changes
    TAV_ClearMaskedAlpha(99, 99, 99, 99);
    allocationsUntilFailure = -1;
    EXPECT_EQ(Get(1, 0), (Pixel{10 << 8, 20 << 8, 30 << 8, 40 << 8}));

    mask::maskActive = 0;
    TAV_ClearMaskedAlpha(7, 7, 7, 0);
    // With no mask in force the colour survives an alpha of 0, unlike a plain RGBA32 load, which
    // would clear the whole pixel.
    EXPECT_EQ(Get(0, 0), (Pixel{7 << 8, 7 << 8, 7 << 8, 0}));
}

TEST(PixelLoadWide, WeightsFollowTheMaskAcrossALongRow)
{
    // A row longer than the kernel's weight block, with every pixel under its own mask value.
    constexpr int32_t w = 1100;
    TAV_CreateImage(nullptr, w, 2, 16, 0);
    ASSERT_EQ(TAV_CreateLayer(2, w, 2), 1);
    TAV_SetLayer(2);
    uint16_t* pixels = engine::layers[2].pixels;
    std::vector<uint8_t> image(w * 2 * 4);
    for (int32_t i = 0; i < w * 2; ++i) {
        // The product wraps at 16 bits, which scatters mask values over the range and gives
        // neighbouring pixels different weights. An offset slip between blocks then shows as a
        // mismatch.
        mask::maskPlane[i] = static_cast<uint16_t>(i * 601);
        for (int c = 0; c < 4; ++c) {
            pixels[4 * i + c] = static_cast<uint16_t>(0x1234 + 97 * i + c);
            image[4 * i + c] = static_cast<uint8_t>(i * 7 + c + 1);
        }
        // Both alphas non-zero: every pixel takes the weighted write on all four channels.
        pixels[4 * i + 3] |= 1;
        image[4 * i + 3] = static_cast<uint8_t>(1 + i % 255);
    }
    // The load works in place, so the expected values need a copy of the old pixels.
    const std::vector<uint16_t> before(pixels, pixels + w * 2 * 4);
    TAV_LoadRGBA32Into(image.data(), w * 4, 2, 0, 0, w, 2);
    for (int32_t i = 0; i < w * 2; ++i) {
        const uint32_t m = mask::maskPlane[i] >> 8;
        const uint32_t f = m == 0 ? 0 : m == 255 ? 0xFFFF : 0xFFFF * (m + 1) / 256;
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(pixels[4 * i + c], Weighted(image[4 * i + c], before[4 * i + c], f))
                << "pixel " << i << " channel " << c;
    }
    TAV_DeleteImage();
}

TEST(PixelLoadKernel, SimdRowMatchesTheScalarRow)
{
    // Random rows with the special values salted in: alpha 0 on either side, mask bytes 0 and 255,
    // texture 0, 127 and 128. Odd lengths leave a scalar tail; 1100 crosses a weight block.
    std::mt19937 random(99);
    constexpr size_t kMax = 1100;
    std::vector<uint8_t> source(kMax * 4), texture(kMax);
    std::vector<uint16_t> dest(kMax * 4), maskRow(kMax);
    // Returns the special value at least one time in four and otherwise a random one below range,
    // so the rare branches are hit often. The fixed seed makes a failure repeatable.
    auto salted = [&](uint32_t special, uint32_t range) {
        return random() % 4 == 0 ? special : random() % range;
    };
    static constexpr uint16_t kMaskSpecial[] = {0, 0x00FF, 0xFF00, 0xFFFF, 0x7F00, 0x0100};
    static constexpr uint8_t kTextureSpecial[] = {0, 1, 127, 128, 250};
    for (size_t i = 0; i < kMax; ++i) {
        for (int c = 0; c < 4; ++c) {
            source[4 * i + c] = static_cast<uint8_t>(salted(255, 256));
            dest[4 * i + c] = static_cast<uint16_t>(salted(0xFFFF, 65536));
        }
        // Replaces the alpha chosen in the channel loop, because here the value worth repeating is
        // 0 and not the maximum.
        source[4 * i + 3] = static_cast<uint8_t>(salted(0, 256));
        dest[4 * i + 3] = static_cast<uint16_t>(salted(0, 65536));
        maskRow[i] = static_cast<uint16_t>(salted(kMaskSpecial[random() % 6], 65536));
        texture[i] = static_cast<uint8_t>(salted(kTextureSpecial[random() % 5], 256));
    }
    const uint8_t defaultLevel = engine::weightedLoadSimd;
    for (uint8_t level : {1, 2}) {
        engine::weightedLoadSimd = level;
        // The request is only a wish: if the level reported back differs, the processor cannot run
        // it and the comparison would test something else.
        if (engine::WeightedLoadSimdLevel() != level)
            continue; // the processor lacks this step
        for (size_t n : {size_t{1}, size_t{2}, size_t{5}, size_t{7}, kMax})
            for (int planes = 0; planes < 4; ++planes)
                for (bool lock : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "SIMD level " << int{level} << ", " << n << " pixels, planes " << planes
                                 << ", lockAlpha " << lock);
                    // Bit 0 of planes supplies the mask and bit 1 the texture, so the four values
                    // cover none, either and both.
                    const uint16_t* m = planes & 1 ? maskRow.data() : nullptr;
                    const uint8_t* t = planes & 2 ? texture.data() : nullptr;
                    auto simd = dest, scalar = dest;
                    engine::LoadRowWeighted(source.data(), simd.data(), n, t, m, lock, true);
                    engine::LoadRowWeighted(source.data(), scalar.data(), n, t, m, lock, false);
                    // Compares the full buffers and not just n pixels, so a vector store that
                    // changes values past the end of a short row is caught too.
                    for (size_t i = 0; i < kMax * 4; ++i)
                        ASSERT_EQ(simd[i], scalar[i]) << "pixel " << i / 4 << " channel " << i % 4;
                }
    }
    engine::weightedLoadSimd = defaultLevel;
}

TEST(PixelLoadKernel, ScalarPixelStepFollowsTheRule)
{
    // One pixel per case at f = 0x1234, against the rule written out here.
    const uint16_t weights[] = {0x1234, 0x1234, 0x1234, 0};
    // Four pixels for four branches: empty destination, both alphas set, transparent source, and
    // weight 0.
    const uint8_t src[] = {10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 0, 1, 1, 1, 1};
    uint16_t dst[] = {5, 6, 7, 0, 0x5000, 0x6000, 0x7000, 0x8000, 0x5000, 0x6000, 0x7000, 0x8000, 9, 9, 9, 9};
    engine::WeightedPixelsScalar(src, dst, 4, weights, false);
    const uint32_t f = 0x1234;
    EXPECT_EQ(dst[0], 10 << 8);
    // 4660 * 40 / 256 = 728: the alpha of an empty destination is the source alpha scaled by the
    // weight.
    EXPECT_EQ(dst[3], f * 40 / 256);
    EXPECT_EQ(dst[4], Weighted(10, 0x5000, f));
    EXPECT_EQ(dst[7], Weighted(40, 0x8000, f));
    EXPECT_EQ(dst[8], 0x5000);
    EXPECT_EQ(dst[11], 0x8000 * (0xFFFF - f) / 65536);
    EXPECT_EQ(dst[12], 9);
}

// A layer narrower and taller than its canvas tells the two heights apart: a loader that looped
// over the layer's 45 rows would run past the end of a 17-row buffer.
TEST(PixelLoadWide, CanvasBufferLoadsStopAtTheCanvasForATallerLayer)
{
    // A 68 x 17 canvas whose current layer is 17 x 45: a canvas-sized buffer holds 17 rows, so every
    // load from one fills the layer's top 17 rows and leaves the rest.
    constexpr int32_t cw = 68, ch = 17, lw = 17, lh = 45;
    const std::string script = test::ScratchPath("tall-layer.lua");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before the filter opens it.
    std::ofstream(script) << "set_rgba(2, 2, 1, 0, 0, 1)";
    struct Case {
        const char* via;
        int32_t maskOn;
    };
    for (const Case& c : {Case{"Lua Filter", 0}, Case{"Lua Filter", 1}, Case{"ClearMaskedAlpha", 1}}) {
        SCOPED_TRACE(testing::Message() << c.via << ", mask " << c.maskOn);
        TAV_CreateImage(nullptr, cw, ch, 16, 0);
        ASSERT_EQ(TAV_CreateLayer(1, lw, lh), 1); // opaque white
        TAV_SetLayer(1);
        TAV_EnableMask(c.maskOn);
        TAV_IPLAllocSrcBuffer32();
        TAV_IPLAllocDstBuffer32();
        const uint16_t* px = engine::layers[1].pixels;
        if (std::string(c.via) == "Lua Filter") {
            TAV_IPLImageProcess(0, c.via, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, script.c_str());
            EXPECT_EQ(px[(2 * lw + 2) * 4 + 0], 0xFF00);
            EXPECT_EQ(px[(2 * lw + 2) * 4 + 1], 0);
        } else {
            TAV_ClearMaskedAlpha(1, 2, 3, 4);
            // Row 16, column 16 is the last layer pixel the canvas-sized buffer reaches, so the
            // fill must have got that far.
            EXPECT_EQ(px[((ch - 1) * lw + lw - 1) * 4 + 0], 1 << 8);
        }
        // Rows 17 to 44 must still have the alpha of the opaque white the layer started with.
        for (int32_t y = ch; y < lh; ++y)
            ASSERT_EQ(px[(y * lw + 5) * 4 + 3], 0xFFFF) << "row " << y;
        // The working buffers belong to this round's canvas, so they are released before the next
        // round allocates its own.
        imaging::FreeWorkingBuffers();
        TAV_DeleteImage();
    }
    std::remove(script.c_str());
}

} // namespace
