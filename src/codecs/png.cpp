// PNG through libpng. libpng reports errors by longjmp: every function that calls it keeps only
// plain values across its setjmp (no objects with destructors) and marks what it changes volatile.
#include <png.h>

#include <csetjmp>
#include <cstdlib>

#include "codecs/codec_internal.h"
#include "platform/platform.h"

namespace tav::codecs {

namespace {

// Decodes PNG data held in memory to 8-bit RGBA, reports its dimensions without decoding, and
// writes 8-bit RGB or RGBA PNGs at once or row by row. libpng pulls input through a reader on the
// calling function's stack and pushes output to a FileDest. A failure in a callback or a check
// becomes a png_error, which lands at the running function's setjmp and falls through to its
// cleanup. The row writer keeps its libpng structs in LineWriter::state: start, then one write per
// row from the top, then finish, which also frees a half-built start.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// Never prints: errors jump back to the caller's setjmp, warnings are dropped.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, size_t n)
{
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // position never passes size, so the subtraction cannot wrap, whereas position + n could
    // overflow. With size 100 and position 90, a request for 20 exceeds the 10 left and fails,
    // since libpng has no notion of a short read.
    if (n > r->size - r->position)
        png_error(png, "truncated");
    std::memcpy(out, r->data + r->position, n);
    r->position += n;
}

void PngWrite(png_structp png, png_bytep bytes, size_t n)
{
    if (!DestWrite(static_cast<FileDest*>(png_get_io_ptr(png)), bytes, n))
        png_error(png, "write");
}
// Has to exist although it does nothing: given a null flush function, libpng installs its default
// one, which treats the io pointer as a FILE*.
void PngFlush(png_structp) {}

// libpng's own size limits stay at the format's maximum: our pixel limit (SaneSize) is checked
// right after the header, before anything is allocated. Ancillary chunks are capped.
void LimitPng(png_structp png)
{
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_cache_max(png, 1000);
    // 64 MiB for one chunk's memory, so a small compressed text or profile chunk cannot expand
    // without bound.
    png_set_chunk_malloc_max(png, 64u << 20);
}

} // namespace

// Reads only the chunks before the image data. The depth is the stored one, before any conversion:
// a 4-bit palette image gives 4 x 1 = 4, 16-bit RGBA gives 16 x 4 = 64.
bool PNGDims(const uint8_t* data, size_t size, ImageDims* dims) noexcept
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{data, size, 0};
    volatile bool ok = false;
    // setjmp returns 0 on the direct call and 1 when PngError jumps back, so an error skips the
    // block with ok still false and reaches the destroy call below.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        LimitPng(png);
        png_set_read_fn(png, &reader, PngRead);
        png_read_info(png, info);
        png_uint_32 xr = 0, yr = 0;
        int unit = 0;
        dims->width = static_cast<int32_t>(png_get_image_width(png, info));
        dims->height = static_cast<int32_t>(png_get_image_height(png, info));
        dims->bitsPerPixel = png_get_bit_depth(png, info) * png_get_channels(png, info);
        // Returns 0 when the file has no pHYs chunk. Unit 1 means pixels per metre; 0 means the
        // two values only give the pixel's aspect ratio.
        if (png_get_pHYs(png, info, &xr, &yr, &unit)) {
            dims->xResolution = xr;
            dims->yResolution = yr;
            dims->unit = unit == PNG_RESOLUTION_METER ? 1 : 0;
        } else {
            dims->xResolution = dims->yResolution = 0;
            dims->unit = 0;
        }
        ok = true;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ok;
}

// Returns null on any failure, and then leaves width and height untouched.
uint8_t* DecodePNGInto(const uint8_t* data, size_t size, const DecodeTarget* target, int32_t* width, int32_t* height) noexcept
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{data, size, 0};
    // Both are assigned after setjmp, so without volatile their values would be indeterminate
    // after a jump and the cleanup could free garbage or leak.
    uint8_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    volatile bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        LimitPng(png);
        png_set_read_fn(png, &reader, PngRead);
        png_read_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        if (!SaneSize(w, h))
            png_error(png, "size");
        // Any colour type and depth -> 8-bit RGBA.
        png_set_expand(png);
        // Keeps the high byte of each sample: 0x12FF becomes 0x12.
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        // Adds opaque alpha only where there is none; transparency that png_set_expand has turned
        // into an alpha channel is kept.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        // The returned pass count is not needed, because png_read_image runs the passes itself.
        // Like the conversions above, this must be set before png_read_update_info fixes the row
        // layout.
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        // The row pointers below are w x 4 bytes apart, so a longer row would run into the next
        // one and, on the last row, past the buffer.
        if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
            png_error(png, "layout");
        pixels = TargetPixels(target, w, h);
        rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
        if (!pixels || !rows)
            png_error(png, "memory");
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = pixels + static_cast<size_t>(y) * w * 4;
        png_read_image(png, rows);
        // Reads on to the end chunk, so a file cut off after its pixels still fails.
        png_read_end(png, nullptr);
        *width = static_cast<int32_t>(w);
        *height = static_cast<int32_t>(h);
        ok = true;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::free(rows);
    if (!ok) {
        // pixels is still null here if the error came before TargetPixels ran.
        ReleasePixels(target, pixels);
        return nullptr;
    }
    return pixels;
}

namespace {

// Header of a PNG being written: colour type 2 (RGB) or 6 (RGBA), 8 bits, pHYs when a resolution is given.
void PngHeader(png_structp png, png_infop info, int32_t width, int32_t height, int32_t colourType, double xRes,
               double yRes, int32_t unit)
{
    // Anything but 6 is written as RGB, so the rows that follow must then hold 3 bytes per pixel.
    // Errors jump to the setjmp of the calling function.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colourType == 6 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // pHYs holds at most 2^31 - 1 per axis; larger resolutions are stored as that.
    auto field = [](double v) { return v >= 2147483647.0 ? png_uint_32{2147483647} : static_cast<png_uint_32>(v); };
    // Both axes must be positive or no pHYs is written. Fractions are cut off: 2834.6 is stored as
    // 2834.
    if (xRes > 0 && yRes > 0)
        png_set_pHYs(png, info, field(xRes), field(yRes),
                     unit == 1 ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
}

} // namespace

int32_t WritePNG(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                 int32_t bitDepth, int32_t colourType, int32_t xResolution, int32_t yResolution, int32_t unit)
{
    // 0 marks an unsupported colour type and is refused by the next check.
    const int32_t channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 0;
    if (!dest || !pixels || bitDepth != 8 || !channels || width <= 0 || height <= 0 || stride < width * channels)
        return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return 0;
    png_infop info = png_create_info_struct(png);
    volatile bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, dest, PngWrite, PngFlush);
        PngHeader(png, info, width, height, colourType, xResolution, yResolution, unit);
        // stride may exceed the pixel bytes: 5 RGB pixels take 15 bytes, and with a stride of 16
        // the last byte is skipped.
        for (int32_t y = 0; y < height; ++y)
            png_write_row(png, pixels + static_cast<size_t>(y) * static_cast<size_t>(stride));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok ? 1 : 0;
}

// ---- Row writer ----------------------------------------------------------------------------------

namespace {
struct PngLines {
    png_structp png;
    png_infop info;
};
} // namespace

bool PNGLineStart(LineWriter* w, int32_t colourType, double xRes, double yRes, int32_t unit) noexcept
{
    auto* s = static_cast<PngLines*>(std::calloc(1, sizeof(PngLines)));
    if (!s)
        return false;
    // Stored before the next step can fail, so that PNGLineFinish finds and frees whatever was
    // built; calloc leaves the missing parts null.
    w->state = s;
    s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!s->png)
        return false;
    s->info = png_create_info_struct(s->png);
    if (!s->info)
        return false;
    if (setjmp(png_jmpbuf(s->png)) != 0)
        return false;
    png_set_write_fn(s->png, w->dest, PngWrite, PngFlush);
    PngHeader(s->png, s->info, w->width, w->height, colourType, xRes, yRes, unit);
    return true;
}

bool PNGLineWrite(LineWriter* w, const uint8_t* row) noexcept
{
    auto* s = static_cast<PngLines*>(w->state);
    // The jump target set by PNGLineStart died when that function returned, so each call that
    // enters libpng needs its own. Nothing is freed here on an error; that is left to
    // PNGLineFinish.
    if (setjmp(png_jmpbuf(s->png)) != 0)
        return false;
    png_write_row(s->png, row);
    return true;
}

bool PNGLineFinish(LineWriter* w) noexcept
{
    auto* s = static_cast<PngLines*>(w->state);
    if (!s)
        return false;
    volatile bool ok = false;
    // setjmp comes last, once png is known to exist. The end chunk is written only after exactly
    // height rows; otherwise only the cleanup runs and the result is false.
    if (s->png && s->info && !w->failed && w->rowsWritten == w->height && setjmp(png_jmpbuf(s->png)) == 0) {
        png_write_end(s->png, nullptr);
        ok = true;
    }
    if (s->png)
        png_destroy_write_struct(&s->png, s->info ? &s->info : nullptr);
    std::free(s);
    w->state = nullptr;
    return ok;
}

uint8_t* DecodePNG(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept
{
    return DecodePNGInto(data, size, nullptr, width, height);
}

} // namespace tav::codecs
