// Colour models: 8-bit RGB to and from HSV, HSL, CIE XYZ / L*a*b* and CMYK, in double precision.
// Every real-to-integer step truncates toward zero; division by 255 is multiplication by 1/255.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace tav::imaging {

void RGBToHSV(int32_t r, int32_t g, int32_t b, double& h, double& s, double& v) noexcept;
void HSVToRGB(double h, double s, double v, int32_t& r, int32_t& g, int32_t& b) noexcept;
void RGBToHSL(int32_t r, int32_t g, int32_t b, double& h, double& s, double& l) noexcept;
void HSLToRGB(double h, double s, double l, int32_t& r, int32_t& g, int32_t& b) noexcept;
void RGBToXYZ(int32_t r, int32_t g, int32_t b, double& x, double& y, double& z) noexcept;
void XYZToLab(double x, double y, double z, double& l, double& a, double& bb) noexcept;
void LabToXYZ(double l, double a, double bb, double& x, double& y, double& z) noexcept;
void XYZToRGB(double x, double y, double z, int32_t& r, int32_t& g, int32_t& b) noexcept;
void LabToRGB(double l, double a, double bb, int32_t& r, int32_t& g, int32_t& b) noexcept;
void CMYToCMYK(double c, double m, double y, double& cc, double& mm, double& yy, double& k) noexcept;
void CMYKToRGB(double c, double m, double y, double k, int32_t& r, int32_t& g, int32_t& b) noexcept;

inline constexpr double kInv255 = 0.00392156862745098; // 1 / 255

// The hue of RGBToHSV alone (degrees 0 <= h < 360, -1 for grey), for loops that need only the hue;
// RGBToHSV itself calls it, so the two never disagree.
//   h = 60 x ((G - B) / delta)      when red holds the maximum (red wins ties, then green),
//   h = 60 x ((B - R) / delta + 2)  when green does,
//   h = 60 x ((R - G) / delta + 4)  otherwise; then h + 360 when h < 0.
// The sector is chosen on the integer inputs, which order exactly as their products by 1/255 do, and
// its difference is kept by bit masks, so a loop over pixels has no data-dependent branch but the grey
// test. The red
// sector adds an offset of 0 and a non-negative hue adds 0: both leave the value unchanged (G - B and
// h are never -0).
inline double HueOfRGB(int32_t r, int32_t g, int32_t b) noexcept
{
    const double red = r * kInv255, green = g * kInv255, blue = b * kInv255;
    const double max = std::max(std::max(red, green), blue);
    const double min = std::min(std::min(red, green), blue);
    const double delta = max - min;
    if (delta == 0)
        return -1;
    const uint64_t redMax = (r >= g) & (r >= b);
    const uint64_t greenMax = (1 - redMax) & (g >= b);
    const uint64_t blueMax = (1 - redMax) & (1 - greenMax);
    // All three differences, kept by bit masks: the quotient and offset of the sector that holds the max.
    const uint64_t numerator = (std::bit_cast<uint64_t>(green - blue) & (0 - redMax)) |
                               (std::bit_cast<uint64_t>(blue - red) & (0 - greenMax)) |
                               (std::bit_cast<uint64_t>(red - green) & (0 - blueMax));
    double h = std::bit_cast<double>(numerator) / delta + static_cast<double>(2 * greenMax + 4 * blueMax);
    h = h * 60;
    return h + (h < 0 ? 360.0 : 0.0);
}

} // namespace tav::imaging
