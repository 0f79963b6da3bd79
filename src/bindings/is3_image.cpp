// Placeholder bodies; the resampling layer replaces them.
#include "bindings/is3_image.h"

namespace tav::bindings {

// Neither buffer is touched, so the destination keeps its earlier bytes, and any arguments, null
// pointers included, give the same 0.
int32_t IS3ResizeImage(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}
int32_t IS3DecimateImage(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t,
                         int32_t)
{
    return 0;
}
int32_t IS3ImageToGrayScale8Bit(const uint8_t*, int32_t, int32_t, int32_t, int32_t, uint8_t*, int32_t) { return 0; }
// The writable pixels keep their byte order; a caller must not take the channels as swapped after
// a 0.
int32_t IS3RGBAToBGRA(uint8_t*, int32_t, int32_t, int32_t) { return 0; }
int32_t IS3OverlayImage(uint8_t*, int32_t, int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t,
                        int32_t, double, int32_t)
{
    return 0;
}

} // namespace tav::bindings
