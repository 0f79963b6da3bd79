/*
 * Pixel loops and noise functions that keep no state between calls. Table lookup rewrites an image
 * in place, while the blur and the box mean filter it in two passes, along rows and then along
 * columns, with a temporary plane between them. Both deliver unrounded floats, so rounding to
 * bytes is left to the caller. Arguments are not checked here: sides must be positive, because
 * clamping an index against a length of 0 gives -1. The bool results are false only when a block
 * cannot be allocated. Both noises derive their lattice values from one hash, so equal coordinates
 * and salt give equal results.
 */
#include "imageops/effect_common.h"

#include <cmath>
#include <vector>

namespace tav::imageops::detail {

void ApplyTable(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                const uint8_t* table, int32_t channelMask) noexcept
{
    // Mask bits at or above bytesPerPixel have no effect: mask 15 on a 3-byte pixel changes bytes
    // 0 to 2. The table needs all 256 entries, since the byte itself is the index.
    ForEachPixel(pixels, width, height, bytesPerPixel, stride, [&](int32_t, int32_t, uint8_t* p) {
        for (int32_t c = 0; c < bytesPerPixel; ++c)
            if (channelMask & (1 << c))
                p[c] = table[p[c]];
    });
}

bool CopyPacked(Buffer<uint8_t>& block, const uint8_t* pixels, int32_t width, int32_t height,
                int32_t bytesPerPixel, int32_t stride) noexcept
{
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    if (!block.Allocate(rowBytes * static_cast<size_t>(height)))
        return false;
    // Copying row by row drops the stride padding, which gives the gapless layout GaussianPlane
    // indexes.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(block.data + static_cast<size_t>(y) * rowBytes, RowOf(pixels, stride, y), rowBytes);
    return true;
}

// Sampled kernel over +-ceil(3 sigma), normalised; one horizontal and one vertical pass.
bool GaussianPlane(Buffer<float>& out, const uint8_t* packed, int32_t width, int32_t height, int32_t bytesPerPixel,
                   double sigma) noexcept
{
    // Widened before multiplying: 40000 x 40000 x 4 would overflow 32 bits.
    const size_t values = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerPixel);
    Buffer<float> across;
    if (!out.Allocate(values) || !across.Allocate(values))
        return false;
    const int32_t bpp = bytesPerPixel;
    // Written as a negation so NaN also takes the plain copy; a sigma of 0 would divide by zero in
    // the exponent below.
    if (!(sigma > 0.0)) {
        for (size_t i = 0; i < values; ++i)
            out.data[i] = packed[i];
        return true;
    }
    // Decision: the kernel reaches at most 200 pixels and never beyond the larger side.
    const int32_t reach = static_cast<int32_t>(std::min({std::ceil(sigma * 3.0), 200.0, double(std::max(width, height))}));
    // Tap k sits at index k + reach. Sigma 1.5 gives reach 5 and 11 taps.
    std::vector<float> kernel(static_cast<size_t>(2 * reach + 1));
    double sum = 0.0;
    for (int32_t k = -reach; k <= reach; ++k)
        sum += kernel[static_cast<size_t>(k + reach)] = static_cast<float>(std::exp(-(k * k) / (2.0 * sigma * sigma)));
    // Dividing by the sum of the stored weights keeps flat areas at their value although the tails
    // are cut off.
    for (float& k : kernel)
        k = static_cast<float>(k / sum);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < bpp; ++c) {
                float s = 0.0f;
                for (int32_t k = -reach; k <= reach; ++k)
                    s += kernel[static_cast<size_t>(k + reach)] *
                         packed[(static_cast<size_t>(y) * width + Clamp(x + k, width)) * bpp + c];
                across.data[(static_cast<size_t>(y) * width + x) * bpp + c] = s;
            }
    // Needs the whole horizontal plane finished, since each pixel reads up to reach rows below it.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < bpp; ++c) {
                float s = 0.0f;
                for (int32_t k = -reach; k <= reach; ++k)
                    s += kernel[static_cast<size_t>(k + reach)] *
                         across.data[(static_cast<size_t>(Clamp(y + k, height)) * width + x) * bpp + c];
                out.data[(static_cast<size_t>(y) * width + x) * bpp + c] = s;
            }
    return true;
}

// Running sums along rows, then along columns; each window is (2r + 1)^2 with edges repeated.
bool BoxMean(Buffer<float>& out, const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
             int32_t stride, int32_t radius) noexcept
{
    const int32_t bpp = bytesPerPixel;
    const size_t values = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bpp);
    Buffer<double> across;
    if (!out.Allocate(values) || !across.Allocate(values))
        return false;
    const double n = 2.0 * radius + 1.0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = RowOf(src, stride, y);
        for (int32_t c = 0; c < bpp; ++c) {
            double s = 0.0;
            for (int32_t k = -radius; k <= radius; ++k)
                s += row[Clamp(k, width) * bpp + c];
            // Store first, then slide. With radius 1 and a row 10 20 30 the sum starts at 10 + 10
            // + 20 = 40, then adds 30 and drops the repeated 10, giving 60 for x = 1. The sums are
            // whole numbers held in doubles, so sliding builds up no rounding error.
            for (int32_t x = 0; x < width; ++x) {
                across.data[(static_cast<size_t>(y) * width + x) * bpp + c] = s;
                s += row[Clamp(x + radius + 1, width) * bpp + c] - row[Clamp(x - radius, width) * bpp + c];
            }
        }
    }
    for (int32_t x = 0; x < width; ++x)
        for (int32_t c = 0; c < bpp; ++c) {
            const auto at = [&](int32_t y) { return across.data[(static_cast<size_t>(Clamp(y, height)) * width + x) * bpp + c]; };
            double s = 0.0;
            for (int32_t k = -radius; k <= radius; ++k)
                s += at(k);
            for (int32_t y = 0; y < height; ++y) {
                // The row sums were stored undivided, so the full window area is divided out here,
                // 9 for radius 1.
                out.data[(static_cast<size_t>(y) * width + x) * bpp + c] = static_cast<float>(s / (n * n));
                s += at(y + radius + 1) - at(y - radius);
            }
        }
    return true;
}

// Hash of a lattice point to 0 .. 1.
double Lattice(int32_t x, int32_t y, uint32_t salt) noexcept
{
    // Unsigned arithmetic wraps, so negative coordinates and large products are well defined.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 24 bits and divides by 2^24 - 1, so both 0 and 1 can occur.
    return ((h ^ (h >> 16)) & 0xFFFFFF) / 16777215.0;
}

namespace {
// Slope is zero at 0 and 1, so adjacent cells join without a crease.
double Smooth(double t) noexcept { return t * t * (3 - 2 * t); }
} // namespace

// Value noise: lattice values 0 .. 1 blended with the smoothstep weights.
double ValueNoise(double x, double y, uint32_t salt) noexcept
{
    // Floor, not a bare cast, keeps the fraction in 0 .. 1 for negative input: -0.25 gives cell -1
    // and fraction 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double tx = Smooth(x - fx), ty = Smooth(y - fy);
    const double a = Lattice(ix, iy, salt), b = Lattice(ix + 1, iy, salt);
    const double c = Lattice(ix, iy + 1, salt), d = Lattice(ix + 1, iy + 1, salt);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Perlin gradient noise: unit gradients at lattice points, quintic fade; result about -0.7 .. 0.7.
double GradientNoise(double x, double y, uint32_t salt) noexcept
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double dx = x - fx, dy = y - fy;
    // Dot product of the corner's unit gradient with the offset from that corner. It is 0 at the
    // corner itself, so the noise is 0 at whole coordinates.
    const auto corner = [&](int32_t cx, int32_t cy) {
        const double angle = Lattice(ix + cx, iy + cy, salt) * 2.0 * M_PI;
        return std::cos(angle) * (dx - cx) + std::sin(angle) * (dy - cy);
    };
    const auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const double u = fade(dx), v = fade(dy);
    const double top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * u;
    const double bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * u;
    return top + (bottom - top) * v;
}

} // namespace tav::imageops::detail
