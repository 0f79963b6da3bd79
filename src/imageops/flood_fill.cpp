/*
 * Recolours or marks pixels in packed 3- or 4-byte images. Region work has two steps:
 * ConnectedMatches builds a byte map from a seed point, then PaintMarked writes the colour through
 * that map; the mask function stops after the first step and leaves the map with the caller.
 * Colour replacement and the translucent box need no map and work pixel by pixel through At.
 */
#include "imageops/flood_fill.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/buffer.h"

#include "imageops/draw.h"
#include "imageops/region_fill.h"

namespace tav::imageops {

namespace {

bool ValidImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t bytesPerPixel) noexcept
{
    // Widening to 64 bits keeps width * bytesPerPixel from overflowing; a negative stride fails
    // the test too.
    return pixels && width > 0 && height > 0 && (bytesPerPixel == 3 || bytesPerPixel == 4) &&
           static_cast<int64_t>(stride) >= static_cast<int64_t>(width) * bytesPerPixel;
}

inline uint8_t* At(uint8_t* p, int32_t stride, int32_t bpp, int32_t x, int32_t y) noexcept
{
    return p + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * bpp;
}

// Squared distance over the channels of `channels` (bit i = byte i).
inline int32_t Distance(const uint8_t* p, const int32_t (&ref)[3], uint32_t channels) noexcept
{
    // Reference (10, 20, 30) against pixel (13, 24, 30) gives 9 + 16 + 0 = 25 with channels 7, but
    // 9 with channels 1.
    int32_t d = 0;
    for (int32_t c = 0; c < 3; ++c)
        if (channels & (1u << c)) {
            const int32_t diff = p[c] - ref[c];
            d += diff * diff;
        }
    return d;
}

} // namespace

int32_t FloodFillImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bpp, int32_t stride,
                       Point point, uint32_t colour, int32_t, int32_t tol, int32_t)
{
    if (!ValidImage(pixels, width, height, stride, bpp) || point.x < 0 || point.y < 0 || point.x >= width ||
        point.y >= height)
        return 0;
    // Matching is decided on the original colours: the region is found first, then written.
    Buffer<uint8_t> region;
    // The map is packed, so its pitch is width. The image is only read up to here, so a failed
    // allocation or search leaves it unchanged.
    if (!region.Allocate(static_cast<size_t>(width) * static_cast<size_t>(height)) ||
        !ConnectedMatches(pixels, width, height, bpp, stride, region.data, width, point.x, point.y, 7, tol))
        return 0;
    PaintMarked(pixels, width, height, bpp, stride, region.data, width, colour);
    return 1;
}

int32_t ColorReplaceImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bpp, int32_t stride,
                          uint32_t from, uint32_t to, int32_t tol, int32_t option)
{
    if (!ValidImage(pixels, width, height, stride, bpp))
        return 0;
    const int32_t ref[3] = {static_cast<int32_t>(from & 0xFF), static_cast<int32_t>((from >> 8) & 0xFF),
                            static_cast<int32_t>((from >> 16) & 0xFF)};
    // On a 3-byte image q[3] would be the next pixel's byte 0, so option 2 adds nothing there.
    const bool writeAlpha = option == 2 && bpp == 4;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* q = At(pixels, stride, bpp, x, y);
            // tol is a squared distance: 25 accepts a pixel 5 steps off in one channel, 24 does
            // not. A negative tol matches nothing.
            if (Distance(q, ref, 7) > tol)
                continue;
            q[0] = static_cast<uint8_t>(to);
            q[1] = static_cast<uint8_t>(to >> 8);
            q[2] = static_cast<uint8_t>(to >> 16);
            if (writeAlpha)
                q[3] = static_cast<uint8_t>(to >> 24);
        }
    return 1;
}

int32_t GetColorMatchMaskFromImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t bpp,
                                   int32_t stride, uint8_t* map, int32_t mapPitch, Point point,
                                   uint32_t channelMask, int32_t, int32_t tol, int32_t)
{
    if (!ValidImage(pixels, width, height, stride, bpp) || !map || mapPitch < width || point.x < 0 ||
        point.y < 0 || point.x >= width || point.y >= height)
        return 0;
    // 0xff0000ff: the low byte selects the compared channels (byte 0 only); 0 selects all three.
    uint32_t channels = 0;
    for (int32_t c = 0; c < 3; ++c)
        if ((channelMask >> (8 * c)) & 0xFF)
            channels |= 1u << c;
    // A mask such as 0xff000000 also ends here, since the loop ignores the top byte; 0x00ffff00
    // gives 6, bytes 1 and 2.
    if (channels == 0)
        channels = 7;
    return ConnectedMatches(pixels, width, height, bpp, stride, map, mapPitch, point.x, point.y, channels, tol) ? 1 : 0;
}

int32_t FillTransparentRectOnImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bpp,
                                   int32_t stride, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   uint32_t colour, double opacity, int32_t)
{
    if (!ValidImage(pixels, width, height, stride, bpp) || opacity <= 0.0)
        return opacity <= 0.0 ? 1 : 0;
    if (opacity >= 1.0)
        return FillSolidRect(pixels, width, height, bpp, stride, left, top, right, bottom, colour, 0);
    // Corners may come in either order. In an image 10 wide, left 12 and right -3 give columns
    // 0..9, while 12 and 15 give x0 = 12 and x1 = 9, an empty loop that still returns 1.
    const int32_t x0 = std::max(std::min(left, right), 0), x1 = std::min(std::max(left, right), width - 1);
    const int32_t y0 = std::max(std::min(top, bottom), 0), y1 = std::min(std::max(top, bottom), height - 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            uint8_t* q = At(pixels, stride, bpp, x, y);
            for (int32_t c = 0; c < bpp; ++c) {
                const int32_t v = static_cast<int32_t>((colour >> (8 * c)) & 0xFF);
                // The mix truncates: old 200 and new 101 at 0.5 give 150.5, stored as 150. In
                // 4-byte images the alpha byte is mixed too, from the colour's top byte.
                q[c] = static_cast<uint8_t>(q[c] + (v - q[c]) * opacity);
            }
        }
    return 1;
}

} // namespace tav::imageops
