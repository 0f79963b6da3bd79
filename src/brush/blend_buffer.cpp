#include "brush/blend_buffer.h"

#include <cstring>

#include "brush/brush_state.h"
#include "brush/dab_modes.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "mask/mask.h"
#include "undo/undo.h"

namespace tav::brush {

namespace {

constexpr int64_t kColourCap = 0xFF00;

inline uint16_t CapColour(int64_t v) noexcept
{
    return static_cast<uint16_t>(v < 0 ? 0 : v > kColourCap ? kColourCap : v);
}

// The blend buffer if it holds brushAreaSize^2 RGBA64 pixels with the expected row pitch, else null.
uint16_t* UsableBuffer() noexcept
{
    const int32_t area = engine::brushAreaSize;
    if (area <= 0 || !blendBuffer || engine::brushRowStride != area * 4)
        return nullptr;
    const size_t pixels = static_cast<size_t>(area) * static_cast<size_t>(area);
    return blendBuffer.count >= pixels * 4 ? blendBuffer.data : nullptr;
}

// Side of the used square. Decision: limited to the brush area so that a larger size cannot address
// past the buffer.
int32_t UsedSide() noexcept
{
    const int32_t size = brushState.size;
    return size < 0 ? 0 : size > engine::brushAreaSize ? engine::brushAreaSize : size;
}

// The dab area of the dab centred at (x, y): canvas columns left..right and rows top..bottom (inclusive);
// canvas (X, Y) pairs with buffer (X - left + columnOffset, Y - top + rowOffset).
struct Area {
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    int32_t columnOffset = 0, rowOffset = 0;
    bool clipped = false;
    bool Empty() const noexcept { return left > right || top > bottom; }
};

Area DabArea(int32_t x, int32_t y, int32_t side) noexcept
{
    Area a;
    const int64_t h = side / 2;
    int64_t left = static_cast<int64_t>(x) - h, top = static_cast<int64_t>(y) - h;
    int64_t right = left + side - 1, bottom = top + side - 1;
    if (right > engine::canvasWidth - 1) {
        right = engine::canvasWidth - 1;
        a.clipped = true;
    }
    if (bottom > engine::canvasHeight - 1) {
        bottom = engine::canvasHeight - 1;
        a.clipped = true;
    }
    int64_t columnOffset = 0, rowOffset = 0;
    if (left < 0) {
        columnOffset = -left;
        left = 0;
        a.clipped = true;
    }
    if (top < 0) {
        rowOffset = -top;
        top = 0;
        a.clipped = true;
    }
    // An area wholly off the canvas stays empty; offsets then never index the buffer.
    if (left > right || top > bottom || columnOffset >= side || rowOffset >= side)
        return Area{0, 0, -1, -1, 0, 0, a.clipped};
    a.left = static_cast<int32_t>(left);
    a.top = static_cast<int32_t>(top);
    a.right = static_cast<int32_t>(right);
    a.bottom = static_cast<int32_t>(bottom);
    a.columnOffset = static_cast<int32_t>(columnOffset);
    a.rowOffset = static_cast<int32_t>(rowOffset);
    return a;
}

// Source alpha under the mask: a = trunc(m' / 65535 x A) with m' = (m x 65535) >> 16 for m < 65535.
inline int64_t MaskedAlpha(int64_t alpha, const uint16_t* mask, size_t index) noexcept
{
    if (!mask)
        return alpha;
    const int64_t m = mask[index];
    if (m >= 65535)
        return alpha;
    const int64_t mp = (m * 65535) >> 16;
    return static_cast<int64_t>(static_cast<double>(mp) / 65535.0 * static_cast<double>(alpha));
}

const uint16_t* ActiveMask() noexcept { return mask::maskActive ? mask::MaskIfPresent() : nullptr; }

// Visits every canvas pixel of the area with its plane index and buffer pixel index.
template <class Fn>
void ForEachAreaPixel(const Area& a, Fn&& fn) noexcept
{
    const size_t width = static_cast<size_t>(engine::canvasWidth);
    const size_t stride = static_cast<size_t>(engine::brushRowStride);
    for (int32_t Y = a.top; Y <= a.bottom; ++Y) {
        const size_t bufferRow = static_cast<size_t>(Y - a.top + a.rowOffset) * stride;
        for (int32_t X = a.left; X <= a.right; ++X) {
            const size_t canvasIndex = static_cast<size_t>(Y) * width + static_cast<size_t>(X);
            const size_t bufferColumn = static_cast<size_t>(X - a.left + a.columnOffset);
            fn(canvasIndex, bufferRow, bufferColumn);
        }
    }
}

} // namespace

const uint16_t* SurfacePlane() noexcept
{
    const engine::Layer* layer = engine::CurrentWithPixels();
    return layer && engine::CoversCanvas(*layer) ? layer->pixels : nullptr;
}

const uint16_t* LayerPlane(int32_t slot) noexcept
{
    const engine::Layer* layer = engine::FilledSlot(slot);
    return layer && engine::CoversCanvas(*layer) ? layer->pixels : nullptr;
}

const uint16_t* HistoryPlane() noexcept { return engine::CanvasPixels() > 0 ? undo::BackColour() : nullptr; }

const uint16_t* TracePlane() noexcept { return LayerPlane(0); }

// Copy: i = 256 - amount; a transparent source pixel takes the brush colour, any other
// c = ((s i + brush amount) >> 8) + 1 (capped at 0xFF00) and alpha (a i + A amount) >> 8.
void DoCopyBlendBuffer(int32_t x, int32_t y, const uint16_t* plane, int32_t amount, int32_t keepColour) noexcept
{
    const BrushState& st = brushState;
    uint16_t* buffer = UsableBuffer();
    const int32_t side = UsedSide();
    if (st.blendStrength == 0 || !buffer || !plane || side <= 0)
        return;
    const bool keep = (keepColour & 0xFF) != 0;
    const int64_t i = 256 - static_cast<int64_t>(amount);
    const uint16_t emptyAlpha = static_cast<uint16_t>(keep ? (i * 256) & 0xFFFF : (amount & 0xFF) * 256);
    const uint16_t brush[3] = {CapColour(st.brushColor[0]), CapColour(st.brushColor[1]), CapColour(st.brushColor[2])};
    const Area a = DabArea(x, y, side);
    if (a.clipped) {
        const size_t stride = static_cast<size_t>(engine::brushRowStride);
        for (int32_t r = 0; r < side; ++r) {
            uint16_t* row = buffer + static_cast<size_t>(r) * stride;
            for (int32_t c = 0; c < side; ++c) {
                uint16_t* p = row + static_cast<size_t>(c) * 4;
                if (!keep) {
                    p[0] = brush[0], p[1] = brush[1], p[2] = brush[2];
                    p[3] = static_cast<uint16_t>((amount & 0xFF) * 256);
                } else {
                    p[3] = 65535;
                }
            }
        }
    }
    const uint16_t* mask = ActiveMask();
    // The brush's share is the same for every pixel: brush x amount per channel.
    const int64_t share[4] = {static_cast<int64_t>(st.brushColor[0]) * amount, static_cast<int64_t>(st.brushColor[1]) * amount,
                              static_cast<int64_t>(st.brushColor[2]) * amount, static_cast<int64_t>(st.brushColor[3]) * amount};
    const size_t width = static_cast<size_t>(engine::canvasWidth);
    const size_t stride = static_cast<size_t>(engine::brushRowStride);
    const int32_t count = a.right - a.left + 1;
    for (int32_t Y = a.top; Y <= a.bottom; ++Y) {
        const size_t canvasIndex = static_cast<size_t>(Y) * width + static_cast<size_t>(a.left);
        const uint16_t* s = plane + canvasIndex * 4;
        uint16_t* p = buffer + static_cast<size_t>(Y - a.top + a.rowOffset) * stride + static_cast<size_t>(a.columnOffset) * 4;
        for (int32_t n = 0; n < count; ++n, s += 4, p += 4) {
            const int64_t alpha = MaskedAlpha(s[3], mask, canvasIndex + static_cast<size_t>(n));
            if (alpha == 0) {
                p[0] = brush[0], p[1] = brush[1], p[2] = brush[2];
                p[3] = emptyAlpha;
                continue;
            }
            p[0] = CapColour(((s[0] * i + share[0]) >> 8) + 1);
            p[1] = CapColour(((s[1] * i + share[1]) >> 8) + 1);
            p[2] = CapColour(((s[2] * i + share[2]) >> 8) + 1);
            p[3] = static_cast<uint16_t>(Clamp16((alpha * i + share[3]) >> 8));
        }
    }
}

// Mix: t = min(amount x 256, 65535); the buffer moves towards the mode's value x by the canvas:
// c = ((x (65536 - t) >> 8) + (canvas t >> 8)) >> 8) + 1, capped at 0xFF00.
void DoMixBlendBuffer(int32_t x, int32_t y, const uint16_t* plane, int32_t amount) noexcept
{
    const BrushState& st = brushState;
    uint16_t* buffer = UsableBuffer();
    const int32_t side = UsedSide();
    // Decision: amount 0 (and below) leaves the buffer as it is; with t = 0 the rule only defines the
    // transparent-canvas case, which leaves the pixel unchanged too.
    if (st.blendStrength == 0 || !buffer || !plane || side <= 0 || amount <= 0)
        return;
    const int64_t t = static_cast<int64_t>(amount) * 256 < 65535 ? static_cast<int64_t>(amount) * 256 : 65535;
    const int64_t u = 65536 - t;
    const int32_t mode = st.mixMode;
    const uint16_t* mask = ActiveMask();
    ForEachAreaPixel(DabArea(x, y, side), [&](size_t canvasIndex, size_t bufferRow, size_t bufferColumn) {
        const uint16_t* s = plane + canvasIndex * 4;
        uint16_t* p = buffer + bufferRow + bufferColumn * 4;
        const int64_t a = MaskedAlpha(s[3], mask, canvasIndex);
        const int64_t q = p[3];
        if (a == 0) {
            p[3] = static_cast<uint16_t>((u * q) >> 16);
            return;
        }
        const int64_t canvas[3] = {s[0], s[1], s[2]};
        if (q == 0) {
            // An empty buffer pixel takes the canvas paint. Decision: its colour is capped at 0xFF00 like
            // every other colour these operations write.
            for (int c = 0; c < 3; ++c)
                p[c] = CapColour(canvas[c]);
            p[3] = static_cast<uint16_t>(a);
            return;
        }
        const int64_t held[3] = {p[0], p[1], p[2]};
        int64_t value[3] = {held[0], held[1], held[2]};
        int64_t valueAlpha = q;
        if (mode == 33) {
            for (int c = 0; c < 3; ++c)
                value[c] = (held[c] * canvas[c]) >> 16;
        } else {
            const int64_t lum = (held[0] + held[1] + held[2]) / 3;
            int64_t modeX[3];
            switch (EvaluateMode(mode, held, canvas, lum, st.colorBanks, st.mixShift, modeX)) {
            case ModeKind::kMix:
            case ModeKind::kRaw:
                for (int c = 0; c < 3; ++c)
                    value[c] = Clamp16(modeX[c]);
                break;
            case ModeKind::kKeep:
                for (int c = 0; c < 3; ++c)
                    value[c] = canvas[c];
                valueAlpha = a;
                break;
            case ModeKind::kGrey:
                value[0] = value[1] = value[2] = 32767;
                valueAlpha = lum;
                break;
            case ModeKind::kUnknown:
                break; // plain pickup: x = p, xa = q
            }
        }
        for (int c = 0; c < 3; ++c)
            p[c] = CapColour(((((value[c] * u) >> 8) + ((canvas[c] * t) >> 8)) >> 8) + 1);
        p[3] = static_cast<uint16_t>(Clamp16((((valueAlpha * u) >> 8) + ((a * t) >> 8)) >> 8));
    });
}

// Mask copy: o = the mask value of the brush colour; w = amount o + m (256 - amount);
// value = (w >> 8) + 1 below 0xFF0000, else 65280.
void DoCopyBlendBufferMask(int32_t x, int32_t y, int32_t amount) noexcept
{
    const BrushState& st = brushState;
    uint16_t* buffer = UsableBuffer();
    const int32_t side = UsedSide();
    const uint16_t* plane = mask::MaskIfPresent();
    // Decision: without a mask plane there is nothing to copy and the buffer is left alone.
    if (st.blendStrength == 0 || !buffer || !plane || side <= 0)
        return;
    const int64_t lum = (static_cast<int64_t>(st.brushColor[0]) + st.brushColor[1] + st.brushColor[2]) / 3;
    const int64_t o = lum < 256 ? 65535 : Clamp16(65280 - lum);
    const size_t stride = static_cast<size_t>(engine::brushRowStride);
    const Area a = DabArea(x, y, side);
    if (a.clipped)
        for (int32_t r = 0; r < side; ++r)
            for (int32_t c = 0; c < side; ++c)
                buffer[static_cast<size_t>(r) * stride + static_cast<size_t>(c)] = static_cast<uint16_t>(o);
    ForEachAreaPixel(a, [&](size_t canvasIndex, size_t bufferRow, size_t bufferColumn) {
        const int64_t w = static_cast<int64_t>(amount) * o + static_cast<int64_t>(plane[canvasIndex]) * (256 - static_cast<int64_t>(amount));
        buffer[bufferRow + bufferColumn] = static_cast<uint16_t>(w < 0xFF0000 ? Clamp16((w >> 8) + 1) : 65280);
    });
}

// Colour: t = min(amount x 256, 65535) towards k = (r, g, b) x 256; a pixel without alpha takes k.
void DoColorBlendBuffer(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t amount) noexcept
{
    const BrushState& st = brushState;
    uint16_t* buffer = UsableBuffer();
    const int32_t side = UsedSide();
    if (st.blendStrength == 0 || !buffer || side <= 0)
        return;
    // Decision: a negative amount counts as 0.
    const int64_t scaled = static_cast<int64_t>(amount) * 256;
    const int64_t t = scaled < 0 ? 0 : scaled < 65535 ? scaled : 65535;
    const int64_t k[3] = {(r & 0xFF) * 256, (g & 0xFF) * 256, (b & 0xFF) * 256};
    ForEachAreaPixel(DabArea(x, y, side), [&](size_t, size_t bufferRow, size_t bufferColumn) {
        uint16_t* p = buffer + bufferRow + bufferColumn * 4;
        for (int c = 0; c < 3; ++c)
            p[c] = p[3] != 0 ? CapColour((((((p[c] * (65536 - t)) >> 8) + ((k[c] * t) >> 8)) >> 8) + 1)) : CapColour(k[c]);
    });
}

// Filter over the used square, colour channels only, T = trunc(value x 655.35).
void FilterBlendBuffer(int32_t mode, int32_t value) noexcept
{
    uint16_t* buffer = UsableBuffer();
    const int32_t side = UsedSide();
    if (!buffer || side <= 0 || mode < 289 || mode > 292)
        return;
    const double scaled = static_cast<double>(value) * 655.35;
    const int64_t threshold = static_cast<int64_t>(scaled);
    const size_t stride = static_cast<size_t>(engine::brushRowStride);
    for (int32_t r = 0; r < side; ++r) {
        uint16_t* p = buffer + static_cast<size_t>(r) * stride;
        for (int32_t c = 0; c < side; ++c, p += 4) {
            switch (mode) {
            case 289: {
                const uint16_t grey = static_cast<uint16_t>((static_cast<int32_t>(p[0]) + p[1] + p[2]) / 3);
                p[0] = p[1] = p[2] = grey;
                break;
            }
            case 290:
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = static_cast<uint16_t>(65535 - p[ch]);
                break;
            case 291:
                for (int ch = 0; ch < 3; ++ch)
                    if (p[ch] < threshold)
                        p[ch] = 0;
                break;
            default: // 292
                for (int ch = 0; ch < 3; ++ch)
                    if (p[ch] > threshold)
                        p[ch] = 0xFF00;
                break;
            }
        }
    }
}

// Decision: Clear zeroes, and Fill sets every byte of, the first brushAreaSize^2 16-bit values (the
// first quarter of the buffer), as the system has always done; callers only need a reset.
void ClearBlendBuffer() noexcept
{
    uint16_t* buffer = UsableBuffer();
    if (buffer)
        std::memset(buffer, 0, static_cast<size_t>(engine::brushAreaSize) * static_cast<size_t>(engine::brushAreaSize) * 2);
}

void FillBlendBuffer(int32_t value) noexcept
{
    uint16_t* buffer = UsableBuffer();
    if (buffer)
        std::memset(buffer, value & 0xFF,
                    static_cast<size_t>(engine::brushAreaSize) * static_cast<size_t>(engine::brushAreaSize) * 2);
}

} // namespace tav::brush
