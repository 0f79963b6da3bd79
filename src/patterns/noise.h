// Reproducible lattice noise and the small float functions the pattern generators need.
//
// Every function here uses only float addition, subtraction, multiplication, division, square root
// and floor, which IEEE 754 rounds the same way on every machine (the build keeps -ffp-contract=off
// and no fast-math), so a script renders to the same bytes everywhere. Trigonometry is our own
// polynomial for the same reason: libm's sin, cos and atan2 differ in the last bit between libraries.
//
// Coordinates are lattice units (one cell = 1). A period p > 0 makes the lattice repeat every p cells
// (cell p is cell 0), which is how pictures tile seamlessly; p = 0 means no repetition.
#pragma once

#include <cstdint>

namespace tav::patterns {

// 32-bit hash of a lattice point. Integer arithmetic only; the constants are odd multipliers with
// good avalanche (from the "lowbias32" family).
constexpr uint32_t HashLattice(int32_t x, int32_t y, uint32_t seed) noexcept
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}
static_assert(HashLattice(0, 0, 0) == 0 && HashLattice(1, 0, 0) != HashLattice(0, 1, 0));

// The top 24 bits of a hash as a float in [0, 1) (exact: 24 bits fit the float mantissa).
constexpr float HashUnit(uint32_t h) noexcept
{
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// Seed of octave k of a fractal sum, so octaves do not line up.
constexpr uint32_t OctaveSeed(uint32_t seed, int32_t k) noexcept
{
    return seed + static_cast<uint32_t>(k) * 0x9e3779b9u;
}

// Largest integer not above x; x is first held to +-2^30 (NaN to -2^30) so the conversion is defined
// for any input a script can produce.
inline int32_t FloorToInt(float x) noexcept
{
    if (!(x > -1073741824.0f))
        x = -1073741824.0f;
    else if (x > 1073741824.0f)
        x = 1073741824.0f;
    const int32_t i = static_cast<int32_t>(x);
    return x < static_cast<float>(i) ? i - 1 : i;
}

inline float Fract(float x) noexcept
{
    return x - static_cast<float>(FloorToInt(x));
}

// sin(2 pi t) and cos(2 pi t) for t in turns; absolute error below 2e-7.
float Sin2Pi(float t) noexcept;
inline float Cos2Pi(float t) noexcept
{
    return Sin2Pi(t + 0.25f);
}
// The angle of (x, y) in turns, 0 .. 1 (0 along +x, a quarter at +y); 0 for the origin. Error below 3e-6.
float AngleTurns(float y, float x) noexcept;

// Value noise: hashed lattice values blended with the quintic fade; -1 .. 1.
float ValueNoise(float x, float y, int32_t periodX, int32_t periodY, uint32_t seed) noexcept;
// Gradient (Perlin) noise: one of 16 unit gradients at each lattice point, quintic fade, scaled by
// sqrt(2) so the result spans about -1 .. 1.
float GradientNoise(float x, float y, int32_t periodX, int32_t periodY, uint32_t seed) noexcept;

// Cellular (Worley) noise: one feature point per cell, moved from the cell centre by up to
// jitter / 2 in each axis; the distances to the nearest (f1) and second nearest (f2) feature point,
// and the hash of the nearest point's cell (a value that is constant over the whole cell).
struct CellDistances {
    float f1, f2;
    uint32_t nearest;
};
CellDistances CellularNoise(float x, float y, int32_t periodX, int32_t periodY, uint32_t seed, float jitter) noexcept;

} // namespace tav::patterns
