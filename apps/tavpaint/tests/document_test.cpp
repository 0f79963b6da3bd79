// The session layer of tavpaint on the engine: strokes, pressure, undo, the view's partial
// rendering and the effect catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "document.h"
#include "effect_catalogue.h"
#include "effect_names.h"
#include "stroke.h"
#include "tavwork.h"
#include "view_buffer.h"

namespace tavpaint {
namespace {

std::vector<uint16_t> LayerPixels(const Document& d, int index)
{
    std::vector<uint16_t> pixels(static_cast<size_t>(d.Width()) * d.Height() * 4);
    TAV_GetRGBA64Layer(pixels.data(), d.Width() * 8, d.Layers()[index].slot);
    return pixels;
}

// Rows of one canvas column whose alpha in the layer is non-zero.
int PaintedRows(const std::vector<uint16_t>& rgba64, int width, int height, int column)
{
    int rows = 0;
    for (int y = 0; y < height; ++y)
        rows += rgba64[(static_cast<size_t>(y) * width + column) * 4 + 3] != 0;
    return rows;
}

TEST(Stroke, DabsDependOnThePathNotOnHowSamplesSplitIt)
{
    BrushSettings brush = BrushPresets()[0];
    brush.size = 20; // spacing 3 pixels
    Stroke whole, pieces;
    whole.Begin(brush, {10, 40, 1});
    whole.To({130, 40, 1});
    pieces.Begin(brush, {10, 40, 1});
    for (double x : {11.0, 17.5, 40.0, 41.0, 99.0, 130.0})
        pieces.To({x, 40, 1});
    ASSERT_EQ(whole.Dabs().size(), pieces.Dabs().size());
    EXPECT_EQ(whole.Dabs().size(), 41u); // the start and every 3 pixels of 120
    for (size_t i = 0; i < whole.Dabs().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(whole.Dabs()[i].x, pieces.Dabs()[i].x);
        EXPECT_EQ(whole.Dabs()[i].y, 40);
    }
}

TEST(Stroke, SpacingFollowsTheDabSizeAndAStillPenAddsNothing)
{
    BrushSettings brush = BrushPresets()[0];
    brush.size = 100, brush.pressureSize = false;
    Stroke s;
    s.Begin(brush, {0, 0, 1});
    EXPECT_TRUE(s.To({0, 0, 1}).empty());
    EXPECT_EQ(s.To({14.9, 0, 1}).size(), 0u);
    EXPECT_EQ(s.To({15.0, 0, 1}).size(), 1u); // 15% of 100
    brush.size = 1;
    s.Begin(brush, {0, 0, 1});
    EXPECT_EQ(s.To({10, 0, 1}).size(), 10u); // never closer than a pixel
}

// A recorded pen stroke with rising pressure, fed to the session as the canvas would: the dabs
// grow along the stroke and so does the painted band.
TEST(Pressure, RisingPressureGivesGrowingDabs)
{
    Document d;
    d.New(400, 120);
    d.AddLayer();
    BrushSettings brush = BrushPresets()[0];
    brush.size = 60;
    d.SetBrush(brush);
    d.BeginStroke({30, 60, 0.05});
    for (int i = 1; i <= 34; ++i)
        d.StrokeTo({30 + i * 10.0, 60, 0.05 + 0.95 * i / 34});
    d.EndStroke();
    const std::vector<Dab>& dabs = d.LastStrokeDabs();
    ASSERT_GT(dabs.size(), 20u);
    for (size_t i = 1; i < dabs.size(); ++i)
        EXPECT_GE(dabs[i].size, dabs[i - 1].size) << i;
    EXPECT_LT(dabs.front().size, 10);
    EXPECT_GE(dabs.back().size, 55);
    EXPECT_LT(dabs.front().opacity, dabs.back().opacity);
    const std::vector<uint16_t> pixels = LayerPixels(d, 1);
    const int early = PaintedRows(pixels, 400, 120, 50), late = PaintedRows(pixels, 400, 120, 340);
    EXPECT_GT(early, 0);
    EXPECT_GT(late, 3 * early);
}

TEST(Document, EachStrokeIsOneUndoStepOfItsLayer)
{
    Document d;
    d.New(200, 150);
    d.AddLayer("Multiply");
    const std::vector<uint16_t> before = LayerPixels(d, 1);
    for (const BrushSettings& brush : BrushPresets()) {
        if (brush.kind == BrushKind::Mask)
            continue;
        SCOPED_TRACE(brush.name);
        d.SetBrush(brush);
        d.SetColour({200, 30, 60});
        d.BeginStroke({20, 20, 1});
        d.StrokeTo({120, 90, 1});
        d.StrokeTo({180, 30, 1});
        d.EndStroke();
        const std::vector<uint16_t> painted = LayerPixels(d, 1);
        if (brush.kind != BrushKind::Eraser && brush.kind != BrushKind::Smudge) {
            EXPECT_NE(painted, before);
        }
        d.Undo();
        EXPECT_EQ(LayerPixels(d, 1), before);
        d.Redo();
        EXPECT_EQ(LayerPixels(d, 1), painted);
        d.Undo();
    }
}

TEST(Document, SelectionLimitsPaintingAndInvertClearWork)
{
    Document d;
    d.New(120, 80);
    d.AddLayer();
    d.SelectRectangle(0, 0, 59, 79, false);
    EXPECT_TRUE(d.HasSelection());
    d.BeginStroke({10, 40, 1});
    d.StrokeTo({110, 40, 1});
    d.EndStroke();
    std::vector<uint16_t> p = LayerPixels(d, 1);
    EXPECT_GT(PaintedRows(p, 120, 80, 30), 0);
    EXPECT_EQ(PaintedRows(p, 120, 80, 90), 0);
    d.InvertSelection();
    d.BeginStroke({10, 60, 1});
    d.StrokeTo({110, 60, 1});
    d.EndStroke();
    p = LayerPixels(d, 1);
    auto alpha = [&](int x, int y) { return p[(static_cast<size_t>(y) * 120 + x) * 4 + 3]; };
    EXPECT_NE(alpha(90, 60), 0);
    EXPECT_EQ(alpha(30, 60), 0);
    d.ClearSelection();
    EXPECT_FALSE(d.HasSelection());
}

TEST(Document, MaskBrushPaintsTheSelectionOnly)
{
    Document d;
    d.New(300, 200);
    d.AddLayer();
    for (const BrushSettings& b : BrushPresets())
        if (b.kind == BrushKind::Mask)
            d.SetBrush(b);
    const std::vector<uint16_t> before = LayerPixels(d, 1);
    d.BeginStroke({50, 50, 1});
    d.StrokeTo({250, 50, 1});
    d.EndStroke();
    EXPECT_TRUE(d.HasSelection());
    EXPECT_LT(TAV_GetMask64(150, 50), 256);     // painted: paintable
    EXPECT_EQ(TAV_GetMask64(150, 150), 65535);  // elsewhere protected
    EXPECT_EQ(LayerPixels(d, 1), before);        // the layer itself is untouched
    d.Undo();
    EXPECT_EQ(TAV_GetMask64(150, 50), 65535); // the stroke went back, the selection's start stayed
    d.Undo();
    EXPECT_LT(TAV_GetMask64(150, 150), 256); // and then that too
}

// The view composites only what changed; the result must equal compositing everything.
TEST(ViewBuffer, PartialUpdatesMatchAFullRenderAtEveryZoom)
{
    Document d;
    d.New(300, 200);
    d.AddLayer("Multiply");
    d.SetColour({30, 90, 200});
    for (int step = 0; step < kZoomStepCount; ++step) {
        SCOPED_TRACE(kZoomSteps[step]);
        ViewBuffer partial, full;
        for (ViewBuffer* v : {&partial, &full}) {
            v->SetViewport(257, 173);
            v->SetZoomStep(step);
            v->SetOrigin(step % 2 ? 13 : 0, step % 3 ? 7 : 0, d.Width(), d.Height());
            v->Update({}, d.Width(), d.Height());
        }
        d.TakeChanged();
        d.BeginStroke({20.0 + step * 9, 30, 1});
        d.StrokeTo({150, 120.0 - step * 5, 1});
        d.EndStroke();
        const Rect changed = d.TakeChanged();
        ASSERT_FALSE(changed.Empty());
        const Rect written = partial.Update(changed, d.Width(), d.Height());
        full.Invalidate();
        full.Update({}, d.Width(), d.Height());
        EXPECT_EQ(written.Empty(), kZoomSteps[step] > 4); // the stroke lies beyond the strongest enlargements
        ASSERT_EQ(std::vector<uint8_t>(partial.Pixels(), partial.Pixels() + 257 * 173 * 3),
                  std::vector<uint8_t>(full.Pixels(), full.Pixels() + 257 * 173 * 3));
    }
}

TEST(Document, SavesAndOpensWhatItPainted)
{
    const std::string path = ::testing::TempDir() + "tavpaint_roundtrip.png";
    Document d;
    d.New(90, 70);
    d.AddLayer("Screen");
    d.SetColour({250, 10, 10});
    d.BeginStroke({5, 5, 1});
    d.StrokeTo({80, 60, 1});
    d.EndStroke();
    ASSERT_TRUE(d.Save(path));
    const std::vector<uint8_t> page = d.Composite();
    Document e;
    ASSERT_TRUE(e.Open(path));
    EXPECT_EQ(e.Width(), 90);
    EXPECT_EQ(e.Height(), 70);
    EXPECT_EQ(e.Composite(), page);
    EXPECT_FALSE(e.Open(path + ".missing"));
    EXPECT_EQ(e.Width(), 90); // a failed open leaves the canvas
    EXPECT_FALSE(d.Save(::testing::TempDir() + "tavpaint.xyz"));
    std::remove(path.c_str());
}

// An opaque picture is loaded straight onto a fresh layer, one with transparency onto the white
// background through the selection: both give what the selection load over white gives. Over
// white, a transparent pixel keeps the white with alpha 0; the others take their bytes x 256.
TEST(Document, OpensOpaqueAndTransparentPicturesAsALoadOverWhite)
{
    constexpr int w = 37, h = 5;
    Document d;
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        std::vector<uint8_t> rgba(w * h * 4);
        for (int i = 0; i < w * h; ++i) {
            const uint8_t alpha = !transparent ? 255 : i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255;
            rgba[i * 4] = static_cast<uint8_t>(i), rgba[i * 4 + 1] = static_cast<uint8_t>(255 - i);
            rgba[i * 4 + 2] = static_cast<uint8_t>(i * 7), rgba[i * 4 + 3] = alpha;
        }
        const std::string path = ::testing::TempDir() + "tavpaint_open.png";
        ASSERT_NE(TAV_WriteToFileRGBA32(rgba.data(), w, h, path.c_str(), ".png", 96), 0);
        d.New(64, 48); // a canvas of another size before
        ASSERT_TRUE(d.Open(path));
        std::remove(path.c_str());
        ASSERT_EQ(d.Layers().size(), 1u);
        const std::vector<uint16_t> layer = LayerPixels(d, 0);
        for (int i = 0; i < w * h; ++i) {
            SCOPED_TRACE(i);
            const uint8_t* p = &rgba[i * 4];
            for (int c = 0; c < 4; ++c) {
                const uint16_t want = p[3] == 0 ? (c == 3 ? 0 : 0xFFFF) : static_cast<uint16_t>(p[c] << 8);
                ASSERT_EQ(layer[i * 4 + c], want) << "channel " << c;
            }
        }
        EXPECT_FALSE(d.CanUndo());
        // The undo snapshot holds the picture: a stroke, then undo, gives it back.
        d.BeginStroke({5, 2, 1});
        d.StrokeTo({30, 3, 1});
        d.EndStroke();
        d.Undo();
        EXPECT_EQ(LayerPixels(d, 0), layer);
    }
}

TEST(EffectCatalogue, HoldsEveryNamedEffectOnceInTheEnginesOrder)
{
    const std::vector<EffectInfo>& catalogue = EffectCatalogue();
    ASSERT_EQ(catalogue.size(), std::size(tavtool::kEffectNames));
    const std::vector<std::string> groups = EffectGroups();
    for (size_t i = 0; i < catalogue.size(); ++i) {
        SCOPED_TRACE(catalogue[i].name);
        EXPECT_STREQ(catalogue[i].name, tavtool::kEffectNames[i]);
        EXPECT_NE(std::find(groups.begin(), groups.end(), catalogue[i].group), groups.end());
        EXPECT_LE(catalogue[i].sliders, 6);
        EXPECT_LE(catalogue[i].flags, 6);
        EXPECT_LE(catalogue[i].styles, 2);
    }
}

TEST(EffectCatalogue, BestMatchPrefersExactThenPrefixThenInfix)
{
    const std::vector<std::string> names = {"Emboss2", "Emboss", "Multiply", "Alpha Normal", "Normal"};
    struct Case {
        const char* typed;
        const char* want;
    };
    for (const Case& c : {Case{"emboss", "Emboss"}, Case{"EMB", "Emboss2"}, Case{"normal", "Normal"},
                          Case{"ply", "Multiply"}, Case{"zzz", ""}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(BestMatch(names, c.typed), c.want);
    }
}

} // namespace
} // namespace tavpaint
