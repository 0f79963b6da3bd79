// TIFF through libtiff: reads from memory, writes through an FileDest. The per-file handlers keep
// libtiff from printing; the memory cap makes it refuse absurd strips before allocating them.
#include <tiffio.h>

#include <cstdlib>

#include "codecs/codec_internal.h"
#include "platform/platform.h"

namespace tav::codecs {

namespace {

// Decodes a TIFF's first page from memory to 8-bit RGBA, reports the dimensions of a chosen page,
// and writes RGB or RGBA files. libtiff reaches its bytes through two sets of callbacks, one over
// a memory block and one over the FileDest's open file; neither closes what it works on. Decoding
// reads plain grey and RGB layouts by scanline and leaves the rest to libtiff's RGBA reader. The
// row writer keeps its state in the LineWriter and needs start, rows in ascending order, then
// finish, which also cleans up after a failed start.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The caller owns both this struct and the data, and they must outlive the TIFF opened on them.
// position never exceeds size; MemRead and MemSeek both keep to that.
struct TiffMemory {
    const uint8_t* data;
    toff_t size;
    toff_t position;
};

tmsize_t MemRead(thandle_t h, void* out, tmsize_t n)
{
    auto* m = static_cast<TiffMemory*>(h);
    if (n < 0)
        return -1;
    const toff_t left = m->size - m->position;
    // Near the end the read is cut short: with size 100 and position 90, a request for 20 copies
    // 10 and returns 10. libtiff compares the count with what it asked for and reports the error
    // itself.
    const toff_t take = static_cast<toff_t>(n) < left ? static_cast<toff_t>(n) : left;
    std::memcpy(out, m->data + m->position, take);
    m->position += take;
    return static_cast<tmsize_t>(take);
}
tmsize_t MemWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t MemSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<TiffMemory*>(h);
    const toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position : m->size;
    // off is unsigned, so a negative offset arrives as a huge value and is refused by the first
    // test. That test also keeps base + off from wrapping. With size 100, seeking to 100 from the
    // start is accepted and 101 is not.
    if (off > m->size || base + off > m->size)
        return static_cast<toff_t>(-1);
    m->position = base + off;
    return m->position;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<TiffMemory*>(h)->size; }
// 0 means the data cannot be mapped, so libtiff uses the read and seek callbacks.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

TIFF* OpenMemory(TiffMemory* m)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    // The handler's result of 1 tells libtiff that the message is dealt with; 0 would pass it on
    // to the global handlers, which may print.
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
    // 256 MiB for any single allocation.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 256 << 20);
    // The m in the mode turns memory mapping off. Opening also reads the first directory, so its
    // tags can be queried at once.
    TIFF* tif = TIFFClientOpenExt("memory", "rm", m, MemRead, MemWrite, MemSeek, MemClose, MemSize, NoMap,
                                  NoUnmap, options);
    // libtiff has taken over the settings by now, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    return tif;
}

// Writing: libtiff seeks back to patch directory offsets, so the destination file is used directly.
tmsize_t FileRead(thandle_t h, void* out, tmsize_t n)
{
    auto* d = static_cast<FileDest*>(h);
    return static_cast<tmsize_t>(std::fread(out, 1, static_cast<size_t>(n), d->file));
}
tmsize_t FileWrite(thandle_t h, void* bytes, tmsize_t n)
{
    // libtiff expects a byte count, so DestWrite's yes or no becomes all n bytes or -1.
    return DestWrite(static_cast<FileDest*>(h), bytes, static_cast<size_t>(n)) ? n : -1;
}
toff_t FileSeek(thandle_t h, toff_t off, int whence)
{
    auto* d = static_cast<FileDest*>(h);
    // Positions count from the start of the file, as do the offsets stored in a TIFF, so the TIFF
    // has to begin at byte 0 of the destination.
    if (fseeko(d->file, static_cast<off_t>(off), whence) != 0)
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(ftello(d->file));
}
// The FILE stays open after TIFFClose, since it belongs to the FileDest.
int FileClose(thandle_t) { return 0; }
toff_t FileSize(thandle_t h)
{
    auto* d = static_cast<FileDest*>(h);
    // The size is found by seeking to the end, so the old position must be put back or libtiff's
    // next read or write would land there.
    const off_t here = ftello(d->file);
    fseeko(d->file, 0, SEEK_END);
    const off_t end = ftello(d->file);
    fseeko(d->file, here, SEEK_SET);
    return static_cast<toff_t>(end);
}

TIFF* OpenDest(FileDest* dest)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
    TIFF* tif = TIFFClientOpenExt("dest", "wm", dest, FileRead, FileWrite, FileSeek, FileClose, FileSize, NoMap,
                                  NoUnmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// Tags of an 8-bit RGB / RGBA image; 4 samples carry unassociated alpha. Resolution unit 2 = inch,
// 3 = centimetre. Decision: LZW with the horizontal predictor, rows in strips of about 64 KiB.
bool SetWriteTags(TIFF* tif, int32_t width, int32_t height, int32_t bits, double xRes, double yRes, int32_t unit)
{
    const uint16_t samples = bits == 32 ? 4 : 3;
    // The order matters: the predictor tag exists only once LZW has been selected, and the default
    // strip size is worked out from the width, samples and bits already set.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) && TIFFSetField(tif, TIFFTAG_PREDICTOR, 2) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    // Marks the fourth sample as alpha that is not premultiplied. Without it a reader sees only an
    // extra sample of unknown meaning, and DecodeTIFFInto would not take its direct route.
    if (samples == 4) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        ok = ok && TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // A resolution is written only when both axes have one. Units other than 2 and 3 are stored as
    // no unit.
    if (xRes > 0 && yRes > 0) {
        ok = ok && TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(xRes)) &&
             TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(yRes)) &&
             TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT,
                          unit == 2 ? RESUNIT_INCH : unit == 3 ? RESUNIT_CENTIMETER : RESUNIT_NONE);
    }
    return ok;
}

} // namespace

bool TIFFDims(const uint8_t* data, size_t size, int32_t page, ImageDims* dims) noexcept
{
    TiffMemory m{data, size, 0};
    TIFF* tif = OpenMemory(&m);
    if (!tif)
        return false;
    // Pages count from 0. A negative one is refused before the cast to an unsigned type could turn
    // it into a large page number.
    bool ok = page >= 0 && TIFFSetDirectory(tif, static_cast<tdir_t>(page));
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, samples = 0, unit = RESUNIT_INCH;
    float xr = 0, yr = 0;
    if (ok) {
        ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        // The defaulted getter supplies the standard's value for a missing tag, such as 1 bit, 1
        // sample or inches.
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr))
            xr = 0;
        // A file with only a horizontal resolution of 300 is reported as 300 x 300.
        if (!TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr))
            yr = xr;
    }
    TIFFClose(tif);
    if (!ok || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    dims->width = static_cast<int32_t>(w);
    dims->height = static_cast<int32_t>(h);
    // 16 bits x 4 samples give 64. The product of two 16-bit values fits in 32 unsigned bits, and
    // the mask keeps it from turning negative.
    dims->bitsPerPixel = static_cast<int32_t>((static_cast<uint32_t>(bits) * samples) & 0x7FFFFFFF);
    dims->xResolution = xr;
    dims->yResolution = yr;
    dims->unit = unit;
    return true;
}

uint8_t* DecodeTIFFInto(const uint8_t* data, size_t size, const DecodeTarget* target, int32_t* width, int32_t* height) noexcept
{
    TiffMemory m{data, size, 0};
    TIFF* tif = OpenMemory(&m);
    if (!tif)
        return nullptr;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, extraCount = 0;
    uint16_t* extra = nullptr;
    uint8_t* pixels = nullptr;
    uint8_t* line = nullptr;
    // The size is checked before TargetPixels is asked for memory.
    bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) &&
              SaneSize(w, h);
    if (ok) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        // extra points into memory owned by libtiff: it must not be freed here and is gone after
        // TIFFClose.
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
        if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
            photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        pixels = TargetPixels(target, w, h);
        ok = pixels != nullptr;
    }
    // Only the first extra sample counts as alpha, and only if it is tagged as such.
    const bool alpha = extraCount > 0 && extra &&
                       (extra[0] == EXTRASAMPLE_UNASSALPHA || extra[0] == EXTRASAMPLE_ASSOCALPHA);
    const bool unassociated = alpha && extra[0] == EXTRASAMPLE_UNASSALPHA;
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    // The direct route takes untiled 8- or 16-bit grey or RGB, with either no extra sample or one
    // unassociated alpha. Premultiplied alpha, palettes, tiles, CMYK and 1-bit images go to the
    // RGBA reader.
    const bool direct = ok && (bits == 8 || bits == 16) && (separate || planar == PLANARCONFIG_CONTIG) &&
                        !TIFFIsTiled(tif) &&
                        ((photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4)) ||
                         (photometric == PHOTOMETRIC_MINISBLACK && (samples == 1 || samples == 2))) &&
                        (samples == 1 || samples == 3 || unassociated);
    if (direct) {
        // 8- or 16-bit samples read row by row (plane by plane when the planes are separate):
        // alpha stays exactly as stored. 16-bit samples (host order from libtiff) become
        // (v x 255 + 32767) / 65535.
        const tmsize_t lineBytes = TIFFScanlineSize(tif);
        const int32_t perRow = separate ? 1 : samples; // samples in one scanline
        // scatter and the 16-bit narrowing read this many bytes, so a shorter scanline is refused.
        // For 100 pixels of 16-bit RGB that is 100 x 3 x 2 = 600.
        ok = lineBytes >= static_cast<tmsize_t>(w) * perRow * (bits / 8);
        line = ok ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(lineBytes))) : nullptr;
        ok = line != nullptr;
        // Rows that are already RGBA go straight into the picture.
        const bool straight = !separate && bits == 8 && samples == 4 && lineBytes == static_cast<tmsize_t>(w) * 4;
        // Channel c of the picture from sample s: grey fills red, green and blue.
        auto scatter = [&](const uint8_t* src, uint8_t* d, int32_t firstSample, int32_t count) {
            // A grey-alpha pair 200, 128 becomes 200, 200, 200, 128. With separate planes count is
            // 1 and firstSample is the plane, so the third pass of an RGB file fills only the blue
            // bytes.
            for (uint32_t x = 0; x < w; ++x, d += 4, src += count)
                for (int32_t k = 0; k < count; ++k) {
                    const int32_t sample = firstSample + k;
                    if (samples >= 3)
                        d[sample] = src[k];
                    else if (sample == 0)
                        d[0] = d[1] = d[2] = src[k];
                    else
                        d[3] = src[k];
                }
        };
        // Planes form the outer loop so that each is read from top to bottom. Switching planes on
        // every row would make libtiff decode compressed strips again and again.
        const int32_t passes = separate ? samples : 1;
        for (int32_t pass = 0; ok && pass < passes; ++pass)
            for (uint32_t y = 0; ok && y < h; ++y) {
                uint8_t* d = pixels + static_cast<size_t>(y) * w * 4;
                if (straight) {
                    ok = TIFFReadScanline(tif, d, y, 0) >= 0;
                    continue;
                }
                // libtiff ignores the sample argument when the samples are interleaved.
                ok = TIFFReadScanline(tif, line, y, static_cast<uint16_t>(pass)) >= 0;
                if (bits == 16) {
                    // Narrow in place to 8 bits (each byte written is behind the ones still to read).
                    const auto* wide = reinterpret_cast<const uint16_t*>(line);
                    const size_t count = static_cast<size_t>(w) * perRow;
                    // Rounds to nearest: 65535 gives 255, and 32768 gives (8355840 + 32767) /
                    // 65535 = 128. The largest intermediate value, 16744192, fits easily in 32
                    // bits.
                    for (size_t i = 0; i < count; ++i)
                        line[i] = static_cast<uint8_t>((wide[i] * 255u + 32767u) / 65535u);
                }
                // Without an alpha sample nothing else writes the fourth byte, so it is made
                // opaque once, in the first pass.
                if (pass == 0 && (samples == 1 || samples == 3))
                    for (uint32_t x = 0; x < w; ++x)
                        d[4 * x + 3] = 255;
                scatter(line, d, separate ? pass : 0, perRow);
            }
    } else if (ok) {
        // Every other layout through libtiff's RGBA reader, which hands alpha back premultiplied;
        // it is divided back out here.
        char message[1024];
        // The orientation argument puts the top row first. The final 0 lets libtiff carry on past
        // a decoding error instead of stopping at it.
        ok = TIFFRGBAImageOK(tif, message) &&
             TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<uint32_t*>(pixels), ORIENTATION_TOPLEFT, 0);
        const size_t n = static_cast<size_t>(w) * h;
        for (size_t i = 0; ok && i < n; ++i) {
            uint8_t* p = pixels + 4 * i;
            // The packed pixel occupies the same four bytes as p, so it is read whole before they
            // are overwritten. Taking it apart with libtiff's macros gives r, g, b, a on either
            // byte order.
            const uint32_t v = reinterpret_cast<uint32_t*>(pixels)[i];
            p[0] = static_cast<uint8_t>(TIFFGetR(v));
            p[1] = static_cast<uint8_t>(TIFFGetG(v));
            p[2] = static_cast<uint8_t>(TIFFGetB(v));
            p[3] = static_cast<uint8_t>(TIFFGetA(v));
            // Zero alpha would divide by zero, and 255 needs no change.
            if (alpha && p[3] && p[3] < 255)
                for (int c = 0; c < 3; ++c) {
                    // A stored 64 at alpha 128 gives 16320 / 128 = 127. A colour larger than its
                    // alpha, such as 200 at alpha 100, would give 510 and is capped at 255.
                    const uint32_t u = p[c] * 255u / p[3];
                    p[c] = static_cast<uint8_t>(u > 255 ? 255 : u);
                }
        }
    }
    // line is null on the RGBA route, which free accepts.
    std::free(line);
    TIFFClose(tif);
    if (!ok) {
        ReleasePixels(target, pixels);
        return nullptr;
    }
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return pixels;
}

int32_t WriteTIFF(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                  int32_t xResolution, int32_t yResolution, int32_t unit)
{
    // SetWriteTags treats any depth but 32 as three samples, so other depths are turned away here.
    if (!dest || !pixels || width <= 0 || height <= 0 || (bitsPerPixel != 32 && bitsPerPixel != 24))
        return 0;
    return WriteEveryLine(InitWriteTIFFLines(dest, width, height, bitsPerPixel, xResolution, yResolution, unit), pixels, width, height, bitsPerPixel / 8);
}

// ---- Row writer ----------------------------------------------------------------------------------

namespace {
struct TiffLines {
    TIFF* tif;
    uint8_t* copy; // the predictor rewrites the row it is given, so each row goes through this copy
};
} // namespace

bool TIFFLineStart(LineWriter* w, double xRes, double yRes, int32_t unit) noexcept
{
    auto* s = static_cast<TiffLines*>(std::calloc(1, sizeof(TiffLines)));
    if (!s)
        return false;
    // Set before the allocations that follow, so TIFFLineFinish can release a partly built state;
    // calloc has left tif and copy null until then.
    w->state = s;
    s->copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w->width) * (w->bitsPerPixel / 8)));
    s->tif = s->copy ? OpenDest(w->dest) : nullptr;
    return s->tif && SetWriteTags(s->tif, w->width, w->height, w->bitsPerPixel, xRes, yRes, unit);
}

bool TIFFLineWrite(LineWriter* w, const uint8_t* row) noexcept
{
    auto* s = static_cast<TiffLines*>(w->state);
    std::memcpy(s->copy, row, static_cast<size_t>(w->width) * (w->bitsPerPixel / 8));
    // rowsWritten serves as the index of this row, so it must still be 0 for the first row and
    // grow only after a row is written.
    return TIFFWriteScanline(s->tif, s->copy, static_cast<uint32_t>(w->rowsWritten), 0) == 1;
}

bool TIFFLineFinish(LineWriter* w) noexcept
{
    auto* s = static_cast<TiffLines*>(w->state);
    if (!s)
        return false;
    bool ok = false;
    if (s->tif) {
        // Flushing here writes the pending strip and the directory while the result can still be
        // checked, since TIFFClose returns nothing.
        ok = !w->failed && w->rowsWritten == w->height && TIFFFlush(s->tif);
        // Called after a failure too, as it frees libtiff's memory. It may still write, so the
        // destination must be open at this point.
        TIFFClose(s->tif);
    }
    std::free(s->copy);
    std::free(s);
    w->state = nullptr;
    // The destination's flag is read last so that the close is covered as well.
    return ok && !w->dest->failed;
}

uint8_t* DecodeTIFF(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept
{
    return DecodeTIFFInto(data, size, nullptr, width, height);
}

} // namespace tav::codecs
