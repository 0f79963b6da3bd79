// Single-purpose drawing operations on the current layer: the font chooser and text, rectangles,
// ellipses, gradients, the pan, the push warp, the bump displacement, the RGB24 blur and the
// photo pop.
#pragma once

#include <cstdint>

#include "platform/font.h"

namespace tav::imaging {

// The engine font, zero at load; only ChooseFont changes it.
extern platform::LogFont engineFont;

// Error text of a font-dialog extended error code ("Font Err: ...").
const char* FontErrorText(uint32_t code) noexcept;

// Percent opacity to 0 .. 255: trunc(percent x 2.559). Percentages whose product leaves the int32
// range saturate (the merge limits the opacity anyway).
constexpr int32_t OpacityFromPercent(int32_t percent) noexcept
{
    const double value = percent * 2.559;
    return value >= 2147483647.0 ? INT32_MAX : value <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(value);
}
static_assert(OpacityFromPercent(100) == 255 && OpacityFromPercent(50) == 127 && OpacityFromPercent(0) == 0);

// Inclusive box of the rectangle tool: columns x0 .. x1 - 1 when x0 < x1, else x1 + 1 .. x0 (the
// second corner's column is never included); rows min(y0, y1) .. max(y0, y1).
struct Box {
    int32_t left, top, right, bottom;
};
constexpr Box RectangleBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept
{
    // 64-bit so that x1 + 1 and x1 - 1 never wrap; a box beyond the canvas is clipped by the fill.
    const int64_t left = x0 < x1 ? x0 : int64_t{x1} + 1;
    const int64_t right = x0 < x1 ? int64_t{x1} - 1 : x0;
    const auto clip = [](int64_t v) {
        return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    return {clip(left), y0 < y1 ? y0 : y1, clip(right), y0 < y1 ? y1 : y0};
}
static_assert(RectangleBox(10, 10, 20, 20).left == 10 && RectangleBox(10, 10, 20, 20).right == 19);
static_assert(RectangleBox(20, 20, 10, 10).left == 11 && RectangleBox(20, 20, 10, 10).right == 20);
static_assert(RectangleBox(20, 20, 10, 10).top == 10 && RectangleBox(20, 20, 10, 10).bottom == 20);

// Ellipse from the rectangle's box: radii (right - left) / 2 and (bottom - top) / 2, each raised to
// 2 when smaller, centre (left + rx, top + ry).
struct EllipseShape {
    int32_t centreX, centreY, radiusX, radiusY;
};
constexpr EllipseShape EllipseFromBox(const Box& box) noexcept
{
    const auto half = [](int32_t a, int32_t b) {
        const int64_t r = (int64_t{b} - a) / 2;
        return static_cast<int32_t>(r < 2 ? 2 : r > INT32_MAX ? INT32_MAX : r);
    };
    const int32_t rx = half(box.left, box.right), ry = half(box.top, box.bottom);
    const auto add = [](int32_t a, int32_t b) {
        const int64_t v = int64_t{a} + b;
        return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v);
    };
    return {add(box.left, rx), add(box.top, ry), rx, ry};
}
static_assert(EllipseFromBox(RectangleBox(30, 10, 30, 20)).radiusX == 2);
static_assert(EllipseFromBox(RectangleBox(30, 10, 30, 20)).centreX == 33);

// Gradient stops by colour count (four entries; see IPLGradient).
struct GradientStops {
    uint8_t colours[4 * 4] = {}; // per stop: blue, green, red, transparency (0 opaque)
    double positions[4] = {};
    int32_t count = 0;
};
GradientStops MakeGradientStops(const int32_t rgb[12], int32_t colourCount) noexcept;

// Saturation factor of the photo pop: (A - 50) x 0.02 x 2 + 1 above 50, else A x 0.02 x 3 - 2.
constexpr double PhotoPopSaturation(double amount) noexcept
{
    return amount > 50 ? (amount - 50) * 0.02 * 2 + 1 : amount * 0.02 * 3 - 2;
}

int32_t ChooseFont();
void IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, const char* text, int32_t premultiplied);
void IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                  int32_t opacityPercent);
void IPLEllipse(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                int32_t opacityPercent);
// rgb holds r1, g1, b1 .. r4, g4, b4.
void IPLGradient(const int32_t rgb[12], int32_t colourCount, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 const char* kindName);
void IPLPan(int32_t dx, int32_t dy, int32_t edgeMode, int32_t red, int32_t green, int32_t blue, int32_t alpha,
            int32_t useSelection);
void WarpPointToPoint(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
void IPLDisplacementBump(const char* scriptName, double amount, int32_t backgroundColor);
void BlurMoreBufferRGB24(uint8_t* buffer, int32_t width, int32_t height, int32_t radiusValue, int32_t amountPercent);
int32_t IPLPhotoPop(int32_t strength, double saturationAmount, int32_t extraContrast);

} // namespace tav::imaging
