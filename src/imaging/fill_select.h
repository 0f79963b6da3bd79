// Bucket fill and the selection tools (ellipse, rectangle, magic wand).
#pragma once

#include <cstdint>

namespace tav::imaging {

// Colour tolerance of a host tolerance value T (0 .. 50000): trunc(T x 0.00002 x 195075).
int32_t ColourTolerance(int32_t t) noexcept;
// Mask strength of a percentage: trunc(P x 2.559).
int32_t MaskStrength(int32_t percent) noexcept;

void IPLFloodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t t, const char* modeName);
void IPLMaskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t percent);
void IPLMaskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t percent);
void IPLMaskWand(int32_t x, int32_t y, int32_t t, int32_t percent, const char* modeName);
// Pixels whose byte in the canvas-sized map is exactly 1 take (r, g, b, a); returns canvasHeight.
int32_t ColorRGBA32FromFloodMask(uint8_t* image, const uint8_t* byteMap, int32_t r, int32_t g, int32_t b,
                                 int32_t a) noexcept;

} // namespace tav::imaging
