// PSD and TGA pixels through stb_image (the system's build of it; its implementation lives in the
// library we link). stb_image trusts its input more than we do, so the header is checked first.
// Decision: a PSD's merged image with transparency is taken as matted against white, the way its
// main writer stores it (stb_image divides the matte out); a PSD's own layers are not read.
#include <stb_image.h>

#include <climits>

#include "codecs/codec_internal.h"
#include "platform/platform.h"

namespace tav::codecs {

namespace {

// stb_image reads zeros past the end of its data, so a cut-off file would decode as a picture.
// These checks make sure the pixel data is all there first.
//
// TGA: 18-byte header, id, colour map (entries x entry bits), then pixels; types 9-11 are
// run-length packets: a byte with the top bit set repeats the next pixel (low 7 bits + 1) times,
// otherwise (low 7 bits + 1) literal pixels follow.
bool TgaComplete(const uint8_t* p, size_t n) noexcept
{
    const uint64_t mapBytes = p[1] ? static_cast<uint64_t>(Le16(p + 5)) * ((p[7] + 7u) / 8) : 0;
    const uint64_t pixels = static_cast<uint64_t>(Le16(p + 12)) * Le16(p + 14);
    const uint64_t bytesPerPixel = (p[16] + 7u) / 8;
    uint64_t at = 18 + p[0] + mapBytes;
    if (at > n || bytesPerPixel == 0)
        return false;
    if (p[2] < 9)
        return pixels * bytesPerPixel <= n - at;
    for (uint64_t done = 0; done < pixels;) {
        if (at >= n)
            return false;
        const uint8_t head = p[at++];
        const uint64_t count = (head & 0x7Fu) + 1;
        const uint64_t bytes = head & 0x80 ? bytesPerPixel : count * bytesPerPixel;
        if (bytes > n - at)
            return false;
        at += bytes;
        done += count;
    }
    return true;
}

// PSD: after the header and three length-prefixed sections, compression 0 stores channels x
// width x height bytes; compression 1 stores a u16 byte count per row of every channel and then
// those rows.
bool PsdComplete(const uint8_t* p, size_t n) noexcept
{
    if (n < 26)
        return false;
    const uint64_t channels = Be16(p + 12), height = Be32(p + 14), width = Be32(p + 18);
    uint64_t at = 26;
    for (int section = 0; section < 3; ++section) {
        if (at + 4 > n)
            return false;
        at += 4 + static_cast<uint64_t>(Be32(p + at));
    }
    if (at + 2 > n)
        return false;
    const uint16_t compression = Be16(p + at);
    at += 2;
    const uint64_t planes = channels < 4 ? channels : 4; // stb reads at most four
    if (compression == 0)
        return planes * width * height <= n - at;
    if (compression != 1)
        return false;
    const uint64_t rows = channels * height;
    if (rows * 2 > n - at)
        return false;
    uint64_t total = 0;
    for (uint64_t r = 0; r < rows; ++r)
        total += Be16(p + at + 2 * r);
    return total <= n - at - rows * 2;
}

} // namespace

uint8_t* DecodeStb(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept
{
    if (!data || size < 18 || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    const bool psd = std::memcmp(data, "8BPS", 4) == 0;
    if (psd ? !PsdComplete(data, size) : !TgaComplete(data, size))
        return nullptr;
    const int length = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels) || !SaneSize(w, h))
        return nullptr;
    int gw = 0, gh = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &gw, &gh, &channels, 4);
    if (!pixels)
        return nullptr;
    uint8_t* out = gw == w && gh == h ? AllocPixels(w, h, 4) : nullptr;
    if (out)
        std::memcpy(out, pixels, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    if (out) {
        *width = w;
        *height = h;
    }
    return out;
}

} // namespace tav::codecs
