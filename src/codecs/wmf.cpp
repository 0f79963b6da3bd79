// Windows metafiles rendered through libwmf's gd device into an in-memory PNG, which our PNG
// reader then decodes (libwmf paints its own white page, so the background colour shows only
// where that PNG is transparent). libwmf is treated as untrusted: it only ever sees a private copy of the
// bytes, its messages are switched off and its output goes through our checked reader.
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "codecs/codec_internal.h"
#include "platform/platform.h"

namespace tav::codecs {

namespace {

struct PngSink {
    uint8_t* bytes;
    size_t size;
    size_t capacity;
    bool failed;
};

int SinkWrite(void* context, char* buffer, int length)
{
    auto* s = static_cast<PngSink*>(context);
    if (length <= 0 || s->failed)
        return s->failed ? 0 : length;
    if (s->size + static_cast<size_t>(length) > s->capacity) {
        size_t capacity = s->capacity ? s->capacity * 2 : 65536;
        while (capacity < s->size + static_cast<size_t>(length))
            capacity *= 2;
        auto* grown = capacity > (size_t{512} << 20) ? nullptr
                                                      : static_cast<uint8_t*>(std::realloc(s->bytes, capacity));
        if (!grown) {
            s->failed = true;
            return 0;
        }
        s->bytes = grown;
        s->capacity = capacity;
    }
    std::memcpy(s->bytes + s->size, buffer, static_cast<size_t>(length));
    s->size += static_cast<size_t>(length);
    return length;
}

// Walks the records before libwmf sees them. Layout: an optional 22-byte placeable header
// (key 0x9AC6CDD7), then the 18-byte standard header: u16 type (1 or 2), u16 header size in words
// (9), u16 version, u32 file size in words, u16 object count, u32 largest record in words, u16 0;
// then records of u32 size in words (at least 3), u16 function, parameters; function 0 ends.
// libwmf sizes its buffers from these header fields, so they must agree with the records.
// Records that draw by coordinates: LineTo, MoveTo, Ellipse, Rectangle, RoundRect, Arc, Pie, Chord,
// Polygon, PolyLine, PolyPolygon.
bool DrawsByCoordinates(uint16_t function) noexcept
{
    switch (function) {
    case 0x0213: case 0x0214: case 0x0418: case 0x041B: case 0x061C: case 0x0817: case 0x081A:
    case 0x0830: case 0x0324: case 0x0325: case 0x0538:
        return true;
    default:
        return false;
    }
}

// Decision: a drawing coordinate more than 64 window (or frame) spans away from the window origin is
// refused; libwmf rasterises such shapes at their full magnified size, which can take minutes.
constexpr int64_t kSpansAllowed = 64;

// Decision: a file of more records than this is refused; the player's own work per record is small,
// but not small enough for millions of them.
constexpr uint64_t kRecordsAllowed = uint64_t{1} << 18;

bool PlausibleWmf(const uint8_t* p, size_t n) noexcept
{
    const bool placeable = Le32(p) == 0x9AC6CDD7u;
    size_t at = placeable ? 22 : 0;
    if (n < at + 18)
        return false;
    int64_t span = 1, originX = 0, originY = 0;
    if (placeable) {
        const int64_t frameWidth = int64_t{static_cast<int16_t>(Le16(p + 10))} - static_cast<int16_t>(Le16(p + 6));
        const int64_t frameHeight = int64_t{static_cast<int16_t>(Le16(p + 12))} - static_cast<int16_t>(Le16(p + 8));
        span = std::max({span, frameWidth < 0 ? -frameWidth : frameWidth, frameHeight < 0 ? -frameHeight : frameHeight});
    }
    const uint8_t* h = p + at;
    if ((Le16(h) != 1 && Le16(h) != 2) || Le16(h + 2) != 9 || (Le16(h + 4) != 0x100 && Le16(h + 4) != 0x300))
        return false;
    const uint64_t maxRecordWords = Le32(h + 12);
    at += 18;
    uint64_t largest = 0, records = 0;
    while (at + 6 <= n) {
        if (++records > kRecordsAllowed)
            return false;
        const uint64_t words = Le32(p + at);
        const uint16_t function = Le16(p + at + 4);
        if (words < 3 || words * 2 > n - at)
            return false;
        largest = words > largest ? words : largest;
        const uint8_t* params = p + at + 6;
        const size_t count = static_cast<size_t>(words - 3);
        if (function == 0x020B && count >= 2) { // SetWindowOrg: y, x
            originY = static_cast<int16_t>(Le16(params));
            originX = static_cast<int16_t>(Le16(params + 2));
        } else if (function == 0x020C && count >= 2) { // SetWindowExt: y, x
            const int64_t ey = static_cast<int16_t>(Le16(params)), ex = static_cast<int16_t>(Le16(params + 2));
            span = std::max({span, ey < 0 ? -ey : ey, ex < 0 ? -ex : ex});
        } else if (DrawsByCoordinates(function)) {
            const int64_t reach = kSpansAllowed * span;
            for (size_t i = 0; i < count; ++i) {
                const int64_t v = static_cast<int16_t>(Le16(params + 2 * i));
                const int64_t dx = v - originX, dy = v - originY;
                if ((dx < -reach || dx > reach) && (dy < -reach || dy > reach))
                    return false;
            }
        }
        at += static_cast<size_t>(words * 2);
        if (function == 0)
            return largest <= maxRecordWords + 3 && maxRecordWords * 2 <= n;
    }
    return false;
}

// The work libwmf's gd device may do for one file. Every drawing call is priced before it runs, in
// device-pixel operations from its arguments: the device strokes a path by stamping the pen (its
// width x height in pixels) at every pixel along it, and fills by covering the shape's box. A tiny
// frame makes a default one-point pen thousands of pixels wide, so a single ellipse can cost
// minutes; such a call is refused before it starts, and with it the file. A wall-clock deadline
// backs the prices up for calls they do not capture well.
struct PlayBudget {
    wmfFunctionReference device; // the gd device's own functions
    double scaleX, scaleY;       // device pixels per libwmf unit
    double imagePixels;          // the target picture's area
    double left;                 // pixel operations still allowed
    std::chrono::steady_clock::time_point deadline;
    bool exceeded;
};

// Decision: 2^25 operations (about a third of a second) plus eight passes over the target picture;
// the deadline is one second plus 80 ns per target pixel (so a 64 x 48 picture is refused within
// about a second, a 10000 x 10000 canvas gets proportionally more).
constexpr double kBaseOperations = 33554432.0;
constexpr double kOperationsPerPixel = 8.0;
constexpr double kSecondsPerPixel = 80e-9;

PlayBudget& Budget(wmfAPI* api) noexcept { return *static_cast<PlayBudget*>(api->user_data); }

// True when the call may run; otherwise the play is stopped and every later call skipped. A NaN or
// infinite price (from coordinates that are not finite) never fits.
bool Spend(wmfAPI* api, double cost) noexcept
{
    PlayBudget& b = Budget(api);
    if (!b.exceeded && (!(cost <= b.left) || std::chrono::steady_clock::now() > b.deadline)) {
        b.exceeded = true;
        api->err = wmf_E_UserExit;
    }
    if (b.exceeded)
        return false;
    b.left -= cost;
    return true;
}

double Span(double from, double to, double scale) noexcept { return std::fabs(to - from) * scale + 1.0; }

// The pen's stamp in device pixels (at least one); counted for every pen, the null pen included.
double PenStamp(wmfAPI* api, const wmfDC* dc) noexcept
{
    if (!dc || !dc->pen)
        return 1.0;
    const PlayBudget& b = Budget(api);
    return std::max(1.0, std::fabs(dc->pen->width * b.scaleX)) * std::max(1.0, std::fabs(dc->pen->height * b.scaleY));
}

// A box stroked along its outline and filled.
double BoxCost(wmfAPI* api, const wmfDC* dc, wmfD_Coord tl, wmfD_Coord br) noexcept
{
    const PlayBudget& b = Budget(api);
    const double w = Span(tl.x, br.x, b.scaleX), h = Span(tl.y, br.y, b.scaleY);
    return 2.0 * (w + h) * PenStamp(api, dc) + w * h;
}

// A path through the points, stroked, and filled over its bounding box when fill is set.
double PathCost(wmfAPI* api, const wmfDC* dc, const wmfD_Coord* pt, size_t count, bool fill) noexcept
{
    if (!pt || count == 0)
        return 1.0;
    const PlayBudget& b = Budget(api);
    double length = 0.0, x0 = pt[0].x, x1 = pt[0].x, y0 = pt[0].y, y1 = pt[0].y;
    for (size_t i = 1; i < count; ++i) {
        length += Span(pt[i - 1].x, pt[i].x, b.scaleX) + Span(pt[i - 1].y, pt[i].y, b.scaleY);
        x0 = std::min(x0, static_cast<double>(pt[i].x)), x1 = std::max(x1, static_cast<double>(pt[i].x));
        y0 = std::min(y0, static_cast<double>(pt[i].y)), y1 = std::max(y1, static_cast<double>(pt[i].y));
    }
    if (fill) // the closing edge
        length += Span(pt[count - 1].x, pt[0].x, b.scaleX) + Span(pt[count - 1].y, pt[0].y, b.scaleY);
    const double area = fill ? Span(x0, x1, b.scaleX) * Span(y0, y1, b.scaleY) : 0.0;
    // A NaN coordinate makes the min/max skip it; it still poisons the length.
    return (length + 1.0) * PenStamp(api, dc) + area + static_cast<double>(count);
}

// Prices of the device calls.
double FloodPrice(wmfAPI* api, const wmfFlood_t*) noexcept { return Budget(api).imagePixels; }
double PixelPrice(wmfAPI*, const wmfDrawPixel_t*) noexcept { return 1.0; }
double ArcPrice(wmfAPI* api, const wmfDrawArc_t* d) noexcept { return BoxCost(api, d->dc, d->TL, d->BR); }
double RectanglePrice(wmfAPI* api, const wmfDrawRectangle_t* d) noexcept { return BoxCost(api, d->dc, d->TL, d->BR); }
double LinePrice(wmfAPI* api, const wmfDrawLine_t* d) noexcept
{
    const wmfD_Coord ends[2] = {d->from, d->to};
    return PathCost(api, d->dc, ends, 2, false);
}
double PolyLinePrice(wmfAPI* api, const wmfPolyLine_t* d) noexcept { return PathCost(api, d->dc, d->pt, d->count, false); }
double PolygonPrice(wmfAPI* api, const wmfPolyLine_t* d) noexcept { return PathCost(api, d->dc, d->pt, d->count, true); }
double PolyPolygonPrice(wmfAPI* api, const wmfPolyPoly_t* d) noexcept
{
    double cost = 1.0;
    for (U16 i = 0; d->pt && d->count && i < d->npoly; ++i)
        cost += PathCost(api, d->dc, d->pt[i], d->count[i], true);
    return cost;
}
double RopPrice(wmfAPI* api, const wmfROP_Draw_t* d) noexcept
{
    const PlayBudget& b = Budget(api);
    return Span(d->TL.x, d->BR.x, b.scaleX) * Span(d->TL.y, d->BR.y, b.scaleY);
}
double BitmapReadPrice(wmfAPI*, const wmfBMP_Read_t* d) noexcept
{
    return static_cast<double>(d->length) + static_cast<double>(d->width) * d->height;
}
double BitmapDrawPrice(wmfAPI* api, const wmfBMP_Draw_t* d) noexcept
{
    const PlayBudget& b = Budget(api);
    return static_cast<double>(d->bmp.width) * d->bmp.height +
           Span(0.0, d->crop.w * d->pixel_width, b.scaleX) * Span(0.0, d->crop.h * d->pixel_height, b.scaleY);
}
// Every glyph rendered at the font's height in pixels, its width by the ratio.
double TextPrice(wmfAPI* api, const wmfDrawText_t* d) noexcept
{
    const double h = Span(0.0, d->font_height, Budget(api).scaleY);
    const double glyphs = d->str ? static_cast<double>(std::strlen(d->str)) + 1.0 : 1.0;
    return h * h * std::max(1.0, std::fabs(d->font_ratio)) * glyphs;
}
double RegionPrice(wmfAPI* api, const wmfPolyRectangle_t* d) noexcept
{
    const PlayBudget& b = Budget(api);
    double cost = 1.0;
    for (unsigned int i = 0; d->TL && d->BR && i < d->count; ++i)
        cost += Span(d->TL[i].x, d->BR[i].x, b.scaleX) * Span(d->TL[i].y, d->BR[i].y, b.scaleY);
    // A frame is drawn with a border of its own width and height.
    return cost * Span(0.0, d->width, b.scaleX) * Span(0.0, d->height, b.scaleY);
}

// A device call handed on to the gd device only when its price fits.
template <class Args, void (*wmfFunctionReference::*kSlot)(wmfAPI*, Args*), double (*kPrice)(wmfAPI*, const Args*)>
void Priced(wmfAPI* api, Args* d)
{
    if (Spend(api, kPrice(api, d)))
        (Budget(api).device.*kSlot)(api, d);
}

// Puts the priced calls in front of every drawing function of the device.
void InstallBudget(wmfAPI* api, PlayBudget& budget) noexcept
{
    using R = wmfFunctionReference;
    auto* device = static_cast<R*>(api->function_reference);
    budget.device = *device;
    api->user_data = &budget;
    device->flood_interior = Priced<wmfFlood_t, &R::flood_interior, FloodPrice>;
    device->flood_exterior = Priced<wmfFlood_t, &R::flood_exterior, FloodPrice>;
    device->draw_pixel = Priced<wmfDrawPixel_t, &R::draw_pixel, PixelPrice>;
    device->draw_pie = Priced<wmfDrawArc_t, &R::draw_pie, ArcPrice>;
    device->draw_chord = Priced<wmfDrawArc_t, &R::draw_chord, ArcPrice>;
    device->draw_arc = Priced<wmfDrawArc_t, &R::draw_arc, ArcPrice>;
    device->draw_ellipse = Priced<wmfDrawArc_t, &R::draw_ellipse, ArcPrice>;
    device->draw_line = Priced<wmfDrawLine_t, &R::draw_line, LinePrice>;
    device->poly_line = Priced<wmfPolyLine_t, &R::poly_line, PolyLinePrice>;
    device->draw_polygon = Priced<wmfPolyLine_t, &R::draw_polygon, PolygonPrice>;
    device->draw_polypolygon = Priced<wmfPolyPoly_t, &R::draw_polypolygon, PolyPolygonPrice>;
    device->draw_rectangle = Priced<wmfDrawRectangle_t, &R::draw_rectangle, RectanglePrice>;
    device->rop_draw = Priced<wmfROP_Draw_t, &R::rop_draw, RopPrice>;
    device->bmp_read = Priced<wmfBMP_Read_t, &R::bmp_read, BitmapReadPrice>;
    device->bmp_draw = Priced<wmfBMP_Draw_t, &R::bmp_draw, BitmapDrawPrice>;
    device->draw_text = Priced<wmfDrawText_t, &R::draw_text, TextPrice>;
    device->region_frame = Priced<wmfPolyRectangle_t, &R::region_frame, RegionPrice>;
    device->region_paint = Priced<wmfPolyRectangle_t, &R::region_paint, RegionPrice>;
    device->region_clip = Priced<wmfPolyRectangle_t, &R::region_clip, RegionPrice>;
}

} // namespace

uint8_t* RenderWMF(const uint8_t* data, size_t size, int32_t targetWidth, int32_t targetHeight,
                   uint32_t background) noexcept
{
    if (!data || size < 18 || size > (size_t{64} << 20) || !PlausibleWmf(data, size))
        return nullptr;
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size));
    if (!copy)
        return nullptr;
    std::memcpy(copy, data, size);
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    PngSink sink{nullptr, 0, 0, false};
    bool played = false;
    PlayBudget budget{};
    if (wmf_api_create(&api, flags, &options) == wmf_E_None && api && api->function_reference) {
        wmf_gd_t* gd = WMF_GD_GetData(api);
        wmfD_Rect bbox;
        if ((gd->flags & WMF_GD_SUPPORTS_PNG) && wmf_mem_open(api, copy, static_cast<long>(size)) == wmf_E_None &&
            wmf_scan(api, 0, &bbox) == wmf_E_None) {
            gd->type = wmf_gd_png;
            gd->sink.context = &sink;
            gd->sink.function = SinkWrite;
            gd->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
            // Decision: a placeable file is rendered by the frame its header states (libwmf works in
            // points: value x 72 / units per inch), so margins stay where the picture has them;
            // others by the extent of what they draw. The page behind is libwmf's white.
            const int16_t left = static_cast<int16_t>(Le16(copy + 6)), top = static_cast<int16_t>(Le16(copy + 8));
            const int16_t right = static_cast<int16_t>(Le16(copy + 10));
            const int16_t bottom = static_cast<int16_t>(Le16(copy + 12));
            const uint16_t inch = Le16(copy + 14);
            if (Le32(copy) == 0x9AC6CDD7u && inch > 0 && right > left && bottom > top) {
                bbox.TL.x = static_cast<float>(left * 72.0 / inch);
                bbox.TL.y = static_cast<float>(top * 72.0 / inch);
                bbox.BR.x = static_cast<float>(right * 72.0 / inch);
                bbox.BR.y = static_cast<float>(bottom * 72.0 / inch);
            }
            gd->bbox = bbox;
            gd->width = static_cast<unsigned int>(targetWidth);
            gd->height = static_cast<unsigned int>(targetHeight);
            const double frameWidth = double{bbox.BR.x} - bbox.TL.x, frameHeight = double{bbox.BR.y} - bbox.TL.y;
            budget.scaleX = frameWidth > 0 ? targetWidth / frameWidth : HUGE_VAL;
            budget.scaleY = frameHeight > 0 ? targetHeight / frameHeight : HUGE_VAL;
            budget.imagePixels = static_cast<double>(targetWidth) * targetHeight;
            budget.left = kBaseOperations + kOperationsPerPixel * budget.imagePixels;
            budget.deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(1.0 + kSecondsPerPixel * budget.imagePixels));
            InstallBudget(api, budget);
            played = wmf_play(api, 0, &bbox) == wmf_E_None && !budget.exceeded;
        }
    }
    if (api)
        wmf_api_destroy(api);
    std::free(copy);
    uint8_t* rgb = nullptr;
    int32_t w = 0, h = 0;
    uint8_t* rgba = played && !sink.failed ? DecodePNG(sink.bytes, sink.size, &w, &h) : nullptr;
    std::free(sink.bytes);
    if (rgba && w == targetWidth && h == targetHeight) {
        rgb = AllocPixels(w, h, 3);
        // Composite over the background: c = (s x a + bg x (255 - a)) / 255.
        const uint32_t bg[3] = {background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF};
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
        for (size_t i = 0; rgb && i < n; ++i)
            for (int c = 0; c < 3; ++c)
                rgb[3 * i + c] = static_cast<uint8_t>((rgba[4 * i + c] * rgba[4 * i + 3] +
                                                       bg[c] * (255u - rgba[4 * i + 3])) / 255);
    }
    platform::GlobalFree(rgba);
    return rgb;
}

} // namespace tav::codecs
