/*
 * Turns a pattern description into numbers, first once per picture and then once per row of
 * points. Prepare reads a Source and stores cell counts, wave vectors, phases and weights in a
 * Prepared; EvaluateRow then maps n positions (u, v), measured in picture widths and heights, to
 * one level each, and EvaluateImageRow maps them to four colour channels. Prepare must run first,
 * and since Prepared keeps a pointer to its Source, that Source must stay alive and unchanged
 * while rows are evaluated. When the picture tiles, frequencies are rounded to whole counts here
 * so that opposite edges meet. Evaluation writes nothing but its output row.
 */
#include "patterns/generators.h"

#include "patterns/noise.h"

namespace tav::patterns {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// A NaN fails both comparisons and comes back unchanged.
inline float Clamp01(float x) noexcept
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
inline int32_t RoundToInt(float x) noexcept
{
    return FloorToInt(x + 0.5f);
}

inline float Abs(float x) noexcept
{
    return x < 0.0f ? -x : x;
}

inline float Sqrt(float x) noexcept
{
    return __builtin_sqrtf(x);
}

// 0 -> 0, 1/2 -> 1, 1 -> 0: a triangle wave of period 1.
inline float Triangle(float t) noexcept
{
    return 1.0f - Abs(2.0f * Fract(t) - 1.0f);
}

// The remainder in C++ takes the sign of i, so -1 with period 4 gives -1 and needs the period
// added to become 3. A period of 0, which Cells writes for a picture that does not tile, leaves
// the index as it is.
inline int32_t WrapIndex(int32_t i, int32_t period) noexcept
{
    if (period <= 0)
        return i;
    i %= period;
    return i < 0 ? i + period : i;
}

// Cells across (x) and down (y) for `across` cells per picture width. Tiling rounds both to whole
// numbers (a multiple of `multiple`, at least one multiple) so the lattice repeats exactly once per picture.
void Cells(float across, bool tile, float aspect, int32_t multiple, float* cx, float* cy, int32_t* px,
           int32_t* py) noexcept
{
    // Held to 2^24 cells so the rounding below stays in range for any aspect.
    across = across > 16777216.0f ? 16777216.0f : across;
    const float down = across * aspect > 16777216.0f ? 16777216.0f : across * aspect;
    if (!tile) {
        *cx = across, *cy = down, *px = 0, *py = 0;
        return;
    }
    // With multiple 2, 5 cells become 2.5 pairs, rounded to 3 pairs or 6 cells; 0.4 cells would
    // round to 0 and are raised to 2.
    const auto whole = [&](float f) {
        int32_t n = RoundToInt(f / static_cast<float>(multiple)) * multiple;
        return n < multiple ? multiple : n;
    };
    *px = whole(across), *py = whole(down);
    *cx = static_cast<float>(*px), *cy = static_cast<float>(*py);
}

// A wave vector of `cycles` cycles per picture width along `turns` (a fraction of a full turn): free
// when the picture does not tile, rounded to whole cycles per picture in u and v when it does.
void WaveVector(float cycles, float turns, bool tile, float aspect, float* kx, float* ky) noexcept
{
    const float c = Cos2Pi(turns), s = Sin2Pi(turns);
    if (!tile) {
        *kx = cycles * c, *ky = cycles * s * aspect;
        return;
    }
    // v spans the picture height, so a frequency given per picture width is multiplied by aspect
    // (height over width) to count cycles down the picture.
    const float down = cycles * s * aspect;
    int32_t x = RoundToInt(cycles * c), y = RoundToInt(down > 16777216.0f ? 16777216.0f : (down < -16777216.0f ? -16777216.0f : down));
    // A slow wave can round to zero both ways, for example 0.3 cycles, and would then be constant
    // over the picture; it gets one cycle across instead.
    if (x == 0 && y == 0)
        x = 1;
    *kx = static_cast<float>(x), *ky = static_cast<float>(y);
}

// Fills the tables that SumAt walks octave by octave. The feature and jitter fields are not set
// here; the cellular case of Prepare adds them afterwards.
void PrepareSum(FractalSum& sum, Generator noise, Fractal fractal, int32_t octaves, float scale, float gain,
                float lacunarity, uint32_t seed, bool tile, float aspect) noexcept
{
    sum.noise = noise;
    sum.fractal = fractal;
    // The upper limit keeps k inside the tables, and the lower one ensures that total includes the
    // first amplitude of 1 before it is divided by.
    sum.octaves = octaves < 1 ? 1 : (octaves > kMaxOctaves ? kMaxOctaves : octaves);
    float frequency = scale, amplitude = 1.0f, total = 0.0f;
    for (int32_t k = 0; k < sum.octaves; ++k) {
        // Rounding for tiling applies to the stored cell counts, while the running frequency stays
        // exact. Scale 3 with lacunarity 2.5 gives 3, 8 (from 7.5) and 19 (from 18.75); carrying
        // the rounded 8 on would give 20.
        Cells(frequency, tile, aspect, 1, &sum.fx[k], &sum.fy[k], &sum.px[k], &sum.py[k]);
        sum.amplitude[k] = amplitude;
        sum.seed[k] = OctaveSeed(seed, k);
        total += amplitude;
        frequency *= lacunarity;
        amplitude *= gain;
    }
    // With gain 0.5 and three octaves the amplitudes add up to 1.75, and multiplying by 1 / 1.75
    // brings the sum back to the range of one octave.
    sum.norm = 1.0f / total;
}

// One octave of the noise kind, signed -1 .. 1.
template <Generator kNoise> inline float Octave(const FractalSum& s, int32_t k, float x, float y) noexcept
{
    if constexpr (kNoise == Generator::Value)
        return ValueNoise(x, y, s.px[k], s.py[k], s.seed[k]);
    else if constexpr (kNoise == Generator::Gradient)
        return GradientNoise(x, y, s.px[k], s.py[k], s.seed[k]);
    else {
        // f1 and f2 scaled to about 0 .. 1; the edge is near 0 on the border between two cells; the
        // cell value is one random level over each cell.
        const CellDistances d = CellularNoise(x, y, s.px[k], s.py[k], s.seed[k], s.jitter);
        float c;
        switch (s.feature) {
        case Feature::F1: c = d.f1; break;
        case Feature::F2: c = d.f2 * 0.7f; break;
        case Feature::Edge: c = (d.f2 - d.f1) * 1.5f; break;
        default: c = HashUnit(d.nearest * 0x9e3779b1u); break;
        }
        // A scaled distance can pass 1, so it is cut there, then stretched to -1 .. 1 to match the
        // signed range SumAt expects: f2 = 1.5 gives 1.05, cut to 1.
        return (c > 1.0f ? 1.0f : c) * 2.0f - 1.0f;
    }
}

// fbm: 1/2 + 1/2 sum(a n) / sum(a); turbulence: sum(a |n|) / sum(a); ridged: sum(a (1 - |n|)^2) / sum(a).
template <Generator kNoise, Fractal kFractal> inline float SumAt(const FractalSum& s, float u, float v) noexcept
{
    float total = 0.0f;
    for (int32_t k = 0; k < s.octaves; ++k) {
        const float n = Octave<kNoise>(s, k, u * s.fx[k], v * s.fy[k]);
        float term;
        if constexpr (kFractal == Fractal::Fbm)
            term = n;
        else if constexpr (kFractal == Fractal::Turbulence)
            term = Abs(n);
        else {
            // Zero crossings of the noise become crests of height 1, and squaring narrows them:
            // |n| = 0.5 already drops to 0.25.
            const float r = 1.0f - Abs(n);
            term = r * r;
        }
        total += s.amplitude[k] * term;
    }
    // The fbm sum is signed and has to be moved to 0 .. 1, so a weighted mean of -0.4 becomes 0.3.
    // The other two sums are built from terms that are not negative and need no shift.
    if constexpr (kFractal == Fractal::Fbm)
        return 0.5f + 0.5f * total * s.norm;
    else
        return total * s.norm;
}

// Noise and fractal are template arguments, so their choice is settled at compile time and not
// tested again for each octave of each point. NoiseRow and SumRowOf make the choice once per row.
template <Generator kNoise, Fractal kFractal>
void SumRow(const FractalSum& s, const float* u, const float* v, int32_t n, float* out) noexcept
{
    for (int32_t i = 0; i < n; ++i)
        out[i] = SumAt<kNoise, kFractal>(s, u[i], v[i]);
}

template <Generator kNoise> void SumRowOf(const FractalSum& s, const float* u, const float* v, int32_t n, float* out) noexcept
{
    switch (s.fractal) {
    case Fractal::Fbm:
        return SumRow<kNoise, Fractal::Fbm>(s, u, v, n, out);
    case Fractal::Ridged:
        return SumRow<kNoise, Fractal::Ridged>(s, u, v, n, out);
    case Fractal::Turbulence:
        return SumRow<kNoise, Fractal::Turbulence>(s, u, v, n, out);
    }
}

// Reads the kind from the sum and not from the Source: Rings and Marble store Gradient there,
// because their own kind names no noise.
void NoiseRow(const FractalSum& s, const float* u, const float* v, int32_t n, float* out) noexcept
{
    switch (s.noise) {
    case Generator::Value:
        return SumRowOf<Generator::Value>(s, u, v, n, out);
    case Generator::Cellular:
        return SumRowOf<Generator::Cellular>(s, u, v, n, out);
    default:
        return SumRowOf<Generator::Gradient>(s, u, v, n, out);
    }
}

// Offset from the centre in picture widths. A tiling picture measures it on the torus: sin(pi d) / pi
// keeps it periodic and smooth and equals d near the centre, bending shapes only far from it.
inline void CentreOffset(const Prepared& g, float u, float v, float* dx, float* dy) noexcept
{
    const Source& s = *g.source;
    const float x = u - s.centerX, y = v - s.centerY;
    // The vertical offset is multiplied by aspect so both offsets are in picture widths and
    // circles stay round. In the tiling form the sine changes sign from d to d + 1, but a distance
    // built from its squares repeats. At d = 1/2 it gives 1 / pi, about 0.318, in place of 0.5.
    if (!g.tile) {
        *dx = x, *dy = y * g.aspect;
        return;
    }
    *dx = Sin2Pi(x * 0.5f) * (1.0f / kPi), *dy = Sin2Pi(y * 0.5f) * (1.0f / kPi) * g.aspect;
}

// 0 .. 1 profile of a ramp-like t: clamped when it runs once, else repeating (sawtooth or mirrored).
inline float Profile(float t, float repeat, bool mirror, bool once) noexcept
{
    // With repeat 1 and no mirror, t = 1.2 stays at 1 instead of starting again at 0.2. With
    // repeat 3, t = 0.5 becomes 1.5, which gives 0.5 as a sawtooth and 1 when mirrored.
    if (once && repeat == 1.0f && !mirror)
        return Clamp01(t);
    t *= repeat;
    return mirror ? Triangle(t) : Fract(t);
}

// Smooth band edge: e is the signed distance into the band, h the half width of the soft edge.
inline float Edge(float e, float h) noexcept
{
    // A zero width makes a hard step and avoids the division below. Otherwise the level is 0 at e
    // = -h, 1/2 at e = 0 and 1 at e = h.
    if (h <= 0.0f)
        return e >= 0.0f ? 1.0f : 0.0f;
    return Clamp01(0.5f + 0.5f * e / h);
}

// Finds the brick that holds the point, measures the distance to its nearest side in brick
// heights, and returns 0 in the mortar or the level of the face, lowered by the bevel and the
// random shade.
float Bricks(const Prepared& g, float u, float v) noexcept
{
    const Source& s = *g.source;
    const float x = u * g.cellsX, y = v * g.cellsY;
    const int32_t row = FloorToInt(y);
    // Row r slides by r times the offset, so offset 0.5 moves row 3 by 1.5 bricks. The column has
    // to be taken after this shift, or the joints would not follow it.
    const float shifted = x + static_cast<float>(row) * g.offset;
    const int32_t col = FloorToInt(shifted);
    const float fx = shifted - static_cast<float>(col), fy = y - static_cast<float>(row);
    // Brick width in brick heights, so the mortar is equally thick both ways.
    const float brickWidth = g.cellsY / (g.cellsX * g.aspect);
    // The horizontal distance is a fraction of a brick width and is converted before it is
    // compared with the vertical one. With 4 columns, 8 rows and aspect 1 a brick is 2 heights
    // wide, so fx = 0.1 lies 0.2 from the side.
    const float ex = (fx < 1.0f - fx ? fx : 1.0f - fx) * brickWidth;
    const float ey = fy < 1.0f - fy ? fy : 1.0f - fy;
    // Two neighbouring bricks share a joint, so each gives up half of it: mortar 0.1 takes 0.05
    // from each side.
    const float d = (ex < ey ? ex : ey) - s.mortar * 0.5f;
    if (d <= 0.0f)
        return 0.0f;
    // The face rises from the mortar to full level over the bevel distance; d = 0.05 with bevel
    // 0.2 gives 0.25. A bevel of 0 skips the division.
    float face = s.bevel > 0.0f ? (d < s.bevel ? d / s.bevel : 1.0f) : 1.0f;
    if (s.vary > 0.0f) {
        // Wrapping the column gives a brick cut by the left and right picture edges the same shade
        // on both sides.
        const uint32_t h = HashLattice(WrapIndex(col, g.periodX), WrapIndex(row, g.periodY), g.seed);
        face *= 1.0f - s.vary * HashUnit(h);
    }
    return face;
}

// Tests just the dot of the cell that holds the point, without looking at neighbours. This relies
// on the centre staying far enough inside the cell for the radius to fit.
float Dots(const Prepared& g, float u, float v) noexcept
{
    const Source& s = *g.source;
    const float x = u * g.cellsX, y = v * g.cellsY;
    const int32_t i = FloorToInt(x), j = FloorToInt(y);
    const float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
    const uint32_t h = HashLattice(WrapIndex(i, g.periodX), WrapIndex(j, g.periodY), g.seed);
    // Variation can shrink a dot but not enlarge it: radius 0.4 with vary 0.5 gives 0.2 to 0.4.
    // Size and both centre coordinates come from one cell hash, multiplied differently so that
    // they do not move together.
    const float r = s.radius * (1.0f - s.vary * HashUnit(h * 0x9e3779b1u));
    float room = 0.5f - r;
    // Room is how far the centre may move before the dot touches the cell border. Radius 0.3
    // leaves 0.2, so with jitter 1 the centre lies between 0.3 and 0.7; a radius above 0.5 leaves
    // no movement.
    room = room < 0.0f ? 0.0f : room;
    const float ox = 0.5f + s.jitter * room * (2.0f * HashUnit(h) - 1.0f);
    const float oy = 0.5f + s.jitter * room * (2.0f * HashUnit(h * 0x2c1b3c6du) - 1.0f);
    const float d = Sqrt((fx - ox) * (fx - ox) + (fy - oy) * (fy - oy));
    // The soft edge lies half inside and half outside the radius. With r = 0.4 and softness 0.5
    // its half width is 0.1, so the dot fades from full at d = 0.3 to nothing at d = 0.5.
    return Edge(r - d, s.softness * r * 0.5f);
}

float Directional(const Prepared& g, float u, float v) noexcept
{
    const Source& s = *g.source;
    const float t = g.kx[0] * u + g.ky[0] * v + g.phase0;
    switch (g.kind) {
    case Generator::Linear:
        // A tiling ramp already counts its repeats in the wave vector.
        return g.tile ? Profile(t, 1.0f, s.mirror, false) : Profile(t * g.phaseScale + 0.5f, s.repeat, s.mirror, true);
    case Generator::Stripes: {
        const float f = Fract(t);
        // Signed distance to the nearest band edge, counting the start of the next band at 1. With
        // width 0.4, f = 0.1 gives 0.1 inside, and f = 0.9 gives -0.1 outside.
        const float e = f < s.width ? (f < s.width - f ? f : s.width - f)
                                    : -(f - s.width < 1.0f - f ? f - s.width : 1.0f - f);
        return Edge(e, s.softness * 0.25f);
    }
    default:
        return 0.0f;
    }
}

// Prepare makes the weights add up to 1 for both Waves and Plasma, so the sum stays within -1 .. 1
// and the result within 0 .. 1.
float WaveSum(const Prepared& g, float u, float v) noexcept
{
    float total = 0.0f;
    for (int32_t i = 0; i < g.waves; ++i)
        total += g.weight[i] * Sin2Pi(g.kx[i] * u + g.ky[i] * v + g.phase[i]);
    return 0.5f + 0.5f * total;
}

} // namespace

void Prepare(const Source& s, uint32_t seed, bool tile, float aspect, Prepared& g) noexcept
{
    // Clearing first means that fields a kind does not set, such as the phase of Stripes, cannot
    // keep values from an earlier use of g.
    g = Prepared{};
    g.source = &s;
    g.kind = s.kind;
    g.tile = tile;
    g.aspect = aspect;
    g.seed = seed;
    const float turns = s.angle * (1.0f / 360.0f);
    switch (s.kind) {
    case Generator::Value:
    case Generator::Gradient:
    case Generator::Cellular:
        PrepareSum(g.sum, s.kind, s.fractal, s.octaves, s.scale, s.gain, s.lacunarity, seed, tile, aspect);
        g.sum.feature = s.feature;
        g.sum.jitter = s.jitter;
        break;
    case Generator::Rings:
        // The noise has its own scale here; the main scale counts rings per picture width and is
        // applied in EvaluateRow.
        PrepareSum(g.sum, Generator::Gradient, Fractal::Fbm, s.octaves, s.noiseScale, s.gain, s.lacunarity, seed,
                   tile, aspect);
        break;
    case Generator::Marble:
        PrepareSum(g.sum, Generator::Gradient, Fractal::Turbulence, s.octaves, s.noiseScale, s.gain,
                   s.lacunarity, seed, tile, aspect);
        WaveVector(s.scale, turns, tile, aspect, &g.kx[0], &g.ky[0]);
        break;
    case Generator::Linear: {
        // Not tiling: the ramp runs once from one side of the picture to the other along the angle,
        // t = (c (u - 1/2) + s (v - 1/2) aspect) / (|c| + |s| aspect) + 1/2.
        const float c = Cos2Pi(turns), sn = Sin2Pi(turns);
        if (tile) {
            // Whole repeats along both axes make the ramp meet itself at the edges. Three repeats
            // at 45 degrees give about 2.12 each way, rounded to 2 and 2; a zero result falls back
            // to one repeat across.
            int32_t x = RoundToInt(s.repeat * c), y = RoundToInt(s.repeat * sn);
            if (x == 0 && y == 0)
                x = 1;
            g.kx[0] = static_cast<float>(x), g.ky[0] = static_cast<float>(y);
        } else {
            g.kx[0] = c, g.ky[0] = sn * aspect;
            g.phaseScale = 1.0f / (Abs(c) + Abs(sn) * aspect);
            // Puts t = 0 at the picture centre, so Directional can scale first and then add 1/2.
            // At 90 degrees with aspect 0.5, ky is 0.5, the phase -0.25 and the scale 2, so v = 0
            // gives 0 and v = 1 gives 1.
            g.phase0 = -0.5f * (g.kx[0] + g.ky[0]);
        }
        break;
    }
    case Generator::Stripes:
        WaveVector(s.scale, turns, tile, aspect, &g.kx[0], &g.ky[0]);
        break;
    case Generator::Angular:
        // A full turn must hold a whole number of repeats, tiling or not, or a seam would show
        // where the angle wraps. 2.4 becomes 2 and 0.2 becomes 1.
        g.repeat = RoundToInt(s.repeat) < 1 ? 1 : RoundToInt(s.repeat);
        g.phase0 = turns;
        break;
    case Generator::Checker:
        // An even count both ways keeps the colours alternating across the picture edges; an odd
        // one would put two equal squares side by side.
        Cells(s.scale, tile, aspect, 2, &g.cellsX, &g.cellsY, &g.periodX, &g.periodY);
        break;
    case Generator::Dots:
        Cells(s.scale, tile, aspect, 1, &g.cellsX, &g.cellsY, &g.periodX, &g.periodY);
        break;
    case Generator::Bricks:
        // Columns and rows are whole numbers already, so Cells is not needed. Both must be above
        // 0, since the brick width and the tiling offset divide by them.
        g.cellsX = static_cast<float>(s.columns), g.cellsY = static_cast<float>(s.rows);
        // When tiling, 5 rows with offset 0.5 would need 2.5 shifts; that rounds to 3 and gives
        // 0.6 per row.
        g.periodX = s.columns, g.periodY = s.rows;
        // Tiling needs a whole number of brick shifts over the rows.
        g.offset = tile ? static_cast<float>(RoundToInt(s.offset * static_cast<float>(s.rows))) /
                              static_cast<float>(s.rows)
                        : s.offset;
        break;
    case Generator::Waves: {
        // The count is used as given, so it must fit the wave arrays of Prepared.
        g.waves = s.count;
        for (int32_t i = 0; i < g.waves; ++i) {
            const uint32_t h = HashLattice(i, 17, seed);
            // Spread is a fraction of a full turn centred on the main angle: 0.5 lets directions
            // deviate by up to a quarter turn either way.
            WaveVector(s.scale, turns + s.spread * (HashUnit(h) - 0.5f), tile, aspect, &g.kx[i], &g.ky[i]);
            g.phase[i] = HashUnit(h * 0x9e3779b1u);
            g.weight[i] = 1.0f / static_cast<float>(g.waves);
        }
        break;
    }
    case Generator::Plasma: {
        float frequency = s.scale, amplitude = 1.0f, total = 0.0f;
        const int32_t octaves = s.octaves < 1 ? 1 : s.octaves;
        for (int32_t k = 0; k < octaves; ++k) {
            for (int32_t w = 0; w < 3; ++w) {
                // Octave k fills entries 3k to 3k + 2, so the arrays must hold three waves per
                // octave.
                const int32_t i = k * 3 + w;
                const uint32_t h = HashLattice(k, w, seed);
                // Directions are drawn from the full turn, and frequencies vary from 0.75 to 1.25
                // times the octave's own, so the three waves do not line up.
                WaveVector(frequency * (0.75f + 0.5f * HashUnit(h * 0x2c1b3c6du)), HashUnit(h), tile, aspect,
                           &g.kx[i], &g.ky[i]);
                g.phase[i] = HashUnit(h * 0x9e3779b1u);
                g.weight[i] = amplitude;
                total += amplitude;
            }
            frequency *= s.lacunarity;
            amplitude *= s.gain;
        }
        // The weights can be scaled only after all octaves are known. Two octaves with gain 0.5
        // total 4.5, giving 1/4.5 for the first three waves and 0.5/4.5 for the rest.
        g.waves = octaves * 3;
        for (int32_t i = 0; i < g.waves; ++i)
            g.weight[i] /= total;
        break;
    }
    case Generator::Image:
        // Aspect is passed as 1, so the image repeats equally often across and down and takes on
        // the picture's proportions.
        Cells(s.scale, tile, 1.0f, 1, &g.cellsX, &g.cellsY, &g.periodX, &g.periodY);
        break;
    case Generator::Radial:
    case Generator::Constant:
        break;
    }
}

// The output must not overlap u or v: Rings and Marble first write their noise into it and then
// read the positions again.
void EvaluateRow(const Prepared& g, const float* u, const float* v, int32_t n, float* out) noexcept
{
    const Source& s = *g.source;
    switch (g.kind) {
    case Generator::Value:
    case Generator::Gradient:
    case Generator::Cellular:
        return NoiseRow(g.sum, u, v, n, out);
    case Generator::Linear:
    case Generator::Stripes:
        for (int32_t i = 0; i < n; ++i)
            out[i] = Directional(g, u[i], v[i]);
        return;
    case Generator::Radial:
        for (int32_t i = 0; i < n; ++i) {
            float dx, dy;
            CentreOffset(g, u[i], v[i], &dx, &dy);
            // Level 1 is reached at the radius. With one unmirrored repeat the level stays at 1
            // beyond it.
            out[i] = Profile(Sqrt(dx * dx + dy * dy) / s.radius, s.repeat, s.mirror, true);
        }
        return;
    case Generator::Angular:
        for (int32_t i = 0; i < n; ++i) {
            float dx, dy;
            CentreOffset(g, u[i], v[i], &dx, &dy);
            // The start angle is added in turns and wrapped before repeating: 0.9 + 0.25 becomes
            // 0.15, which two repeats turn into 0.3.
            out[i] = Profile(Fract(AngleTurns(dy, dx) + g.phase0), static_cast<float>(g.repeat), s.mirror, false);
        }
        return;
    case Generator::Checker:
        // The lowest bit of the sum also alternates for negative cells, so the board continues
        // unbroken left of and above 0.
        for (int32_t i = 0; i < n; ++i)
            out[i] = static_cast<float>((FloorToInt(u[i] * g.cellsX) + FloorToInt(v[i] * g.cellsY)) & 1);
        return;
    case Generator::Bricks:
        for (int32_t i = 0; i < n; ++i)
            out[i] = Bricks(g, u[i], v[i]);
        return;
    case Generator::Dots:
        for (int32_t i = 0; i < n; ++i)
            out[i] = Dots(g, u[i], v[i]);
        return;
    case Generator::Waves:
    case Generator::Plasma:
        for (int32_t i = 0; i < n; ++i)
            out[i] = WaveSum(g, u[i], v[i]);
        return;
    case Generator::Rings: {
        // t = distance x rings + turbulence x signed noise: the noise moves rings by up to `turbulence`
        // ring spacings.
        if (s.turbulence > 0.0f)
            NoiseRow(g.sum, u, v, n, out);
        // out[i] still holds the noise of this point until the last statement replaces it with the
        // ring level.
        for (int32_t i = 0; i < n; ++i) {
            float dx, dy;
            CentreOffset(g, u[i], v[i], &dx, &dy);
            // Dividing the vertical offset lengthens the rings that way; a stretch of 2 makes them
            // twice as tall as wide.
            dy = dy / s.stretch;
            float t = Sqrt(dx * dx + dy * dy) * s.scale;
            if (s.turbulence > 0.0f)
                t += s.turbulence * (2.0f * out[i] - 1.0f);
            out[i] = s.mirror ? Triangle(t) : Fract(t);
        }
        return;
    }
    case Generator::Marble:
        // 1/2 + 1/2 sin(2 pi (k . p + turbulence x turbulent noise)).
        if (s.turbulence > 0.0f)
            NoiseRow(g.sum, u, v, n, out);
        for (int32_t i = 0; i < n; ++i) {
            // Without turbulence no noise was written, so out[i] must not be read. The turbulent
            // sum is not negative, so it pushes the phase one way.
            const float t = g.kx[0] * u[i] + g.ky[0] * v[i] + (s.turbulence > 0.0f ? s.turbulence * out[i] : 0.0f);
            out[i] = 0.5f + 0.5f * Sin2Pi(t);
        }
        return;
    // An image source gives a constant 1 here; its colours come from EvaluateImageRow.
    case Generator::Image:
    case Generator::Constant:
        for (int32_t i = 0; i < n; ++i)
            out[i] = 1.0f;
        return;
    }
}

// Needs a Prepared made for an image source, width and height above 0, packed rows of four bytes
// per pixel, and room for 4n floats in rgba.
void EvaluateImageRow(const Prepared& g, const float* u, const float* v, int32_t n, float* rgba) noexcept
{
    const Source& s = *g.source;
    const int32_t w = s.imageWidth, h = s.imageHeight;
    const uint8_t* image = s.image.data;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    for (int32_t i = 0; i < n; ++i) {
        // Bilinear between pixel centres, wrapping around the image so repeats join.
        const float x = Fract(u[i] * g.cellsX) * fw - 0.5f, y = Fract(v[i] * g.cellsY) * fh - 0.5f;
        // The half-pixel shift can make x0 equal -1. At the left edge of a 4-pixel-wide image x is
        // -0.5, so columns 3 and 0 are blended half and half.
        const int32_t x0 = FloorToInt(x), y0 = FloorToInt(y);
        const float tx = x - static_cast<float>(x0), ty = y - static_cast<float>(y0);
        const int32_t xa = WrapIndex(x0, w), xb = WrapIndex(x0 + 1, w);
        const int32_t ya = WrapIndex(y0, h), yb = WrapIndex(y0 + 1, h);
        // The offset is computed in size_t so that a large image does not overflow 32-bit
        // arithmetic.
        const uint8_t* p00 = image + (static_cast<size_t>(ya) * static_cast<size_t>(w) + static_cast<size_t>(xa)) * 4;
        const uint8_t* p10 = image + (static_cast<size_t>(ya) * static_cast<size_t>(w) + static_cast<size_t>(xb)) * 4;
        const uint8_t* p01 = image + (static_cast<size_t>(yb) * static_cast<size_t>(w) + static_cast<size_t>(xa)) * 4;
        const uint8_t* p11 = image + (static_cast<size_t>(yb) * static_cast<size_t>(w) + static_cast<size_t>(xb)) * 4;
        for (int32_t c = 0; c < 4; ++c) {
            const float top = static_cast<float>(p00[c]) + (static_cast<float>(p10[c]) - static_cast<float>(p00[c])) * tx;
            const float bottom = static_cast<float>(p01[c]) + (static_cast<float>(p11[c]) - static_cast<float>(p01[c])) * tx;
            rgba[i * 4 + c] = (top + (bottom - top) * ty) * (1.0f / 255.0f);
        }
    }
}

// A relative weight per point for comparing sources, not a time. Noise counts by octave, with a
// cellular octave worth five, and Rings and Marble add it only when turbulence makes EvaluateRow
// compute it.
int64_t SourceCost(const Source& s) noexcept
{
    switch (s.kind) {
    case Generator::Value:
    case Generator::Gradient:
        return s.octaves;
    case Generator::Cellular:
        return 5 * int64_t{s.octaves};
    case Generator::Rings:
    case Generator::Marble:
        return 1 + (s.turbulence > 0.0f ? s.octaves : 0);
    case Generator::Waves:
        return 1 + s.count / 2;
    case Generator::Plasma:
        // The product is taken before the integer division: 3 octaves give 9 / 2 = 4, plus 1.
        return 1 + int64_t{s.octaves} * 3 / 2;
    default:
        return 1;
    }
}

} // namespace tav::patterns
