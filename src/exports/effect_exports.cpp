// Named effects, and the buffer adjustments of the drawing and adjustment family.
#include "exports/guard.h"
#include "imaging/adjust.h"
#include "imaging/effects.h"
#include "tavwork.h"

using namespace tav;
using namespace tav::imaging;

extern "C" {

// Turns long flat argument lists into the compact form the imaging code takes. The named-effect
// call packs its sliders and flags into arrays, and the two adjustment calls hand over a
// caller-owned byte buffer with its size and three shifts. The unnamed first argument of the
// effect call is ignored.
int32_t TAV_IPLImageProcess(int32_t, const char* effectName, int32_t seed, int32_t slider1, int32_t slider2,
                            int32_t slider3, int32_t slider4, int32_t slider5, int32_t slider6, int32_t style1,
                            int32_t style2, int32_t flag1, int32_t flag2, int32_t flag3, int32_t flag4, int32_t flag5,
                            int32_t flag6, int32_t red, int32_t green, int32_t blue, const char* fileName)
{
    // Order matters: slider1 lands at index 0 and slider6 at index 5, and the flags follow the
    // same rule. Both arrays live on the stack, so the pointers are good only during the call.
    const int32_t sliders[6] = {slider1, slider2, slider3, slider4, slider5, slider6};
    const int32_t flags[6] = {flag1, flag2, flag3, flag4, flag5, flag6};
    return IPLImageProcess(effectName, seed, sliders, style1, style2, flags, red, green, blue, fileName);
}

int32_t TAV_ProcessBuffer_HSLAdjust(void* buffer, int32_t width, int32_t height, int32_t hueShift,
                                    int32_t saturationDelta, int32_t lightnessDelta)
{
    // If the adjustment throws, the result is 0 and the error text carries this operation name.
    return Guarded("ProcessBuffer_HSLAdjust", [&] {
        return ProcessBufferHSLAdjust(static_cast<uint8_t*>(buffer), width, height, hueShift, saturationDelta,
                                      lightnessDelta);
    });
}

int32_t TAV_ProcessBuffer_HSVAdjust(void* buffer, int32_t width, int32_t height, int32_t hueShift,
                                    int32_t saturationDelta, int32_t valueDelta)
{
    return Guarded("ProcessBuffer_HSVAdjust", [&] {
        return ProcessBufferHSVAdjust(static_cast<uint8_t*>(buffer), width, height, hueShift, saturationDelta,
                                      valueDelta);
    });
}

} // extern "C"
