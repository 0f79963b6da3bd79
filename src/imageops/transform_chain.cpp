// The transform chain of the imaging-library layer: coordinate maps added one by one, then one pass
// that maps every destination pixel back to a source position and samples it.
#include "imageops/effect_common.h"
#include "imageops/effects.h"

namespace tav::imageops {

using namespace detail;

namespace {

enum class Kind : uint8_t { kElliptical, kLens, kMarble, kOffset, kPinch, kRipple, kSpin, kSpinWave, kWave, kWow, kZigZag, kRandom };

struct Transform {
    Kind kind;
    int32_t width, height;
    double p[6];
    int32_t option;
};

constexpr int32_t kMaxTransforms = 8;
Transform chain[kMaxTransforms];
int32_t chainLength = 0;

int32_t Add(int32_t width, int32_t height, Kind kind, std::initializer_list<double> values, int32_t option)
{
    if (width <= 0 || height <= 0 || chainLength >= kMaxTransforms)
        return 0;
    Transform t{kind, width, height, {}, option};
    int32_t i = 0;
    for (double v : values)
        t.p[i++] = v;
    chain[chainLength++] = t;
    return 1;
}

// Centre of the radial maps: the image centre moved by half the offset, so the host's -n .. n spans
// one edge to the other.
void Centre(const Transform& t, double ox, double oy, double& cx, double& cy) noexcept
{
    cx = t.width * 0.5 + ox * 0.5;
    cy = t.height * 0.5 + oy * 0.5;
}


// Triangle wave of period 1, -1 .. 1.
double Triangle(double t) noexcept
{
    const double f = t - std::floor(t);
    return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
}

// Maps destination (x, y) to the source position through one transform; false when the position is
// to take the background.
bool Map(const Transform& t, double& x, double& y)
{
    const double* p = t.p;
    double cx, cy;
    switch (t.kind) {
    case Kind::kElliptical: { // p: rx, ry, ox, oy; inside the ellipse r_src = r (1 + r) / 2, or r (3 - r) / 2
        Centre(t, p[2], p[3], cx, cy);
        const double rx = std::max(p[0], 1.0), ry = std::max(p[1], 1.0);
        const double u = (x - cx) / rx, v = (y - cy) / ry, r = std::sqrt(u * u + v * v);
        if (r >= 1.0 || r == 0.0)
            return true;
        const double k = (t.option == 0 ? (1 + r) / 2 : (3 - r) / 2);
        x = cx + u * k * rx, y = cy + v * k * ry;
        return true;
    }
    case Kind::kLens: { // p: radius, ox, oy; inside r_src = R asin(r / R) x 2 / pi (magnifies the middle)
        Centre(t, p[1], p[2], cx, cy);
        const double R = std::max(p[0], 1.0), dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
        if (r >= R || r == 0.0)
            return true;
        const double k = R * std::asin(r / R) * (2 / M_PI) / r;
        x = cx + dx * k, y = cy + dy * k;
        return true;
    }
    case Kind::kMarble: { // p: scale, periodX, periodY; displacement 4 scale (2 noise - 1) per axis
        const double px = std::max(p[1], 1.0), py = std::max(p[2], 1.0), a = 4 * p[0];
        const double nx = ValueNoise(x / px, y / py, 11), ny = ValueNoise(x / px, y / py, 23);
        x += a * (2 * nx - 1), y += a * (2 * ny - 1);
        return true;
    }
    case Kind::kOffset: { // p: dx, dy; option: wrap around
        x -= p[0], y -= p[1];
        if (t.option) {
            x = std::fmod(std::fmod(x, t.width) + t.width, t.width);
            y = std::fmod(std::fmod(y, t.height) + t.height, t.height);
            return true;
        }
        return x > -0.5 && y > -0.5 && x < t.width - 0.5 && y < t.height - 0.5;
    }
    case Kind::kPinch: { // p: radius, amount, cx, cy; inside the source offset is the offset x sin(pi/2 d)^(-a)
        Centre(t, p[2], p[3], cx, cy);
        const double R = std::max(p[0], 1.0), dx = x - cx, dy = y - cy, d = (dx * dx + dy * dy) / (R * R);
        if (d >= 1.0 || d == 0.0)
            return true;
        const double k = std::pow(std::sin(M_PI / 2 * std::sqrt(d)), -std::clamp(p[1], 0.0, 100.0) * 0.01);
        x = cx + dx * k, y = cy + dy * k;
        return true;
    }
    case Kind::kRipple: { // p: radius, amplitude, wavelength, cx, cy; r_src = r + A sin(2 pi r / L) (x fade)
        Centre(t, p[3], p[4], cx, cy);
        const double R = std::max(p[0], 1.0), dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
        if (r >= R || r == 0.0)
            return true;
        const double a = p[1] * 0.2 * (t.option ? 1.0 : 1.0 - r / R), L = std::max(p[2], 2.0);
        const double k = (r + a * std::sin(2 * M_PI * r / L)) / r;
        x = cx + dx * k, y = cy + dy * k;
        return true;
    }
    case Kind::kSpin:     // p: radius, degrees, cx, cy; turned by degrees x (1 - r / R)
    case Kind::kSpinWave: { // p: radius, degrees, waves, cx, cy; ... x cos(2 pi waves / 10 x r / R)
        const bool wave = t.kind == Kind::kSpinWave;
        Centre(t, p[wave ? 3 : 2], p[wave ? 4 : 3], cx, cy);
        const double R = std::max(p[0], 1.0), dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
        if (r >= R)
            return true;
        double turn = p[1] * (M_PI / 180) * (1 - r / R);
        if (wave)
            turn *= std::cos(2 * M_PI * p[2] * 0.1 * r / R);
        x = cx + dx * std::cos(turn) - dy * std::sin(turn);
        y = cy + dx * std::sin(turn) + dy * std::cos(turn);
        return true;
    }
    case Kind::kWave:   // p: amplitude, wavelength; axis 0 rows move, 1 columns move, else both
    case Kind::kZigZag: {
        const double a = p[0], L = std::max(p[1], 2.0);
        const auto shape = [&](double s) { return t.kind == Kind::kWave ? std::sin(2 * M_PI * s / L) : Triangle(s / L); };
        const double sx = x, sy = y;
        if (t.option != 1)
            y = sy + a * shape(sx);
        if (t.option != 0)
            x = sx + a * shape(sy);
        return true;
    }
    case Kind::kWow: { // p: radius; inside r_src = r + 0.1 R sin(petals theta) (1 - r / R), petals 4 + 2 style
        cx = t.width * 0.5, cy = t.height * 0.5;
        const double R = std::max(p[0], 1.0), dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
        if (r >= R || r == 0.0)
            return true;
        const double petals = 4 + 2 * std::clamp(t.option, 0, 8);
        const double k = (r + 0.1 * R * std::sin(petals * std::atan2(dy, dx)) * (1 - r / R)) / r;
        x = cx + dx * k, y = cy + dy * k;
        return true;
    }
    case Kind::kRandom: { // p: spread; a hashed offset in -spread .. spread per pixel and axis
        if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9))
            return false;
        const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
        x += (2 * Lattice(ix, iy, 5) - 1) * p[0];
        y += (2 * Lattice(ix, iy, 9) - 1) * p[0];
        return true;
    }
    }
    return true;
}

} // namespace

int32_t ClearAllTransforms()
{
    chainLength = 0;
    return 1;
}
int32_t TransformCount()
{
    return chainLength;
}

int32_t AddEllipticalTransform(int32_t width, int32_t height, double radiusX, double radiusY, int32_t offsetX,
                               int32_t offsetY, int32_t pinch)
{
    return Add(width, height, Kind::kElliptical, {radiusX, radiusY, double(offsetX), double(offsetY)}, pinch);
}
int32_t AddLensTransform(int32_t width, int32_t height, double radius, int32_t offsetX, int32_t offsetY)
{
    return Add(width, height, Kind::kLens, {radius, double(offsetX), double(offsetY)}, 0);
}
int32_t AddMarbleTransform(int32_t width, int32_t height, float scale, float periodX, float periodY)
{
    return Add(width, height, Kind::kMarble, {scale, periodX, periodY}, 0);
}
int32_t AddOffsetTransform(int32_t width, int32_t height, double dx, double dy, int32_t wrap)
{
    return Add(width, height, Kind::kOffset, {dx, dy}, wrap);
}
int32_t AddPinchTransform(int32_t width, int32_t height, double radius, double amount, int32_t centreX,
                          int32_t centreY)
{
    return Add(width, height, Kind::kPinch, {radius, amount, double(centreX), double(centreY)}, 0);
}
int32_t AddRippleTransform(int32_t width, int32_t height, double radius, double amplitude, double wavelength,
                           double centreX, double centreY, int32_t even)
{
    return Add(width, height, Kind::kRipple, {radius, amplitude, wavelength, centreX, centreY}, even);
}
int32_t AddSpinTransform(int32_t width, int32_t height, double radius, double degrees, int32_t centreX,
                         int32_t centreY)
{
    return Add(width, height, Kind::kSpin, {radius, degrees, double(centreX), double(centreY)}, 0);
}
int32_t AddSpinWaveTransform(int32_t width, int32_t height, double radius, double degrees, double waves,
                             int32_t centreX, int32_t centreY)
{
    return Add(width, height, Kind::kSpinWave, {radius, degrees, waves, double(centreX), double(centreY)}, 0);
}
int32_t AddWaveTransform(int32_t width, int32_t height, float amplitude, double wavelength, int32_t axis)
{
    return Add(width, height, Kind::kWave, {amplitude, wavelength}, axis);
}
int32_t AddWowTransform(int32_t width, int32_t height, double radius, int32_t style)
{
    return Add(width, height, Kind::kWow, {radius}, style);
}
int32_t AddZigZagTransform(int32_t width, int32_t height, float amplitude, int32_t period, int32_t axis)
{
    return Add(width, height, Kind::kZigZag, {amplitude, double(period)}, axis);
}
int32_t AddRandomTransform(int32_t width, int32_t height, double spread)
{
    return Add(width, height, Kind::kRandom, {spread}, 0);
}

// Positions are pixel indexes; a position more than half a pixel outside the source takes the
// background. Nearest (mode 0) rounds; bilinear repeats the edge pixels for its neighbours.
// Decision: the background is opaque (alpha 255) on 4-byte images.
int32_t TransformProcess(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                         int32_t dstStride, int32_t bytesPerPixel, int32_t mode, int32_t background)
{
    if (!Valid(src, width, height, bytesPerPixel, srcStride) || !Valid(dst, width, height, bytesPerPixel, dstStride) ||
        src == dst || chainLength == 0)
        return 0;
    const int32_t bpp = bytesPerPixel;
    const uint8_t fill[4] = {static_cast<uint8_t>(background & 0xFF), static_cast<uint8_t>((background >> 8) & 0xFF),
                             static_cast<uint8_t>((background >> 16) & 0xFF), 255};
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = RowOf(dst, dstStride, y);
        for (int32_t x = 0; x < width; ++x, out += bpp) {
            double sx = x, sy = y;
            bool inside = true;
            for (int32_t i = chainLength - 1; i >= 0 && inside; --i)
                inside = Map(chain[i], sx, sy);
            inside = inside && std::isfinite(sx) && std::isfinite(sy) && sx > -0.5 && sy > -0.5 &&
                     sx < width - 0.5 && sy < height - 0.5;
            if (!inside) {
                std::memcpy(out, fill, static_cast<size_t>(bpp));
                continue;
            }
            if (mode == 0) {
                const int32_t ix = Clamp(static_cast<int32_t>(std::floor(sx + 0.5)), width);
                const int32_t iy = Clamp(static_cast<int32_t>(std::floor(sy + 0.5)), height);
                std::memcpy(out, RowOf(src, srcStride, iy) + ix * bpp, static_cast<size_t>(bpp));
                continue;
            }
            sx = std::clamp(sx, 0.0, width - 1.0), sy = std::clamp(sy, 0.0, height - 1.0);
            const int32_t x0 = static_cast<int32_t>(sx), y0 = static_cast<int32_t>(sy);
            const int32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
            const double wx = sx - x0, wy = sy - y0;
            const uint8_t* r0 = RowOf(src, srcStride, y0);
            const uint8_t* r1 = RowOf(src, srcStride, y1);
            for (int32_t c = 0; c < bpp; ++c) {
                const double top = r0[x0 * bpp + c] * (1 - wx) + r0[x1 * bpp + c] * wx;
                const double bottom = r1[x0 * bpp + c] * (1 - wx) + r1[x1 * bpp + c] * wx;
                out[c] = ToByte(top * (1 - wy) + bottom * wy);
            }
        }
    }
    return 1;
}

} // namespace tav::imageops
