// Filter library frame: the context, name matching, the eight directional sweeps and the smoothing
// and threshold filters.
#include "imaging/filters.h"

#include <algorithm>
#include <immintrin.h>
#include <cstdlib>
#include <cstring>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "imaging/colour.h"
#include "imaging/filter_kernels.h"
#include "imaging/ipl_buffers.h"

namespace tav::imaging {

FilterContext filterContext;
bool filterFastPaths = true;

using namespace kernels;

namespace {

FilterContext& ctx = filterContext;

// A 256 x 256 table of a pair blend: entry (c << 8 | n) is the byte the rule writes for current
// value c and next value n. Filled from the same expression the direct path evaluates, so it is
// exact; built only where the image is large enough to repay the 65,536 evaluations.
struct PairTable {
    uint8_t v[256 * 256];
};
inline constexpr size_t kTablePixels = size_t{1} << 16;
bool UseTables() noexcept
{
    return filterFastPaths &&
           static_cast<size_t>(ctx.width) * static_cast<size_t>(ctx.height) >= kTablePixels;
}
template <class Blend>
void FillPairTable(PairTable& table, Blend blend) noexcept
{
    for (int32_t c = 0; c < 256; ++c)
        for (int32_t n = 0; n < 256; ++n)
            table.v[c << 8 | n] = static_cast<uint8_t>(blend(c, n));
}

// The eight directional sweeps, in place on the destination. Direction sets, in order:
//   1: columns 0 -> W-1, rows 0 -> H-1      2: columns W-1 -> 0, rows H-1 -> 0
//   3: columns W-1 -> 0, rows 0 -> H-1      4: columns 0 -> W-1, rows H-1 -> 0
// each loop stopping before its "to" value, all four horizontal (next = (x + dx, y)), then all four
// vertical (next = (x, y + dy)); the diagonal is (x + dx, y + dy) in both. Every visited current,
// next and diagonal pixel therefore lies inside the image. A rule may rewrite the next pixel, and
// later visits see the rewritten value, so the order is part of the result. Whether rows or columns
// form the outer loop does not change it: a pixel is rewritten only as the next pixel of one visit,
// and every visit that reads it as current or diagonal falls on the same side of that visit in both
// nestings.
struct Direction {
    int32_t x0, x1, dx, y0, y1, dy;
};
struct Directions {
    Direction d[4];
};
inline Directions SweepDirections() noexcept
{
    const int32_t w = ctx.width, h = ctx.height;
    return {{{0, w - 1, 1, 0, h - 1, 1}, {w - 1, 0, -1, h - 1, 0, -1}, {w - 1, 0, -1, 0, h - 1, 1}, {0, w - 1, 1, h - 1, 0, -1}}};
}

// The vertical sweeps of a pair rule written as a choice of coefficients: the rule picks index 0, 1
// or 2 from the luminances of current, next and diagonal, and next becomes trunc(f[i] n + g[i] c),
// clamped, with f[0] = 1, g[0] = 0 leaving it exactly as it is. Since the visits of one row are
// independent, a row's luminances are taken first (the diagonal's before any visit writes it) and
// the blends then run four channels at a time in double precision: the same products and sum as the
// scalar rule, so the same bytes.
template <class Decide>
__attribute__((target("avx2"))) bool VerticalSweepsAVX2(const Decide& decide, const double f[3], const double g[3],
                                                        bool skipUnchanged)
{
    const int32_t w = ctx.width;
    const ptrdiff_t stride = ctx.rowStride;
    uint8_t* const base = ctx.destination;
    Buffer<int32_t> lums;
    if (!lums.Allocate(2 * static_cast<size_t>(w)))
        return false; // the scalar sweeps need no memory
    int32_t* const lumC = lums.data;
    int32_t* const lumN = lums.data + w;
    const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255.0);
    const __m256d fv[3] = {_mm256_set1_pd(f[0]), _mm256_set1_pd(f[1]), _mm256_set1_pd(f[2])};
    const __m256d gv[3] = {_mm256_set1_pd(g[0]), _mm256_set1_pd(g[1]), _mm256_set1_pd(g[2])};
    for (const Direction& d : SweepDirections().d) {
        const ptrdiff_t next = d.dy * stride;
        const int32_t first = std::min(d.x0, d.x1 - d.dx), last = std::max(d.x0, d.x1 - d.dx); // visited columns
        for (int32_t y = d.y0; y != d.y1; y += d.dy) {
            uint8_t* row = base + y * stride;
            const uint8_t* nextRow = row + next;
            for (int32_t x = 0; x < w; ++x) {
                lumC[x] = Lum(row + 4 * x);
                lumN[x] = Lum(nextRow + 4 * x);
            }
            for (int32_t x = first; x <= last; ++x) {
                const int32_t pick = decide(lumC[x], lumN[x], lumN[x + d.dx]);
                if (pick == 0 && skipUnchanged)
                    continue;
                uint8_t* c = row + 4 * x;
                uint8_t* n = c + next;
                int32_t cv, nv;
                std::memcpy(&cv, c, 4);
                std::memcpy(&nv, n, 4);
                const __m256d cd = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(cv)));
                const __m256d nd = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(nv)));
                __m256d v = _mm256_add_pd(_mm256_mul_pd(fv[pick], nd), _mm256_mul_pd(gv[pick], cd));
                v = _mm256_min_pd(_mm256_max_pd(v, zero), top);
                __m128i r = _mm256_cvttpd_epi32(v);
                r = _mm_packus_epi16(_mm_packus_epi32(r, r), r);
                const int32_t out = _mm_cvtsi128_si32(r);
                std::memcpy(n, &out, 4);
            }
        }
    }
    return true;
}

bool UseVectorSweeps() noexcept
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return filterFastPaths && avx2;
}

template <class Rule>
void HorizontalSweeps(Rule& rule)
{
    const int32_t w = ctx.width, h = ctx.height;
    if (w <= 1 || h <= 1)
        return;
    const Directions directions = SweepDirections();
    const ptrdiff_t stride = ctx.rowStride;
    uint8_t* const base = ctx.destination;
    // Horizontal: the next pixel of one visit is the current pixel of the following one, so it is
    // carried in registers with its luminance (recomputed only when the rule rewrote it). The
    // diagonal lies in another row, which this row's visits do not write.
    for (const Direction& d : directions.d) {
        const ptrdiff_t step = 4 * d.dx;
        const ptrdiff_t diagonal = step + d.dy * stride;
        for (int32_t y = d.y0; y != d.y1; y += d.dy) {
            uint8_t* p = base + y * stride + 4 * static_cast<ptrdiff_t>(d.x0);
            uint8_t c[4] = {p[0], p[1], p[2], p[3]};
            int32_t lc = Lum(c);
            for (int32_t x = d.x0; x != d.x1; x += d.dx, p += step) {
                uint8_t* q = p + step;
                uint8_t n[4] = {q[0], q[1], q[2], q[3]};
                const int32_t ln = Lum(n);
                if (rule(c, lc, n, ln, p + diagonal)) {
                    q[0] = n[0], q[1] = n[1], q[2] = n[2], q[3] = n[3];
                    lc = Lum(n);
                } else {
                    lc = ln;
                }
                c[0] = n[0], c[1] = n[1], c[2] = n[2], c[3] = n[3];
            }
        }
    }
}

// Vertical: each visit of a row writes only its own pixel of the next row, and reads that row's
// diagonal before the visit that rewrites it, so the visits of one row are independent.
template <class Rule>
void VerticalSweeps(Rule& rule)
{
    const int32_t w = ctx.width, h = ctx.height;
    if (w <= 1 || h <= 1)
        return;
    const Directions directions = SweepDirections();
    const ptrdiff_t stride = ctx.rowStride;
    uint8_t* const base = ctx.destination;
    for (const Direction& d : directions.d) {
        const ptrdiff_t step = 4 * d.dx;
        const ptrdiff_t next = d.dy * stride;
        const ptrdiff_t diagonal = step + next;
        for (int32_t y = d.y0; y != d.y1; y += d.dy) {
            uint8_t* p = base + y * stride + 4 * static_cast<ptrdiff_t>(d.x0);
            for (int32_t x = d.x0; x != d.x1; x += d.dx, p += step) {
                uint8_t* q = p + next;
                uint8_t n[4] = {q[0], q[1], q[2], q[3]};
                if (rule(p, Lum(p), n, Lum(n), p + diagonal))
                    q[0] = n[0], q[1] = n[1], q[2] = n[2], q[3] = n[3];
            }
        }
    }
}

template <class Rule>
void EightSweeps(Rule& rule)
{
    HorizontalSweeps(rule);
    VerticalSweeps(rule);
}

// The horizontal sweeps with the rule, then the vertical ones through the coefficient choice where
// the vector unit allows it.
// skipUnchanged: leave index-0 pixels alone (rules that rarely blend) rather than blending every
// pixel with the identity (rules that nearly always do), whichever branches less.
template <class Rule, class Decide>
void EightSweeps(Rule& rule, const Decide& decide, const double f[3], const double g[3], bool skipUnchanged)
{
    HorizontalSweeps(rule);
    if (ctx.width <= 1 || ctx.height <= 1 || !UseVectorSweeps() || !VerticalSweepsAVX2(decide, f, g, skipUnchanged))
        VerticalSweeps(rule);
}

// Four-channel pair blend through either the table or the expression.
template <class Blend>
struct PairBlend {
    Blend blend;
    const PairTable* table = nullptr;
    void Apply4(const uint8_t* c, uint8_t* n) const noexcept
    {
        if (table)
            for (int k = 0; k < 4; ++k)
                n[k] = table->v[c[k] << 8 | n[k]];
        else
            for (int k = 0; k < 4; ++k)
                n[k] = static_cast<uint8_t>(blend(c[k], n[k]));
    }
    uint8_t Apply1(int32_t c, int32_t n) const noexcept
    {
        return table ? table->v[c << 8 | n] : static_cast<uint8_t>(blend(c, n));
    }
};

// Builds the table when worth it and returns the blender.
template <class Blend>
PairBlend<Blend> MakeBlend(Blend blend, Buffer<PairTable>& storage)
{
    PairBlend<Blend> result{blend};
    if (UseTables() && storage.Allocate(1)) {
        FillPairTable(*storage.data, blend);
        result.table = storage.data;
    }
    return result;
}

void AntiAlias()
{
    ctx.ChainFlag = 1;
    const double t1 = ctx.P1, t2 = ctx.P2;
    const double down = (1 - ctx.P3) * 255, up = (1 - ctx.P4) * 255;
    // Blend: trunc((1 - t) x c + t x n), written clamped.
    Buffer<PairTable> s1, s2;
    auto b1 = MakeBlend([t1](int32_t c, int32_t n) { return TruncToByte((1 - t1) * c + t1 * n); }, s1);
    auto b2 = MakeBlend([t2](int32_t c, int32_t n) { return TruncToByte((1 - t2) * c + t2 * n); }, s2);
    auto rule = [&](const uint8_t* c, int32_t lc, uint8_t* n, int32_t ln, const uint8_t* d) {
        if (lc - ln > down) {
            if (lc - Lum(d) <= 0)
                return b1.Apply4(c, n), true;
        } else if (ln - lc > up && Lum(d) - lc <= 0) {
            return b2.Apply4(c, n), true;
        }
        return false;
    };
    // (1 - t) c + t n is t n + (1 - t) c: the sum of the same two products.
    const double f[3] = {1, t1, t2}, g[3] = {0, 1 - t1, 1 - t2};
    auto decide = [&](int32_t lc, int32_t ln, int32_t ld) {
        if (lc - ln > down)
            return lc - ld <= 0 ? 1 : 0;
        return (ln - lc > up && ld - lc <= 0) ? 2 : 0;
    };
    EightSweeps(rule, decide, f, g, true);
}

void ValueBlur()
{
    ctx.ChainFlag = 1;
    const double f1 = ctx.P1, f2 = ctx.P2;
    // Next becomes trunc(F x n + (1 - F) x c); F = P1 across a step down, P2 across a step up.
    Buffer<PairTable> s1, s2;
    auto b1 = MakeBlend([f1](int32_t c, int32_t n) { return TruncToByte(f1 * n + (1 - f1) * c); }, s1);
    auto b2 = MakeBlend([f2](int32_t c, int32_t n) { return TruncToByte(f2 * n + (1 - f2) * c); }, s2);
    const bool use1 = f1 > 0, use2 = f2 > 0;
    auto rule = [&](const uint8_t* c, int32_t lc, uint8_t* n, int32_t ln, const uint8_t*) {
        if (lc > ln) {
            if (use1)
                return b1.Apply4(c, n), true;
        } else if (lc < ln && use2) {
            return b2.Apply4(c, n), true;
        }
        return false;
    };
    const double f[3] = {1, f1, f2}, g[3] = {0, 1 - f1, 1 - f2};
    auto decide = [&](int32_t lc, int32_t ln, int32_t) {
        return lc > ln ? (use1 ? 1 : 0) : (lc < ln && use2) ? 2 : 0;
    };
    EightSweeps(rule, decide, f, g, false);
}

void NoiseReduction()
{
    ctx.ChainFlag = 1;
    const double w = 1 - ctx.P1 * 0.5;
    const double threshold = ctx.P2 * 255;
    // Small steps: next becomes trunc(w x n + (1 - w) x c).
    Buffer<PairTable> storage;
    auto blend = MakeBlend([w](int32_t c, int32_t n) { return TruncToByte(w * n + (1 - w) * c); }, storage);
    auto rule = [&](const uint8_t* c, int32_t lc, uint8_t* n, int32_t ln, const uint8_t*) {
        if (std::abs(lc - ln) < threshold)
            return blend.Apply4(c, n), true;
        return false;
    };
    const double f[3] = {1, w, w}, g[3] = {0, 1 - w, 1 - w};
    auto decide = [&](int32_t lc, int32_t ln, int32_t) { return std::abs(lc - ln) < threshold ? 1 : 0; };
    EightSweeps(rule, decide, f, g, false);
}

void NoiseReductionRGB()
{
    ctx.ChainFlag = 1;
    const double w0 = 1 - ctx.P1 * 0.5, w1 = 1 - ctx.P3 * 0.5, w2 = 1 - ctx.P5 * 0.5;
    const double threshold[3] = {ctx.P2 * 255, ctx.P4 * 255, ctx.P6 * 255};
    // Per channel k: next becomes trunc(n x wk + c x (1 - wk)) where the channel step is small.
    Buffer<PairTable> s0, s1, s2;
    auto b0 = MakeBlend([w0](int32_t c, int32_t n) { return TruncToByte(n * w0 + c * (1 - w0)); }, s0);
    auto b1 = MakeBlend([w1](int32_t c, int32_t n) { return TruncToByte(n * w1 + c * (1 - w1)); }, s1);
    auto b2 = MakeBlend([w2](int32_t c, int32_t n) { return TruncToByte(n * w2 + c * (1 - w2)); }, s2);
    auto rule = [&](const uint8_t* c, int32_t, uint8_t* n, int32_t, const uint8_t*) {
        bool changed = false;
        if (std::abs(c[0] - n[0]) < threshold[0])
            n[0] = b0.Apply1(c[0], n[0]), changed = true;
        if (std::abs(c[1] - n[1]) < threshold[1])
            n[1] = b1.Apply1(c[1], n[1]), changed = true;
        if (std::abs(c[2] - n[2]) < threshold[2])
            n[2] = b2.Apply1(c[2], n[2]), changed = true;
        return changed;
    };
    EightSweeps(rule);
}

// Adaptive Blur's decision and blend for one pixel with centre c and neighbour pointers left, right,
// up, down; v and u[] are their luminances.
inline void AdaptivePixel(int32_t x, int32_t y, const uint8_t* c, const uint8_t* const nb[4], int32_t v,
                          const int32_t u[4], double t)
{
    double weight = 0;
    bool decided = false;
    for (int i = 0; i < 4 && !decided; ++i) {
        if (v - u[i] > t)
            weight = ctx.P2, decided = true;
        else if (u[i] - v > t)
            weight = ctx.P3, decided = true;
    }
    if (!decided)
        return;
    // (1 - w) x centre + w x mean of the neighbours, truncated at each step: s = trunc((1 - w) c),
    // acc1 = trunc(w left + s), then acc_i = trunc(w n_i + acc_{i-1} + s) for right, up, down;
    // the value is acc4 / 4.
    int64_t out[4];
    for (int k = 0; k < 4; ++k) {
        const double s = static_cast<double>(Trunc64((1 - weight) * c[k]));
        const int64_t acc1 = Trunc64(weight * nb[0][k] + s);
        const int64_t acc2 = Trunc64(weight * nb[1][k] + static_cast<double>(acc1) + s);
        const int64_t acc3 = Trunc64(weight * nb[2][k] + static_cast<double>(acc2) + s);
        const int64_t acc4 = Trunc64(weight * nb[3][k] + static_cast<double>(acc3) + s);
        out[k] = acc4 / 4;
    }
    PutRGBAAt(WriteAt(x, y), out[0], out[1], out[2], out[3]);
}

void AdaptiveBlur()
{
    const int32_t w = ctx.width, h = ctx.height;
    if (w < 3 || h < 3)
        return;
    const double t = (1 - ctx.P1) * 255;
    const ptrdiff_t stride = ctx.rowStride;
    // Rows 1 .. H-2 and columns 1 .. W-2: all four neighbours are inside.
    const bool separate = ctx.ChainFlag == 0 && ctx.source != ctx.destination;
    Buffer<uint8_t> lumRows;
    if (filterFastPaths && separate && lumRows.Allocate(3 * static_cast<size_t>(w))) {
        // The read image is not written, so the luminance of rows y - 1, y, y + 1 is computed once per row.
        auto fill = [&](uint8_t* out, int32_t y) {
            const uint8_t* p = ctx.source + static_cast<size_t>(y) * static_cast<size_t>(stride);
            for (int32_t x = 0; x < w; ++x, p += 4)
                out[x] = static_cast<uint8_t>(Lum(p));
        };
        uint8_t* rows[3] = {lumRows.data, lumRows.data + w, lumRows.data + 2 * static_cast<size_t>(w)};
        fill(rows[0], 0);
        fill(rows[1], 1);
        for (int32_t y = 1; y < h - 1; ++y) {
            fill(rows[2], y + 1);
            const uint8_t *up = rows[0], *mid = rows[1], *down = rows[2];
            const uint8_t* c = ctx.source + Offset(1, y);
            for (int32_t x = 1; x < w - 1; ++x, c += 4) {
                const int32_t v = mid[x];
                const int32_t u[4] = {mid[x - 1], mid[x + 1], up[x], down[x]};
                // Most pixels decide nothing: test the four steps before anything else.
                if (std::max({v - u[0], u[0] - v, v - u[1], u[1] - v, v - u[2], u[2] - v, v - u[3], u[3] - v}) <= t)
                    continue;
                const uint8_t* nb[4] = {c - 4, c + 4, c - stride, c + stride};
                AdaptivePixel(x, y, c, nb, v, u, t);
            }
            std::swap(rows[0], rows[1]);
            std::swap(rows[1], rows[2]);
        }
        return;
    }
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            const uint8_t* c = ReadBase() + Offset(x, y);
            const uint8_t* nb[4] = {c - 4, c + 4, c - stride, c + stride}; // left, right, up, down
            const int32_t u[4] = {Lum(nb[0]), Lum(nb[1]), Lum(nb[2]), Lum(nb[3])};
            AdaptivePixel(x, y, c, nb, Lum(c), u, t);
        }
}

void DetailBlur()
{
    const double threshold = ctx.P1 * 255;
    for (int32_t y = 1; y < ctx.height - 1; ++y)
        for (int32_t x = 1; x < ctx.width - 1; ++x) {
            // Rows 1 .. H-2, columns 1 .. W-2: the 3 x 3 block lies inside.
            const uint8_t* c = ReadAt(x, y);
            const int32_t v = Lum(c);
            const int32_t m = LumMean3x3At(c, ctx.rowStride);
            if (std::abs(v - m) > threshold) {
                int32_t mean[4];
                RGBAMean3x3At(c, ctx.rowStride, mean);
                PutRGBAAt(WriteAt(x, y), mean[0], mean[1], mean[2], mean[3]);
            }
        }
}

// Channels 0-2 become 255 where the mean of the read pixel's colour is at least P1 x 255, else 0.
void Threshold()
{
    const double level = ctx.P1 * 255;
    for (int32_t y = 0; y < ctx.height; ++y) {
        const uint8_t* in = ReadBase() + Offset(0, y);
        uint8_t* out = WriteAt(0, y);
        for (int32_t x = 0; x < ctx.width; ++x, in += 4, out += 4) {
            const uint8_t value = Lum(in) >= level ? 255 : 0;
            out[0] = out[1] = out[2] = value;
        }
    }
}

void LineArtCleaner()
{
    Threshold();
    // Commit the thresholded image to the current layer, then make it the source as well.
    if (const engine::Layer* layer = engine::CurrentWithPixels()) {
        // Decision: the loaded rectangle is the layer's extent limited to this image, so a layer or an
        // image of another size never makes the load read outside the image.
        engine::LoadRGBA32Layer(ctx.destination, ctx.width * 4, engine::currentLayerIndex, 0, 0,
                                std::min(layer->width, ctx.width), std::min(layer->height, ctx.height), 1);
    }
    if (ctx.source != ctx.destination)
        std::memcpy(ctx.source, ctx.destination, static_cast<size_t>(ctx.rowStride) * static_cast<size_t>(ctx.height));
    const double dark = ctx.P1 * 255, lift = ctx.P2 * 255;
    for (int32_t y = 1; y < ctx.height - 1; ++y)
        for (int32_t x = 1; x < ctx.width - 1; ++x) {
            const uint8_t* c = ReadAt(x, y);
            const int32_t v = Lum(c);
            if (v < dark && LumMean3x3At(c, ctx.rowStride) - lift > v) {
                uint8_t* p = WriteAt(x, y);
                p[0] = p[1] = p[2] = 255;
            }
        }
}

using FilterBody = void (*)();
constexpr FilterBody kFilterBodies[kFilterCount] = {
    AntiAlias,       AdaptiveBlur,      LineArtCleaner,   Threshold,       FilterAdjustLab,
    DetailBlur,      ValueBlur,         NoiseReduction,   NoiseReductionRGB, FilterHyperContrast,
    FilterBasRelief, FilterGrayscale,   FilterInvert,     FilterVignette,  FilterChannel,
    FilterReflection, FilterFader,      FilterBorderize,  FilterClamp,     FilterMaskDetail};

int32_t RunFilter(uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const char* name,
                  int32_t chain, const int32_t a[6], int32_t i1, int32_t i2, const int32_t f[6], int32_t r, int32_t g,
                  int32_t b)
{
    if (!source || !destination)
        return 0;
    // Decision: a negative size is treated like a missing image (nothing to run on).
    if (width < 0 || height < 0)
        return 0;
    ctx.destination = destination;
    ctx.source = source;
    ctx.width = width;
    ctx.height = height;
    ctx.rowStride = width * 4;
    ctx.P1 = a[0] * 0.001, ctx.P2 = a[1] * 0.001, ctx.P3 = a[2] * 0.001;
    ctx.P4 = a[3] * 0.001, ctx.P5 = a[4] * 0.001, ctx.P6 = a[5] * 0.001;
    ctx.I1 = i1;
    ctx.I2 = i2;
    ctx.F1 = static_cast<uint8_t>(f[0]), ctx.F2 = static_cast<uint8_t>(f[1]), ctx.F3 = static_cast<uint8_t>(f[2]);
    ctx.F4 = static_cast<uint8_t>(f[3]), ctx.F5 = static_cast<uint8_t>(f[4]), ctx.F6 = static_cast<uint8_t>(f[5]);
    ctx.C1 = r * kInv255, ctx.C2 = g * kInv255, ctx.C3 = b * kInv255;
    ctx.ChainFlag = static_cast<uint8_t>(chain);
    if (ctx.ChainFlag == 0 && source != destination)
        std::memcpy(destination, source, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Decision: a run that reached the name matching returns 1 (a null name matches nothing).
    if (!name)
        return 1;
    // Every name is compared, NUL included; the names are distinct, so at most one runs.
    FilterBody matched = nullptr;
    for (int32_t i = 0; i < kFilterCount; ++i)
        if (std::strcmp(name, kFilterNames[i]) == 0)
            matched = kFilterBodies[i];
    if (matched)
        matched();
    return 1;
}

} // namespace

const char* const kFilterNames[kFilterCount] = {
    "Anti Alias",     "Adaptive Blur",       "Line Art Cleaner", "Basic Threshold", "Adjust Lab",
    "Detail Blur",    "Value Blur",          "Noise Reduction",  "Noise Reduction RGB", "Hyper Contrast",
    "Bas Relief",     "Grayscale",           "Invert",           "Vignette",        "Channel",
    "Reflection",     "Fader",               "Borderize",        "Clamp",           "Mask Detail"};

int32_t ApplyNamedFilter(const char* name, int32_t chain, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                         int32_t a6, int32_t i1, int32_t i2, int32_t f1, int32_t f2, int32_t f3, int32_t f4,
                         int32_t f5, int32_t f6, int32_t r, int32_t g, int32_t b)
{
    const int32_t a[6] = {a1, a2, a3, a4, a5, a6};
    const int32_t f[6] = {f1, f2, f3, f4, f5, f6};
    return RunFilter(CanvasSized(IPLSrcBuffer32, 4), CanvasSized(IPLDstBuffer32, 4), engine::canvasWidth,
                     engine::canvasHeight, name, chain, a, i1, i2, f, r, g, b);
}

int32_t ApplyNamedFilterTo(uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const char* name,
                           int32_t chain, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                           int32_t i1, int32_t i2, int32_t f1, int32_t f2, int32_t f3, int32_t f4, int32_t f5,
                           int32_t f6, int32_t r, int32_t g, int32_t b)
{
    const int32_t a[6] = {a1, a2, a3, a4, a5, a6};
    const int32_t f[6] = {f1, f2, f3, f4, f5, f6};
    return RunFilter(source, destination, width, height, name, chain, a, i1, i2, f, r, g, b);
}

namespace kernels {

void PutHSL(int32_t x, int32_t y, double h, double s, double l) noexcept
{
    if (Inside(x, y))
        PutHSLAt(WriteAt(x, y), h, s, l);
}

void PutHSLAt(uint8_t* p, double h, double s, double l) noexcept
{
    h = h < 0 ? 0 : h > 359 ? 359 : h;
    s = s < 0 ? 0 : s > 1 ? 1 : s;
    l = l < 0 ? 0 : l > 1 ? 1 : l;
    int32_t r, g, b;
    HSLToRGB(h, s, l, r, g, b);
    p[0] = ClampByte(r), p[1] = ClampByte(g), p[2] = ClampByte(b);
}

void PutLab(int32_t x, int32_t y, double l, double a, double bb) noexcept
{
    if (!Inside(x, y))
        return;
    int32_t r, g, b;
    LabToRGB(l, a, bb, r, g, b);
    uint8_t* p = WriteAt(x, y);
    p[0] = ClampByte(r), p[1] = ClampByte(g), p[2] = ClampByte(b);
}

} // namespace kernels

} // namespace tav::imaging
