// Image files: reads into NewRGBA or host buffers, writes by extension, thumbnails, web pictures.
#include "io/files.h"

#include "bindings/imaging_library.h"
#include "brush/brush_state.h"
#include "engine/canvas.h"
#include "engine/errors.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "platform/platform.h"

#include <cstring>
#include <new>
#include <utility>

namespace tav::io {

using namespace tav::bindings;

// Carries pictures between files, one shared RGBA32 picture and buffers supplied by callers. Reads
// decode a file either into a temporary block that is then copied, or straight into the caller's
// buffer. The getters, the layer load and the resize work from NewRGBA, whose width and height
// describe real pixels only while its buffer is present. Writes choose a format from the
// extension, open the destination, and succeed only when both the writer and the close do.
// Thumbnails and web pictures chain a read, a resample and a write without touching NewRGBA.
ImportedImage NewRGBA;

namespace {
// Each factor is widened before multiplying, because the product can pass int32: 30000 x 30000 x 4
// is 3,600,000,000. A negative side would turn into a huge count, so sizes must be checked before
// they get here.
size_t ImageBytes(int32_t width, int32_t height, int32_t bytesPerPixel) noexcept
{
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerPixel);
}
} // namespace

// Only the pixels go; width and height keep their last values. Presence must therefore be tested
// on the buffer, not on the size.
void DeleteNewRGBA() noexcept { NewRGBA.pixels.Reset(); }

void CreateNewRGBA(int32_t width, int32_t height) noexcept
{
    // The old buffer is released before the new one is requested, so the two never exist together,
    // and a failed allocation leaves no picture at all.
    DeleteNewRGBA();
    NewRGBA.width = width;
    NewRGBA.height = height;
    // Decision: a size of zero or below records the size and leaves the buffer absent.
    if (width <= 0 || height <= 0)
        return;
    // On failure the requested size stays recorded with no buffer behind it, which is why callers
    // test pixels after this call.
    if (!NewRGBA.pixels.Allocate(ImageBytes(width, height, 4)))
        engine::SetOperationFault("CreateNewRGBA");
}

// Takes a copy of tightly packed RGBA32 rows. The source must not point into NewRGBA itself, since
// that buffer is released before the copy. A null source still replaces the old picture and
// returns 0.
int32_t NewRGBAFromDevice(const uint8_t* rgba, int32_t width, int32_t height) noexcept
{
    CreateNewRGBA(width, height);
    if (!rgba || !NewRGBA.pixels)
        return 0;
    std::memcpy(NewRGBA.pixels.data, rgba, ImageBytes(width, height, 4));
    return 1;
}

// Returns 1 as soon as one pixel has alpha below 255, so a partly transparent picture counts too.
// Without a picture the answer is 0.
int32_t IsNewRGBA32Transparent() noexcept
{
    if (!NewRGBA.pixels)
        return 0;
    const size_t n = ImageBytes(NewRGBA.width, NewRGBA.height, 4);
    const uint8_t* bytes = NewRGBA.pixels.get();
    // Sixteen pixels at a time: the AND of their words keeps, at each alpha byte, 255 only when
    // all sixteen alphas are 255. Alpha sits at bytes 3 and 7 of every 8-byte word.
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        uint64_t words[8];
        // Copying into local words avoids any alignment demand on the pixel buffer.
        std::memcpy(words, bytes + i, sizeof words);
        const uint64_t all = words[0] & words[1] & words[2] & words[3] & words[4] & words[5] & words[6] & words[7];
        uint8_t lanes[8];
        std::memcpy(lanes, &all, sizeof lanes);
        // A single alpha of 254 among the sixteen pixels clears a bit in its lane, so the combined
        // value is no longer 255.
        if ((lanes[3] & lanes[7]) != 255)
            return 1;
    }
    // Here i is a multiple of 64, the start of a pixel, so adding 3 lands on its alpha. With 18
    // pixels (72 bytes) the block loop covers 64 and this one tests bytes 67 and 71.
    for (i += 3; i < n; i += 4)
        if (bytes[i] < 255)
            return 1;
    return 0;
}

int32_t SetInNewRGBA()
{
    if (!NewRGBA.pixels)
        return 0;
    // The picture goes to the current layer's top-left corner at its own size. NewRGBA stays held
    // afterwards, so it can be loaded again or must be released separately.
    engine::LoadRGBA32Layer(NewRGBA.pixels.get(), NewRGBA.width * 4, engine::currentLayerIndex, 0, 0,
                            NewRGBA.width, NewRGBA.height, 1);
    // Decision: the load returns nothing, so a load that ran reports 1.
    return 1;
}

// The destination must hold width x height x 4 bytes of the current picture. Without a picture it
// is left unchanged and the caller gets no signal.
void GetNewRGBA32(uint8_t* destination) noexcept
{
    if (destination && NewRGBA.pixels)
        std::memcpy(destination, NewRGBA.pixels.get(), ImageBytes(NewRGBA.width, NewRGBA.height, 4));
}

void GetNewRGBA24(uint8_t* destination) noexcept
{
    // The null alpha plane discards alpha; the output rows are packed at width x 3 bytes with no
    // padding.
    if (destination && NewRGBA.pixels)
        IS3SplitRGBAToRGBPlusA(NewRGBA.pixels.get(), NewRGBA.width, NewRGBA.height, NewRGBA.width * 4, destination,
                               NewRGBA.width * 3, nullptr, 0);
}

namespace {

// Reducing in both directions decimates (mode 1); every other change of size resizes.
// Decision: an unchanged size is a plain copy.
bool Resample(const uint8_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t dw, int32_t dh, int32_t bpp)
{
    if (dw == sw && dh == sh) {
        std::memcpy(dst, src, ImageBytes(sw, sh, bpp));
        return true;
    }
    // Both sides must shrink for decimation: 100 x 100 to 50 x 50 decimates, while 100 x 100 to 50
    // x 100 takes the resize below because the height is unchanged.
    if (dw < sw && dh < sh)
        return IS3DecimateImage(src, sw, sh, sw * bpp, dst, dw, dh, dw * bpp, bpp, 1) != 0;
    return IS3ResizeImage(src, sw, sh, sw * bpp, dst, dw, dh, dw * bpp, bpp, 0) != 0;
}

// Windows colour value of the brush colour: red + green x 256 + blue x 65536 (high bytes).
uint32_t BrushColourRef() noexcept
{
    // Brush channels are 16 bits wide. For example 65535, 32768, 0 gives 255 + 128 x 256 = 33023.
    const uint16_t* c = brush::brushState.brushColor;
    return (c[0] >> 8) | (c[1] >> 8) << 8 | static_cast<uint32_t>(c[2] >> 8) << 16;
}

// A file's picture as RGBA32 (or RGB24 when rgb), metafiles rendered at canvas size.
// The block is released with platform::GlobalFree.
uint8_t* ReadPicture(const char* path, bool rgb, int32_t* width, int32_t* height)
{
    IS3Source* source = IS3OpenFileSource(path);
    if (!source)
        return nullptr;
    const int32_t type = IS3GuessFileType(source);
    // Back to the start after the type probe, so that decoding begins at the file header.
    IS3Seek(source, 0, 0);
    if (type == kIS3WMF || type == kIS3EMF) {
        // The metafile reader takes the path rather than the source, so the source is finished
        // with here.
        IS3CloseSource(source);
        uint8_t* picture = IS3ReadMetafile(path, width, height, engine::canvasWidth, engine::canvasHeight,
                                           BrushColourRef(), 0);
        if (!picture || rgb)
            return picture;
        // Metafiles arrive as RGB, so an RGBA request needs a second block. The first is freed
        // whether or not the conversion worked, and a null result passes on to the caller.
        uint8_t* rgba = IS3RGBToRGBA(picture, *width, *height, *width * 3);
        platform::GlobalFree(picture);
        return rgba;
    }
    uint8_t* picture = rgb ? IS3ReadImageToRGB(source, width, height) : IS3ReadImageToRGBA(source, width, height);
    IS3CloseSource(source);
    return picture;
}

// Owns a GlobalAlloc block for the length of a scope.
struct GlobalBlock {
    uint8_t* data;
    ~GlobalBlock() { platform::GlobalFree(data); }
};

// Succeeds only when the picture has exactly the expected width and height; nothing is scaled to
// fit. RGB reads and metafiles go through a temporary block, other RGBA reads decode in place.
int32_t ReadSized(uint8_t* destination, int32_t width, int32_t height, const char* path, bool rgb)
{
    if (!destination)
        return 0;
    if (!rgb) {
        // Decision: an RGBA read of a picture (not a metafile) decodes straight into the host's
        // buffer, saving a picture-sized allocation and copy; the size is checked from the header
        // first, so a picture of another size leaves the buffer untouched.
        IS3Source* source = IS3OpenFileSource(path);
        if (!source)
            return 0;
        const int32_t type = IS3GuessFileType(source);
        IS3Seek(source, 0, 0);
        if (type != kIS3WMF && type != kIS3EMF) {
            const int32_t read = IS3ReadImageToRGBAInto(source, destination, width, height);
            IS3CloseSource(source);
            return read;
        }
        // A metafile has to be rendered from its path, so it falls through to the ReadPicture
        // route, which opens the file again.
        IS3CloseSource(source);
    }
    int32_t w = 0, h = 0;
    GlobalBlock picture{ReadPicture(path, rgb, &w, &h)};
    // The size test must precede the copy, because the destination is only known to fit the size
    // the caller stated.
    if (!picture.data || w != width || h != height)
        return 0;
    std::memcpy(destination, picture.data, ImageBytes(w, h, rgb ? 3 : 4));
    return 1;
}

} // namespace

void GetResizedNewRGBA24(uint8_t* destination, int32_t newWidth, int32_t newHeight)
{
    if (!destination || !NewRGBA.pixels || newWidth <= 0 || newHeight <= 0)
        return;
    Buffer<uint8_t> resized;
    // Resample keeps the channel count, so a four-channel intermediate is needed before alpha can
    // be dropped. The destination is written only after the resample succeeds.
    resized.AllocateOrThrow(ImageBytes(newWidth, newHeight, 4));
    if (!Resample(NewRGBA.pixels.get(), NewRGBA.width, NewRGBA.height, resized.get(), newWidth, newHeight, 4))
        return;
    IS3SplitRGBAToRGBPlusA(resized.get(), newWidth, newHeight, newWidth * 4, destination, newWidth * 3, nullptr, 0);
}

// Only the file's extension is lowered, so wanted must be given in lower case, with its dot:
// ".PNG" matches ".png".
bool ExtensionIs(const char* extension, const char* wanted) noexcept
{
    if (!extension)
        return false;
    for (; *wanted; ++extension, ++wanted) {
        char c = *extension;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // A shorter extension stops here too: its terminator differs from the next wanted
        // character, so nothing past its end is read.
        if (c != *wanted)
            return false;
    }
    // Rejects longer extensions: ".tiff" agrees with ".tif" for four characters but still has an
    // "f" left.
    return *extension == '\0';
}

// Unit codes mean different things per file type: 1 is per inch for JPG but per metre for PNG. The
// factors convert from centimetres (2.54) or metres (0.0254), and unknown units give 72. A PNG
// with 3780 per metre yields 96.012, truncated to 96.
int32_t DotsPerInch(int32_t fileType, double r, int32_t unit) noexcept
{
    // Values beyond the int32 range must not reach the cast, whose result would be undefined; they
    // become 0, which SnapDPI turns into 72.
    auto trunc = [](double v) { return v > 2e9 || v < -2e9 ? 0 : static_cast<int32_t>(v); };
    switch (fileType) {
    case kIS3BMP:
        return unit == 1 ? trunc(r * 2.5400000025908) : unit == 2 ? trunc(r * 0.025400000025908) : 72;
    case kIS3JPG: return unit == 1 ? trunc(r) : unit == 2 ? trunc(r * 2.5400000025908) : 72;
    case kIS3PNG: return unit == 1 ? trunc(r * 0.025400000025908) : 72;
    case kIS3TIFF:
    case kIS3PSD: return unit == 2 ? trunc(r) : unit == 3 ? trunc(r * 2.5400000025908) : 72;
    default: return 72;
    }
}

// The tolerance of one absorbs truncation: 300 dpi stored as 11811 per metre comes back as
// 299.9994, truncates to 299 and snaps to 300. A value near none of the steps, such as 120,
// becomes 72.
int32_t SnapDPI(int32_t dpi) noexcept
{
    static constexpr int32_t kSnaps[] = {96, 150, 200, 300, 450, 600};
    for (int32_t s : kSnaps)
        if (dpi >= s - 1 && dpi <= s + 1)
            return s;
    return 72;
}

int32_t GetDPIFromFile(const char* path)
{
    IS3Source* source = IS3OpenFileSource(path);
    if (!source)
        return 72;
    const int32_t type = IS3GuessFileType(source);
    IS3Seek(source, 0, 0);
    IS3Dims dims;
    // Stays 0 for types without a case below, so dims is consulted only after a reader has filled
    // it.
    int32_t ok = 0;
    switch (type) {
    case kIS3BMP: ok = IS3GetBMPDims(source, &dims); break;
    case kIS3JPG: ok = IS3GetJPGDims(source, &dims); break;
    case kIS3PNG: ok = IS3GetPNGDims(source, &dims); break;
    case kIS3TIFF: ok = IS3GetTIFFDims(source, 0, &dims); break;
    case kIS3PSD: ok = IS3GetPSDDims(source, &dims); break;
    default: break;
    }
    IS3CloseSource(source);
    return SnapDPI(ok ? DotsPerInch(type, dims.xResolution, dims.unit) : 72);
}

int32_t ReadFromFile(const char* path)
{
    int32_t w = 0, h = 0;
    GlobalBlock picture{ReadPicture(path, false, &w, &h)};
    if (!picture.data)
        return 0;
    // Reached only after a successful decode, so an unreadable file leaves the earlier NewRGBA in
    // place.
    CreateNewRGBA(w, h);
    if (!NewRGBA.pixels)
        return 0;
    std::memcpy(NewRGBA.pixels.get(), picture.data, ImageBytes(w, h, 4));
    return 1;
}

int32_t ReadFromFileRGB24(uint8_t* destination, int32_t width, int32_t height, const char* path)
{
    return ReadSized(destination, width, height, path, true);
}

int32_t ReadFromFileRGBA32(uint8_t* destination, int32_t width, int32_t height, const char* path)
{
    return ReadSized(destination, width, height, path, false);
}

namespace {

enum class Format { kNone, kBMP, kPNG, kEMF, kGIF, kJPG, kPCX, kPSD, kTGA, kTIFF };

// Both metafile extensions lead to the EMF writer. An extension outside this list, ".jpeg" and
// ".tif" included, gives kNone and the write is refused.
Format Rgb24Format(const char* e) noexcept
{
    if (ExtensionIs(e, ".bmp"))
        return Format::kBMP;
    if (ExtensionIs(e, ".png"))
        return Format::kPNG;
    if (ExtensionIs(e, ".emf") || ExtensionIs(e, ".wmf"))
        return Format::kEMF;
    if (ExtensionIs(e, ".gif"))
        return Format::kGIF;
    if (ExtensionIs(e, ".jpg"))
        return Format::kJPG;
    if (ExtensionIs(e, ".pcx"))
        return Format::kPCX;
    if (ExtensionIs(e, ".psd"))
        return Format::kPSD;
    return Format::kNone;
}

// A separate, shorter list for pictures with alpha: ".bmp" or ".jpg" is refused here although the
// RGB24 writer accepts it.
Format Rgba32Format(const char* e) noexcept
{
    if (ExtensionIs(e, ".png"))
        return Format::kPNG;
    if (ExtensionIs(e, ".tga"))
        return Format::kTGA;
    if (ExtensionIs(e, ".tif"))
        return Format::kTIFF;
    return Format::kNone;
}

// Closes a destination however the scope ends (a writer may throw on a failed allocation).
struct DestCloser {
    IS3Dest* dest;
    ~DestCloser() { IS3CloseDest(dest); }
    // Clearing dest first keeps the destructor from closing the same destination a second time.
    int32_t Close() { return IS3CloseDest(std::exchange(dest, nullptr)); }
};

// Writes through a destination opened on path; the result is the writer's and the close's.
template <class Write>
int32_t WithDest(const char* path, Write&& write)
{
    DestCloser closer{IS3OpenFileDest(path, 0)};
    if (!closer.dest)
        return 0;
    const int32_t written = write(closer.dest);
    // Closed explicitly rather than by the destructor because the close can fail as well, and its
    // result decides the return value.
    const int32_t closed = closer.Close();
    return written && closed ? written : 0;
}

int32_t WriteGIF(IS3Dest* dest, const uint8_t* pixels, int32_t width, int32_t height)
{
    Buffer<uint8_t> indices;
    // One byte per pixel: each holds an index into the 256-entry palette that the quantiser fills
    // along with it.
    indices.AllocateOrThrow(ImageBytes(width, height, 1));
    uint8_t palette[256 * 3];
    if (!IS3QuantizeRGBTo8Bit(pixels, width, height, width * 3, indices.get(), 256, palette, 1, 20))
        return 0;
    return IS3Write8BitToGIF(dest, indices.get(), width, height, -1, 8, palette);
}

} // namespace

// Decision: the extension is checked before the destination is opened, so an unsupported one
// leaves an existing file untouched rather than truncating it.
int32_t WriteToFileRGB24(const uint8_t* pixels, int32_t width, int32_t height, const char* path,
                         const char* extension, int32_t dpi)
{
    const Format format = Rgb24Format(extension);
    if (format == Format::kNone || !pixels || width <= 0 || height <= 0)
        return 0;
    // The BMP and PNG writers receive this per-metre value; the others in the switch take dpi
    // unchanged.
    const int32_t perMetre = PerMetre(dpi);
    return WithDest(path, [&](IS3Dest* dest) -> int32_t {
        switch (format) {
        case Format::kBMP: return IS3WriteBMP(dest, pixels, width, height, 24, width * 3, perMetre, perMetre, 0);
        case Format::kPNG: return IS3WritePNG(dest, pixels, width, height, width * 3, 8, 2, perMetre, perMetre, 1);
        case Format::kEMF: return IS3WriteRGBToEMF(dest, pixels, width, height, dpi);
        case Format::kGIF: return WriteGIF(dest, pixels, width, height);
        case Format::kJPG: return IS3WriteJPG(dest, pixels, width, height, 97, 24, dpi, dpi, 1);
        case Format::kPCX: return IS3WritePCX(dest, pixels, width, height, 24, dpi);
        case Format::kPSD: return IS3WritePSD(dest, pixels, width, height, 24, dpi);
        default: return 0;
        }
    });
}

int32_t WriteToFileRGBA32(const uint8_t* pixels, int32_t width, int32_t height, const char* path,
                          const char* extension, int32_t dpi)
{
    const Format format = Rgba32Format(extension);
    if (format == Format::kNone || !pixels || width <= 0 || height <= 0)
        return 0;
    // Used by PNG only; TIFF takes dpi directly and TGA is given no resolution.
    const int32_t perMetre = PerMetre(dpi);
    return WithDest(path, [&](IS3Dest* dest) -> int32_t {
        switch (format) {
        case Format::kPNG: return IS3WritePNG(dest, pixels, width, height, width * 4, 8, 6, perMetre, perMetre, 1);
        case Format::kTGA: return IS3WriteTGA(dest, pixels, width, height, 32);
        case Format::kTIFF: return IS3WriteTIFF(dest, pixels, width, height, 32, dpi, dpi, 2);
        default: return 0;
        }
    });
}

// Makes the longer side exactly 100 and scales the other, truncating: 400 x 300 becomes 100 x 75.
// Small pictures are enlarged, so 50 x 20 becomes 100 x 40. Both input sides must be positive, as
// they are divisors.
void ThumbnailSize(int32_t width, int32_t height, int32_t* outWidth, int32_t* outHeight) noexcept
{
    // Decision: a side that truncates to 0 (a picture over 100 times longer than wide) becomes 1.
    if (height < width) {
        *outWidth = 100;
        *outHeight = static_cast<int32_t>(100.0 / width * height);
    } else {
        *outWidth = static_cast<int32_t>(100.0 / height * width);
        *outHeight = 100;
    }
    // For example 5 x 1000 scales to a width of 0.5, truncated to 0 and raised to 1 here.
    if (*outWidth < 1)
        *outWidth = 1;
    if (*outHeight < 1)
        *outHeight = 1;
}

// Fits a picture inside the box in proportion and never enlarges it; one that already fits keeps
// its size.
void WebPicSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* outWidth,
                int32_t* outHeight) noexcept
{
    *outWidth = width;
    *outHeight = height;
    // A box proportionally wider than the picture is limited by height, otherwise by width. In an
    // 800 x 800 box, 600 x 1600 becomes 300 x 800 and 1600 x 1200 becomes 800 x 600. The casts
    // keep the ratios from being cut to whole numbers.
    if (static_cast<double>(maxWidth) / maxHeight > static_cast<double>(width) / height) {
        if (maxHeight < height)
            *outWidth = static_cast<int32_t>(width * (static_cast<double>(maxHeight) / height)), *outHeight = maxHeight;
    } else if (maxWidth < width) {
        *outWidth = maxWidth;
        *outHeight = static_cast<int32_t>(static_cast<double>(maxWidth) / width * height);
    }
    // A 2000 x 1 picture in a 100 x 100 box would otherwise get height 0, and the buffer for it
    // would be empty.
    if (*outWidth < 1)
        *outWidth = 1;
    if (*outHeight < 1)
        *outHeight = 1;
}

namespace {

// Reads a picture as RGB (alpha dropped), fits it to (w, h) by the function given and writes it.
template <class Fit, class Write>
void FitAndWrite(const char* sourcePath, const char* destinationPath, Fit&& fit, Write&& write)
{
    int32_t w = 0, h = 0;
    // The guard frees the decoded block on each way out, including an exception from the
    // allocations below.
    GlobalBlock rgba{ReadPicture(sourcePath, false, &w, &h)};
    if (!rgba.data)
        return;
    Buffer<uint8_t> rgb;
    rgb.AllocateOrThrow(ImageBytes(w, h, 3));
    IS3SplitRGBAToRGBPlusA(rgba.data, w, h, w * 4, rgb.get(), w * 3, nullptr, 0);
    int32_t fw = 0, fh = 0;
    // Both fitting functions return sides of at least 1, which the allocation and resample that
    // follow rely on.
    fit(w, h, &fw, &fh);
    Buffer<uint8_t> fitted;
    fitted.AllocateOrThrow(ImageBytes(fw, fh, 3));
    if (!Resample(rgb.get(), w, h, fitted.get(), fw, fh, 3))
        return;
    // The destination is opened only now, so a failed read or resample leaves an existing file as
    // it was. The write's result is dropped, and callers are not told of a failure.
    WithDest(destinationPath, [&](IS3Dest* dest) { return write(dest, fitted.get(), fw, fh); });
}

} // namespace

// The output is BMP whatever extension the destination path carries.
void MakeThumbnail(const char* sourcePath, const char* destinationPath)
{
    FitAndWrite(sourcePath, destinationPath, ThumbnailSize, [](IS3Dest* dest, const uint8_t* p, int32_t w, int32_t h) {
        return IS3WriteBMP(dest, p, w, h, 24, w * 3, 0, 0, 0);
    });
}

void MakeWebPic(const char* sourcePath, const char* destinationPath, int32_t maxWidth, int32_t maxHeight)
{
    // Decision: an empty or negative box writes nothing (the fitting would divide by zero).
    if (maxWidth <= 0 || maxHeight <= 0)
        return;
    // The lambda adds the box limits to the four arguments FitAndWrite passes. Capturing by
    // reference works because the lambda is called before this function returns. The output is JPG
    // regardless of the destination's extension.
    FitAndWrite(
        sourcePath, destinationPath,
        [&](int32_t w, int32_t h, int32_t* fw, int32_t* fh) { WebPicSize(w, h, maxWidth, maxHeight, fw, fh); },
        [](IS3Dest* dest, const uint8_t* p, int32_t w, int32_t h) { return IS3WriteJPG(dest, p, w, h, 75, 24, 0, 0, 0); });
}

} // namespace tav::io
