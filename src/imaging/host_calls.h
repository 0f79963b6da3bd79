// Engine operations of other modules that image processing calls by their exported names: the
// current layer's RGB24 read and load, the premultiply pre/post filters and the mask clear and
// mask-to-alpha. Their owners define them; until a definition is linked in, the weak stand-ins in
// host_calls.cpp keep the library linkable (they do nothing).
#pragma once

#include <cstdint>

#include "tavwork.h"

extern "C" {
TAV_API int32_t TAV_GetRGB24(void* destination, int32_t pitchBytes);
TAV_API void TAV_AdjustRGBA32PreFilter(void* image, int32_t width, int32_t height);
TAV_API void TAV_AdjustRGBA32PostFilter(void* image, int32_t width, int32_t height);
TAV_API void TAV_ClearMask(int32_t red, int32_t green, int32_t blue);
TAV_API void TAV_ApplyMaskToAlpha_RGBA32(void* image);
}
