// Shared pieces of the codec layer: the source and destination records, size checks, little- and
// big-endian byte access and the per-format decoders over a byte range.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "codecs/image_files.h"

namespace tav::codecs {

struct FileSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    uint8_t* owned = nullptr; // file contents we read in (freed on close)
};

struct FileDest {
    std::FILE* file = nullptr;
    bool failed = false;
};

// Writes n bytes; remembers a failure so the close reports it.
bool DestWrite(FileDest* dest, const void* bytes, size_t n) noexcept;
// Writes height packed rows of width x bytesPerPixel bytes through the row writer (stopping at the
// first row it refuses) and ends it; the end's result, 0 for a null writer.
int32_t WriteEveryLine(LineWriter* w, const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel);

// The bytes a decoder sees: from the source's position to its end.
inline const uint8_t* SourceBytes(const FileSource* s) noexcept
{
    return s->data + s->position;
}
inline size_t SourceSize(const FileSource* s) noexcept
{
    return s->size - s->position;
}

// Positive sides whose product stays within imagePixelLimit.
bool SaneSize(int64_t width, int64_t height) noexcept;
// A width x height x bytesPerPixel block from platform::GlobalAlloc (null if not SaneSize or out of memory).
uint8_t* AllocPixels(int64_t width, int64_t height, int32_t bytesPerPixel) noexcept;
// RGBA32 block -> new RGB24 block (the RGBA block is released).
uint8_t* RGBAToRGBBlock(uint8_t* rgba, int32_t width, int32_t height) noexcept;

inline uint16_t Le16(const uint8_t* p) noexcept { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) noexcept
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t Be16(const uint8_t* p) noexcept { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t Be32(const uint8_t* p) noexcept
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}
inline void PutLe16(uint8_t* p, uint32_t v) noexcept { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
inline void PutLe32(uint8_t* p, uint32_t v) noexcept
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
inline void PutBe16(uint8_t* p, uint32_t v) noexcept { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }
inline void PutBe32(uint8_t* p, uint32_t v) noexcept
{
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// Where a decoder puts its picture: with pixels set, the caller's RGBA32 buffer of exactly
// width x height (a picture of another size is refused before anything is written); with pixels
// null, a new GlobalAlloc block.
struct DecodeTarget {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
// The buffer for a width x height picture: the target's, or a new block when target is null.
uint8_t* TargetPixels(const DecodeTarget* target, int64_t width, int64_t height) noexcept;
// Releases what TargetPixels gave unless it is the caller's buffer.
void ReleasePixels(const DecodeTarget* target, uint8_t* pixels) noexcept;

// Decoders: the whole picture as RGBA32 (GlobalAlloc block) or null. Each treats its bytes as hostile.
// The Into forms decode into a target (see above) and return its buffer.
uint8_t* DecodeBMPInto(const uint8_t* data, size_t size, const DecodeTarget* target, int32_t* width,
                       int32_t* height) noexcept;
uint8_t* DecodePNGInto(const uint8_t* data, size_t size, const DecodeTarget* target, int32_t* width,
                       int32_t* height) noexcept;
uint8_t* DecodeJPGInto(const uint8_t* data, size_t size, const DecodeTarget* target, int32_t* width,
                       int32_t* height) noexcept;
uint8_t* DecodeTIFFInto(const uint8_t* data, size_t size, const DecodeTarget* target, int32_t* width,
                        int32_t* height) noexcept;
uint8_t* DecodeBMP(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept;
uint8_t* DecodePCX(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept;
uint8_t* DecodePNG(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept;
uint8_t* DecodeJPG(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept;
uint8_t* DecodeTIFF(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept;
uint8_t* DecodeGIF(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept;
uint8_t* DecodeWEBP(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept;
// PSD and TGA through stb_image.
uint8_t* DecodeStb(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept;
// Metafiles rendered as RGB24.
uint8_t* RenderEMF(const uint8_t* data, size_t size, int32_t targetWidth, int32_t targetHeight,
                   uint32_t background) noexcept;
uint8_t* RenderWMF(const uint8_t* data, size_t size, int32_t targetWidth, int32_t targetHeight,
                   uint32_t background) noexcept;

// Header queries over a byte range.
bool BMPDims(const uint8_t* data, size_t size, ImageDims* dims) noexcept;
bool PNGDims(const uint8_t* data, size_t size, ImageDims* dims) noexcept;
bool JPGDims(const uint8_t* data, size_t size, ImageDims* dims) noexcept;
bool TIFFDims(const uint8_t* data, size_t size, int32_t page, ImageDims* dims) noexcept;
bool PSDDims(const uint8_t* data, size_t size, ImageDims* dims) noexcept;

// Row writer record: one kind per format, its codec state behind `state`.
enum class LineKind : int32_t { kBMP, kPNG, kJPG, kTGA, kTIFF };
struct LineWriter {
    LineKind kind = LineKind::kBMP;
    FileDest* dest = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowsWritten = 0;
    int32_t bitsPerPixel = 0;
    bool failed = false;
    void* state = nullptr;
};

// Per-format row writer parts (state is the format's own record).
bool PNGLineStart(LineWriter* w, int32_t colourType, double xRes, double yRes, int32_t unit) noexcept;
bool PNGLineWrite(LineWriter* w, const uint8_t* row) noexcept;
bool PNGLineFinish(LineWriter* w) noexcept;
bool JPGLineStart(LineWriter* w, int32_t quality, double xRes, double yRes, int32_t unit) noexcept;
bool JPGLineWrite(LineWriter* w, const uint8_t* row) noexcept;
bool JPGLineFinish(LineWriter* w) noexcept;
bool TIFFLineStart(LineWriter* w, double xRes, double yRes, int32_t unit) noexcept;
bool TIFFLineWrite(LineWriter* w, const uint8_t* row) noexcept;
bool TIFFLineFinish(LineWriter* w) noexcept;
bool BMPLineStart(LineWriter* w, double xRes, double yRes) noexcept;
bool BMPLineWrite(LineWriter* w, const uint8_t* row) noexcept;
bool BMPLineFinish(LineWriter* w) noexcept;
bool TGALineStart(LineWriter* w) noexcept;
bool TGALineWrite(LineWriter* w, const uint8_t* row) noexcept;
bool TGALineFinish(LineWriter* w) noexcept;

} // namespace tav::codecs
