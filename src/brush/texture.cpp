// The texture plane and the adjustment of host images by texture and selection mask.
#include "brush/texture.h"

#include "engine/canvas.h"
#include "engine/errors.h"
#include "engine/layers.h"
#include "mask/mask.h"

namespace tav::brush {

Buffer<uint8_t> texturePlane;

uint8_t* TextureIfPresent() noexcept
{
    return texturePlane && texturePlane.count >= engine::CanvasPixels() ? texturePlane.data : nullptr;
}

namespace {

// t = (R + G + B) / 768 of the 16-bit colour, clamped to 4..250.
constexpr uint8_t TextureByte(uint32_t r, uint32_t g, uint32_t b) noexcept
{
    const uint32_t t = (r + g + b) / 768;
    return static_cast<uint8_t>(t < 4 ? 4 : t > 250 ? 250 : t);
}
static_assert(TextureByte(0xFFFF, 0xFFFF, 0xFFFF) == 250 && TextureByte(0, 0, 0) == 4 &&
              TextureByte(0x8000, 0x8000, 0x8000) == 128);

} // namespace

// Records "CreateTexture Excpt" itself when the plane cannot be allocated, because the layer stack
// calls it in the middle of its own operations, which go on.
// Decision: an empty slot, or one that does not cover the canvas, builds nothing (and allocates
// nothing), rather than leaving a plane of undefined bytes; a plane left from a smaller canvas is
// replaced.
void CreateTexture(int32_t slot)
{
    const engine::Layer* layer = engine::FilledSlot(slot);
    if (!layer || !engine::CoversCanvas(*layer))
        return;
    uint8_t* plane = TextureIfPresent();
    if (!plane) {
        if (!texturePlane.Allocate(engine::CanvasPixels())) {
            engine::SetOperationFault("CreateTexture");
            return;
        }
        plane = texturePlane.data;
    }
    for (int32_t y = 0; y < engine::canvasHeight; ++y) {
        const uint16_t* pixel = layer->pixels + static_cast<size_t>(y) * static_cast<size_t>(engine::rowStride);
        uint8_t* out = plane + static_cast<size_t>(y) * static_cast<size_t>(engine::canvasWidth);
        for (int32_t x = 0; x < engine::canvasWidth; ++x, pixel += 4)
            out[x] = TextureByte(pixel[0], pixel[1], pixel[2]);
    }
}

void DeleteTexture() noexcept { texturePlane.Reset(); }

namespace {

// Canvas area [left, right) x [top, bottom) of an image whose pixel (0, 0) sits at canvas (x, y).
struct Placement {
    int64_t x, y, left, top, right, bottom;
};

Placement Place(int32_t x, int32_t y, int32_t width, int32_t height) noexcept
{
    Placement p{x, y, x > 0 ? x : 0, y > 0 ? y : 0, int64_t{x} + width, int64_t{y} + height};
    if (p.right > engine::canvasWidth)
        p.right = engine::canvasWidth;
    if (p.bottom > engine::canvasHeight)
        p.bottom = engine::canvasHeight;
    return p;
}

// The row loop, with the presence of texture and mask decided once per call.
template <bool kTexture, bool kMask>
void AdjustArea(uint8_t* image, size_t pitchBytes, const Placement& p, const uint8_t* texture,
                const uint16_t* mask) noexcept
{
    const size_t canvasWidth = static_cast<size_t>(engine::canvasWidth);
    for (int64_t cy = p.top; cy < p.bottom; ++cy) {
        const size_t canvasRow = static_cast<size_t>(cy) * canvasWidth;
        uint8_t* pixel = image + static_cast<size_t>(cy - p.y) * pitchBytes + static_cast<size_t>(p.left - p.x) * 4;
        for (int64_t cx = p.left; cx < p.right; ++cx, pixel += 4) {
            const uint32_t alpha = pixel[3];
            if (alpha == 0)
                continue; // trunc(F x (1 / 65535) x 0) = 0
            uint32_t factor = 0xFFFF;
            if constexpr (kTexture)
                factor = TextureAdjustFactor(texture[canvasRow + static_cast<size_t>(cx)]);
            if constexpr (kMask) {
                const uint32_t m = mask[canvasRow + static_cast<size_t>(cx)];
                if (m != 0xFFFF)
                    factor = factor * m / 65536;
            }
            if (factor != 0xFFFF) // a whole factor leaves alpha exactly as it is
                pixel[3] = AdjustedAlpha(factor, alpha);
        }
    }
}

} // namespace

// The mask is in force when maskActive is set and the plane exists.
int32_t AdjustRGBA32RectByMaskAndTexture(uint8_t* image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!image)
        return 0;
    const uint8_t* texture = TextureIfPresent();
    const uint16_t* mask = mask::maskActive ? mask::MaskIfPresent() : nullptr;
    if (!texture && !mask)
        return 0;
    if (width <= 0 || height <= 0)
        return 1;
    const Placement p = Place(x, y, width, height);
    const size_t pitchBytes = static_cast<size_t>(width) * 4;
    if (texture && mask)
        AdjustArea<true, true>(image, pitchBytes, p, texture, mask);
    else if (texture)
        AdjustArea<true, false>(image, pitchBytes, p, texture, mask);
    else
        AdjustArea<false, true>(image, pitchBytes, p, texture, mask);
    return 1;
}

void AdjustRGBA32ByMaskAndTexture(uint8_t* image, int32_t width, int32_t height)
{
    AdjustRGBA32RectByMaskAndTexture(image, 0, 0, width, height);
}

} // namespace tav::brush
