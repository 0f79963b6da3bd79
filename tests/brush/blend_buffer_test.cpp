/*
 * Tests the exports that load, mix, tint, filter and clear the brush's blend buffer. Each test
 * sets the brush fields directly, fills the canvas or the buffer with known pixels, calls an
 * export and compares buffer pixels with values worked out from the integer formulas. Later tests
 * cover the other sources (layer, trace, history, under layer), refused arguments, and calls made
 * while there is no canvas.
 */
#include "brush/blend_buffer.h"
#include "dab_fixture.h"

using namespace tav;
using namespace tav::test;

namespace {

class BlendBufferTest : public DabTest {
protected:
    void SetUp() override
    {
        // The base set-up resets the whole brush state, so the blend fields have to be set after
        // it. The two strengths add up to 256, and the strength must not be 0 because the copy,
        // mix, colour and mask exports do nothing then.
        DabTest::SetUp();
        SetSize(4);
        st.blendStrength = 128;
        st.blendStrengthInverse = 128;
        st.brushColor[0] = 0x1000, st.brushColor[1] = 0x2000, st.brushColor[2] = 0x3000, st.brushColor[3] = 65535;
    }
    static Rgba B(int32_t c, int32_t r)
    {
        const uint16_t* p = Blend(c, r);
        return {p[0], p[1], p[2], p[3]};
    }
    static void SetB(int32_t c, int32_t r, Rgba v)
    {
        uint16_t* p = Blend(c, r);
        p[0] = v.r, p[1] = v.g, p[2] = v.b, p[3] = v.a;
    }
    static void FillB(Rgba v)
    {
        // Fills the whole brush area and not just the dab's square, so that a write outside the
        // square shows up as a changed pixel.
        for (int32_t r = 0; r < kBrushArea; ++r)
            for (int32_t c = 0; c < kBrushArea; ++c)
                SetB(c, r, v);
    }
    void FillCanvas(Rgba v)
    {
        for (int32_t y = 0; y < kCanvasHeight; ++y)
            for (int32_t x = 0; x < kCanvasWidth; ++x)
                Put(x, y, v);
    }
    // Copies every element of the buffer, which lets a test prove that a call changed nothing at
    // all.
    std::vector<uint16_t> BufferCopy() const
    {
        return std::vector<uint16_t>(brush::blendBuffer.data, brush::blendBuffer.data + brush::blendBuffer.count);
    }
};

} // namespace

TEST_F(BlendBufferTest, NothingChangesWithoutBlendStrength)
{
    st.blendStrength = 0;
    FillCanvas({0x8000, 0x8000, 0x8000, 65535});
    FillB({1, 2, 3, 4});
    const std::vector<uint16_t> before = BufferCopy();
    TAV_CopyBlendBufferSurface(10, 10, 100, 0);
    TAV_MixBlendBufferSurface(10, 10, 100);
    TAV_DoColorBlendBuffer(10, 10, 255, 0, 0, 0, 100);
    TAV_DoCopyBlendBufferMask(10, 10, 100);
    EXPECT_EQ(BufferCopy(), before);
    // Filter, Clear and Fill do not depend on the strength.
    TAV_FilterBlendBuffer(290, 0);
    // Filter 290 inverts the colours, 65535 - 1 = 65534, and leaves alpha at 4.
    EXPECT_EQ(B(0, 0), (Rgba{65534, 65533, 65532, 4}));
}

TEST_F(BlendBufferTest, CopyTintsTheCanvasTowardsTheBrush)
{
    struct Case {
        const char* name;
        Rgba canvas;
        int32_t amount, keepColour;
        Rgba want;
    };
    // The canvas is weighted by 256 - amount and the brush by amount. For the grey row, red is
    // ((32768 x 192 + 4096 x 64) >> 8) + 1 = 25601. Alpha gets no extra 1: (32768 x 192 + 65535 x
    // 64) >> 8 = 40959. Transparent pixels skip the mix and take the brush colour, with alpha
    // amount x 256, or (256 - amount) x 256 when keepColour is set.
    const Case cases[] = {
        // Amount 0 from opaque white: (65535 x 256 >> 8) + 1 = 65536, capped at 0xFF00.
        {"white, amount 0", {65535, 65535, 65535, 65535}, 0, 0, {0xFF00, 0xFF00, 0xFF00, 65535}},
        {"grey, amount 64", {0x8000, 0x4000, 0, 0x8000}, 64, 0,
         {((0x8000 * 192 + 0x1000 * 64) >> 8) + 1, ((0x4000 * 192 + 0x2000 * 64) >> 8) + 1, ((0x3000 * 64) >> 8) + 1,
          (0x8000 * 192 + 65535 * 64) >> 8}},
        {"transparent takes the brush colour", {9, 9, 9, 0}, 64, 0, {0x1000, 0x2000, 0x3000, 64 * 256}},
        {"transparent, keep colour", {9, 9, 9, 0}, 64, 1, {0x1000, 0x2000, 0x3000, 192 * 256}},
        {"transparent, amount 256", {9, 9, 9, 0}, 256, 0, {0x1000, 0x2000, 0x3000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillCanvas(c.canvas);
        TAV_CopyBlendBufferSurface(10, 10, c.amount, c.keepColour);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t col = 0; col < 4; ++col)
                EXPECT_EQ(B(col, r), c.want) << col << ", " << r;
    }
}

TEST_F(BlendBufferTest, CopyPrefillsWhenClippedAndSeesTheMask)
{
    // The buffer starts with a marker pixel, so prefilled, copied and untouched places can be told
    // apart.
    FillCanvas({0x8000, 0x8000, 0x8000, 65535});
    FillB({1, 1, 1, 1});
    // Centred at (0, 0) with size 4: canvas (0..1, 0..1) pairs with buffer (2..3, 2..3).
    TAV_CopyBlendBufferSurface(0, 0, 0, 0);
    // Buffer (0, 0) pairs with canvas (-2, -2), which does not exist. It gets the brush colour
    // with alpha 0, as a transparent canvas pixel would at amount 0.
    EXPECT_EQ(B(0, 0), (Rgba{0x1000, 0x2000, 0x3000, 0}));
    EXPECT_EQ(B(3, 1), (Rgba{0x1000, 0x2000, 0x3000, 0}));
    EXPECT_EQ(B(2, 2), (Rgba{0x8001, 0x8001, 0x8001, 65535}));
    EXPECT_EQ(B(3, 3), (Rgba{0x8001, 0x8001, 0x8001, 65535}));
    EXPECT_EQ(B(4, 0), (Rgba{1, 1, 1, 1})); // outside the size x size square
    // keepColour prefills only the alpha.
    FillB({1, 1, 1, 1});
    TAV_CopyBlendBufferSurface(0, 0, 0, 1);
    EXPECT_EQ(B(0, 0), (Rgba{1, 1, 1, 65535}));

    // Under the mask the source alpha is trunc(m' / 65535 x A), m' = (m x 65535) >> 16.
    MaskAt(10, 10) = 0x4000;
    MaskAt(11, 10) = 0;
    TAV_CopyBlendBufferSurface(10, 10, 0, 0);
    // A dab at (10, 10) with size 4 starts at canvas (8, 8), so buffer (2, 2) is the pixel with
    // mask 0x4000, where m' = 16383. The expectation repeats the double division and
    // multiplication, so that a product just under a whole number truncates the same way on both
    // sides.
    EXPECT_EQ(B(2, 2).a, static_cast<uint16_t>(static_cast<double>((0x4000 * 65535) >> 16) / 65535.0 * 65535.0));
    EXPECT_EQ(B(3, 2), (Rgba{0x1000, 0x2000, 0x3000, 0})); // protected: looks transparent
    mask::maskActive = 0;
    TAV_CopyBlendBufferSurface(10, 10, 0, 0);
    // With the mask switched off, the 0 still stored at (11, 10) no longer hides the pixel.
    EXPECT_EQ(B(3, 2).a, 65535);
}

TEST_F(BlendBufferTest, MixPicksUpTheCanvasByMode)
{
    struct Case {
        const char* name;
        int32_t mode;
        Rgba buffer, canvas;
        int32_t amount;
        Rgba want;
    };
    // Amount 128 becomes the 16-bit weight t = 32768, and the buffer keeps u = 32768. Colours get
    // 1 added and are capped at 0xFF00; alpha gets neither.
    const uint32_t t = 128 * 256, u = 65536 - t;
    auto mixc = [&](uint32_t x, uint32_t c) { return static_cast<uint16_t>(std::min(0xFF00u, ((((x * u) >> 8) + ((c * t) >> 8)) >> 8) + 1)); };
    auto mixa = [&](uint32_t x, uint32_t a) { return static_cast<uint16_t>((((x * u) >> 8) + ((a * t) >> 8)) >> 8); };
    // The mode first combines buffer and canvas, and that result is then mixed with the canvas. In
    // the multiply row, 0x8000 x 0x8000 gives 0x4000, and mixing it half and half with 0x8000
    // gives 8192 + 16384 + 1 = 24577. The grey alpha row uses mid grey as the colour and the
    // channel mean, (0x3000 + 0x6000 + 0x9000) / 3 = 0x6000, as the alpha.
    const Case cases[] = {
        {"pickup, the worked example", 32, {0, 0, 0, 65535}, {0xFF00, 0xFF00, 0xFF00, 65535}, 128, {0x7F81, 0x7F81, 0x7F81, 65535}},
        {"transparent canvas empties the buffer", 32, {5, 6, 7, 0x8000}, {1, 2, 3, 0}, 256, {5, 6, 7, 0}},
        {"transparent canvas, half", 32, {5, 6, 7, 0x8000}, {1, 2, 3, 0}, 128, {5, 6, 7, (u * 0x8000) >> 16}},
        {"empty buffer takes the canvas", 32, {5, 6, 7, 0}, {0x1111, 0xFFFF, 0x3333, 0x4444}, 128, {0x1111, 0xFF00, 0x3333, 0x4444}},
        {"multiply", 33, {0x8000, 0x4000, 0xFF00, 0xC000}, {0x8000, 0x8000, 0x8000, 65535}, 128,
         {mixc(0x4000, 0x8000), mixc(0x2000, 0x8000), mixc(0x7F80, 0x8000), mixa(0xC000, 65535)}},
        {"darken", 35, {0x8000, 0x4000, 0xFF00, 0xC000}, {0x6000, 0x6000, 0x6000, 0xA000}, 128,
         {mixc(0x6000, 0x6000), mixc(0x4000, 0x6000), mixc(0x6000, 0x6000), mixa(0xC000, 0xA000)}},
        {"paint lights keeps for a dark buffer", 256, {0x1000, 0x1000, 0x1000, 0xC000}, {0x6000, 0x6000, 0x6000, 0xA000}, 128,
         {mixc(0x6000, 0x6000), mixc(0x6000, 0x6000), mixc(0x6000, 0x6000), mixa(0xA000, 0xA000)}},
        {"grey alpha", 340, {0x3000, 0x6000, 0x9000, 0xC000}, {0x6000, 0x6000, 0x6000, 0xA000}, 128,
         {mixc(32767, 0x6000), mixc(32767, 0x6000), mixc(32767, 0x6000), mixa(0x6000, 0xA000)}},
        {"amount 0 leaves the buffer", 32, {5, 6, 7, 0x8000}, {0xFF00, 0, 0, 65535}, 0, {5, 6, 7, 0x8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        st.mixMode = c.mode;
        FillCanvas(c.canvas);
        // Buffer and canvas are both set again for each case, because the mix before it has
        // overwritten the buffer pixel.
        SetB(1, 1, c.buffer);
        TAV_MixBlendBufferSurface(10, 10, c.amount);
        EXPECT_EQ(B(1, 1), c.want);
    }
}

TEST_F(BlendBufferTest, MaskCopyAndColourAndFilters)
{
    // Mask copy: dark brush colour gives o = 65535; w = amount o + m (256 - amount).
    st.brushColor[0] = st.brushColor[1] = st.brushColor[2] = 0;
    MaskAt(10, 10) = 0x1000;
    TAV_DoCopyBlendBufferMask(10, 10, 64);
    const uint16_t* values = brush::blendBuffer.data;
    const int64_t w = 64 * 65535 + 0x1000 * 192;
    // In the mask layout the buffer holds one value per pixel, though rows are still
    // brushRowStride elements apart, so (2, 2) is not multiplied by 4. Here w = 4194240 + 786432 =
    // 4980672, which gives 19455 + 1 = 19456.
    EXPECT_EQ(values[2 * engine::brushRowStride + 2], (w >> 8) + 1);
    EXPECT_EQ(values[0], 65280); // mask 65535 everywhere else: w = 0xFFFF00 is not below 0xFF0000
    TAV_DoCopyBlendBufferMask(0, 0, 64);
    EXPECT_EQ(values[0], 65535); // clipped: prefilled with o

    // Colour: towards (r, g, b) x 256 where the buffer has alpha, straight to it where not.
    SetB(0, 0, {0x8000, 0x8000, 0x8000, 1});
    SetB(1, 0, {0x8000, 0x8000, 0x8000, 0});
    // The third colour shows the cut to 16 bits: 0x180 x 256 = 0x18000 is stored as 0x8000. The
    // 999 leaves no trace, since both alphas keep their values.
    TAV_DoColorBlendBuffer(10, 10, 255, 0, 0x180, 999, 128);
    const uint32_t t = 32768;
    // Amount 128 meets halfway: 16384 + 32640 + 1 = 49025 for red, and 16384 + 1 = 16385 for the
    // channel that goes to 0.
    const uint16_t towardsRed = static_cast<uint16_t>(((((0x8000u * (65536 - t)) >> 8) + ((0xFF00u * t) >> 8)) >> 8) + 1);
    const uint16_t towardsZero = static_cast<uint16_t>((((0x8000u * (65536 - t)) >> 8) >> 8) + 1);
    EXPECT_EQ(B(0, 0), (Rgba{towardsRed, towardsZero, static_cast<uint16_t>(((((0x8000u * (65536 - t)) >> 8) + ((0x8000u * t) >> 8)) >> 8) + 1), 1}));
    // A pixel without alpha takes the target as it is, without the added 1.
    EXPECT_EQ(B(1, 0), (Rgba{0xFF00, 0, 0x8000, 0}));

    struct FilterCase {
        int32_t mode, value;
        Rgba before, after;
    };
    // Mode 289 writes the truncated mean of the channels: 0x9001 / 3 = 0x3000. Mode 291 zeroes
    // channels below T and mode 292 lifts those above T to 0xFF00, so a channel equal to T stays
    // in both. Mode 300 changes nothing.
    const FilterCase filters[] = {
        {289, 0, {0x1000, 0x2000, 0x6001, 7}, {0x3000, 0x3000, 0x3000, 7}},
        {290, 0, {0x1000, 0x2000, 0x6001, 7}, {0xEFFF, 0xDFFF, 0x9FFE, 7}},
        {291, 50, {0x1000, 32766, 32767, 7}, {0, 0, 32767, 7}}, // T = trunc(50 x 655.35) = 32767
        {292, 50, {0x1000, 32767, 32768, 7}, {0x1000, 32767, 0xFF00, 7}},
        {300, 50, {0x1000, 32767, 32768, 7}, {0x1000, 32767, 32768, 7}},
    };
    for (const FilterCase& f : filters) {
        SCOPED_TRACE(f.mode);
        SetB(3, 3, f.before);
        TAV_FilterBlendBuffer(f.mode, f.value);
        EXPECT_EQ(B(3, 3), f.after);
    }
    SetB(3, 3, {1, 2, 3, 4});
    // Inverting twice must restore the pixel exactly, since 65535 - (65535 - x) = x.
    TAV_FilterBlendBuffer(290, 0);
    TAV_FilterBlendBuffer(290, 0);
    EXPECT_EQ(B(3, 3), (Rgba{1, 2, 3, 4}));
}

TEST_F(BlendBufferTest, ClearAndFillResetTheFirstQuarter)
{
    FillB({0x1234, 0x1234, 0x1234, 0x1234});
    TAV_ClearBlendBuffer();
    // A pixel has four elements, so brush area squared is a quarter of the elements. Both calls
    // stop at that boundary, and the element after it must keep the marker.
    const size_t quarter = static_cast<size_t>(kBrushArea) * kBrushArea;
    EXPECT_EQ(brush::blendBuffer[0], 0);
    EXPECT_EQ(brush::blendBuffer[quarter - 1], 0);
    EXPECT_EQ(brush::blendBuffer[quarter], 0x1234);
    TAV_FillBlendBuffer(1, 2, 3, 0x1AB);
    // Only the low byte of the fourth argument counts: 0x1AB is cut to 0xAB and fills both bytes
    // of each element. The 1, 2 and 3 leave no trace.
    EXPECT_EQ(brush::blendBuffer[0], 0xABAB);
    EXPECT_EQ(brush::blendBuffer[quarter - 1], 0xABAB);
    EXPECT_EQ(brush::blendBuffer[quarter], 0x1234);
}

TEST_F(BlendBufferTest, SourcesAndBadArguments)
{
    TAV_CreateLayer(5, kCanvasWidth, kCanvasHeight);
    // Amount 0 copies the pixel with 1 added to each colour, so 0x4000 arrives as 0x4001 and
    // proves that layer 5 was read and not the selected one.
    Put(*engine::FilledSlot(5), 10, 10, {0x4000, 0x4000, 0x4000, 65535});
    TAV_CopyBlendBufferLayer(5, 10, 10, 0);
    EXPECT_EQ(B(2, 2), (Rgba{0x4001, 0x4001, 0x4001, 65535}));
    // Trace slot without pixels, slots out of range and a null plane change nothing.
    FillB({1, 2, 3, 4});
    const std::vector<uint16_t> before = BufferCopy();
    TAV_CopyBlendBufferTrace(10, 10, 0);
    TAV_MixBlendBufferTrace(10, 10, 100);
    for (int32_t slot : {-1, 64, 1000, 7})
        TAV_CopyBlendBufferLayer(slot, 10, 10, 0), TAV_MixBlendBufferLayer(slot, 10, 10, 100);
    TAV_DoCopyBlendBuffer(10, 10, nullptr, 0, 0);
    TAV_DoMixBlendBuffer(10, 10, nullptr, 100);
    EXPECT_EQ(BufferCopy(), before);
    // The undo back buffer holds the snapshot of the selected layer.
    TAV_CopyBlendBufferHistory(10, 10, 0);
    TAV_CopyBlendBufferUnderLayer(10, 10, 0);
    TAV_MixBlendBufferHistory(10, 10, 100);
    TAV_MixBlendBufferUnderLayer(10, 10, 100);
    // A size beyond the brush area and dabs far outside stay inside the buffer.
    SetSize(kBrushArea + 10);
    // Besides a corner, the last pixel and a far miss, one centre sits at the int32 limits, where
    // taking off half the size would overflow in 32 bits.
    for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {-1000, 5}, {INT32_MAX, INT32_MIN}}) {
        TAV_CopyBlendBufferSurface(x, y, 10, 0);
        TAV_MixBlendBufferSurface(x, y, 10);
        TAV_DoColorBlendBuffer(x, y, 1, 2, 3, 0, 10);
        TAV_DoCopyBlendBufferMask(x, y, 10);
    }
    TAV_FilterBlendBuffer(289, 0);
}

TEST(BlendBufferWithoutCanvas, EveryExportIsSafe)
{
    brush::brushState.blendStrength = 100;
    brush::brushState.size = 10;
    // The first pass runs before an image exists and the second after one was made and deleted, so
    // the calls also have to cope with what the deletion leaves behind.
    for (int pass = 0; pass < 2; ++pass) {
        TAV_CopyBlendBufferSurface(5, 5, 10, 0);
        TAV_CopyBlendBufferLayer(2, 5, 5, 10);
        TAV_CopyBlendBufferHistory(5, 5, 10);
        TAV_CopyBlendBufferTrace(5, 5, 10);
        TAV_MixBlendBufferSurface(5, 5, 10);
        TAV_MixBlendBufferHistory(5, 5, 10);
        TAV_DoCopyBlendBufferMask(5, 5, 10);
        TAV_DoColorBlendBuffer(5, 5, 1, 2, 3, 0, 10);
        TAV_FilterBlendBuffer(290, 0);
        TAV_ClearBlendBuffer();
        TAV_FillBlendBuffer(0, 0, 0, 1);
        EXPECT_FALSE(brush::blendBuffer); // nothing was made for them
        EXPECT_STREQ(TAV_GetLastError(), "");
        TAV_CreateImage(nullptr, 64, 48, 32, 0);
        TAV_DeleteImage();
    }
}
