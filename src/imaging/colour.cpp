#include "imaging/colour.h"

#include <cmath>

namespace tav::imaging {

namespace {

constexpr double kInv60 = 1.0 / 60;                   // 0.016666666666666666
constexpr double kSixth = 0.16666666666666666;        // 1 / 6
constexpr double kThird = 0.3333333333333333;         // 1 / 3
constexpr double kTwoThirds = 0.6666666666666666;     // 2 / 3
constexpr double kInv1055 = 0.9478672985781991;       // 1 / 1.055
constexpr double kInv1292 = 0.07739938080495357;      // 1 / 12.92
constexpr double kInvWhiteX = 0.010521110608435826;   // 1 / 95.047
constexpr double kInvWhiteZ = 0.009184170164304804;   // 1 / 108.883
constexpr double kSixteenBy116 = 0.13793103448275862; // 16 / 116
constexpr double kInv116 = 0.008620689655172414;      // 1 / 116
constexpr double kInv7787 = 0.1284191601386927;       // 1 / 7.787
constexpr double kInv24 = 0.4166666666666667;         // 1 / 2.4

// Truncation toward zero of a value the rules keep in 0..255.
// Decision: a component that strays outside 0..255 (saturation, value or lightness outside 0..1, CMYK
// outside 0..1) is clamped to 0..255, and NaN gives 0, rather than wrapped as a byte; inside the range
// this is plain truncation.
inline int32_t ByteOf(double value) noexcept
{
    if (!(value > 0))
        return 0;
    return value >= 255 ? 255 : static_cast<int32_t>(value);
}

// RGBToXYZ step 1: the sRGB transfer curve of one byte, on the 0..100 scale.
inline double LinearOf(int32_t value) noexcept
{
    double c = value * kInv255;
    if (c > 0.04045)
        c = std::pow((c + 0.055) * kInv1055, 2.4);
    else
        c = c * kInv1292;
    return c * 100;
}

// XYZToLab step 2.
inline double LabCurve(double t) noexcept { return t > 0.008856 ? std::pow(t, 1.0 / 3) : 7.787 * t + kSixteenBy116; }

// LabToXYZ step 2.
inline double LabCurveInverse(double f) noexcept
{
    const double cube = std::pow(f, 3.0);
    return cube > 0.008856 ? cube : (f - kSixteenBy116) * kInv7787;
}

// XYZToRGB step 3 and 4: the inverse transfer curve, scaled to a clamped byte.
inline int32_t GammaByte(double c) noexcept
{
    if (c > 0.0031308)
        c = 1.055 * std::pow(c, kInv24) - 0.055;
    else
        c = 12.92 * c;
    return ByteOf(c * 255);
}

// HSLToRGB step 4: one channel from the two levels and a hue that is wrapped once.
inline double HueToChannel(double m1, double m2, double a) noexcept
{
    if (a > 360)
        a -= 360;
    else if (a < 0)
        a += 360;
    if (a < 60)
        return (m1 + (m2 - m1) * a * kInv60) * 255;
    if (a < 180)
        return m2 * 255;
    if (a < 240)
        return (m1 + (m2 - m1) * (240 - a) * kInv60) * 255;
    return m1 * 255;
}

} // namespace

void RGBToHSV(int32_t r, int32_t g, int32_t b, double& h, double& s, double& v) noexcept
{
    const double red = r * kInv255, green = g * kInv255, blue = b * kInv255;
    const double max = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const double min = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    v = max;
    const double delta = max - min;
    if (delta == 0) {
        h = -1;
        s = 0;
        return;
    }
    s = delta / max;
    h = HueOfRGB(r, g, b);
}

void HSVToRGB(double h, double s, double v, int32_t& r, int32_t& g, int32_t& b) noexcept
{
    if (s == 0) {
        r = g = b = ByteOf(v * 255);
        return;
    }
    // Decision: a hue outside 0..360 (the -1 of a grey, or any other) is wrapped into 0..360 so it
    // always names a sector; NaN is taken as 0. Hues inside 0..360 are used exactly as given.
    if (std::isnan(h))
        h = 0;
    else if (h < 0 || h > 360) {
        h = std::fmod(h, 360.0);
        if (h < 0)
            h += 360;
    }
    const double x = (h == 360 ? 0 : h) * kInv60;
    int32_t i = static_cast<int32_t>(std::floor(x));
    double f = x - i;
    if (i > 5) { // only a wrapped hue a hair below 360 can round up to 6
        i = 0;
        f = 0;
    }
    const double p = (1 - s) * v;
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    double red, green, blue;
    switch (i) {
    case 0: red = v, green = t, blue = p; break;
    case 1: red = q, green = v, blue = p; break;
    case 2: red = p, green = v, blue = t; break;
    case 3: red = p, green = q, blue = v; break;
    case 4: red = t, green = p, blue = v; break;
    default: red = v, green = p, blue = q; break;
    }
    r = ByteOf(red * 255);
    g = ByteOf(green * 255);
    b = ByteOf(blue * 255);
}

void RGBToHSL(int32_t r, int32_t g, int32_t b, double& h, double& s, double& l) noexcept
{
    const double red = r * kInv255, green = g * kInv255, blue = b * kInv255;
    const double max = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const double min = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    l = (max + min) * 0.5;
    if (max == min) {
        h = 0;
        s = 0;
        return;
    }
    const double delta = max - min;
    s = l < 0.5 ? delta / (max + min) : delta / (2 - max - min);
    // dC = (delta / 2 + (max - C) / 6) / delta, the distance of C from the top, in sixths of a turn.
    const double invDelta = 1 / delta;
    const double dR = (delta * 0.5 + (max - red) * kSixth) * invDelta;
    const double dG = (delta * 0.5 + (max - green) * kSixth) * invDelta;
    const double dB = (delta * 0.5 + (max - blue) * kSixth) * invDelta;
    if (red == max)
        h = dB - dG;
    else if (green == max)
        h = kThird + dR - dB;
    else
        h = kTwoThirds + dG - dR;
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    h = h * 360;
}

void HSLToRGB(double h, double s, double l, int32_t& r, int32_t& g, int32_t& b) noexcept
{
    if (s == 0) {
        r = g = b = ByteOf(l * 255);
        return;
    }
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    r = ByteOf(HueToChannel(m1, m2, h + 120));
    g = ByteOf(HueToChannel(m1, m2, h));
    b = ByteOf(HueToChannel(m1, m2, h - 120));
}

void RGBToXYZ(int32_t r, int32_t g, int32_t b, double& x, double& y, double& z) noexcept
{
    const double red = LinearOf(r), green = LinearOf(g), blue = LinearOf(b);
    x = 0.4124 * red + 0.3576 * green + 0.1805 * blue;
    y = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    z = 0.0193 * red + 0.1192 * green + 0.9505 * blue;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (z < 0) z = 0;
}

void XYZToLab(double x, double y, double z, double& l, double& a, double& bb) noexcept
{
    const double fx = LabCurve(x * kInvWhiteX);
    const double fy = LabCurve(y * 0.01);
    const double fz = LabCurve(z * kInvWhiteZ);
    l = 116 * fy - 16;
    a = 500 * (fx - fy);
    bb = 200 * (fy - fz);
}

void LabToXYZ(double l, double a, double bb, double& x, double& y, double& z) noexcept
{
    const double fy = (l + 16) * kInv116;
    const double fx = fy + a * 0.002;
    const double fz = fy - bb * 0.005;
    x = LabCurveInverse(fx) * 95.047;
    y = LabCurveInverse(fy) * 100;
    z = LabCurveInverse(fz) * 108.883;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (z < 0) z = 0;
}

void XYZToRGB(double x, double y, double z, int32_t& r, int32_t& g, int32_t& b) noexcept
{
    x = x * 0.01;
    y = y * 0.01;
    z = z * 0.01;
    r = GammaByte(3.2406 * x - 1.5372 * y - 0.4986 * z);
    g = GammaByte(-0.9689 * x + 1.8758 * y + 0.0415 * z);
    b = GammaByte(0.0557 * x - 0.2040 * y + 1.0570 * z);
}

void LabToRGB(double l, double a, double bb, int32_t& r, int32_t& g, int32_t& b) noexcept
{
    double x, y, z;
    LabToXYZ(l, a, bb, x, y, z);
    XYZToRGB(x, y, z, r, g, b);
}

void CMYToCMYK(double c, double m, double y, double& cc, double& mm, double& yy, double& k) noexcept
{
    k = 1;
    if (c < k) k = c;
    if (m < k) k = m;
    if (y < k) k = y;
    if (k != 1) {
        cc = (c - k) / (1 - k);
        mm = (m - k) / (1 - k);
        yy = (y - k) / (1 - k);
    } else {
        cc = mm = yy = 0;
    }
}

// r = trunc((1 - (K + (1 - K) x C)) x 255), likewise g from M and b from Y; out-of-range results clamp.
void CMYKToRGB(double c, double m, double y, double k, int32_t& r, int32_t& g, int32_t& b) noexcept
{
    r = ByteOf((1 - (k + (1 - k) * c)) * 255);
    g = ByteOf((1 - (k + (1 - k) * m)) * 255);
    b = ByteOf((1 - (k + (1 - k) * y)) * 255);
}

} // namespace tav::imaging
