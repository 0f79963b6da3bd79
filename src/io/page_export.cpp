// Page export: the composited canvas streamed to a file one row at a time. Memory is one RGBA64
// row and one 8-bit row of canvas width, whatever the canvas height.
#include "bindings/imaging_library.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/merge.h"
#include "engine/pixels.h"
#include "io/files.h"

#include <cstring>

namespace tav::io {

using namespace tav::bindings;

namespace {

enum class PageFormat { kNone, kBMP, kPNG24, kJPG, kPNG32, kTGA, kTIFF };

IS40LineWriter* StartWriter(PageFormat format, IS3Dest* dest, int32_t width, int32_t height, int32_t dpi)
{
    const double perMetre = dpi * 39.3700787;
    switch (format) {
    case PageFormat::kBMP: return IS40_InitWriteBMPLines(dest, width, height, 24, perMetre, perMetre, 0);
    case PageFormat::kPNG24:
        return IS40_InitWritePNGLines(dest, width, height, width * 3, 8, 2, perMetre, perMetre, 1);
    case PageFormat::kJPG:
        IS40_SetJPGDCT(3);
        IS40_SetJPGSmoothingFactor(0);
        IS40_SetJPGDownsampleFactors(1, 1, 1, 1, 1, 1);
        return IS40_InitWriteJPGLines(dest, width, height, 97, 24, dpi, dpi, 1);
    case PageFormat::kPNG32:
        return IS40_InitWritePNGLines(dest, width, height, width * 4, 8, 6, perMetre, perMetre, 1);
    case PageFormat::kTGA: return IS40_InitWriteTGALines(dest, width, height, 32);
    case PageFormat::kTIFF: return IS40_InitWriteTIFFLines(dest, width, height, 32, dpi, dpi, 2);
    default: return nullptr;
    }
}

void SavePage(const char* path, PageFormat format, int32_t dpi)
{
    const int32_t width = engine::canvasWidth, height = engine::canvasHeight;
    // Decision: an unsupported extension leaves the destination alone instead of truncating it.
    if (format == PageFormat::kNone || width <= 0 || height <= 0)
        return;
    const bool rgba = format == PageFormat::kPNG32 || format == PageFormat::kTGA || format == PageFormat::kTIFF;
    Buffer<uint16_t> row64;
    Buffer<uint8_t> row8;
    if (!row64.Allocate(static_cast<size_t>(width) * 4) || !row8.Allocate(static_cast<size_t>(width) * 4))
        return;
    // The writer is destroyed and the destination closed however the loop ends.
    struct Open {
        IS3Dest* dest;
        IS40LineWriter* writer = nullptr;
        ~Open()
        {
            IS40_DestroyWriteLines(writer);
            IS40_CloseDest(dest);
        }
    } open{IS40_OpenFileDest(path, 0)};
    if (!open.dest)
        return;
    open.writer = StartWriter(format, open.dest, width, height, dpi);
    if (IS40LineWriter* writer = open.writer) {
        // Bitmaps store the bottom row first; every other format the top row.
        const bool bottomUp = format == PageFormat::kBMP;
        for (int32_t i = 0; i < height; ++i) {
            const int32_t y = bottomUp ? height - 1 - i : i;
            // Decision: the row starts transparent black, so the merge flattens onto a known base.
            std::memset(row64.get(), 0, row64.Bytes());
            engine::MergeRect(row64.get(), 0, y, width, 1);
            const auto* source = reinterpret_cast<const uint8_t*>(row64.get());
            if (rgba)
                engine::GetRGBA32FromRGBA64Rect(row8.get(), width * 4, source, width * 8, width, 1);
            else
                engine::GetRGB24FromRGBA64Rect(row8.get(), width * 3, source, width * 8, width, 1);
            if (!IS40_WriteNextLine(writer, row8.get()))
                break;
        }
    }
}

} // namespace

void SavePageToFileRGB24(const char* path, const char* extension, int32_t dpi)
{
    SavePage(path,
             ExtensionIs(extension, ".bmp")   ? PageFormat::kBMP
             : ExtensionIs(extension, ".png") ? PageFormat::kPNG24
             : ExtensionIs(extension, ".jpg") ? PageFormat::kJPG
                                              : PageFormat::kNone,
             dpi);
}

void SavePageToFileRGB32(const char* path, const char* extension, int32_t dpi)
{
    SavePage(path,
             ExtensionIs(extension, ".png")   ? PageFormat::kPNG32
             : ExtensionIs(extension, ".tga") ? PageFormat::kTGA
             : ExtensionIs(extension, ".tif") ? PageFormat::kTIFF
                                              : PageFormat::kNone,
             dpi);
}

} // namespace tav::io
