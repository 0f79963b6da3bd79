// Whole-picture geometry: every layer 1..topLayerIndex rebuilt at a new size.
#pragma once

#include <cstdint>

namespace tav::imaging {

void IPLResize(int32_t newWidth, int32_t newHeight, const char* filterName);
void IPLSeamCarvingRGBA(int32_t newWidth, int32_t newHeight);
void IPLResizePage(int32_t newWidth, int32_t newHeight, const char* anchor);
void IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom);
void IPLRotate(bool left);

} // namespace tav::imaging
