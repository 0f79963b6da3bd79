// GIF through giflib 5: the first frame read record by record (so no frame is allocated before
// its size is checked), and 8-bit writing with a 256-entry palette.
#include <gif_lib.h>

#include <cstdlib>

#include "codecs/codec_internal.h"
#include "platform/platform.h"

namespace tav::codecs {

namespace {

// A read cursor over the caller's bytes, handed to giflib as UserData. GifRead keeps position at
// or below size, and the struct must outlive the giflib handle that points to it.
struct GifMemory {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int GifRead(GifFileType* gif, GifByteType* out, int n)
{
    auto* m = static_cast<GifMemory*>(gif->UserData);
    if (n < 0)
        return 0;
    const size_t left = m->size - m->position;
    // A request past the end is cut short: with 10 bytes left and n = 16, 10 are copied and 10
    // returned. giflib takes a count below the one asked for as a read error, so truncated data
    // ends the decode.
    const size_t take = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
    std::memcpy(out, m->data + m->position, take);
    m->position += take;
    return static_cast<int>(take);
}

int GifWrite(GifFileType* gif, const GifByteType* bytes, int n)
{
    return DestWrite(static_cast<FileDest*>(gif->UserData), bytes, static_cast<size_t>(n)) ? n : 0;
}

} // namespace

// Returns RGBA32 pixels the caller releases with platform::GlobalFree, or null. The sizes are
// stored on success only. Once the handle is open, each failure leaves the record loop with ok
// still false, so the cleanup below it runs on every path.
uint8_t* DecodeGIF(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept
{
    GifMemory m{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&m, GifRead, &error);
    if (!gif)
        return nullptr;
    uint8_t* out = nullptr;
    uint8_t* line = nullptr;
    // -1 matches no palette index, so nothing is skipped until a graphic control block names one.
    int transparent = -1;
    bool done = false, ok = false;
    int64_t sw = gif->SWidth, sh = gif->SHeight;
    while (!done) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                break;
            // Graphic control: flags bit 0 = a transparent index follows at byte 4.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
                transparent = ext[4];
            // The sub-blocks have to be read to their end, where ext becomes null, before giflib
            // can find the next record.
            while (ext)
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    break;
            // The break above leaves only the draining loop. A block still set here means the read
            // failed, so the record loop stops too.
            if (ext)
                break;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                break;
            const GifImageDesc& d = gif->Image;
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            // Without a usable screen size the frame's far edge serves: Left 10 and Width 50 give
            // a screen 60 wide.
            if (sw <= 0 || sh <= 0)
                sw = d.Left + d.Width, sh = d.Top + d.Height;
            if (!map || !SaneSize(sw, sh) || !SaneSize(d.Width, d.Height) || d.Left < 0 || d.Top < 0)
                break;
            // Decision: the picture is the logical screen, transparent where the first frame leaves it.
            out = AllocPixels(sw, sh, 4);
            line = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(d.Width)));
            if (!out || !line)
                break;
            std::memset(out, 0, static_cast<size_t>(sw * sh * 4));
            // Interlaced rows arrive in four passes. For a height of 10 these are rows 0 and 8,
            // then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
            static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            const int passes = d.Interlace ? 4 : 1;
            bool rows = true;
            for (int pass = 0; rows && pass < passes; ++pass)
                for (int y = d.Interlace ? kStart[pass] : 0; rows && y < d.Height; y += d.Interlace ? kStep[pass] : 1) {
                    if (DGifGetLine(gif, line, d.Width) == GIF_ERROR) {
                        rows = false;
                        break;
                    }
                    const int64_t oy = d.Top + static_cast<int64_t>(y);
                    // A row below the screen is dropped only after it was read, because the
                    // compressed rows can only be read in sequence.
                    if (oy >= sh)
                        continue;
                    for (int x = 0; x < d.Width; ++x) {
                        const int64_t ox = d.Left + static_cast<int64_t>(x);
                        // Pixels skipped here keep the zeros set above, so they stay transparent.
                        // The ColorCount test also keeps the lookup inside the colour table.
                        if (ox >= sw || line[x] == transparent || line[x] >= map->ColorCount)
                            continue;
                        uint8_t* p = out + static_cast<size_t>((oy * sw + ox) * 4);
                        const GifColorType& c = map->Colors[line[x]];
                        p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
                    }
                }
            ok = rows;
            done = true;
        } else {
            done = true; // TERMINATE_RECORD_TYPE before any frame
        }
    }
    std::free(line);
    DGifCloseFile(gif, &error);
    if (!ok) {
        platform::GlobalFree(out);
        return nullptr;
    }
    *width = static_cast<int32_t>(sw);
    *height = static_cast<int32_t>(sh);
    return out;
}

int32_t Write8BitToGIF(FileDest* dest, const uint8_t* indices, int32_t width, int32_t height,
                       int32_t transparentIndex, int32_t bits, const uint8_t* palette)
{
    // GIF stores sizes in 16 bits, hence the limit of 65535.
    if (!dest || !indices || !palette || width <= 0 || height <= 0 || width > 65535 || height > 65535 || bits < 1 ||
        bits > 8)
        return 0;
    // The palette is always written with 256 entries; those past 2^bits are black.
    GifColorType colours[256] = {};
    // With bits = 4, 16 entries (48 palette bytes) are read.
    const int given = 1 << bits;
    for (int i = 0; i < given; ++i)
        colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    if (!map)
        return 0;
    int error = 0;
    GifFileType* gif = EGifOpen(dest, GifWrite, &error);
    bool ok = gif != nullptr;
    if (ok) {
        // The version goes first because EGifPutScreenDesc writes the signature; the graphic
        // control extension belongs to GIF89a.
        EGifSetGifVersion(gif, transparentIndex >= 0);
        ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR;
        if (ok && transparentIndex >= 0 && transparentIndex < 256) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
            gcb.TransparentColor = transparentIndex;
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_ERROR;
        }
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
        for (int32_t y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(indices + static_cast<size_t>(y) * width), width) !=
                 GIF_ERROR;
        // Closing writes the trailer and frees the handle, so it runs after a failure too, and its
        // own error makes the result 0.
        if (EGifCloseFile(gif, &error) == GIF_ERROR)
            ok = false;
    }
    // giflib copied the map for the screen descriptor, so this one is released on every path.
    GifFreeMapObject(map);
    return ok ? 1 : 0;
}

} // namespace tav::codecs
