// PCX, our own reader and 24-bit writer.
//
// 128-byte header: 0x0A, version (5), encoding (1 = RLE), bits per pixel per plane, u16 xmin, ymin,
// xmax, ymax, u16 horizontal and vertical dpi, 16-colour palette (48 bytes), reserved, planes,
// u16 bytes per line per plane (even), u16 palette info, then zeros. Each scanline holds its planes
// one after another. RLE: a byte with the top two bits set is a count (low six bits) for the next
// byte; any other byte is one literal. 8-bit single-plane files end with 0x0C and a 768-byte palette.
#include <cstdlib>

#include "codecs/codec_internal.h"
#include "platform/platform.h"

namespace tav::codecs {

uint8_t* DecodePCX(const uint8_t* p, size_t n, int32_t* width, int32_t* height) noexcept
{
    if (n < 128 || p[0] != 0x0A || p[2] > 1)
        return nullptr;
    const uint32_t bits = p[3], planes = p[65], bytesPerLine = Le16(p + 66);
    const int64_t w = static_cast<int64_t>(Le16(p + 8)) - Le16(p + 4) + 1;
    const int64_t h = static_cast<int64_t>(Le16(p + 10)) - Le16(p + 6) + 1;
    if (!SaneSize(w, h) || planes == 0 || planes > 4 || bytesPerLine * 8ull < static_cast<uint64_t>(w) * bits)
        return nullptr;
    const bool supported = (bits == 8 && (planes == 1 || planes == 3 || planes == 4)) ||
                           (bits == 1 && (planes == 1 || planes == 4)) || (bits == 4 && planes == 1) ||
                           (bits == 2 && planes == 1);
    if (!supported)
        return nullptr;
    const size_t lineBytes = static_cast<size_t>(planes) * bytesPerLine;
    // Every scanline byte costs at least one file byte per 63 decoded: refuse a header whose
    // picture could not possibly be in the file.
    if (static_cast<uint64_t>(lineBytes) * static_cast<uint64_t>(h) > static_cast<uint64_t>(n) * 63)
        return nullptr;
    uint8_t palette[256][3] = {};
    if (bits == 8 && planes == 1) {
        if (n < 128 + 769 || p[n - 769] != 0x0C)
            return nullptr;
        std::memcpy(palette, p + n - 768, 768);
    } else {
        std::memcpy(palette, p + 16, 48);
        if (bits == 1 && planes == 1)
            palette[0][0] = palette[0][1] = palette[0][2] = 0, palette[1][0] = palette[1][1] = palette[1][2] = 255;
    }
    uint8_t* out = AllocPixels(w, h, 4);
    uint8_t* line = static_cast<uint8_t*>(std::malloc(lineBytes));
    if (!out || !line) {
        platform::GlobalFree(out);
        std::free(line);
        return nullptr;
    }
    size_t i = 128;
    const size_t end = bits == 8 && planes == 1 ? n - 769 : n;
    bool ok = true;
    for (int64_t y = 0; ok && y < h; ++y) {
        size_t k = 0;
        while (k < lineBytes) {
            if (i >= end) {
                ok = false;
                break;
            }
            uint8_t b = p[i++];
            size_t count = 1;
            if (p[2] == 1 && (b & 0xC0) == 0xC0) {
                count = b & 0x3F;
                if (i >= end) {
                    ok = false;
                    break;
                }
                b = p[i++];
            }
            for (; count && k < lineBytes; --count)
                line[k++] = b;
        }
        if (!ok)
            break;
        uint8_t* d = out + static_cast<size_t>(y * w * 4);
        for (int64_t x = 0; x < w; ++x, d += 4) {
            if (bits == 8 && planes >= 3) {
                d[0] = line[x], d[1] = line[bytesPerLine + x], d[2] = line[2 * bytesPerLine + x];
                d[3] = planes == 4 ? line[3 * bytesPerLine + x] : 255;
                continue;
            }
            uint32_t index = 0;
            if (bits == 8)
                index = line[x];
            else if (planes == 4) // 1 bit in each of 4 planes
                for (uint32_t pl = 0; pl < 4; ++pl)
                    index |= ((line[pl * bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << pl;
            else {
                const uint64_t bit = static_cast<uint64_t>(x) * bits;
                index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            }
            d[0] = palette[index][0], d[1] = palette[index][1], d[2] = palette[index][2], d[3] = 255;
        }
    }
    std::free(line);
    if (!ok) {
        platform::GlobalFree(out);
        return nullptr;
    }
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return out;
}

namespace {

// One plane of one scanline as RLE; runs never cross the scanline. Returns the bytes written.
size_t EncodePlane(const uint8_t* s, size_t count, uint8_t* out) noexcept
{
    size_t o = 0;
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        while (i + run < count && run < 63 && s[i + run] == s[i])
            ++run;
        if (run > 1 || (s[i] & 0xC0) == 0xC0)
            out[o++] = static_cast<uint8_t>(0xC0 | run);
        out[o++] = s[i];
        i += run;
    }
    return o;
}

} // namespace

int32_t WritePCX(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                 int32_t dpi)
{
    if (!dest || !pixels || bitsPerPixel != 24 || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return 0;
    const size_t bytesPerLine = (static_cast<size_t>(width) + 1) & ~size_t{1};
    uint8_t header[128] = {};
    header[0] = 0x0A, header[1] = 5, header[2] = 1, header[3] = 8;
    PutLe16(header + 8, static_cast<uint32_t>(width - 1));
    PutLe16(header + 10, static_cast<uint32_t>(height - 1));
    // Decision: the header's dpi fields carry the dpi the host gives (72 when it gives none).
    const uint32_t d = dpi > 0 && dpi < 65536 ? static_cast<uint32_t>(dpi) : 72;
    PutLe16(header + 12, d);
    PutLe16(header + 14, d);
    header[65] = 3;
    PutLe16(header + 66, static_cast<uint32_t>(bytesPerLine));
    PutLe16(header + 68, 1);
    uint8_t* plane = static_cast<uint8_t*>(std::malloc(bytesPerLine));
    uint8_t* packed = static_cast<uint8_t*>(std::malloc(3 * bytesPerLine * 2));
    bool ok = plane && packed && DestWrite(dest, header, sizeof header);
    for (int32_t y = 0; ok && y < height; ++y) {
        size_t o = 0;
        const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int c = 0; c < 3; ++c) {
            for (int32_t x = 0; x < width; ++x)
                plane[x] = row[3 * x + c];
            if (bytesPerLine > static_cast<size_t>(width))
                plane[width] = 0;
            o += EncodePlane(plane, bytesPerLine, packed + o);
        }
        ok = DestWrite(dest, packed, o);
    }
    std::free(plane);
    std::free(packed);
    return ok ? 1 : 0;
}

} // namespace tav::codecs
