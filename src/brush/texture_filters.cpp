// Premultiply (pre-filter) and unpremultiply (post-filter) steps used around filters.
#include <cstddef>

#include "brush/texture.h"
#include "engine/canvas.h"
#include "mask/mask.h"

namespace tav::brush {

namespace {

size_t PixelCount(int32_t width, int32_t height) noexcept
{
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

// Unpremultiply factor 1 / (a / 255) of an 8-bit alpha, as a table of the same doubles.
struct UnpremultiplyTable {
    double factor[256];
    UnpremultiplyTable() noexcept
    {
        factor[0] = 0;
        for (int32_t a = 1; a < 256; ++a)
            factor[a] = 1 / (a / 255.0);
    }
};
const UnpremultiplyTable kUnpremultiply;

// c -> min(255, trunc(c x (1 / (a / 255)))).
inline uint8_t Unpremultiplied8(uint32_t c, double factor) noexcept
{
    const double value = c * factor;
    return value >= 255 ? 255 : static_cast<uint8_t>(static_cast<int32_t>(value));
}

// c -> min(65535, trunc(c x (1 / (a / 65535)))).
inline uint16_t Unpremultiplied16(uint32_t c, double factor) noexcept
{
    const double value = c * factor;
    return value >= 65535 ? 65535 : static_cast<uint16_t>(static_cast<int32_t>(value));
}

template <bool kOpaqueToo>
void Unpremultiply8(uint8_t* image, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i, image += 4) {
        const uint32_t a = image[3];
        if (a == 0 || (!kOpaqueToo && a == 255))
            continue;
        const double factor = kUnpremultiply.factor[a];
        image[0] = Unpremultiplied8(image[0], factor);
        image[1] = Unpremultiplied8(image[1], factor);
        image[2] = Unpremultiplied8(image[2], factor);
    }
}

} // namespace

// Every pixel with a > 0 (255 included, where it changes nothing).
// Decision: without a canvas (no mask plane: before CreateImage or after DeleteImage, which keeps the
// old geometry) there is no canvas size to trust, so nothing is done.
void AdjustRGBA32ForAlphaComp(int32_t flag, uint8_t* image) noexcept
{
    if (flag == 0 || !image || !mask::MaskIfPresent())
        return;
    Unpremultiply8<true>(image, engine::CanvasPixels());
}

// 0 < a < 255: c -> trunc(a / 255 x (c + 1)).
void AdjustRGBA32PreFilter(uint8_t* image, int32_t width, int32_t height) noexcept
{
    if (!image)
        return;
    for (size_t i = 0, n = PixelCount(width, height); i < n; ++i, image += 4) {
        const uint32_t a = image[3];
        if (a == 0 || a == 255)
            continue;
        const double share = a / 255.0;
        image[0] = static_cast<uint8_t>(static_cast<int32_t>(share * (image[0] + 1)));
        image[1] = static_cast<uint8_t>(static_cast<int32_t>(share * (image[1] + 1)));
        image[2] = static_cast<uint8_t>(static_cast<int32_t>(share * (image[2] + 1)));
    }
}

void AdjustRGBA32PostFilter(uint8_t* image, int32_t width, int32_t height) noexcept
{
    if (image)
        Unpremultiply8<false>(image, PixelCount(width, height));
}

// a > 0: c -> trunc(a / 65535 x c).
void AdjustRGBA64PreFilter(uint16_t* image, int32_t width, int32_t height) noexcept
{
    if (!image)
        return;
    for (size_t i = 0, n = PixelCount(width, height); i < n; ++i, image += 4) {
        const uint32_t a = image[3];
        if (a == 0)
            continue;
        const double share = a / 65535.0;
        image[0] = static_cast<uint16_t>(static_cast<int32_t>(share * image[0]));
        image[1] = static_cast<uint16_t>(static_cast<int32_t>(share * image[1]));
        image[2] = static_cast<uint16_t>(static_cast<int32_t>(share * image[2]));
    }
}

void AdjustRGBA64PostFilter(uint16_t* image, int32_t width, int32_t height) noexcept
{
    if (!image)
        return;
    for (size_t i = 0, n = PixelCount(width, height); i < n; ++i, image += 4) {
        const uint32_t a = image[3];
        if (a == 0)
            continue;
        const double factor = 1 / (a / 65535.0);
        image[0] = Unpremultiplied16(image[0], factor);
        image[1] = Unpremultiplied16(image[1], factor);
        image[2] = Unpremultiplied16(image[2], factor);
    }
}

} // namespace tav::brush
