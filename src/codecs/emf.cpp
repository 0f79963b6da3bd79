// Enhanced metafiles: our own writer (one picture) and record walker (pictures only).
//
// Records are u32 type, u32 size (a multiple of 4, at least 8), then data. The writer emits
//   EMR_HEADER (1): bounds (i32 l, t, r, b, inclusive device pixels), frame (0.01 mm), " EMF",
//     version 0x10000, total bytes, record count, handles 1, description 0, palette 0,
//     reference device in pixels and millimetres, pixel format 0, OpenGL 0, device in micrometres;
//   EMR_STRETCHDIBITS (81): bounds, destination x, y, source x, y, cx, cy, offsets and sizes of a
//     BITMAPINFOHEADER and the bits (24-bit, bottom-up), DIB_RGB_COLORS, SRCCOPY, destination cx, cy;
//   EMR_EOF (14): no palette.
// The walker draws STRETCHDIBITS, BITBLT and STRETCHBLT with a source bitmap and SETDIBITSTODEVICE,
// placing their destination rectangles by the header bounds onto the requested size; the rest
// (vector drawing, transforms, clipping) is skipped.
#include <cstdlib>
#include <utility>

#include "codecs/codec_internal.h"
#include "platform/platform.h"

namespace tav::codecs {

namespace {

constexpr uint32_t kEmrHeader = 1, kEmrEof = 14, kEmrBitBlt = 76, kEmrStretchBlt = 77;
constexpr uint32_t kEmrSetDIBitsToDevice = 80, kEmrStretchDIBits = 81;
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr size_t kHeaderBytes = 108, kStretchBytes = 80, kInfoBytes = 40, kEofBytes = 20;

} // namespace

int32_t WriteRGBToEMF(FileDest* dest, const uint8_t* rgb, int32_t width, int32_t height, int32_t dpi)
{
    if (!dest || !rgb || width <= 0 || height <= 0 || width > 0x7FFFFF || height > 0x7FFFFF)
        return 0;
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
    const uint64_t bitsBytes = rowBytes * static_cast<uint64_t>(height);
    const uint64_t stretchSize = kStretchBytes + kInfoBytes + bitsBytes;
    const uint64_t total = kHeaderBytes + stretchSize + kEofBytes;
    if (total > 0xFFFFFFF0u)
        return 0;
    // Decision: the frame and the reference device follow the dpi the host gives (96 without one).
    const int64_t d = dpi > 0 ? dpi : 96;
    const int64_t mmW = width * 254 / (d * 10) > 0 ? width * 254 / (d * 10) : 1;
    const int64_t mmH = height * 254 / (d * 10) > 0 ? height * 254 / (d * 10) : 1;
    uint8_t h[kHeaderBytes] = {};
    PutLe32(h, kEmrHeader);
    PutLe32(h + 4, kHeaderBytes);
    PutLe32(h + 16, static_cast<uint32_t>(width - 1));
    PutLe32(h + 20, static_cast<uint32_t>(height - 1));
    PutLe32(h + 32, static_cast<uint32_t>(width * 2540 / d));
    PutLe32(h + 36, static_cast<uint32_t>(height * 2540 / d));
    std::memcpy(h + 40, " EMF", 4);
    PutLe32(h + 44, 0x10000);
    PutLe32(h + 48, static_cast<uint32_t>(total));
    PutLe32(h + 52, 3);
    PutLe16(h + 56, 1);
    PutLe32(h + 72, static_cast<uint32_t>(width));
    PutLe32(h + 76, static_cast<uint32_t>(height));
    PutLe32(h + 80, static_cast<uint32_t>(mmW));
    PutLe32(h + 84, static_cast<uint32_t>(mmH));
    PutLe32(h + 100, static_cast<uint32_t>(mmW * 1000));
    PutLe32(h + 104, static_cast<uint32_t>(mmH * 1000));
    uint8_t s[kStretchBytes + kInfoBytes] = {};
    PutLe32(s, kEmrStretchDIBits);
    PutLe32(s + 4, static_cast<uint32_t>(stretchSize));
    PutLe32(s + 16, static_cast<uint32_t>(width - 1));
    PutLe32(s + 20, static_cast<uint32_t>(height - 1));
    PutLe32(s + 40, static_cast<uint32_t>(width));
    PutLe32(s + 44, static_cast<uint32_t>(height));
    PutLe32(s + 48, kStretchBytes);
    PutLe32(s + 52, kInfoBytes);
    PutLe32(s + 56, kStretchBytes + kInfoBytes);
    PutLe32(s + 60, static_cast<uint32_t>(bitsBytes));
    PutLe32(s + 68, kSrcCopy);
    PutLe32(s + 72, static_cast<uint32_t>(width));
    PutLe32(s + 76, static_cast<uint32_t>(height));
    uint8_t* info = s + kStretchBytes;
    PutLe32(info, kInfoBytes);
    PutLe32(info + 4, static_cast<uint32_t>(width));
    PutLe32(info + 8, static_cast<uint32_t>(height));
    PutLe16(info + 12, 1);
    PutLe16(info + 14, 24);
    PutLe32(info + 20, static_cast<uint32_t>(bitsBytes));
    uint8_t eof[kEofBytes] = {};
    PutLe32(eof, kEmrEof);
    PutLe32(eof + 4, kEofBytes);
    PutLe32(eof + 12, 16);
    PutLe32(eof + 16, kEofBytes);
    uint8_t* row = static_cast<uint8_t*>(std::calloc(rowBytes, 1));
    bool ok = row && DestWrite(dest, h, sizeof h) && DestWrite(dest, s, sizeof s);
    for (int32_t y = height - 1; ok && y >= 0; --y) {
        const uint8_t* src = rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int32_t x = 0; x < width; ++x)
            row[3 * x] = src[3 * x + 2], row[3 * x + 1] = src[3 * x + 1], row[3 * x + 2] = src[3 * x];
        ok = DestWrite(dest, row, rowBytes);
    }
    std::free(row);
    return ok && DestWrite(dest, eof, sizeof eof) ? 1 : 0;
}

namespace {

struct Target {
    uint8_t* rgb;
    int32_t width, height;
    int64_t left, top, spanX, spanY; // header bounds
};

// Draws the DIB (info + bits inside the record) scaled from its source rectangle onto the
// destination rectangle, nearest sample. Source y counts from the DIB's first row in memory order
// turned top-down (bottom-up DIBs measure it from the bottom, as GDI does).
void DrawDib(Target& t, const uint8_t* rec, size_t size, uint32_t offInfo, uint32_t infoBytes, uint32_t offBits,
             uint32_t bitsBytes, int64_t xDest, int64_t yDest, int64_t cxDest, int64_t cyDest, int64_t xSrc,
             int64_t ySrc, int64_t cxSrc, int64_t cySrc) noexcept
{
    if (infoBytes < 12 || offInfo > size || infoBytes > size - offInfo || offBits > size || bitsBytes > size - offBits)
        return;
    if (cxDest == 0 || cyDest == 0 || cxSrc <= 0 || cySrc <= 0)
        return;
    // Re-wrap as a bitmap file so the BMP reader (and its checks) decode it.
    const size_t fileBytes = 14 + static_cast<size_t>(infoBytes) + bitsBytes;
    uint8_t* file = static_cast<uint8_t*>(std::malloc(fileBytes));
    if (!file)
        return;
    file[0] = 'B', file[1] = 'M';
    PutLe32(file + 2, static_cast<uint32_t>(fileBytes));
    PutLe32(file + 6, 0);
    // Palette entries sit between the header and the bits in the info block.
    PutLe32(file + 10, static_cast<uint32_t>(14 + infoBytes));
    std::memcpy(file + 14, rec + offInfo, infoBytes);
    std::memcpy(file + 14 + infoBytes, rec + offBits, bitsBytes);
    int32_t w = 0, h = 0;
    uint8_t* pic = DecodeBMP(file, fileBytes, &w, &h);
    const bool bottomUp = infoBytes >= 40 ? static_cast<int32_t>(Le32(rec + offInfo + 8)) > 0 : true;
    std::free(file);
    if (!pic)
        return;
    const int64_t srcTop = bottomUp ? h - ySrc - cySrc : ySrc;
    // Destination in target pixels: x' = (x - left) x width / spanX.
    auto mapX = [&](int64_t x) { return (x - t.left) * t.width / t.spanX; };
    auto mapY = [&](int64_t y) { return (y - t.top) * t.height / t.spanY; };
    int64_t x0 = mapX(xDest), x1 = mapX(xDest + cxDest), y0 = mapY(yDest), y1 = mapY(yDest + cyDest);
    const bool flipX = x1 < x0, flipY = y1 < y0;
    if (flipX)
        std::swap(x0, x1);
    if (flipY)
        std::swap(y0, y1);
    const int64_t dw = x1 - x0, dh = y1 - y0;
    for (int64_t y = y0 < 0 ? 0 : y0; dw > 0 && dh > 0 && y < y1 && y < t.height; ++y) {
        // A destination far outside the target makes (y - y0) huge: the product is taken in 128 bits.
        int64_t sy = static_cast<int64_t>(static_cast<__int128>(y - y0) * cySrc / dh);
        if (flipY)
            sy = cySrc - 1 - sy;
        sy += srcTop;
        if (sy < 0 || sy >= h)
            continue;
        for (int64_t x = x0 < 0 ? 0 : x0; x < x1 && x < t.width; ++x) {
            int64_t sx = static_cast<int64_t>(static_cast<__int128>(x - x0) * cxSrc / dw);
            if (flipX)
                sx = cxSrc - 1 - sx;
            sx += xSrc;
            if (sx < 0 || sx >= w)
                continue;
            const uint8_t* s = pic + (static_cast<size_t>(sy) * w + static_cast<size_t>(sx)) * 4;
            uint8_t* d = t.rgb + (static_cast<size_t>(y) * t.width + static_cast<size_t>(x)) * 3;
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
        }
    }
    platform::GlobalFree(pic);
}

inline int64_t I32(const uint8_t* p) noexcept { return static_cast<int32_t>(Le32(p)); }

} // namespace

uint8_t* RenderEMF(const uint8_t* data, size_t size, int32_t targetWidth, int32_t targetHeight,
                   uint32_t background) noexcept
{
    if (!data || size < kHeaderBytes - 20 || Le32(data) != kEmrHeader)
        return nullptr;
    const uint32_t headerSize = Le32(data + 4);
    if (headerSize < 88 || headerSize > size || std::memcmp(data + 40, " EMF", 4) != 0)
        return nullptr;
    Target t{};
    t.width = targetWidth;
    t.height = targetHeight;
    t.left = I32(data + 8);
    t.top = I32(data + 12);
    t.spanX = I32(data + 16) - t.left + 1;
    t.spanY = I32(data + 20) - t.top + 1;
    if (t.spanX <= 0 || t.spanY <= 0 || t.spanX > 0x7FFFFFFF || t.spanY > 0x7FFFFFFF)
        return nullptr;
    t.rgb = AllocPixels(targetWidth, targetHeight, 3);
    if (!t.rgb)
        return nullptr;
    const size_t pixels = static_cast<size_t>(targetWidth) * static_cast<size_t>(targetHeight);
    for (size_t i = 0; i < pixels; ++i)
        t.rgb[3 * i] = uint8_t(background), t.rgb[3 * i + 1] = uint8_t(background >> 8),
        t.rgb[3 * i + 2] = uint8_t(background >> 16);
    size_t at = headerSize;
    bool sawEof = false;
    while (at + 8 <= size && !sawEof) {
        const uint8_t* r = data + at;
        const uint32_t type = Le32(r), recSize = Le32(r + 4);
        if (recSize < 8 || recSize % 4 || recSize > size - at)
            break;
        if (type == kEmrStretchDIBits && recSize >= 80)
            DrawDib(t, r, recSize, Le32(r + 48), Le32(r + 52), Le32(r + 56), Le32(r + 60), I32(r + 24), I32(r + 28),
                    I32(r + 72), I32(r + 76), I32(r + 32), I32(r + 36), I32(r + 40), I32(r + 44));
        else if (type == kEmrSetDIBitsToDevice && recSize >= 76)
            DrawDib(t, r, recSize, Le32(r + 48), Le32(r + 52), Le32(r + 56), Le32(r + 60), I32(r + 24), I32(r + 28),
                    I32(r + 40), I32(r + 44), I32(r + 32), I32(r + 36), I32(r + 40), I32(r + 44));
        else if ((type == kEmrBitBlt && recSize >= 100) || (type == kEmrStretchBlt && recSize >= 108)) {
            // x, y, cx, cy of the destination, rop, source x, y, transform, colour, usage, bitmap.
            const int64_t cx = I32(r + 32), cy = I32(r + 36);
            const bool stretch = type == kEmrStretchBlt;
            const uint32_t infoBytes = Le32(r + 88);
            if (infoBytes)
                DrawDib(t, r, recSize, Le32(r + 84), infoBytes, Le32(r + 92), Le32(r + 96), I32(r + 24), I32(r + 28),
                        cx, cy, I32(r + 44), I32(r + 48), stretch ? I32(r + 100) : cx, stretch ? I32(r + 104) : cy);
        } else if (type == kEmrEof)
            sawEof = true;
        at += recSize;
    }
    // Decision: a file whose records stop before EMR_EOF is truncated and refused.
    if (!sawEof) {
        platform::GlobalFree(t.rgb);
        return nullptr;
    }
    return t.rgb;
}

} // namespace tav::codecs
