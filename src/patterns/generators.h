// Pattern generators readied for one render size, evaluated a row at a time.
//
// Picture coordinates: u = (x + 0.5) / width and v = (y + 0.5) / height, so the picture spans 0 .. 1
// in both; a tiling script makes every generator periodic with period 1 in u and in v, which is what
// makes the right edge continue into the left one. `aspect` = height / width turns v into picture
// widths where a generator needs round shapes.
#pragma once

#include "patterns/pattern_script.h"

#include <cstdint>

namespace tav::patterns {

inline constexpr int32_t kMaxWaves = 3 * kMaxOctaves; // plasma: three waves an octave

// A fractal sum of one noise kind.
struct FractalSum {
    Generator noise = Generator::Gradient;
    Fractal fractal = Fractal::Fbm;
    Feature feature = Feature::F1;
    float jitter = 1.0f;
    int32_t octaves = 1;
    float fx[kMaxOctaves] = {}, fy[kMaxOctaves] = {}; // cells across and down, per octave
    int32_t px[kMaxOctaves] = {}, py[kMaxOctaves] = {}; // periods (0 = none)
    float amplitude[kMaxOctaves] = {};
    uint32_t seed[kMaxOctaves] = {};
    float norm = 1.0f; // 1 / sum of the amplitudes
};

struct Prepared {
    const Source* source = nullptr;
    Generator kind = Generator::Constant;
    bool tile = false;
    float aspect = 1.0f;
    uint32_t seed = 0;
    FractalSum sum; // the noise generators; the turbulence of rings and marble
    // Directional generators: phase = kx u + ky v (+ the constant phase0); waves and plasma keep many.
    int32_t waves = 0;
    float kx[kMaxWaves] = {}, ky[kMaxWaves] = {}, phase[kMaxWaves] = {}, weight[kMaxWaves] = {};
    float phaseScale = 1.0f, phase0 = 0.0f;
    // Lattice generators: cells across and down.
    float cellsX = 1.0f, cellsY = 1.0f;
    int32_t periodX = 0, periodY = 0;
    float offset = 0.0f;
    int32_t repeat = 1;
};

// Readies a source for a width x height render (aspect = height / width).
void Prepare(const Source& source, uint32_t seed, bool tile, float aspect, Prepared& out) noexcept;

// Values 0 .. 1 of a scalar generator at n points.
void EvaluateRow(const Prepared& g, const float* u, const float* v, int32_t n, float* out) noexcept;
// RGBA 0 .. 1 of an image generator at n points (4 floats a point).
void EvaluateImageRow(const Prepared& g, const float* u, const float* v, int32_t n, float* rgba) noexcept;

// Sample cost of one pixel of a source (1 = one octave of gradient noise).
int64_t SourceCost(const Source& source) noexcept;

} // namespace tav::patterns
