// Textures, blobs, pre/post filters.
#include "brush/texture.h"
#include "exports/guard.h"
#include "tavwork.h"

using namespace tav;

namespace {
// Forwards texture, filter and blob calls to the brush namespace, casting image pointers to the
// element type each one needs. Only texture creation runs under Guarded. Image buffers are passed
// as writable and without a pitch, so the callee knows only the dimensions it is given.
uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }
} // namespace

extern "C" {

void TAV_CreateTexture(int32_t slot)
{
    Guarded("CreateTexture", [&] { brush::CreateTexture(slot); });
}
void TAV_DeleteTexture(void) { brush::DeleteTexture(); }

int32_t TAV_AdjustRGBA32RectByMaskAndTexture(void* image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    return brush::AdjustRGBA32RectByMaskAndTexture(Bytes(image), x, y, width, height);
}
void TAV_AdjustRGBA32ByMaskAndTexture(void* image, int32_t width, int32_t height)
{
    brush::AdjustRGBA32ByMaskAndTexture(Bytes(image), width, height);
}
// The flag comes before the image, and no width or height is passed, so the buffer must match a
// size known beforehand.
void TAV_AdjustRGBA32ForAlphaComp(int32_t flag, void* image) { brush::AdjustRGBA32ForAlphaComp(flag, Bytes(image)); }
void TAV_AdjustRGBA32PreFilter(void* image, int32_t width, int32_t height)
{
    brush::AdjustRGBA32PreFilter(Bytes(image), width, height);
}
void TAV_AdjustRGBA32PostFilter(void* image, int32_t width, int32_t height)
{
    brush::AdjustRGBA32PostFilter(Bytes(image), width, height);
}
void TAV_AdjustRGBA64PreFilter(void* image, int32_t width, int32_t height)
{
    // The RGBA64 filters view the image as 16-bit values, so the buffer must be aligned for
    // uint16_t.
    brush::AdjustRGBA64PreFilter(static_cast<uint16_t*>(image), width, height);
}
void TAV_AdjustRGBA64PostFilter(void* image, int32_t width, int32_t height)
{
    brush::AdjustRGBA64PostFilter(static_cast<uint16_t*>(image), width, height);
}
void TAV_CreateBlobFromImage(int32_t slot, int32_t mode) { brush::CreateBlobFromImage(slot, mode); }

} // extern "C"
