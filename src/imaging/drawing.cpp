// The font chooser, text, rectangles, ellipses and gradients.
#include "imaging/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bindings/imaging_library.h"
#include "brush/paint_layer.h"
#include "brush/texture.h"
#include "brush/tool.h"
#include "engine/canvas.h"
#include "engine/errors.h"
#include "engine/merge.h"
#include "engine/pixels.h"
#include "exports/guard.h"
#include "imaging/drawing_internal.h"
#include "imaging/ipl_buffers.h"

namespace tav::imaging {

platform::LogFont engineFont;

namespace drawing {

engine::Layer* CanvasLayer() noexcept
{
    engine::Layer* layer = engine::CurrentWithPixels();
    return layer && engine::CoversCanvas(*layer) ? layer : nullptr;
}

int32_t LoadIntoCurrentLayer(const uint8_t* buffer)
{
    const engine::Layer* layer = engine::CurrentWithPixels();
    if (!layer || !buffer)
        return 0;
    // The buffer is canvas-sized: the loaded rectangle is the layer's extent limited to it.
    engine::LoadRGBA32Layer(buffer, engine::canvasWidth * 4, engine::currentLayerIndex, 0, 0,
                            std::min(layer->width, engine::canvasWidth), std::min(layer->height, engine::canvasHeight),
                            1);
    return engine::canvasHeight;
}

void MergeIntoCurrentLayer(uint8_t* buffer, int32_t opacity, bool withSelection)
{
    engine::Layer* layer = CanvasLayer();
    if (!layer || !buffer)
        return;
    if (withSelection)
        brush::AdjustRGBA32ByMaskAndTexture(buffer, engine::canvasWidth, engine::canvasHeight);
    engine::MergeRGBA32IntoLayer(buffer, layer->pixels, engine::kNormal, 0, opacity, layer->lockAlpha);
}

uint8_t* AllocateDestination() noexcept
{
    Guarded("IPLAllocDstBuffer32", [] { AllocDstBuffer32(); });
    return CanvasSized(IPLDstBuffer32, 4);
}

FreeDestinationOnExit::~FreeDestinationOnExit() { FreeDstBuffer32(); }

} // namespace drawing

using drawing::PackRGBA;

const char* FontErrorText(uint32_t code) noexcept
{
    switch (code) {
    case platform::kCdErrDialogFailure: return "Font Err: CDERR_DIALOGFAILURE";
    case platform::kCdErrFindResFailure: return "Font Err: CDERR_FINDRESFAILURE";
    case platform::kCdErrInitialization: return "Font Err: CDERR_INITIALIZATION";
    case platform::kCdErrLoadResFailure: return "Font Err: CDERR_LOADRESFAILURE";
    case platform::kCdErrLoadStrFailure: return "Font Err: CDERR_LOADSTRFAILURE";
    case platform::kCdErrLockResFailure: return "Font Err: CDERR_LOCKRESFAILURE";
    case platform::kCdErrMemAllocFailure: return "Font Err: CDERR_MEMALLOCFAILURE";
    case platform::kCdErrMemLockFailure: return "Font Err: CDERR_MEMLOCKFAILURE";
    case platform::kCfErrNoFonts: return "Font Err: CFERR_NOFONTS";
    case platform::kCfErrMaxLessThanMin: return "Font Err: CFERR_MAXLESSTHANMIN";
    default: return "Font Err: Other Error";
    }
}

namespace {

platform::ChooseFontRecord FontRecord(uint32_t flags) noexcept
{
    platform::ChooseFontRecord record;
    record.structSize = platform::kChooseFontRecordBytes;
    record.owner = engine::hostWindow;
    record.logFont = &engineFont;
    record.flags = flags;
    record.colour = 0;
    return record;
}

} // namespace

int32_t ChooseFont()
{
    platform::ChooseFontRecord record = FontRecord(platform::kCfScreenFonts | platform::kCfInitToLogFontStruct);
    if (const int32_t chosen = platform::ChooseFontA(record))
        return chosen;
    const uint32_t code = platform::CommDlgExtendedError();
    if (code == 0)
        return 0; // cancelled
    engine::SetLastError(FontErrorText(code));
    // The engine font may be what the dialog could not start from: try once more from no font.
    engineFont = platform::LogFont{};
    record = FontRecord(platform::kCfScreenFonts);
    return platform::ChooseFontA(record);
}

void IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, const char* text, int32_t premultiplied)
{
    uint8_t* src = CanvasSized(IPLSrcBuffer32, 4);
    if (!src)
        return;
    // Decision: without a current layer there is nothing to draw on (and the load would do nothing).
    if (UpdateSrcBuffer32() == 0 || !text)
        return;
    const int32_t w = engine::canvasWidth, h = engine::canvasHeight;
    const uint32_t colour = PackRGBA(red, green, blue, 255);
    const bindings::IS3Rect rect{x, y, w, h};
    int32_t drawn = 0;
    if (premultiplied & 0xFF) {
        // Transparent pixels turn black first so that premultiplying leaves no hidden colour to bleed
        // into the anti-aliased edges.
        brush::SetColorAlphaRGBABuf(src, w, h, 0, 0, 0);
        brush::AdjustRGBA32PreFilter(src, w, h);
        drawn = bindings::IS40_DrawSmoothTextOnRGBA2(src, w, h, w * 4, text, &engineFont, bindings::kTextPremultiplied,
                                                     rect, 0, 0, colour);
        brush::AdjustRGBA32PostFilter(src, w, h);
    } else {
        drawn = bindings::IS40_DrawSmoothTextOnRGBA2(src, w, h, w * 4, text, &engineFont, bindings::kTextStraight,
                                                     rect, 0, 0, colour);
    }
    if (drawn)
        drawing::LoadIntoCurrentLayer(src);
}

namespace {

// The rectangle and the ellipse: dst cleared to (red, green, blue, 0), the shape drawn opaque, then
// merged with the selection at the opacity. draw returns the library call's result.
template <class Draw>
void DrawShape(int32_t red, int32_t green, int32_t blue, int32_t opacityPercent, Draw draw)
{
    uint8_t* dst = drawing::AllocateDestination();
    drawing::FreeDestinationOnExit freeDestination;
    if (!dst)
        return;
    const int32_t w = engine::canvasWidth;
    engine::ClearRGBA32(dst, w * 4, red, green, blue, 0);
    if (draw(dst))
        drawing::MergeIntoCurrentLayer(dst, OpacityFromPercent(opacityPercent), true);
}

} // namespace

void IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                  int32_t opacityPercent)
{
    const Box box = RectangleBox(x0, y0, x1, y1);
    DrawShape(red, green, blue, opacityPercent, [&](uint8_t* dst) {
        const int32_t w = engine::canvasWidth, h = engine::canvasHeight;
        // The fill clips to the image; clipping here first keeps far-away corners out of its arithmetic.
        const int32_t left = std::max(box.left, 0), right = std::min(box.right, w - 1);
        const int32_t top = std::max(box.top, 0), bottom = std::min(box.bottom, h - 1);
        if (left > right || top > bottom)
            return 0; // nothing of the box is on the canvas: the merge would change nothing
        return bindings::IS3FillSolidRect(dst, w, h, 4, w * 4, left, top, right, bottom,
                                          PackRGBA(red, green, blue, 255), 0);
    });
}

void IPLEllipse(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                int32_t opacityPercent)
{
    const EllipseShape e = EllipseFromBox(RectangleBox(x0, y0, x1, y1));
    DrawShape(red, green, blue, opacityPercent, [&](uint8_t* dst) {
        const int32_t w = engine::canvasWidth, h = engine::canvasHeight;
        // Decision: our ellipse writes its colour's bytes low byte first, as the rectangle fill does,
        // so it takes red in the low byte too; packing blue there would paint red and blue swapped.
        return bindings::IS3DrawEllipseOnImage(dst, w, h, 4, w * 4, PackRGBA(red, green, blue, 255), e.centreX,
                                               e.centreY, e.radiusX, e.radiusY, 1, 100.0, 0, 0, 4);
    });
}

GradientStops MakeGradientStops(const int32_t rgb[12], int32_t colourCount) noexcept
{
    GradientStops stops;
    // Stop k takes colour c (0-based) with the given transparency (0 opaque, 255 transparent).
    auto put = [&](int32_t k, int32_t c, uint8_t transparency) {
        uint8_t* s = stops.colours + 4 * k;
        s[0] = static_cast<uint8_t>(rgb[3 * c + 2]);
        s[1] = static_cast<uint8_t>(rgb[3 * c + 1]);
        s[2] = static_cast<uint8_t>(rgb[3 * c + 0]);
        s[3] = transparency;
    };
    if (colourCount == 0 || colourCount == 1) {
        // 0: fade in of colour 1 (transparent to opaque); 1: fade out.
        put(0, 0, colourCount == 0 ? 255 : 0);
        put(1, 0, colourCount == 0 ? 0 : 255);
        stops.positions[0] = 0;
        stops.positions[1] = 100;
        stops.count = 2;
        return stops;
    }
    if (colourCount < 0) {
        stops.count = colourCount; // passed on unchanged; the fill refuses it
        return stops;
    }
    // Decision: the tables hold four stops, so a count above four draws the first four colours.
    const int32_t n = std::min(colourCount, 4);
    const int32_t step = 100 / (n - 1); // integer division: four colours sit at 0, 33, 66, 99
    for (int32_t k = 0; k < n; ++k) {
        put(k, k, 0);
        stops.positions[k] = k * step;
    }
    stops.count = n;
    return stops;
}

void IPLGradient(const int32_t rgb[12], int32_t colourCount, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 const char* kindName)
{
    const GradientStops stops = MakeGradientStops(rgb, colourCount);
    uint8_t* dst = drawing::AllocateDestination();
    drawing::FreeDestinationOnExit freeDestination;
    if (!dst)
        return;
    const int32_t w = engine::canvasWidth, h = engine::canvasHeight;
    int32_t filled = 0;
    // Decision: a null kind name is "any other name" (radial).
    if (kindName && std::strcmp(kindName, "Linear") == 0) {
        filled = bindings::ISE3GradientFillImageLinear(dst, w, h, 4, w * 4, x0, y0, x1, y1, stops.colours,
                                                       stops.positions, stops.count, 1, 1.0, 0);
    } else {
        const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
        const double radius = std::fabs(std::trunc(std::sqrt(dx * dx + dy * dy)));
        filled = bindings::ISE3GradientFillImageRadial(dst, w, h, 4, w * 4, radius, x0, y0, stops.colours,
                                                       stops.positions, stops.count, 0, 1.0, 0);
    }
    if (!filled)
        return;
    // The stops carry transparency; the merge wants alpha = 255 - transparency.
    brush::InvertAlphaRGBA32(dst);
    drawing::MergeIntoCurrentLayer(dst, 255, true);
}

} // namespace tav::imaging
