// Artistic effects of the imaging-library layer on RGB24 images.
#include <vector>

#include "imageops/effect_common.h"
#include "imageops/effects.h"
#include "imageops/window_effects.h"

namespace tav::imageops {

using namespace detail;

namespace {

constexpr uint32_t kArtSeed = 0xA27;

bool ValidRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, const uint8_t* dst,
              int32_t dstStride) noexcept
{
    return Valid(src, width, height, 3, srcStride) && Valid(dst, width, height, 3, dstStride) && src != dst;
}

} // namespace

// Oil paint: in the window of each pixel the intensities (mean of the channels, or their maximum with
// mode bit 2) fall into `levels` bins; the pixel becomes the mean colour of the fullest bin (the
// lowest such bin on a tie). Mode bit 1 makes the window a disc of the radius instead of a square.
// Decision: levels below 2 count as 2, above 256 as 256.
int32_t OilPaintRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                    int32_t dstStride, int32_t radius, int32_t levels, int32_t mode)
{
    if (!ValidRGB(src, width, height, srcStride, dst, dstStride))
        return 0;
    const int32_t r = std::clamp(radius, 1, std::min(100, std::max(width, height))), bins = std::clamp(levels, 2, 256);
    return SlidingOilPaint(src, width, height, srcStride, dst, dstStride, r, bins, mode & 1, mode & 2) ? 1 : 0;
}

// Stipple: a pen drawing of the picture in dots on white paper. The picture is divided into cells of
// 3 x 3 pixels; each cell gets one round dot (radius 0.8 + 0.9 x darkness pixels, edge antialiased) at
// a random place within it with probability min(1, 1.3 x darkness x (0.3 + 1.4 x density / 100)),
// darkness = 1 - the cell's mean luminance / 255, so the dots gather and grow where the picture is
// dark. The dots are black (style 0) or the cell's mean colour. seed starts the generator.
// Decision: dots of a few pixels on a cell grid, not single pixels, so tone shows as dot density the
// way a stipple drawing does.
int32_t Stipple(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                int32_t dstStride, int32_t density, int32_t style, int32_t seed)
{
    if (!ValidRGB(src, width, height, srcStride, dst, dstStride))
        return 0;
    Random random(static_cast<uint32_t>(seed));
    const double gain = 0.3 + 1.4 * std::clamp(density, 0, 100) / 100.0;
    constexpr int32_t kCell = 3;
    for (int32_t y = 0; y < height; ++y)
        std::memset(RowOf(dst, dstStride, y), 255, static_cast<size_t>(width) * 3);
    for (int32_t top = 0; top < height; top += kCell)
        for (int32_t left = 0; left < width; left += kCell) {
            const int32_t bottom = std::min(top + kCell, height), right = std::min(left + kCell, width);
            double luma = 0, mean[3] = {};
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = left; x < right; ++x) {
                    const uint8_t* p = RowOf(src, srcStride, y) + x * 3;
                    luma += Luma(p, 3);
                    for (int32_t c = 0; c < 3; ++c)
                        mean[c] += p[c];
                }
            const double n = static_cast<double>((bottom - top) * (right - left));
            const double darkness = 1.0 - luma / n / 255.0;
            const double chance = std::min(1.0, std::max(darkness, 0.0) * gain * 1.3);
            const double dot = 0.8 + 0.9 * std::max(darkness, 0.0);
            const double cx = left + random.Next() / 32768.0 * kCell, cy = top + random.Next() / 32768.0 * kCell;
            if (random.Next() >= chance * 32768.0)
                continue;
            uint8_t ink[3] = {0, 0, 0};
            if (style != 0)
                for (int32_t c = 0; c < 3; ++c)
                    ink[c] = ToByte(mean[c] / n);
            for (int32_t y = std::max(0, static_cast<int32_t>(cy - dot - 1)); y <= std::min(height - 1, static_cast<int32_t>(cy + dot + 1)); ++y)
                for (int32_t x = std::max(0, static_cast<int32_t>(cx - dot - 1)); x <= std::min(width - 1, static_cast<int32_t>(cx + dot + 1)); ++x) {
                    const double cover = std::clamp(dot + 0.5 - std::hypot(x + 0.5 - cx, y + 0.5 - cy), 0.0, 1.0);
                    uint8_t* out = RowOf(dst, dstStride, y) + x * 3;
                    for (int32_t c = 0; c < 3; ++c)
                        out[c] = ToByte(std::min<double>(out[c], out[c] + (ink[c] - out[c]) * cover));
                }
        }
    return 1;
}

// Watercolour tint: a box-smoothed copy (radius 1, or 2 with mode bit 1) multiplied with itself
// (v x v / 255, the pigment layering of wet paint), mixed with the smoothed colour by amount; mode
// bit 2 lifts the result toward white by a quarter (thin wash).
int32_t WatercolorTintRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                          int32_t dstStride, float amount, int32_t mode)
{
    if (!ValidRGB(src, width, height, srcStride, dst, dstStride))
        return 0;
    Buffer<float> mean;
    if (!BoxMean(mean, src, width, height, 3, srcStride, (mode & 1) ? 2 : 1))
        return 0;
    const double k = std::clamp(static_cast<double>(amount), 0.0, 1.0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* out = RowOf(dst, dstStride, y) + x * 3;
            for (int32_t c = 0; c < 3; ++c) {
                const double v = mean.data[(static_cast<size_t>(y) * width + x) * 3 + c];
                double t = v + (v * v / 255.0 - v) * k;
                if (mode & 2)
                    t += (255.0 - t) * 0.25;
                out[c] = ToByte(t);
            }
        }
    return 1;
}

// Halftone: each cell x cell cell becomes white with a centred black disc whose area is the cell's
// mean darkness (of the luminance, or of each channel separately with perChannel); pixels are inside
// when their centre lies within radius = cell sqrt(darkness / pi).
int32_t HalftoneImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t cell, int32_t perChannel)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride) || bytesPerPixel < 3)
        return 0;
    const int32_t n = std::max(cell, 1);
    for (int32_t top = 0; top < height; top += n)
        for (int32_t left = 0; left < width; left += n) {
            const int32_t bottom = std::min(top + n, height), right = std::min(left + n, width);
            double sum[4] = {};
            const double count = static_cast<double>(bottom - top) * (right - left);
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = left; x < right; ++x) {
                    const uint8_t* p = RowOf(pixels, stride, y) + x * bytesPerPixel;
                    for (int32_t c = 0; c < 3; ++c)
                        sum[c] += p[c];
                    sum[3] += Luma(p, bytesPerPixel);
                }
            const double cx = left + n * 0.5, cy = top + n * 0.5;
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = left; x < right; ++x) {
                    uint8_t* p = RowOf(pixels, stride, y) + x * bytesPerPixel;
                    const double d2 = (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy);
                    for (int32_t c = 0; c < 3; ++c) {
                        const double dark = 1.0 - sum[perChannel ? c : 3] / count / 255.0;
                        p[c] = d2 <= static_cast<double>(n) * n * dark / M_PI ? 0 : 255;
                    }
                }
        }
    return 1;
}

// Bevel: within `size` pixels of each edge a pixel is mixed toward white (top and left edges) or black
// (bottom and right) by strength / 255 x (1 - d / size)^(profile / 100), d its distance to that edge;
// of the edges it is nearest to, the nearest wins. profile 0 gives a flat band.
int32_t ShadeBevelEdge(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t size,
                       int32_t bytesPerPixel, int32_t, double top, double left, double bottom, double right,
                       double profile)
{
    const int32_t bpp = bytesPerPixel < 3 ? 3 : bytesPerPixel;
    if (!Valid(pixels, width, height, bpp, stride))
        return 0;
    if (size <= 0)
        return 1;
    const double exponent = std::max(profile, 0.0) / 100.0;
    ForEachPixel(pixels, width, height, bpp, stride, [&](int32_t x, int32_t y, uint8_t* p) {
        const int32_t d[4] = {y, x, height - 1 - y, width - 1 - x};
        const double strength[4] = {top, left, bottom, right};
        int32_t edge = 0;
        for (int32_t e = 1; e < 4; ++e)
            if (d[e] < d[edge])
                edge = e;
        if (d[edge] >= size)
            return;
        const double k = std::clamp(strength[edge], 0.0, 255.0) / 255.0 * std::pow(1.0 - static_cast<double>(d[edge]) / size, exponent);
        const double target = edge < 2 ? 255.0 : 0.0;
        for (int32_t c = 0; c < 3; ++c)
            p[c] = ToByte(p[c] + (target - p[c]) * k);
    });
    return 1;
}

// Crackle: cells of a jittered grid (cell side 8 + 8 x style, style 0 .. 7); where the distances to
// the nearest and second-nearest cell points differ by less than 1.5 pixels lies a crack, darkened (or
// lightened with `light`) by amount %.
int32_t CrackleRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                   int32_t dstStride, int32_t style, int32_t amount, int32_t light)
{
    if (!ValidRGB(src, width, height, srcStride, dst, dstStride))
        return 0;
    const int32_t side = 8 + 8 * std::clamp(style, 0, 7);
    const double k = std::clamp(amount, 0, 100) / 100.0;
    const auto point = [&](int32_t gx, int32_t gy, double& px, double& py) {
        uint32_t h = static_cast<uint32_t>(gx) * 73856093u ^ static_cast<uint32_t>(gy) * 19349663u ^ kArtSeed;
        h = (h ^ (h >> 13)) * 1274126177u;
        px = (gx + (h & 0xFFFF) / 65536.0) * side;
        py = (gy + ((h >> 16) & 0xFFFF) / 65536.0) * side;
    };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int32_t gx = x / side, gy = y / side;
            double first = 1e30, second = 1e30;
            for (int32_t j = -1; j <= 1; ++j)
                for (int32_t i = -1; i <= 1; ++i) {
                    double px, py;
                    point(gx + i, gy + j, px, py);
                    const double d = std::hypot(px - x, py - y);
                    if (d < first)
                        second = first, first = d;
                    else if (d < second)
                        second = d;
                }
            const uint8_t* in = RowOf(src, srcStride, y) + x * 3;
            uint8_t* out = RowOf(dst, dstStride, y) + x * 3;
            const bool crack = second - first < 1.5;
            for (int32_t c = 0; c < 3; ++c)
                out[c] = crack ? ToByte(in[c] + ((light ? 255.0 : 0.0) - in[c]) * k) : in[c];
        }
    return 1;
}

// Gauze (soft focus): a Gaussian copy (sigma 1 + radius x 10) laid over the image by style (0 lighten,
// 1 screen, otherwise normal) at mix, then brightened by brightness x 64.
int32_t GauzyRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                 int32_t dstStride, float radius, float mix, float brightness, int32_t style)
{
    if (!ValidRGB(src, width, height, srcStride, dst, dstStride))
        return 0;
    Buffer<uint8_t> packed;
    Buffer<float> blurred;
    if (!CopyPacked(packed, src, width, height, 3, srcStride) ||
        !GaussianPlane(blurred, packed.data, width, height, 3, 1.0 + std::max(0.0f, radius) * 10.0))
        return 0;
    const double m = std::clamp(static_cast<double>(mix), 0.0, 1.0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* out = RowOf(dst, dstStride, y) + x * 3;
            for (int32_t c = 0; c < 3; ++c) {
                const size_t i = (static_cast<size_t>(y) * width + x) * 3 + c;
                const double v = packed.data[i], b = blurred.data[i];
                const double laid = style == 0 ? std::max(v, b) : style == 1 ? 255.0 - (255.0 - v) * (255.0 - b) / 255.0 : b;
                out[c] = ToByte(v + (laid - v) * m + brightness * 64.0);
            }
        }
    return 1;
}

// Scribble: white paper, then width x height x amount / 400 strokes of 7 pixels. Each stroke starts at
// a random pixel and is drawn only with probability darkness there; its direction is random (style
// 0), horizontal (1), vertical (2) or diagonal (otherwise); colour black, or the pixel's own with
// `colour`.
int32_t Scribble(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t style,
                 int32_t colour, int32_t amount)
{
    if (!ValidRGB(src, width, height, width * 3, dst, width * 3))
        return 0;
    std::memset(dst, 255, static_cast<size_t>(width) * height * 3);
    Random random(kArtSeed);
    const int64_t strokes = static_cast<int64_t>(width) * height * std::clamp(amount, 0, 100) / 400;
    for (int64_t s = 0; s < strokes; ++s) {
        const int32_t x = static_cast<int32_t>((random.Next() * 32768 + random.Next()) % width);
        const int32_t y = static_cast<int32_t>((random.Next() * 32768 + random.Next()) % height);
        const uint8_t* p = src + (static_cast<size_t>(y) * width + x) * 3;
        if (random.Next() >= (1.0 - Luma(p, 3) / 255.0) * 32768.0)
            continue;
        const double angle = style == 0 ? random.Next() / 32768.0 * M_PI : style == 1 ? 0.0 : style == 2 ? M_PI / 2 : M_PI / 4;
        for (int32_t t = -3; t <= 3; ++t) {
            const int32_t qx = x + static_cast<int32_t>(std::lround(t * std::cos(angle)));
            const int32_t qy = y + static_cast<int32_t>(std::lround(t * std::sin(angle)));
            if (qx < 0 || qy < 0 || qx >= width || qy >= height)
                continue;
            uint8_t* out = dst + (static_cast<size_t>(qy) * width + qx) * 3;
            for (int32_t c = 0; c < 3; ++c)
                out[c] = colour ? p[c] : 0;
        }
    }
    return 1;
}

} // namespace tav::imageops
