// PSD: our own flattened 24-bit writer and resolution parse (pixels are read through stb_image).
//
// Header (26 bytes, big-endian): "8BPS", u16 version 1, 6 zero bytes, u16 channels, u32 height,
// u32 width, u16 depth, u16 colour mode (3 = RGB). Then u32-length sections: colour-mode data,
// image resources, layer and mask information; then u16 compression (0 = raw) and the planes one
// after another. A resource block is "8BIM", u16 id, a Pascal name padded to even length, u32 size
// and the data padded to even length. Resource 0x03ED (resolution): fixed 16.16 horizontal
// resolution in pixels per inch, u16 display unit, u16 width unit, then the same for vertical.
#include <cstdlib>

#include "codecs/codec_internal.h"

namespace tav::codecs {

bool PSDDims(const uint8_t* p, size_t n, ImageDims* dims) noexcept
{
    if (n < 30 || std::memcmp(p, "8BPS", 4) != 0 || Be16(p + 4) != 1)
        return false;
    const uint32_t height = Be32(p + 14), width = Be32(p + 18);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return false;
    dims->width = static_cast<int32_t>(width);
    dims->height = static_cast<int32_t>(height);
    dims->bitsPerPixel = static_cast<int32_t>((static_cast<uint32_t>(Be16(p + 12)) * Be16(p + 22)) & 0x7FFFFFFF);
    dims->xResolution = dims->yResolution = 0;
    dims->unit = 0;
    size_t i = 26;
    const uint64_t modeLength = Be32(p + 26);
    if (i + 4 + modeLength + 4 > n)
        return true;
    i += 4 + modeLength;
    const uint64_t resourcesEnd = i + 4 + static_cast<uint64_t>(Be32(p + i));
    i += 4;
    const size_t end = resourcesEnd < n ? static_cast<size_t>(resourcesEnd) : n;
    while (i + 12 <= end && std::memcmp(p + i, "8BIM", 4) == 0) {
        const uint16_t id = Be16(p + i + 4);
        const size_t nameBytes = (static_cast<size_t>(p[i + 6]) + 2) & ~size_t{1};
        if (i + 6 + nameBytes + 4 > end)
            break;
        const size_t sizeAt = i + 6 + nameBytes;
        const uint32_t size = Be32(p + sizeAt);
        const size_t dataAt = sizeAt + 4;
        if (size > end - dataAt)
            break;
        if (id == 0x03ED && size >= 16) {
            dims->xResolution = Be32(p + dataAt) / 65536.0;
            dims->yResolution = Be32(p + dataAt + 8) / 65536.0;
            dims->unit = 2; // the stored value is always per inch
            break;
        }
        i = dataAt + ((static_cast<size_t>(size) + 1) & ~size_t{1});
    }
    return true;
}

int32_t WritePSD(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                 int32_t dpi)
{
    if (!dest || !pixels || bitsPerPixel != 24 || width <= 0 || height <= 0 || width > 30000 || height > 30000)
        return 0;
    uint8_t head[26 + 4 + 4 + 28 + 4 + 2] = {};
    std::memcpy(head, "8BPS", 4);
    PutBe16(head + 4, 1);
    PutBe16(head + 12, 3);
    PutBe32(head + 14, static_cast<uint32_t>(height));
    PutBe32(head + 18, static_cast<uint32_t>(width));
    PutBe16(head + 22, 8);
    PutBe16(head + 24, 3);
    PutBe32(head + 26, 0);  // colour-mode data
    PutBe32(head + 30, 28); // image resources: one 28-byte block
    uint8_t* r = head + 34;
    std::memcpy(r, "8BIM", 4);
    PutBe16(r + 4, 0x03ED);
    PutBe16(r + 6, 0); // empty name, padded
    PutBe32(r + 8, 16);
    // Decision: the resolution resource carries the dpi the host gives (72 when it gives none).
    const uint32_t fixed = static_cast<uint32_t>(dpi > 0 && dpi < 30000 ? dpi : 72) << 16;
    PutBe32(r + 12, fixed);
    PutBe16(r + 16, 1);
    PutBe16(r + 18, 1);
    PutBe32(r + 20, fixed);
    PutBe16(r + 24, 1);
    PutBe16(r + 26, 1);
    PutBe32(head + 62, 0); // no layers
    PutBe16(head + 66, 0); // raw planes
    bool ok = DestWrite(dest, head, sizeof head);
    const size_t count = static_cast<size_t>(width);
    uint8_t* plane = static_cast<uint8_t*>(std::malloc(count));
    ok = ok && plane;
    for (int c = 0; ok && c < 3; ++c)
        for (int32_t y = 0; ok && y < height; ++y) {
            const uint8_t* s = pixels + static_cast<size_t>(y) * count * 3 + c;
            for (size_t x = 0; x < count; ++x)
                plane[x] = s[3 * x];
            ok = DestWrite(dest, plane, count);
        }
    std::free(plane);
    return ok ? 1 : 0;
}

} // namespace tav::codecs
