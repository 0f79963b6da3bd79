// The numbered image effects of the procedural-script layer beyond the rotation, registered with the
// effect bracket of vrn.cpp. Images are packed 4-byte pixels in blue, green, red, alpha order; the
// values are those set with SetNumberedEffectValue (index -> value).
#pragma once

#include <cstdint>

namespace tav::patterns {

// True for the effect numbers this file implements.
bool VrnEffectKnown(int32_t number) noexcept;
// Runs effect `number` on the image in place; non-zero on success (0 for bad images or when a work
// copy cannot be allocated).
int32_t VrnRunEffect(int32_t number, const int32_t* values, int32_t valueCount, uint8_t* pixels, int32_t width,
                     int32_t height) noexcept;

// Effect numbers.
inline constexpr int32_t kVrnLines = 1, kVrnCircles = 2, kVrnRectangles = 3, kVrnSplines = 4, kVrnPlasma = 5,
                         kVrnPerlin = 11, kVrnEdge = 19, kVrnBlobs = 20, kVrnNoise = 21, kVrnEmboss = 23,
                         kVrnSinePlasma = 24, kVrnMaximum = 25, kVrnMinimum = 26, kVrnBump = 27, kVrnColorize = 28,
                         kVrnWorms = 37, kVrnPattern = 42, kVrnPoints = 43, kVrnFractalPlasma = 55, kVrnTrees = 58,
                         kVrnFibers = 59;
// The distortions (values per effect in vrn_effects.cpp).
inline constexpr int32_t kVrnTwirl = 6, kVrnSine = 13, kVrnWaves = 16, kVrnDivider = 17, kVrnCarpet = 18,
                         kVrnVoxel = 22, kVrnGlass = 39, kVrnKaleidoscope = 49, kVrnZoom = 50, kVrnSeamless = 52,
                         kVrnTilt = 54, kVrnScratch = 56;

} // namespace tav::patterns
