// Noise of the effect layer: additive noise of four distributions and the noise planes.
#include "imageops/effect_common.h"
#include "imageops/effects.h"

namespace tav::imageops {

using namespace detail;

namespace {

// Decision: every noise call starts from this seed, so an effect repeated on the same picture gives
// the same result (the host's undo and redo depend on nothing else).
constexpr uint32_t kNoiseSeed = 0x5EED;

// Adds draw() (one per masked byte, or one per pixel when monochrome) to the masked colour bytes.
template <class Draw>
int32_t AddNoise(uint8_t* pixels, int32_t width, int32_t height, int32_t bpp, int32_t stride, int32_t monochrome,
                 int32_t channelMask, Draw&& draw)
{
    if (!Valid(pixels, width, height, bpp, stride))
        return 0;
    Random random(kNoiseSeed);
    const int32_t mask = bpp == 4 ? channelMask & 7 : channelMask;
    ForEachPixel(pixels, width, height, bpp, stride, [&](int32_t, int32_t, uint8_t* p) {
        const double shared = monochrome ? draw(random) : 0.0;
        for (int32_t c = 0; c < bpp; ++c)
            if (mask & (1 << c))
                p[c] = ToByte(p[c] + (monochrome ? shared : draw(random)));
    });
    return 1;
}

// Box-Muller: sqrt(-2 ln u1) cos(2 pi u2) is a standard normal draw.
double Normal(Random& random) noexcept
{
    const double u1 = random.Unit(), u2 = random.Unit();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

} // namespace

int32_t AddGaussianNoise(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                         int32_t stride, double variance, double mean, double, int32_t monochrome,
                         int32_t channelMask)
{
    const double sigma = std::sqrt(std::max(variance, 0.0));
    return AddNoise(pixels, width, height, bytesPerPixel, stride, monochrome, channelMask,
                    [&](Random& r) { return mean + sigma * Normal(r); });
}

// Exponential draw of mean m = sqrt(variance): -m ln u, less m so the noise has mean 0.
int32_t AddNegativeExpNoise(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                            int32_t stride, double variance, int32_t monochrome, int32_t channelMask)
{
    const double m = std::sqrt(std::max(variance, 0.0));
    return AddNoise(pixels, width, height, bytesPerPixel, stride, monochrome, channelMask,
                    [&](Random& r) { return -m * std::log(r.Unit()) - m; });
}

// Rayleigh draw s sqrt(-2 ln u) with s^2 = variance / (2 - pi / 2), less its mean s sqrt(pi / 2).
int32_t AddRayleighNoise(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                         int32_t stride, double variance, int32_t monochrome, int32_t channelMask)
{
    const double s = std::sqrt(std::max(variance, 0.0) / (2.0 - M_PI / 2.0));
    return AddNoise(pixels, width, height, bytesPerPixel, stride, monochrome, channelMask,
                    [&](Random& r) { return s * std::sqrt(-2.0 * std::log(r.Unit())) - s * std::sqrt(M_PI / 2.0); });
}

// Uniform draw on mean +- sqrt(3 variance).
int32_t AddUniformNoise(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                        double variance, double mean, double, int32_t monochrome, int32_t channelMask)
{
    const double half = std::sqrt(3.0 * std::max(variance, 0.0));
    return AddNoise(pixels, width, height, bytesPerPixel, stride, monochrome, channelMask,
                    [&](Random& r) { return mean + half * (2.0 * r.Unit() - 1.0); });
}

// v' = v + (n - v) x amount / 100 with n = colour x level / 255 (kind 0) or a random colour.
int32_t GenerateColoredNoise(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t colour,
                             int32_t amount, int32_t kind)
{
    if (!Valid(pixels, width, height, 3, stride))
        return 0;
    const int32_t mix = std::clamp(amount, 0, 100);
    const int32_t tone[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
    Random random(kNoiseSeed);
    ForEachPixel(pixels, width, height, 3, stride, [&](int32_t, int32_t, uint8_t* p) {
        const int32_t level = random.Next() & 0xFF;
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t n = kind == 0 ? tone[c] * level / 255 : random.Next() & 0xFF;
            p[c] = static_cast<uint8_t>(p[c] + (n - p[c]) * mix / 100);
        }
    });
    return 1;
}

// Sum over octaves k = 0 .. octaves - 1 of persistence^k x value noise at cell size 2^zoom / 2^k,
// normalised by the sum of the amplitudes.
int32_t GenerateHugoNoise(uint8_t* plane, int32_t width, int32_t height, int32_t stride, int32_t octaves,
                          float zoom, float persistence)
{
    if (!Valid(plane, width, height, 1, stride))
        return 0;
    const int32_t count = std::clamp(octaves, 1, 12);
    const double cell = std::pow(2.0, std::clamp(static_cast<double>(zoom), 0.0, 12.0));
    ForEachPixel(plane, width, height, 1, stride, [&](int32_t x, int32_t y, uint8_t* p) {
        double sum = 0, total = 0, amplitude = 1, size = cell;
        for (int32_t k = 0; k < count; ++k) {
            sum += amplitude * ValueNoise(x / size, y / size, static_cast<uint32_t>(k + 1));
            total += amplitude;
            amplitude *= persistence;
            size = std::max(size * 0.5, 0.5);
        }
        *p = ToByte(total > 0 ? sum / total * 255.0 : 0.0);
    });
    return 1;
}

// Decision: six octaves, the first with a cell of a quarter of the larger side.
int32_t GeneratePerlinNoise(uint8_t* plane, int32_t width, int32_t height, int32_t stride, float persistence)
{
    if (!Valid(plane, width, height, 1, stride))
        return 0;
    const double cell = std::max(std::max(width, height) / 4.0, 2.0);
    ForEachPixel(plane, width, height, 1, stride, [&](int32_t x, int32_t y, uint8_t* p) {
        double sum = 0, total = 0, amplitude = 1, size = cell;
        for (int32_t k = 0; k < 6; ++k) {
            sum += amplitude * GradientNoise(x / size, y / size, static_cast<uint32_t>(k + 7));
            total += amplitude;
            amplitude *= persistence;
            size = std::max(size * 0.5, 0.5);
        }
        *p = ToByte(127.5 + (total > 0 ? sum / total : 0.0) * 180.0);
    });
    return 1;
}

} // namespace tav::imageops
