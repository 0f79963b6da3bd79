// Bucket fill and selection tools.
#include "exports/guard.h"
#include "imaging/fill_select.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Forwards bucket fill and the ellipse, rectangle and wand selections to imaging under Guarded, so
// an exception leaves error text and no return value. Coordinates, tolerance and percent go
// through unchecked.
void TAV_IPLFloodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t tolerance,
                      const char* modeName)
{
    Guarded("IPLFloodFill", [&] { imaging::IPLFloodFill(red, green, blue, x, y, tolerance, modeName); });
}
void TAV_IPLMaskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t percent)
{
    Guarded("IPLMaskEllipse", [&] { imaging::IPLMaskEllipse(x0, y0, x1, y1, percent); });
}
void TAV_IPLMaskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t percent)
{
    Guarded("IPLMaskRectangle", [&] { imaging::IPLMaskRectangle(x0, y0, x1, y1, percent); });
}
void TAV_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t percent, const char* modeName)
{
    // modeName is handed on as a raw pointer, so the string has to stay valid until the call
    // returns.
    Guarded("IPLMaskWand", [&] { imaging::IPLMaskWand(x, y, tolerance, percent, modeName); });
}
int32_t TAV_ColorRGBA32FromFloodMask(void* image, const void* byteMap, int32_t r, int32_t g, int32_t b, int32_t a)
{
    // The image is writable while the byte map is only read, so one map can serve several calls.
    return imaging::ColorRGBA32FromFloodMask(static_cast<uint8_t*>(image), static_cast<const uint8_t*>(byteMap), r, g,
                                             b, a);
}

} // extern "C"
