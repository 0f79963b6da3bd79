// The session layer of tavpaint on the engine: strokes, pressure, undo, the view's partial
// rendering and the effect catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

#include "document.h"
#include "effect_catalogue.h"
#include "effect_names.h"
#include "shipped.h"
#include "stroke.h"
#include "tavwork.h"
#include "view_buffer.h"
#include "xvfb_session.h"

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
    const std::string path = ::testing::TempDir() + "tavpaint_roundtrip_" + std::to_string(::getpid()) + ".png";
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
        const std::string path = ::testing::TempDir() + "tavpaint_open_" + std::to_string(::getpid()) + ".png";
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

// Opens a w x h picture of the given RGBA32 pixels as the document.
void OpenPicture(Document& d, const std::vector<uint8_t>& rgba, int w, int h)
{
    const std::string path = ::testing::TempDir() + "tavpaint_picture_" + std::to_string(::getpid()) + ".png";
    ASSERT_NE(TAV_WriteToFileRGBA32(rgba.data(), w, h, path.c_str(), ".png", 96), 0);
    ASSERT_TRUE(d.Open(path));
    std::remove(path.c_str());
}

TEST(ShippedScripts, ListsTheExamplesAndTheLibraryWithTheirNamesAndControls)
{
    const std::vector<ShippedScript> lua = LuaExamples(TAVPAINT_SOURCE_DATA);
    std::vector<std::string> titles;
    for (const ShippedScript& s : lua)
        titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Invert", "Sepia toning", "Vignette"}));
    const ScriptLabels vignette = LuaScriptLabels(lua.at(2).path);
    EXPECT_EQ(vignette.sliders[0], "Strength");
    EXPECT_EQ(vignette.flags[0], "Lighten towards white instead");
    EXPECT_EQ(vignette.sliders[1], "");
    EXPECT_EQ(LuaScriptLabels(lua.at(0).path).sliders[0], ""); // invert documents no control

    const std::vector<ShippedScript> patterns = PatternScripts(TAVPAINT_SOURCE_DATA);
    ASSERT_FALSE(patterns.empty());
    for (size_t i = 1; i < patterns.size(); ++i)
        EXPECT_LE(patterns[i - 1].group, patterns[i].group); // grouped, groups in name order
    const auto wood = std::find_if(patterns.begin(), patterns.end(),
                                   [](const ShippedScript& s) { return s.path.find("wood.tvp") != std::string::npos; });
    ASSERT_NE(wood, patterns.end());
    EXPECT_EQ(wood->title, "Wood");
    EXPECT_EQ(wood->group, "material");
    EXPECT_TRUE(LuaExamples("").empty());
    EXPECT_TRUE(PatternScripts(::testing::TempDir() + "no-such-folder").empty());

    struct Case { const char* effect; const char* group; };
    for (const Case& c : {Case{"Backgrounds Nature", "nature"}, Case{"Texturize Emboss Utility", "utility"},
                          Case{"Texturize Bump Surface", "surface"}, Case{"Displacement Bump Other", "other"},
                          Case{"Pattern Explorer", ""}, Case{"Gaussian Blur", ""}}) {
        SCOPED_TRACE(c.effect);
        EXPECT_EQ(PatternGroupOf(c.effect), c.group);
    }
}

// A Lua example through the document: the invert script turns every colour byte c into 255 - c,
// as one undo step.
TEST(Document, RunsTheShippedInvertExampleAsOneStep)
{
    constexpr int w = 23, h = 9;
    std::vector<uint8_t> rgba(w * h * 4);
    for (int i = 0; i < w * h; ++i)
        rgba[i * 4] = static_cast<uint8_t>(i), rgba[i * 4 + 1] = static_cast<uint8_t>(3 * i),
        rgba[i * 4 + 2] = static_cast<uint8_t>(200 - i), rgba[i * 4 + 3] = 255;
    Document d;
    OpenPicture(d, rgba, w, h);
    const std::vector<uint16_t> before = LayerPixels(d, 0);
    const std::string invert = std::string(TAVPAINT_SOURCE_DATA) + "/lua/invert.lua";
    ASSERT_TRUE(d.RunLuaFilter(invert, EffectControls{}));
    const std::vector<uint16_t> after = LayerPixels(d, 0);
    for (int i = 0; i < w * h * 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(after[i] >> 8, i % 4 == 3 ? 255 : 255 - rgba[i]);
    }
    d.Undo();
    EXPECT_EQ(LayerPixels(d, 0), before);
}

// A pattern background through the document: at full size (slider 1 at 1000) the script's picture,
// rendered by the engine, covers the canvas tile by tile; at size 0 nothing changes.
TEST(Document, FillsTheLayerWithAShippedPatternBackground)
{
    const std::string checker = std::string(TAVPAINT_SOURCE_DATA) + "/patterns/utility/checker.tvp";
    int32_t pw = 0, ph = 0;
    ASSERT_EQ(TAV_ReadPatternScriptSize(checker.c_str(), &pw, &ph), 1);
    std::vector<uint8_t> tile(static_cast<size_t>(pw) * ph * 4);
    ASSERT_EQ(TAV_RenderPatternScriptRGBA32(checker.c_str(), tile.data(), pw, ph), 1);
    Document d;
    d.New(pw + 40, ph / 2); // the second column of tiles is cut at the canvas edge
    EffectControls c;
    c.file = checker;
    c.sliders[0] = 0;
    ASSERT_TRUE(d.ApplyEffect("Backgrounds Utility", c));
    EXPECT_EQ(LayerPixels(d, 0), std::vector<uint16_t>(static_cast<size_t>(pw + 40) * (ph / 2) * 4, 0xFFFF));
    c.sliders[0] = 1000;
    ASSERT_TRUE(d.ApplyEffect("Backgrounds Utility", c));
    const std::vector<uint16_t> layer = LayerPixels(d, 0);
    size_t wrong = 0;
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x)
            for (int ch = 0; ch < 4; ++ch) {
                const uint8_t want = tile[(static_cast<size_t>(y % ph) * pw + x % pw) * 4 + ch];
                wrong += layer[(static_cast<size_t>(y) * d.Width() + x) * 4 + ch] >> 8 != want;
            }
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(d.CanUndo());
}

// Grit from a pattern script: the grit pencil paints where the pattern's grey is at most the
// density, so it covers less than at full density, and the same again each time.
TEST(Document, GritFromAShippedPatternBreaksTheStrokeTheSameWayEachTime)
{
    Document d;
    d.New(120, 60);
    const auto paint = [&](const std::string& source, int32_t density) {
        d.AddLayer("Normal");
        BrushSettings b = BrushPresets()[1]; // the grit pencil
        b.size = 30, b.density = density, b.gritSource = source;
        d.SetBrush(b);
        d.BeginStroke({10, 30, 1});
        d.StrokeTo({110, 30, 1});
        d.EndStroke();
        const std::vector<uint16_t> layer = LayerPixels(d, d.CurrentIndex());
        size_t painted = 0;
        for (size_t i = 3; i < layer.size(); i += 4)
            painted += layer[i] != 0;
        return std::pair{painted, layer};
    };
    const std::string grain = std::string(TAVPAINT_SOURCE_DATA) + "/patterns/surface/paper-grain.tvp";
    const auto [solid, solidLayer] = paint(grain, 256);
    const auto [grit, gritLayer] = paint(grain, 64);
    const auto [again, againLayer] = paint(grain, 64);
    const auto [cells, cellsLayer] = paint("", 64);
    EXPECT_GT(grit, solid / 10);
    EXPECT_LT(grit, solid * 9 / 10);
    EXPECT_EQ(gritLayer, againLayer);
    EXPECT_NE(gritLayer, cellsLayer); // the pattern, not the pencil's own cells
}

// The desktop clipboard with another program: what the document copies, xclip reads as PNG; what
// xclip offers, the document pastes as a new layer.
TEST(DocumentClipboard, ExchangesPicturesWithOtherPrograms)
{
    tav::test::XvfbSession xvfb("320x240x24");
    if (!xvfb.Ok() || std::system("command -v xclip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs Xvfb and xclip";
    constexpr int w = 31, h = 17;
    std::vector<uint8_t> rgba(w * h * 4);
    for (int i = 0; i < w * h; ++i)
        rgba[i * 4] = static_cast<uint8_t>(i * 5), rgba[i * 4 + 1] = static_cast<uint8_t>(i),
        rgba[i * 4 + 2] = 77, rgba[i * 4 + 3] = 255;
    Document d;
    OpenPicture(d, rgba, w, h);
    d.Copy();
    const std::string out = ::testing::TempDir() + "tavpaint_clip_" + std::to_string(::getpid()) + ".png";
    ASSERT_EQ(std::system(("xclip -selection clipboard -t image/png -o >" + out + " 2>/dev/null").c_str()), 0);
    ASSERT_EQ(TAV_ReadFromFile(out.c_str()), 1);
    ASSERT_EQ(TAV_GetNewRGBAWidth(), w);
    ASSERT_EQ(TAV_GetNewRGBAHeight(), h);
    std::vector<uint8_t> got(w * h * 4);
    TAV_GetNewRGBA32(got.data());
    TAV_DeleteNewRGBA();
    EXPECT_EQ(got, rgba);

    // Another picture offered by xclip (which serves it from the background) comes in as a layer.
    std::vector<uint8_t> offered(12 * 8 * 4);
    for (size_t i = 0; i < offered.size(); ++i)
        offered[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 3);
    const std::string in = ::testing::TempDir() + "tavpaint_offer_" + std::to_string(::getpid()) + ".png";
    ASSERT_NE(TAV_WriteToFileRGBA32(offered.data(), 12, 8, in.c_str(), ".png", 96), 0);
    ASSERT_EQ(std::system(("xclip -selection clipboard -t image/png -i " + in + " >/dev/null 2>&1").c_str()), 0);
    // xclip takes the clipboard from the background, a moment after it returns; until then the
    // clipboard still holds the document's own copy. Wait until it serves the offered file.
    const std::string check = "xclip -selection clipboard -t image/png -o 2>/dev/null | cmp -s - " + in;
    bool offeredServed = false;
    for (int tries = 0; tries < 100 && !offeredServed; ++tries)
        if (!(offeredServed = std::system(check.c_str()) == 0))
            ::usleep(20000);
    ASSERT_TRUE(offeredServed);
    ASSERT_TRUE(d.Paste());
    ASSERT_EQ(d.Layers().size(), 2u);
    const std::vector<uint16_t> layer = LayerPixels(d, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            for (int c = 0; c < 4; ++c) {
                SCOPED_TRACE(testing::Message() << x << "," << y << " channel " << c);
                // Into the new, transparent layer through the selection: alpha 255 x 0xFFFF / 256.
                const uint16_t v = layer[(static_cast<size_t>(y) * w + x) * 4 + c];
                ASSERT_EQ(c == 3 ? v : v >> 8, c == 3 ? 0xFEFF : offered[(y * 12 + x) * 4 + c]);
            }
    std::remove(out.c_str());
    std::remove(in.c_str());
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

// Labels come from the catalogue's data: one per control, never more than the effect has, the
// generic name where the data leaves one out.
TEST(EffectCatalogue, LabelsEveryControlFromTheData)
{
    for (const EffectInfo& e : EffectCatalogue()) {
        SCOPED_TRACE(e.name);
        const ControlLabels l = LabelsOf(e);
        ASSERT_EQ(l.sliders.size(), static_cast<size_t>(e.sliders));
        ASSERT_EQ(l.styles.size(), static_cast<size_t>(e.styles));
        ASSERT_EQ(l.flags.size(), static_cast<size_t>(e.flags));
        // The data lists no more labels of a kind than there are controls of it.
        const std::string text = e.labels;
        const size_t a = text.find(';'), b = text.find(';', a + 1);
        if (!text.empty()) {
            ASSERT_NE(b, std::string::npos);
            const auto count = [](const std::string& part) {
                return part.empty() ? 0 : static_cast<int>(std::count(part.begin(), part.end(), '|')) + 1;
            };
            EXPECT_LE(count(text.substr(0, a)), e.sliders);
            EXPECT_LE(count(text.substr(a + 1, b - a - 1)), e.styles);
            EXPECT_LE(count(text.substr(b + 1)), e.flags);
        }
    }
    struct Case { const char* effect; std::vector<std::string> sliders, styles, flags; };
    for (const Case& c : {Case{"Gaussian Blur", {"Radius"}, {}, {"Radius relative to the picture"}},
                          Case{"Levels", {"Input low", "Input high", "Output low", "Output high"}, {},
                               {"Red", "Green", "Blue", "Alpha"}},
                          Case{"Texturize Bump Nature", {"Amount 1", "Amount 2", "Amount 3", "Opacity"}, {},
                               {"Lighten or darken directly"}},
                          Case{"Despeckle", {}, {}, {}},
                          Case{"Lua Filter", {"Amount 1", "Amount 2", "Amount 3", "Amount 4", "Amount 5", "Amount 6"},
                               {"Style 1", "Style 2"},
                               {"Option 1", "Option 2", "Option 3", "Option 4", "Option 5", "Option 6"}}}) {
        SCOPED_TRACE(c.effect);
        const ControlLabels l = LabelsOf(*FindEffect(c.effect));
        EXPECT_EQ(l.sliders, c.sliders);
        EXPECT_EQ(l.styles, c.styles);
        EXPECT_EQ(l.flags, c.flags);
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
