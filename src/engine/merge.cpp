// The merge kernel and the merges built on it.
//
// Per pixel, with source channels R, G, B, A and the stored destination:
//   1. A = 0 in a colour or texture mode (0 .. 20): the destination stays as it is.
//   2. Layer Mask: where the mask pixel's alpha is non-zero, A = A x ((red + green + blue) / 3) / 65536.
//   3. Opacity: w = A x (opacity + 1) / 256, or A itself at 255 and above.
//   4. Alpha modes (21 .. 41): the pre-step shared with the display, or the same-mode rules.
//   5. Combine: integer writes where the destination is transparent, the source weightless or an opaque
//      Normal source; otherwise the display's floating formula, rounded back to 16 bits at once.
//   6. Red, green and blue written; alpha only without lockAlpha.
#include "engine/merge.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "brush/paint_layer.h"
#include "brush/texture.h"
#include "compose/blend.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/merge_kernels.h"
#include "engine/pixels.h"

namespace tav::engine {

namespace {

// Layer Mask scaling: A x (grey of the mask pixel) / 65536, grey = (red + green + blue) / 3.
constexpr uint32_t MaskedAlpha(uint32_t a, uint32_t r, uint32_t g, uint32_t b) noexcept
{
    return a * ((r + g + b) / 3) / 65536;
}
static_assert(MaskedAlpha(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF) == 0xFFFE && MaskedAlpha(0xFF00, 0x8000, 0x8000, 0x8000) == 0x7F80);

// Opacity factor: w = A x factor / 256 with factor = opacity + 1, or 256 (w = A) at 255 and above.
constexpr uint32_t OpacityFactor(int32_t opacity) noexcept
{
    return opacity >= 255 ? 256u : opacity < 0 ? 1u : static_cast<uint32_t>(opacity) + 1u;
}
static_assert((0xFF00u * OpacityFactor(128)) >> 8 == 0xFF00u * 129u / 256u && OpacityFactor(256) == 256);

// Same-mode rules, replacing the pre-step when both layers share an alpha mode. Sets copy when the
// destination is to be treated as transparent for this pixel; may change w and the combine mode.
template <int32_t Mode>
inline void SameModeStep(uint32_t c[3], uint32_t& w, int32_t& combine, bool& copy, uint32_t ao) noexcept
{
    switch (Mode) {
    case kAlphaSmoothLum: case kAlphaSmoothLum2: case kAlphaSmoothLum3:
        if (w < 0x1FFF)
            w = 0;
        else
            copy = true;
        break;
    case kAlphaSmoothLum4: case kAlphaSmoothLum5:
        if (w < 0x1FFF)
            w = 0;
        else if (w >= 0x23FF)
            copy = true;
        else
            combine = kMultiply;
        break;
    case kAlphaHighlight:
        if (w <= 0x7F00)
            w = 0;
        else
            copy = true;
        break;
    case kLayerMask:
        w = 0;
        break;
    case kLuminanceAlpha: case kLuminanceAlphaInvert:
        compose::AlphaModePreStep(combine, c, w, ao);
        break;
    default: // 21 .. 31 and 37
        if (w > 0)
            copy = true;
        break;
    }
}

inline void WriteColour(uint16_t* d, const uint32_t c[3]) noexcept
{
    d[0] = static_cast<uint16_t>(c[0]);
    d[1] = static_cast<uint16_t>(c[1]);
    d[2] = static_cast<uint16_t>(c[2]);
}

// One mode over the whole rectangle; the flags are decided once by the caller's table.
template <int32_t Mode, bool LockAlpha, bool Masked>
void MergeRows(const KernelArgs& k) noexcept
{
    for (int32_t y = 0; y < k.height; ++y) {
        const uint16_t* s = k.source + k.sourceStride * y;
        const uint16_t* m = Masked ? k.mask + k.sourceStride * y : nullptr;
        uint16_t* d = k.destination + k.destStride * y;
        for (int32_t x = 0; x < k.width; ++x, s += 4, d += 4) {
            uint32_t a = s[3];
            // A transparent source in a colour or texture mode leaves the destination as it is.
            if (Mode <= kUnassigned20 && a == 0)
                continue;
            if constexpr (Masked) {
                const uint16_t* mp = m + 4 * static_cast<ptrdiff_t>(x);
                if (mp[3] != 0)
                    a = MaskedAlpha(a, mp[0], mp[1], mp[2]);
            }
            uint32_t w = (a * k.opacityFactor) >> 8;
            uint32_t c[3] = {s[0], s[1], s[2]};
            int32_t combine = Mode;
            bool copy = false;
            if constexpr (compose::IsAlphaMode(Mode)) {
                if (k.sameMode)
                    SameModeStep<Mode>(c, w, combine, copy, k.alphaLayerOpacity);
                else
                    compose::AlphaModePreStep(combine, c, w, k.alphaLayerOpacity);
            }
            const uint32_t da = d[3];
            if (da == 0 || copy) {
                if (compose::IsTextureMode(combine)) {
                    d[0] = d[1] = d[2] = 0;
                    if constexpr (!LockAlpha)
                        d[3] = 0;
                } else {
                    WriteColour(d, c);
                    if constexpr (!LockAlpha)
                        d[3] = static_cast<uint16_t>(w);
                }
                continue;
            }
            if (w == 0)
                continue;
            if constexpr (Mode == kNormal) {
                // Opaque Normal: the source colour with its own weight (not forced to 0xFFFF).
                if (w >= compose::kOpaque) {
                    WriteColour(d, c);
                    if constexpr (!LockAlpha)
                        d[3] = static_cast<uint16_t>(w);
                    continue;
                }
            }
            // Texturize3 only feeds the texture plane: over a backdrop it changes nothing here.
            if (combine == kTexturize3)
                continue;
            // The display's formula over the stored destination, rounded back to 16 bits at once.
            compose::FloatPixel back{{k.colourScale[d[0]], k.colourScale[d[1]], k.colourScale[d[2]]},
                                     k.alphaScale[da]};
            // Most modes keep their own number here, so the constant form is the one inlined.
            if (combine == Mode)
                compose::BlendFloatMode<Mode>(c, w, back);
            else
                compose::BlendFloat(combine, c, w, back);
            d[0] = static_cast<uint16_t>(compose::ToColour16(back.c[0]));
            d[1] = static_cast<uint16_t>(compose::ToColour16(back.c[1]));
            d[2] = static_cast<uint16_t>(compose::ToColour16(back.c[2]));
            if constexpr (!LockAlpha)
                d[3] = static_cast<uint16_t>(compose::ToAlpha16(back.a));
        }
    }
}

// The destination's 16-bit values as the formulas take them (colour / 65280, alpha / 65535), made once
// by the same single-precision divisions, so a lookup gives exactly the quotient.
struct ScaleTables {
    float colour[65536];
    float alpha[65536];
    ScaleTables() noexcept
    {
        for (uint32_t v = 0; v < 65536; ++v) {
            colour[v] = compose::FromColour16(v);
            alpha[v] = compose::FromAlpha16(v);
        }
    }
};

const ScaleTables& Scales() noexcept
{
    static const ScaleTables tables;
    return tables;
}

using RowsFn = void (*)(const KernelArgs&) noexcept;

template <int32_t Mode>
constexpr std::array<RowsFn, 4> RowsForMode()
{
    return {&MergeRows<Mode, false, false>, &MergeRows<Mode, false, true>, &MergeRows<Mode, true, false>,
            &MergeRows<Mode, true, true>};
}

template <size_t... Modes>
constexpr std::array<std::array<RowsFn, 4>, sizeof...(Modes)> BuildRowsTable(std::index_sequence<Modes...>)
{
    return {RowsForMode<static_cast<int32_t>(Modes)>()...};
}

constexpr auto kRowsTable = BuildRowsTable(std::make_index_sequence<kModeCount>());

// The rectangle of a canvas slot: the layer must hold the whole canvas at rowStride.
bool UsableSlotLayer(const Layer* layer) noexcept
{
    return layer && CoversCanvas(*layer);
}

// Clips (x, y, width, height) to the canvas; false when nothing is left.
bool ClipToCanvas(int32_t& x, int32_t& y, int32_t& width, int32_t& height) noexcept
{
    int64_t left = x, top = y, right = static_cast<int64_t>(x) + width, bottom = static_cast<int64_t>(y) + height;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    if (right > canvasWidth)
        right = canvasWidth;
    if (bottom > canvasHeight)
        bottom = canvasHeight;
    if (right <= left || bottom <= top)
        return false;
    x = static_cast<int32_t>(left);
    y = static_cast<int32_t>(top);
    width = static_cast<int32_t>(right - left);
    height = static_cast<int32_t>(bottom - top);
    return true;
}

} // namespace

void MergeKernel(const uint16_t* source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                 int32_t sourceStride, const uint16_t* maskLayer, uint16_t* destination, int32_t destX,
                 int32_t destY, int32_t destStride, int32_t mode, int32_t maskMode, int32_t opacity,
                 uint8_t lockAlpha, uint8_t sameMode)
{
    if (!source || !destination || width <= 0 || height <= 0)
        return;
    // A mode number outside 0 .. 41 merges as Normal, as an unknown mode name does.
    mode = compose::NormaliseMode(mode);
    const bool masked = maskMode == kLayerMask && maskLayer;
    const ptrdiff_t sourceOffset = static_cast<ptrdiff_t>(sourceStride) * sourceY + 4 * static_cast<ptrdiff_t>(sourceX);
    KernelArgs k;
    k.source = source + sourceOffset;
    k.mask = masked ? maskLayer + sourceOffset : nullptr;
    k.destination = destination + static_cast<ptrdiff_t>(destStride) * destY + 4 * static_cast<ptrdiff_t>(destX);
    k.sourceStride = sourceStride;
    k.destStride = destStride;
    k.width = width;
    k.height = height;
    k.opacityFactor = OpacityFactor(opacity);
    k.alphaLayerOpacity = brush::alphaLayerOpacity;
    k.sameMode = sameMode != 0;
    k.colourScale = Scales().colour;
    k.alphaScale = Scales().alpha;
    const MergeRowsFn reference = kRowsTable[static_cast<size_t>(mode)][(lockAlpha ? 2 : 0) + (masked ? 1 : 0)];
    const MergeRowsFn simd = mergeSimd ? Avx2MergeRows(mode, lockAlpha != 0, masked) : nullptr;
    if (!simd || width < 8) {
        reference(k);
        return;
    }
    // The vector form takes the columns in groups of eight, the reference the last few.
    simd(k);
    const int32_t done = width & ~7;
    if (done == width)
        return;
    k.source += 4 * static_cast<ptrdiff_t>(done);
    k.destination += 4 * static_cast<ptrdiff_t>(done);
    if (k.mask)
        k.mask += 4 * static_cast<ptrdiff_t>(done);
    k.width = width - done;
    reference(k);
}

void MergeRGBA32IntoLayer(const uint8_t* image, uint16_t* destination, int32_t mode, int32_t maskMode,
                          int32_t opacity, uint8_t lockAlpha)
{
    const size_t values = CanvasPixels() * 4;
    if (!image || !destination || values == 0)
        return;
    Buffer<uint16_t> wide;
    if (!wide.Allocate(values))
        return;
    for (size_t i = 0; i < values; ++i)
        wide[i] = To16(image[i]);
    MergeKernel(wide.get(), 0, 0, canvasWidth, canvasHeight, rowStride, nullptr, destination, 0, 0, rowStride, mode,
                maskMode, opacity, lockAlpha, 0);
}

const Layer* LayerMaskAbove(int32_t slot) noexcept
{
    if (!ValidSlot(slot))
        return nullptr;
    const int32_t top = topLayerIndex < kLayerSlots ? topLayerIndex : kLayerSlots - 1;
    for (int32_t above = slot + 1; above <= top; ++above) {
        const Layer& layer = layers[above];
        if (!layer.pixels || !layer.visible)
            continue;
        // Decision: a mask layer that does not cover the canvas is not used (it would be read past its end).
        return layer.mode == kLayerMask && CoversCanvas(layer) ? &layer : nullptr;
    }
    return nullptr;
}

void MergeLayer(int32_t sourceSlot, int32_t destinationSlot)
{
    const Layer* source = FilledSlot(sourceSlot);
    Layer* destination = FilledSlot(destinationSlot);
    if (!UsableSlotLayer(source) || !UsableSlotLayer(destination))
        return;
    const Layer* mask = LayerMaskAbove(sourceSlot);
    const bool sameMode = source->mode == destination->mode && source->mode > kUnassigned20;
    MergeKernel(source->pixels, 0, 0, canvasWidth, canvasHeight, rowStride, mask ? mask->pixels : nullptr,
                destination->pixels, 0, 0, rowStride, source->mode, mask ? kLayerMask : 0, source->opacity, 0,
                sameMode ? 1 : 0);
}

void MergeLayerIntoRect(int32_t sourceSlot, uint16_t* destination, int32_t x, int32_t y, int32_t width,
                        int32_t height)
{
    const Layer* source = FilledSlot(sourceSlot);
    // Decision: a buffer whose row pitch in 16-bit values does not fit 32 bits is refused.
    if (!destination || !UsableSlotLayer(source) || width <= 0 || height <= 0 || width > INT32_MAX / 4)
        return;
    int32_t cx = x, cy = y, cw = width, ch = height;
    // Decision: the part of the rectangle outside the canvas is left as it is in the host buffer.
    if (!ClipToCanvas(cx, cy, cw, ch))
        return;
    const Layer* mask = LayerMaskAbove(sourceSlot);
    MergeKernel(source->pixels, cx, cy, cw, ch, rowStride, mask ? mask->pixels : nullptr, destination,
                static_cast<int32_t>(static_cast<int64_t>(cx) - x), static_cast<int32_t>(static_cast<int64_t>(cy) - y),
                width * 4, source->mode, mask ? kLayerMask : 0, source->opacity, 0, 0);
}

void MergeRect(uint16_t* destination, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Decision: a buffer whose row pitch in bytes does not fit 32 bits is refused.
    if (!destination || width <= 0 || height <= 0 || width > INT32_MAX / 8)
        return;
    const size_t pitch = static_cast<size_t>(width) * 4;
    std::memset(destination, 0, pitch * static_cast<size_t>(height) * sizeof(uint16_t));
    int32_t cx = x, cy = y, cw = width, ch = height;
    if (!ClipToCanvas(cx, cy, cw, ch))
        return;
    // The background's rectangle as it is, landing where the canvas rectangle starts.
    const Layer& background = layers[1];
    if (background.visible == 1 && UsableSlotLayer(&background))
        GetRGBA64LayerRect(destination + pitch * static_cast<size_t>(static_cast<int64_t>(cy) - y) +
                               4 * static_cast<size_t>(static_cast<int64_t>(cx) - x),
                           width * 8, 1, cx, cy, cw, ch);
    for (int32_t slot = 2; slot < kLayerSlots; ++slot)
        if (layers[slot].pixels && layers[slot].visible)
            MergeLayerIntoRect(slot, destination, x, y, width, height);
}

void LoadRGBA32LayerBad(uint8_t* image, int32_t slot, int32_t width, int32_t height, int32_t adjust)
{
    Layer* layer = FilledSlot(slot);
    if (!layer || !image || !CoversCanvas(*layer))
        return;
    // Decision: the paste reads a whole canvas of image pixels, so an image described as smaller than
    // the canvas is refused rather than read past its end.
    if (width <= 0 || height <= 0 ||
        static_cast<size_t>(width) * static_cast<size_t>(height) < CanvasPixels())
        return;
    if (static_cast<uint8_t>(adjust) != 0)
        brush::AdjustRGBA32ByMaskAndTexture(image, width, height);
    ClearMasked(0, 0, 0, 0);
    MergeRGBA32IntoLayer(image, layer->pixels, kNormal, 0, 255, layer->lockAlpha);
}

} // namespace tav::engine
