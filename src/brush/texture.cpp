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

template <bool kTexture, bool kMask>
void AdjustRow(uint8_t* pixel, const uint8_t* texture, const uint16_t* mask, size_t count) noexcept
{
    // No branch on the data: a whole factor (65535 x (1 / 65535) is exactly 1) and a zero alpha both
    // come out of the formula unchanged, so every pixel takes the same path.
    for (size_t i = 0; i < count; ++i, pixel += 4) {
        uint32_t factor = 0xFFFF;
        if constexpr (kTexture)
            factor = TextureAdjustFactor(texture[i]);
        if constexpr (kMask) {
            const uint32_t m = mask[i];
            factor = m != 0xFFFF ? factor * m / 65536 : factor;
        }
        pixel[3] = AdjustedAlpha(factor, pixel[3]);
    }
}

} // namespace

void AdjustRowScalar(uint8_t* pixels, const uint8_t* texture, const uint16_t* mask, size_t count) noexcept
{
    if (texture && mask)
        AdjustRow<true, true>(pixels, texture, mask, count);
    else if (texture)
        AdjustRow<true, false>(pixels, texture, mask, count);
    else if (mask)
        AdjustRow<false, true>(pixels, texture, mask, count);
}

// The mask is in force when maskActive is set and the plane exists.
// Decision: the result is 1 whenever texture or mask is in force and there is an image, even if the image
// lies wholly off the canvas; 0 only when neither is in force or the image is null.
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
    if (p.left >= p.right)
        return 1;
    const size_t pitchBytes = static_cast<size_t>(width) * 4;
    const size_t canvasWidth = static_cast<size_t>(engine::canvasWidth);
    const size_t count = static_cast<size_t>(p.right - p.left);
    for (int64_t cy = p.top; cy < p.bottom; ++cy) {
        const size_t at = static_cast<size_t>(cy) * canvasWidth + static_cast<size_t>(p.left);
        uint8_t* row = image + static_cast<size_t>(cy - p.y) * pitchBytes + static_cast<size_t>(p.left - p.x) * 4;
        const uint8_t* textureRow = texture ? texture + at : nullptr;
        const uint16_t* maskRow = mask ? mask + at : nullptr;
        if (adjustSimd)
            AdjustRowAvx2(row, textureRow, maskRow, count);
        else
            AdjustRowScalar(row, textureRow, maskRow, count);
    }
    return 1;
}

void AdjustRGBA32ByMaskAndTexture(uint8_t* image, int32_t width, int32_t height)
{
    AdjustRGBA32RectByMaskAndTexture(image, 0, 0, width, height);
}

} // namespace tav::brush
