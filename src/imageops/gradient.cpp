/*
 * Paints multi-stop gradients over a whole packed image, replacing its pixels or mixing into them.
 * The linear and radial entry points differ in the callable that turns a pixel coordinate into a
 * percentage. Fill checks the arguments, walks the rows and calls it, ColourAt turns the
 * percentage into image bytes, and Fill stores or blends them.
 */
#include "imageops/gradient.h"

#include <cmath>
#include <cstddef>

namespace tav::imageops {

namespace {

// Here bytesPerPixel comes before stride, the reverse of the helper in flood_fill.cpp; swapped
// arguments would still compile.
bool ValidImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) noexcept
{
    return pixels && width > 0 && height > 0 && (bytesPerPixel == 3 || bytesPerPixel == 4) &&
           int64_t{stride} >= int64_t{width} * bytesPerPixel;
}

// The colour at position t (percent) as image bytes red, green, blue, transparency.
void ColourAt(double t, const uint8_t* colours, const double* positions, int32_t count, uint8_t out[4]) noexcept
{
    auto copy = [&](int32_t k) {
        const uint8_t* c = colours + 4 * k;
        out[0] = c[2], out[1] = c[1], out[2] = c[0], out[3] = c[3];
    };
    // This read needs a count of at least 1, which Fill has checked.
    if (t <= positions[0]) {
        copy(0);
        return;
    }
    for (int32_t k = 0; k + 1 < count; ++k) {
        // The half-open test never accepts two equal positions, so the division cannot be by zero.
        // Stops at 0, 50, 50, 100 make a hard edge: t = 50 takes the second of the pair.
        if (positions[k] <= t && t < positions[k + 1]) {
            const double f = (t - positions[k]) / (positions[k + 1] - positions[k]);
            const uint8_t* a = colours + 4 * k;
            const uint8_t* b = a + 4;
            // Stop bytes are blue, green, red, transparency; image bytes red, green, blue, transparency.
            constexpr int32_t kFromStop[4] = {2, 1, 0, 3};
            for (int32_t j = 0; j < 4; ++j) {
                const int32_t s = kFromStop[j];
                // Between positions 20 and 60, t = 30 gives f = 0.25; bytes 100 and 201 then give
                // 125.25, stored as 125.
                out[j] = static_cast<uint8_t>(static_cast<int32_t>(a[s] + (b[s] - a[s]) * f));
            }
            return;
        }
    }
    copy(count - 1);
}

template <class Position>
int32_t Fill(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
             const uint8_t* colours, const double* positions, int32_t count, double opacity, Position position)
{
    if (!ValidImage(pixels, width, height, bytesPerPixel, stride) || !colours || !positions || count < 1)
        return 0;
    // Tested after validation, so bad arguments return 0 even at zero opacity.
    if (opacity <= 0)
        return 1;
    const bool whole = opacity >= 1;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            uint8_t c[4];
            ColourAt(position(x, y), colours, positions, count, c);
            // A 3-byte pixel drops c[3]; a 4-byte one has its transparency byte mixed like the
            // colours.
            for (int32_t k = 0; k < bytesPerPixel; ++k)
                p[k] = whole ? c[k] : static_cast<uint8_t>(static_cast<int32_t>(p[k] + (c[k] - p[k]) * opacity));
        }
    }
    return 1;
}

} // namespace

int32_t GradientFillImageLinear(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                int32_t stride, double x0, double y0, double x1, double y1,
                                const uint8_t* stopColours, const double* stopPositions, int32_t count,
                                int32_t, double opacity, int32_t)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    return Fill(pixels, width, height, bytesPerPixel, stride, stopColours, stopPositions, count, opacity,
                [&](int32_t x, int32_t y) {
                    // Projects the pixel onto the axis: from (0, 0) to (200, 0), x = 50 gives 100
                    // * 50 * 200 / 40000 = 25 whatever y is.
                    return length2 > 0 ? 100.0 * ((x - x0) * dx + (y - y0) * dy) / length2 : 100.0;
                });
}

int32_t GradientFillImageRadial(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                int32_t stride, double radius, double centreX, double centreY,
                                const uint8_t* stopColours, const double* stopPositions, int32_t count,
                                int32_t, double opacity, int32_t)
{
    return Fill(pixels, width, height, bytesPerPixel, stride, stopColours, stopPositions, count, opacity,
                [&](int32_t x, int32_t y) {
                    const double ex = x - centreX, ey = y - centreY;
                    // With radius 100 and centre (10, 10), pixel (40, 50) lies 50 away and gets t
                    // = 50.
                    return radius > 0 ? 100.0 * std::sqrt(ex * ex + ey * ey) / radius : 100.0;
                });
}

} // namespace tav::imageops
