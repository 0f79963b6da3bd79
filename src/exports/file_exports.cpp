// Files, thumbnails, web pictures and the imported image.
#include "exports/guard.h"
#include "io/files.h"
#include "tavwork.h"

using namespace tav;

namespace {
// Flat C access to file reading and writing, thumbnails, web pictures, page saving and the
// imported image kept in io::NewRGBA. The size getters, pixel getters and delete call all work on
// that one shared image, so a host asks for width and height first, to size its buffer, and then
// fetches the pixels. Calls that touch files run under Guarded and report exceptions through the
// error text.
uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }
// The const overload lets the write exports pass their pixels on without casting const away.
const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }
} // namespace

extern "C" {

void TAV_DeleteNewRGBA(void)
{
    Guarded("DeleteNewRGBA", [&] { io::DeleteNewRGBA(); });
}

// Read straight from the shared image, so the value can change as soon as that image is replaced
// or deleted.
int32_t TAV_GetNewRGBAWidth(void) { return io::NewRGBA.width; }
int32_t TAV_GetNewRGBAHeight(void) { return io::NewRGBA.height; }
int32_t TAV_IsNewRGBA32Transparent(void) { return io::IsNewRGBA32Transparent(); }

int32_t TAV_SetInNewRGBA(void)
{
    return Guarded("SetInNewRGBA", [&] { return io::SetInNewRGBA(); });
}

// No buffer size is passed, so the destination has to be large enough for the whole image: at four
// bytes a pixel, 100 by 50 needs 20000 bytes. The 24-bit version needs three bytes a pixel.
void TAV_GetNewRGBA32(void* destination) { io::GetNewRGBA32(Bytes(destination)); }
void TAV_GetNewRGBA24(void* destination) { io::GetNewRGBA24(Bytes(destination)); }

void TAV_GetResizedNewRGBA24(void* destination, int32_t newWidth, int32_t newHeight)
{
    // Here the requested size, not the stored one, decides how much room the destination needs.
    Guarded("GetResizedNewRGB24", [&] { io::GetResizedNewRGBA24(Bytes(destination), newWidth, newHeight); });
}

int32_t TAV_GetDPIFromFile(const char* path)
{
    // A failure gives 72 instead of 0, so the caller still gets a resolution it can divide by.
    // GuardedOr takes its return type from this value, hence the explicit int32_t.
    return GuardedOr("GetDPIFromFile", int32_t{72}, [&] { return io::GetDPIFromFile(path); });
}

int32_t TAV_ReadFromFile(const char* path)
{
    return Guarded("ReadFromFile", [&] { return io::ReadFromFile(path); });
}

int32_t TAV_ReadFromFileRGB24(void* destination, int32_t width, int32_t height, const char* path)
{
    // The caller owns the destination and states its size; path comes last here, but before
    // extension and dpi in the write calls.
    return Guarded("ReadFromFileRGB24", [&] { return io::ReadFromFileRGB24(Bytes(destination), width, height, path); });
}

int32_t TAV_ReadFromFileRGBA32(void* destination, int32_t width, int32_t height, const char* path)
{
    return Guarded("ReadFromFileRGBA32",
                   [&] { return io::ReadFromFileRGBA32(Bytes(destination), width, height, path); });
}

int32_t TAV_WriteToFileRGB24(const void* pixels, int32_t width, int32_t height, const char* path,
                             const char* extension, int32_t dpi)
{
    return Guarded("WriteToFileRGB24",
                   [&] { return io::WriteToFileRGB24(Bytes(pixels), width, height, path, extension, dpi); });
}

int32_t TAV_WriteToFileRGBA32(const void* pixels, int32_t width, int32_t height, const char* path,
                              const char* extension, int32_t dpi)
{
    return Guarded("WriteToFileRGBA32",
                   [&] { return io::WriteToFileRGBA32(Bytes(pixels), width, height, path, extension, dpi); });
}

int32_t TAV_MakeThumbnail(const char* sourcePath, const char* destinationPath)
{
    Guarded("MakeThumbnails", [&] { io::MakeThumbnail(sourcePath, destinationPath); });
    // Returned whether or not the thumbnail was made; an exception shows only in the error text.
    return 0;
}

int32_t TAV_MakeWebPic(const char* sourcePath, const char* destinationPath, int32_t maxWidth, int32_t maxHeight)
{
    Guarded("MakeWebPic", [&] { io::MakeWebPic(sourcePath, destinationPath, maxWidth, maxHeight); });
    // As with the thumbnail, 0 doesn't tell success from failure.
    return 0;
}

int32_t TAV_SavePageToFileRGB24(const char* path, const char* extension, int32_t dpi)
{
    Guarded("TAV_SavePageToFileRGB24", [&] { io::SavePageToFileRGB24(path, extension, dpi); });
    // Also a fixed 0, and the same holds for the RGB32 save below.
    return 0;
}

int32_t TAV_SavePageToFileRGB32(const char* path, const char* extension, int32_t dpi)
{
    Guarded("TAV_SavePageToFileRGB32", [&] { io::SavePageToFileRGB32(path, extension, dpi); });
    return 0;
}

} // extern "C"
