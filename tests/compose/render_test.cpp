// The display compositor through TAV_Render on the small test canvas.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "brush/paint_layer.h"
#include "compose/blend.h"
#include "compose/render_kernels.h"
#include "compose/view.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "mask/mask.h"
#include "tavwork.h"
#include "test_fixture.h"

using namespace tav;
using engine::layers;

namespace {

// The tests use fixed coordinates up to (63, 47), so the fixture's canvas has to be at least 64 by
// 48 for them to stay inside it.
constexpr int32_t W = test::kCanvasWidth;
constexpr int32_t H = test::kCanvasHeight;

// Copied byte for byte over four consecutive uint16_t of a layer, so the field order and the
// 8-byte size without padding must stay as they are.
struct Rgba {
    uint16_t r, g, b, a;
};

class RenderTest : public test::CanvasTest {
protected:
    // The view is far larger than the enlargements these tests render, so the output extent
    // follows from the request and the scale. Tests about clamping set a smaller view themselves.
    void SetUp() override
    {
        CanvasTest::SetUp();
        TAV_SetViewSize(10000, 10000);
        TAV_SetScale(1, 1.0f);
    }

    // Creates a slot (visible, opacity percent, mode name) and makes it current.
    void Layer(int32_t slot, const char* mode = "Normal", int32_t opacity = 100, int32_t visible = 1)
    {
        // ASSERT_EQ leaves only this helper when it fails, and the calling test carries on. Some
        // tests call this again for a slot that already exists, and creation must report 1 then
        // too.
        ASSERT_EQ(TAV_CreateLayer(slot, W, H), 1);
        TAV_SetLayerOptions(slot, visible, 0, opacity, mode);
        TAV_SetLayer(slot);
    }
    static void Fill(int32_t slot, Rgba p)
    {
        // Walks the pixels as one run of W * H without row padding, so it fits only slots created
        // at the fixture's size.
        for (int32_t i = 0; i < W * H; ++i)
            std::memcpy(layers[slot].pixels + 4 * i, &p, 8);
    }
    static void Put(int32_t slot, int32_t x, int32_t y, Rgba p)
    {
        // There is no bounds check; callers keep x and y inside the canvas.
        std::memcpy(layers[slot].pixels + 4 * (y * W + x), &p, 8);
    }
    // Renders the whole canvas at the current scale; returns the BGR bytes (pitch 3 x columns).
    std::vector<uint8_t> RenderAll(int32_t x = 0, int32_t y = 0, int32_t width = W, int32_t height = H)
    {
        // The buffer is sized from the same RenderSize that a caller of TAV_Render would use, and
        // the column count is kept because At needs it to find a row.
        const compose::RenderExtent e = compose::RenderSize(x, y, width, height);
        columns = e.columns;
        // Three spare bytes follow the last row and keep the fill 0xAB, so a test can look at
        // out.back() to detect a write past the end.
        std::vector<uint8_t> out(static_cast<size_t>(3 * e.columns * e.rows + 3), 0xAB);
        TAV_Render(out.data(), 3 * e.columns, x, y, width, height);
        return out;
    }
    // Byte of output pixel (i, k), channel 0 = blue, 1 = green, 2 = red.
    uint8_t At(const std::vector<uint8_t>& out, int32_t i, int32_t k, int32_t channel) const
    {
        return out[static_cast<size_t>(3 * (k * columns + i) + channel)];
    }
    // Describes the latest RenderAll only. A test that keeps an image and then renders at another
    // scale must save this value first, as the enlargement test does.
    int32_t columns = 0;
};

} // namespace

TEST_F(RenderTest, BadInputWritesNothing)
{
    Layer(1);
    std::vector<uint8_t> out(3 * W * H, 0xAB);
    const std::vector<uint8_t> untouched = out;
    struct Case {
        const char* what;
        int32_t x, y, width, height, viewW, viewH;
    };
    // Each row spoils one thing, either the request or the view, so a write points at the single
    // check that failed.
    const Case cases[] = {
        {"clipped right", W, 0, 10, 10, 100, 100}, {"clipped bottom", 0, H + 3, 10, 10, 100, 100},
        {"empty width", 0, 0, 0, 10, 100, 100},    {"negative height", 0, 0, 10, -4, 100, 100},
        {"view 0 wide", 0, 0, 10, 10, 0, 100},     {"view 0 high", 0, 0, 10, 10, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAV_SetViewSize(c.viewW, c.viewH);
        TAV_Render(out.data(), 3 * W, c.x, c.y, c.width, c.height);
        EXPECT_EQ(out, untouched);
    }
    // The view becomes valid again here, which leaves the null buffer as the only bad argument of
    // the next call.
    TAV_SetViewSize(100, 100);
    TAV_Render(nullptr, 3 * W, 0, 0, W, H);
    TAV_SetScale(0, -1.0f); // enlargement by 0
    TAV_Render(out.data(), 3 * W, 0, 0, W, H);
    EXPECT_EQ(out, untouched);
    TAV_SetScale(-1, -0.5f); // reduction by a negative factor
    TAV_Render(out.data(), 3 * W, 0, 0, W, H);
    EXPECT_EQ(out, untouched);
}

// Uses plain TEST because the fixture would already have made a canvas, and the first call needs
// the state before one exists.
TEST(RenderNoCanvas, NoCurrentLayerOrNoCanvasWritesNothing)
{
    // The nine bytes not listed are zero, so a 1 in out[0] and a 0 in out[3] both mean that the
    // row was left alone.
    uint8_t out[12] = {1, 2, 3};
    TAV_SetViewSize(4, 4);
    TAV_Render(out, 12, 0, 0, 4, 1); // before any canvas
    TAV_CreateImage(nullptr, 8, 8, 8, 0);
    TAV_CreateLayer(1, 8, 8);
    TAV_Render(out, 12, 0, 0, 4, 1); // no current layer
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 0);
    // Besides setting up the last call, this leaves no canvas behind for tests that run later.
    TAV_DeleteImage();
    TAV_Render(out, 12, 0, 0, 4, 1);
    EXPECT_EQ(out[0], 1);
}

TEST_F(RenderTest, ScaleSelectsSampling)
{
    Layer(1);
    struct Case {
        int32_t scaleInt;
        float scale;
        int32_t columns, rows;
    };
    // The expected sizes fit a comparison of the two numbers: equal gives 1:1, even for 2 and 2.0;
    // a larger float reduces by the float, so 1 and 2.0 halve; a larger integer enlarges by the
    // integer, so 4 and 0.25 give four times the size.
    for (const Case& c : {Case{2, 2.0f, W, H}, Case{1, 2.0f, W / 2, H / 2}, Case{4, 0.25f, 4 * W, 4 * H},
                          Case{1, 1.0f, W, H}}) {
        SCOPED_TRACE(testing::Message() << c.scaleInt << ", " << c.scale);
        TAV_SetScale(c.scaleInt, c.scale);
        const compose::RenderExtent e = compose::RenderSize(0, 0, W, H);
        EXPECT_EQ(e.columns, c.columns);
        EXPECT_EQ(e.rows, c.rows);
    }
    // Enlarged by 4 the canvas would need 4 * W by 4 * H, so here the view is what limits the
    // extent, to 10 by 7.
    TAV_SetViewSize(10, 7);
    TAV_SetScale(4, 0.25f);
    EXPECT_EQ(compose::RenderSize(0, 0, W, H).columns, 10);
    EXPECT_EQ(compose::RenderSize(0, 0, W, H).rows, 7);
    // SetOffset is stored, not read.
    TAV_SetOffset(5, -6);
    EXPECT_EQ(engine::viewOffsetX, 5);
    EXPECT_EQ(engine::viewOffsetY, -6);
    // The stored mode is not the raw argument: 0x101 must read back as 1.
    TAV_SetTracingMode(0x101);
    EXPECT_EQ(engine::tracingMode, 1);
}

TEST_F(RenderTest, CheckerboardWithoutBackground)
{
    Layer(1, "Normal", 100, 0); // hidden background
    // An untouched new layer is fully transparent, so with slot 1 hidden only the checkerboard is
    // left to see.
    Layer(2);
    const std::vector<uint8_t> out = RenderAll();
    struct Case {
        int32_t x, y;
        uint8_t want;
    };
    // Cells are 32 pixels square and light when x / 32 + y / 32 is even. (63, 47) gives 1 + 1 = 2,
    // so 0xFF; (32, 0) gives 1, so 0x9F.
    for (const Case& c : {Case{0, 0, 0xFF}, Case{31, 31, 0xFF}, Case{32, 0, 0x9F}, Case{0, 32, 0x9F},
                          Case{32, 32, 0xFF}, Case{63, 47, 0xFF}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(At(out, c.x, c.y, ch), c.want);
    }
    EXPECT_EQ(out.back(), 0xAB); // nothing past the last row
}

TEST_F(RenderTest, ModeFamiliesOverWhite)
{
    struct Case {
        const char* mode;
        int32_t opacity;
        Rgba pixel;
        uint8_t want[3]; // blue, green, red
    };
    // Colours are divided by 65280, so the white backdrop 0xFFFF counts as slightly more than 1.
    // That is why Difference with red 0xFF00 leaves 0x00FF rather than 0, which still shows as
    // byte 0x00. The pixels are listed red first, the wanted bytes blue first.
    const Case cases[] = {
        // 8-bit 200 at alpha 0xFF00, opacity 100: copied exactly (fast path).
        {"Normal", 100, {200 << 8, 100 << 8, 50 << 8, 0xFF00}, {50, 100, 200}},
        // Multiply of 50% grey: 0x8000 / 65280 x 65535 / 65280 gives 0x80 high byte.
        {"Multiply", 100, {0x8000, 0x8000, 0x8000, 0xFFFF}, {0x80, 0x80, 0x80}},
        {"Screen", 100, {0x8000, 0, 0, 0xFFFF}, {0xFF, 0xFF, 0xFF}},
        // Difference with white: 1.0039 - S.
        {"Difference", 100, {0xFF00, 0, 0x8000, 0xFFFF}, {0x7F, 0xFF, 0x00}},
        // Texturize2 of black at full alpha: 1.0039 - 0.875 = 0.1289 -> 0x20.
        {"Texturize2", 100, {0, 0, 0, 0xFFFF}, {0x20, 0x20, 0x20}},
        // Half-opaque Normal black: w = 0xFFFF x 129 / 256 = 33023; 65535 - 33023 = 0x7F00.
        {"Normal", 50, {0, 0, 0, 0xFFFF}, {0x7F, 0x7F, 0x7F}},
        // Alpha Filter draws white whatever the colour; Layer Mask draws nothing.
        {"Alpha Filter", 100, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF}},
        {"Layer Mask", 100, {0, 0, 0, 0xFFFF}, {0xFF, 0xFF, 0xFF}},
        // Luminance Alpha Invert of black: black at alpha 0xFFFF.
        {"Luminance Alpha Invert", 100, {0, 0, 0, 0}, {0, 0, 0}},
        // Alpha Shader: grey equal to w = 0x4000 at the alpha-layer opacity (0xFFFF).
        {"Alpha Shader", 100, {0xFFFF, 0, 0, 0x4000}, {0x40, 0x40, 0x40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.opacity);
        // Both slots are made anew for each case, so no pixels or options carry over from the one
        // before.
        Layer(1);
        Layer(2, c.mode, c.opacity);
        Fill(2, c.pixel);
        // Layer and background are uniform, so one pixel stands for the whole image.
        const std::vector<uint8_t> out = RenderAll();
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(At(out, 5, 7, ch), c.want[ch]) << ch;
    }
}

TEST_F(RenderTest, HalfTransparentStackMatchesTheFormulas)
{
    // Screen over Normal over an empty backdrop, carried in floating point between the entries.
    // Both alphas are 0x8000 / 65535 (about 0.5): Da' = 0.750008, alpha trunc(Da' x 65535) = 49151.
    // Blue: S = 0xFF00 / 65280 = 1, D = 0xC000 / 65280 = 0.752941; X = Sca + Dca - Sca Dca = 0.688238,
    // X / Da' = 0.917648, trunc(x 65280) = 59904. Likewise green 25936 and red 30026. Over the even
    // checkerboard cell: (49151 x 59904 / 256 + 0xFFFF x 16384 / 256) / 256 = 0xEF7E.
    Layer(2, "Normal");
    Fill(2, {0x4000, 0x8000, 0xC000, 0x8000});
    Layer(3, "Screen");
    Fill(3, {0x8000, 0x2000, 0xFF00, 0x8000});
    const std::vector<uint8_t> out = RenderAll();
    const uint8_t want[3] = {0xEF, 0x8B, 0x97}; // blue, green, red
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(At(out, 0, 0, ch), want[ch]) << ch;
}

TEST_F(RenderTest, LayerMaskScalesTheLayerBelow)
{
    Layer(1);
    Layer(2);
    Fill(2, {0, 0, 0, 0xFFFF});
    Layer(3, "Layer Mask");
    // Mask grey 0x8000 on the left half, transparent on the right.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W / 2; ++x)
            Put(3, x, y, {0x8000, 0x8000, 0x8000, 0xFFFF});
    std::vector<uint8_t> out = RenderAll();
    // A = 0xFFFF x 0x8000 / 65536 = 0x7FFF: black at about half over white gives 65535 - 0x7FFF
    // in exact arithmetic, which single precision may land one unit below.
    EXPECT_NEAR(At(out, 3, 3, 0), 0x80, 1);
    // The right half of the mask layer was never written. Its transparent pixels must leave slot 2
    // at full strength, so black covers the white completely.
    EXPECT_EQ(At(out, W - 3, 3, 0), 0x00);
    // Hidden mask layer: the layer draws fully.
    TAV_SetLayerOptions(3, 0, 0, 100, "Layer Mask");
    out = RenderAll();
    EXPECT_EQ(At(out, 3, 3, 0), 0x00);
}

TEST_F(RenderTest, PaintLayerFollowsTheCurrentLayer)
{
    Layer(1);
    Layer(2, "Normal", 100, 0); // current and hidden
    Layer(3);
    Fill(3, {0, 0xFF00, 0, 0x8000}); // half green on top
    // The paint layer is a global record outside the slot array, so the test fills its fields by
    // hand instead of using the layer calls.
    engine::Layer& paint = brush::paintLayer;
    paint.pixels = static_cast<uint16_t*>(AllocateBytes(8 * W * H));
    ASSERT_NE(paint.pixels, nullptr);
    paint.width = W;
    paint.height = H;
    paint.stride = 4 * W;
    // 256 is full opacity here: weights are multiplied by this and divided by 256, so the pixel's
    // own alpha passes unchanged.
    paint.opacity = 256;
    paint.mode = 0;
    for (int32_t i = 0; i < W * H; ++i) {
        const Rgba red{0xFF00, 0, 0, 0xFFFF};
        std::memcpy(paint.pixels + 4 * i, &red, 8);
    }
    // Slot 2 is hidden but still marks the place in the stack where the paint layer goes: above
    // slot 2 and below slot 3.
    TAV_SetLayer(2);
    std::vector<uint8_t> out = RenderAll();
    // Red paint under the half green of slot 3.
    EXPECT_EQ(At(out, 1, 1, 2), 0x7F);
    EXPECT_EQ(At(out, 1, 1, 1), 0x7F);
    // With the trace layer current the paint layer is not shown.
    ASSERT_EQ(TAV_CreateLayer(0, W, H), 1);
    TAV_SetLayer(0);
    out = RenderAll();
    EXPECT_EQ(At(out, 1, 1, 2), 0x7F); // white under half green
    // This is the check that tells the two cases apart. Red is 0x7F with or without the paint, but
    // blue would be 0 if red paint still lay under the green.
    EXPECT_EQ(At(out, 1, 1, 0), 0x7F);
    EXPECT_EQ(At(out, 1, 1, 1), 0xFF);
}

TEST_F(RenderTest, TexturizeThreePaintLayer)
{
    // The paint layer is entry 1 (after the background); it draws its colour when the current slot
    // number is 1, otherwise the backdrop stays.
    Layer(2);
    Fill(2, {0, 0, 0, 0x8000});
    Layer(1);
    engine::Layer& paint = brush::paintLayer;
    paint.pixels = static_cast<uint16_t*>(AllocateBytes(8 * W * H));
    ASSERT_NE(paint.pixels, nullptr);
    paint.width = W;
    paint.height = H;
    paint.opacity = 256;
    paint.mode = engine::kTexturize3;
    for (int32_t i = 0; i < W * H; ++i) {
        // The low alpha must not weaken the paint: blue is expected as 0x7F under the half black,
        // which takes a fully opaque 0xFF00 beneath it.
        const Rgba blue{0, 0, 0xFF00, 0x1000};
        std::memcpy(paint.pixels + 4 * i, &blue, 8);
    }
    // Slot 1 is still current at this point, so the current slot number matches the paint layer's
    // entry number and its colour is drawn.
    std::vector<uint8_t> out = RenderAll();
    // Blue, opaque, under the half-black slot 2.
    EXPECT_EQ(At(out, 0, 0, 0), 0x7F);
    EXPECT_EQ(At(out, 0, 0, 2), 0x00);
    // Background hidden, slot 2 current: the paint layer is entry 1, slot 2 is current, so the
    // half-black slot 2 over the checkerboard shows unchanged.
    TAV_SetLayerOptions(1, 0, 0, 100, "Normal");
    TAV_SetLayer(2);
    out = RenderAll();
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(At(out, 0, 0, ch), 0x7F) << ch;
}

TEST_F(RenderTest, ReductionDdaAndMaskRow)
{
    TAV_DeleteImage();
    TAV_CreateImage(nullptr, 128, 80, 32, 0);
    ASSERT_EQ(TAV_CreateLayer(1, 128, 80), 1);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_SetLayer(1);
    // Each column's red high byte is its number.
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            const Rgba p{static_cast<uint16_t>(x << 8), static_cast<uint16_t>(y << 8), 0, 0xFFFF};
            std::memcpy(layers[1].pixels + 4 * (y * 128 + x), &p, 8);
        }
    TAV_SetViewSize(1000, 1000);
    TAV_SetScale(1, 2.5f);
    const compose::RenderExtent e = compose::RenderSize(0, 0, 100, 80);
    ASSERT_EQ(e.columns, 40);
    ASSERT_EQ(e.rows, 32);
    std::vector<uint8_t> out(3 * 40 * 32);
    const uint64_t before = compose::compositedPixels;
    TAV_Render(out.data(), 3 * 40, 0, 0, 100, 80);
    EXPECT_EQ(compose::compositedPixels - before, 40u * 32u); // only the sampled pixels
    const int32_t wantColumns[] = {0, 2, 5, 7, 10, 12, 15};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(out[3 * i + 2], wantColumns[i]) << i;
    EXPECT_EQ(out[3 * 39 + 2], 97);
    EXPECT_EQ(out[3 * 40 * 1 + 1], 2);  // row 1 samples canvas row 2
    EXPECT_EQ(out[3 * 40 * 3 + 1], 7);  // row 3 samples canvas row 7
    // The tint reads the mask at (source column, trunc(k x 2.5)): output row 2 meets mask row 5.
    mask::maskPlane.data[5 * 128 + 0] = 0;
    mask::displayMask = 1;
    mask::maskOptions.fullStrength = 1;
    mask::maskOptions.colour1[0] = 0xFF00; // odd cells
    mask::maskOptions.colour2[1] = 0xFF00; // even cells: green
    TAV_Render(out.data(), 3 * 40, 0, 0, 100, 80);
    EXPECT_EQ(out[3 * 40 * 2 + 1], 0xFE); // full-strength tint: the mask's green
    EXPECT_EQ(out[3 * 40 * 2 + 2], 0x00);
    EXPECT_EQ(out[3 * 40 * 1 + 1], 2);
}

TEST_F(RenderTest, EnlargementMatchesPerPixelLookup)
{
    Layer(1, "Normal", 100, 0);
    Layer(2, "Overlay", 70);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            Put(2, x, y, {static_cast<uint16_t>(x * 997), static_cast<uint16_t>(y * 1301),
                          static_cast<uint16_t>((x * y) * 77), static_cast<uint16_t>((x + y) * 1111)});
    Layer(3, "Multiply");
    Fill(3, {0x9000, 0x7000, 0xFFFF, 0xA000});
    const std::vector<uint8_t> one = RenderAll();
    const int32_t oneColumns = columns;
    for (int32_t n : {2, 3, 5, 8, 11, 16}) {
        SCOPED_TRACE(n);
        TAV_SetScale(n, 1.0f / static_cast<float>(n));
        const int32_t x0 = 5, y0 = 3;
        const uint64_t before = compose::compositedPixels;
        const std::vector<uint8_t> big = RenderAll(x0, y0, 20, 10);
        EXPECT_EQ(compose::compositedPixels - before, 20u * 10u); // each canvas pixel once
        ASSERT_EQ(columns, 20 * n);
        for (int32_t k = 0; k < 10 * n; ++k)
            for (int32_t i = 0; i < 20 * n; ++i)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(At(big, i, k, ch),
                              one[static_cast<size_t>(3 * ((y0 + k / n) * oneColumns + x0 + i / n) + ch)])
                        << i << ", " << k;
    }
}

TEST_F(RenderTest, TracingAveragesWithTheTraceLayer)
{
    Layer(1);
    // Created directly and not through Layer, so slot 1 stays the current layer.
    ASSERT_EQ(TAV_CreateLayer(0, W, H), 1);
    Fill(0, {0, 0, 0, 0xFFFF});
    TAV_SetTracingMode(1);
    std::vector<uint8_t> out = RenderAll();
    // White and black average to 0x7F. With tracing off the same pixel must be plain white, so
    // slot 0 never draws as an ordinary layer.
    EXPECT_EQ(At(out, 9, 9, 0), 0x7F);
    TAV_SetTracingMode(0);
    out = RenderAll();
    EXPECT_EQ(At(out, 9, 9, 0), 0xFF);
}

TEST_F(RenderTest, MaskTint)
{
    Layer(1);
    mask::displayMask = 1;
    // Clears every option first, so the channels not set below are 0 and the two tints are pure
    // red and pure blue.
    mask::maskOptions = {};
    mask::maskOptions.colour1[0] = 0xFF00; // red on odd cells
    mask::maskOptions.colour2[2] = 0xFF00; // blue on even cells
    // A mask value of 0 protects fully and takes the whole tint. Column 2 lies in cell 0 and
    // column 40 in cell 1, so this and the next line cover both colours on one row.
    mask::maskPlane.data[2 * W + 2] = 0;      // even cell, fully protected
    mask::maskPlane.data[2 * W + 40] = 0;     // odd cell
    mask::maskPlane.data[2 * W + 3] = 0xFFFE; // almost paintable
    struct Case {
        uint8_t fullStrength;
        int32_t x;
        uint8_t want[3];
    };
    // Full strength, M = 0: the mask colour. Half strength: M = 0x7FFF, (0x7FFF x 0xFFFF / 256 +
    // 0x8000 x 0xFF00 / 256) / 65536 = 0xFF for the tint channel and 0x7F for the others.
    const Case cases[] = {{1, 2, {0xFE, 0, 0}}, {1, 40, {0, 0, 0xFE}}, {0, 2, {0xFF, 0x7F, 0x7F}},
                          {0, 3, {0xFF, 0xFF, 0xFF}}, {1, 5, {0xFF, 0xFF, 0xFF}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.fullStrength) << " at " << c.x);
        mask::maskOptions.fullStrength = c.fullStrength;
        const std::vector<uint8_t> out = RenderAll();
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(At(out, c.x, 2, ch), c.want[ch]) << ch;
    }
    // Switching the mask off must remove the tint although displayMask is still 1. Green at (2, 2)
    // would be 0 at full strength and returns to 0xFF.
    mask::maskActive = 0;
    const std::vector<uint8_t> out = RenderAll();
    EXPECT_EQ(At(out, 2, 2, 1), 0xFF);
}

TEST_F(RenderTest, OutOfRangeModeInARecordDrawsAsNormal)
{
    Layer(1);
    Layer(2);
    Fill(2, {0x1000, 0x2000, 0x3000, 0x8000});
    const std::vector<uint8_t> normal = RenderAll();
    for (int32_t mode : {-7, 42, 1000}) {
        SCOPED_TRACE(mode);
        // Written straight into the record, because TAV_SetLayerOptions takes a mode name and so
        // offers no way to pass such a number.
        layers[2].mode = mode;
        EXPECT_EQ(RenderAll(), normal);
    }
}

TEST_F(RenderTest, FastPathsMatchTheGeneralPathBitForBit)
{
    // Without AVX2 the test still runs and its last comparison sets no vector code against the
    // scalar result.
    if (!compose::SimdAvailable())
        std::printf("no AVX2: comparing the scalar kernels only\n");
    // A fixed seed and a generator of its own make the pixels repeatable. The unsigned state wraps
    // by design, and each draw is between 0 and 0x7FFF.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 214013 + 2531011;
        return (seed >> 16) & 0x7FFF;
    };
    // Alphas drawn from the values the kernels branch on.
    const uint16_t alphas[] = {0, 0, 0xFFFF, 0xFF00, 0xFEFF, 0x8000, 1, 0xFFFF};
    struct Scene {
        bool background;
        const char* top;
        int32_t opacity;
    };
    for (const Scene& s : {Scene{true, "Normal", 100}, Scene{false, "Normal", 100}, Scene{true, "Normal", 99},
                           Scene{false, "Screen", 100}}) {
        SCOPED_TRACE(testing::Message() << s.background << " " << s.top << " " << s.opacity);
        Layer(1, "Normal", 100, s.background ? 1 : 0);
        for (int32_t slot = 2; slot < 6; ++slot) {
            Layer(slot, slot == 5 ? s.top : "Normal", slot == 5 ? s.opacity : 100);
            for (int32_t i = 0; i < W * H; ++i) {
                // Members in braces are evaluated left to right, so the draws go to the same
                // channels with every compiler. Doubling spreads the colours over 0 to 0xFFFE.
                const Rgba p{static_cast<uint16_t>(next() * 2), static_cast<uint16_t>(next() * 2),
                             static_cast<uint16_t>(next() * 2), alphas[next() % 8]};
                std::memcpy(layers[slot].pixels + 4 * i, &p, 8);
            }
        }
        // The kernel choice is global and lasts until the next call, so each render needs its own.
        // The loop ends on Best.
        compose::UseKernels(compose::KernelChoice::Reference);
        // Starting at column 1 moves the source one pixel off the row start, so the kernels cannot
        // count on the alignment of the first pixel.
        const std::vector<uint8_t> reference = RenderAll(1, 0, W - 1, H);
        compose::UseKernels(compose::KernelChoice::Scalar);
        const std::vector<uint8_t> scalar = RenderAll(1, 0, W - 1, H);
        compose::UseKernels(compose::KernelChoice::Best);
        const std::vector<uint8_t> simd = RenderAll(1, 0, W - 1, H);
        ASSERT_EQ(scalar.size(), simd.size());
        for (size_t i = 0; i < scalar.size(); ++i)
            ASSERT_EQ(reference[i], scalar[i]) << "byte " << i;
        // Scalar already equals the reference at this point, so equality here ties all three
        // together.
        for (size_t i = 0; i < scalar.size(); ++i)
            ASSERT_EQ(scalar[i], simd[i]) << "byte " << i;
    }
}

TEST(FormulaKernels, VectorMatchesScalarBitForBit)
{
    const compose::RowKernels* simd = compose::Avx2Kernels();
    // Avx2Kernels gives null where the processor cannot run them, so this check must come before
    // any use of the table.
    if (!simd)
        GTEST_SKIP() << "no AVX2";
    const compose::RowKernels& scalar = compose::ScalarKernels();
    auto a = std::make_unique<compose::ChunkState>();
    auto b = std::make_unique<compose::ChunkState>();
    uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 214013 + 2531011;
        return (seed >> 16) & 0x7FFF;
    };
    // Values the formulas branch on or divide by.
    const uint32_t edges[] = {0, 1, 0x7F80, 0x8000, 0xFF00, 0xFFFF};
    // The last value is 65535 / 65280, what a colour of 0xFFFF becomes, so the formulas also meet
    // colours slightly above 1.
    const float backdrops[] = {0.0f, 1.0f / 65535.0f, 0.25f, 0.5f, 1.0f, 1.00390625f};
    for (int32_t formula = 0; formula < engine::kModeCount; ++formula) {
        // The table has gaps for modes without a formula kernel. Wherever the scalar table has an
        // entry, the vector table must have one too.
        if (!scalar.formula[formula])
            continue;
        SCOPED_TRACE(formula);
        ASSERT_NE(simd->formula[formula], nullptr);
        // The last three pixels lie beyond count and have apply unset. The comparison still runs
        // over the whole chunk, so a vector kernel that alters them where the scalar one does not
        // is caught.
        const int32_t count = compose::kChunk - 3;
        for (int32_t i = 0; i < compose::kChunk; ++i) {
            for (int k = 0; k < 4; ++k) {
                // About a quarter of the draws come from the edge values; the others cover 0 to
                // 0xFFFF.
                const uint32_t v = next() % 4 == 0 ? edges[next() % 6] : (next() * 2 + (next() & 1));
                a->sc[k][i] = v;
                const float f = next() % 4 == 0 ? backdrops[next() % 6] : static_cast<float>(next()) / 32767.0f;
                // Plane 3 is the backdrop alpha. It is kept above 0 and at most 1, so these
                // kernels are compared only on backdrops that are not empty; colours may be 0 or
                // exceed 1.
                a->fr[k][i] = (k == 3 && f == 0.0f) ? 0.5f : (k == 3 && f > 1.0f ? 1.0f : f);
            }
            a->apply[i] = i < count && next() % 5 != 0;
        }
        // The kernels change the state in place, so both must start from identical bytes.
        std::memcpy(b.get(), a.get(), sizeof *a);
        scalar.formula[formula](*a, count);
        simd->formula[formula](*b, count);
        // memcmp compares the bits, which is stricter than ==: it separates 0 from -0 and accepts
        // a NaN only if both sides hold the same one.
        for (int k = 0; k < 4; ++k)
            for (int32_t i = 0; i < compose::kChunk; ++i)
                ASSERT_EQ(std::memcmp(&a->fr[k][i], &b->fr[k][i], 4), 0)
                    << "plane " << k << " pixel " << i << ": " << a->fr[k][i] << " vs " << b->fr[k][i] << " c "
                    << a->sc[0][i] << " w " << a->sc[3][i];
    }
}

TEST_F(RenderTest, EveryModeSameBytesWithAndWithoutShortcuts)
{
    uint32_t seed = 4242;
    auto next = [&] {
        seed = seed * 214013 + 2531011;
        return (seed >> 16) & 0x7FFF;
    };
    const uint16_t alphas[] = {0, 0xFFFF, 0xFF00, 0x8000, 0x2100, 0x7F00, 0x1FFE, 1};
    for (int32_t mode = 0; mode < engine::kModeCount; ++mode) {
        // Numbers without a mode have a null name, which Layer could not use. Texturize3 is left
        // out; its result also depends on which slot is current.
        if (!engine::kModeNames[mode] || mode == engine::kTexturize3)
            continue;
        SCOPED_TRACE(engine::kModeNames[mode]);
        // Odd modes get a visible background and even modes the checkerboard, so each mode meets
        // only one of the two.
        Layer(1, "Normal", 100, mode % 2);
        // The tested mode sits in the middle at 70 percent, with Normal layers below and above, so
        // its result is also carried on into another blend.
        for (int32_t slot = 2; slot <= 4; ++slot) {
            Layer(slot, slot == 3 ? engine::kModeNames[mode] : "Normal", slot == 3 ? 70 : 100);
            for (int32_t i = 0; i < W * H; ++i) {
                // Slot 2 is half transparent on the upper rows, so over the background every pixel
                // reaches slot 3 as a floating result (the vector colour spans).
                // The lower rows have random alphas (0 included) in slot 2 too, for empty backdrops.
                const uint16_t alpha = slot == 2 && i < W * H / 2 ? 0x8000 : alphas[next() % 8];
                const Rgba p{static_cast<uint16_t>(next() * 2), static_cast<uint16_t>(next() * 2),
                             static_cast<uint16_t>(next() * 2), alpha};
                std::memcpy(layers[slot].pixels + 4 * i, &p, 8);
            }
        }
        // A layer mask over slot 4 on every other mode.
        if (mode % 2) {
            Layer(5, "Layer Mask");
            for (int32_t i = 0; i < W * H; ++i) {
                const uint16_t grey = static_cast<uint16_t>(next() * 2);
                const Rgba p{grey, grey, grey, alphas[next() % 8]};
                std::memcpy(layers[5].pixels + 4 * i, &p, 8);
            }
        } else {
            // Removes the mask that the previous odd mode left in slot 5; otherwise it would apply
            // to this mode too. For mode 0 the slot does not exist yet.
            TAV_DeleteLayer(5);
        }
        struct Scale {
            int32_t scaleInt;
            float scale;
        };
        // Covers 1:1, two fractional reductions and an enlargement by 3, since each way of
        // sampling hands different pixel runs to the kernels.
        for (const Scale& sc : {Scale{1, 1.0f}, Scale{1, 2.5f}, Scale{1, 1.5f}, Scale{3, 1.0f / 3.0f}}) {
            SCOPED_TRACE(sc.scale);
            TAV_SetScale(sc.scaleInt, sc.scale);
            compose::UseKernels(compose::KernelChoice::Reference);
            const std::vector<uint8_t> reference = RenderAll(1, 2, W - 1, H - 2);
            compose::UseKernels(compose::KernelChoice::Best);
            const std::vector<uint8_t> best = RenderAll(1, 2, W - 1, H - 2);
            ASSERT_EQ(reference, best);
        }
        TAV_SetScale(1, 1.0f);
    }
}

TEST_F(RenderTest, WritesOnlyTheOutputColumnsOfEachRow)
{
    Layer(1);
    Layer(2, "Screen", 60);
    Fill(2, {0x1234, 0x5678, 0x9ABC, 0x7000});
    struct Scale {
        int32_t scaleInt;
        float scale;
    };
    // The four pairs are 1:1, reduction by 3, reduction by 0.5 and enlargement by 5. The last two
    // would need 80 and 200 columns for the 40 requested, so the view cuts them to 50.
    for (const Scale& sc : {Scale{1, 1.0f}, Scale{1, 3.0f}, Scale{0, 0.5f}, Scale{5, 0.2f}}) {
        SCOPED_TRACE(sc.scale);
        TAV_SetScale(sc.scaleInt, sc.scale);
        TAV_SetViewSize(50, 30);
        const compose::RenderExtent e = compose::RenderSize(3, 4, 40, 30);
        ASSERT_GT(e.columns, 0);
        ASSERT_LE(e.columns, 50);
        ASSERT_LE(e.rows, 30);
        // Seven bytes of gap follow the pixels of each row. They must keep the fill, so a kernel
        // may not store a full vector past the last column.
        const int32_t pitch = 3 * e.columns + 7;
        std::vector<uint8_t> out(static_cast<size_t>(pitch) * (e.rows + 1), 0xAB);
        TAV_Render(out.data(), pitch, 3, 4, 40, 30);
        // Goes one row further than was rendered, so the extra row in the buffer is checked as
        // well.
        for (int32_t k = 0; k <= e.rows; ++k)
            for (int32_t b = 0; b < pitch; ++b) {
                const bool written = k < e.rows && b < 3 * e.columns;
                if (!written) {
                    ASSERT_EQ(out[static_cast<size_t>(k * pitch + b)], 0xAB) << "row " << k << " byte " << b;
                }
            }
        // Something was drawn: the Screen tint differs from the fill byte.
        EXPECT_NE(out[0], 0xAB);
    }
}

TEST_F(RenderTest, ExtremeScalesAndRequestsStayInsideEveryBuffer)
{
    Layer(1);
    Layer(2, "Multiply", 80);
    Fill(2, {0x4000, 0x8000, 0xC000, 0x9000});
    Layer(0); // trace layer current: tracing reads it, the tint reads the mask
    TAV_SetTracingMode(1);
    mask::displayMask = 1;
    struct Scale {
        int32_t scaleInt;
        float scale;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Includes zero, negative, infinite and NaN factors. With 1 << 30 the canvas width times the
    // factor no longer fits in 32 bits, and 1e-6 asks for a million columns per canvas pixel, so
    // the extent has to be limited without overflow.
    const Scale scales[] = {{1, 1.0f},   {0, 1e-6f},  {1, 1e6f},     {1, 1e30f}, {0, inf},
                            {1, -inf},   {0, 0.0f},   {-1, 0.0f},    {1, std::numeric_limits<float>::quiet_NaN()},
                            {1000, 1.0f}, {1 << 30, 1.0f}, {3, 2.99f}, {2, 1.01f}};
    struct Request {
        int32_t x, y, width, height;
    };
    // Besides the full canvas and its last pixel, these have negative origins, sizes far beyond
    // the canvas, a rectangle wholly to its left and a negative width.
    const Request requests[] = {{0, 0, W, H},       {-5, -5, W + 10, H + 10}, {W - 1, H - 1, 1, 1},
                                {10, 10, 1 << 30, 1 << 30}, {-(1 << 30), 0, 5, 5}, {3, 3, -1, 5}};
    for (const Scale& sc : scales)
        for (const Request& rq : requests) {
            SCOPED_TRACE(testing::Message() << sc.scaleInt << ", " << sc.scale << " at " << rq.x << ", " << rq.y
                                            << " " << rq.width << " x " << rq.height);
            TAV_SetScale(sc.scaleInt, sc.scale);
            TAV_SetViewSize(300, 200);
            const compose::RenderExtent e = compose::RenderSize(rq.x, rq.y, rq.width, rq.height);
            ASSERT_LE(e.columns, 300);
            ASSERT_LE(e.rows, 200);
            // The buffer holds exactly the reported extent plus one guard byte. A refused request
            // must report zero and not a negative size, which would turn into a huge size_t here.
            // With a zero extent the guard is the only byte, so any write to it shows.
            std::vector<uint8_t> out(static_cast<size_t>(3 * e.columns) * e.rows + 1, 0xAB);
            TAV_Render(out.data(), 3 * e.columns, rq.x, rq.y, rq.width, rq.height);
            EXPECT_EQ(out.back(), 0xAB);
        }
}
