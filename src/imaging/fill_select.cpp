/*
 * Fills part of the current layer from a clicked point, and edits the selection mask by ellipse,
 * rectangle or colour match. The fill and the wand follow one path: both allocate the shared
 * IPLSrcBuffer32, take the point's colour, branch on the mode name and free the buffer at the end.
 * Several modes work in two steps, first marking the matching pixels of that buffer with a key
 * colour, then selecting by that colour. The fill loads the buffer back into the layer, whereas
 * the wand turns it into a mask. The ellipse and rectangle leave that buffer alone and draw on an
 * RGB24 copy of the mask.
 */
#include "imaging/fill_select.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bindings/imaging_library.h"
#include "brush/paint_layer.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"

namespace tav::imaging {

namespace {

using engine::canvasHeight;
using engine::canvasWidth;

// Case counts: the fill tests "Paint Alpha Non-Connected" while the wand tests "Alpha
// Non-connected", and a name that matches no branch changes nothing.
bool Named(const char* name, const char* mode) noexcept { return std::strcmp(name, mode) == 0; }

// The point's colour (bits 16..23 red, 8..15 green, 0..7 blue) with red and blue swapped into the
// imaging layer's r + 256 g + 65536 b order.
uint32_t PointColour(int32_t x, int32_t y) noexcept
{
    const uint16_t* area = engine::CanvasArea(engine::CurrentWithPixels());
    // With no canvas-sized pixels the colour falls back to 0. Otherwise 0x112233 from ColorAt
    // comes back as 0x332211, the order that the replace calls and PointRGB expect.
    const uint32_t c = area ? engine::ColorAt(x, y, reinterpret_cast<const uint8_t*>(area)) : 0;
    return ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
}

void PointRGB(int32_t x, int32_t y, int32_t& r, int32_t& g, int32_t& b) noexcept
{
    const uint32_t c = PointColour(x, y);
    r = static_cast<int32_t>(c & 0xFF);
    g = static_cast<int32_t>((c >> 8) & 0xFF);
    b = static_cast<int32_t>((c >> 16) & 0xFF);
}

// The upper bounds are exclusive because x and y go on to address pixels directly; a canvas of
// zero width or height rejects every point.
bool InsideCanvas(int32_t x, int32_t y) noexcept { return x >= 0 && y >= 0 && x < canvasWidth && y < canvasHeight; }

// The key colour split into bytes; FindUnusedColor answers r + 256 g + 65536 b.
struct Key {
    uint32_t packed;
    int32_t r, g, b;
};
// Take the key before marking starts. The later step selects by colour alone, so a pixel that
// already had the key's colour would be selected along with the marked ones.
Key KeyOf(const uint8_t* src) noexcept
{
    const uint32_t packed = static_cast<uint32_t>(FindUnusedColor(src, canvasWidth, canvasHeight));
    return {packed, static_cast<int32_t>(packed & 0xFF), static_cast<int32_t>((packed >> 8) & 0xFF),
            static_cast<int32_t>((packed >> 16) & 0xFF)};
}

// The layer's alpha as a grey RGB24 image and a connected-match byte map around the point.
bool AlphaMatchMap(int32_t x, int32_t y, int32_t tol, Buffer<uint8_t>& map)
{
    Buffer<uint8_t> image;
    // The image has three bytes per pixel and the map one, hence the two row strides below. The
    // map belongs to the caller and may be read only when this returns true.
    if (!image.Allocate(engine::CanvasPixels() * 3) || !map.Allocate(engine::CanvasPixels()))
        return false;
    engine::GetRGB24FromAlpha(image.data, canvasWidth * 3);
    return bindings::IS3GetColorMatchMaskFromImage(image.data, canvasWidth, canvasHeight, 3, canvasWidth * 3, map.data,
                                                   canvasWidth, {x, y}, 0xff0000ffu, 1, tol, 0) != 0;
}

void LoadSource(uint8_t* src) { engine::LoadCanvasRGBA32(src, 1); }

// Edits the mask through its RGB24 image form: draw(image) paints the shape in grey (v, v, v).
template <class Draw>
void EditMaskImage(int32_t percent, Draw&& draw)
{
    // Without a mask there is nothing to edit, and none is created here.
    if (!mask::MaskIfPresent())
        return;
    // A percentage of 0 to 100 gives 0 to 255, so the 0xFF leaves it as it is. For example 50
    // gives trunc(127.95) = 127, or 0x7F, and grey becomes 0x7F7F7F.
    const int32_t v = MaskStrength(percent) & 0xFF;
    const uint32_t grey = static_cast<uint32_t>(v) * 0x010101u;
    Buffer<uint8_t> image;
    if (!image.Allocate(engine::CanvasPixels() * 3))
        return;
    mask::SaveMask(image.data, canvasWidth * 3);
    // The mask is written back only if the drawing call succeeded; after a failure it stays as it
    // was.
    if (draw(image.data, grey))
        mask::LoadMask(image.data, canvasWidth * 3, canvasWidth, canvasHeight);
}

} // namespace

namespace {
// trunc(v) toward zero, saturated to the int32 range (a far-out host value stays on its side).
int32_t TruncSaturated(double v) noexcept
{
    // Both callers pass an int32 times finite constants, so NaN cannot arrive, but overflow can: a
    // tolerance of 1,000,000,000 scales to about 3.9 billion and becomes INT32_MAX.
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
}
} // namespace

// 50000 gives 195075, and 500 gives trunc(1950.75) = 1950.
int32_t ColourTolerance(int32_t t) noexcept { return TruncSaturated(t * 0.00002 * 195075); }
int32_t MaskStrength(int32_t percent) noexcept { return TruncSaturated(percent * 2.559); }

void IPLFloodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t t, const char* modeName)
{
    const int32_t tol = ColourTolerance(t);
    if (!modeName || !InsideCanvas(x, y))
        return;
    // From here on each way out has to free the buffer, including the early return below.
    AllocSrcBuffer32();
    uint8_t* src = CanvasSized(IPLSrcBuffer32, 4);
    // The point's colour and the reload address the layer as canvas-sized: a layer that does not cover
    // the canvas is skipped.
    if (!src || !engine::CanvasArea(engine::CurrentWithPixels())) {
        FreeSrcBuffer32();
        return;
    }
    const int32_t w = canvasWidth, h = canvasHeight;
    // Components keep their low 8 bits and are packed with red lowest: (255, 128, 0) becomes
    // 0x0080FF.
    const uint32_t fill = static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 |
                          static_cast<uint32_t>(blue & 0xFF) << 16;
    const uint32_t fillOpaque = fill | 0xFF000000u;
    const uint32_t c = PointColour(x, y);
    // Layer 1 counts as the background: the erase modes paint the fill colour there instead of
    // changing alpha.
    const bool background = engine::currentLayerIndex == 1;
    const bindings::IS3Point point{x, y};

    const auto paintNonConnected = [&] {
        if (bindings::IS3ColorReplaceImage(src, w, h, 4, w * 4, c, fill, tol, 0))
            LoadSource(src);
    };
    const auto paintConnected = [&] {
        const Key key = KeyOf(src);
        bindings::IS3FloodFillImage(src, w, h, 4, w * 4, point, key.packed, 1, tol, 0);
        // Tolerance 0 limits the replacement to the exact key colour, so the caller's tolerance
        // acts only once, in the flood fill above.
        if (bindings::IS3ColorReplaceImage(src, w, h, 4, w * 4, key.packed, fillOpaque, 0, 2))
            LoadSource(src);
    };
    if (Named(modeName, "Paint Non-connected")) {
        paintNonConnected();
    } else if (Named(modeName, "Erase Non-connected")) {
        if (background) {
            paintNonConnected();
        } else {
            const Key key = KeyOf(src);
            if (bindings::IS3ColorReplaceImage(src, w, h, 4, w * 4, c, key.packed, tol, 0)) {
                // The key tells this call which pixels to change, so it must run after the replace
                // has put the key into src and before src is loaded.
                brush::SetAlphaFromRGBAImageColor(src, key.r, key.g, key.b);
                LoadSource(src);
            }
        }
    } else if (Named(modeName, "Paint Connected")) {
        paintConnected();
    } else if (Named(modeName, "Erase Connected")) {
        if (background) {
            paintConnected();
        } else {
            const Key key = KeyOf(src);
            bindings::IS3FloodFillImage(src, w, h, 4, w * 4, point, key.packed, 1, tol, 0);
            brush::SetAlphaFromRGBAImageColor(src, key.r, key.g, key.b);
            LoadSource(src);
        }
    } else if (Named(modeName, "Paint Alpha Connected")) {
        // On layer 1 this mode does nothing.
        if (engine::currentLayerIndex > 1) {
            Buffer<uint8_t> map;
            if (AlphaMatchMap(x, y, tol, map)) {
                ColorRGBA32FromFloodMask(src, map.data, red, green, blue, 255);
                LoadSource(src);
            }
        }
    } else if (Named(modeName, "Paint Alpha Non-Connected")) {
        // The shift brings the 16-bit alpha down to a byte, so 0x8000 gives 128. The range is t /
        // 500 in whole numbers rather than tol: 50000 gives 100, and values below 500 give 0.
        const int32_t a = engine::GetChannel64(x, y, 3) >> 8;
        mask::ReplaceFromRGBAImageAlphaRange(src, a, t / 500, red, green, blue, 255);
        LoadSource(src);
    }
    FreeSrcBuffer32();
}

void IPLMaskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t percent)
{
    EditMaskImage(percent, [&](uint8_t* image, uint32_t grey) {
        // Spans in 64 bits: (right - left) / 2 of any two int32 corners fits an int32 again, and so does
        // the centre left + rx (at most right), except past a raised radius near INT32_MAX.
        const int64_t left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
        const int64_t top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
        int64_t rx = (right - left) / 2, ry = (bottom - top) / 2;
        // The radii are raised before the centre is computed, so a very narrow ellipse grows right
        // and down from its top left corner: x0 = x1 = 10 gives radius 2 and centre 12.
        if (rx < 2)
            rx = 2;
        if (ry < 2)
            ry = 2;
        const int64_t cx = std::min<int64_t>(left + rx, INT32_MAX), cy = std::min<int64_t>(top + ry, INT32_MAX);
        return bindings::IS3DrawEllipseOnImage(image, canvasWidth, canvasHeight, 3, canvasWidth * 3, grey,
                                               static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                                               static_cast<int32_t>(rx), static_cast<int32_t>(ry), 1, 1.0, 0, 0,
                                               2) != 0;
    });
}

void IPLMaskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t percent)
{
    EditMaskImage(percent, [&](uint8_t* image, uint32_t grey) {
        // The corners may come in any order; they are sorted here into left, top, right, bottom.
        return bindings::IS3FillTransparentRectOnImage(image, canvasWidth, canvasHeight, 3, canvasWidth * 3,
                                                       x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0,
                                                       y0 < y1 ? y1 : y0, grey, 1.0, 0) != 0;
    });
}

void IPLMaskWand(int32_t x, int32_t y, int32_t t, int32_t percent, const char* modeName)
{
    const int32_t tol = ColourTolerance(t);
    // Unlike the shape tools, the wand passes the strength on without cutting it to 8 bits.
    const int32_t k = MaskStrength(percent);
    if (!modeName || !InsideCanvas(x, y))
        return;
    AllocSrcBuffer32();
    uint8_t* src = CanvasSized(IPLSrcBuffer32, 4);
    if (!src || !engine::CanvasArea(engine::CurrentWithPixels())) {
        FreeSrcBuffer32();
        return;
    }
    const int32_t w = canvasWidth, h = canvasHeight;
    int32_t r, g, b;
    PointRGB(x, y, r, g, b);
    if (Named(modeName, "Non-connected")) {
        const Key key = KeyOf(src);
        // The point's colour comes from the layer, not from src, so marking src does not affect
        // it.
        if (bindings::IS3ColorReplaceImage(src, w, h, 4, w * 4, PointColour(x, y), key.packed, tol, 0))
            mask::CreateMaskFromRGBAImageColor(src, key.r, key.g, key.b, k);
    } else if (Named(modeName, "Color Range")) {
        mask::CreateMaskFromRGBAImageColorRange(src, r, g, b, t / 500, k);
    } else if (Named(modeName, "Luminance Range")) {
        mask::CreateMaskFromRGBAImageLuminanceRange(src, r, g, b, t / 500, k);
    } else if (Named(modeName, "Hue Range")) {
        mask::CreateMaskFromRGBAImageHueRange(src, r, g, b, t / 500, k);
    } else if (Named(modeName, "HSL Range")) {
        // This mode takes its tolerance as a fraction, the same for all three components: 25000
        // gives 0.5 and 50000 gives 1.0.
        const double fraction = t * 0.00002;
        mask::CreateMaskFromRGBAImageHSLRange(src, r, g, b, fraction, fraction, fraction, k);
    } else if (Named(modeName, "Connected")) {
        const Key key = KeyOf(src);
        // Only src is marked with the key, and no step here loads it back, so the layer keeps its
        // colours. If the fill fails, no mask is made.
        if (bindings::IS3FloodFillImage(src, w, h, 4, w * 4, {x, y}, key.packed, 1, tol, 0))
            mask::CreateMaskFromRGBAImageColor(src, key.r, key.g, key.b, k);
    } else if (Named(modeName, "Alpha Connected")) {
        if (engine::currentLayerIndex > 1) {
            Buffer<uint8_t> map;
            if (AlphaMatchMap(x, y, tol, map))
                mask::CreateMaskFromFloodMask(map.data, k);
        }
    } else if (Named(modeName, "Alpha Non-connected")) {
        mask::CreateMaskFromRGBAImageAlphaRange(src, engine::GetChannel64(x, y, 3) >> 8, t / 500, k);
    }
    // All modes leave through this line; a return added inside a branch would skip the release.
    FreeSrcBuffer32();
}

int32_t ColorRGBA32FromFloodMask(uint8_t* image, const uint8_t* byteMap, int32_t r, int32_t g, int32_t b,
                                 int32_t a) noexcept
{
    // A null image or map gives 0 with nothing written, while a map that marks no pixel still
    // returns the height.
    if (!image || !byteMap)
        return 0;
    const size_t n = engine::CanvasPixels();
    for (size_t i = 0; i < n; ++i)
        if (byteMap[i] == 1) {
            // Pixels are addressed without row padding, so pixel i starts at byte 4 * i.
            // Components keep their low 8 bits: 256 is stored as 0.
            image[4 * i + 0] = static_cast<uint8_t>(r);
            image[4 * i + 1] = static_cast<uint8_t>(g);
            image[4 * i + 2] = static_cast<uint8_t>(b);
            image[4 * i + 3] = static_cast<uint8_t>(a);
        }
    return canvasHeight;
}

} // namespace tav::imaging
