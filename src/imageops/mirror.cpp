/*
 * Mirrors an image inside its own buffer by swapping from both ends towards the middle, so no
 * second image is allocated; bad arguments return 0 before a byte changes.
 */
#include "imageops/mirror.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tav::imageops {

int32_t HorizontalFlipImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                            int32_t stride)
{
    // The product is taken in 64 bits so a large width cannot overflow past the stride check; zero
    // width or height passes.
    if (!pixels || width < 0 || height < 0 || bytesPerPixel < 1 || bytesPerPixel > 16 ||
        static_cast<int64_t>(stride) < static_cast<int64_t>(width) * bytesPerPixel)
        return 0;
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint8_t* left = row;
        uint8_t* right = row + (static_cast<size_t>(width) - 1) * bpp;
        if (bpp == 4) {
            // With width 5, pixels 0-4 and 1-3 swap and pixel 2 stays, as the pointers meet there.
            for (; left < right; left += 4, right -= 4) {
                uint32_t a, b;
                std::memcpy(&a, left, 4);
                std::memcpy(&b, right, 4);
                std::memcpy(left, &b, 4);
                std::memcpy(right, &a, 4);
            }
        } else {
            for (; left < right; left += bpp, right -= bpp)
                std::swap_ranges(left, left + bpp, right);
        }
    }
    return 1;
}

// rowBytes is also the distance between rows, so padded rows need the full stride here.
int32_t VerticalFlipImage(uint8_t* pixels, int32_t rowBytes, int32_t height)
{
    if (!pixels || rowBytes < 0 || height < 0)
        return 0;
    const size_t bytes = static_cast<size_t>(rowBytes);
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels + static_cast<size_t>(top) * bytes, pixels + static_cast<size_t>(top + 1) * bytes,
                         pixels + static_cast<size_t>(bottom) * bytes);
    return 1;
}

} // namespace tav::imageops
