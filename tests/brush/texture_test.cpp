#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brush/texture.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/errors.h"
#include "engine/layers.h"
#include "mask/mask.h"
#include "test_fixture.h"

namespace {

using namespace tav;
using test::kCanvasHeight;
using test::kCanvasWidth;

constexpr size_t kPixels = size_t{kCanvasWidth} * kCanvasHeight;

class TextureTest : public test::CanvasTest {
protected:
    // Slot filled with one 16-bit colour, opaque.
    engine::Layer& Filled(int32_t slot, uint16_t r, uint16_t g, uint16_t b)
    {
        TAV_CreateLayer(slot, kCanvasWidth, kCanvasHeight);
        engine::Layer& layer = engine::layers[slot];
        for (size_t i = 0; i < kPixels; ++i) {
            layer.pixels[4 * i] = r;
            layer.pixels[4 * i + 1] = g;
            layer.pixels[4 * i + 2] = b;
            layer.pixels[4 * i + 3] = 0xFFFF;
        }
        return layer;
    }
    // A texture source layer in slot 3 while slot 2 is current.
    void TextureFrom(uint16_t r, uint16_t g, uint16_t b)
    {
        Filled(2, 0, 0, 0);
        TAV_SetLayer(2);
        Filled(3, r, g, b);
        TAV_SetLayerOptions(3, 1, 0, 100, "Texturize3");
    }
    static std::vector<uint8_t> Image(size_t pixels, uint8_t alpha)
    {
        std::vector<uint8_t> image(pixels * 4, 77);
        for (size_t i = 0; i < pixels; ++i)
            image[4 * i + 3] = alpha;
        return image;
    }
};

TEST(TextureFactors, LoadAndAdjustRules)
{
    struct Case { uint32_t t, load, adjust; };
    for (const Case& c : {Case{0, 0, 0}, Case{4, 2303, 2047}, Case{64, 33023, 32767}, Case{127, 65279, 65023},
                          Case{128, 0xFFFF, 0xFFFF}, Case{250, 0xFFFF, 0xFFFF}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(brush::TextureLoadFactor(c.t), c.load);
        EXPECT_EQ(brush::TextureAdjustFactor(c.t), c.adjust);
    }
}

// White gives t = 250 and black t = 4, through the layer stack's rule: a visible Texturize3 layer that is
// not current feeds the plane, and becoming current frees it.
TEST_F(TextureTest, PlaneFromATextureLayer)
{
    struct Case { uint16_t r, g, b; uint8_t want; };
    for (const Case& c : {Case{0xFFFF, 0xFFFF, 0xFFFF, 250}, Case{0, 0, 0, 4}, Case{0x8000, 0x8000, 0x8000, 128},
                          Case{0xFF00, 0, 0x0300, 86}}) {
        SCOPED_TRACE(c.want);
        TextureFrom(c.r, c.g, c.b);
        ASSERT_TRUE(brush::TextureIfPresent());
        EXPECT_EQ(brush::texturePlane[0], c.want);
        EXPECT_EQ(brush::texturePlane[kPixels - 1], c.want);
        TAV_SetLayer(3);
        EXPECT_FALSE(brush::texturePlane);
    }
    TAV_SetLayer(2);
    EXPECT_TRUE(brush::texturePlane); // the texture layer stopped being current
    TAV_SetLayerOptions(3, 0, 0, 100, "Texturize3");
    EXPECT_FALSE(brush::texturePlane); // hidden: freed and not rebuilt
    TAV_CreateTexture(3);
    EXPECT_TRUE(brush::texturePlane);
    TAV_DeleteTexture();
    EXPECT_FALSE(brush::texturePlane);
    TAV_CreateTexture(40); // empty slot: nothing is built
    TAV_CreateTexture(-1);
    EXPECT_FALSE(brush::texturePlane);
}

TEST_F(TextureTest, AllocationFaultIsReported)
{
    Filled(3, 0, 0, 0);
    allocationsUntilFailure = 0;
    TAV_CreateTexture(3);
    allocationsUntilFailure = -1;
    EXPECT_FALSE(brush::texturePlane);
    EXPECT_STREQ(TAV_GetLastError(), "CreateTexture Excpt");
    // Called from the layer stack, the fault is reported the same way and the layer options still apply.
    TAV_SetLastError("");
    allocationsUntilFailure = 0;
    TAV_SetLayerOptions(3, 1, 0, 50, "Texturize3");
    allocationsUntilFailure = -1;
    EXPECT_STREQ(TAV_GetLastError(), "CreateTexture Excpt");
    EXPECT_EQ(engine::layers[3].mode, engine::kTexturize3);
    EXPECT_EQ(engine::layers[3].opacity, 128);
}

// F = texture factor, then F x m / 65536 for a mask value below 65535; alpha = trunc(F x (1/65535) x alpha).
TEST_F(TextureTest, AdjustByTextureAndMask)
{
    struct Case { bool black, white; uint16_t maskValue; uint8_t maskActive, alpha, want; };
    for (const Case& c : {Case{false, false, 0x8000, 1, 255, 127},   // 32767 / 65535 x 255
                          Case{false, false, 0x8000, 0, 255, 255},   // mask not in force
                          Case{true, false, 0xFFFF, 1, 255, 7},      // black texture: 2047 / 65535, about 3 %
                          Case{false, true, 0xFFFF, 1, 255, 255},    // white texture leaves alpha whole
                          Case{true, false, 0x8000, 1, 255, 3},      // 2047 x 32768 / 65536 = 1023
                          Case{false, true, 0, 1, 200, 0},
                          Case{false, false, 0xFFFE, 1, 255, 254}}) {
        SCOPED_TRACE(testing::Message() << c.black << c.white << " m " << c.maskValue << " a " << int(c.alpha));
        if (c.black)
            TextureFrom(0, 0, 0);
        if (c.white)
            TextureFrom(0xFFFF, 0xFFFF, 0xFFFF);
        TAV_ClearMask(0, 0, 0);
        mask::maskPlane[0] = c.maskValue;
        TAV_EnableMask(c.maskActive);
        std::vector<uint8_t> image = Image(kPixels, c.alpha);
        TAV_AdjustRGBA32ByMaskAndTexture(image.data(), kCanvasWidth, kCanvasHeight);
        EXPECT_EQ(image[3], c.want);
        EXPECT_EQ(image[0], 77);
        TAV_DeleteTexture();
    }
}

TEST_F(TextureTest, RectFormPlacesTheImageAndSkipsWhatIsOffCanvas)
{
    std::vector<uint8_t> image = Image(10 * 10, 255);
    TAV_EnableMask(0);
    EXPECT_EQ(TAV_AdjustRGBA32RectByMaskAndTexture(image.data(), 0, 0, 10, 10), 0);
    EXPECT_EQ(image[3], 255);
    TAV_EnableMask(1);
    EXPECT_EQ(TAV_AdjustRGBA32RectByMaskAndTexture(nullptr, 0, 0, 10, 10), 0);

    // Protect everything: only image pixels over the canvas lose their alpha.
    TAV_ClearMask(65280, 65280, 65280);
    const int32_t x = -5, y = kCanvasHeight - 4;
    EXPECT_EQ(TAV_AdjustRGBA32RectByMaskAndTexture(image.data(), x, y, 10, 10), 1);
    for (int32_t j = 0; j < 10; ++j)
        for (int32_t i = 0; i < 10; ++i) {
            const bool onCanvas = x + i >= 0 && y + j < kCanvasHeight;
            ASSERT_EQ(image[(size_t(j) * 10 + i) * 4 + 3], onCanvas ? 0 : 255) << i << "," << j;
        }
    // The canvas position, not the image position, picks the mask value.
    TAV_ClearMask(0, 0, 0);
    mask::maskPlane[size_t(y) * kCanvasWidth] = 0x8000;
    image = Image(10 * 10, 255);
    TAV_AdjustRGBA32RectByMaskAndTexture(image.data(), x, y, 10, 10);
    EXPECT_EQ(image[5 * 4 + 3], 127);
    EXPECT_EQ(image[6 * 4 + 3], 255);
    // Far off, huge or negative sizes: nothing outside either buffer is touched.
    EXPECT_EQ(TAV_AdjustRGBA32RectByMaskAndTexture(image.data(), 0x7FFFFFF0, 0x7FFFFFF0, 10, 10), 1);
    EXPECT_EQ(TAV_AdjustRGBA32RectByMaskAndTexture(image.data(), -0x7FFFFFFF, 0, 10, 10), 1);
    TAV_AdjustRGBA32RectByMaskAndTexture(image.data(), 0, 0, -10, 10);
}

// An image wider and taller than the canvas keeps its own pitch and is adjusted only where it overlaps.
TEST_F(TextureTest, WholeFormClipsALargerImage)
{
    TAV_ClearMask(65280, 65280, 65280);
    const int32_t w = kCanvasWidth + 6, h = kCanvasHeight + 2;
    std::vector<uint8_t> image = Image(size_t(w) * h, 255);
    TAV_AdjustRGBA32ByMaskAndTexture(image.data(), w, h);
    EXPECT_EQ(image[(size_t(1) * w + kCanvasWidth - 1) * 4 + 3], 0);
    EXPECT_EQ(image[(size_t(1) * w + kCanvasWidth) * 4 + 3], 255);
    EXPECT_EQ(image[(size_t(kCanvasHeight) * w) * 4 + 3], 255);
}

TEST_F(TextureTest, PremultiplySteps)
{
    uint8_t p[] = {100, 50, 0, 128, 9, 9, 9, 0, 9, 9, 9, 255};
    TAV_AdjustRGBA32PreFilter(p, 3, 1);
    EXPECT_EQ((std::vector<uint8_t>(p, p + 12)), (std::vector<uint8_t>{50, 25, 0, 128, 9, 9, 9, 0, 9, 9, 9, 255}));
    TAV_AdjustRGBA32PostFilter(p, 3, 1);
    EXPECT_EQ((std::vector<uint8_t>(p, p + 4)), (std::vector<uint8_t>{99, 49, 0, 128})); // 50 x 255/128 = 99.6
    uint8_t bright[] = {200, 10, 0, 100};
    TAV_AdjustRGBA32PostFilter(bright, 1, 1);
    EXPECT_EQ(bright[0], 255);
    EXPECT_EQ(bright[1], 25);

    uint16_t q[] = {60000, 1000, 0, 30000, 5, 5, 5, 0};
    TAV_AdjustRGBA64PostFilter(q, 2, 1);
    EXPECT_EQ(q[0], 65535); // colour above alpha caps
    EXPECT_EQ(q[1], 2184);  // 1000 x 65535 / 30000 = 2184.5
    EXPECT_EQ(q[4], 5);
    uint16_t r[] = {65535, 32768, 1, 32768, 65535, 65535, 65535, 65535};
    TAV_AdjustRGBA64PreFilter(r, 2, 1);
    EXPECT_EQ(r[0], 32768);
    EXPECT_EQ(r[1], 16384);
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(r[4], 65535);

    // Alpha compositing form: whole canvas, opaque pixels included, whenever the flag is non-zero
    // (the whole 32-bit value counts, so 0x100 is set).
    std::vector<uint8_t> canvas = Image(kPixels, 128);
    TAV_AdjustRGBA32ForAlphaComp(0, canvas.data());
    EXPECT_EQ(canvas[0], 77);
    TAV_AdjustRGBA32ForAlphaComp(0x100, canvas.data());
    EXPECT_EQ(canvas[0], 153); // 77 x 255 / 128 = 153.4
    EXPECT_EQ(canvas[4 * (kPixels - 1)], 153);
    TAV_AdjustRGBA32ForAlphaComp(1, nullptr);
    TAV_AdjustRGBA32PreFilter(nullptr, 5, 5);
    TAV_AdjustRGBA64PostFilter(q, -1, 5);
}

TEST_F(TextureTest, Blob)
{
    struct Case { uint16_t in[4]; int32_t mode; uint16_t want[4]; };
    for (const Case& c : {Case{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0, {32767, 32767, 32767, 65485}},
                          Case{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 1, {32766, 32766, 32766, 65485}}, // u = 32768 / 65534
                          Case{{0, 0, 0, 0xFFFF}, 1, {32767, 32767, 32767, 10239}},
                          Case{{30000, 30000, 30000, 8191}, 1, {31500, 31500, 31500, 8191}}, // u = 2767 / 65534
                          Case{{60000, 0, 0, 9000}, 1, {61078, 12767, 12767, 27099}},  // L = 20000
                          Case{{5, 6, 7, 0}, 2, {32767, 32767, 32767, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.in[0] << " mode " << c.mode);
        engine::Layer& layer = Filled(4, 0, 0, 0);
        std::memcpy(layer.pixels, c.in, sizeof c.in);
        TAV_CreateBlobFromImage(4, c.mode);
        EXPECT_EQ((std::vector<uint16_t>(layer.pixels, layer.pixels + 4)), (std::vector<uint16_t>(c.want, c.want + 4)));
    }
    TAV_CreateBlobFromImage(50, 0); // empty slot
    TAV_CreateBlobFromImage(64, 0);
}

// Before a canvas exists every texture export is neutral.
TEST(TextureBadInput, NoCanvas)
{
    std::vector<uint8_t> image(64, 0x5A);
    TAV_CreateTexture(1);
    EXPECT_FALSE(brush::texturePlane);
    EXPECT_EQ(TAV_AdjustRGBA32RectByMaskAndTexture(image.data(), 0, 0, 4, 4), 0);
    TAV_AdjustRGBA32ByMaskAndTexture(image.data(), 4, 4);
    TAV_AdjustRGBA32ForAlphaComp(1, image.data());
    TAV_CreateBlobFromImage(1, 1);
    TAV_DeleteTexture();
    EXPECT_EQ(image, std::vector<uint8_t>(64, 0x5A));
}

} // namespace

namespace {

// The AVX2 adjustment row against the scalar one, bit for bit, for each of texture, mask and both, with
// whole values, zero alpha and row lengths that leave a scalar tail.
TEST(AdjustKernels, Avx2MatchesScalar)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2";
    constexpr size_t kCount = 1027;
    uint32_t seed = 5;
    const auto next = [&] { return seed = seed * 214013 + 2531011, seed >> 16; };
    std::vector<uint8_t> pixels(kCount * 4), texture(kCount);
    std::vector<uint16_t> mask(kCount);
    for (size_t i = 0; i < kCount; ++i) {
        for (int32_t c = 0; c < 4; ++c)
            pixels[4 * i + c] = uint8_t(next());
        texture[i] = uint8_t(next() % 3 == 0 ? 250 : next());
        mask[i] = uint16_t(next() % 4 == 0 ? 0xFFFF : next() % 5 == 0 ? 0 : next());
        if (i % 7 == 0)
            pixels[4 * i + 3] = 0;
    }
    struct Case { bool texture, mask; size_t count; };
    for (const Case& c : {Case{true, true, kCount}, Case{true, false, kCount}, Case{false, true, kCount},
                          Case{true, true, 7}, Case{true, true, 16}}) {
        SCOPED_TRACE(testing::Message() << c.texture << c.mask << " " << c.count);
        std::vector<uint8_t> scalar = pixels, avx2 = pixels;
        const uint8_t* t = c.texture ? texture.data() : nullptr;
        const uint16_t* m = c.mask ? mask.data() : nullptr;
        brush::AdjustRowScalar(scalar.data(), t, m, c.count);
        brush::AdjustRowAvx2(avx2.data(), t, m, c.count);
        ASSERT_EQ(avx2, scalar);
        EXPECT_NE(scalar, pixels);
    }
}

} // namespace
