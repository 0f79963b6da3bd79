// Image files and the imported image NewRGBA.
#pragma once

#include <cstdint>

#include "engine/buffer.h"

namespace tav::io {

// The one imported picture: RGBA32, rows of width x 4 bytes with no gap, top to bottom.
struct ImportedImage {
    Buffer<uint8_t> pixels; // empty = absent
    int32_t width = 0;
    int32_t height = 0;
};
extern ImportedImage NewRGBA;

// Replaces NewRGBA with a fresh width x height block. On allocation failure the last error is
// "CreateNewRGBA Excpt", the buffer stays absent and the new size stays recorded.
void CreateNewRGBA(int32_t width, int32_t height) noexcept;
void DeleteNewRGBA() noexcept;
// NewRGBA made from a packed width x height RGBA32 picture from a device; 1 when it holds it.
int32_t NewRGBAFromDevice(const uint8_t* rgba, int32_t width, int32_t height) noexcept;
int32_t IsNewRGBA32Transparent() noexcept;
int32_t SetInNewRGBA();
void GetNewRGBA32(uint8_t* destination) noexcept;
void GetNewRGBA24(uint8_t* destination) noexcept;
void GetResizedNewRGBA24(uint8_t* destination, int32_t newWidth, int32_t newHeight);

// Extension test ignoring ASCII case; the whole text must match (".jpeg" is not ".jpg").
bool ExtensionIs(const char* extension, const char* wanted) noexcept;
// Dots per inch from a header resolution r with its unit code for a file type, before snapping.
int32_t DotsPerInch(int32_t fileType, double r, int32_t unit) noexcept;
// 95-97 -> 96, 149-151 -> 150, 199-201 -> 200, 299-301 -> 300, 449-451 -> 450, 599-601 -> 600, else 72.
int32_t SnapDPI(int32_t dpi) noexcept;
// Resolution in pixels per metre of a dpi value: trunc(dpi x 39.3700787).
// Decision: a dpi whose product leaves int32 (above 54 545 454) saturates at the int32 limits.
inline int32_t PerMetre(int32_t dpi) noexcept
{
    const double v = dpi * 39.3700787;
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
}

int32_t GetDPIFromFile(const char* path);
int32_t ReadFromFile(const char* path);
int32_t ReadFromFileRGB24(uint8_t* destination, int32_t width, int32_t height, const char* path);
int32_t ReadFromFileRGBA32(uint8_t* destination, int32_t width, int32_t height, const char* path);
int32_t WriteToFileRGB24(const uint8_t* pixels, int32_t width, int32_t height, const char* path,
                         const char* extension, int32_t dpi);
int32_t WriteToFileRGBA32(const uint8_t* pixels, int32_t width, int32_t height, const char* path,
                          const char* extension, int32_t dpi);
void MakeThumbnail(const char* sourcePath, const char* destinationPath);
void MakeWebPic(const char* sourcePath, const char* destinationPath, int32_t maxWidth, int32_t maxHeight);

// Thumbnail and web-picture sizes from the picture's size.
void ThumbnailSize(int32_t width, int32_t height, int32_t* outWidth, int32_t* outHeight) noexcept;
void WebPicSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* outWidth,
                int32_t* outHeight) noexcept;

// Streams the composited canvas into a file row by row.
void SavePageToFileRGB24(const char* path, const char* extension, int32_t dpi);
void SavePageToFileRGB32(const char* path, const char* extension, int32_t dpi);

} // namespace tav::io
