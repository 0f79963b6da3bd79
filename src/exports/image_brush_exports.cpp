// Image brushes.
#include "brush/image_brush.h"
#include "exports/guard.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Flat C calls that load, fill, colour, size, rotate, copy and save image brushes. Each forwards
// to the brush code under Guarded and returns nothing, so a failed load can be noticed only
// through the error text. They take no brush handle, so successive calls work on state held by the
// brush code, and their order matters.
void TAV_LoadImageBrush(const char* fileName)
{
    Guarded("LoadImageBrush", [&] { brush::LoadImageBrush(fileName); });
}
void TAV_LoadImageBrushFromRGBA32(const void* rgba, int32_t width, int32_t height)
{
    // The pixels are passed as const bytes and no length goes with them; width and height must
    // describe the real block.
    Guarded("LoadImageBrushFromRGBA32",
            [&] { brush::LoadImageBrushFromRGBA32(static_cast<const uint8_t*>(rgba), width, height); });
}
void TAV_LoadImageBrushArray(const char* fileName)
{
    Guarded("LoadImageBrushArray", [&] { brush::LoadImageBrushArray(fileName); });
}
void TAV_CopyFromImageBrushArray(float t)
{
    // t goes on as given, with no range check at this level.
    Guarded("CopyFromImageBrushArray", [&] { brush::CopyFromImageBrushArray(t); });
}
void TAV_SaveImageBrush(const char* fileName)
{
    Guarded("SaveImageBrush", [&] { brush::SaveImageBrush(fileName); });
}
void TAV_FillImageBrush(int32_t r, int32_t g, int32_t b)
{
    Guarded("FillImageBrush", [&] { brush::FillImageBrush(r, g, b); });
}
void TAV_ColorImageBrush(int32_t r, int32_t g, int32_t b)
{
    Guarded("ColorImageBrush", [&] { brush::ColorImageBrush(r, g, b); });
}
void TAV_CopyToImageBrush(void)
{
    Guarded("CopyToImageBrush", [] { brush::CopyToImageBrush(); });
}
void TAV_SizeImageBrush(void)
{
    Guarded("SizeImageBrush", [] { brush::SizeImageBrush(); });
}
void TAV_CopyFromImageBrush(int32_t amount)
{
    Guarded("SizeImageBrush", [&] { brush::CopyFromImageBrush(amount); });
}
void TAV_RotateImageBrush(int32_t angle)
{
    // The angle is a whole number, so fractions are lost before this call.
    Guarded("RotateImageBrush", [&] { brush::RotateImageBrush(angle); });
}
void TAV_CopyFromImageBrushRotate(int32_t amount)
{
    Guarded("CopyFromImageBrushRotate", [&] { brush::CopyFromImageBrushRotate(amount); });
}

} // extern "C"
