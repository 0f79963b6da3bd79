// The paint layer's life cycle and the whole-layer alpha utilities.
#include <cstddef>
#include <cstring>

#include "bindings/imaging_library.h"
#include "brush/paint_layer.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/merge.h"

namespace tav::brush {

using engine::Layer;

namespace {

size_t LayerValues(const Layer& layer) noexcept
{
    return static_cast<size_t>(layer.stride) * static_cast<size_t>(layer.height);
}

// A slot whose pixels the utilities may walk with its own geometry.
Layer* SlotForAlpha(int32_t slot) noexcept
{
    Layer* layer = engine::FilledSlot(slot);
    return layer && layer->width > 0 && layer->height > 0 && layer->stride >= layer->width * 4 ? layer : nullptr;
}

template <class Op>
void ForEachAlpha(Layer& layer, Op op) noexcept
{
    for (int32_t y = 0; y < layer.height; ++y) {
        uint16_t* row = layer.pixels + static_cast<size_t>(layer.stride) * static_cast<size_t>(y);
        for (int32_t x = 0; x < layer.width; ++x)
            row[4 * x + 3] = op(row[4 * x + 3]);
    }
}

} // namespace

uint16_t* PaintLayerIfPresent() noexcept
{
    return paintLayer.pixels && paintLayer.width == engine::canvasWidth &&
                   paintLayer.height == engine::canvasHeight && paintLayer.stride == engine::rowStride
               ? paintLayer.pixels
               : nullptr;
}

void CreatePaintLayer(int32_t opacityPercent, const char* modeName)
{
    // Decision: a paint layer left from a canvas of another size is not reused; it is made anew.
    if (paintLayer.pixels && !PaintLayerIfPresent())
        FreePaintLayer();
    if (!paintLayer.pixels) {
        if (engine::CanvasPixels() == 0)
            return;
        paintLayer.width = engine::canvasWidth;
        paintLayer.height = engine::canvasHeight;
        paintLayer.stride = paintLayer.width * 4;
        paintLayer.pixels = static_cast<uint16_t*>(AllocateBytes(LayerValues(paintLayer) * sizeof(uint16_t)));
        if (!paintLayer.pixels)
            return;
        ClearPaintLayer();
    }
    if (modeName && strnlen(modeName, 50) < 50) {
        std::memset(paintLayer.modeName, 0, sizeof paintLayer.modeName);
        std::memcpy(paintLayer.modeName, modeName, std::strlen(modeName));
    }
    paintLayer.visible = 1;
    paintLayer.lockAlpha = 0;
    // opacity = trunc(percent x 2.56), stored as the slots store theirs.
    paintLayer.opacity = static_cast<uint16_t>(static_cast<int32_t>(static_cast<double>(opacityPercent) * 2.56));
    if (modeName)
        paintLayer.mode = engine::ModeFromName(modeName);
}

void ClearPaintLayer() noexcept
{
    if (!paintLayer.pixels)
        return;
    std::memset(paintLayer.pixels, 0, LayerValues(paintLayer) * sizeof(uint16_t));
    ResetPaintDirty();
}

void ClearPaintLayerOld() noexcept
{
    if (!paintLayer.pixels)
        return;
    std::memset(paintLayer.pixels, 0xFF, LayerValues(paintLayer) * sizeof(uint16_t));
    const int32_t left = paintLayer.dirtyLeft < 0 ? 0 : paintLayer.dirtyLeft;
    const int32_t top = paintLayer.dirtyTop < 0 ? 0 : paintLayer.dirtyTop;
    const int32_t right = paintLayer.dirtyRight > paintLayer.width ? paintLayer.width : paintLayer.dirtyRight;
    const int32_t bottom = paintLayer.dirtyBottom > paintLayer.height ? paintLayer.height : paintLayer.dirtyBottom;
    for (int32_t y = top; y < bottom && left < right; ++y)
        std::memset(paintLayer.pixels + static_cast<size_t>(paintLayer.stride) * static_cast<size_t>(y) +
                        4 * static_cast<size_t>(left),
                    0, static_cast<size_t>(right - left) * 8);
    ResetPaintDirty();
}

void MergePaintLayer(int32_t slot)
{
    uint16_t* source = PaintLayerIfPresent();
    Layer* destination = engine::FilledSlot(slot);
    if (!source || !destination || !engine::CoversCanvas(*destination))
        return;
    // The dirty rectangle as the dabs left it, limited to the canvas.
    const int32_t left = paintLayer.dirtyLeft < 0 ? 0 : paintLayer.dirtyLeft;
    const int32_t top = paintLayer.dirtyTop < 0 ? 0 : paintLayer.dirtyTop;
    const int32_t right = paintLayer.dirtyRight > engine::canvasWidth ? engine::canvasWidth : paintLayer.dirtyRight;
    const int32_t bottom =
        paintLayer.dirtyBottom > engine::canvasHeight ? engine::canvasHeight : paintLayer.dirtyBottom;
    // Decision: the destination's alpha lock is not applied, as dabs into a paint layer ignore it too;
    // the paint layer's own lockAlpha (0 from creation) is what the merge uses.
    engine::MergeKernel(source, left, top, right - left, bottom - top, engine::rowStride, nullptr,
                        destination->pixels, left, top, engine::rowStride, paintLayer.mode, 0, paintLayer.opacity,
                        paintLayer.lockAlpha, 0);
    ClearPaintLayer();
}

void DeletePaintLayer() noexcept
{
    FreePaintLayer();
}

void SetAlphaLayerOpacity(int32_t percent) noexcept
{
    // Decision: percentages outside 0 .. 100 are limited to that range instead of wrapping the 16 bits.
    const double value = static_cast<double>(percent) * 0.01 * 65535.0;
    alphaLayerOpacity = value <= 0.0 ? 0 : value >= 65535.0 ? 0xFFFF : static_cast<uint16_t>(value);
}

void BlurPaintLayerAlpha()
{
    uint16_t* pixels = PaintLayerIfPresent();
    if (!pixels)
        return;
    const int32_t width = paintLayer.width, height = paintLayer.height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    Buffer<uint8_t> plane, blurred;
    plane.AllocateOrThrow(count);
    blurred.AllocateOrThrow(count);
    for (size_t i = 0; i < count; ++i)
        plane[i] = static_cast<uint8_t>(pixels[4 * i + 3] >> 8);
    if (!bindings::IS3BlurImage(plane.get(), width, height, 1, width, blurred.get(), width, 100, 1))
        return;
    // Alpha whose high byte was 240 or more becomes opaque; the rest takes the blurred byte x 256.
    for (size_t i = 0; i < count; ++i)
        pixels[4 * i + 3] = plane[i] >= 240 ? 0xFFFF : static_cast<uint16_t>(blurred[i] << 8);
}

void SetLayerAlpha(int32_t slot, int32_t value) noexcept
{
    Layer* layer = SlotForAlpha(slot);
    if (!layer)
        return;
    const uint16_t alpha = static_cast<uint16_t>(value);
    ForEachAlpha(*layer, [alpha](uint16_t) { return alpha; });
}

void NormalizeLayerAlpha(int32_t slot) noexcept
{
    Layer* layer = SlotForAlpha(slot);
    if (!layer)
        return;
    // alpha = (opacity x alpha) >> 8; opacity is at most 0xFFFF, so the product fits 32 bits.
    // Decision: an opacity above 256 (a percentage above 100) limits the result to 0xFFFF.
    const uint32_t opacity = layer->opacity;
    ForEachAlpha(*layer, [opacity](uint16_t a) {
        const uint32_t value = (opacity * a) >> 8;
        return static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value);
    });
    layer->opacity = 256;
}

void InvertAlpha(int32_t slot) noexcept
{
    Layer* layer = SlotForAlpha(slot);
    if (!layer)
        return;
    ForEachAlpha(*layer, [](uint16_t a) { return static_cast<uint16_t>(0xFFFF - a); });
}

void InvertAlphaRGBA32(uint8_t* buffer) noexcept
{
    if (!buffer)
        return;
    const size_t count = engine::CanvasPixels();
    for (size_t i = 0; i < count; ++i)
        buffer[4 * i + 3] = static_cast<uint8_t>(255 - buffer[4 * i + 3]);
}

void SetAlphaFromRGBAImageColor(uint8_t* buffer, int32_t r, int32_t g, int32_t b) noexcept
{
    if (!buffer)
        return;
    const size_t count = engine::CanvasPixels();
    // Decision: colour arguments are compared whole, so a value outside 0 .. 255 matches no pixel.
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = buffer + 4 * i;
        if (p[0] == r && p[1] == g && p[2] == b)
            p[3] = 0;
    }
}

} // namespace tav::brush
