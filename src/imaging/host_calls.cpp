// Weak stand-ins for operations other modules define (see host_calls.h). A strong definition anywhere
// in the link replaces each of them.
#include "imaging/host_calls.h"

extern "C" {
__attribute__((weak)) int32_t TAV_GetRGB24(void*, int32_t) { return 0; }
__attribute__((weak)) void TAV_AdjustRGBA32PreFilter(void*, int32_t, int32_t) {}
__attribute__((weak)) void TAV_AdjustRGBA32PostFilter(void*, int32_t, int32_t) {}
__attribute__((weak)) void TAV_ClearMask(int32_t, int32_t, int32_t) {}
__attribute__((weak)) void TAV_ApplyMaskToAlpha_RGBA32(void*) {}
}
