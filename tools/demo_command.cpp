// tavwork demo: paints a picture through the engine and saves it.
#include "effect_names.h"
#include "tavwork.h"
#include "tool_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tavtool {
namespace {

// Paints a fixed scene that takes the engine through layers, brushes, a selection, filters and
// undo, then exports the page and reads it back as a check. The engine keeps the current layer,
// brush, mix mode and mask between calls, so each block builds on the state left by the one before
// and the blocks cannot be reordered freely. Brush sets the tool, and Stroke then walks a curve
// and places dabs with whatever tool is set. Stages are recorded with TAV_SaveUndoBuffer as they
// finish, which gives the undo and redo near the end a step to work on.
const char* const kDemoHelp =
    "usage: tavwork demo [OUT]\n"
    "\n"
    "Paints a picture through the engine: a white background and layers in several blend\n"
    "modes, brush strokes along curves (soft round, grit, mix modes), a selection, a filter,\n"
    "an undo and a redo; then streams the page into OUT (default tavwork-demo.png).\n"
    "OUT may end in .png, .bmp or .jpg (24-bit) or .tga or .tif (32-bit).\n";

constexpr int32_t kDemoWidth = 1024, kDemoHeight = 768;
constexpr double kPi = 3.14159265358979323846;

// Dabs along a curve point(t), t from 0 to 1, about `spacing` pixels apart; colour(t) gives 8-bit RGB.
template <class Point, class Colour> int Stroke(Point&& point, Colour&& colour, double spacing)
{
    // Start at the curve's first point, so that the first pass of the loop measures a distance of
    // 0.
    double x = 0, y = 0;
    point(0.0, &x, &y);
    int dabs = 0;
    // Starting with a full spacing already travelled puts a dab at t = 0; starting from 0 would
    // leave the beginning of the curve bare.
    double travelled = spacing;
    // The curve is sampled at 4001 points and its length taken as the sum of the short chords
    // between them. Dabs can fall only on samples: on a straight run of 904 pixels a step is 0.226
    // pixels, so a spacing of 6 is reached after 27 steps, at 6.102 pixels.
    for (int step = 0; step <= 4000; ++step) {
        const double t = step / 4000.0;
        double nx = 0, ny = 0;
        point(t, &nx, &ny);
        travelled += std::hypot(nx - x, ny - y);
        x = nx, y = ny;
        if (travelled < spacing)
            continue;
        // The overshoot is dropped, not carried over, so the distance travelled between two dabs
        // is at least the spacing.
        travelled = 0;
        int32_t r = 0, g = 0, b = 0;
        colour(t, &r, &g, &b);
        // Positions lose their fraction, and 8-bit colours are scaled to a 16-bit range by the
        // shift: 255 becomes 65280.
        TAV_DrawDabGrit(static_cast<int32_t>(x), static_cast<int32_t>(y), r << 8, g << 8, b << 8);
        TAV_DecDrawingLength();
        ++dabs;
    }
    return dabs;
}

// Tool settings: a round brush of the given size and softness, optionally with grit.
void Brush(int32_t size, int32_t softness, int32_t gritCell, int32_t density, int32_t opacity)
{
    // These settings stay in the engine and are not handed to Stroke, so Brush has to run before
    // the stroke it is meant for. The soft strokes pass a gritCell of 0, the grit strokes on layer
    // 3 pass 3.
    TAV_SetSize(size);
    TAV_SetDensity(density);
    TAV_SetAlpha(opacity);
    TAV_SetTool(1.0f, gritCell, 150, 180, softness, 0, 40, 0, 0, 0, 0, 0, 0, "", "", 0);
}

int Demo(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kDemoHelp, stdout);
        return kOk;
    }
    // argc counts the program and the command name too, so 3 means one OUT.
    if (argc > 3)
        return Bad("demo takes at most one OUT", kDemoHelp);
    const std::string out = argc > 2 ? argv[2] : "tavwork-demo.png";
    const std::string e = Extension(out);
    // These two lists also decide which export call saves the page at the end. They are checked
    // before painting starts, so an unsuitable name costs no work.
    const bool rgb24 = IsOneOf(e, {".png", ".bmp", ".jpg"});
    const bool rgb32 = IsOneOf(e, {".tga", ".tif"});
    if (!rgb24 && !rgb32)
        return Bad("the demo page can be saved as .png, .bmp, .jpg, .tga or .tif, not '" + e + "'",
                   kDemoHelp);

    const int32_t w = kDemoWidth, h = kDemoHeight;
    Progress progress{"painting"};
    int totalDabs = 0;
    TAV_IPLInit(0);
    TAV_CreateImage(nullptr, w, h, 256, 0);
    TAV_SetUndoLevels(20);
    TAV_SetUndoMB(256);
    TAV_SetRandomSeed(20261222);
    std::printf("canvas %d x %d\n", w, h);

    // Layer 1: white background.
    TAV_CreateLayer(1, w, h);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_SetLayer(1);
    TAV_Clear(255, 255, 255, 255);
    std::printf("layer 1: white background (Normal)\n");

    // Layer 2 (Normal): soft round strokes along sine waves, painted into the paint layer and merged.
    TAV_CreateLayer(2, w, h);
    TAV_SetLayerOptions(2, 1, 0, 100, "Normal");
    TAV_SetLayer(2);
    Brush(48, 255, 0, 256, 70);
    TAV_CreatePaintLayer(100, "Normal");
    // The wave for k = 0 runs around y = 120 with 1.5 periods, the one for k = 4 around y = 600
    // with 2.7. With a swing of 50 pixels they stay inside the 768 rows. Green climbs from 60 to
    // 200 across the strokes, so it stays within 8 bits.
    for (int k = 0; k < 5; ++k) {
        totalDabs += Stroke(
            [&](double t, double* x, double* y) {
                *x = 60 + t * (w - 120);
                *y = 120 + k * 120 + 50 * std::sin(t * 2 * kPi * (1.5 + 0.3 * k));
            },
            [&](double t, int32_t* r, int32_t* g, int32_t* b) {
                *r = static_cast<int32_t>(40 + 200 * t), *g = 60 + 35 * k,
                *b = static_cast<int32_t>(220 - 180 * t);
            },
            6);
        // The whole demo shares 16 progress units: 1 to 5 here, 6 to 9 for the grit strokes, 10
        // for the filter, 11 to 14 for the masked strokes and 16 at the end. Adding a stroke means
        // renumbering the later ones.
        progress.Update(k + 1, 16);
    }
    // The strokes so far are on the paint layer. They have to be merged into layer 2 before that
    // layer is deleted, and the undo step is saved after both so that it records the merged
    // result.
    TAV_MergePaintLayer(2);
    TAV_DeletePaintLayer();
    TAV_SaveUndoBuffer(1, 0);
    std::printf("layer 2: 5 soft round strokes along sine waves through the paint layer (Normal)\n");

    // Layer 3 (Multiply, 85%): grit strokes along circles, drawn straight into the layer.
    TAV_CreateLayer(3, w, h);
    TAV_SetLayerOptions(3, 1, 0, 85, "Multiply");
    TAV_SetLayer(3);
    Brush(40, 128, 3, 200, 90);
    for (int k = 0; k < 4; ++k) {
        // Heights are 0.8 of the widths. The last ellipse (k = 3) is centred at x = 820 with a
        // radius of 165, so its centre line ends at x = 985, inside the 1024 columns.
        const double cx = 220 + k * 200, cy = 380, radius = 90 + 25 * k;
        totalDabs += Stroke(
            [&](double t, double* x, double* y) {
                *x = cx + radius * std::cos(2 * kPi * t), *y = cy + radius * 0.8 * std::sin(2 * kPi * t);
            },
            [&](double, int32_t* r, int32_t* g, int32_t* b) {
                *r = 230 - 40 * k, *g = 120 + 30 * k, *b = 40;
            },
            5);
        progress.Update(6 + k, 16);
    }
    TAV_SaveUndoBuffer(1, 0);
    std::printf("layer 3: 4 grit strokes along ellipses (Multiply, 85%%)\n");

    // One filter on layer 3.
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    // Hue shift trunc(A1 x 3.6 - 180) with A1 = slider x 0.1: 833 turns hues by 119 degrees;
    // 500 keeps saturation and lightness.
    const int32_t filtered = TAV_IPLImageProcess(0, "Adjust HSL", 1, 833, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0, nullptr);
    TAV_IPLFreeSrcBuffer32();
    TAV_IPLFreeDstBuffer32();
    TAV_SaveUndoBuffer(1, 0);
    // The result is only reported; the demo goes on even if the filter did not run.
    std::printf("layer 3: filter \"Adjust HSL\" (hue turned by 119 degrees) %s\n",
                filtered ? "applied" : "not applied");
    progress.Update(10, 16);

    // Layer 4 (Screen): a selection, then strokes in two mix modes that only land inside it.
    TAV_CreateLayer(4, w, h);
    TAV_SetLayerOptions(4, 1, 0, 100, "Screen");
    TAV_SetLayer(4);
    // One 16-bit value per pixel, row by row: 0 outside the selection, 65535 inside, with no soft
    // edge.
    std::vector<uint16_t> mask(static_cast<size_t>(w) * h, 0);
    // Centre (512, 384) with half axes of 327.68 and 230.4, which the message below prints as 655
    // x 460 after cutting the fractions.
    const double ex = w * 0.5, ey = h * 0.5, ea = w * 0.32, eb = h * 0.3;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double dx = (x - ex) / ea, dy = (y - ey) / eb;
            // Offsets are measured in half axes, so the edge is where the squares add up to 1. On
            // the middle row x = 839 is inside (327 / 327.68) and x = 840 is outside (328 /
            // 327.68).
            if (dx * dx + dy * dy <= 1.0)
                mask[static_cast<size_t>(y) * w + x] = 65535;
        }
    TAV_SetMaskData16(mask.data());
    TAV_EnableMask(1);
    std::printf("selection: an ellipse of %d x %d in the middle\n", static_cast<int>(2 * ea),
                static_cast<int>(2 * eb));
    Brush(36, 200, 0, 256, 80);
    const int32_t mixModes[2] = {32 + 0, 32 + 15}; // Normal mix, Add mix
    for (int k = 0; k < 4; ++k) {
        // k % 2 alternates the two modes: strokes 0 and 2 use Normal mix, 1 and 3 use Add mix.
        TAV_SetMixMode(mixModes[k % 2], 160);
        // The curves swing 1.2 half axes, about 393 pixels, to each side and run from y = 80 to
        // 688, past the ellipse on each side, so the selection has something to cut off.
        totalDabs += Stroke(
            [&](double t, double* x, double* y) {
                *x = ex + ea * 1.2 * std::sin(2 * kPi * t * (k + 1)), *y = 80 + t * (h - 160);
            },
            [&](double t, int32_t* r, int32_t* g, int32_t* b) {
                *r = 30, *g = static_cast<int32_t>(80 + 120 * t), *b = 90 + 40 * k;
            },
            5);
        progress.Update(11 + k, 16);
    }
    // The mask must be off before the next strokes. Both run outside the ellipse, one near the top
    // edge and one near the bottom, so they would be lost if it stayed on.
    TAV_EnableMask(0);
    TAV_SaveUndoBuffer(1, 1);
    std::printf("layer 4: 4 strokes in Normal and Add mix modes inside the selection (Screen)\n");

    // Pattern scripts: the white background becomes paper, and one stroke takes its grit from a script.
    const std::string paper = FindPatternScript("surface/paper.tvp"), grain = FindPatternScript("surface/paper-grain.tvp");
    // Both scripts have to be found, or neither is used. Missing scripts are not an error: the
    // demo prints a note and carries on.
    if (!paper.empty() && !grain.empty()) {
        TAV_SetLayer(1);
        TAV_IPLAllocSrcBuffer32();
        TAV_IPLAllocDstBuffer32();
        // Slider 1 = 1000: the script's picture at its own size, tiled over the layer.
        TAV_IPLImageProcess(0, "Backgrounds Surface", 1, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            paper.c_str());
        TAV_IPLFreeSrcBuffer32();
        TAV_IPLFreeDstBuffer32();
        TAV_SaveUndoBuffer(1, 0);
        TAV_SetLayer(2);
        TAV_SetSize(44);
        TAV_SetDensity(120);
        TAV_SetAlpha(100);
        // Brush has no parameter for a script, so size, density, opacity and tool are set directly
        // here, with the grain script's path among the tool's arguments.
        TAV_SetTool(1.0f, 0, 0, 0, 160, 0, 30, 0, 0, 0, 0, 0, 0, grain.c_str(), "", 0);
        // The last stroke on layer 4 left Add mix switched on, so Normal mix is set again.
        TAV_SetMixMode(32, 255);
        totalDabs += Stroke([&](double t, double* x, double* y) { *x = 90 + t * (w - 180), *y = 60 + 20 * std::sin(3 * kPi * t); },
                            [&](double, int32_t* r, int32_t* g, int32_t* b) { *r = 200, *g = 60, *b = 40; }, 4);
        TAV_SaveUndoBuffer(1, 0);
        std::printf("layer 1: \"Backgrounds Surface\" from %s; layer 2: a stroke with grit from %s\n",
                    paper.c_str(), grain.c_str());
    } else {
        std::printf("pattern scripts not found (set TAVWORK_PATTERNS): no paper background or script grit\n");
    }

    // Undo and redo: one more stroke on layer 2, taken back, and put back again.
    TAV_SetLayer(2);
    Brush(20, 64, 0, 256, 100);
    // Repeated because the block above, which also returns to Normal mix, is skipped when the
    // pattern scripts are not found.
    TAV_SetMixMode(32, 255);
    totalDabs += Stroke([&](double t, double* x,
                            double* y) { *x = 80 + t * (w - 160), *y = h - 60 - 30 * std::sin(kPi * t); },
                        [&](double, int32_t* r, int32_t* g, int32_t* b) { *r = 20, *g = 20, *b = 20; }, 4);
    // The stroke must be recorded first, so that TAV_Undo takes back this stroke and not an
    // earlier stage.
    TAV_SaveUndoBuffer(1, 0);
    const int32_t undoBefore = TAV_GetUndoCount();
    TAV_Undo();
    // Asked between the undo and the redo, while the undone stroke is still waiting to be put
    // back.
    const int32_t canRedo = TAV_CanRedo();
    TAV_Redo();
    std::printf("undo/redo: a dark stroke on layer 2 recorded (%d steps), undone (redo possible: %s), redone "
                "(%d steps)\n",
                undoBefore, canRedo ? "yes" : "no", TAV_GetUndoCount());
    progress.Update(16, 16);
    progress.Finish();
    // The layer count has to be read before TAV_DeleteImage removes the image.
    std::printf("%d dabs painted on %d layers\n", totalDabs, TAV_GetLayerCount());

    if (rgb24)
        TAV_SavePageToFileRGB24(out.c_str(), e.c_str(), 96);
    else
        TAV_SavePageToFileRGB32(out.c_str(), e.c_str(), 96);
    TAV_DeleteImage();
    TAV_IPLExit();

    // The page export reports nothing; read the file back to know it is there and whole.
    if (TAV_ReadFromFile(out.c_str()) != 1 || TAV_GetNewRGBAWidth() != w || TAV_GetNewRGBAHeight() != h) {
        // Reached when the file cannot be read or when its size differs from the canvas; the
        // import buffer is released in both cases. Pixel values are not compared.
        TAV_DeleteNewRGBA();
        return Fail("the page could not be written to '%s'", out.c_str());
    }
    TAV_DeleteNewRGBA();
    std::printf("saved the page (streamed row by row) to %s: %d x %d, 96 dpi\n", out.c_str(), w, h);
    return kOk;
}

const bool registered =
    RegisterCommand({"demo", "demo [OUT]                 paint a picture through the engine and save it",
                     kDemoHelp, Demo, 1});

} // namespace
} // namespace tavtool
