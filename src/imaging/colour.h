// Colour models: 8-bit RGB to and from HSV, HSL, CIE XYZ / L*a*b* and CMYK, in double precision.
// Every real-to-integer step truncates toward zero; division by 255 is multiplication by 1/255.
#pragma once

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
// the same operations in the same order as RGBToHSV, so the two never disagree.
inline double HueOfRGB(int32_t r, int32_t g, int32_t b) noexcept
{
    const double red = r * kInv255, green = g * kInv255, blue = b * kInv255;
    const double max = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const double min = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    const double delta = max - min;
    if (delta == 0)
        return -1;
    double h;
    if (red == max)
        h = (green - blue) / delta;
    else if (green == max)
        h = (blue - red) / delta + 2;
    else
        h = (red - green) / delta + 4;
    h = h * 60;
    return h < 0 ? h + 360 : h;
}

} // namespace tav::imaging
