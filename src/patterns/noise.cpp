// Decision: the pattern scripts keep their own lattice noise instead of the value and gradient noise of
// src/imageops/effect_common.cpp. That one works in double, draws its gradients through libm's cos and
// sin (whose last bits differ between C libraries, so pictures would differ between machines) and has no
// period, which seamless tiling needs. This file uses only operations IEEE 754 rounds exactly.
#include "patterns/noise.h"

namespace tav::patterns {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kPi = 3.14159265358979323846f;

// Cell index and the position inside the cell along one axis, wrapped onto the period.
struct Axis {
    int32_t i0, i1;
    float t;
};

inline Axis AxisCell(float x, int32_t period) noexcept
{
    int32_t i = FloorToInt(x);
    const float t = x - static_cast<float>(i);
    if (period <= 0)
        return {i, i + 1, t};
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(period)) {
        i %= period;
        if (i < 0)
            i += period;
    }
    return {i, i + 1 == period ? 0 : i + 1, t};
}

inline int32_t Wrap(int32_t i, int32_t period) noexcept
{
    if (period <= 0 || static_cast<uint32_t>(i) < static_cast<uint32_t>(period))
        return i;
    i %= period;
    return i < 0 ? i + period : i;
}

// 6t^5 - 15t^4 + 10t^3: zero first and second derivatives at the lattice points.
inline float Fade(float t) noexcept
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float Lerp(float a, float b, float t) noexcept
{
    return a + (b - a) * t;
}

// Unit vectors at multiples of 22.5 degrees.
constexpr float kGradX[16] = {1.0f,        0.92387953f,  0.70710678f,  0.38268343f, 0.0f,        -0.38268343f,
                              -0.70710678f, -0.92387953f, -1.0f,        -0.92387953f, -0.70710678f, -0.38268343f,
                              0.0f,         0.38268343f,  0.70710678f,  0.92387953f};
constexpr float kGradY[16] = {0.0f,        0.38268343f,  0.70710678f,  0.92387953f,  1.0f,        0.92387953f,
                              0.70710678f, 0.38268343f,  0.0f,         -0.38268343f, -0.70710678f, -0.92387953f,
                              -1.0f,       -0.92387953f, -0.70710678f, -0.38268343f};

inline float Corner(int32_t ix, int32_t iy, uint32_t seed, float dx, float dy) noexcept
{
    const uint32_t g = HashLattice(ix, iy, seed) >> 28;
    return kGradX[g] * dx + kGradY[g] * dy;
}

inline float LatticeValue(int32_t ix, int32_t iy, uint32_t seed) noexcept
{
    return HashUnit(HashLattice(ix, iy, seed)) * 2.0f - 1.0f;
}

} // namespace

// sin(x) for x = 2 pi t: t is reduced to [-1/4, 1/4] turns by periodicity and sin(pi - x) = sin(x),
// then the Taylor series to x^11 (truncation error below 6e-8 at pi / 2), evaluated by Horner's rule.
float Sin2Pi(float t) noexcept
{
    float r = t - static_cast<float>(FloorToInt(t + 0.5f));
    if (r > 0.25f)
        r = 0.5f - r;
    else if (r < -0.25f)
        r = -0.5f - r;
    const float x = r * kTwoPi;
    const float x2 = x * x;
    return x * (1.0f + x2 * (-1.0f / 6.0f +
                             x2 * (1.0f / 120.0f +
                                   x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f + x2 * (-1.0f / 39916800.0f))))));
}

// atan(z) on [0, 1] by a fitted odd polynomial (error about 1e-5 radians), then the octant is restored.
float AngleTurns(float y, float x) noexcept
{
    const float ax = x < 0.0f ? -x : x, ay = y < 0.0f ? -y : y;
    if (ax == 0.0f && ay == 0.0f)
        return 0.0f;
    const bool steep = ay > ax;
    const float z = steep ? ax / ay : ay / ax;
    const float z2 = z * z;
    float a = z * (0.99986601f + z2 * (-0.33029950f + z2 * (0.18014100f + z2 * (-0.08513300f + z2 * 0.02083510f))));
    if (steep)
        a = kHalfPi - a;
    if (x < 0.0f)
        a = kPi - a;
    if (y < 0.0f)
        a = -a;
    float turns = a * (1.0f / kTwoPi);
    if (turns < 0.0f)
        turns += 1.0f;
    return turns >= 1.0f ? 0.0f : turns;
}

float ValueNoise(float x, float y, int32_t periodX, int32_t periodY, uint32_t seed) noexcept
{
    const Axis ax = AxisCell(x, periodX), ay = AxisCell(y, periodY);
    const float u = Fade(ax.t), v = Fade(ay.t);
    const float top = Lerp(LatticeValue(ax.i0, ay.i0, seed), LatticeValue(ax.i1, ay.i0, seed), u);
    const float bottom = Lerp(LatticeValue(ax.i0, ay.i1, seed), LatticeValue(ax.i1, ay.i1, seed), u);
    return Lerp(top, bottom, v);
}

float GradientNoise(float x, float y, int32_t periodX, int32_t periodY, uint32_t seed) noexcept
{
    const Axis ax = AxisCell(x, periodX), ay = AxisCell(y, periodY);
    const float dx = ax.t, dy = ay.t;
    const float u = Fade(dx), v = Fade(dy);
    const float top = Lerp(Corner(ax.i0, ay.i0, seed, dx, dy), Corner(ax.i1, ay.i0, seed, dx - 1.0f, dy), u);
    const float bottom =
        Lerp(Corner(ax.i0, ay.i1, seed, dx, dy - 1.0f), Corner(ax.i1, ay.i1, seed, dx - 1.0f, dy - 1.0f), u);
    return Lerp(top, bottom, v) * 1.41421356f;
}

CellDistances CellularNoise(float x, float y, int32_t periodX, int32_t periodY, uint32_t seed, float jitter) noexcept
{
    const int32_t ix = FloorToInt(x), iy = FloorToInt(y);
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    // The three columns and rows around the point, wrapped once here rather than per cell.
    int32_t cx[3], cy[3];
    for (int32_t k = 0; k < 3; ++k)
        cx[k] = Wrap(ix + k - 1, periodX), cy[k] = Wrap(iy + k - 1, periodY);
    float d1 = 8.0f, d2 = 8.0f; // squared distances; 8 exceeds any distance within the 3 x 3 block
    uint32_t nearest = 0;
    for (int32_t j = 0; j < 3; ++j) {
        const float oy = static_cast<float>(j) - 0.5f - fy;
        for (int32_t i = 0; i < 3; ++i) {
            const uint32_t h = HashLattice(cx[i], cy[j], seed);
            // Feature point at the cell centre moved by up to jitter / 2, relative to the point.
            const float ex = static_cast<float>(i) - 0.5f - fx + jitter * (HashUnit(h) - 0.5f);
            const float ey = oy + jitter * (HashUnit(h * 0x2c1b3c6du) - 0.5f);
            const float d = ex * ex + ey * ey;
            if (d < d1) {
                d2 = d1;
                d1 = d;
                nearest = h;
            } else if (d < d2) {
                d2 = d;
            }
        }
    }
    CellDistances out;
    out.f1 = __builtin_sqrtf(d1);
    out.f2 = __builtin_sqrtf(d2);
    out.nearest = nearest;
    return out;
}

} // namespace tav::patterns
