// File sources, destinations, type guessing and the whole-image reads.
#include "codecs/image_files.h"

#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

#include "codecs/codec_internal.h"
#include "engine/buffer.h"
#include "platform/platform.h"

namespace tav::codecs {

// Decision: 100 million pixels (400 MB as RGBA32) is the largest picture we decode; the canvas is at
// most 10000 x 10000, so nothing larger could be placed anyway.
int64_t imagePixelLimit = 100'000'000;

namespace {
// Decision: files above 1 GiB are refused before reading; no picture we accept needs more.
constexpr int64_t kMaxFileBytes = int64_t{1} << 30;
} // namespace

// The limit on each side comes first, so the product cannot overflow 64 bits. With the initial
// limit 10000 x 10000 passes exactly and 10001 x 10000 does not. Zero and negative sides are
// refused, which lets callers pass sizes straight from a file.
bool SaneSize(int64_t width, int64_t height) noexcept
{
    return width > 0 && height > 0 && width <= 0x7FFFFFFF / 8 && height <= 0x7FFFFFFF / 8 &&
           width * height <= imagePixelLimit;
}

// SaneSize bounds the product before it is computed. The block comes from platform::GlobalAlloc,
// so it must go back through platform::GlobalFree, not free or FreeBytes.
uint8_t* AllocPixels(int64_t width, int64_t height, int32_t bytesPerPixel) noexcept
{
    if (!SaneSize(width, height))
        return nullptr;
    return static_cast<uint8_t*>(platform::GlobalAlloc(static_cast<uint64_t>(width * height * bytesPerPixel)));
}

// Without a target the decoder gets a new block. With one it gets the caller's buffer only when
// the size matches exactly; a 100 x 50 picture for a 100 x 60 target yields null, so the buffer is
// never written with the wrong row length.
uint8_t* TargetPixels(const DecodeTarget* target, int64_t width, int64_t height) noexcept
{
    if (!target)
        return AllocPixels(width, height, 4);
    return target->pixels && width == target->width && height == target->height ? target->pixels : nullptr;
}

// The counterpart of TargetPixels for error paths: a block allocated there is freed, while the
// caller's own buffer is left alone.
void ReleasePixels(const DecodeTarget* target, uint8_t* pixels) noexcept
{
    if (!target || pixels != target->pixels)
        platform::GlobalFree(pixels);
}

// Takes ownership of rgba and frees it even when the new block cannot be allocated, so the caller
// must not touch it afterwards. Null passes through, which lets a failed decode be handed in
// unchecked.
uint8_t* RGBAToRGBBlock(uint8_t* rgba, int32_t width, int32_t height) noexcept
{
    if (!rgba)
        return nullptr;
    uint8_t* rgb = AllocPixels(width, height, 3);
    if (rgb) {
        const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
        for (size_t i = 0; i < n; ++i) {
            rgb[3 * i] = rgba[4 * i];
            rgb[3 * i + 1] = rgba[4 * i + 1];
            rgb[3 * i + 2] = rgba[4 * i + 2];
        }
    }
    platform::GlobalFree(rgba);
    return rgb;
}

// Loads the whole file and closes it again, so the source no longer depends on the file. Release
// it with CloseSource.
FileSource* OpenFileSource(const char* fileName)
{
    if (!fileName || !*fileName)
        return nullptr;
    // Decision: only regular files are read (a pipe or device could block or never end).
    std::error_code error;
    // The overload with an error code reports a missing or unreadable path as false instead of
    // throwing.
    if (!std::filesystem::is_regular_file(std::filesystem::path(fileName), error))
        return nullptr;
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f)
        return nullptr;
    FileSource* source = nullptr;
    uint8_t* bytes = nullptr;
    // Stays -1 when seeking to the end fails, and ftell also returns -1 on failure, so the one
    // range check below covers both.
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size >= 0 && size <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0) {
        // An empty file still asks for one byte, so a null pointer means only that allocation
        // failed. Such a file opens as a source of size 0.
        bytes = static_cast<uint8_t*>(AllocateBytes(size > 0 ? static_cast<size_t>(size) : 1));
        if (bytes && std::fread(bytes, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size))
            source = new (std::nothrow) FileSource;
    }
    std::fclose(f);
    // The source is created only after a complete read, so a null here stands for every earlier
    // failure and the buffer has no owner yet.
    if (!source) {
        FreeBytes(bytes);
        return nullptr;
    }
    source->data = bytes;
    // owned marks the buffer for CloseSource to free; data is the pointer used for reading.
    source->owned = bytes;
    source->size = static_cast<size_t>(size);
    return source;
}

// The bytes are borrowed, not copied, and owned is not set: the caller keeps them alive for as
// long as the source is used. A null pointer is accepted only with size 0.
FileSource* OpenMemorySource(const uint8_t* bytes, size_t size)
{
    if (!bytes && size)
        return nullptr;
    FileSource* source = new (std::nothrow) FileSource;
    if (source) {
        source->data = bytes;
        source->size = size;
    }
    return source;
}

void CloseSource(FileSource* source)
{
    if (!source)
        return;
    FreeBytes(source->owned);
    delete source;
}

int32_t Seek(FileSource* source, int64_t offset, int32_t origin)
{
    if (!source)
        return 0;
    // Origin 0 counts from the start, 1 from the current position and any other value from the
    // end. In a source of 100 bytes, offset -10 from the end lands on 90.
    const int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(source->position)
                                                       : static_cast<int64_t>(source->size);
    const int64_t to = base + offset;
    // The position just past the last byte is allowed. A refused seek leaves the old position in
    // place.
    if (to < 0 || to > static_cast<int64_t>(source->size))
        return 0;
    source->position = static_cast<size_t>(to);
    return 1;
}

namespace {

// TGA has no signature at its start, so the 18-byte header is judged by plausible values: types 1
// to 3 are uncompressed, 9 to 11 run-length coded. Other data can pass by chance, which is why
// GuessFileType tries this last.
bool LooksLikeTGA(const uint8_t* p, size_t n) noexcept
{
    if (n < 18)
        return false;
    const uint8_t colourMapType = p[1], imageType = p[2], bits = p[16];
    const bool typeOk = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 ||
                        imageType == 11;
    const bool bitsOk = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
    return colourMapType <= 1 && typeOk && bitsOk && Le16(p + 12) > 0 && Le16(p + 14) > 0;
}

} // namespace

// Judges by content alone, and the first match wins, so the order matters: distinct signatures
// come first, the loose PCX and TGA tests last. Each test checks the length before it reads the
// bytes.
int32_t GuessFileType(FileSource* source)
{
    if (!source)
        return kIS3Unknown;
    const uint8_t* p = SourceBytes(source);
    const size_t n = SourceSize(source);
    auto starts = [&](const char* magic, size_t len) { return n >= len && std::memcmp(p, magic, len) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        return kIS3PNG;
    if (starts("\xff\xd8\xff", 3))
        return kIS3JPG;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return kIS3GIF;
    // Two letters are a weak signature, so there must also be room for the 14-byte file header and
    // the smallest, 12-byte, info header.
    if (starts("BM", 2) && n >= 26)
        return kIS3BMP;
    // The length is passed explicitly because these signatures contain a zero byte, where a string
    // compare would stop.
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return kIS3TIFF;
    if (starts("8BPS", 4))
        return kIS3PSD;
    // RIFF is shared with other formats such as WAV, so the form type at offset 8 decides.
    if (n >= 12 && starts("RIFF", 4) && std::memcmp(p + 8, "WEBP", 4) == 0)
        return kIS3WEBP;
    // EMF: EMR_HEADER (type 1) with the " EMF" signature at offset 40.
    if (n >= 44 && Le32(p) == 1 && std::memcmp(p + 40, " EMF", 4) == 0)
        return kIS3EMF;
    // WMF: the placeable header key, or a standard header (type 1 or 2, header size 9 words).
    if (n >= 4 && Le32(p) == 0x9AC6CDD7u)
        return kIS3WMF;
    if (n >= 18 && (Le16(p) == 1 || Le16(p) == 2) && Le16(p + 2) == 9 && (Le16(p + 4) == 0x300 || Le16(p + 4) == 0x100))
        return kIS3WMF;
    // One signature byte proves little, so the version, the encoding, the bit depth and a full
    // 128-byte header are required as well.
    if (n >= 128 && p[0] == 0x0A && p[1] <= 5 && p[2] == 1 && (p[3] == 1 || p[3] == 2 || p[3] == 4 || p[3] == 8))
        return kIS3PCX;
    if (LooksLikeTGA(p, n))
        return kIS3TGA;
    return kIS3Unknown;
}

// The caller frees the result with platform::GlobalFree; width and height are written only on
// success. Metafiles are recognised but end in the default case, since they need a target size and
// go through ReadMetafile.
uint8_t* ReadImageToRGBA(FileSource* source, int32_t* width, int32_t* height)
{
    if (!source || !width || !height)
        return nullptr;
    const uint8_t* p = SourceBytes(source);
    const size_t n = SourceSize(source);
    int32_t w = 0, h = 0;
    uint8_t* pixels = nullptr;
    switch (GuessFileType(source)) {
    case kIS3BMP: pixels = DecodeBMP(p, n, &w, &h); break;
    case kIS3PCX: pixels = DecodePCX(p, n, &w, &h); break;
    case kIS3PNG: pixels = DecodePNG(p, n, &w, &h); break;
    case kIS3JPG: pixels = DecodeJPG(p, n, &w, &h); break;
    case kIS3TIFF: pixels = DecodeTIFF(p, n, &w, &h); break;
    case kIS3GIF: pixels = DecodeGIF(p, n, &w, &h); break;
    case kIS3WEBP: pixels = DecodeWEBP(p, n, &w, &h); break;
    case kIS3PSD:
    case kIS3TGA: pixels = DecodeStb(p, n, &w, &h); break;
    default: break;
    }
    if (!pixels)
        return nullptr;
    *width = w;
    *height = h;
    return pixels;
}

// Fills a packed RGBA32 buffer of width x height x 4 bytes. Four formats decode straight into it,
// which saves a second full-size picture; the others take the detour below.
int32_t ReadImageToRGBAInto(FileSource* source, uint8_t* destination, int32_t width, int32_t height)
{
    if (!source || !destination || width <= 0 || height <= 0)
        return 0;
    const uint8_t* p = SourceBytes(source);
    const size_t n = SourceSize(source);
    const DecodeTarget target{destination, width, height};
    int32_t w = 0, h = 0;
    switch (GuessFileType(source)) {
    case kIS3BMP: return DecodeBMPInto(p, n, &target, &w, &h) ? 1 : 0;
    case kIS3PNG: return DecodePNGInto(p, n, &target, &w, &h) ? 1 : 0;
    case kIS3JPG: return DecodeJPGInto(p, n, &target, &w, &h) ? 1 : 0;
    case kIS3TIFF: return DecodeTIFFInto(p, n, &target, &w, &h) ? 1 : 0;
    default: break;
    }
    // These formats decode into a block of their own, copied only if the size matches exactly.
    // Otherwise the destination stays untouched and the result is 0.
    uint8_t* pixels = ReadImageToRGBA(source, &w, &h);
    const bool same = pixels && w == width && h == height;
    if (same)
        std::memcpy(destination, pixels, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    platform::GlobalFree(pixels);
    return same ? 1 : 0;
}

uint8_t* ReadImageToRGB(FileSource* source, int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    // Decision: the RGB read drops alpha without compositing it, as the RGBA-to-RGB split does.
    uint8_t* rgba = ReadImageToRGBA(source, &w, &h);
    // This call frees rgba and passes a null on, so neither needs handling here.
    uint8_t* rgb = RGBAToRGBBlock(rgba, w, h);
    // The size is stored only when both pointers are given; the pixels are returned either way.
    if (rgb && width && height) {
        *width = w;
        *height = h;
    }
    return rgb;
}

uint8_t* ReadMetafile(const char* fileName, int32_t* width, int32_t* height, int32_t targetWidth,
                      int32_t targetHeight, uint32_t background, int32_t)
{
    FileSource* source = OpenFileSource(fileName);
    if (!source)
        return nullptr;
    uint8_t* rgb =
        ReadMetafileMemory(source->data, source->size, width, height, targetWidth, targetHeight, background);
    // The rendered picture is a separate block, so the file's bytes can go before it is returned.
    CloseSource(source);
    return rgb;
}

// Renders at the requested size, and that size is what width and height report, not the metafile's
// own. The result is packed RGB, three bytes a pixel.
uint8_t* ReadMetafileMemory(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height,
                            int32_t targetWidth, int32_t targetHeight, uint32_t background)
{
    if (!width || !height || !SaneSize(targetWidth, targetHeight))
        return nullptr;
    // A temporary view on the stack that borrows the bytes, so it needs no CloseSource.
    FileSource view;
    view.data = bytes;
    // A null pointer gets size 0, so the length checks in GuessFileType fail before any byte is
    // read.
    view.size = bytes ? size : 0;
    uint8_t* rgb = nullptr;
    switch (GuessFileType(&view)) {
    case kIS3EMF: rgb = RenderEMF(view.data, view.size, targetWidth, targetHeight, background); break;
    case kIS3WMF: rgb = RenderWMF(view.data, view.size, targetWidth, targetHeight, background); break;
    default: break;
    }
    if (rgb) {
        *width = targetWidth;
        *height = targetHeight;
    }
    return rgb;
}

// The && chain stops at a null argument before anything is parsed, and it reduces the result to 0
// or 1. The four functions after this one work the same way.
int32_t GetBMPDims(FileSource* s, ImageDims* d)
{
    return s && d && BMPDims(SourceBytes(s), SourceSize(s), d);
}
int32_t GetJPGDims(FileSource* s, ImageDims* d)
{
    return s && d && JPGDims(SourceBytes(s), SourceSize(s), d);
}
int32_t GetPNGDims(FileSource* s, ImageDims* d)
{
    return s && d && PNGDims(SourceBytes(s), SourceSize(s), d);
}
int32_t GetTIFFDims(FileSource* s, int32_t page, ImageDims* d)
{
    return s && d && TIFFDims(SourceBytes(s), SourceSize(s), page, d);
}
int32_t GetPSDDims(FileSource* s, ImageDims* d)
{
    return s && d && PSDDims(SourceBytes(s), SourceSize(s), d);
}

uint8_t* RGBToRGBA(const uint8_t* rgb, int32_t width, int32_t height, int32_t stride)
{
    // The stride may include padding: 3 pixels with a stride of 12 use 9 bytes and skip 3. The
    // output is packed, and AllocPixels refuses sizes that are not positive.
    if (!rgb || stride < width * 3)
        return nullptr;
    uint8_t* rgba = AllocPixels(width, height, 4);
    if (!rgba)
        return nullptr;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = rgb + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint8_t* d = rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int32_t x = 0; x < width; ++x, s += 3, d += 4)
            d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
    }
    return rgba;
}

// The three strides are independent, so each buffer may have its own row padding. Alpha is
// optional and its stride is checked only when it is given. Colours are copied as they are, not
// multiplied by alpha, and nothing is written when a check fails.
int32_t SplitRGBAToRGBPlusA(const uint8_t* rgba, int32_t width, int32_t height, int32_t stride, uint8_t* rgb,
                            int32_t rgbStride, uint8_t* alpha, int32_t alphaStride)
{
    if (!rgba || !rgb || width <= 0 || height <= 0 || stride < width * 4 || rgbStride < width * 3 ||
        (alpha && alphaStride < width))
        return 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = rgba + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint8_t* d = rgb + static_cast<size_t>(y) * static_cast<size_t>(rgbStride);
        uint8_t* a = alpha ? alpha + static_cast<size_t>(y) * static_cast<size_t>(alphaStride) : nullptr;
        for (int32_t x = 0; x < width; ++x, s += 4, d += 3) {
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
            if (a)
                a[x] = s[3];
        }
    }
    return 1;
}

// ---- Destinations --------------------------------------------------------------------------------

FileDest* OpenFileDest(const char* fileName, int32_t)
{
    if (!fileName || !*fileName)
        return nullptr;
    // Opening for writing empties an existing file at once, even if a later step fails.
    std::FILE* f = std::fopen(fileName, "wb");
    if (!f)
        return nullptr;
    // Writers hand over a row or a codec block at a time; a 1 MiB buffer turns those into few
    // large writes.
    std::setvbuf(f, nullptr, _IOFBF, size_t{1} << 20);
    FileDest* dest = new (std::nothrow) FileDest;
    if (!dest) {
        std::fclose(f);
        return nullptr;
    }
    dest->file = f;
    return dest;
}

int32_t CloseDest(FileDest* dest)
{
    if (!dest)
        return 0;
    bool ok = !dest->failed;
    // fclose flushes what is still buffered, so a full disk may show up only here. The result
    // therefore has to be checked even when every DestWrite succeeded.
    if (dest->file && std::fclose(dest->file) != 0)
        ok = false;
    delete dest;
    return ok ? 1 : 0;
}

bool DestWrite(FileDest* dest, const void* bytes, size_t n) noexcept
{
    if (!dest || !dest->file || dest->failed)
        return false;
    // The first short write sets failed for good, and later calls return false without writing. A
    // caller may thus check at the end of a run of writes. Zero bytes count as success.
    if (n && std::fwrite(bytes, 1, n, dest->file) != n)
        dest->failed = true;
    return !dest->failed;
}

// ---- Row writers ---------------------------------------------------------------------------------

namespace {

// Fills in only the common fields; the format's own state is set up by the start function that
// StartOrDrop calls next.
LineWriter* NewLineWriter(LineKind kind, FileDest* dest, int32_t width, int32_t height, int32_t bits) noexcept
{
    if (!dest || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFFF)
        return nullptr;
    LineWriter* w = new (std::nothrow) LineWriter;
    if (w) {
        w->kind = kind;
        w->dest = dest;
        w->width = width;
        w->height = height;
        w->bitsPerPixel = bits;
    }
    return w;
}

// A null writer passes through unstarted. When start fails, DestroyWriteLines runs the format's
// finish function as well, so every finish function has to cope with a writer that was only partly
// started.
template <class Start> LineWriter* StartOrDrop(LineWriter* w, Start&& start) noexcept
{
    if (w && !start(w)) {
        DestroyWriteLines(w);
        return nullptr;
    }
    return w;
}

} // namespace

LineWriter* InitWriteBMPLines(FileDest* dest, int32_t width, int32_t height, int32_t bitsPerPixel,
                              double xResolution, double yResolution, int32_t)
{
    if (bitsPerPixel != 24)
        return nullptr;
    return StartOrDrop(NewLineWriter(LineKind::kBMP, dest, width, height, 24),
                       [&](LineWriter* w) { return BMPLineStart(w, xResolution, yResolution); });
}

LineWriter* InitWritePNGLines(FileDest* dest, int32_t width, int32_t height, int32_t stride, int32_t bitDepth,
                              int32_t colourType, double xResolution, double yResolution, int32_t unit)
{
    // Colour type 6 is RGBA and 2 is RGB; 0 channels marks the others, which are refused. The
    // stride is only checked, not stored, because WriteNextLine receives a pointer to each row.
    const int32_t channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 0;
    if (bitDepth != 8 || !channels || stride < width * channels)
        return nullptr;
    return StartOrDrop(NewLineWriter(LineKind::kPNG, dest, width, height, 8 * channels), [&](LineWriter* w) {
        return PNGLineStart(w, colourType, xResolution, yResolution, unit);
    });
}

LineWriter* InitWriteJPGLines(FileDest* dest, int32_t width, int32_t height, int32_t quality,
                              int32_t bitsPerPixel, double xResolution, double yResolution, int32_t unit)
{
    if (bitsPerPixel != 24)
        return nullptr;
    return StartOrDrop(NewLineWriter(LineKind::kJPG, dest, width, height, 24), [&](LineWriter* w) {
        return JPGLineStart(w, quality, xResolution, yResolution, unit);
    });
}

LineWriter* InitWriteTGALines(FileDest* dest, int32_t width, int32_t height, int32_t bitsPerPixel)
{
    if (bitsPerPixel != 32 && bitsPerPixel != 24)
        return nullptr;
    // TGALineStart needs nothing but the writer, so it is passed directly instead of through a
    // lambda.
    return StartOrDrop(NewLineWriter(LineKind::kTGA, dest, width, height, bitsPerPixel), TGALineStart);
}

LineWriter* InitWriteTIFFLines(FileDest* dest, int32_t width, int32_t height, int32_t bitsPerPixel,
                               double xResolution, double yResolution, int32_t unit)
{
    if (bitsPerPixel != 32 && bitsPerPixel != 24)
        return nullptr;
    return StartOrDrop(NewLineWriter(LineKind::kTIFF, dest, width, height, bitsPerPixel),
                       [&](LineWriter* w) { return TIFFLineStart(w, xResolution, yResolution, unit); });
}

int32_t WriteNextLine(LineWriter* w, const uint8_t* row)
{
    // A row beyond the height is refused without setting failed, so a picture that is already
    // complete still finishes as a success.
    if (!w || !row || w->failed || w->rowsWritten >= w->height)
        return 0;
    bool ok = false;
    switch (w->kind) {
    case LineKind::kBMP: ok = BMPLineWrite(w, row); break;
    case LineKind::kPNG: ok = PNGLineWrite(w, row); break;
    case LineKind::kJPG: ok = JPGLineWrite(w, row); break;
    case LineKind::kTGA: ok = TGALineWrite(w, row); break;
    case LineKind::kTIFF: ok = TIFFLineWrite(w, row); break;
    }
    // A failed row is not counted and blocks all further rows, so DestroyWriteLines reports
    // failure on both grounds.
    if (!ok)
        w->failed = true;
    else
        ++w->rowsWritten;
    return ok ? 1 : 0;
}

// Takes packed rows, first row first, and destroys the writer on every path, so w must not be used
// afterwards. Stopping early needs no flag here: the failed mark or the short row count makes
// DestroyWriteLines return 0.
int32_t WriteEveryLine(LineWriter* w, const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    if (!w)
        return 0;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    for (int32_t y = 0; y < height; ++y)
        if (!WriteNextLine(w, pixels + static_cast<size_t>(y) * rowBytes))
            break;
    return DestroyWriteLines(w);
}

// Must be called exactly once for each writer, since it deletes w. It returns 1 only if all rows
// were written and the format's ending succeeded.
int32_t DestroyWriteLines(LineWriter* w)
{
    if (!w)
        return 0;
    // A file cut short still gets its codec's end so its state is released; the result reports it.
    bool ok = !w->failed && w->rowsWritten == w->height;
    // The finish call stands left of && so that it runs even when ok is already false; the other
    // way round a failed writer would skip it.
    switch (w->kind) {
    case LineKind::kBMP: ok = BMPLineFinish(w) && ok; break;
    case LineKind::kPNG: ok = PNGLineFinish(w) && ok; break;
    case LineKind::kJPG: ok = JPGLineFinish(w) && ok; break;
    case LineKind::kTGA: ok = TGALineFinish(w) && ok; break;
    case LineKind::kTIFF: ok = TIFFLineFinish(w) && ok; break;
    }
    delete w;
    return ok ? 1 : 0;
}

} // namespace tav::codecs
