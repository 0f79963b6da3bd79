// Hue, saturation and lightness (or value) adjustment of an RGBA32 buffer in place.
#pragma once

#include <cstdint>

namespace tav::imaging {

// Rows of width x 4 bytes, packed; alpha never changes. Returns width.
int32_t ProcessBufferHSLAdjust(uint8_t* buffer, int32_t width, int32_t height, int32_t hueShift,
                               int32_t saturationDelta, int32_t lightnessDelta);
int32_t ProcessBufferHSVAdjust(uint8_t* buffer, int32_t width, int32_t height, int32_t hueShift,
                               int32_t saturationDelta, int32_t valueDelta);

} // namespace tav::imaging
