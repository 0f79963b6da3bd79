// Fast row loops for the common dab: mode 32 painting without blend buffer, per-pixel variation,
// rotation, erase or locks. Same integer arithmetic as the general kernel; flags are template
// parameters decided once per dab, and the one variable division is done exactly in double.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "brush/brush_state.h"
#include "brush/dab.h"
#include "brush/dab_internal.h"
#include "engine/canvas.h"

namespace tav::brush::detail {

namespace {

// WalkFast rewrites the first width entries before each walk, with ds.sx already added in. The
// walks read it only in their non-contiguous form. It is shared by the whole file, so two dabs
// must not be drawn at the same time.
int32_t columnSample[kScaleTableSize]; // shape column of each dab column of the current dab

// Shape value of dab column j: through the column table, or contiguous from the row start.
template <bool Contiguous>
inline uint32_t ShapeAt(const uint16_t* shapeRow, int32_t j) noexcept
{
    if constexpr (Contiguous)
        return shapeRow[j];
    else
        return shapeRow[columnSample[j]];
}

// Relies on the checks WalkFast has made: no shape row or column is range-checked here. A flag
// that is false also means its plane may be null, so that pointer is never formed. OpaqueSource
// may be true only for a source alpha of 65535, because it drops that factor from q.
template <bool Grit, bool Texture, bool Mask, bool ScaleAlpha, bool AlphaWrite, bool OpaqueSource, bool Contiguous>
void WalkNormal(const DabSetup& ds, const Placement& p) noexcept
{
    const BrushState& st = brushState;
    const uint32_t s0 = static_cast<uint32_t>(ds.colour[0]);
    const uint32_t s1 = static_cast<uint32_t>(ds.colour[1]);
    const uint32_t s2 = static_cast<uint32_t>(ds.colour[2]);
    const uint32_t sA = static_cast<uint32_t>(ds.colour[3]);
    const uint32_t alphaScale = static_cast<uint32_t>(ds.alphaScale);
    const int32_t density = ds.density;
    const bool solid = ds.solid;
    const int32_t width = p.x1 - p.x0;
    const size_t canvasWidth = static_cast<size_t>(engine::canvasWidth);
    const int32_t ahead = PrefetchRows(width);
    // The first rows are prefetched here and the main loop then asks for row Y + ahead, so each
    // row is requested once, before it is painted.
    for (int32_t Y = p.y0; Y < p.y1 && Y < p.y0 + ahead; ++Y)
        PrefetchDabRow(ds, p, Y, engine::rowStride, engine::canvasWidth);
    int32_t k = p.k0;
    for (int32_t Y = p.y0; Y < p.y1; ++Y, ++k) {
        if (Y + ahead < p.y1)
            PrefetchDabRow(ds, p, Y + ahead, engine::rowStride, engine::canvasWidth);
        // The scale table turns dab row k into a shape row. With an area of 64 and a table entry
        // of 10, the row starts at element 640.
        const size_t rowBase = static_cast<size_t>(st.scaleTable[k]) * static_cast<size_t>(ds.area);
        // The contiguous form adds ds.sx to the row start, while the other form finds it inside
        // columnSample. Adding it in both places would shift the samples twice.
        const uint16_t* shapeRow = ds.shape + rowBase + (Contiguous ? static_cast<size_t>(ds.sx) : 0);
        const uint8_t* gritRow = Grit ? ds.grit + rowBase + (Contiguous ? static_cast<size_t>(ds.sx) : 0) : nullptr;
        // No work outside the row's non-zero run of the shape.
        int32_t first = 0, last = width;
        // A row of zeros ends with first equal to last, and the pixel loop does not run.
        while (first < last && ShapeAt<Contiguous>(shapeRow, first) == 0)
            ++first;
        while (last > first && ShapeAt<Contiguous>(shapeRow, last - 1) == 0)
            --last;
        const size_t canvasRow = static_cast<size_t>(Y) * canvasWidth + static_cast<size_t>(p.x0);
        const uint8_t* textureRow = Texture ? ds.texture + canvasRow : nullptr;
        const uint16_t* maskRow = Mask ? ds.mask + canvasRow : nullptr;
        // rowStride counts 16-bit elements, four to a pixel, and is separate from canvasWidth,
        // which steps the texture and mask planes.
        uint16_t* px = ds.target + static_cast<size_t>(Y) * static_cast<size_t>(engine::rowStride) +
                       static_cast<size_t>(p.x0) * 4 + static_cast<size_t>(first) * 4;
        // px advances in the loop header so that every continue below keeps it in step with j.
        for (int32_t j = first; j < last; ++j, px += 4) {
            uint32_t v = ShapeAt<Contiguous>(shapeRow, j);
            if (v == 0)
                continue;
            if constexpr (Grit) {
                const int32_t g = Contiguous ? gritRow[j] : gritRow[columnSample[j]];
                // Grit equal to the density still paints; only larger values drop the pixel.
                if (g > density)
                    continue;
            }
            // The scale is 0 to 128, where 128 leaves v unchanged and 64 halves it. WalkFast turns
            // away other values, so the product cannot wrap and v stays within 16 bits.
            if constexpr (ScaleAlpha)
                v = (v * alphaScale) >> 7;
            if constexpr (Texture) {
                const uint32_t t = textureRow[j];
                // 255 means untouched and has to bypass the shift: 255 x 65535 >> 8 is 65279,
                // which would thin a full dab.
                if (t < 255)
                    v = (t * v) >> 8;
            }
            if constexpr (Mask) {
                const uint32_t m = maskRow[j];
                // The same exemption for a full mask value, as 65535 x 65535 >> 16 would give
                // 65534 and full coverage would never reach the exact-colour branch below.
                if (m < 65535)
                    v = (m * v) >> 16;
            }
            // Scaling can truncate a small v to 0, for example 1 x 128 >> 8. This test must stay
            // ahead of the solid step, which would otherwise raise such a pixel to full coverage.
            if (v == 0)
                continue;
            if (solid)
                v = 65535;
            const uint32_t dA = px[3];
            // An empty pixel has no colour to mix with. Leaving here also keeps a zero out of the
            // division below, since A' would equal q, and q can truncate to 0.
            if (dA == 0) {
                px[0] = static_cast<uint16_t>(s0);
                px[1] = static_cast<uint16_t>(s1);
                px[2] = static_cast<uint16_t>(s2);
                if constexpr (AlphaWrite)
                    px[3] = static_cast<uint16_t>((v * sA) >> 16);
                continue;
            }
            // q = V sA / 65535 is V itself for an opaque source.
            const uint32_t q = OpaqueSource ? v : (v * sA) / 65535u;
            if (q == 65535u) {
                // Full coverage of an opaque source: exactly the source colour, A' = 65535.
                px[0] = static_cast<uint16_t>(s0);
                px[1] = static_cast<uint16_t>(s1);
                px[2] = static_cast<uint16_t>(s2);
                if constexpr (AlphaWrite)
                    px[3] = 65535;
                continue;
            }
            // A' lies between dA and 65535, so it is never 0 as a divisor. With dA = q = 32768 it
            // is 32767 x 32768 / 65535 + 32768 = 16383 + 32768 = 49151.
            const uint32_t alpha = ((65535u - dA) * q) / 65535u + dA;
            const uint32_t keep = 65535u - q;
            // The old colour is weighted by its alpha and shifted down before the multiplication
            // by keep, so each product fits in 32 bits. For d = 4660, dA = 65535, q = 32768 and s
            // = 65280 the terms are 2329 and 32640, in sum 34969.
            const uint32_t t0 = ((((px[0] * dA) >> 16) * keep) / 65535u) + ((q * s0) >> 16);
            const uint32_t t1 = ((((px[1] * dA) >> 16) * keep) / 65535u) + ((q * s1) >> 16);
            const uint32_t t2 = ((((px[2] * dA) >> 16) * keep) / 65535u) + ((q * s2) >> 16);
            uint32_t c0, c1, c2;
            if (alpha == 65535u) {
                // t x 65535 / 65535 = t (t stays below 2^16 + 1, so the product does not wrap).
                c0 = t0, c1 = t1, c2 = t2;
            } else {
                c0 = DivideExact(t0 * 65535u, alpha);
                c1 = DivideExact(t1 * 65535u, alpha);
                c2 = DivideExact(t2 * 65535u, alpha);
            }
            // The clamp precedes the narrowing because 65536 cast to 16 bits would become 0.
            px[0] = static_cast<uint16_t>(c0 < 65535u ? c0 : 65535u);
            px[1] = static_cast<uint16_t>(c1 < 65535u ? c1 : 65535u);
            px[2] = static_cast<uint16_t>(c2 < 65535u ? c2 : 65535u);
            // Without AlphaWrite the stored alpha stays as it was, yet A' is still needed above as
            // the divisor for the colours.
            if constexpr (AlphaWrite)
                px[3] = static_cast<uint16_t>(alpha);
        }
    }
}

// Mode 32 with the blend buffer as the source (no remix, variation, image-brush alpha or primary
// colour): i = 65536 - V, A' = (((i dA) >> 8) + ((V sA) >> 8)) >> 8 and
// c = (((i d) >> 8) + ((V s) >> 8)) >> 8 unless sA = 0; over dA = 0 the buffer's colour and V sA >> 16.
template <bool Grit, bool Texture, bool Mask, bool ScaleAlpha, bool AlphaWrite, bool Contiguous>
void WalkBlend(const DabSetup& ds, const Placement& p) noexcept
{
    const BrushState& st = brushState;
    const uint32_t alphaScale = static_cast<uint32_t>(ds.alphaScale);
    const int32_t density = ds.density;
    const bool solid = ds.solid;
    const int32_t width = p.x1 - p.x0;
    const size_t canvasWidth = static_cast<size_t>(engine::canvasWidth);
    const int32_t ahead = PrefetchRows(width);
    for (int32_t Y = p.y0; Y < p.y1 && Y < p.y0 + ahead; ++Y)
        PrefetchDabRow(ds, p, Y, engine::rowStride, engine::canvasWidth);
    int32_t k = p.k0;
    for (int32_t Y = p.y0; Y < p.y1; ++Y, ++k) {
        if (Y + ahead < p.y1)
            PrefetchDabRow(ds, p, Y + ahead, engine::rowStride, engine::canvasWidth);
        // One source row serves shape, grit and blend buffer, but the buffer has its own stride,
        // counted in 16-bit elements.
        const int32_t sr = st.scaleTable[k];
        const size_t rowBase = static_cast<size_t>(sr) * static_cast<size_t>(ds.area);
        const uint16_t* shapeRow = ds.shape + rowBase + (Contiguous ? static_cast<size_t>(ds.sx) : 0);
        const uint8_t* gritRow = Grit ? ds.grit + rowBase + (Contiguous ? static_cast<size_t>(ds.sx) : 0) : nullptr;
        const uint16_t* blendRow = ds.blendBuffer + static_cast<size_t>(sr) * static_cast<size_t>(ds.blendStride) +
                                   (Contiguous ? static_cast<size_t>(ds.sx) * 4 : 0);
        int32_t first = 0, last = width;
        while (first < last && ShapeAt<Contiguous>(shapeRow, first) == 0)
            ++first;
        while (last > first && ShapeAt<Contiguous>(shapeRow, last - 1) == 0)
            --last;
        const size_t canvasRow = static_cast<size_t>(Y) * canvasWidth + static_cast<size_t>(p.x0);
        const uint8_t* textureRow = Texture ? ds.texture + canvasRow : nullptr;
        const uint16_t* maskRow = Mask ? ds.mask + canvasRow : nullptr;
        uint16_t* px = ds.target + static_cast<size_t>(Y) * static_cast<size_t>(engine::rowStride) +
                       static_cast<size_t>(p.x0) * 4 + static_cast<size_t>(first) * 4;
        for (int32_t j = first; j < last; ++j, px += 4) {
            uint32_t v = ShapeAt<Contiguous>(shapeRow, j);
            if (v == 0)
                continue;
            if constexpr (Grit) {
                const int32_t g = Contiguous ? gritRow[j] : gritRow[columnSample[j]];
                if (g > density)
                    continue;
            }
            if constexpr (ScaleAlpha)
                v = (v * alphaScale) >> 7;
            if constexpr (Texture) {
                const uint32_t t = textureRow[j];
                if (t < 255)
                    v = (t * v) >> 8;
            }
            if constexpr (Mask) {
                const uint32_t m = maskRow[j];
                if (m < 65535)
                    v = (m * v) >> 16;
            }
            if (v == 0)
                continue;
            if (solid)
                v = 65535;
            // The source pixel comes from the same column as the shape sample, times four for the
            // channels, so colour and source alpha can change from pixel to pixel.
            const uint16_t* s = blendRow + static_cast<size_t>(Contiguous ? j : columnSample[j]) * 4;
            const uint32_t sA = s[3];
            const uint32_t dA = px[3];
            uint32_t alpha;
            if (dA == 0) {
                px[0] = s[0];
                px[1] = s[1];
                px[2] = s[2];
                alpha = (v * sA) >> 16;
            } else {
                // v is 1 to 65535 here, so i is too, and the two weights add up to 65536. The
                // results therefore fit in 16 bits without a clamp. At v = 32768, a channel of
                // 1000 under a source of 3000 becomes (128000 + 384000) >> 8 = 2000.
                const uint32_t i = 65536u - v;
                alpha = (((i * dA) >> 8) + ((v * sA) >> 8)) >> 8;
                // A fully transparent source pixel keeps the old colour but still lowers the
                // alpha: v = 32768 over dA = 65535 leaves 32767. In WalkNormal the alpha never
                // falls.
                if (sA != 0) {
                    px[0] = static_cast<uint16_t>((((i * px[0]) >> 8) + ((v * s[0]) >> 8)) >> 8);
                    px[1] = static_cast<uint16_t>((((i * px[1]) >> 8) + ((v * s[1]) >> 8)) >> 8);
                    px[2] = static_cast<uint16_t>((((i * px[2]) >> 8) + ((v * s[2]) >> 8)) >> 8);
                }
            }
            if constexpr (AlphaWrite)
                px[3] = static_cast<uint16_t>(alpha);
        }
    }
}

using WalkFn = void (*)(const DabSetup&, const Placement&);

// The bit order here must match the flags built in WalkFast. Bits 0 to 5 must also agree with the
// table in dab_avx2.cpp, which receives the same value without bit 6.
template <int Flags>
constexpr WalkFn Pick()
{
    return &WalkNormal<(Flags & 1) != 0, (Flags & 2) != 0, (Flags & 4) != 0, (Flags & 8) != 0, (Flags & 16) != 0,
                       (Flags & 32) != 0, (Flags & 64) != 0>;
}

template <int... I>
constexpr auto MakeTable(std::integer_sequence<int, I...>)
{
    return std::array<WalkFn, sizeof...(I)>{Pick<I>()...};
}

// Bit 5 means contiguous here, not opaque source: the source alpha is read per pixel, so it cannot
// be a template parameter.
template <int Flags>
constexpr WalkFn PickBlend()
{
    return &WalkBlend<(Flags & 1) != 0, (Flags & 2) != 0, (Flags & 4) != 0, (Flags & 8) != 0, (Flags & 16) != 0,
                      (Flags & 32) != 0>;
}

template <int... I>
constexpr auto MakeBlendTable(std::integer_sequence<int, I...>)
{
    return std::array<WalkFn, sizeof...(I)>{PickBlend<I>()...};
}

} // namespace

// Returns false before any pixel is touched when the dab needs the general kernel, so the caller
// can still draw it whole. True means the dab has been painted.
bool WalkFast(DabSetup& ds, const Placement& p) noexcept
{
    const BrushState& st = brushState;
    if (ds.pixColour.on || ds.pixLum.on || ds.rotate || ds.erase || st.mixMode != 32 || st.colorLocked ||
        st.blobLocked || ds.alphaLevel >= 1)
        return false;
    if (ds.blend && (st.blendRemix || st.imageBrushMode || st.blendPrimaryColorStrength != 0))
        return false;
    // The walks cast the scale to unsigned, so a negative one would turn into a huge factor.
    if (ds.scaleAlpha && (ds.alphaScale < 0 || ds.alphaScale > 128))
        return false;
    // Every sample must lie inside the brush area; otherwise the general kernel skips the strays.
    const int32_t width = p.x1 - p.x0;
    bool contiguous = true;
    for (int32_t j = 0; j < width; ++j) {
        // The sum is taken in 64 bits so that it cannot overflow before the range test.
        const int64_t col = static_cast<int64_t>(ds.sx) + st.scaleTable[j];
        if (col < 0 || col >= ds.area)
            return false;
        columnSample[j] = static_cast<int32_t>(col);
        // Stays true only while scaleTable[j] equals j for every column, as with ds.sx = 3 giving
        // columns 3, 4, 5. One repeated or skipped column sends the dab through columnSample.
        contiguous = contiguous && col == static_cast<int64_t>(ds.sx) + j;
    }
    // Columns use the table from entry 0, rows from p.k0. Rows need only be in range, not
    // consecutive, because each walk looks up its row start afresh.
    for (int32_t k = p.k0, n = p.k0 + (p.y1 - p.y0); k < n; ++k)
        if (st.scaleTable[k] < 0 || st.scaleTable[k] >= ds.area)
            return false;
    // Blend dabs are settled here with the scalar loops, whatever dabSimd says.
    if (ds.blend) {
        static constexpr auto blendTable = MakeBlendTable(std::make_integer_sequence<int, 64>{});
        const int blendFlags = (ds.grit ? 1 : 0) | (ds.texture ? 2 : 0) | (ds.mask ? 4 : 0) | (ds.scaleAlpha ? 8 : 0) |
                               (ds.alphaAllowed ? 16 : 0) | (contiguous ? 32 : 0);
        blendTable[blendFlags](ds, p);
        return true;
    }
    static constexpr auto table = MakeTable(std::make_integer_sequence<int, 128>{});
    // Grit, mask, alpha writing, an opaque source and contiguous columns together give 1 + 4 + 16
    // + 32 + 64 = 117.
    const int flags = (ds.grit ? 1 : 0) | (ds.texture ? 2 : 0) | (ds.mask ? 4 : 0) | (ds.scaleAlpha ? 8 : 0) |
                      (ds.alphaAllowed ? 16 : 0) | (ds.colour[3] == 65535 ? 32 : 0) | (contiguous ? 64 : 0);
    // The AVX2 loop loads eight neighbouring shape values at once and so needs contiguous columns.
    // That makes bit 6 redundant, and the mask removes it for the table of 64 entries.
    if (dabSimd && contiguous && Avx2Available())
        WalkNormalAvx2(ds, p, flags & 63);
    else
        table[flags](ds, p);
    return true;
}

} // namespace tav::brush::detail
