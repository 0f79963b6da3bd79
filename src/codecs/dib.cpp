/*
 * Converts between RGBA pixels and in-memory DIB blocks (header, optional masks or palette, then
 * pixels, with no file header in front), and turns packed 8-bit-per-channel images by an angle.
 * Reading goes through Parse, which checks a block against its byte count and fills a DibLayout;
 * the size queries and DIBToRGBA touch pixels or report sizes only after it succeeds. Writing
 * relies on DIBBytes for the room needed. Rotation is separate: GetRotatedPixelSize gives a
 * destination size that RotateImage can then fill. Nothing here allocates or keeps state, so
 * buffers belong to the caller, and failure is reported as 0.
 */
#include "codecs/dib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tav::codecs {

namespace {

constexpr size_t kHeaderBytes = 40;
// Caps a parsed picture at 2^28 pixels, so 16384 x 16384 just passes and its RGBA form takes 2^30
// bytes.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

// The top byte is widened to unsigned before its shift, because a value of 128 or more shifted by
// 24 would not fit a signed int.
uint32_t Read32(const uint8_t* p) noexcept { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) noexcept { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) noexcept
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Parsed header of a DIB block, checked against the block's size.
struct DibLayout {
    int32_t width = 0, height = 0;
    bool topDown = false;
    int32_t bits = 0;
    // Offsets count from the start of the block; paletteEntries stays 0 above 8 bits per pixel.
    size_t paletteOffset = 0, paletteEntries = 0, pixelOffset = 0, rowBytes = 0;
    // Red, green, blue. The defaults describe 32-bit pixels stored as b, g, r, x and hold unless
    // the header asks for bit fields.
    uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
};

// On false, d may be partly filled and must not be used.
bool Parse(const uint8_t* dib, size_t bytes, DibLayout& d) noexcept
{
    if (!dib || bytes < kHeaderBytes)
        return false;
    const uint32_t headerSize = Read32(dib);
    if (headerSize < kHeaderBytes || headerSize > bytes)
        return false;
    const int32_t width = static_cast<int32_t>(Read32(dib + 4));
    const int32_t height = static_cast<int32_t>(Read32(dib + 8));
    const uint16_t bits = Read16(dib + 14);
    const uint32_t compression = Read32(dib + 16);
    uint32_t used = Read32(dib + 32);
    // INT32_MIN is refused because negating it below would overflow.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return false;
    d.width = width;
    d.topDown = height < 0;
    d.height = height < 0 ? -height : height;
    if (int64_t{d.width} * d.height > kMaxPixels)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    if (!(compression == 0 || (compression == 3 && bits == 32)))
        return false;
    d.bits = bits;
    size_t offset = headerSize;
    if (compression == 3) {
        // A plain 40-byte header has its masks after it, which pushes the pixels 12 bytes further;
        // longer headers hold them inside, at the same offset 40, so nothing is added.
        if (headerSize == kHeaderBytes) {
            if (bytes < offset + 12)
                return false;
            for (int i = 0; i < 3; ++i)
                d.masks[i] = Read32(dib + offset + 4 * i);
            offset += 12;
        } else {
            for (int i = 0; i < 3; ++i)
                d.masks[i] = Read32(dib + kHeaderBytes + 4 * i);
        }
    }
    if (bits <= 8) {
        // A count of 0 means the full palette, and a larger count is cut to it: 4-bit pixels have
        // at most 16 entries, taking 64 bytes.
        if (used == 0 || used > (1u << bits))
            used = 1u << bits;
        d.paletteOffset = offset;
        d.paletteEntries = used;
        offset += used * 4;
    }
    d.pixelOffset = offset;
    // Rows are rounded up to 32 bits: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes.
    d.rowBytes = ((static_cast<size_t>(d.width) * bits + 31) / 32) * 4;
    // The offset is tested first so that bytes - offset cannot wrap round. The last row must be
    // present with its padding too.
    return offset <= bytes && d.rowBytes * static_cast<size_t>(d.height) <= bytes - offset;
}

// Scales a channel to 0..255 by its largest value, rounding down: 16 under a 5-bit mask gives 16 *
// 255 / 31 = 131, while an 8-bit channel is unchanged.
inline uint8_t MaskedByte(uint32_t value, uint32_t mask) noexcept
{
    // Without this exit the search for the lowest set bit would never find one.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1u))
        ++shift;
    // 64 bits keep v * 255 from overflowing under wide masks.
    const uint64_t v = (value & mask) >> shift, top = mask >> shift;
    return static_cast<uint8_t>(v * 255 / top);
}

} // namespace

size_t DIBBytes(int32_t width, int32_t height) noexcept
{
    if (width <= 0 || height <= 0)
        return 0;
    return kHeaderBytes + static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

int32_t RGBAToDIB(const uint8_t* rgba, int32_t width, int32_t height, uint8_t* dib, size_t dibBytes)
{
    if (!rgba || !dib || width <= 0 || height <= 0 || dibBytes < DIBBytes(width, height))
        return 0;
    // Fields not set below stay 0, which includes compression 0 (plain pixels) and a palette count
    // of 0.
    std::memset(dib, 0, kHeaderBytes);
    Put32(dib, kHeaderBytes);
    Put32(dib + 4, static_cast<uint32_t>(width));
    Put32(dib + 8, static_cast<uint32_t>(height));
    Put16(dib + 12, 1);
    Put16(dib + 14, 32);
    Put32(dib + 20, static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4);
    uint8_t* bits = dib + kHeaderBytes;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = rgba + static_cast<size_t>(y) * width * 4;
        // The positive height in the header means bottom row first, so with height 3 input row 0
        // lands in row 2. Four-byte pixels need no row padding.
        uint8_t* out = bits + static_cast<size_t>(height - 1 - y) * width * 4;
        for (int32_t x = 0; x < width; ++x) {
            out[4 * x + 0] = in[4 * x + 2];
            out[4 * x + 1] = in[4 * x + 1];
            out[4 * x + 2] = in[4 * x + 0];
            out[4 * x + 3] = in[4 * x + 3];
        }
    }
    return 1;
}

int32_t DIBWidth(const uint8_t* dib, size_t bytes) noexcept
{
    DibLayout d;
    return Parse(dib, bytes, d) ? d.width : 0;
}

int32_t DIBHeight(const uint8_t* dib, size_t bytes) noexcept
{
    DibLayout d;
    // Positive for top-down blocks as well; the row order is not reported.
    return Parse(dib, bytes, d) ? d.height : 0;
}

// The caller must provide width * height * 4 bytes at rgba, as no size is passed to check. The low
// 8 bits of alpha go into every pixel; a fourth byte stored in the block is not used as alpha.
int32_t DIBToRGBA(const uint8_t* dib, size_t bytes, uint8_t* rgba, int32_t alpha)
{
    DibLayout d;
    if (!rgba || !Parse(dib, bytes, d))
        return 0;
    const uint8_t* palette = dib + d.paletteOffset;
    for (int32_t y = 0; y < d.height; ++y) {
        const uint8_t* row = dib + d.pixelOffset + d.rowBytes * static_cast<size_t>(d.topDown ? y : d.height - 1 - y);
        uint8_t* out = rgba + static_cast<size_t>(y) * d.width * 4;
        for (int32_t x = 0; x < d.width; ++x, out += 4) {
            if (d.bits == 24 || d.bits == 32) {
                const uint8_t* p = row + static_cast<size_t>(x) * (d.bits / 8);
                if (d.bits == 32) {
                    const uint32_t v = Read32(p);
                    out[0] = MaskedByte(v, d.masks[0]);
                    out[1] = MaskedByte(v, d.masks[1]);
                    out[2] = MaskedByte(v, d.masks[2]);
                } else {
                    out[0] = p[2];
                    out[1] = p[1];
                    out[2] = p[0];
                }
            } else {
                const size_t bit = static_cast<size_t>(x) * d.bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12,
                // so byte 1 is shifted by 0 and its low half is taken.
                const uint32_t index = (row[bit / 8] >> (8 - d.bits - bit % 8)) & ((1u << d.bits) - 1);
                // A palette may be shorter than the index range; indices past its end become
                // black.
                if (index < d.paletteEntries) {
                    const uint8_t* entry = palette + 4 * index;
                    out[0] = entry[2];
                    out[1] = entry[1];
                    out[2] = entry[0];
                } else {
                    out[0] = out[1] = out[2] = 0;
                }
            }
            out[3] = static_cast<uint8_t>(alpha);
        }
    }
    return 1;
}

int32_t GetRotatedPixelSize(int32_t width, int32_t height, double radians, int32_t* outWidth,
                            int32_t* outHeight) noexcept
{
    if (width <= 0 || height <= 0 || !outWidth || !outHeight || !std::isfinite(radians))
        return 0;
    // Absolute values make the bounding box right in all four quadrants: 100 x 50 turned by 45
    // degrees needs 106.07 each way, so 107 x 107.
    const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
    // A hair of tolerance keeps quarter turns exact (cos(pi / 2) is not exactly 0 in doubles).
    const double w = width * c + height * s, h = width * s + height * c;
    *outWidth = std::max(1, static_cast<int32_t>(std::ceil(w - 1e-6)));
    *outHeight = std::max(1, static_cast<int32_t>(std::ceil(h - 1e-6)));
    return 1;
}

// Quality 2 blends four source pixels; other values take the nearest. With rows running top to
// bottom, positive angles turn clockwise. The buffers must not overlap, since source pixels are
// still read after destination pixels are written.
int32_t RotateImage(const uint8_t* src, int32_t width, int32_t height, int32_t bpp, int32_t srcStride,
                    uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride, double radians,
                    int32_t quality)
{
    if (!src || !dst || width <= 0 || height <= 0 || dstWidth <= 0 || dstHeight <= 0 || bpp < 1 || bpp > 4 ||
        srcStride < width * bpp || dstStride < dstWidth * bpp || !std::isfinite(radians))
        return 0;
    // Each destination pixel centre is turned back by the angle into the source.
    const double c = std::cos(radians), s = std::sin(radians);
    // The two centres are matched, so a destination of another size crops or adds a border evenly
    // instead of scaling.
    const double scx = width / 2.0, scy = height / 2.0, dcx = dstWidth / 2.0, dcy = dstHeight / 2.0;
    for (int32_t y = 0; y < dstHeight; ++y) {
        uint8_t* out = dst + static_cast<size_t>(y) * dstStride;
        for (int32_t x = 0; x < dstWidth; ++x, out += bpp) {
            const double dx = x + 0.5 - dcx, dy = y + 0.5 - dcy;
            // Pixel centres lie at index + 0.5, so the final - 0.5 returns to index units: at
            // angle 0 with equal sizes, sx is x.
            const double sx = c * dx + s * dy + scx - 0.5, sy = -s * dx + c * dy + scy - 0.5;
            if (quality == 2) {
                // Floor, not truncation: sx = -0.5 must give x0 = -1 and fx = 0.5, so that column
                // 0 gets half the weight.
                const int32_t x0 = static_cast<int32_t>(std::floor(sx)), y0 = static_cast<int32_t>(std::floor(sy));
                const double fx = sx - x0, fy = sy - y0;
                double sum[4] = {0, 0, 0, 0};
                for (int32_t j = 0; j < 2; ++j)
                    for (int32_t i = 0; i < 2; ++i) {
                        const int32_t px = x0 + i, py = y0 + j;
                        // Neighbours outside add nothing and the weights are not rescaled, so
                        // edges fade towards 0.
                        if (px < 0 || py < 0 || px >= width || py >= height)
                            continue;
                        const double w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
                        const uint8_t* p = src + static_cast<size_t>(py) * srcStride + static_cast<size_t>(px) * bpp;
                        for (int32_t ch = 0; ch < bpp; ++ch)
                            sum[ch] += w * p[ch];
                    }
                // Adding 0.5 rounds to nearest; the clamp brings a full 255.5 back to 255.
                for (int32_t ch = 0; ch < bpp; ++ch)
                    out[ch] = static_cast<uint8_t>(std::clamp(sum[ch] + 0.5, 0.0, 255.0));
            } else {
                const int32_t px = static_cast<int32_t>(std::floor(sx + 0.5)), py = static_cast<int32_t>(std::floor(sy + 0.5));
                if (px < 0 || py < 0 || px >= width || py >= height) {
                    // Outside the source all channels become 0, including a fourth one.
                    std::memset(out, 0, static_cast<size_t>(bpp));
                    continue;
                }
                std::memcpy(out, src + static_cast<size_t>(py) * srcStride + static_cast<size_t>(px) * bpp,
                            static_cast<size_t>(bpp));
            }
        }
    }
    return 1;
}

} // namespace tav::codecs
