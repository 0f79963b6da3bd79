// Placeholder bodies; the colour models replace them.
#include "imaging/colour.h"

namespace tav::imaging {

void RGBToHSV(int32_t, int32_t, int32_t, double& h, double& s, double& v) noexcept { h = s = v = 0; }
void HSVToRGB(double, double, double, int32_t& r, int32_t& g, int32_t& b) noexcept { r = g = b = 0; }
void RGBToHSL(int32_t, int32_t, int32_t, double& h, double& s, double& l) noexcept { h = s = l = 0; }
void HSLToRGB(double, double, double, int32_t& r, int32_t& g, int32_t& b) noexcept { r = g = b = 0; }
void RGBToXYZ(int32_t, int32_t, int32_t, double& x, double& y, double& z) noexcept { x = y = z = 0; }
void XYZToLab(double, double, double, double& l, double& a, double& bb) noexcept { l = a = bb = 0; }
void LabToXYZ(double, double, double, double& x, double& y, double& z) noexcept { x = y = z = 0; }
void XYZToRGB(double, double, double, int32_t& r, int32_t& g, int32_t& b) noexcept { r = g = b = 0; }
void LabToRGB(double, double, double, int32_t& r, int32_t& g, int32_t& b) noexcept { r = g = b = 0; }
void CMYToCMYK(double, double, double, double& cc, double& mm, double& yy, double& k) noexcept { cc = mm = yy = k = 0; }
void CMYKToRGB(double, double, double, double, int32_t& r, int32_t& g, int32_t& b) noexcept { r = g = b = 0; }

} // namespace tav::imaging
