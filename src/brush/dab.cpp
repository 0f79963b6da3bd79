// Dab rendering: placement, coverage, colour, the mix modes and the write-back of one dab.
#include "brush/dab.h"

#include <cmath>

#include "brush/brush_state.h"
#include "brush/dab_internal.h"
#include "brush/dab_modes.h"
#include "brush/paint_layer.h"
#include "brush/texture.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "mask/mask.h"
#include "undo/undo.h"

namespace tav::brush {

bool dabFastPaths = true;
bool dabSimd = true;

namespace detail {

int32_t PatternCursor::Next() noexcept
{
    const int32_t v = data[pos];
    if (++pos >= length)
        pos = 0;
    return v;
}

void PatternCursor::StartRow(bool firstRow, int32_t scaleCount, int32_t areaSize) noexcept
{
    if (!on)
        return;
    // A row reads at most scaleCount bytes; restart at a random byte when they might run past the end.
    if (firstRow || pos + scaleCount >= length - 1)
        pos = NextRandom() % areaSize;
    // Decision: an array built for a smaller brush area than the current one wraps instead of
    // being read past its end.
    if (pos >= length)
        pos %= length;
}

namespace {

// e = ((range with its lowest bit cleared) - 2 (u mod range)) x 128.
inline int64_t ColourOffset(int32_t range, int32_t u) noexcept
{
    return (static_cast<int64_t>(range & ~1) - 2 * static_cast<int64_t>(u % range)) * 128;
}

// f = (128 - (range >> 1) + (w mod range)) / 256; above 0.5 pulls towards white by k = (f - 0.5) x 2,
// otherwise towards black by k = (0.5 - f) x 2.
inline double LightnessFactor(int32_t range, int32_t w) noexcept
{
    return static_cast<double>(128 - (range >> 1) + (w % range)) / 256.0;
}

inline int64_t Lighten(int64_t v, double f) noexcept
{
    double r;
    if (f > 0.5) {
        const double k = (f - 0.5) * 2.0;
        r = static_cast<double>(65535 - v) * k + static_cast<double>(v);
    } else {
        const double k = (0.5 - f) * 2.0;
        r = static_cast<double>(v) - static_cast<double>(v) * k;
    }
    // Decision: ranges above 256 can push the value outside 16 bits; it is clamped.
    if (r <= 0.0)
        return 0;
    if (r >= 65535.0)
        return 65535;
    return static_cast<int64_t>(r);
}

// Per-dab colour offset d = (colorVary / 2 - draw mod colorVary) x 256.
inline int64_t DabColourOffset(int32_t range) noexcept
{
    return (static_cast<int64_t>(range / 2) - NextRandom() % range) * 256;
}

} // namespace

// Step 3: picks a new grit variant when the countdown has run out.
void PickGritVariant() noexcept
{
    BrushState& st = brushState;
    if (st.gritCellSize == 0 || st.drawingLength >= 1)
        return;
    const int32_t area = engine::brushAreaSize;
    const size_t need = static_cast<size_t>(area > 0 ? area : 0) + 25;
    // Decision: without allocated variants (no canvas) no variant is picked.
    if (area <= 0)
        return;
    for (const auto& variant : gritVariants)
        if (!variant || variant.count < need * need)
            return;
    int32_t v;
    do {
        v = NextRandom() % kGritVariants;
    } while (gritVariants[v].data == st.currentGrit);
    const int32_t rowOffset = NextRandom() % 25;
    const int32_t columnOffset = NextRandom() % 25;
    st.currentGrit = gritVariants[v].data + static_cast<size_t>(rowOffset) * static_cast<size_t>(area) +
                     static_cast<size_t>(columnOffset);
    st.drawingLength = st.gritLength;
}

// The grit plane usable for sample positions 0..area-1 in both directions, or null.
const uint8_t* UsableGrit() noexcept
{
    const uint8_t* grit = brushState.currentGrit;
    const int32_t area = engine::brushAreaSize;
    if (!grit || area <= 0)
        return nullptr;
    const size_t last = static_cast<size_t>(area) * static_cast<size_t>(area); // furthest index + 1
    for (const auto& variant : gritVariants) {
        if (!variant || grit < variant.data || grit >= variant.data + variant.count)
            continue;
        const size_t offset = static_cast<size_t>(grit - variant.data);
        return offset + last <= variant.count ? grit : nullptr;
    }
    return nullptr;
}

// Step 4: placement and clipping; widens the change rectangles.
Placement Place(int32_t x, int32_t y, bool widenPaintLayer) noexcept
{
    const BrushState& st = brushState;
    Placement p;
    // Decision: scaleCount is limited to the 1000 entries of the scale table.
    p.count = st.scaleCount < 0 ? 0 : st.scaleCount > kScaleTableSize ? kScaleTableSize : st.scaleCount;
    const int32_t h = p.count / 2;
    int64_t x0 = static_cast<int64_t>(x) - h, y0 = static_cast<int64_t>(y) - h;
    int64_t x1 = x0 + p.count, y1 = y0 + p.count;
    if (x0 < 0) {
        // A dab wholly left of the canvas has no columns; its offset would index past the table.
        p.sx = -x0 < p.count ? st.scaleTable[-x0] : 0;
        x0 = 0;
    }
    if (y0 < 0) {
        p.k0 = static_cast<int32_t>(-y0 < p.count ? -y0 : p.count);
        y0 = 0;
    }
    if (x1 > engine::canvasWidth) x1 = engine::canvasWidth;
    if (y1 > engine::canvasHeight) y1 = engine::canvasHeight;
    // Coordinates near the int32 limits cannot reach the canvas; keep them in int32 range.
    auto narrow = [](int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    p.x0 = narrow(x0);
    p.y0 = narrow(y0);
    p.x1 = narrow(x1);
    p.y1 = narrow(y1);
    undo::WidenUndoDirty(p.x0, p.y0, p.x1, p.y1);
    if (widenPaintLayer) {
        engine::Layer& pl = paintLayer;
        if (p.x0 < pl.dirtyLeft) pl.dirtyLeft = p.x0;
        if (p.y0 < pl.dirtyTop) pl.dirtyTop = p.y0;
        if (p.x1 > pl.dirtyRight) pl.dirtyRight = p.x1;
        if (p.y1 > pl.dirtyBottom) pl.dirtyBottom = p.y1;
    }
    return p;
}

// Coverage steps 7-10 for the sample (col, row) at canvas (X, Y); 0 = skip the pixel. The mask
// factor applies when ds.mask is set (ordinary dabs under an active mask, never the mask dab).
inline int64_t Coverage(const DabSetup& ds, int32_t X, int32_t Y, int32_t col, int32_t row) noexcept
{
    const size_t sample = static_cast<size_t>(row) * static_cast<size_t>(ds.area) + static_cast<size_t>(col);
    if (ds.grit && ds.grit[sample] > ds.density)
        return 0;
    int64_t v = ds.shape[sample];
    if (ds.scaleAlpha)
        v = (v * ds.alphaScale) >> 7;
    // Decision: an opacity scale outside 0..128 (fields set past their setter) is held to 16 bits.
    v = Clamp16(v);
    const size_t canvasIndex = static_cast<size_t>(Y) * static_cast<size_t>(engine::canvasWidth) + static_cast<size_t>(X);
    if (ds.texture) {
        const int64_t t = ds.texture[canvasIndex];
        if (t < 255)
            v = (t * v) >> 8;
    }
    if (ds.mask) {
        const int64_t m = ds.mask[canvasIndex];
        if (m < 65535)
            v = (m * v) >> 16;
    }
    if ((v & 0xFFFF) == 0)
        return 0;
    if (ds.solid)
        v = 65535;
    return v;
}

// Step 6: the sample position of dab column j (canvas column offset) in shape row sr; false = outside
// the brush area.
inline bool SamplePosition(const DabSetup& ds, int32_t tableColumn, int32_t sr, int32_t& col, int32_t& row) noexcept
{
    // In 64 bits: table entries and sizes set past their setters must not overflow.
    int64_t c64 = static_cast<int64_t>(ds.sx) + tableColumn;
    int64_t r64 = sr;
    if (ds.rotate) {
        const int64_t c = ds.size / 2;
        const int64_t dx = static_cast<int64_t>(tableColumn) - c + ds.sx;
        const int64_t dy = static_cast<int64_t>(sr) - c;
        // rx = trunc(dx cos - dy sin) + c, ry = trunc(dx sin + dy cos) + c in double, from the sine and
        // cosine as stored (single precision). A single-precision turn would round e.g. 33 - 1.3e-6 up to
        // 33 at a quarter turn and sample the neighbouring column.
        const double cosine = ds.cosine, sine = ds.sine;
        const double fx = static_cast<double>(dx) * cosine - static_cast<double>(dy) * sine;
        const double fy = static_cast<double>(dx) * sine + static_cast<double>(dy) * cosine;
        if (std::isfinite(fx) && std::isfinite(fy) && std::fabs(fx) < 1e9 && std::fabs(fy) < 1e9) {
            const int64_t rx = static_cast<int64_t>(fx) + c;
            const int64_t ry = static_cast<int64_t>(fy) + c;
            if (rx >= 0 && rx < ds.size && ry >= 0 && ry < ds.size) {
                c64 = rx;
                r64 = ry;
            }
        }
    }
    // Decision: a scale table or rotation that samples outside the brush area paints nothing there.
    if (c64 < 0 || c64 >= ds.area || r64 < 0 || r64 >= ds.area)
        return false;
    col = static_cast<int32_t>(c64);
    row = static_cast<int32_t>(r64);
    return true;
}

// Steps 11-14 for one pixel of an ordinary dab with coverage v.
void PaintPixel(DabSetup& ds, int32_t X, int32_t Y, int32_t col, int32_t row, int64_t v) noexcept
{
    const BrushState& st = brushState;
    int64_t s[4];
    uint16_t* bp = nullptr;
    if (!ds.blend) {
        for (int c = 0; c < 4; ++c)
            s[c] = ds.colour[c];
        if (ds.pixColour.on) {
            const int64_t e = ColourOffset(ds.pixColour.range, ds.pixColour.Next());
            for (int c = 0; c < 4; ++c)
                s[c] = Clamp16(ds.colour[c] + e);
        }
    } else {
        bp = ds.blendBuffer + static_cast<size_t>(row) * static_cast<size_t>(ds.blendStride) + static_cast<size_t>(col) * 4;
        for (int c = 0; c < 4; ++c)
            s[c] = bp[c];
        if (st.imageBrushMode && s[3] < 65535) {
            v = (v * s[3]) >> 16;
            if (v < 1)
                v = 1;
            s[3] = 65535;
        }
        if (ds.pixColour.on) {
            const int64_t e = ColourOffset(ds.pixColour.range, ds.pixColour.Next());
            for (int c = 0; c < 3; ++c)
                s[c] = Clamp16(s[c] + e);
        }
    }
    if (ds.pixLum.on) {
        const double f = LightnessFactor(ds.pixLum.range, ds.pixLum.Next());
        for (int c = 0; c < 3; ++c)
            s[c] = Lighten(s[c], f);
    }
    if (ds.blend && st.blendPrimaryColorStrength != 0) {
        for (int c = 0; c < 4; ++c)
            s[c] = Clamp16((static_cast<int64_t>(st.blendPrimaryInverse) * s[c] +
                            static_cast<int64_t>(st.blendPrimaryColorStrength) * ds.colour[c]) >> 8);
    }

    uint16_t* px = ds.target + static_cast<size_t>(Y) * static_cast<size_t>(engine::rowStride) + static_cast<size_t>(X) * 4;
    const int64_t d[3] = {px[0], px[1], px[2]};
    const int64_t dA = px[3];
    int64_t out[3] = {d[0], d[1], d[2]};
    int64_t e[3] = {d[0], d[1], d[2]};
    int64_t alpha;
    const int32_t mode = st.mixMode;
    if (mode < 34) {
        if (dA == 0) {
            for (int c = 0; c < 3; ++c)
                out[c] = s[c], e[c] = 0;
            alpha = (v * s[3]) >> 16;
        } else if (ds.blend && mode == 32) {
            const int64_t i = 65536 - v;
            alpha = (((i * dA) >> 8) + ((v * s[3]) >> 8)) >> 8;
            if (s[3] != 0)
                for (int c = 0; c < 3; ++c)
                    out[c] = (((i * d[c]) >> 8) + ((v * s[c]) >> 8)) >> 8;
        } else if (!ds.erase) {
            const int64_t q = (v * s[3]) / 65535;
            if (mode == 32) {
                alpha = ((65535 - dA) * q) / 65535 + dA;
                for (int c = 0; c < 3; ++c)
                    out[c] = NormalChannelReference(static_cast<uint32_t>(d[c]), static_cast<uint32_t>(dA),
                                                    static_cast<uint32_t>(q), static_cast<uint32_t>(s[c]),
                                                    static_cast<uint32_t>(alpha));
            } else {
                // Multiply: s' = q s >> 16, d' = d dA >> 16,
                // c' = ((65535 - q) d' / 65535 + (65535 - dA) s' / 65535 + d' s' / 65535) x 65535 / A'.
                alpha = (q * (65535 - dA)) / 65535 + dA;
                for (int c = 0; c < 3; ++c) {
                    const int64_t sp = (q * s[c]) >> 16;
                    const int64_t dp = (d[c] * dA) >> 16;
                    const int64_t sum = (65535 - q) * dp / 65535 + (65535 - dA) * sp / 65535 + dp * sp / 65535;
                    out[c] = Clamp16(sum * 65535 / alpha);
                }
            }
        } else {
            alpha = ((65535 - v) * dA) >> 16;
        }
    } else {
        int64_t b[3] = {d[0], d[1], d[2]};
        if (dA == 0) {
            for (int c = 0; c < 3; ++c)
                b[c] = s[c];
        } else if (dA < 65535) {
            // A partly transparent destination is pulled towards the source colour.
            int64_t w = 3 * (((65535 - dA) * v) >> 16);
            if (w > 65535)
                w = 65535;
            for (int c = 0; c < 3; ++c)
                b[c] = ((((65535 - w) * d[c]) >> 8) + ((w * s[c]) >> 8)) >> 8;
        }
        if (ds.erase)
            s[3] = 0;
        alpha = s[3];
        const int64_t lum = (s[0] + s[1] + s[2]) / 3;
        int64_t x[3];
        const ModeKind kind = EvaluateMode(mode, s, b, lum, st.colorBanks, st.mixShift, x);
        int64_t res[3];
        switch (kind) {
        case ModeKind::kMix:
            // mix(x) = ((mixInverse s >> 4) + (mixAmount x >> 4)) >> 4
            for (int c = 0; c < 3; ++c)
                res[c] = Clamp16((((static_cast<int64_t>(st.mixInverse) * s[c]) >> 4) +
                                  ((static_cast<int64_t>(st.mixAmount) * x[c]) >> 4)) >> 4);
            break;
        case ModeKind::kKeep:
            for (int c = 0; c < 3; ++c)
                res[c] = b[c];
            alpha = dA;
            break;
        case ModeKind::kRaw:
            for (int c = 0; c < 3; ++c)
                res[c] = x[c];
            break;
        case ModeKind::kGrey:
            for (int c = 0; c < 3; ++c)
                res[c] = b[c] = 32767;
            alpha = lum;
            break;
        case ModeKind::kUnknown:
        default:
            // Decision: a mode number the tables do not name leaves the destination pixel (and the
            // blend buffer) unchanged.
            return;
        }
        if (v < 65535) {
            for (int c = 0; c < 3; ++c) {
                const int64_t r = ((((res[c] * v) >> 8) + (((65536 - v) * b[c]) >> 8)) >> 8) + 1;
                res[c] = r < 65535 ? r : 65535;
            }
            alpha = (((alpha * v) >> 8) + (((65536 - v) * dA) >> 8)) >> 8;
        }
        for (int c = 0; c < 3; ++c)
            out[c] = res[c], e[c] = b[c];
    }

    if (ds.blend && st.blendRemix) {
        // The blend buffer picks up the destination: z = blendStrengthInverse.
        const int64_t z = st.blendStrengthInverse, k = st.blendStrength;
        if (s[3] == 0) {
            for (int c = 0; c < 3; ++c)
                bp[c] = static_cast<uint16_t>(Clamp16(e[c]));
            bp[3] = static_cast<uint16_t>(Clamp16((z * dA) >> 8));
        } else if (dA == 0) {
            for (int c = 0; c < 3; ++c)
                bp[c] = static_cast<uint16_t>(s[c]);
            bp[3] = static_cast<uint16_t>(Clamp16((k * s[3]) >> 8));
        } else {
            for (int c = 0; c < 3; ++c)
                bp[c] = static_cast<uint16_t>(Clamp16(((z * e[c] + k * s[c]) >> 8) + 1));
            bp[3] = static_cast<uint16_t>(Clamp16((z * dA + k * s[3]) >> 8));
        }
    }

    alpha = Clamp16(alpha);
    if (!ds.erase) {
        if (!st.colorLocked)
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<uint16_t>(Clamp16(out[c]));
        if (ds.alphaAllowed && (!st.blobLocked || (dA > 0x1FFF && alpha > 0x1FFF)))
            px[3] = static_cast<uint16_t>(ds.alphaLevel >= 1 ? ds.alphaLevel : alpha);
    } else if (!st.blobLocked) {
        px[3] = static_cast<uint16_t>(alpha);
    } else if (dA > 0x1FFF) {
        px[3] = static_cast<uint16_t>(alpha > 0x23FF ? alpha : 0x23FF);
    }
}

// Common per-dab setup of the buffers and flags; false when the brush area is missing.
bool PrepareBuffers(DabSetup& ds) noexcept
{
    const BrushState& st = brushState;
    ds.area = engine::brushAreaSize;
    if (ds.area <= 0)
        return false;
    const size_t areaPixels = static_cast<size_t>(ds.area) * static_cast<size_t>(ds.area);
    if (!dabShape || dabShape.count < areaPixels)
        return false;
    ds.shape = dabShape.data;
    ds.size = st.size;
    // Decision: a grit pointer that does not lie inside a variant with room for the brush area (none
    // picked yet, or left from another canvas) switches the grit test off rather than being read.
    ds.grit = st.gritCellSize != 0 ? UsableGrit() : nullptr;
    ds.density = st.density;
    ds.scaleAlpha = st.alphaPercent < 100;
    ds.alphaScale = st.alphaScale;
    ds.solid = st.solidBrushMode != 0;
    ds.texture = TextureIfPresent();
    ds.rotate = st.rotateBrushMode == 1;
    ds.sine = st.rotateSine;
    ds.cosine = st.rotateCosine;
    // Decision: without a blend buffer of the brush area's size the blend is treated as off.
    ds.blend = st.blendStrength != 0 && st.tempDisableBlend == 0 && blendBuffer &&
               blendBuffer.count >= areaPixels * 4 && engine::brushRowStride == ds.area * 4;
    ds.blendBuffer = blendBuffer.data;
    ds.blendStride = engine::brushRowStride;
    // Decision: the per-pixel variations are off while their pattern array does not exist.
    ds.pixColour = PatternCursor{};
    if (st.pixColorVary > 0 && pixColorPattern.data && pixColorPattern.length > 0) {
        ds.pixColour.on = true;
        ds.pixColour.data = pixColorPattern.data.data;
        ds.pixColour.length = pixColorPattern.length;
        ds.pixColour.range = st.pixColorVary;
    }
    ds.pixLum = PatternCursor{};
    if (st.pixLumVary > 0 && pixLumPattern.data && pixLumPattern.length > 0) {
        ds.pixLum.on = true;
        ds.pixLum.data = pixLumPattern.data.data;
        ds.pixLum.length = pixLumPattern.length;
        ds.pixLum.range = st.pixLumVary;
    }
    return true;
}

// The general pixel walk (steps 5-14) shared by both targets.
void WalkGeneral(DabSetup& ds, const Placement& p) noexcept
{
    const BrushState& st = brushState;
    int32_t k = p.k0;
    for (int32_t Y = p.y0; Y < p.y1; ++Y, ++k) {
        const int32_t sr = st.scaleTable[k];
        ds.pixColour.StartRow(Y == p.y0, p.count, ds.area);
        ds.pixLum.StartRow(Y == p.y0, p.count, ds.area);
        for (int32_t X = p.x0, j = 0; X < p.x1; ++X, ++j) {
            int32_t col, row;
            if (!SamplePosition(ds, st.scaleTable[j], sr, col, row))
                continue;
            const int64_t v = Coverage(ds, X, Y, col, row);
            if (v == 0)
                continue;
            PaintPixel(ds, X, Y, col, row, v);
        }
    }
}

} // namespace detail

using namespace detail;

void DrawDabGrit(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) noexcept
{
    BrushState& st = brushState;
    st.brushColor[0] = static_cast<uint16_t>(r & 0xFF00);
    st.brushColor[1] = static_cast<uint16_t>(g & 0xFF00);
    st.brushColor[2] = static_cast<uint16_t>(b & 0xFF00);
    st.brushColor[3] = 65535;
    if (st.maskMakerOn) {
        DrawDabGritMask(x, y);
        return;
    }

    DabSetup ds;
    // Target: the paint layer when it exists, else the current layer.
    const bool hasPaintLayer = paintLayer.pixels != nullptr;
    engine::Layer* target = hasPaintLayer ? &paintLayer : engine::CurrentWithPixels();
    // Decision: with neither a paint layer nor a current layer (or one that does not cover the canvas)
    // the dab paints nothing, draws nothing from the generator and widens nothing; the colour is still
    // stored and the one-dab flags are still cleared.
    if (target && engine::CoversCanvas(*target)) {
        ds.target = target->pixels;
        ds.alphaAllowed = hasPaintLayer || (target->lockAlpha == 0 && st.alphaLocked == 0 && engine::currentLayerIndex > 1);
        // Decision: a fixed alpha above 65535 is written as 65535.
        ds.alphaLevel = st.alphaLevel > 65535 ? 65535 : st.alphaLevel;

        // Step 2: the dab colour.
        if (st.colorVary >= 1) {
            const int64_t d = DabColourOffset(st.colorVary);
            for (int c = 0; c < 3; ++c)
                ds.colour[c] = Clamp16(st.brushColor[c] + d);
            ds.colour[3] = Clamp16(65535 + d);
        } else {
            for (int c = 0; c < 3; ++c)
                ds.colour[c] = st.brushColor[c];
            ds.colour[3] = 65535;
        }
        ds.erase = st.eraseModeOn != 0;
        if (ds.erase) {
            ds.colour[0] = ds.colour[1] = ds.colour[2] = 65535;
            ds.colour[3] = 0;
        }

        PickGritVariant();
        const Placement p = Place(x, y, hasPaintLayer);
        ds.sx = p.sx;
        const uint16_t* maskPlane = mask::MaskIfPresent();
        ds.mask = mask::maskActive && maskPlane ? maskPlane : nullptr;
        // Rows whose columns all lie off the canvas still restart the variation patterns (generator
        // draws), so the row loop runs whenever the dab has rows on the canvas.
        if (PrepareBuffers(ds) && p.y0 < p.y1) {
            if (!(p.x0 < p.x1 && dabFastPaths && WalkFast(ds, p)))
                WalkGeneral(ds, p);
        }
    }
    st.tempDisableBlend = 0;
    st.maskMakerOn = 0;
    st.eraseModeOn = 0;
}

void DrawDabGritMask(int32_t x, int32_t y) noexcept
{
    BrushState& st = brushState;
    // Step 1: the mask value of the brush colour; dark paints paintable, white protects.
    const int64_t lum = (static_cast<int64_t>(st.brushColor[0]) + st.brushColor[1] + st.brushColor[2]) / 3;
    // Decision: colours lighter than 0xFF00 give 0 rather than a negative mask value.
    int64_t m0 = lum < 256 ? 65535 : Clamp16(65280 - lum);
    if (st.colorVary >= 1)
        m0 = Clamp16(m0 + DabColourOffset(st.colorVary));
    if (st.eraseModeOn)
        m0 = 65535;

    PickGritVariant();
    const Placement p = Place(x, y, false);
    DabSetup ds;
    ds.sx = p.sx;
    uint16_t* plane = mask::MaskIfPresent();
    // As for ordinary dabs, rows without canvas columns still restart the patterns.
    if (plane && PrepareBuffers(ds) && p.y0 < p.y1) {
        const int64_t z = st.blendStrengthInverse, k = st.blendStrength;
        int32_t kr = p.k0;
        for (int32_t Y = p.y0; Y < p.y1; ++Y, ++kr) {
            const int32_t sr = st.scaleTable[kr];
            ds.pixColour.StartRow(Y == p.y0, p.count, ds.area);
            ds.pixLum.StartRow(Y == p.y0, p.count, ds.area);
            uint16_t* maskRow = plane + static_cast<size_t>(Y) * static_cast<size_t>(engine::canvasWidth);
            for (int32_t X = p.x0, j = 0; X < p.x1; ++X, ++j) {
                int32_t col, row;
                if (!SamplePosition(ds, st.scaleTable[j], sr, col, row))
                    continue;
                const int64_t v = Coverage(ds, X, Y, col, row);
                if (v == 0)
                    continue;
                // The blend buffer read as one 16-bit value per pixel, rows brushRowStride values apart.
                uint16_t* bv = ds.blend ? ds.blendBuffer + static_cast<size_t>(row) * static_cast<size_t>(ds.blendStride) + static_cast<size_t>(col)
                                        : nullptr;
                int64_t m = ds.blend ? *bv : m0;
                if (ds.pixColour.on)
                    m = Clamp16((ds.blend ? m : m0) + ColourOffset(ds.pixColour.range, ds.pixColour.Next()));
                if (ds.pixLum.on)
                    m = Lighten(m, LightnessFactor(ds.pixLum.range, ds.pixLum.Next()));
                if (ds.blend && st.blendPrimaryColorStrength != 0)
                    m = Clamp16((static_cast<int64_t>(st.blendPrimaryInverse) * m +
                                 static_cast<int64_t>(st.blendPrimaryColorStrength) * m0) >> 8);
                const int64_t o = maskRow[X];
                if (ds.blend && st.blendRemix)
                    *bv = static_cast<uint16_t>(Clamp16(((z * o + k * m) >> 8) + 1));
                maskRow[X] = static_cast<uint16_t>(Clamp16(((((65536 - v) * o) >> 8) + ((v * m) >> 8)) >> 8));
            }
        }
    }
    st.tempDisableBlend = 0;
}

} // namespace tav::brush
