// The numbered image effects of the procedural-script layer: colour and relief effects, window
// maximum and minimum, and the pattern generators. Images are blue, green, red, alpha; every effect
// reads its values by index and ignores the others.
#include "patterns/numbered_effects.h"

#include <functional>
#include <vector>

#include "imageops/effect_common.h"
#include "imaging/colour.h"
#include "patterns/shape_coverage.h"

namespace tav::patterns {

// Decision: the numbering of the modes is ours; the host's "normal" choice arrives as 12.
int32_t BlendByte(int32_t d, int32_t s, int32_t mode) noexcept
{
    switch (mode) {
    case 0: return std::min(255, d + s);
    case 1: return std::max(0, d - s);
    case 2: return d * s / 255;
    case 3: return 255 - (255 - d) * (255 - s) / 255;
    case 4: return std::min(d, s);
    case 5: return std::max(d, s);
    case 6: return std::abs(d - s);
    case 7: return d < 128 ? 2 * d * s / 255 : 255 - 2 * (255 - d) * (255 - s) / 255;
    case 8: return (d + s) / 2;
    case 9: return d + s - 2 * d * s / 255;
    case 10: return s == 0 ? 0 : std::max(0, 255 - (255 - d) * 255 / s);
    case 11: return s == 255 ? 255 : std::min(255, d * 255 / (255 - s));
    default: return s;
    }
}


using imageops::detail::Clamp;
using imageops::detail::GradientNoise;
using imageops::detail::Lattice;
using imageops::detail::Random;
using imageops::detail::ToByte;
using imageops::detail::ValueNoise;

namespace {

constexpr int32_t kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3;

struct Image {
    uint8_t* px;
    int32_t w, h;
    uint8_t* at(int32_t x, int32_t y) const noexcept { return px + (static_cast<size_t>(y) * w + x) * 4; }
    size_t Bytes() const noexcept { return static_cast<size_t>(w) * h * 4; }
};

struct Values {
    const int32_t* v;
    int32_t count;
    int32_t operator[](int32_t i) const noexcept { return i >= 0 && i < count ? v[i] : 0; }
};

inline double Luma(const uint8_t* p) noexcept { return 0.299 * p[kRed] + 0.587 * p[kGreen] + 0.114 * p[kBlue]; }

// ---- Colour and relief ---------------------------------------------------------------------------

// Colorize: each pixel keeps its HSL lightness and takes hue v3 x 360 / 256 and saturation v4 / 255;
// the lightness then moves toward white (v5 above 128) or black (below) by |v5 - 128| / 128.
void Colorize(const Image& im, const Values& v)
{
    const double hue = std::clamp(v[3], 0, 255) * 360.0 / 256.0, saturation = std::clamp(v[4], 0, 255) / 255.0;
    const double shift = (std::clamp(v[5], 0, 255) - 128) / 128.0;
    for (size_t i = 0; i < im.Bytes(); i += 4) {
        uint8_t* p = im.px + i;
        double h, s, l;
        imaging::RGBToHSL(p[kRed], p[kGreen], p[kBlue], h, s, l);
        l = shift > 0 ? l + (1 - l) * shift : l * (1 + shift);
        // HSL to RGB rounded to the nearest byte (a truncating conversion would darken greys):
        // q = l (1 + s) below l = 1/2, else l + s - l s; p = 2 l - q; each channel from its hue third.
        l = std::clamp(l, 0.0, 1.0);
        const double q = l < 0.5 ? l * (1 + saturation) : l + saturation - l * saturation, pp = 2 * l - q;
        const auto channel = [&](double t) {
            t -= std::floor(t);
            const double c = t < 1.0 / 6 ? pp + (q - pp) * 6 * t : t < 0.5 ? q : t < 2.0 / 3 ? pp + (q - pp) * (2.0 / 3 - t) * 6 : pp;
            return ToByte(c * 255);
        };
        const double hk = hue / 360;
        p[kRed] = channel(hk + 1.0 / 3), p[kGreen] = channel(hk), p[kBlue] = channel(hk - 1.0 / 3);
    }
}

// Sobel magnitude of each colour channel over a copy (edges repeated).
template <class F>
bool ForSobel(const Image& im, F&& f)
{
    Buffer<uint8_t> copy;
    if (!copy.Allocate(im.Bytes()))
        return false;
    std::memcpy(copy.data, im.px, im.Bytes());
    const auto at = [&](int32_t x, int32_t y, int32_t c) {
        return static_cast<int32_t>(copy.data[(static_cast<size_t>(Clamp(y, im.h)) * im.w + Clamp(x, im.w)) * 4 + c]);
    };
    for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t gx = at(x + 1, y - 1, c) + 2 * at(x + 1, y, c) + at(x + 1, y + 1, c) - at(x - 1, y - 1, c) -
                                   2 * at(x - 1, y, c) - at(x - 1, y + 1, c);
                const int32_t gy = at(x - 1, y + 1, c) + 2 * at(x, y + 1, c) + at(x + 1, y + 1, c) - at(x - 1, y - 1, c) -
                                   2 * at(x, y - 1, c) - at(x + 1, y - 1, c);
                f(im.at(x, y) + c, gx, gy, copy.data + (static_cast<size_t>(y) * im.w + x) * 4);
            }
    return true;
}

// Edge: e = |gradient| x v3 / 64, dropped below v5 % of 255; out = original x v4 / 100 + e.
bool Edge(const Image& im, const Values& v)
{
    const double gain = std::clamp(v[3], 0, 255) / 64.0, keep = std::clamp(v[4], 0, 100) / 100.0;
    const double floor = std::clamp(v[5], 0, 100) * 2.55;
    return ForSobel(im, [&](uint8_t* p, int32_t gx, int32_t gy, const uint8_t*) {
        double e = std::sqrt(double(gx) * gx + double(gy) * gy) * gain;
        if (e < floor)
            e = 0;
        *p = ToByte(*p * keep + e);
    });
}

// Relief normal from the luminance slopes: N = (-gx k, -gy k, 1), k = depth / 8160 (a Sobel slope is
// 8 x the step per pixel, so depth 255 tilts a unit step by a quarter).
struct Light {
    double x, y, z;
    Light(double azimuthDegrees, double elevationDegrees)
    {
        const double a = azimuthDegrees * (M_PI / 180), e = elevationDegrees * (M_PI / 180);
        x = std::cos(a) * std::cos(e), y = std::sin(a) * std::cos(e), z = std::sin(e);
    }
};

template <class F>
bool ForRelief(const Image& im, double depth, F&& f)
{
    Buffer<uint8_t> grey;
    if (!grey.Allocate(static_cast<size_t>(im.w) * im.h))
        return false;
    for (size_t i = 0, n = static_cast<size_t>(im.w) * im.h; i < n; ++i)
        grey.data[i] = ToByte(Luma(im.px + i * 4));
    const auto g = [&](int32_t x, int32_t y) {
        return static_cast<int32_t>(grey.data[static_cast<size_t>(Clamp(y, im.h)) * im.w + Clamp(x, im.w)]);
    };
    const double k = depth / 8160.0;
    for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x) {
            const int32_t gx = g(x + 1, y - 1) + 2 * g(x + 1, y) + g(x + 1, y + 1) - g(x - 1, y - 1) - 2 * g(x - 1, y) - g(x - 1, y + 1);
            const int32_t gy = g(x - 1, y + 1) + 2 * g(x, y + 1) + g(x + 1, y + 1) - g(x - 1, y - 1) - 2 * g(x, y - 1) - g(x + 1, y - 1);
            const double nx = -gx * k, ny = -gy * k, norm = std::sqrt(nx * nx + ny * ny + 1);
            f(im.at(x, y), nx / norm, ny / norm, 1 / norm);
        }
    return true;
}

// Bump: the colour lit by a light at azimuth v5 x 7.2 degrees and elevation v4 x 90 / 51, depth v3;
// a flat area keeps its colour (the shade is divided by that of a flat surface).
bool Bump(const Image& im, const Values& v)
{
    const Light light(v[5] * 7.2, std::clamp(v[4], 1, 51) * 90.0 / 51.0);
    return ForRelief(im, std::clamp(v[3], 0, 256), [&](uint8_t* p, double nx, double ny, double nz) {
        const double shade = std::max(0.0, nx * light.x + ny * light.y + nz * light.z) / std::max(light.z, 0.05);
        for (int32_t c = 0; c < 3; ++c)
            p[c] = ToByte(p[c] * shade);
    });
}

// Emboss: grey relief 128 + 127 x (N.L - L.z) from a light at azimuth v4 and elevation v5 degrees with
// depth v3, mixed with the colour relief (colour + relief - 128) by v7 %.
bool Emboss(const Image& im, const Values& v)
{
    const Light light(v[4], std::clamp(v[5], 0, 180));
    const double colour = std::clamp(v[7], 0, 100) / 100.0;
    return ForRelief(im, std::clamp(v[3], 0, 256), [&](uint8_t* p, double nx, double ny, double nz) {
        const double relief = 127 * (nx * light.x + ny * light.y + nz * light.z - light.z);
        for (int32_t c = 0; c < 3; ++c)
            p[c] = ToByte((128 + relief) * (1 - colour) + (p[c] + relief) * colour);
    });
}

// Window maximum (kMax) or minimum of the colour bytes over (2 v3 + 1)^2, separable; alpha kept.
template <bool kMax>
bool Extreme(const Image& im, const Values& v)
{
    const int32_t r = std::clamp(v[3], 0, std::max(im.w, im.h));
    Buffer<uint8_t> across;
    if (!across.Allocate(im.Bytes()))
        return false;
    const auto pick = [](uint8_t a, uint8_t b) { return kMax ? std::max(a, b) : std::min(a, b); };
    for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                uint8_t m = im.at(x, y)[c];
                for (int32_t k = -r; k <= r; ++k)
                    m = pick(m, im.at(Clamp(x + k, im.w), y)[c]);
                across.data[(static_cast<size_t>(y) * im.w + x) * 4 + c] = m;
            }
    for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                uint8_t m = across.data[(static_cast<size_t>(y) * im.w + x) * 4 + c];
                for (int32_t k = -r; k <= r; ++k)
                    m = pick(m, across.data[(static_cast<size_t>(Clamp(y + k, im.h)) * im.w + x) * 4 + c]);
                im.at(x, y)[c] = m;
            }
    return true;
}

// ---- Pattern generators -------------------------------------------------------------------------------

struct Colour {
    int32_t r, g, b;
};

// One generator run: a coverage plane per shape (maximum of the stamps, so overlapping stamps of one
// shape do not add up), merged into the image with the shape's colour at coverage x opacity; the
// merge also raises alpha toward 255 by the same weight, so patterns show on transparent layers.
struct Painter {
    Image im;
    int32_t mode;
    ShapeCoverage shape{};
    bool Spent() const noexcept { return shape.Spent(); }

    bool Begin() { return shape.Begin(im.w, im.h); }
    void Cover(int32_t x, int32_t y, double k) noexcept { shape.Cover(x, y, k); }
    // Disc of radius r about (cx, cy), edge antialiased over one pixel; soft gives (1 - d / r)^2.
    void Disc(double cx, double cy, double r, bool soft = false) noexcept { shape.Disc(cx, cy, r, soft); }
    // A segment of the given thickness with round ends (at least a pixel wide).
    void Line(double ax, double ay, double bx, double by, double thickness) noexcept
    {
        shape.Capsule(ax, ay, bx, by, thickness * 0.5);
    }
    void Ring(double cx, double cy, double radius, double thickness) noexcept
    {
        shape.Ring(cx, cy, radius - thickness * 0.5, radius + thickness * 0.5);
    }
    Ink MakeInk(Colour colour, double opacity) const noexcept
    {
        return Ink{im.px, mode, {std::clamp(colour.b, 0, 255), std::clamp(colour.g, 0, 255), std::clamp(colour.r, 0, 255)},
                   static_cast<float>(std::clamp(opacity, 0.0, 1.0))};
    }
    // A shape of several parts: StartShape with its colour, the parts, then Merge, which merges the
    // maximum coverage of the parts and clears it.
    Ink pending{};
    void StartShape(Colour colour, double opacity) noexcept
    {
        Flush();
        pending = MakeInk(colour, opacity);
        const bool live = shape.Prepare(pending);
        if (live && !regionBegun)
            shape.BeginRegion(0, im.h - 1), regionBegun = true;
        shape.skipping = live && shape.Check(im.px);
    }
    bool regionBegun = false;
    void Merge() noexcept
    {
        shape.DrainInto(pending);
        shape.skipping = false;
    }
    // Set by a generator whose shapes all have one colour: once every pixel holds it, the shapes still
    // to come can change nothing, and the run ends.
    bool fixedColour = false;
    bool Done() noexcept { return Spent() || (fixedColour && shape.AllSettled()); }
    // Shapes of one primitive (draw covers each pixel once) are kept until Flush, which merges them
    // band by band straight into the picture, without the plane: a band's pixels stay in cache while
    // every shape crosses it, and each band sees the shapes in their order, so the picture is the same.
    // Decision: when the budget runs out during a flush, the later bands get fewer shapes.
    struct Deferred {
        Ink ink;
        bool skip;
        std::function<void()> draw;
    };
    std::vector<Deferred> deferred{};
    template <class Draw>
    void Direct(Colour colour, double opacity, Draw&& draw) noexcept
    {
        const Ink ink = MakeInk(colour, opacity);
        const bool skip = shape.Prepare(ink);
        try {
            deferred.push_back({ink, skip, std::function<void()>(std::forward<Draw>(draw))});
        } catch (...) {
            Flush();
            shape.ink = &ink;
            draw();
            shape.ink = nullptr;
        }
    }
    void Flush() noexcept
    {
        constexpr int32_t kBand = 64;
        for (int32_t top = 0; top < im.h && !deferred.empty(); top += kBand) {
            shape.clipTop = top, shape.clipBottom = std::min(top + kBand, im.h) - 1;
            shape.BeginRegion(shape.clipTop, shape.clipBottom);
            for (Deferred& d : deferred) {
                shape.ink = &d.ink;
                shape.skipping = d.skip && shape.Check(im.px);
                d.draw();
            }
        }
        shape.clipTop = 0, shape.clipBottom = INT32_MAX;
        shape.ink = nullptr;
        shape.skipping = false;
        deferred.clear();
    }
    // Per-pixel level 0 .. 1 merged with colour x level (or three independent levels).
    template <class Level>
    void Field(Colour colour, double opacity, bool perChannel, Level&& level) noexcept
    {
        for (int32_t y = 0; y < im.h; ++y)
            for (int32_t x = 0; x < im.w; ++x) {
                uint8_t* p = im.at(x, y);
                const int32_t tone[3] = {colour.b, colour.g, colour.r};
                for (int32_t ch = 0; ch < 3; ++ch) {
                    const double l = std::clamp(level(x, y, perChannel ? ch : 0), 0.0, 1.0);
                    const int32_t s = ToByte(perChannel ? l * 255 : tone[ch] * l);
                    p[ch] = ToByte(p[ch] + (BlendByte(p[ch], s, mode) - p[ch]) * opacity);
                }
                p[kAlpha] = ToByte(p[kAlpha] + (255 - p[kAlpha]) * opacity);
            }
    }
};

double Unit(Random& r) noexcept { return r.Next() / 32768.0; }
double Signed(Random& r) noexcept { return 2 * Unit(r) - 1; }
Colour Pick(Random& r, bool randomColour, Colour fixed) noexcept
{
    if (!randomColour)
        return fixed;
    return Colour{r.Next() & 0xFF, r.Next() & 0xFF, r.Next() & 0xFF};
}
Colour At(const Values& v, int32_t first) noexcept { return Colour{v[first], v[first + 1], v[first + 2]}; }
double Percent(int32_t value) noexcept { return std::clamp(value, 0, 100) / 100.0; }
// Decision: at most four shapes per pixel, and at most a million (more cannot add anything visible).
int64_t shapeLimit = 1000000;
int32_t Count(int32_t value) noexcept { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, shapeLimit)); }

// Lines: v4 lines of length v5 (random up to v5 with f2 = v16) at angle v6 degrees spread by v17 % of
// a half turn, thickness v7, opacity v18 %, random colours with v15.
void Lines(Painter& p, const Values& v, Random& r)
{
    p.fixedColour = !v[15];
    for (int32_t i = 0, n = Count(v[4]); i < n && !p.Done(); ++i) {
        const double cx = Unit(r) * p.im.w, cy = Unit(r) * p.im.h;
        const double length = v[5] * (v[16] ? Unit(r) : 1.0);
        const double angle = (v[6] + Percent(v[17]) * 180 * Signed(r)) * (M_PI / 180);
        const double dx = std::cos(angle) * length * 0.5, dy = std::sin(angle) * length * 0.5;
        const Colour c = Pick(r, v[15], At(v, 8));
        p.Direct(c, Percent(v[18]), [=, &p] { p.Line(cx - dx, cy - dy, cx + dx, cy + dy, std::max(1, v[7])); });
    }
}

// Points: v4 dots of diameter v5, opacity v14 %, random colours with v13.
void Points(Painter& p, const Values& v, Random& r)
{
    p.fixedColour = !v[13];
    for (int32_t i = 0, n = Count(v[4]); i < n && !p.Done(); ++i) {
        const double cx = Unit(r) * p.im.w, cy = Unit(r) * p.im.h;
        const Colour c = Pick(r, v[13], At(v, 6));
        p.Direct(c, Percent(v[14]), [=, &p] { p.Disc(cx, cy, std::max(1, v[5]) * 0.5); });
    }
}

// Circles: v4 circles of radius v5 less up to v17 % at random, ring thickness v7 (filled with v16 or
// thickness 0), opacity v18 %, random colours with v15.
void Circles(Painter& p, const Values& v, Random& r)
{
    p.fixedColour = !v[15];
    for (int32_t i = 0, n = Count(v[4]); i < n && !p.Done(); ++i) {
        const double cx = Unit(r) * p.im.w, cy = Unit(r) * p.im.h;
        const double radius = std::clamp(v[5] * (1 - Percent(v[17]) * Unit(r)), 1.0, 2.0 * std::max(p.im.w, p.im.h));
        const Colour c = Pick(r, v[15], At(v, 8));
        const bool filled = v[16] || v[7] <= 0;
        const int32_t thickness = v[7];
        p.Direct(c, Percent(v[18]), [=, &p] {
            if (filled)
                p.Disc(cx, cy, radius);
            else
                p.Ring(cx, cy, radius, thickness);
        });
    }
}

// Rectangles: v4 rectangles of v5 x v6 less up to v17 % each, outline v7 (filled with v16 or 0),
// opacity v18 %, random colours with v15.
void Rectangles(Painter& p, const Values& v, Random& r)
{
    p.fixedColour = !v[15];
    for (int32_t i = 0, n = Count(v[4]); i < n && !p.Done(); ++i) {
        const double cx = Unit(r) * p.im.w, cy = Unit(r) * p.im.h;
        const double limit = 2.0 * std::max(p.im.w, p.im.h);
        const double w = std::clamp(v[5] * (1 - Percent(v[17]) * Unit(r)), 1.0, limit) * 0.5;
        const double h = std::clamp(v[6] * (1 - Percent(v[17]) * Unit(r)), 1.0, limit) * 0.5;
        const Colour c = Pick(r, v[15], At(v, 8));
        if (v[16] || v[7] <= 0) {
            const int32_t top = std::max(0, static_cast<int32_t>(cy - h)), bottom = std::min(p.im.h - 1, static_cast<int32_t>(cy + h));
            const int32_t left = std::max(0, static_cast<int32_t>(cx - w)), right = std::min(p.im.w - 1, static_cast<int32_t>(cx + w));
            p.Direct(c, Percent(v[18]), [=, &p] { p.shape.Box(left, top, right, bottom); });
        } else {
            const double half = v[7] * 0.5;
            p.Direct(c, Percent(v[18]), [=, &p] { p.shape.Frame(cx - w, cy - h, cx + w, cy + h, half); });
        }
    }
}

// Splines: v4 quadratic curves of span v7 (less up to v17 %), bent by v5 / 64 of the span, thickness
// v8, opacity v18 %, random colours with v16.
void Splines(Painter& p, const Values& v, Random& r)
{
    p.fixedColour = !v[16];
    for (int32_t i = 0, n = Count(v[4]); i < n && !p.Done(); ++i) {
        const double ax = Unit(r) * p.im.w, ay = Unit(r) * p.im.h;
        const double span = std::clamp(v[7] * (1 - Percent(v[17]) * Unit(r)), 2.0, 4.0 * std::max(p.im.w, p.im.h));
        const double angle = Unit(r) * 2 * M_PI;
        const double bx = ax + span * std::cos(angle), by = ay + span * std::sin(angle);
        const double bend = std::clamp(v[5], 0, 64) / 64.0 * span * Signed(r);
        const double mx = (ax + bx) / 2 - std::sin(angle) * bend, my = (ay + by) / 2 + std::cos(angle) * bend;
        const Colour c = Pick(r, v[16], At(v, 9));
        // Segments enough that the chords stay within a fifth of a pixel of the curve: a quadratic's
        // chords of n equal steps deviate by at most |a - 2 m + b| / (8 n^2).
        const double bendLength = std::hypot(ax - 2 * mx + bx, ay - 2 * my + by);
        const int32_t steps = std::clamp(static_cast<int32_t>(std::ceil(std::sqrt(bendLength / (8 * 0.2)))), 1,
                                         std::max(4, static_cast<int32_t>(span / 2)));
        double px = ax, py = ay;
        p.StartShape(c, Percent(v[18]));
        for (int32_t s = 1; s <= steps; ++s) {
            const double t = static_cast<double>(s) / steps, u = 1 - t;
            const double qx = u * u * ax + 2 * u * t * mx + t * t * bx, qy = u * u * ay + 2 * u * t * my + t * t * by;
            p.Line(px, py, qx, qy, std::max(1, v[8]));
            px = qx, py = qy;
        }
        p.Merge();
    }
}

// A random walk of `steps` two-pixel steps turning by up to `turn` degrees per step. Runs of steps
// that stay within a tenth of the thickness (at least a third of a pixel) of one straight segment are
// drawn as that segment, so a thick walk does not cost its thickness again for every step.
void Walk(Painter& p, Random& r, double steps, double turn, double thickness)
{
    steps = std::min(steps, 2.0 * (p.im.w + p.im.h));
    double x = Unit(r) * p.im.w, y = Unit(r) * p.im.h, angle = Unit(r) * 2 * M_PI;
    const double tolerance = std::max(1.0 / 3.0, thickness * 0.1);
    double ax = x, ay = y;                          // start of the segment being gathered
    std::vector<std::pair<double, double>> between; // points passed since
    const auto straight = [&](double bx, double by) {
        const double len = std::hypot(bx - ax, by - ay);
        if (len < 1e-9)
            return true;
        for (const auto& [px, py] : between)
            if (std::fabs((px - ax) * (by - ay) - (py - ay) * (bx - ax)) / len > tolerance)
                return false;
        return true;
    };
    for (int32_t s = 0; s < static_cast<int32_t>(steps) && !p.Spent(); ++s) {
        angle += Signed(r) * turn * (M_PI / 180);
        const double nx = x + std::cos(angle) * 2, ny = y + std::sin(angle) * 2;
        if (!straight(nx, ny)) {
            p.Line(ax, ay, x, y, thickness);
            ax = x, ay = y;
            between.clear();
        }
        between.emplace_back(x, y);
        x = nx, y = ny;
    }
    p.Line(ax, ay, x, y, thickness);
}

// Worms: v4 walks of v5 / 2 steps turning up to v6 / 10 degrees, thickness v7, opacity v16 %, random
// colours with v15.
void Worms(Painter& p, const Values& v, Random& r)
{
    p.fixedColour = !v[15];
    for (int32_t i = 0, n = Count(v[4]); i < n && !p.Done(); ++i) {
        p.StartShape(Pick(r, v[15], At(v, 8)), Percent(v[16]));
        Walk(p, r, std::clamp(v[5], 0, 100000) / 2.0, std::clamp(v[6], 0, 1000) / 10.0, std::max(1, v[7]));
        p.Merge();
    }
}

// Fibers: v4 fibres per 100 x 100 pixels, length v5, thickness v6 / 4, waviness v7 degrees per step,
// opacity v12 %, brightness varied by up to v11 %.
void Fibers(Painter& p, const Values& v, Random& r)
{
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(Count(v[4])) * p.im.w * p.im.h / 10000 + 1, shapeLimit);
    const Colour base = At(v, 8);
    p.fixedColour = Percent(v[11]) == 0;
    for (int64_t i = 0; i < n && !p.Done(); ++i) {
        const double k = 1 - Percent(v[11]) * Unit(r);
        p.StartShape(Colour{static_cast<int32_t>(base.r * k), static_cast<int32_t>(base.g * k), static_cast<int32_t>(base.b * k)},
                     Percent(v[12]));
        Walk(p, r, std::clamp(v[5], 0, 100000) / 2.0, std::clamp(v[7], 0, 90), std::max(0.5, v[6] / 4.0));
        p.Merge();
    }
}

void Branch(Painter& p, double x, double y, double angle, double length, double thickness, int32_t depth,
            double spread)
{
    const double ex = x + std::cos(angle) * length, ey = y + std::sin(angle) * length;
    p.Line(x, y, ex, ey, std::max(thickness, 0.5));
    if (depth <= 1 || length < 1 || p.Spent())
        return;
    Branch(p, ex, ey, angle - spread, length * 0.7, thickness * 0.7, depth - 1, spread);
    Branch(p, ex, ey, angle + spread, length * 0.7, thickness * 0.7, depth - 1, spread);
}

// Trees: v4 trees standing up from random points, trunk v5 / 4 long, branching v6 levels (1 .. 10) at
// +- v19 degrees, trunk thickness v8, opacity v17 %, random colours with v16.
void Trees(Painter& p, const Values& v, Random& r)
{
    p.fixedColour = !v[16];
    for (int32_t i = 0, n = Count(v[4]); i < n && !p.Done(); ++i) {
        const double x = Unit(r) * p.im.w, y = Unit(r) * p.im.h;
        p.StartShape(Pick(r, v[16], At(v, 9)), Percent(v[17]));
        Branch(p, x, y, -M_PI / 2, std::max(1, v[5]) / 4.0, std::max(1, v[8]), std::clamp(v[6], 1, 10),
               std::clamp(v[19], 0, 180) * (M_PI / 180));
        p.Merge();
    }
}

// Octave sum of value noise, normalised to 0 .. 1.
double Fractal(double x, double y, double cell, int32_t octaves, double persistence, uint32_t salt) noexcept
{
    double sum = 0, total = 0, amplitude = 1;
    for (int32_t k = 0; k < octaves; ++k) {
        sum += amplitude * ValueNoise(x / cell, y / cell, salt + static_cast<uint32_t>(k) * 31);
        total += amplitude;
        amplitude *= persistence;
        cell = std::max(cell * 0.5, 0.5);
    }
    return sum / total;
}

// Generate Noise: blocks of v4 x v5 pixels of one random level (three with v14), opacity v6 %.
void Noise(Painter& p, const Values& v, uint32_t seed)
{
    const int32_t bw = std::max(1, v[4]), bh = std::max(1, v[5]);
    p.Field(At(v, 7), Percent(v[6]), v[14] != 0,
            [&](int32_t x, int32_t y, int32_t c) { return Lattice(x / bw, y / bh, seed * 3 + static_cast<uint32_t>(c)); });
}

// Blobs: v4 soft discs of radius v5 x (0.25 .. 1), random colours with v14; at most as many as cover
// about 60 % of the picture with their mean area, at least one.
// Decision: large blobs come fewer, so a large size gives large separate blobs rather than a picture
// buried under thousands of them.
void Blobs(Painter& p, const Values& v, Random& r)
{
    const double meanRadius = std::max(1.0, v[5] * 0.625);
    const double fit = 0.6 * p.im.w * p.im.h / (M_PI * meanRadius * meanRadius);
    const int32_t n = std::min(Count(v[4]), std::max(1, static_cast<int32_t>(std::lround(fit))));
    p.fixedColour = !v[14];
    for (int32_t i = 0; i < n && !p.Done(); ++i) {
        const double cx = Unit(r) * p.im.w, cy = Unit(r) * p.im.h;
        const Colour c = Pick(r, v[14], At(v, 7));
        const double radius = std::max(1.0, v[5] * (0.25 + 0.75 * Unit(r)));
        p.Direct(c, 1.0, [=, &p] { p.Disc(cx, cy, radius, true); });
    }
}


// ---- Distortions ---------------------------------------------------------------------------------------

// Edge rule of a distortion's samples: transparent outside, edges repeated, or the image tiled.
enum class Outside { kClear, kClamp, kWrap };

// Runs map(x, y, sx, sy) for every destination pixel over a copy of the image and samples the copy
// bilinearly at (sx, sy).
template <class Map>
bool Distort(const Image& im, Outside outside, Map&& map)
{
    Buffer<uint8_t> copy;
    if (!copy.Allocate(im.Bytes()))
        return false;
    std::memcpy(copy.data, im.px, im.Bytes());
    const auto fetch = [&](int32_t x, int32_t y, int32_t c) -> double {
        if (outside == Outside::kWrap) {
            x = ((x % im.w) + im.w) % im.w, y = ((y % im.h) + im.h) % im.h;
        } else if (outside == Outside::kClamp) {
            x = Clamp(x, im.w), y = Clamp(y, im.h);
        } else if (x < 0 || y < 0 || x >= im.w || y >= im.h) {
            return 0.0;
        }
        return copy.data[(static_cast<size_t>(y) * im.w + x) * 4 + c];
    };
    for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x) {
            double sx = x, sy = y;
            map(x, y, sx, sy);
            uint8_t* out = im.at(x, y);
            if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) > 1e8 || std::fabs(sy) > 1e8) {
                std::memset(out, 0, 4);
                continue;
            }
            const double fx = std::floor(sx), fy = std::floor(sy), wx = sx - fx, wy = sy - fy;
            const int32_t x0 = static_cast<int32_t>(fx), y0 = static_cast<int32_t>(fy);
            for (int32_t c = 0; c < 4; ++c) {
                const double top = fetch(x0, y0, c) * (1 - wx) + fetch(x0 + 1, y0, c) * wx;
                const double bottom = fetch(x0, y0 + 1, c) * (1 - wx) + fetch(x0 + 1, y0 + 1, c) * wx;
                out[c] = ToByte(top * (1 - wy) + bottom * wy);
            }
        }
    return true;
}

// Twirl: within radius R = v4 % of half the larger side, the picture turns by v3 degrees x
// (1 - r / R)^(v5 / 50) (the turn fades outward; with v7 it grows outward instead).
bool Twirl(const Image& im, const Values& v)
{
    const double cx = (im.w - 1) * 0.5, cy = (im.h - 1) * 0.5;
    const double R = std::max(1.0, std::max(im.w, im.h) * 0.5 * std::clamp(v[4], 1, 100) / 100.0);
    const double turn = v[3] * (M_PI / 180), power = std::clamp(v[5], 1, 100) / 50.0;
    return Distort(im, Outside::kClamp, [&](int32_t x, int32_t y, double& sx, double& sy) {
        const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
        if (r >= R)
            return;
        const double t = v[7] ? r / R : 1 - r / R;
        const double a = turn * std::pow(t, power);
        sx = cx + dx * std::cos(a) - dy * std::sin(a), sy = cy + dx * std::sin(a) + dy * std::cos(a);
    });
}

// Sine distortion: sx = x + v3 sin(2 pi v5 (y + v8) / H), sy = y + v4 sin(2 pi v6 (x + v7) / W); the
// image tiles with v9, else edges repeat.
bool Sine(const Image& im, const Values& v)
{
    return Distort(im, v[9] ? Outside::kWrap : Outside::kClamp, [&](int32_t x, int32_t y, double& sx, double& sy) {
        sx = x + v[3] * std::sin(2 * M_PI * v[5] * (y + static_cast<double>(v[8])) / im.h);
        sy = y + v[4] * std::sin(2 * M_PI * v[6] * (x + static_cast<double>(v[7])) / im.w);
    });
}

// Kaleidoscope about (v3, v4) with v5 segments: each angle folds into the first wedge, mirrored at
// every other wedge (style 0, v6) or turned (otherwise). One segment (or fewer) is the picture itself.
bool Kaleidoscope(const Image& im, const Values& v)
{
    const int32_t n = std::min(v[5], 1 << 16);
    if (n <= 1)
        return true;
    const double wedge = 2 * M_PI / n, cx = v[3], cy = v[4];
    return Distort(im, Outside::kClamp, [&](int32_t x, int32_t y, double& sx, double& sy) {
        const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
        double a = std::atan2(dy, dx);
        a -= std::floor(a / (2 * M_PI)) * 2 * M_PI;
        const int32_t k = static_cast<int32_t>(a / wedge);
        double local = a - k * wedge;
        if (v[6] == 0 && (k & 1))
            local = wedge - local;
        sx = cx + r * std::cos(local), sy = cy + r * std::sin(local);
    });
}

// Waves: wavelength v3 / 10 pixels (at least 2) and amplitude v4 / 10 pixels across the direction of
// v6 degrees; with v5 circular waves about the centre instead.
bool Waves(const Image& im, const Values& v)
{
    const double length = std::max(2.0, v[3] / 10.0), amplitude = v[4] / 10.0, a = v[6] * (M_PI / 180);
    const double ux = std::cos(a), uy = std::sin(a), cx = (im.w - 1) * 0.5, cy = (im.h - 1) * 0.5;
    return Distort(im, Outside::kClamp, [&](int32_t x, int32_t y, double& sx, double& sy) {
        if (v[5]) {
            const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
            if (r == 0)
                return;
            const double k = (r + amplitude * std::sin(2 * M_PI * r / length)) / r;
            sx = cx + dx * k, sy = cy + dy * k;
            return;
        }
        const double along = x * ux + y * uy, shift = amplitude * std::sin(2 * M_PI * along / length);
        sx = x - uy * shift, sy = y + ux * shift;
    });
}

// Divider: the picture repeated in (1 + v3 / 10) x (1 + v4 / 10) reduced copies.
bool Divider(const Image& im, const Values& v)
{
    const double cols = 1 + std::clamp(v[3], 0, 1000) / 10, rows = 1 + std::clamp(v[4], 0, 1000) / 10;
    return Distort(im, Outside::kClamp, [&](int32_t x, int32_t y, double& sx, double& sy) {
        const double tw = static_cast<double>(im.w) / cols, th = static_cast<double>(im.h) / rows;
        sx = (x - std::floor(x / tw) * tw) * cols, sy = (y - std::floor(y / th) * th) * rows;
    });
}

// Carpet: the picture woven into a plain-weave carpet of cells v3 x v4 pixels (at least 2 each):
// cells alternate like a checkerboard between threads running across and threads running down, and
// within a cell every thread (a quarter of the cell wide, 2 to 6 pixels) shows the picture along its
// middle line, twisted along it, so the picture appears as woven yarn. A single cell across (or down)
// weaves nothing that way, so a cell the size of the picture leaves it as it is.
// Decision: a woven look made by moving pixels only, so the alpha pass of the effect moves
// transparency with the yarn.
bool Carpet(const Image& im, const Values& v)
{
    const double tw = std::clamp(v[3], 2, im.w), th = std::clamp(v[4], 2, im.h);
    const bool across = th < im.h, down = tw < im.w;
    // Yarn a quarter of the cell wide (2 to 6 pixels): each position takes the middle line of its yarn,
    // moved along the yarn by its distance from that line (the twist of the plies).
    const auto yarn = [](double t, double cell, double& along) {
        const double width = std::clamp(std::floor(cell / 4.0), 2.0, 6.0), start = std::floor(t / width) * width;
        const double middle = start + (width - 1) * 0.5;
        along += t - middle;
        return middle;
    };
    return Distort(im, Outside::kClamp, [&](int32_t x, int32_t y, double& sx, double& sy) {
        const int64_t i = static_cast<int64_t>(std::floor(x / tw)), j = static_cast<int64_t>(std::floor(y / th));
        if ((i + j) % 2 == 0) {
            if (across)
                sy = yarn(y, th, sx);
        } else if (down) {
            sx = yarn(x, tw, sy);
        }
    });
}

// Glass blocks: cells of max(2, v5 x 4) pixels, each seen through its own random shift of up to
// v4 / 10 pixels (seed v3), edges repeated.
bool Glass(const Image& im, const Values& v)
{
    const int32_t cell = std::max(2, std::clamp(v[5], 0, 1 << 20) * 4);
    const double reach = std::clamp(v[4], 0, 100000) / 10.0;
    const uint32_t seed = static_cast<uint32_t>(v[3]);
    return Distort(im, Outside::kClamp, [&](int32_t x, int32_t y, double& sx, double& sy) {
        sx = x + (2 * Lattice(x / cell, y / cell, seed) - 1) * reach;
        sy = y + (2 * Lattice(x / cell, y / cell, seed + 1) - 1) * reach;
    });
}

// Voxel: blocks of v3 pixels (at least 2) set to their mean colour and shaded as raised cubes, the
// top and left rows lighter by a quarter, the bottom and right rows darker by a quarter.
bool Voxel(const Image& im, const Values& v)
{
    const int32_t n = std::max(2, v[3]);
    for (int32_t top = 0; top < im.h; top += n)
        for (int32_t left = 0; left < im.w; left += n) {
            const int32_t bottom = std::min(top + n, im.h), right = std::min(left + n, im.w);
            double sum[4] = {};
            const double count = static_cast<double>(bottom - top) * (right - left);
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = left; x < right; ++x)
                    for (int32_t c = 0; c < 4; ++c)
                        sum[c] += im.at(x, y)[c];
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = left; x < right; ++x) {
                    uint8_t* p = im.at(x, y);
                    const bool light = y == top || x == left, dark = y == bottom - 1 || x == right - 1;
                    for (int32_t c = 0; c < 3; ++c) {
                        const double m = sum[c] / count;
                        p[c] = ToByte(light && !dark ? m + (255 - m) * 0.25 : dark && !light ? m * 0.75 : m);
                    }
                    p[kAlpha] = ToByte(sum[kAlpha] / count);
                }
        }
    return true;
}

// Zoom: magnified by v3 / 100 (at least 0.01) about the centre moved by (v4, v5) thousandths of half
// the sides; outside the picture transparent, or the picture tiled with v7.
bool Zoom(const Image& im, const Values& v)
{
    const double k = std::max(0.01, v[3] / 100.0);
    const double cx = (im.w - 1) * 0.5 + v[4] * static_cast<double>(im.w) / 2000.0;
    const double cy = (im.h - 1) * 0.5 + v[5] * static_cast<double>(im.h) / 2000.0;
    return Distort(im, v[7] ? Outside::kWrap : Outside::kClear, [&](int32_t x, int32_t y, double& sx, double& sy) {
        sx = cx + (x - (im.w - 1) * 0.5) / k, sy = cy + (y - (im.h - 1) * 0.5) / k;
    });
}

// Tilt: the picture on a plane turned by v3 / 1000 x 60 degrees about the horizontal axis and v4 /
// 1000 x 60 degrees about the vertical one, seen in perspective from a distance of twice the larger
// side; outside it transparent.
bool Tilt(const Image& im, const Values& v)
{
    const double ax = std::clamp(v[3], -1000, 1000) / 1000.0 * (M_PI / 3);
    const double ay = std::clamp(v[4], -1000, 1000) / 1000.0 * (M_PI / 3);
    const double cx = (im.w - 1) * 0.5, cy = (im.h - 1) * 0.5, d = 2.0 * std::max(im.w, im.h);
    // Plane point (u, w, 0) turned: X = u cos ay, Y = w cos ax, Z = u sin ay + w sin ax; the screen
    // point is (X, Y) x d / (d + Z). Solving for (u, w) from the screen point (px, py):
    //   u (cos ay - px sin ay / d) - w px sin ax / d = px,  -u py sin ay / d + w (cos ax - py sin ax / d) = py.
    return Distort(im, Outside::kClear, [&](int32_t x, int32_t y, double& sx, double& sy) {
        const double px = x - cx, py = y - cy;
        const double a = std::cos(ay) - px * std::sin(ay) / d, b = -px * std::sin(ax) / d;
        const double c = -py * std::sin(ay) / d, e = std::cos(ax) - py * std::sin(ax) / d;
        const double det = a * e - b * c;
        if (std::fabs(det) < 1e-12) {
            sx = sy = -1e9;
            return;
        }
        sx = cx + (px * e - b * py) / det, sy = cy + (a * py - c * px) / det;
    });
}

// Seamless: within v3 pixels of each edge the picture is mixed with the picture shifted by half its
// size, the weight rising from 0 at v3 pixels to 1/2 at the edge, so opposite edges meet.
bool Seamless(const Image& im, const Values& v)
{
    const double band = std::max(1, v[3]);
    Buffer<uint8_t> copy;
    if (!copy.Allocate(im.Bytes()))
        return false;
    std::memcpy(copy.data, im.px, im.Bytes());
    for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x) {
            const double edge = std::min({static_cast<double>(x), static_cast<double>(y), im.w - 1.0 - x, im.h - 1.0 - y});
            if (edge >= band)
                continue;
            const double k = 0.5 * (1 - edge / band);
            const uint8_t* shifted = copy.data + (static_cast<size_t>((y + im.h / 2) % im.h) * im.w + (x + im.w / 2) % im.w) * 4;
            uint8_t* p = im.at(x, y);
            for (int32_t c = 0; c < 4; ++c)
                p[c] = ToByte(p[c] + (shifted[c] - p[c]) * k);
        }
    return true;
}

// Scratch: v4 scratches of length v5 at v6 degrees (random angles with v9), light or dark with v7,
// one pixel wide, from seed v3.
void Scratch(Painter& p, const Values& v, Random& r)
{
    p.fixedColour = true;
    const int32_t tone = v[7] ? 0 : 255;
    for (int32_t i = 0, n = Count(v[4]); i < n && !p.Done(); ++i) {
        const double cx = Unit(r) * p.im.w, cy = Unit(r) * p.im.h;
        const double a = (v[9] ? Unit(r) * 360 : v[6]) * (M_PI / 180), half = std::max(1, v[5]) * 0.5;
        p.StartShape(Colour{tone, tone, tone}, 0.6);
        p.Line(cx - std::cos(a) * half, cy - std::sin(a) * half, cx + std::cos(a) * half, cy + std::sin(a) * half, 1.0);
        p.Merge();
    }
}

} // namespace

bool VrnEffectKnown(int32_t number) noexcept
{
    switch (number) {
    case kVrnTwirl: case kVrnSine: case kVrnKaleidoscope: case kVrnScratch: case kVrnWaves: case kVrnDivider:
    case kVrnCarpet: case kVrnGlass: case kVrnVoxel: case kVrnZoom: case kVrnTilt: case kVrnSeamless:
    case kVrnLines: case kVrnCircles: case kVrnRectangles: case kVrnSplines: case kVrnPlasma: case kVrnPerlin:
    case kVrnEdge: case kVrnBlobs: case kVrnNoise: case kVrnEmboss: case kVrnSinePlasma: case kVrnMaximum:
    case kVrnMinimum: case kVrnBump: case kVrnColorize: case kVrnWorms: case kVrnPattern: case kVrnPoints:
    case kVrnFractalPlasma: case kVrnTrees: case kVrnFibers:
        return true;
    default:
        return false;
    }
}

int32_t VrnRunEffect(int32_t number, const int32_t* values, int32_t valueCount, uint8_t* pixels, int32_t width,
                     int32_t height) noexcept
{
    if (!pixels || !values || width <= 0 || height <= 0)
        return 0;
    const Image im{pixels, width, height};
    const Values v{values, valueCount};
    switch (number) {
    case kVrnColorize: Colorize(im, v); return 1;
    case kVrnEdge: return Edge(im, v) ? 1 : 0;
    case kVrnBump: return Bump(im, v) ? 1 : 0;
    case kVrnEmboss: return Emboss(im, v) ? 1 : 0;
    case kVrnMaximum: return Extreme<true>(im, v) ? 1 : 0;
    case kVrnMinimum: return Extreme<false>(im, v) ? 1 : 0;
    case kVrnTwirl: return Twirl(im, v) ? 1 : 0;
    case kVrnSine: return Sine(im, v) ? 1 : 0;
    case kVrnKaleidoscope: return Kaleidoscope(im, v) ? 1 : 0;
    case kVrnWaves: return Waves(im, v) ? 1 : 0;
    case kVrnDivider: return Divider(im, v) ? 1 : 0;
    case kVrnCarpet: return Carpet(im, v) ? 1 : 0;
    case kVrnGlass: return Glass(im, v) ? 1 : 0;
    case kVrnVoxel: return Voxel(im, v) ? 1 : 0;
    case kVrnZoom: return Zoom(im, v) ? 1 : 0;
    case kVrnTilt: return Tilt(im, v) ? 1 : 0;
    case kVrnSeamless: return Seamless(im, v) ? 1 : 0;
    default: break;
    }
    // The generators: the merge mode sits at a different index for each.
    struct Slot { int32_t number, modeIndex; };
    static constexpr Slot kModes[] = {{kVrnLines, 14}, {kVrnPoints, 12}, {kVrnCircles, 14}, {kVrnRectangles, 14},
                                      {kVrnSplines, 15}, {kVrnWorms, 14}, {kVrnFibers, 16}, {kVrnTrees, 15},
                                      {kVrnNoise, 13}, {kVrnBlobs, 13}, {kVrnPlasma, 11}, {kVrnSinePlasma, 13},
                                      {kVrnFractalPlasma, 10}, {kVrnPerlin, 12}, {kVrnPattern, 10}};
    // Decision: scratches are drawn in the normal mode (the effect has no mode value).
    int32_t mode = 12;
    for (const Slot& s : kModes)
        if (s.number == number)
            mode = v[s.modeIndex];
    if (!VrnEffectKnown(number))
        return 0;
    Painter p{.im = im, .mode = mode};
    if (!p.Begin())
        return 0;
    Random r(static_cast<uint32_t>(v[3]));
    const double side = std::max(width, height);
    shapeLimit = std::min<int64_t>(1000000, std::max<int64_t>(1000, 4 * static_cast<int64_t>(width) * height));
    switch (number) {
    case kVrnLines: Lines(p, v, r); break;
    case kVrnPoints: Points(p, v, r); break;
    case kVrnCircles: Circles(p, v, r); break;
    case kVrnRectangles: Rectangles(p, v, r); break;
    case kVrnSplines: Splines(p, v, r); break;
    case kVrnWorms: Worms(p, v, r); break;
    case kVrnFibers: Fibers(p, v, r); break;
    case kVrnTrees: Trees(p, v, r); break;
    case kVrnNoise: Noise(p, v, static_cast<uint32_t>(v[3])); break;
    case kVrnBlobs: Blobs(p, v, r); break;
    case kVrnScratch: Scratch(p, v, r); break;
    // Plasma: fractal value noise with persistence 0.2 + v4 / 500 x 0.7 (rougher with v4), a colour
    // field with v12. Decision: octave noise instead of midpoint displacement, whose grid would need a
    // power-of-two square larger than the canvas.
    case kVrnPlasma: {
        const double persistence = 0.2 + std::clamp(v[4], 0, 500) / 500.0 * 0.7;
        p.Field(At(v, 5), 1.0, v[12] != 0, [&](int32_t x, int32_t y, int32_t c) {
            return Fractal(x, y, side / 2, 7, persistence, static_cast<uint32_t>(v[3]) * 7 + static_cast<uint32_t>(c));
        });
        break;
    }
    // Sine plasma: 1/2 + (sin(2 pi x v3 / W + v5 / 10) + sin(2 pi y v4 / H + v6 / 10)) / 4.
    case kVrnSinePlasma:
        p.Field(At(v, 7), 1.0, false, [&](int32_t x, int32_t y, int32_t) {
            return 0.5 + (std::sin(2 * M_PI * x * v[3] / width + v[5] * 0.1) + std::sin(2 * M_PI * y * v[4] / height + v[6] * 0.1)) / 4;
        });
        break;
    // Fractal plasma: eight octaves of persistence 0.5 from a cell of half the larger side.
    case kVrnFractalPlasma:
        p.Field(At(v, 4), 1.0, v[11] != 0, [&](int32_t x, int32_t y, int32_t c) {
            return Fractal(x, y, side / 2, 8, 0.5, static_cast<uint32_t>(v[3]) * 5 + static_cast<uint32_t>(c));
        });
        break;
    // Perlin noise: cell 4 x v4 pixels, 1 + v5 / 20 octaves of persistence 0.5, a colour field with v13.
    case kVrnPerlin: {
        const double cell = 4.0 * std::max(1, v[4]);
        const int32_t octaves = 1 + std::clamp(v[5], 0, 200) / 20;
        p.Field(At(v, 6), 1.0, v[13] != 0, [&](int32_t x, int32_t y, int32_t c) {
            double sum = 0, total = 0, amplitude = 1, size = cell;
            for (int32_t k = 0; k < octaves; ++k) {
                sum += amplitude * GradientNoise(x / size, y / size, static_cast<uint32_t>(v[3]) * 11 + static_cast<uint32_t>(k * 3 + c));
                total += amplitude, amplitude *= 0.5, size = std::max(size * 0.5, 0.5);
            }
            return 0.5 + sum / total * 0.7;
        });
        break;
    }
    // Pattern: cells of v3 x v4 pixels (at least 2), lines v5 wide, turned by v11 x 0.9 degrees; style
    // v6: 0 grid, 1 checker, 2 dots, 3 diagonal stripes, 4 rows, otherwise columns; black ink at v12 %
    // opacity, white ink with v13.
    case kVrnPattern: {
        const double cw = std::max(2, v[3]), ch = std::max(2, v[4]), line = std::max(1, v[5]);
        const double turn = v[11] * 0.9 * (M_PI / 180), ct = std::cos(turn), st = std::sin(turn);
        const int32_t ink = v[13] ? 255 : 0;
        p.StartShape(Colour{ink, ink, ink}, Percent(v[12]));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const double u = x * ct + y * st, w = -x * st + y * ct;
                const double fu = u - std::floor(u / cw) * cw, fw = w - std::floor(w / ch) * ch;
                bool on;
                switch (v[6]) {
                case 0: on = fu < line || fw < line; break;
                case 1: on = (static_cast<int64_t>(std::floor(u / cw)) + static_cast<int64_t>(std::floor(w / ch))) % 2 != 0; break;
                case 2: on = std::hypot(fu - cw / 2, fw - ch / 2) < line; break;
                case 3: { const double d = u + w, period = cw + ch; on = d - std::floor(d / period) * period < line; break; }
                case 4: on = fw < line; break;
                default: on = fu < line; break;
                }
                if (on)
                    p.Cover(x, y, 1.0);
            }
        p.Merge();
        break;
    }
    default: return 0;
    }
    p.Flush();
    return 1;
}

} // namespace tav::patterns
