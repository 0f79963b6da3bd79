#include "io/clipboard.h"

#include "bindings/imaging_library.h"
#include "brush/texture.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/merge.h"
#include "engine/pixels.h"
#include "imaging/ipl_buffers.h"
#include "io/files.h"
#include "mask/mask.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tav::io {

namespace {

using engine::canvasHeight;
using engine::canvasWidth;

// A DIB of the packed RGBA32 picture handed to the clipboard (width x height x 4 + 4000 bytes, zeroed).
void PictureToClipboard(const uint8_t* rgba, int32_t width, int32_t height)
{
    if (!rgba || width <= 0 || height <= 0)
        return;
    Buffer<uint8_t> block;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + 4000;
    if (!block.Allocate(bytes))
        return;
    std::memset(block.data, 0, bytes);
    if (bindings::IS3RGBAToDIB(rgba, width, height, block.data, bytes))
        platform::SetClipboardDib(block.data, bindings::IS3DIBBytes(width, height));
}

// The current layer out to IPLSrcBuffer32 with the mask folded into alpha; null when it cannot be made.
uint8_t* LayerForClipboard()
{
    // Without a current layer that covers the canvas there is no picture to copy.
    const engine::Layer* layer = engine::CurrentWithPixels();
    if (!layer || !engine::CoversCanvas(*layer))
        return nullptr;
    imaging::AllocSrcBuffer32();
    uint8_t* src = imaging::CanvasSized(imaging::IPLSrcBuffer32, 4);
    if (src && mask::maskActive)
        mask::ApplyMaskToAlpha_RGBA32(src);
    return src;
}

// The imported picture replaced by one of its own of a new size (zeroed, then written by make).
template <class Make>
bool ReplaceNewRGBA(int32_t width, int32_t height, Make&& make)
{
    Buffer<uint8_t> result;
    // Decision: a scaled or turned picture obeys the same pixel limit as pictures read from files.
    if (width <= 0 || height <= 0 || int64_t{width} * height > bindings::imagePixelLimit ||
        !result.Allocate(static_cast<size_t>(width) * static_cast<size_t>(height) * 4))
        return false;
    std::memset(result.data, 0, result.Bytes());
    if (!make(result.data))
        return false;
    NewRGBA.pixels = std::move(result);
    NewRGBA.width = width;
    NewRGBA.height = height;
    return true;
}

// Overlays the imported picture onto IPLSrcBuffer32 (made from the current layer) at (x, y) and loads
// the buffer back through the selection; 1 when the overlay succeeded.
int32_t PlaceIntoCurrentLayer(int32_t x, int32_t y)
{
    int32_t placed = 0;
    imaging::AllocSrcBuffer32();
    uint8_t* src = imaging::CanvasSized(imaging::IPLSrcBuffer32, 4);
    engine::Layer* layer = engine::CurrentWithPixels();
    if (src && NewRGBA.pixels &&
        bindings::IS3OverlayImage(src, canvasWidth, canvasHeight, 4, canvasWidth * 4, NewRGBA.pixels.data,
                                  NewRGBA.width, NewRGBA.height, NewRGBA.width * 4, x, y, 1.0, 1)) {
        // The buffer is canvas-sized: a layer of another size is loaded only as far as the buffer reaches.
        if (layer)
            engine::LoadRGBA32Layer(src, canvasWidth * 4, engine::currentLayerIndex, 0, 0,
                                    std::min(layer->width, canvasWidth), std::min(layer->height, canvasHeight), 1);
        placed = 1;
    }
    imaging::FreeSrcBuffer32();
    return placed;
}

// Positions this far outside lie outside whatever their picture covers; the clamp keeps the
// placement arithmetic inside 32 bits.
int32_t ClampPosition(int32_t v) noexcept { return std::clamp(v, -(1 << 30), 1 << 30); }

// trunc(f x side), at least 1; sides beyond 2^30 are refused later by the pixel limit.
int32_t ScaledSide(double f, int32_t side) noexcept
{
    const double v = f * side;
    return v >= 1.0 ? static_cast<int32_t>(std::min(v, 1073741824.0)) : 1;
}

} // namespace

void ToClipboard()
{
    if (uint8_t* src = LayerForClipboard())
        PictureToClipboard(src, canvasWidth, canvasHeight);
    imaging::FreeSrcBuffer32();
}

void ToClipboardRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    uint8_t* src = LayerForClipboard();
    if (!src) {
        imaging::FreeSrcBuffer32();
        return;
    }
    // The rectangle of |left - right| x |top - bottom| pixels from the smaller corner, in 64 bits.
    // Decision: it is clipped to the canvas before anything is allocated from it, so the picture
    // holds only canvas pixels; a rectangle wholly outside copies nothing.
    const int64_t x0 = std::max<int64_t>(std::min(left, right), 0), y0 = std::max<int64_t>(std::min(top, bottom), 0);
    const int64_t x1 = std::min<int64_t>(std::min(left, right) + std::abs(int64_t{left} - right), canvasWidth);
    const int64_t y1 = std::min<int64_t>(std::min(top, bottom) + std::abs(int64_t{top} - bottom), canvasHeight);
    const int32_t width = static_cast<int32_t>(std::max<int64_t>(x1 - x0, 0));
    const int32_t height = static_cast<int32_t>(std::max<int64_t>(y1 - y0, 0));
    Buffer<uint8_t> cut;
    const bool ok = width > 0 && height > 0 && cut.Allocate(static_cast<size_t>(width) * height * 4) &&
                    bindings::IS3CropImage(src, canvasWidth, canvasHeight, 4, canvasWidth * 4, static_cast<int32_t>(x0),
                                           static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                                           static_cast<int32_t>(y1), cut.data, width * 4);
    imaging::FreeSrcBuffer32();
    if (ok)
        PictureToClipboard(cut.data, width, height);
}

void RGBA32ToClipboardRect(const uint8_t* image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A row pitch (width x 4) must fit in int32.
    if (!image || width <= 0 || height <= 0 || width > INT32_MAX / 4)
        return;
    Buffer<uint8_t> copy;
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    if (!copy.Allocate(bytes))
        return;
    std::memcpy(copy.data, image, bytes);
    // Decision: the mask is folded into a copy; the host's image is only read.
    if (mask::maskActive) {
        // The far corner in 64 bits; past int32 it lies beyond every canvas anyway.
        const auto last = [](int32_t start, int32_t size) {
            return static_cast<int32_t>(std::min<int64_t>(int64_t{start} + size - 1, INT32_MAX));
        };
        mask::ApplyMaskToAlphaRect_RGBA32(copy.data, width * 4, x, y, last(x, width), last(y, height));
    }
    PictureToClipboard(copy.data, width, height);
}

int32_t FromClipboard()
{
    std::vector<uint8_t> dib;
    if (!platform::GetClipboardDib(dib))
        return 0;
    const int32_t width = bindings::IS3DIBWidth(dib.data(), dib.size());
    const int32_t height = bindings::IS3DIBHeight(dib.data(), dib.size());
    if (width <= 0 || height <= 0)
        return 0;
    CreateNewRGBA(width, height);
    if (!NewRGBA.pixels)
        return 0;
    return bindings::IS3DIBToRGBA(dib.data(), dib.size(), NewRGBA.pixels.data, 255) ? 1 : 0;
}

int32_t FromClipboardInto(int32_t x, int32_t y, int32_t centre)
{
    x = ClampPosition(x);
    y = ClampPosition(y);
    // Without a picture from the clipboard nothing is placed (an earlier NewRGBA is not pasted).
    if (!FromClipboard() || !NewRGBA.pixels)
        return 0;
    if (centre == 1) {
        x -= NewRGBA.width / 2;
        y -= NewRGBA.height / 2;
    }
    const int32_t placed = PlaceIntoCurrentLayer(x, y);
    DeleteNewRGBA();
    return placed;
}

int32_t FromClipboardIntoScaled(PasteVariant variant, int32_t x, int32_t y, double size, int32_t angle, int32_t centre,
                                int32_t smooth)
{
    if (!FromClipboard() || !NewRGBA.pixels)
        return 0;
    x = ClampPosition(x);
    y = ClampPosition(y);
    const bool byFactor = variant == PasteVariant::kScaleFactor;
    // Scale: f = size / the longer side (height on a tie), or the factor itself; new sides
    // trunc(f x side), at least 1. In double: a float factor times an int side is then exact.
    const int32_t w0 = NewRGBA.width, h0 = NewRGBA.height;
    const double f = byFactor ? static_cast<double>(size) : static_cast<double>(size) / std::max(w0, h0);
    if (f != 1.0 && !std::isnan(f)) {
        const int32_t nw = ScaledSide(f, w0);
        const int32_t nh = ScaledSide(f, h0);
        ReplaceNewRGBA(nw, nh, [&](uint8_t* out) {
            uint8_t* in = NewRGBA.pixels.data;
            if (smooth && !byFactor) {
                brush::AdjustRGBA32PreFilter(in, w0, h0);
                const bool ok = bindings::IS3ResizeImageBicubic(in, w0, h0, w0 * 4, out, nw, nh, nw * 4, 4) != 0;
                brush::AdjustRGBA32PostFilter(out, nw, nh);
                return ok;
            }
            if (smooth)
                return bindings::IS3ResizeImageBicubic(in, w0, h0, w0 * 4, out, nw, nh, nw * 4, 4) != 0;
            return bindings::IS3SimpleResampleImage(in, w0, h0, w0 * 4, out, nw, nh, nw * 4, 4) != 0;
        });
    }
    // Rotate.
    const bool rotate = byFactor ? angle != 0 : angle != 0 && angle != 360;
    if (rotate) {
        const float radians = static_cast<float>(angle * 0.0174532925);
        int32_t rw = 0, rh = 0;
        const int32_t w1 = NewRGBA.width, h1 = NewRGBA.height;
        if (bindings::IS3GetRotatedPixelSize(w1, h1, radians, &rw, &rh) && rw > 0 && rh > 0) {
            ReplaceNewRGBA(rw, rh, [&](uint8_t* out) {
                uint8_t* in = NewRGBA.pixels.data;
                const int32_t quality = smooth ? 2 : 0;
                const bool filtered = smooth && !byFactor;
                if (filtered)
                    brush::AdjustRGBA32PreFilter(in, w1, h1);
                const bool ok = variant == PasteVariant::kLongerSideNewRotation
                                    ? bindings::IS40_RotateImage(in, w1, h1, 4, w1 * 4, out, rw, rh, rw * 4, radians,
                                                                 quality) != 0
                                    : bindings::IS3RotateImage(in, w1, h1, 4, w1 * 4, out, rw, rh, rw * 4, radians,
                                                               quality) != 0;
                if (filtered)
                    brush::AdjustRGBA32PostFilter(out, rw, rh);
                return ok;
            });
        }
    }
    if (centre == 1) {
        x -= NewRGBA.width / 2;
        y -= NewRGBA.height / 2;
    }
    engine::Layer* layer = engine::CurrentWithPixels();
    if (byFactor) {
        // Onto a transparent canvas-sized buffer, adjusted over the whole canvas, pasted as RGBA32.
        imaging::AllocDstBuffer32();
        uint8_t* dst = imaging::CanvasSized(imaging::IPLDstBuffer32, 4);
        if (dst && layer && engine::CoversCanvas(*layer)) {
            std::memset(dst, 0, engine::CanvasPixels() * 4);
            bindings::IS3OverlayImage(dst, canvasWidth, canvasHeight, 4, canvasWidth * 4, NewRGBA.pixels.data,
                                      NewRGBA.width, NewRGBA.height, NewRGBA.width * 4, x, y, 1.0, 1);
            brush::AdjustRGBA32ByMaskAndTexture(dst, canvasWidth, canvasHeight);
            engine::MergeRGBA32IntoLayer(dst, layer->pixels, 0, 0, 255, layer->lockAlpha);
        }
        imaging::FreeDstBuffer32();
        DeleteNewRGBA();
        return 0;
    }
    // Clip to the canvas.
    int32_t cutLeft = x < 0 ? -x : 0, cutTop = y < 0 ? -y : 0;
    x = std::max(x, 0);
    y = std::max(y, 0);
    const int32_t keepWidth = std::min(NewRGBA.width - cutLeft, canvasWidth - x);
    const int32_t keepHeight = std::min(NewRGBA.height - cutTop, canvasHeight - y);
    if (keepWidth <= 0 || keepHeight <= 0 || !layer || !engine::CoversCanvas(*layer)) {
        DeleteNewRGBA();
        return 0;
    }
    if (keepWidth != NewRGBA.width || keepHeight != NewRGBA.height) {
        const int32_t w2 = NewRGBA.width, h2 = NewRGBA.height;
        ReplaceNewRGBA(keepWidth, keepHeight, [&](uint8_t* out) {
            return bindings::IS3OverlayImage(out, keepWidth, keepHeight, 4, keepWidth * 4, NewRGBA.pixels.data, w2, h2,
                                             w2 * 4, -cutLeft, -cutTop, 1.0, 0) != 0;
        });
    }
    brush::AdjustRGBA32RectByMaskAndTexture(NewRGBA.pixels.data, x, y, NewRGBA.width, NewRGBA.height);
    Buffer<uint16_t> wide;
    const size_t pixels = static_cast<size_t>(NewRGBA.width) * NewRGBA.height;
    if (wide.Allocate(pixels * 4)) {
        for (size_t i = 0; i < pixels * 4; ++i)
            wide.data[i] = engine::To16(NewRGBA.pixels.data[i]);
        engine::MergeKernel(wide.data, 0, 0, NewRGBA.width, NewRGBA.height, NewRGBA.width * 4, nullptr, layer->pixels,
                            x, y, engine::rowStride, 0, 0, 255, layer->lockAlpha, 0);
    }
    DeleteNewRGBA();
    return 0;
}

int32_t ScreenCapture()
{
    std::vector<uint8_t> rgba;
    int32_t width = 0, height = 0;
    return platform::CaptureScreen(rgba, width, height) ? NewRGBAFromDevice(rgba.data(), width, height) : 0;
}

int32_t ScreenCaptureInto()
{
    if (!ScreenCapture())
        return 0;
    const int32_t placed = PlaceIntoCurrentLayer(0, 0);
    DeleteNewRGBA();
    return placed;
}

} // namespace tav::io
