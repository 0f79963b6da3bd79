// Colour models: 8-bit RGB to and from HSV, HSL, CIE XYZ / L*a*b* and CMYK, in double precision.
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

} // namespace tav::imaging
