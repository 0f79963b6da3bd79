// Windows metafiles rendered through libwmf's gd device into an in-memory PNG, which our PNG
// reader then decodes (libwmf paints its own white page, so the background colour shows only
// where that PNG is transparent). libwmf is treated as untrusted: it only ever sees a private copy of the
// bytes, its messages are switched off and its output goes through our checked reader.
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cstdlib>

#include "codecs/codec_internal.h"
#include "platform/platform.h"

namespace tav::bindings {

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
    uint64_t largest = 0;
    while (at + 6 <= n) {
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
    if (wmf_api_create(&api, flags, &options) == wmf_E_None && api) {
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
            played = wmf_play(api, 0, &bbox) == wmf_E_None;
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

} // namespace tav::bindings
