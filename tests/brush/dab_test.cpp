/*
 * Tests drawing a brush dab, from single pixels to whole random strokes. Most cases set the global
 * brush state through the fixture, draw with TAV_DrawDabGrit and compare layer, mask or
 * blend-buffer pixels with values worked out from the integer formulas. Later tests feed extreme
 * sizes and fields, draw without a canvas, and compare the fast row loops with the general kernel
 * bit for bit. Where a dab uses random numbers, the test seeds the generator and repeats its steps
 * to predict the result.
 */
#include <random>

#include "brush/dab_internal.h"
#include "brush/texture.h"
#include "brush/tool.h"
#include "dab_fixture.h"

using namespace tav;
using namespace tav::test;

namespace {

// One pixel of a one-pixel dab: destination, coverage and colour in, pixel out.
struct PixelCase {
    const char* name;
    int32_t mode;
    Rgba dest;
    // Written to the whole dab shape, so it is the pixel's coverage V before opacity, texture and
    // mask take part.
    uint16_t coverage;
    uint16_t r, g, b;
    int32_t mixAmount;
    Rgba want;
};

} // namespace

TEST_F(DabTest, NormalAndMultiplyPixels)
{
    // In the half over half row the new alpha is 32767 + 16384 = 49151, so the source weighs about
    // two thirds: 65280 x 2 / 3 + 16384 / 3 lies close to the expected 48980. The expected numbers
    // are exact, since every path has to truncate alike.
    const PixelCase cases[] = {
        // Transparent destination: the source colour and alpha V sA >> 16.
        {"normal onto empty", 32, {1, 2, 3, 0}, 65535, 0xFF00, 0x8000, 0, 256, {0xFF00, 0x8000, 0, 65534}},
        {"normal onto empty, half", 32, {1, 2, 3, 0}, 0x8000, 0xFF00, 0x8000, 0, 256, {0xFF00, 0x8000, 0, 0x7FFF}},
        // Full coverage on an opaque destination: exactly the source colour.
        {"normal opaque", 32, {0x1234, 0x5678, 0x9ABC, 65535}, 65535, 0xFF00, 0x8000, 0, 256, {0xFF00, 0x8000, 0, 65535}},
        {"normal full over partly opaque", 32, {0x1234, 0x5678, 0x9ABC, 1}, 65535, 0xFF00, 0x8000, 0, 256, {0xFF00, 0x8000, 0, 65535}},
        {"normal opaque, half", 32, {0x1234, 0x5678, 0x9ABC, 65535}, 0x8000, 0xFF00, 0x8000, 0, 256, {34969, 27451, 19805, 65535}},
        {"normal half over half", 32, {0x4000, 0x2000, 0xFF00, 0x8000}, 0x8000, 0xFF00, 0x8000, 0, 256, {48980, 24574, 21758, 49151}},
        {"multiply", 33, {0x8000, 0xFF00, 0x4000, 0xC000}, 0xC000, 0x8000, 0x8000, 0xFF00, 256, {22935, 39191, 26122, 61439}},
        {"multiply opaque", 33, {0x8000, 0xFF00, 0x4000, 65535}, 65535, 0x8000, 0x8000, 0xFF00, 256, {16383, 32639, 16319, 65535}},
        {"mode 0 uses the multiply rule", 0, {0x8000, 0xFF00, 0x4000, 65535}, 65535, 0x8000, 0x8000, 0xFF00, 256, {16383, 32639, 16319, 65535}},
    };
    // All paths must meet the same expectations, so a fast loop cannot differ from the general
    // kernel by even one.
    for (int32_t path = 0; path < kDabPaths; ++path) {
        UsePath(path);
        for (const PixelCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " (path " << path << ")");
            st.mixMode = c.mode;
            FillShape(c.coverage);
            // The destination is written again each time because the previous dab has changed it.
            Put(10, 10, c.dest);
            TAV_DrawDabGrit(10, 10, c.r, c.g, c.b);
            EXPECT_EQ(Get(10, 10), c.want);
        }
    }
}

TEST_F(DabTest, ModeTablePixels)
{
    const Rgba d = {0x4000, 0x8000, 0xC000, 65535};
    const Rgba half = {0x4000, 0x8000, 0xC000, 0x8000};
    // The two-bank mode paints from these stored colours and not from the dab's own: the light
    // source in its case selects bank 1, so 0xAA00 = 43520 is expected in red.
    st.colorBanks[0][0] = 0x1100, st.colorBanks[0][1] = 0x2200, st.colorBanks[0][2] = 0x3300;
    st.colorBanks[1][0] = 0xAA00, st.colorBanks[1][1] = 0xBB00, st.colorBanks[1][2] = 0xCC00;
    // Some rows can be checked by hand. Difference gives 65280 - 16384 = 48896 in red. Add gives
    // 81664, capped at 65535. Grey alpha takes the source's channel mean, 106240 / 3 = 35413, as
    // its alpha, and half of that over an opaque pixel gives about 50474.
    const PixelCase cases[] = {
        {"screen", 34, d, 65535, 0xFF00, 0x2000, 0x8000, 256, {65344, 36865, 57344, 65535}},
        {"screen, partly transparent and covered, mix 192", 34, half, 0x8000, 0xFF00, 0x2000, 0x8000, 192, {59245, 15969, 41729, 49151}},
        {"darken", 35, d, 65535, 0xFF00, 0x2000, 0x8000, 256, {16384, 8192, 32768, 65535}},
        {"darken, mix 192", 35, half, 0x8000, 0xFF00, 0x2000, 0x8000, 192, {54582, 11265, 34817, 49151}},
        {"difference", 37, d, 65535, 0xFF00, 0x2000, 0x8000, 256, {48896, 24576, 16384, 65535}},
        {"add", 47, d, 65535, 0xFF00, 0x2000, 0x8000, 256, {65535, 40960, 65535, 65535}},
        {"burn", 44, d, 65535, 0xFF00, 0x2000, 0x8000, 256, {16192, 0, 32769, 65535}},
        {"two banks, light source", 249, d, 65535, 0xFF00, 0x2000, 0x8000, 256, {43520, 47872, 52224, 65535}},
        {"paint lights keeps for a dark source", 256, d, 0x8000, 0x1000, 0x1000, 0x1000, 256, {16385, 32769, 49153, 65535}},
        {"paint lights paints a light source", 256, d, 65535, 0xFF00, 0x2000, 0x8000, 256, {65280, 8192, 32768, 65535}},
        {"bit reduction, amount 223 drops twelve bits", 295, d, 65535, 0xFF00, 0x1200, 0x8000, 223, {0xF000, 0x1000, 0x8000, 65535}},
        {"grey alpha", 340, d, 0x8000, 0xFF00, 0x2000, 0x8000, 256, {32768, 32768, 32768, 50474}},
        {"unnamed mode leaves the pixel", 100, d, 65535, 0xFF00, 0x2000, 0x8000, 256, d},
    };
    for (int32_t path = 0; path < kDabPaths; ++path) {
        UsePath(path);
        for (const PixelCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " (path " << path << ")");
            st.mixMode = c.mode;
            st.mixAmount = c.mixAmount;
            st.mixInverse = 256 - c.mixAmount;
            // Amount 127 maps to shift 0 and 254 to 16; the fraction is dropped, so 223 gives
            // 12.09 and a shift of 12. That turns 0xFF00 into 0xF000 and 0x1200 into 0x1000.
            st.mixShift = static_cast<int32_t>(16.0 * (c.mixAmount - 127) / 127.0);
            FillShape(c.coverage);
            Put(10, 10, c.dest);
            TAV_DrawDabGrit(10, 10, c.r, c.g, c.b);
            EXPECT_EQ(Get(10, 10), c.want);
        }
    }
    // Amount 143 gives mixShift 2: a blend-buffer source with low bits loses its two lowest.
    st.mixMode = 295;
    st.mixAmount = 143;
    st.mixShift = static_cast<int32_t>(16.0 * (143 - 127) / 127.0);
    EXPECT_EQ(st.mixShift, 2);
    st.blendStrength = 1;
    // The source comes from the blend buffer because brush colours are stored with their high
    // bytes only and so have no low bits to lose. A shift of 2 clears two bits: 0x1237 becomes
    // 0x1234.
    uint16_t* b = Blend(0, 0);
    b[0] = 0xFF03, b[1] = 0x1237, b[2] = 0x8002, b[3] = 65535;
    FillShape(65535);
    Put(10, 10, d);
    TAV_DrawDabGrit(10, 10, 0, 0, 0);
    EXPECT_EQ(Get(10, 10), (Rgba{0xFF00, 0x1234, 0x8000, 65535}));
}

TEST_F(DabTest, ColourIsStoredWithHighBytesOnly)
{
    // The arguments are masked and not clamped: 0x12FF loses its low byte, and 0x10080 also loses
    // the bit above 16, which leaves 0.
    TAV_DrawDabGrit(3, 3, 0x12FF, 0xFFFF, 0x10080);
    EXPECT_EQ(st.brushColor[0], 0x1200);
    EXPECT_EQ(st.brushColor[1], 0xFF00);
    EXPECT_EQ(st.brushColor[2], 0x0000);
    EXPECT_EQ(st.brushColor[3], 65535);
}

TEST_F(DabTest, LocksAndAlphaRules)
{
    const Rgba dest = {0x1234, 0x5678, 0x9ABC, 0x8000};
    struct Case {
        const char* name;
        int32_t slot;
        bool paintLayer;
        int32_t colorLocked, alphaLocked, lockAlpha, blobLocked, alphaLevel;
        Rgba dest;
        bool colourChanges, alphaChanges;
        uint16_t alpha; // expected when it changes
    };
    // Painting 0xFF00, 0, 0 at full coverage over dest gives A' = 65535.
    const Case cases[] = {
        {"plain", 2, false, 0, 0, 0, 0, 0, dest, true, true, 65535},
        {"colour locked: alpha still changes", 2, false, 1, 0, 0, 0, 0, dest, false, true, 65535},
        {"alpha locked", 2, false, 0, 1, 0, 0, 0, dest, true, false, 0},
        {"layer locks alpha", 2, false, 0, 0, 1, 0, 0, dest, true, false, 0},
        {"slot 1 keeps alpha", 1, false, 0, 0, 0, 0, 0, dest, true, false, 0},
        {"slot 0 keeps alpha", 0, false, 0, 0, 0, 0, 0, dest, true, false, 0},
        {"alpha level", 2, false, 0, 0, 0, 0, 0x4000, dest, true, true, 0x4000},
        {"blob lock on a thin pixel", 2, false, 0, 0, 0, 1, 0, {1, 2, 3, 0x1FFF}, true, false, 0},
        {"blob lock on a solid pixel", 2, false, 0, 0, 0, 1, 0, dest, true, true, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The layer is made and selected per case because the slot number itself decides whether
        // alpha may change.
        TAV_CreateLayer(c.slot, kCanvasWidth, kCanvasHeight);
        TAV_SetLayer(c.slot);
        engine::currentLayer->lockAlpha = static_cast<uint8_t>(c.lockAlpha);
        st.colorLocked = c.colorLocked, st.alphaLocked = c.alphaLocked;
        st.blobLocked = c.blobLocked, st.alphaLevel = c.alphaLevel;
        Put(5, 5, c.dest);
        TAV_DrawDabGrit(5, 5, 0xFF00, 0, 0);
        const Rgba got = Get(5, 5);
        // Red alone is enough to detect a colour change, since painting 0xFF00 moves it away from
        // both destination values used here.
        EXPECT_EQ(got.r != c.dest.r, c.colourChanges);
        // When alpha must stay, it is compared with the old value, so the 0 in the table's last
        // column is not used for those rows.
        EXPECT_EQ(got.a, c.alphaChanges ? c.alpha : c.dest.a);
        engine::currentLayer->lockAlpha = 0;
    }
}

TEST_F(DabTest, PaintLayerTakesAlphaWhateverTheLocks)
{
    // Slot 1, the layer's alpha lock and the brush's alpha lock would each keep alpha if the dab
    // went to the layer itself.
    TAV_CreateLayer(1, kCanvasWidth, kCanvasHeight);
    TAV_SetLayer(1);
    engine::currentLayer->lockAlpha = 1;
    st.alphaLocked = 1;
    brush::paintLayer.pixels = static_cast<uint16_t*>(AllocateBytes(engine::CanvasPixels() * 8));
    // The block is cleared before drawing so that the dab meets transparent pixels and the
    // expected alpha is simply 65534.
    std::memset(brush::paintLayer.pixels, 0, engine::CanvasPixels() * 8);
    brush::paintLayer.width = kCanvasWidth;
    brush::paintLayer.height = kCanvasHeight;
    brush::paintLayer.stride = engine::rowStride;
    brush::ResetPaintDirty();
    const std::vector<uint16_t> before = Snapshot(*engine::currentLayer);
    SetSize(3);
    TAV_DrawDabGrit(20, 10, 0xFF00, 0x8000, 0);
    EXPECT_EQ(Get(brush::paintLayer, 20, 10), (Rgba{0xFF00, 0x8000, 0, 65534}));
    // With paint-layer pixels present the dab lands there, and the selected layer must not change
    // at all.
    EXPECT_EQ(Snapshot(*engine::currentLayer), before);
    // Size 3 around (20, 10) covers 19 to 21 and 9 to 11. Right and bottom are exclusive, hence 22
    // and 12.
    EXPECT_EQ(brush::paintLayer.dirtyLeft, 19);
    EXPECT_EQ(brush::paintLayer.dirtyTop, 9);
    EXPECT_EQ(brush::paintLayer.dirtyRight, 22);
    EXPECT_EQ(brush::paintLayer.dirtyBottom, 12);
}

TEST_F(DabTest, EraseOnlyLowersAlpha)
{
    struct Case {
        const char* name;
        int32_t mode, blobLocked;
        uint16_t coverage, destAlpha, wantAlpha;
    };
    // The half case keeps (32767 x 0xC000) >> 16 = 24575, while the mode table family reaches
    // 24576 from the same input, because it weighs with 65536 - V and not 65535 - V. With the blob
    // lock, erasing stops at a floor and leaves an already thin pixel as it was.
    const Case cases[] = {
        {"full", 32, 0, 65535, 65535, 0},
        {"half", 32, 0, 0x8000, 0xC000, ((65535 - 0x8000) * 0xC000) >> 16},
        {"blob stops at 0x23FF", 32, 1, 65535, 65535, 0x23FF},
        {"blob leaves thin pixels", 32, 1, 65535, 0x1FFF, 0x1FFF},
        // Mode table family: sA = 0, so A' = ((0 V >> 8) + ((65536 - V) dA >> 8)) >> 8.
        {"screen family", 34, 0, 0x8000, 0xC000, ((0x8000 * 0xC000) >> 8) >> 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        st.mixMode = c.mode;
        st.blobLocked = c.blobLocked;
        FillShape(c.coverage);
        Put(7, 7, {0x1000, 0x2000, 0x3000, c.destAlpha});
        // The flag lasts for one dab and is cleared by it, so it has to be set again for each
        // case.
        st.eraseModeOn = 1;
        TAV_DrawDabGrit(7, 7, 0xFF00, 0xFF00, 0xFF00);
        // The dab's bright colour must not show: erasing touches alpha and leaves the three
        // colours as they were.
        EXPECT_EQ(Get(7, 7), (Rgba{0x1000, 0x2000, 0x3000, c.wantAlpha}));
        EXPECT_EQ(st.eraseModeOn, 0);
    }
}

TEST_F(DabTest, PlacementClipsAndSamplesFromTheMiddle)
{
    SetSize(5);
    // Each cell gets its own coverage, from 0x800 up to 25 x 0x800 = 51200, so the alpha of a
    // painted pixel tells which cell was sampled.
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 5; ++c)
            SetShape(c, r, static_cast<uint16_t>(0x800 * (r * 5 + c + 1)));
    TAV_DrawDabGrit(0, 0, 0xFF00, 0, 0);
    // Canvas (x, y) in 0..2 samples shape (x + 2, y + 2); nothing else is painted.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // Canvas (0, 0) samples cell (2, 2), the 13th value: 0x800 x 13 = 26624, and (26624 x
            // 65535) >> 16 = 26623. The factor x + 3 is the column x + 2 plus the 1 that the shape
            // values start from.
            const uint16_t want = x < 3 && y < 3 ? static_cast<uint16_t>((0x800u * ((y + 2) * 5 + x + 3) * 65535u) >> 16) : 0;
            EXPECT_EQ(Get(x, y).a, want) << x << ", " << y;
        }
    // The dab spans -2 to 2 both ways. The dirty rectangle is clipped to the canvas, and its right
    // and bottom edges lie one past the last painted pixel.
    EXPECT_EQ(undo::undoDirtyLeft, 0);
    EXPECT_EQ(undo::undoDirtyTop, 0);
    EXPECT_EQ(undo::undoDirtyRight, 3);
    EXPECT_EQ(undo::undoDirtyBottom, 3);
}

TEST_F(DabTest, OutsideTheCanvasPaintsNothingButClearsTheFlags)
{
    SetSize(9);
    const std::vector<uint16_t> before = Snapshot(*engine::currentLayer);
    // One miss on each side, then centres at the int32 limits, where plain 32-bit placement
    // arithmetic would overflow and could wrap back onto the canvas.
    for (auto [x, y] : {std::pair{-50, 10}, {200, 10}, {10, -50}, {10, 300}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        // Both flags are meant for one dab. If a miss left them set, the next dab that hits would
        // erase or skip the blend by mistake.
        st.tempDisableBlend = st.eraseModeOn = 1;
        TAV_DrawDabGrit(x, y, 0xFF00, 0, 0);
        EXPECT_EQ(st.tempDisableBlend, 0);
        EXPECT_EQ(st.eraseModeOn, 0);
    }
    EXPECT_EQ(Snapshot(*engine::currentLayer), before);
}

TEST_F(DabTest, CoverageByOpacityTextureAndMask)
{
    struct Case {
        const char* name;
        int32_t alphaPercent;
        int texture; // -1 = none
        uint16_t mask;
        int32_t solid;
        uint16_t wantAlpha;
    };
    const uint32_t v = 0xC000;
    // Coverage is scaled first and then becomes alpha on an empty pixel. Opacity 50 gives (49152 x
    // 64) >> 7 = 24576, which ends as 24575. A texture byte of 255 means no change and is not
    // treated as 255 / 256. Solid mode raises partial coverage to full, but a mask of 0 still
    // wins.
    const Case cases[] = {
        {"opacity 50", 50, -1, 65535, 0, static_cast<uint16_t>((((v * 64) >> 7) * 65535) >> 16)},
        {"texture 100", 100, 100, 65535, 0, static_cast<uint16_t>((((100 * v) >> 8) * 65535) >> 16)},
        {"texture 255 leaves it", 100, 255, 65535, 0, static_cast<uint16_t>((v * 65535) >> 16)},
        {"mask half", 100, -1, 0x8000, 0, static_cast<uint16_t>((((0x8000 * v) >> 16) * 65535) >> 16)},
        {"mask 0 protects", 100, -1, 0, 0, 0},
        {"solid", 100, -1, 0x8000, 1, 65534},
        {"solid still protected by mask 0", 100, -1, 0, 1, 0},
    };
    for (int32_t path = 0; path < kDabPaths; ++path) {
        UsePath(path);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " (path " << path << ")");
            st.alphaPercent = c.alphaPercent;
            // Opacity works through this scale, where 128 is full: 50 percent gives 64.
            st.alphaScale = static_cast<int32_t>(c.alphaPercent * 1.28);
            st.solidBrushMode = c.solid;
            // Drops the plane of the case before, so that cases with -1 really run without a
            // texture.
            brush::texturePlane.Reset();
            if (c.texture >= 0) {
                ASSERT_TRUE(brush::texturePlane.Allocate(engine::CanvasPixels()));
                std::memset(brush::texturePlane.data, c.texture, engine::CanvasPixels());
            }
            MaskAt(4, 4) = c.mask;
            FillShape(static_cast<uint16_t>(v));
            // An empty destination makes the resulting alpha depend on the coverage alone.
            Put(4, 4, {0, 0, 0, 0});
            TAV_DrawDabGrit(4, 4, 0xFF00, 0, 0);
            EXPECT_EQ(Get(4, 4).a, c.wantAlpha);
        }
    }
}

TEST_F(DabTest, GritSkipsByDensityAndPicksVariants)
{
    SetSize(4);
    // Every grit byte starts at 255, above the density used below, so cells of the wrong variant
    // would paint nothing.
    for (auto& variant : brush::gritVariants)
        std::memset(variant.data, 255, variant.count);
    // Variant 0 with a checkerboard of 10 / 200.
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            brush::gritVariants[0][static_cast<size_t>(r * engine::brushAreaSize + c)] = (r + c) % 2 ? 200 : 10;
    // A cell paints when its grit byte does not exceed the density: 10 passes against 99 and 200
    // does not.
    st.gritCellSize = 2;
    st.currentGrit = brush::gritVariants[0].data;
    // The countdown is not spent, so the dab keeps the chosen variant and does not draw a new one.
    st.drawingLength = 5;
    st.density = 99;
    TAV_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(Get(8 + c, 8 + r).a != 0, (r + c) % 2 == 0) << c << ", " << r;

    // A spent countdown picks another variant with offsets 0..24 from the generator.
    st.drawingLength = 0;
    st.gritLength = 7;
    brush::randomState = 1234;
    TAV_DrawDabGrit(30, 30, 0xFF00, 0, 0);
    EXPECT_EQ(st.drawingLength, 7);
    uint32_t state = 1234;
    // Repeats the brush's generator: a 32-bit state that wraps around, of which 15 upper bits are
    // used. The number and order of draws must match the dab's, or the predictions below go wrong.
    auto draw = [&] { state = state * 214013u + 2531011u; return static_cast<int32_t>((state >> 16) & 0x7FFF); };
    int32_t v;
    // Variant 0 is drawn again until another number comes up, so a new pick lies in 1 to 19.
    do
        v = draw() % 20;
    while (v == 0);
    // The row offset is drawn before the column offset; swapping them would predict a different
    // pointer.
    const int32_t row = draw() % 25, col = draw() % 25;
    EXPECT_EQ(st.currentGrit, brush::gritVariants[v].data + row * engine::brushAreaSize + col);
}

TEST_F(DabTest, PerDabColourVariationAndPixelVariation)
{
    // colorVary 16: d = (8 - draw mod 16) x 256, applied to R, G, B and 65535.
    st.colorVary = 16;
    brush::randomState = 99;
    uint32_t state = 99;
    state = state * 214013u + 2531011u;
    // The offset runs from 8 x 256 down to -7 x 256. Seed 99 yields 361, and 361 mod 16 = 9, so d
    // = -256. Each colour becomes 32512 and the source alpha 65279, which is stored as 65278.
    const int32_t d = (8 - static_cast<int32_t>((state >> 16) & 0x7FFF) % 16) * 256;
    TAV_DrawDabGrit(3, 3, 0x8000, 0x8000, 0x8000);
    const uint16_t a = static_cast<uint16_t>(std::min(65535, 65535 + d));
    const uint16_t c = static_cast<uint16_t>(0x8000 + d);
    EXPECT_EQ(Get(3, 3), (Rgba{c, c, c, static_cast<uint16_t>((65535u * a) >> 16)}));

    // The lightness variation leaves alpha alone and pulls the colour by the pattern byte.
    st.colorVary = 0;
    st.pixLumVary = 64;
    st.randomSeed = 5;
    // The pattern is three brush areas long and the start is drawn below one area, so start plus
    // any column inside the area stays within it.
    brush::BuildPatternArray(brush::pixLumPattern, 256, 3 * engine::brushAreaSize);
    brush::randomState = 7;
    state = 7;
    state = state * 214013u + 2531011u;
    const int32_t pos = static_cast<int32_t>((state >> 16) & 0x7FFF) % engine::brushAreaSize;
    const int32_t w = brush::pixLumPattern.data[pos];
    // With range 64, f runs from 96 / 256 to 159 / 256, and 0.5 means no change. Above that the
    // colour is pulled towards 65535, below it towards 0: a remainder of 0 gives f = 0.375 and
    // takes a quarter off, from 32768 to 24576.
    const double f = (128 - 32 + (w % 64)) / 256.0;
    const int64_t v = 0x8000;
    const int64_t want = f > 0.5 ? static_cast<int64_t>((65535 - v) * ((f - 0.5) * 2) + v) : static_cast<int64_t>(v - v * ((0.5 - f) * 2));
    Put(6, 6, {0, 0, 0, 0});
    TAV_DrawDabGrit(6, 6, 0x8000, 0x8000, 0x8000);
    // Alpha is the plain full-coverage value 65534, which shows that this variation leaves it out.
    EXPECT_EQ(Get(6, 6), (Rgba{static_cast<uint16_t>(want), static_cast<uint16_t>(want), static_cast<uint16_t>(want), 65534}));
}

TEST_F(DabTest, PixelColourVariationReachesAlphaOnlyWithoutBlend)
{
    // e = ((range & ~1) - 2 (u mod range)) x 128 on R, G, B and A of the brush colour; with the blend
    // on R, G, B of the buffer pixel only.
    st.pixColorVary = 11;
    st.randomSeed = 9;
    brush::BuildPatternArray(brush::pixColorPattern, 1000, 3 * engine::brushAreaSize);
    // Range 11 gives offsets from 10 x 128 = 1280 down to -1280 in steps of 256. The argument is a
    // copy of the seed, so predicting does not disturb the brush's own generator.
    auto expectedOffset = [](uint32_t seed) {
        seed = seed * 214013u + 2531011u;
        const int32_t pos = static_cast<int32_t>((seed >> 16) & 0x7FFF) % engine::brushAreaSize;
        return (10 - 2 * (brush::pixColorPattern.data[pos] % 11)) * 128;
    };
    brush::randomState = 21;
    const int32_t e = expectedOffset(21);
    TAV_DrawDabGrit(6, 6, 0x8000, 0x4000, 0x2000);
    // A positive offset would push the opaque source alpha past 16 bits, so it is capped before
    // the product.
    const uint16_t sA = static_cast<uint16_t>(std::min(65535, 65535 + e));
    EXPECT_EQ(Get(6, 6), (Rgba{static_cast<uint16_t>(0x8000 + e), static_cast<uint16_t>(0x4000 + e),
                               static_cast<uint16_t>(0x2000 + e), static_cast<uint16_t>((65535u * sA) >> 16)}));

    st.blendStrength = 1;
    uint16_t* b = Blend(0, 0);
    b[0] = 0x1000, b[1] = 0x2000, b[2] = 0x3000, b[3] = 0x4000;
    brush::randomState = 33;
    const int32_t e2 = expectedOffset(33);
    // The colour arguments are 0, so the result can only come from the buffer pixel. Its alpha
    // 0x4000 gets no offset and ends as 16383.
    TAV_DrawDabGrit(8, 8, 0, 0, 0);
    EXPECT_EQ(Get(8, 8), (Rgba{static_cast<uint16_t>(0x1000 + e2), static_cast<uint16_t>(0x2000 + e2),
                               static_cast<uint16_t>(0x3000 + e2), static_cast<uint16_t>((65535u * 0x4000u) >> 16)}));
}

TEST_F(DabTest, BlendBufferSourceAndRemix)
{
    st.blendStrength = 64;
    st.blendStrengthInverse = 192;
    uint16_t* b = Blend(0, 0);
    b[0] = 0x2000, b[1] = 0x4000, b[2] = 0x6000, b[3] = 0x8000;
    struct Case {
        const char* name;
        Rgba dest;
        uint16_t coverage;
        int32_t remix, primary, imageBrush, tempDisable;
        Rgba want, wantBlend;
    };
    // The buffer must come out unchanged in every case but the remix one.
    const Rgba same = {0x2000, 0x4000, 0x6000, 0x8000};
    // Mode 32 with the blend: i = 65536 - V, c = ((i d >> 8) + (V s >> 8)) >> 8.
    const Case cases[] = {
        {"empty destination takes the buffer colour", {9, 9, 9, 0}, 65535, 0, 0, 0, 0, {0x2000, 0x4000, 0x6000, 0x7FFF}, same},
        {"opaque destination", {0xFF00, 0, 0, 65535}, 0x8000, 0, 0, 0, 0,
         {static_cast<uint16_t>((((32768u * 0xFF00u) >> 8) + ((32768u * 0x2000u) >> 8)) >> 8),
          static_cast<uint16_t>(((32768u * 0x4000u) >> 8) >> 8), static_cast<uint16_t>(((32768u * 0x6000u) >> 8) >> 8),
          static_cast<uint16_t>((((32768u * 65535u) >> 8) + ((32768u * 0x8000u) >> 8)) >> 8)},
         same},
        {"remix picks up the destination", {0xFF00, 0, 0, 65535}, 65535, 1, 0, 0, 0,
         {static_cast<uint16_t>((((1u * 0xFF00u) >> 8) + ((65535u * 0x2000u) >> 8)) >> 8),
          static_cast<uint16_t>(((65535u * 0x4000u) >> 8) >> 8), static_cast<uint16_t>(((65535u * 0x6000u) >> 8) >> 8),
          static_cast<uint16_t>((((1u * 65535u) >> 8) + ((65535u * 0x8000u) >> 8)) >> 8)},
         {static_cast<uint16_t>(((192 * 0xFF00 + 64 * 0x2000) >> 8) + 1), static_cast<uint16_t>(((64 * 0x4000) >> 8) + 1),
          static_cast<uint16_t>(((64 * 0x6000) >> 8) + 1), static_cast<uint16_t>((192 * 65535 + 64 * 0x8000) >> 8)}},
        {"primary colour mixes in", {9, 9, 9, 0}, 65535, 0, 128, 0, 0,
         {static_cast<uint16_t>((128 * 0x2000 + 128 * 0xFF00) >> 8), static_cast<uint16_t>((128 * 0x4000) >> 8),
          static_cast<uint16_t>((128 * 0x6000) >> 8), static_cast<uint16_t>(((65535u * ((128 * 0x8000 + 128 * 65535) >> 8)) >> 16))},
         same},
        {"image brush scales coverage by buffer alpha", {9, 9, 9, 0}, 65535, 0, 0, 1, 0,
         {0x2000, 0x4000, 0x6000, static_cast<uint16_t>((((65535u * 0x8000u) >> 16) * 65535u) >> 16)}, same},
        {"temp disable paints the brush colour", {9, 9, 9, 0}, 65535, 0, 0, 0, 1, {0xFF00, 0, 0, 65534}, same},
    };
    // The remix row checks the order of work. The layer is painted with the buffer's old 0x2000,
    // while the buffer takes up the layer's old red: ((192 x 65280 + 64 x 8192) >> 8) + 1 = 51009.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The remix case rewrites the buffer pixel, so each case starts by restoring it.
        b[0] = same.r, b[1] = same.g, b[2] = same.b, b[3] = same.a;
        st.blendRemix = static_cast<uint8_t>(c.remix);
        // Strength 128 shares the source equally between buffer and primary colour: (128 x 0x2000
        // + 128 x 0xFF00) >> 8 = 36736 in red.
        st.blendPrimaryColorStrength = c.primary;
        st.blendPrimaryInverse = 256 - c.primary;
        st.imageBrushMode = c.imageBrush;
        st.tempDisableBlend = static_cast<uint8_t>(c.tempDisable);
        FillShape(c.coverage);
        Put(12, 12, c.dest);
        TAV_DrawDabGrit(12, 12, 0xFF00, 0, 0);
        EXPECT_EQ(Get(12, 12), c.want);
        EXPECT_EQ((Rgba{b[0], b[1], b[2], b[3]}), c.wantBlend);
        EXPECT_EQ(st.tempDisableBlend, 0);
    }
}

TEST_F(DabTest, MaskDabPaintsTheMaskPlane)
{
    struct Case {
        const char* name;
        uint16_t r, g, b;
        int32_t erase;
        uint16_t coverage, old, want;
    };
    // The usual weighted mix with a weight of 65536 - V for the old mask value. The inverse weight
    // is 1 and not 0 at full coverage.
    auto mixed = [](uint32_t v, uint32_t o, uint32_t m) {
        return static_cast<uint16_t>(((((65536 - v) * o) >> 8) + ((v * m) >> 8)) >> 8);
    };
    // The target value is the inverse of the brightness, 65280 - grey, except that black gives the
    // full 65535. The grey row mixes half of 0x1000 with half of 32512: 2048 + 16256 = 18304.
    // Erasing ignores the colour and aims for 65535.
    const Case cases[] = {
        {"black paints paintable", 0, 0, 0, 0, 65535, 0, mixed(65535, 0, 65535)},
        {"white protects", 0xFF00, 0xFF00, 0xFF00, 0, 65535, 65535, mixed(65535, 65535, 0)},
        {"grey, half coverage", 0x8000, 0x8000, 0x8000, 0, 0x8000, 0x1000, mixed(0x8000, 0x1000, 65280 - 0x8000)},
        {"erase paints paintable", 0xFF00, 0xFF00, 0xFF00, 1, 65535, 0, mixed(65535, 0, 65535)},
    };
    const std::vector<uint16_t> layerBefore = Snapshot(*engine::currentLayer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillShape(c.coverage);
        MaskAt(9, 9) = c.old;
        st.eraseModeOn = static_cast<uint8_t>(c.erase);
        // This flag sends the same export to the mask plane. The layer copy taken above proves
        // that no layer pixel is written on the way.
        st.maskMakerOn = 1;
        st.tempDisableBlend = 1;
        TAV_DrawDabGrit(9, 9, c.r, c.g, c.b);
        EXPECT_EQ(MaskAt(9, 9), c.want);
        // Mask dabs clear only tempDisableBlend.
        EXPECT_EQ(st.maskMakerOn, 1);
        EXPECT_EQ(st.eraseModeOn, c.erase);
        EXPECT_EQ(st.tempDisableBlend, 0);
        // Mask dabs leave these two flags set, so the test clears them itself before the next
        // round.
        st.maskMakerOn = 0;
        st.eraseModeOn = 0;
    }
    EXPECT_EQ(Snapshot(*engine::currentLayer), layerBefore);
    // Truncation costs the full value one step, so painting 65535 over 0 stores 65534, while
    // painting 0 over 65535 does reach 0.
    EXPECT_EQ(mixed(65535, 0, 65535), 65534);
    EXPECT_EQ(mixed(65535, 65535, 0), 0);
}

TEST_F(DabTest, MaskDabWithBlendRemix)
{
    st.blendStrength = 128;
    st.blendStrengthInverse = 128;
    st.blendRemix = 1;
    uint16_t* value = brush::blendBuffer.data; // mask layout, (0, 0)
    *value = 0x4000;
    MaskAt(9, 9) = 0x8000;
    TAV_DrawDabGritMask(9, 9);
    // The buffer takes half of the old mask and half of itself, plus 1: 16384 + 8192 + 1 = 24577.
    EXPECT_EQ(*value, ((128 * 0x8000 + 128 * 0x4000) >> 8) + 1);
    // The mask is painted with the buffer value from before the remix, 0x4000. The weight of 1
    // left for the old mask adds 128 before the last shift, and the result is 16384.
    EXPECT_EQ(MaskAt(9, 9), ((((65536u - 65535u) * 0x8000u) >> 8) + ((65535u * 0x4000u) >> 8)) >> 8);
}

TEST_F(DabTest, RotationModeOneTurnsTheSample)
{
    SetSize(5);
    FillShape(0);
    SetShape(4, 2, 65535); // right of centre
    st.rotateBrushMode = 1;
    // Sine 1 and cosine 0 make canvas offset (dx, dy) read shape offset (-dy, dx). The one filled
    // cell has offset (2, 0), so it is read at dx = 0, dy = -2, which is canvas (20, 18).
    st.rotateSine = 1.0f;
    st.rotateCosine = 0.0f;
    TAV_DrawDabGrit(20, 20, 0xFF00, 0, 0);
    // Canvas column j samples the shape at the position turned by +90 degrees: (dx, dy) -> (-dy, dx).
    int painted = 0, atX = 0, atY = 0;
    // Scans the dab's whole 5 x 5 square, so a second pixel or one in the wrong place is noticed.
    for (int32_t y = 18; y <= 22; ++y)
        for (int32_t x = 18; x <= 22; ++x)
            if (Get(x, y).a) {
                ++painted;
                atX = x, atY = y;
            }
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(atX, 20);
    EXPECT_EQ(atY, 18);
    // Mode 2 stores the angle but does not rotate.
    st.rotateBrushMode = 2;
    TAV_DrawDabGrit(40, 20, 0xFF00, 0, 0);
    // Without the turn the filled cell stays right of centre: the dab starts at column 38, and 38
    // + 4 = 42.
    EXPECT_NE(Get(42, 20).a, 0);
}

// A quarter turn on a brush large enough for the turn to land 1.3e-6 below a whole column:
// SetRotateBrushMode(1, -90) stores sine -1 and cosine 1.26759085e-06; size 67 gives c = 33. Dab
// column 32, row 66 has dx = -1, dy = 33: rx = trunc(-1 x 1.26759085e-06 + 33) + 33 =
// trunc(32.9999987) + 33 = 65 and ry = trunc(-1 x -1 + 33 x 1.26759085e-06) + 33 = 34.
TEST(DabRotation, TurnIsTruncatedFromTheUnroundedProducts)
{
    TAV_CreateImage(nullptr, 72, 72, 72, 0);
    TAV_CreateLayer(2, 72, 72);
    TAV_SetLayer(2);
    brush::BrushState& st = brush::brushState;
    st = brush::BrushState{};
    // The scale table is the identity and the side 67 is odd, so that the centre is a whole cell,
    // 33, and the figures above hold.
    st.size = st.scaleCount = 67;
    for (int32_t i = 0; i < 67; ++i)
        st.scaleTable[i] = i;
    st.alphaPercent = 100;
    st.mixMode = 32;
    for (size_t i = 0; i < brush::dabShape.count; ++i)
        brush::dabShape[i] = 65535;
    brush::dabShape[34 * 72 + 66] = 0; // the neighbour a rounded turn would sample
    brush::SetRotateBrushMode(1, -90);
    // Makes sure that the stored sine and cosine are the ones the worked example needs. With an
    // exact cosine of 0 the test would no longer reach the truncated column.
    ASSERT_EQ(st.rotateSine, -1.0f);
    ASSERT_GT(st.rotateCosine, 1.2e-6f);
    ASSERT_LT(st.rotateCosine, 1.3e-6f);
    TAV_DrawDabGrit(36, 36, 0xFF00, 0, 0); // covers canvas 3 .. 69 both ways
    // Canvas (3 + 32, 3 + 66) samples shape (65, 34), a full value over a transparent pixel.
    const uint16_t* px = engine::layers[2].pixels + static_cast<size_t>(69) * static_cast<size_t>(engine::rowStride) + 35 * 4;
    EXPECT_EQ(px[3], 65534u);
    // This test does not use the fixture, so it removes its image itself.
    TAV_DeleteImage();
}

// Each dab row restarts the per-pixel patterns with one draw each on its first row, even when every
// column of the row lies off the canvas; a dab with no rows on the canvas draws nothing.
TEST_F(DabTest, RowsOffTheCanvasColumnsStillDrawPatternStarts)
{
    SetSize(5);
    st.randomSeed = 3;
    brush::BuildPatternArray(brush::pixColorPattern, 1000, 3 * engine::brushAreaSize);
    brush::BuildPatternArray(brush::pixLumPattern, 256, 3 * engine::brushAreaSize);
    // Both variations are on, so a dab with at least one row on the canvas draws exactly two
    // numbers, whether it goes to the layer or to the mask.
    st.pixColorVary = 6;
    st.pixLumVary = 8;
    const uint32_t seed = 1234;
    // Applies the generator step twice to the seed; unsigned arithmetic wraps just as the
    // generator's state does.
    const uint32_t afterTwo = (seed * 214013u + 2531011u) * 214013u + 2531011u;
    struct Case {
        const char* name;
        int32_t x, y;
        bool mask;
        uint32_t want;
    };
    for (const Case& c : {Case{"left", -50, 10, false, afterTwo}, Case{"right", 200, 10, false, afterTwo},
                          Case{"mask dab left", -50, 10, true, afterTwo}, Case{"mask dab right", 200, 10, true, afterTwo},
                          Case{"above", 10, -50, false, seed}, Case{"below", 10, 300, true, seed}}) {
        SCOPED_TRACE(c.name);
        // The state is put back for each case, so every expectation counts draws from the same
        // start.
        brush::randomState = seed;
        st.maskMakerOn = c.mask;
        TAV_DrawDabGrit(c.x, c.y, 0xFF00, 0, 0);
        EXPECT_EQ(brush::randomState, c.want);
        st.maskMakerOn = 0;
    }
}

// Sizes and tables that would leave the buffers, and dabs without a canvas or target.
// Red dabs on a transparent layer: nothing but red lands, and the undo rectangle stays on the canvas.
void ExpectOnlyRedInsideTheCanvas(bool untouched)
{
    SCOPED_TRACE("after the dabs");
    const engine::Layer& layer = *engine::currentLayer;
    for (size_t i = 0; i < size_t{kCanvasWidth} * kCanvasHeight; ++i) {
        const uint16_t* p = layer.pixels + 4 * i;
        // Green and blue are never painted by these dabs, so a non-zero value there means that
        // data from elsewhere was written into the layer. A failed assertion leaves this helper
        // but not the calling test.
        ASSERT_EQ(p[1] | p[2], 0) << i;
        if (untouched) {
            ASSERT_EQ(p[0] | p[3], 0) << i;
        }
    }
    EXPECT_GE(undo::undoDirtyLeft, 0);
    EXPECT_GE(undo::undoDirtyTop, 0);
    // The right and bottom edges are exclusive, so they may equal the canvas size but not exceed
    // it.
    EXPECT_LE(undo::undoDirtyRight, kCanvasWidth);
    EXPECT_LE(undo::undoDirtyBottom, kCanvasHeight);
    EXPECT_STREQ(TAV_GetLastError(), "");
}

TEST_F(DabTest, BadSizesStayInsideTheBuffers)
{
    // The values lie on both sides of the two limits, the brush area and the length of the scale
    // table, with 0 and 1 at the low end. Size 0 has to come first, because it must find and leave
    // the layer blank and later sizes paint it.
    for (int32_t n : {0, 1, kBrushArea, kBrushArea + 5, 999, 1000, 5000}) {
        SCOPED_TRACE(n);
        SetSize(n);
        st.scaleCount = n;
        // Odd sizes run with the turn on and even ones without it.
        st.rotateBrushMode = n % 2;
        st.rotateSine = 0.5f, st.rotateCosine = 0.866f;
        for (auto [x, y] : {std::pair{0, 0}, {32, 24}, {63, 47}, {-3, 50}})
            TAV_DrawDabGrit(x, y, 0xFF00, 0, 0);
        TAV_DrawDabGritMask(10, 10);
        ExpectOnlyRedInsideTheCanvas(n == 0);
    }
    // Scale tables pointing far outside the brush area, up to the int32 limits, with and without the turn.
    SetSize(8);
    for (int32_t rotate : {0, 1}) {
        st.rotateBrushMode = rotate;
        // Entries alternate between values near the lowest int32, multiples of 100000 and the
        // highest int32, so an index taken from the table without a range check would miss the
        // shape by far.
        for (int32_t i = 0; i < 8; ++i)
            st.scaleTable[i] = i % 2 ? 100000 * i : i % 4 ? INT32_MAX : INT32_MIN + i;
        st.size = rotate ? INT32_MAX : 8;
        // The small negative centres make dabs that straddle the top or left edge, so clipping and
        // the bad table entries act together.
        for (auto [x, y] : {std::pair{10, 10}, {-2, -2}, {-1, 5}, {-4, -2}, {-6, 3}}) {
            TAV_DrawDabGrit(x, y, 0xFF00, 0, 0);
            TAV_DrawDabGritMask(x, y);
        }
        ExpectOnlyRedInsideTheCanvas(false);
    }
}

// Fields set far past what their setters store: the arithmetic stays defined and inside 16 bits.
TEST_F(DabTest, ExtremeFieldsStayDefined)
{
    SetSize(6);
    st.randomSeed = 1;
    brush::BuildPatternArray(brush::pixColorPattern, 1000, 3 * engine::brushAreaSize);
    brush::BuildPatternArray(brush::pixLumPattern, 256, 3 * engine::brushAreaSize);
    for (int32_t extreme : {INT32_MAX, INT32_MIN, -1, 300}) {
        SCOPED_TRACE(extreme);
        st.colorVary = extreme;
        st.pixColorVary = extreme;
        st.pixLumVary = extreme;
        st.alphaPercent = extreme < 0 ? extreme : 50;
        st.alphaScale = extreme;
        st.mixAmount = extreme;
        // Dividing by -2 stays in range even for the lowest int32, whereas a plain negation would
        // overflow in the test itself.
        st.mixInverse = extreme / -2;
        st.mixShift = extreme;
        st.blendPrimaryColorStrength = extreme;
        st.blendPrimaryInverse = extreme;
        st.blendStrengthInverse = extreme;
        st.alphaLevel = extreme;
        st.blendRemix = 1;
        st.imageBrushMode = 1;
        // Takes modes with rules of their own and the two int32 limits, which must not be used as
        // an index into a table.
        for (int32_t mode : {32, 33, 34, 42, 43, 44, 45, 46, 252, 295, 340, INT32_MIN, INT32_MAX}) {
            st.mixMode = mode;
            // Strength 0 turns the buffer source off, 1 turns it on with an ordinary value, and
            // the third run repeats it with the extreme one.
            for (int32_t blend : {0, 1, extreme}) {
                st.blendStrength = blend;
                TAV_DrawDabGrit(10, 10, 0xFF00, 0x8000, 0x100);
                // Has to be set for each erase dab, since the dab clears it. The three centres
                // differ a little, so that layer, erase and mask dabs overlap.
                st.eraseModeOn = 1;
                TAV_DrawDabGrit(12, 11, 0xFF00, 0x8000, 0x100);
                st.maskMakerOn = 1;
                TAV_DrawDabGrit(11, 12, 0xFF00, 0x8000, 0x100);
                st.maskMakerOn = 0;
            }
        }
    }
    // Dabs of side 6 about (10..12, 10..12) reach no pixel outside (7..15, 7..15).
    for (int32_t y = 0; y < kCanvasHeight; ++y)
        for (int32_t x = 0; x < kCanvasWidth; ++x)
            if (x < 7 || x > 15 || y < 7 || y > 15) {
                ASSERT_EQ(Get(x, y), (Rgba{0, 0, 0, 0})) << x << "," << y;
                ASSERT_EQ(MaskAt(x, y), 65535) << x << "," << y;
            }
    EXPECT_STREQ(TAV_GetLastError(), "");
}

TEST(DabWithoutCanvas, DoesNothingUnsafe)
{
    brush::brushState.size = brush::brushState.scaleCount = 10;
    brush::brushState.gritCellSize = 3;
    brush::brushState.blendStrength = 10;
    TAV_DrawDabGrit(5, 5, 0xFF00, 0, 0);
    TAV_DrawDabGritMask(5, 5);
    // The colour is stored even though there is nothing to paint on.
    EXPECT_EQ(brush::brushState.brushColor[0], 0xFF00);
    TAV_CreateImage(nullptr, 64, 48, 32, 0);
    // After the deletion the calls must behave as before the first image, so no pointer to the
    // freed canvas may still be in use.
    TAV_DeleteImage();
    TAV_DrawDabGrit(5, 5, 0xFF00, 0, 0);
    TAV_DrawDabGritMask(5, 5);
}

TEST(DabLargeBrushArea, AreaAboveOneThousand)
{
    // The brush area is larger than the scale table here, so the table and not the area has to
    // limit the dab.
    TAV_CreateImage(nullptr, 40, 30, 1200, 0);
    TAV_CreateLayer(2, 40, 30);
    TAV_SetLayer(2);
    brush::BrushState& st = brush::brushState;
    st.size = st.scaleCount = 1200;
    // Fills just the entries that exist, while size and count above claim 1200.
    for (int32_t i = 0; i < brush::kScaleTableSize; ++i)
        st.scaleTable[i] = i;
    st.alphaPercent = 100;
    st.mixMode = 32;
    for (size_t i = 0; i < brush::dabShape.count; ++i)
        brush::dabShape[i] = 65535;
    TAV_DrawDabGrit(20, 15, 0xFF00, 0, 0);
    // The dab is limited to the 1000 entries of the scale table: it covers (-480, -485) .. (519, 514).
    EXPECT_EQ(engine::layers[2].pixels[3], 65534u);
    // The limited dab still covers the whole 40 x 30 canvas, so the dirty rectangle runs from edge
    // to edge.
    EXPECT_EQ(undo::undoDirtyLeft, 0);
    EXPECT_EQ(undo::undoDirtyRight, 40);
    TAV_DeleteImage();
}

// The fast row loops against the general kernel, bit for bit, over random brushes and canvases.
TEST_F(DabTest, FastPathsMatchTheGeneralKernel)
{
    // A fixed seed makes every run repeat the same trials, so a failing trial number can be run
    // again.
    std::mt19937 rng(2024);
    auto pick = [&](int n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    std::vector<uint16_t> start(engine::CanvasPixels() * 4);
    for (int trial = 0; trial < 160; ++trial) {
        SCOPED_TRACE(trial);
        // Starts each trial from default fields, since the trials switch features on by remainders
        // and few of them are switched off again explicitly.
        st = brush::BrushState{};
        st.mixMode = trial % 7 == 0 ? 33 : 32;
        const int32_t size = 1 + pick(kBrushArea);
        st.size = size;
        if (trial % 3 == 0) {
            // A reduced scale table, as the scale-size setter builds it.
            const int32_t n = 1 + pick(size);
            // Samples lie in the middle of equal steps: size 10 reduced to 4 entries gives a step
            // of 2.5 and positions 1.25, 3.75, 6.25 and 8.75, stored as 1, 3, 6 and 8.
            const float step = static_cast<float>(size) / static_cast<float>(n);
            double p = step / 2.0;
            st.scaleCount = n;
            for (int32_t i = 0; i < n; ++i, p += step)
                st.scaleTable[i] = static_cast<int32_t>(p);
        } else {
            SetSize(size);
        }
        st.alphaPercent = trial % 4 == 0 ? pick(100) : 100;
        st.alphaScale = static_cast<int32_t>(st.alphaPercent * 1.28);
        st.solidBrushMode = trial % 11 == 0;
        st.colorVary = trial % 5 == 0 ? 1 + pick(40) : 0;
        // A third of the cells are 0 and two ninths are 65535; the rest are random. Plain random
        // numbers would hardly ever hit the two ends, where the loops may branch.
        for (size_t i = 0; i < brush::dabShape.count; ++i)
            brush::dabShape[i] = static_cast<uint16_t>(pick(3) == 0 ? 0 : pick(3) == 0 ? 65535 : pick(65536));
        if (trial % 2 == 1) {
            st.gritCellSize = 3;
            st.density = pick(256);
            // Long enough for all dabs of the trial on all paths, so no path picks a new grit
            // variant and they all read the same bytes.
            st.drawingLength = 1000;
            for (auto& variant : brush::gritVariants)
                for (size_t i = 0; i < variant.count; ++i)
                    variant[i] = static_cast<uint8_t>(pick(256));
            st.currentGrit = brush::gritVariants[pick(20)].data + pick(25) * engine::brushAreaSize;
        }
        if (trial % 4 == 3) {
            // The blend buffer as the source, with transparent, opaque and partial pixels.
            st.blendStrength = 1 + pick(256);
            st.blendStrengthInverse = 256 - st.blendStrength;
            for (size_t i = 0; i < brush::blendBuffer.count; ++i)
                brush::blendBuffer[i] = static_cast<uint16_t>(pick(3) == 0 ? 0 : pick(3) == 0 ? 65535 : pick(65536));
        }
        brush::texturePlane.Reset();
        if (trial % 3 == 1) {
            ASSERT_TRUE(brush::texturePlane.Allocate(engine::CanvasPixels()));
            for (size_t i = 0; i < engine::CanvasPixels(); ++i)
                brush::texturePlane[i] = static_cast<uint8_t>(pick(4) == 0 ? 255 : pick(256));
        }
        // One trial in four has a random mask; the others leave every pixel paintable, so both
        // kinds of row are exercised.
        for (size_t i = 0; i < engine::CanvasPixels(); ++i)
            mask::maskPlane[i] = static_cast<uint16_t>(trial % 4 == 2 ? pick(65536) : 65535);
        mask::maskActive = static_cast<uint8_t>(trial % 8 != 3);
        // Slot 1 keeps its alpha, which puts the alpha-preserving variant of the rows under test
        // as well.
        const int32_t slot = trial % 6 == 5 ? 1 : 2;
        TAV_CreateLayer(slot, kCanvasWidth, kCanvasHeight);
        TAV_SetLayer(slot);
        // A quarter of the values are 0 and a quarter 65535, so empty and opaque destination
        // pixels turn up often. The start image is kept apart because each path has to begin from
        // it.
        for (size_t i = 0; i < start.size(); ++i) {
            const int kind = pick(4);
            start[i] = static_cast<uint16_t>(kind == 0 ? 0 : kind == 1 ? 65535 : pick(65536));
        }
        // General kernel, scalar fast loop, AVX2 fast loop (where the processor has it).
        std::vector<uint16_t> results[3];
        // Drawn once per trial and used for both the dab positions and the brush's generator, so
        // that every path sees the same strokes and the same random numbers.
        const uint32_t seed = rng();
        for (int path = 0; path < kDabPaths; ++path) {
            UsePath(path);
            // Undoes the previous path's painting before the next one starts.
            std::memcpy(engine::currentLayer->pixels, start.data(), start.size() * 2);
            std::mt19937 positions(seed);
            brush::randomState = seed;
            for (int dab = 0; dab < 6; ++dab) {
                // Centres run from 8 pixels before the canvas to 7 beyond it in x, and likewise in
                // y, so many dabs are clipped.
                const int32_t x = static_cast<int32_t>(positions() % 80) - 8;
                const int32_t y = static_cast<int32_t>(positions() % 64) - 8;
                // The colours are raw 32-bit values, negative ones included; the dab keeps just
                // the high byte of the lower 16 bits.
                const int32_t r = static_cast<int32_t>(positions()), g = static_cast<int32_t>(positions());
                const int32_t b = static_cast<int32_t>(positions());
                TAV_DrawDabGrit(x, y, r, g, b);
            }
            results[path] = Snapshot(*engine::currentLayer);
        }
        // Path 0, the general kernel, is the reference for the other two. The message works out
        // the pixel and channel from the flat index, four elements a pixel.
        for (int path = 1; path < 3; ++path)
            for (size_t i = 0; i < results[0].size(); ++i)
                ASSERT_EQ(results[0][i], results[path][i])
                    << "path " << path << " pixel (" << i / 4 % kCanvasWidth << ", " << i / 4 / kCanvasWidth
                    << ") channel " << i % 4 << " mode " << st.mixMode << " start " << start[i] << " alpha "
                    << results[0][i / 4 * 4 + 3] << " / " << results[path][i / 4 * 4 + 3] << " start alpha "
                    << start[i / 4 * 4 + 3];
    }
}

// floor(n / d) through a double division, checked for every divisor against the integer division at
// and around every multiple boundary of the numerators the dab uses (t x 65535, t <= 65536).
TEST(DabArithmetic, ExactDivisionByAlpha)
{
    for (uint32_t d = 1; d < 65536; ++d) {
        // The step varies with the divisor from 197 to 257, so different divisors meet different
        // numerators without testing all of them.
        for (uint32_t t = 0; t <= 65536; t += (d % 61) + 197) {
            // The largest product, 65536 x 65535 = 4294901760, still fits in 32 unsigned bits.
            const uint32_t n = t * 65535u;
            ASSERT_EQ(brush::detail::DivideExact(n, d), n / d) << n << " / " << d;
            // A quotient rounded up would first show just below a multiple. For d = 7 and t = 204,
            // n = 13369140 and m = 13369139: m has to give 1909877 and m - 1 has to give 1909876.
            const uint32_t m = n / d * d; // the nearest multiple below, and one less
            ASSERT_EQ(brush::detail::DivideExact(m, d), m / d);
            // At t = 0 the multiple is 0, and taking 1 off would wrap around to the largest
            // unsigned value.
            if (m > 0) {
                ASSERT_EQ(brush::detail::DivideExact(m - 1, d), (m - 1) / d);
            }
        }
    }
}
