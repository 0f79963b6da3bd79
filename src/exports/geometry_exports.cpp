// Geometry operations.
#include "exports/guard.h"
#include "imaging/geometry.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Passes resizing, cropping and quarter-turn requests to imaging under Guarded; none returns a
// value, so an exception shows only in the error text.
void TAV_IPLResize(int32_t newWidth, int32_t newHeight, const char* filterName)
{
    Guarded("IPLResize", [&] { imaging::IPLResize(newWidth, newHeight, filterName); });
}
void TAV_IPLSeamCarvingRGBA(int32_t newWidth, int32_t newHeight, int32_t)
{
    // The third argument is unnamed and never forwarded.
    Guarded("IPLResize", [&] { imaging::IPLSeamCarvingRGBA(newWidth, newHeight); });
}
void TAV_IPLResizePage(int32_t newWidth, int32_t newHeight, const char* anchor)
{
    Guarded("IPLResizePage", [&] { imaging::IPLResizePage(newWidth, newHeight, anchor); });
}
void TAV_IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Guarded("IPLCrop", [&] { imaging::IPLCrop(left, top, right, bottom); });
}
void TAV_IPLRotateLeft(void)
{
    // Both rotations share one routine: true turns left, false turns right.
    Guarded("IPLRotateLeft", [] { imaging::IPLRotate(true); });
}
void TAV_IPLRotateRight(void)
{
    Guarded("IPLRotateRight", [] { imaging::IPLRotate(false); });
}

} // extern "C"
