// Windows bitmaps, our own reader and writer.
//
// File: "BM", u32 file size, u32 reserved, u32 offset of the pixels (14 bytes), then the info header:
//   12 bytes (OS/2): u16 width, u16 height, u16 planes, u16 bits; palette entries of 3 bytes.
//   40+ bytes: i32 width, i32 height (negative = rows top to bottom), u16 planes, u16 bits,
//   u32 compression (0 none, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha), u32 image size,
//   i32 x and y pixels per metre, u32 colours used, u32 important; 52+ bytes carry the r, g, b
//   (and from 56 bytes a) masks; a 40-byte header with compression 3 / 6 is followed by 3 / 4 masks.
//   Palette entries of 4 bytes (b, g, r, 0). Rows are padded to 4 bytes, bottom row first.
#include <cstdlib>

#include "codecs/codec_internal.h"
#include "platform/platform.h"

namespace tav::codecs {

namespace {

struct BmpHeader {
    int64_t width = 0;
    int64_t height = 0; // always positive here
    bool topDown = false;
    uint32_t bits = 0;
    uint32_t compression = 0;
    uint32_t masks[4] = {};
    int32_t xPerMetre = 0;
    int32_t yPerMetre = 0;
    uint32_t paletteOffset = 0;
    uint32_t paletteEntries = 0;
    uint32_t paletteEntryBytes = 4;
    uint32_t pixelOffset = 0;
};

bool ParseHeader(const uint8_t* p, size_t n, BmpHeader& h) noexcept
{
    if (n < 26 || p[0] != 'B' || p[1] != 'M')
        return false;
    h.pixelOffset = Le32(p + 10);
    const uint32_t infoSize = Le32(p + 14);
    if (infoSize == 12) {
        h.width = Le16(p + 18);
        h.height = Le16(p + 20);
        h.bits = Le16(p + 24);
        h.paletteEntryBytes = 3;
        h.paletteOffset = 26;
    } else {
        if (infoSize < 40 || infoSize > 4096 || n < 14 + static_cast<size_t>(infoSize))
            return false;
        h.width = static_cast<int32_t>(Le32(p + 18));
        const int32_t height = static_cast<int32_t>(Le32(p + 22));
        if (height == INT32_MIN)
            return false;
        h.topDown = height < 0;
        h.height = height < 0 ? -static_cast<int64_t>(height) : height;
        h.bits = Le16(p + 28);
        h.compression = Le32(p + 30);
        h.xPerMetre = static_cast<int32_t>(Le32(p + 38));
        h.yPerMetre = static_cast<int32_t>(Le32(p + 42));
        h.paletteEntries = Le32(p + 46);
        h.paletteOffset = 14 + infoSize;
        if (h.compression == 3 || h.compression == 6) {
            if (infoSize >= 52) {
                for (int i = 0; i < 3; ++i)
                    h.masks[i] = Le32(p + 54 + 4 * i);
                if (infoSize >= 56)
                    h.masks[3] = Le32(p + 66);
            } else {
                const int count = h.compression == 6 ? 4 : 3;
                if (n < 54 + 4u * count)
                    return false;
                for (int i = 0; i < count; ++i)
                    h.masks[i] = Le32(p + 54 + 4 * i);
                h.paletteOffset += 4 * count;
            }
        }
    }
    if (h.bits <= 8) {
        if (h.paletteEntries == 0 || h.paletteEntries > (1u << h.bits))
            h.paletteEntries = 1u << h.bits;
        // Decision: a palette cut short by the pixel offset holds only the entries that fit there
        // (missing entries are black), as writers that leave the count 0 expect.
        if (h.pixelOffset > h.paletteOffset) {
            const uint32_t room = (h.pixelOffset - h.paletteOffset) / h.paletteEntryBytes;
            if (room < h.paletteEntries)
                h.paletteEntries = room;
        }
    } else {
        h.paletteEntries = 0;
    }
    return true;
}

// Bit-field channel: (value & mask) shifted down, then widened to 8 bits by repeating its bits
// (5-bit 3 = 00011 -> 00011000 | 000 = 24, 5-bit 31 -> 255; 10-bit values keep their top 8 bits).
struct Field {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};
Field MakeField(uint32_t mask) noexcept
{
    Field f;
    f.mask = mask;
    if (!mask)
        return f;
    while (!((mask >> f.shift) & 1))
        ++f.shift;
    for (uint32_t m = mask >> f.shift; m; m >>= 1)
        ++f.bits;
    return f;
}
inline uint8_t FieldValue(const Field& f, uint32_t v) noexcept
{
    if (!f.mask)
        return 0;
    const uint32_t raw = (v & f.mask) >> f.shift;
    uint32_t out = 0;
    for (int shift = 8 - f.bits; shift > -f.bits; shift -= f.bits)
        out |= shift >= 0 ? raw << shift : raw >> -shift;
    return static_cast<uint8_t>(out);
}
// RLE8 / RLE4 to one palette index per pixel (rows in file order). Pixels that a delta or an
// early end skips keep index 0.
bool DecodeRle(const uint8_t* s, size_t n, uint8_t* out, int64_t w, int64_t h, bool four) noexcept
{
    int64_t x = 0, y = 0;
    size_t i = 0;
    auto put = [&](uint8_t index) {
        if (x < w && y < h)
            out[y * w + x] = index;
        ++x;
    };
    while (i + 1 < n) {
        const uint8_t count = s[i], value = s[i + 1];
        i += 2;
        if (count) {
            for (int k = 0; k < count; ++k)
                put(four ? static_cast<uint8_t>(k & 1 ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            if (++y >= h)
                return true;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (i + 1 >= n)
                return false;
            x += s[i];
            y += s[i + 1];
            i += 2;
            if (y >= h)
                return true;
        } else {
            const size_t bytes = four ? (value + 1u) / 2 : value;
            if (bytes > n - i)
                return false;
            for (int k = 0; k < value; ++k)
                put(four ? static_cast<uint8_t>(k & 1 ? s[i + k / 2] & 15 : s[i + k / 2] >> 4) : s[i + k]);
            i += (bytes + 1) & ~size_t{1};
        }
    }
    return y > 0 || x > 0; // ran out of data: keep what was decoded if anything was
}

} // namespace

bool BMPDims(const uint8_t* data, size_t size, ImageDims* dims) noexcept
{
    BmpHeader h;
    if (!ParseHeader(data, size, h) || h.width > 0x7FFFFFFF || h.height > 0x7FFFFFFF)
        return false;
    dims->width = static_cast<int32_t>(h.width);
    dims->height = static_cast<int32_t>(h.height);
    dims->bitsPerPixel = static_cast<int32_t>(h.bits);
    dims->xResolution = h.xPerMetre > 0 ? h.xPerMetre : 0;
    dims->yResolution = h.yPerMetre > 0 ? h.yPerMetre : 0;
    dims->unit = 2; // pixels per metre
    return true;
}

uint8_t* DecodeBMPInto(const uint8_t* p, size_t n, const DecodeTarget* target, int32_t* width, int32_t* height) noexcept
{
    BmpHeader h;
    if (!ParseHeader(p, n, h) || !SaneSize(h.width, h.height))
        return nullptr;
    const uint32_t bits = h.bits;
    const bool rle = h.compression == 1 || h.compression == 2;
    if (h.compression == 1 && bits != 8)
        return nullptr;
    if (h.compression == 2 && bits != 4)
        return nullptr;
    if ((h.compression == 3 || h.compression == 6) && bits != 16 && bits != 32)
        return nullptr;
    if (h.compression > 3 && h.compression != 6)
        return nullptr;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return nullptr;
    if (h.pixelOffset >= n)
        return nullptr;
    uint8_t palette[256][4] = {};
    if (bits <= 8) {
        const uint64_t end = h.paletteOffset + static_cast<uint64_t>(h.paletteEntries) * h.paletteEntryBytes;
        if (end > n)
            return nullptr;
        for (uint32_t i = 0; i < h.paletteEntries; ++i) {
            const uint8_t* e = p + h.paletteOffset + i * h.paletteEntryBytes;
            palette[i][0] = e[2], palette[i][1] = e[1], palette[i][2] = e[0], palette[i][3] = 255;
        }
    }
    const uint8_t* src = p + h.pixelOffset;
    const size_t srcSize = n - h.pixelOffset;
    const int64_t w = h.width, hh = h.height;
    const uint64_t rowBytes = ((static_cast<uint64_t>(w) * bits + 31) / 32) * 4;
    // Uncompressed pixels must all be present; decoding nothing into a huge buffer is refused.
    if (!rle && rowBytes * static_cast<uint64_t>(hh) > srcSize)
        return nullptr;
    uint8_t* out = TargetPixels(target, w, hh);
    if (!out)
        return nullptr;
    auto rowOut = [&](int64_t fileRow) {
        const int64_t y = h.topDown ? fileRow : hh - 1 - fileRow;
        return out + static_cast<size_t>(y * w * 4);
    };
    if (rle) {
        uint8_t* indices = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(w * hh), 1));
        if (!indices || !DecodeRle(src, srcSize, indices, w, hh, bits == 4)) {
            std::free(indices);
            ReleasePixels(target, out);
            return nullptr;
        }
        for (int64_t r = 0; r < hh; ++r) {
            uint8_t* d = rowOut(r);
            for (int64_t x = 0; x < w; ++x, d += 4)
                std::memcpy(d, palette[indices[r * w + x]], 4);
        }
        std::free(indices);
    } else {
        Field fr, fg, fb, fa;
        if (bits == 16 || bits == 32) {
            const bool fields = h.compression == 3 || h.compression == 6;
            // Without bit fields: 16 bits are 5-5-5, 32 bits are b, g, r, unused.
            // Decision: that unused byte is not read as alpha (many writers leave it 0), so such
            // files are opaque; alpha comes only from an alpha mask.
            fr = MakeField(fields ? h.masks[0] : bits == 16 ? 0x7C00u : 0xFF0000u);
            fg = MakeField(fields ? h.masks[1] : bits == 16 ? 0x03E0u : 0x00FF00u);
            fb = MakeField(fields ? h.masks[2] : bits == 16 ? 0x001Fu : 0x0000FFu);
            fa = MakeField(fields ? h.masks[3] : 0);
        }
        for (int64_t r = 0; r < hh; ++r) {
            const uint8_t* s = src + static_cast<size_t>(r) * rowBytes;
            uint8_t* d = rowOut(r);
            for (int64_t x = 0; x < w; ++x, d += 4) {
                if (bits <= 8) {
                    const uint64_t bit = static_cast<uint64_t>(x) * bits;
                    const uint32_t index = (s[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    std::memcpy(d, palette[index], 4);
                } else if (bits == 24) {
                    const uint8_t* q = s + 3 * x;
                    d[0] = q[2], d[1] = q[1], d[2] = q[0], d[3] = 255;
                } else {
                    const uint32_t v = bits == 16 ? Le16(s + 2 * x) : Le32(s + 4 * x);
                    d[0] = FieldValue(fr, v), d[1] = FieldValue(fg, v), d[2] = FieldValue(fb, v);
                    d[3] = fa.mask ? FieldValue(fa, v) : 255;
                }
            }
        }
    }
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(hh);
    return out;
}

// ---- Writer --------------------------------------------------------------------------------------

namespace {

// 54-byte header of an uncompressed 24-bit bitmap, bottom-up rows.
void BmpHeader24(uint8_t* hd, int32_t width, int32_t height, int32_t xPerMetre, int32_t yPerMetre) noexcept
{
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint64_t imageBytes = static_cast<uint64_t>(rowBytes) * static_cast<uint32_t>(height);
    std::memset(hd, 0, 54);
    hd[0] = 'B', hd[1] = 'M';
    PutLe32(hd + 2, static_cast<uint32_t>(imageBytes + 54 > 0xFFFFFFFFu ? 0 : imageBytes + 54));
    PutLe32(hd + 10, 54);
    PutLe32(hd + 14, 40);
    PutLe32(hd + 18, static_cast<uint32_t>(width));
    PutLe32(hd + 22, static_cast<uint32_t>(height));
    PutLe16(hd + 26, 1);
    PutLe16(hd + 28, 24);
    PutLe32(hd + 34, static_cast<uint32_t>(imageBytes > 0xFFFFFFFFu ? 0 : imageBytes));
    PutLe32(hd + 38, static_cast<uint32_t>(xPerMetre < 0 ? 0 : xPerMetre));
    PutLe32(hd + 42, static_cast<uint32_t>(yPerMetre < 0 ? 0 : yPerMetre));
}

// RGB row -> BGR row padded with zeros to a multiple of 4 bytes.
void BgrRow(const uint8_t* rgb, uint8_t* out, int32_t width) noexcept
{
    for (int32_t x = 0; x < width; ++x, rgb += 3, out += 3)
        out[0] = rgb[2], out[1] = rgb[1], out[2] = rgb[0];
    const int32_t pad = ((width * 3 + 3) & ~3) - width * 3;
    for (int32_t i = 0; i < pad; ++i)
        out[i] = 0;
}

} // namespace

int32_t WriteBMP(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                 int32_t stride, int32_t xResolution, int32_t yResolution, int32_t)
{
    if (!dest || !pixels || bitsPerPixel != 24 || width <= 0 || height <= 0 || width > 0x7FFFFFF ||
        stride < width * 3)
        return 0;
    uint8_t header[54];
    BmpHeader24(header, width, height, xResolution, yResolution);
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    uint8_t* row = static_cast<uint8_t*>(std::malloc(rowBytes));
    bool ok = row && DestWrite(dest, header, 54);
    for (int32_t y = height - 1; ok && y >= 0; --y) {
        BgrRow(pixels + static_cast<size_t>(y) * static_cast<size_t>(stride), row, width);
        ok = DestWrite(dest, row, rowBytes);
    }
    std::free(row);
    return ok ? 1 : 0;
}

bool BMPLineStart(LineWriter* w, double xRes, double yRes) noexcept
{
    if (w->width > 0x7FFFFFF)
        return false;
    const size_t rowBytes = (static_cast<size_t>(w->width) * 3 + 3) & ~size_t{3};
    w->state = std::malloc(rowBytes);
    if (!w->state)
        return false;
    uint8_t header[54];
    // Resolutions past int32 (or not numbers) are stored as the largest value or 0.
    auto field = [](double v) { return v >= 2147483647.0 ? INT32_MAX : v > 0 ? static_cast<int32_t>(v) : 0; };
    BmpHeader24(header, w->width, w->height, field(xRes), field(yRes));
    return DestWrite(w->dest, header, 54);
}

bool BMPLineWrite(LineWriter* w, const uint8_t* row) noexcept
{
    BgrRow(row, static_cast<uint8_t*>(w->state), w->width);
    return DestWrite(w->dest, w->state, (static_cast<size_t>(w->width) * 3 + 3) & ~size_t{3});
}

bool BMPLineFinish(LineWriter* w) noexcept
{
    std::free(w->state);
    w->state = nullptr;
    return !w->dest->failed;
}

uint8_t* DecodeBMP(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept
{
    return DecodeBMPInto(data, size, nullptr, width, height);
}

} // namespace tav::codecs
