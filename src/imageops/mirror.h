// Imaging-library layer: whole-image mirrors in place. Results: non-zero on success.
#pragma once

#include <cstdint>

namespace tav::imageops {

// Mirrors each row left to right; pixels of bytesPerPixel bytes, rows stride bytes apart.
int32_t HorizontalFlipImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                            int32_t stride);
// Exchanges row i with row height - 1 - i; rowBytes bytes of each row are moved.
int32_t VerticalFlipImage(uint8_t* pixels, int32_t rowBytes, int32_t height);

} // namespace tav::imageops
