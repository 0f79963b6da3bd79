// Tonal, colour and layout filters of the filter library.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bindings/imaging_library.h"
#include "brush/brush_state.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "imaging/colour.h"
#include "imaging/colour_memo.h"
#include "imaging/filter_kernels.h"
#include "mask/mask.h"

namespace tav::imaging {

using namespace kernels;

namespace {

FilterContext& ctx = filterContext;

struct XYZTables {
    double x[3][256], y[3][256], z[3][256]; // [channel][byte]: the product of one channel alone
};
const XYZTables& XYZTable() noexcept
{
    static const XYZTables table = [] {
        XYZTables t{};
        for (int32_t v = 0; v < 256; ++v) {
            RGBToXYZ(v, 0, 0, t.x[0][v], t.y[0][v], t.z[0][v]);
            RGBToXYZ(0, v, 0, t.x[1][v], t.y[1][v], t.z[1][v]);
            RGBToXYZ(0, 0, v, t.x[2][v], t.y[2][v], t.z[2][v]);
        }
        return t;
    }();
    return table;
}

// HSL lightness from the largest and smallest channel. When l(max, min) equals (l of grey max + l of
// grey min) x 0.5 for every pair (checked once when the tables are built), two 256-entry lookups
// stand for the conversion; otherwise a (max, min) table of all pairs does.
struct LightnessTables {
    double grey[256];
    bool separable = true;
    double pairs[256 * 256]; // [max << 8 | min], filled only when not separable
};
const LightnessTables& Lightness() noexcept
{
    static const LightnessTables* tables = [] {
        static LightnessTables t;
        for (int32_t v = 0; v < 256; ++v) {
            double h, s;
            RGBToHSL(v, v, v, h, s, t.grey[v]);
        }
        for (int32_t mx = 0; mx < 256; ++mx)
            for (int32_t mn = 0; mn <= mx; ++mn) {
                double h, s;
                RGBToHSL(mx, mn, mn, h, s, t.pairs[mx << 8 | mn]);
                t.separable = t.separable && t.pairs[mx << 8 | mn] == (t.grey[mx] + t.grey[mn]) * 0.5;
            }
        return &t;
    }();
    return *tables;
}

template <class Convert>
void ForEachPixelColour(Convert convert)
{
    // Reads the read pixel, writes channels 0-2 of the destination; alpha stays. The library's rows
    // are packed (stride = width x 4), so the image is one run of pixels.
    ConvertPixels(ReadBase(), ctx.destination, static_cast<size_t>(ctx.width) * static_cast<size_t>(ctx.height),
                  filterFastPaths, convert);
}

uint32_t PackClamped(int64_t r, int64_t g, int64_t b) noexcept
{
    return ClampByte(r) | uint32_t{ClampByte(g)} << 8 | uint32_t{ClampByte(b)} << 16;
}

inline double Clamp01(double v) noexcept { return v < 0 ? 0 : v > 1 ? 1 : v; }

// trunc(v) as a coordinate: values beyond -1 .. limit become -1 or limit (both outside the image, and
// the kernels read black there), so no conversion wraps.
inline int32_t ToCoord(double v, int32_t limit) noexcept
{
    const int64_t t = Trunc64(v);
    return t < 0 ? -1 : t > limit ? limit : static_cast<int32_t>(t);
}

} // namespace

void RGBToXYZByTable(int32_t r, int32_t g, int32_t b, double& x, double& y, double& z) noexcept
{
    const XYZTables& t = XYZTable();
    x = t.x[0][r & 255] + t.x[1][g & 255] + t.x[2][b & 255];
    y = t.y[0][r & 255] + t.y[1][g & 255] + t.y[2][b & 255];
    z = t.z[0][r & 255] + t.z[1][g & 255] + t.z[2][b & 255];
}

double HSLLightnessByTable(int32_t r, int32_t g, int32_t b) noexcept
{
    const int32_t mx = std::max({r, g, b}) & 255, mn = std::min({r, g, b}) & 255;
    const LightnessTables& t = Lightness();
    return t.separable ? (t.grey[mx] + t.grey[mn]) * 0.5 : t.pairs[mx << 8 | mn];
}

void FilterGrayscale()
{
    for (int32_t y = 0; y < ctx.height; ++y) {
        const uint8_t* in = ReadBase() + Offset(0, y);
        uint8_t* out = WriteAt(0, y);
        for (int32_t x = 0; x < ctx.width; ++x, in += 4, out += 4)
            out[0] = out[1] = out[2] = static_cast<uint8_t>(Lum(in));
    }
}

void FilterInvert()
{
    for (int32_t y = 0; y < ctx.height; ++y) {
        const uint8_t* in = ReadBase() + Offset(0, y);
        uint8_t* out = WriteAt(0, y);
        for (int32_t x = 0; x < ctx.width; ++x, in += 4, out += 4)
            out[0] = static_cast<uint8_t>(255 - in[0]), out[1] = static_cast<uint8_t>(255 - in[1]),
            out[2] = static_cast<uint8_t>(255 - in[2]);
    }
}

void FilterAdjustLab()
{
    // L* + (P1 - 0.5) x 200, a* + (P2 - 0.5) x 200, b* + (P3 - 0.5) x 200, back through LabToRGB.
    const double dl = (ctx.P1 - 0.5) * 200, da = (ctx.P2 - 0.5) * 200, db = (ctx.P3 - 0.5) * 200;
    const bool fast = filterFastPaths;
    ForEachPixelColour([&](int32_t r, int32_t g, int32_t b) {
        double x, y, z, l, a, bb;
        if (fast)
            RGBToXYZByTable(r, g, b, x, y, z);
        else
            RGBToXYZ(r, g, b, x, y, z);
        XYZToLab(x, y, z, l, a, bb);
        int32_t outR, outG, outB;
        LabToRGB(l + dl, a + da, bb + db, outR, outG, outB);
        return PackClamped(outR, outG, outB);
    });
}

void FilterHyperContrast()
{
    int32_t e = static_cast<int32_t>(Trunc64((1 - ctx.P1) * 255));
    if (e == 0)
        e = 1;
    // low = v^2 / e, high = 255 - (v - 255)^2 / e (integer divisions); result = trunc(high (1 - L) + low L)
    // with L the HSL lightness of the pixel.
    double low[256], high[256];
    for (int32_t v = 0; v < 256; ++v) {
        low[v] = v * v / e;
        high[v] = 255 - (v - 255) * (v - 255) / e;
    }
    const bool fast = filterFastPaths;
    const LightnessTables* t = fast ? &Lightness() : nullptr;
    for (int32_t y = 0; y < ctx.height; ++y) {
        const uint8_t* in = ReadBase() + Offset(0, y);
        uint8_t* out = WriteAt(0, y);
        for (int32_t x = 0; x < ctx.width; ++x, in += 4, out += 4) {
            double l;
            if (t) {
                const int32_t mx = std::max({in[0], in[1], in[2]}), mn = std::min({in[0], in[1], in[2]});
                l = t->separable ? (t->grey[mx] + t->grey[mn]) * 0.5 : t->pairs[mx << 8 | mn];
            } else {
                double h, s;
                RGBToHSL(in[0], in[1], in[2], h, s, l);
            }
            const double keep = 1 - l;
            const uint8_t r = in[0], g = in[1], b = in[2];
            // trunc, then clamped on writing
            out[0] = static_cast<uint8_t>(TruncToByte(high[r] * keep + low[r] * l));
            out[1] = static_cast<uint8_t>(TruncToByte(high[g] * keep + low[g] * l));
            out[2] = static_cast<uint8_t>(TruncToByte(high[b] * keep + low[b] * l));
        }
    }
}

void FilterBasRelief()
{
    // Neighbour offset by direction: 0 left, 1 above, 2 upper left, anything else the pixel itself.
    const int32_t nx = ctx.I1 == 0 || ctx.I1 == 2 ? -1 : 0;
    const int32_t ny = ctx.I1 == 1 || ctx.I1 == 2 ? -1 : 0;
    const double p = ctx.P1;
    for (int32_t y = 1; y < ctx.height - 1; ++y)
        for (int32_t x = 1; x < ctx.width - 1; ++x) {
            const uint8_t* c = ReadAt(x, y);
            const uint8_t* n = ReadAt(x + nx, y + ny);
            double h, s, l, hn, sn, ln;
            RGBToHSL(c[0], c[1], c[2], h, s, l);
            RGBToHSL(n[0], n[1], n[2], hn, sn, ln);
            if (l > ln)
                l = l + p * (1 - l);
            else if (l < ln)
                l = l - l * p;
            if (s > sn)
                s = s + p * (1 - s);
            else if (s < sn)
                s = s - s * p;
            PutHSLAt(WriteAt(x, y), h, Clamp01(s), Clamp01(l));
        }
}

void FilterVignette()
{
    const int32_t w = ctx.width, h = ctx.height;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (pixels == 0)
        return;
    Buffer<uint8_t> shape, soft;
    if (!shape.Allocate(pixels) || !soft.Allocate(pixels))
        return;
    // Shape mode F3: 0 fills 255 - P6 x 255 and draws 255; 1 fills 0 and draws P6 x 255; else 0 and 255.
    // Decision: out-of-range amounts are clamped to a byte before filling or drawing.
    int32_t fillValue = 0, drawValue = 255;
    if (ctx.F3 == 0)
        fillValue = TruncToByte(255 - ctx.P6 * 255);
    else if (ctx.F3 == 1)
        drawValue = TruncToByte(ctx.P6 * 255);
    std::memset(shape.data, fillValue, pixels);
    // Decision: insets are limited to -side .. side; beyond that the shape covers the image, or nothing
    // of it, just the same.
    auto inset = [](int32_t side, double fraction) {
        const int64_t value = (side - 2 * std::clamp<int64_t>(Trunc64(side * fraction), -side, side)) / 2;
        return static_cast<int32_t>(std::clamp<int64_t>(value, -side, side));
    };
    const int32_t insetW = inset(w, ctx.P5), insetH = inset(h, ctx.P5);
    int32_t a = insetW, b = insetH;
    if (ctx.F5 != 0)
        a = b = w < h ? insetH : insetW;
    if (ctx.F4 != 0) {
        bindings::IS3FillSolidRect(shape.data, w, h, 1, w, a, b, w - a - 1, h - b, static_cast<uint32_t>(drawValue), 0);
    } else {
        int32_t rx = (w - 2 * a) / 2, ry = (h - 2 * b) / 2;
        if (rx <= 1)
            rx = 2;
        if (ry <= 1)
            ry = 2;
        bindings::IS3DrawEllipseOnImage(shape.data, w, h, 1, w, static_cast<uint32_t>(drawValue), w / 2, h / 2, rx, ry,
                                        1, 1.0, 0, 0, 0);
    }
    double sigma = std::max(w, h) * 0.1 * ctx.P4;
    if (sigma == 0)
        sigma = 0.1;
    if (!bindings::IS40_GaussianBlurImage(shape.data, w, h, 1, w, soft.data, w, sigma, 15))
        std::memcpy(soft.data, shape.data, pixels);

    // Decision: G and I stay in single precision with f (the blend weights of the soft image).
    double k[3] = {ctx.P1, ctx.P2, ctx.P3};
    if (ctx.F6 != 0)
        for (int c = 0; c < 3; ++c)
            k[c] = (brush::brushState.brushColor[c] >> 8) * kInv255;
    const bool colourise = ctx.F1 == 1;
    const float z = ctx.F2 == 1 ? 0.0f : 1.0f;
    const bool invert = ctx.F3 == 1;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* in = ReadBase() + Offset(0, y);
        uint8_t* out = WriteAt(0, y);
        const uint8_t* sv = soft.data + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int32_t x = 0; x < w; ++x, in += 4, out += 4) {
            const float f = static_cast<float>(sv[x] * kInv255);
            const float g = invert ? 1 - f : f;
            const float i = 1 - g;
            double px[4] = {in[0] * kInv255, in[1] * kInv255, in[2] * kInv255, in[3] * kInv255};
            if (colourise) {
                if (px[3] != 0)
                    for (int c = 0; c < 3; ++c)
                        px[c] = i * k[c] + g * px[c];
                else
                    for (int c = 0; c < 3; ++c)
                        px[c] = k[c];
            }
            px[3] = z * i + g * px[3];
            out[0] = UnitToByte(px[0]), out[1] = UnitToByte(px[1]), out[2] = UnitToByte(px[2]);
            out[3] = UnitToByte(px[3]);
        }
    }
}

void FilterChannel()
{
    for (int32_t y = 0; y < ctx.height; ++y)
        for (int32_t x = 0; x < ctx.width; ++x) {
            const uint8_t* p = ReadAt(x, y);
            int32_t c[4] = {p[0], p[1], p[2], p[3]};
            // Each set flag keeps only its channel, as full colour with that channel as alpha.
            if (ctx.F1 == 1) {
                const int32_t v = c[0];
                c[0] = v > 0 ? 255 : 0, c[1] = 0, c[2] = 0, c[3] = v > 0 ? v : 0;
            }
            if (ctx.F2 == 1) {
                const int32_t v = c[1];
                c[0] = 0, c[1] = v > 0 ? 255 : 0, c[2] = 0, c[3] = v > 0 ? v : 0;
            }
            if (ctx.F3 == 1) {
                const int32_t v = c[2];
                c[0] = 0, c[1] = 0, c[2] = v > 0 ? 255 : 0, c[3] = v > 0 ? v : 0;
            }
            PutRGBAAt(WriteAt(x, y), c[0], c[1], c[2], c[3]);
        }
}

void FilterReflection()
{
    const int32_t w = ctx.width, h = ctx.height;
    if (w <= 0 || h <= 0)
        return;
    // A line row below the image leaves no reflection, so it is limited to H. Above the image the
    // walk starts where the rule says: those rows write nothing but still advance the source row and
    // the fade. Decision: a line more than 2^24 rows above the image (amounts in the hundreds of
    // millions) is taken as 2^24 rows above, so the walk stays short and no conversion wraps.
    constexpr int64_t kFarAbove = int64_t{1} << 24;
    const int32_t g = static_cast<int32_t>(std::clamp<int64_t>(Trunc64((1 - ctx.P1) * (h - 1)), -kFarAbove, h));
    // Fade step per row: (P2 - (1 - P3) P2) / (H / 16).
    // Decision: under 16 rows H / 16 is 0; the first reflected row keeps t = P2 and every later row
    // gets t = 0 (transparent) instead of a division by zero.
    const int32_t fadeRows = h / 16;
    const double delta = fadeRows > 0 ? (ctx.P2 - (1 - ctx.P3) * ctx.P2) / fadeRows : 0.0;
    const double sourceStep = 4 * ctx.P4;

    int32_t commonLine = g - 1;
    if (ctx.F1 == 1) {
        commonLine = 0;
        for (int32_t x = 0; x < w; ++x)
            for (int32_t row = h - 1; row >= 0; --row)
                if (ReadAt(x, row)[3] > 253) {
                    commonLine = std::max(commonLine, row);
                    break;
                }
    }
    struct WalkAtTop {
        bool valid;
        int32_t start; // the n the walk began at
        double r, t;   // its source row and fade at row 0
    } top{false, 0, 0.0, 0.0};
    for (int32_t x = 0; x < w; ++x) {
        int32_t n = commonLine;
        if (ctx.F1 != 1 && ctx.F2 == 0) {
            n = g - 1;
            // Rows above the image read alpha 0 and never end the scan, so it stops at row 0.
            for (int32_t row = h - 1; row > g && row >= 0; --row)
                if (ReadAt(x, row)[3] != 0) {
                    n = row;
                    break;
                }
        }
        if (n >= h - 1)
            continue;
        int32_t j = n;
        double r = n - 1.0;
        double t = ctx.P2;
        if (n < 0) {
            // The rows above the image advance r and t alike in every column that starts at n: walk
            // them once and reuse the state at row 0.
            if (!top.valid || top.start != n) {
                for (; j < 0; ++j) {
                    r -= sourceStep;
                    t = fadeRows > 0 ? t - delta : 0.0;
                }
                top = {true, n, r, t};
            }
            j = 0, r = top.r, t = top.t;
        }
        for (; j <= h - 1; ++j) {
            int32_t c[4];
            GetRGBA(x, ToCoord(r, h), c);
            PutRGBA(x, j, c[0], c[1], c[2], Trunc64(t * c[3]));
            r -= sourceStep;
            t = fadeRows > 0 ? t - delta : 0.0;
        }
    }
}

void FilterFader()
{
    int32_t x0 = 0, y0 = 0, x1 = ctx.width - 1, y1 = ctx.height - 1;
    if (ctx.F1 == 1) {
        // Decision: without a filled current layer the extents are not written and the whole image is
        // the extent; a layer with no opaque pixel reports an empty extent, which changes nothing. The
        // extent is limited to the image.
        int32_t l = x0, t = y0, r = x1, b = y1;
        engine::FindDataExtentsLayer(engine::currentLayerIndex, &l, &t, &r, &b);
        x0 = std::max(l, 0), y0 = std::max(t, 0), x1 = std::min(r, ctx.width - 1), y1 = std::min(b, ctx.height - 1);
    }
    if (x1 < x0 || y1 < y0)
        return;
    // Decision: a one-pixel extent has no step to take; its step is 0 rather than a division by zero.
    const double stepV = y1 > y0 ? (2 * ctx.P2 - 2 * ctx.P1) / (y1 - y0) : 0.0;
    const double stepU = x1 > x0 ? (2 * ctx.P4 - 2 * ctx.P3) / (x1 - x0) : 0.0;
    const bool colour = ctx.F2 != 0 || ctx.F3 != 0;
    double v = 2 * ctx.P1;
    for (int32_t y = y0; y <= y1; ++y, v += stepV) {
        double u = 2 * ctx.P3;
        for (int32_t x = x0; x <= x1; ++x, u += stepU) {
            if (colour) {
                const uint8_t* p = ReadAt(x, y);
                double hue, s, l;
                RGBToHSL(p[0], p[1], p[2], hue, s, l);
                if (ctx.F2 != 0)
                    s = u * v * s;
                if (ctx.F3 != 0)
                    l = u * v * l;
                PutHSLAt(WriteAt(x, y), hue, s, l);
            }
            if (ctx.F4 != 0)
                WriteAt(x, y)[3] = ClampByte(Trunc64(u * v * ReadAt(x, y)[3]));
        }
    }
}

void FilterBorderize()
{
    const int32_t w = ctx.width, h = ctx.height;
    // Rings past the middle paint nothing, so the count is limited to the larger side.
    const int32_t rings =
        static_cast<int32_t>(std::clamp<int64_t>(Trunc64(std::min(w, h) / 2 * ctx.P2), 0, std::max(w, h)));
    const double p = ctx.P1;
    for (int32_t k = 0; k < rings; ++k) {
        const int32_t right = w - 1 - k, bottom = h - 1 - k;
        // The sample walks the perimeter clockwise from the top left; P1 is the fraction of the way.
        int32_t sx, sy;
        if (p < 0.25)
            sx = ToCoord(p * 4 * w, w), sy = k;
        else if (p < 0.5)
            sx = right, sy = ToCoord((p - 0.25) * 4 * h, h);
        else if (p < 0.75)
            sx = ToCoord(w - w * (p - 0.5) * 4, w), sy = bottom;
        else
            sx = k, sy = ToCoord(h - h * (p - 0.75) * 4, h);
        int32_t c[4];
        GetRGBA(sx, sy, c);
        for (int32_t x = k; x <= right; ++x) {
            PutRGB(x, k, c[0], c[1], c[2]);
            PutRGB(x, bottom, c[0], c[1], c[2]);
        }
        for (int32_t y = k; y <= bottom; ++y) {
            PutRGB(k, y, c[0], c[1], c[2]);
            PutRGB(right, y, c[0], c[1], c[2]);
        }
    }
}

void FilterClamp()
{
    const bool on[4] = {ctx.F1 == 1, ctx.F2 == 1, ctx.F3 == 1, ctx.F4 == 1};
    const double below = ctx.P1 * 255, above = ctx.P3 * 255;
    const int64_t lowValue = Trunc64(ctx.P2 * 255), highValue = Trunc64(ctx.P4 * 255);
    for (int32_t y = 0; y < ctx.height; ++y)
        for (int32_t x = 0; x < ctx.width; ++x) {
            const uint8_t* p = ReadAt(x, y);
            int64_t v[4] = {p[0], p[1], p[2], p[3]};
            for (int k = 0; k < 4; ++k) {
                if (!on[k])
                    continue;
                if (below > static_cast<double>(v[k]))
                    v[k] = lowValue;
                if (above < static_cast<double>(v[k]))
                    v[k] = highValue;
            }
            PutRGBAAt(WriteAt(x, y), v[0], v[1], v[2], v[3]);
        }
}

void FilterMaskDetail()
{
    uint16_t* plane = mask::MaskIfPresent();
    if (!plane)
        return;
    const int32_t d = static_cast<int32_t>(Trunc64(ctx.P1 * 255));
    // Decision: a level outside 0 .. 65535 (amounts beyond 0 .. 1000) is clamped to the mask range.
    const uint16_t level =
        static_cast<uint16_t>(std::clamp<int64_t>(Trunc64((1 - ctx.P2) * 65535), 0, 65535));
    const ptrdiff_t stride = ctx.rowStride;
    // Decision: only positions inside the canvas are marked, whatever the image's own size.
    const int32_t w = std::min(ctx.width, engine::canvasWidth + 1), h = std::min(ctx.height, engine::canvasHeight + 1);
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            const uint8_t* c = ReadAt(x, y);
            const uint8_t* up = c - stride;
            const uint8_t* down = c + stride;
            const uint8_t* left = c - 4;
            const uint8_t* right = c + 4;
            bool detailed = false;
            for (int k = 0; k < 3 && !detailed; ++k)
                detailed = (std::abs(c[k] - up[k]) > d && std::abs(c[k] - down[k]) > d) ||
                           (std::abs(c[k] - left[k]) > d && std::abs(c[k] - right[k]) > d);
            if (detailed)
                plane[static_cast<size_t>(y) * static_cast<size_t>(engine::canvasWidth) + static_cast<size_t>(x)] = level;
        }
}

} // namespace tav::imaging
