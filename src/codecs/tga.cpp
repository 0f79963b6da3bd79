// TGA: our own 32-bit writer (reading goes through stb_image).
//
// 18-byte header: id length, colour-map type 0, image type 2 (true colour), 5 colour-map bytes,
// u16 x and y origin, u16 width, height, bits 32, descriptor 0x28 (8 alpha bits, bit 5 = first row
// at the top). Pixels b, g, r, a. A TGA 2.0 footer ends the file: u32 extension offset, u32
// developer offset (both 0 = none), "TRUEVISION-XFILE." and a NUL.
#include <cstdlib>

#include "codecs/codec_internal.h"

namespace tav::codecs {

namespace {

bool TgaHeader(FileDest* dest, int32_t width, int32_t height, int32_t bits) noexcept
{
    uint8_t h[18] = {};
    h[2] = 2;
    PutLe16(h + 12, static_cast<uint32_t>(width));
    PutLe16(h + 14, static_cast<uint32_t>(height));
    h[16] = static_cast<uint8_t>(bits);
    h[17] = static_cast<uint8_t>(bits == 32 ? 0x28 : 0x20);
    return DestWrite(dest, h, sizeof h);
}

bool TgaFooter(FileDest* dest) noexcept
{
    uint8_t f[26] = {};
    std::memcpy(f + 8, "TRUEVISION-XFILE.", 18);
    return DestWrite(dest, f, sizeof f);
}

void TgaRow(const uint8_t* s, uint8_t* d, int32_t width, int32_t bytes) noexcept
{
    for (int32_t x = 0; x < width; ++x, s += bytes, d += bytes) {
        d[0] = s[2], d[1] = s[1], d[2] = s[0];
        if (bytes == 4)
            d[3] = s[3];
    }
}

} // namespace

int32_t WriteTGA(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel)
{
    if (!dest || !pixels)
        return 0;
    return WriteEveryLine(InitWriteTGALines(dest, width, height, bitsPerPixel), pixels, width, height, bitsPerPixel / 8);
}

bool TGALineStart(LineWriter* w) noexcept
{
    if (w->width > 65535 || w->height > 65535)
        return false;
    w->state = std::malloc(static_cast<size_t>(w->width) * static_cast<size_t>(w->bitsPerPixel / 8));
    return w->state && TgaHeader(w->dest, w->width, w->height, w->bitsPerPixel);
}

bool TGALineWrite(LineWriter* w, const uint8_t* row) noexcept
{
    const int32_t bytes = w->bitsPerPixel / 8;
    TgaRow(row, static_cast<uint8_t*>(w->state), w->width, bytes);
    return DestWrite(w->dest, w->state, static_cast<size_t>(w->width) * static_cast<size_t>(bytes));
}

bool TGALineFinish(LineWriter* w) noexcept
{
    std::free(w->state);
    w->state = nullptr;
    return !w->failed && w->rowsWritten == w->height && TgaFooter(w->dest);
}

} // namespace tav::codecs
