// Conversions between host buffers, host-buffer fills, and the loads and fills of the current layer.
#include "engine/pixels.h"

#include <algorithm>
#include <cstring>

#include "brush/texture.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "mask/mask.h"

namespace tav::engine {

namespace {

// Byte offset of row y in a host buffer of the given pitch.
inline size_t RowOffset(int64_t y, int64_t pitch) noexcept { return static_cast<size_t>(y * pitch); }

// The 16-bit value stored little-endian at p (no alignment assumed).
inline uint32_t Load16(const uint8_t* p) noexcept
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Packed RGBA64 pixel value: the four channels x 256 in memory order red, green, blue, alpha.
constexpr uint64_t Pixel64(uint32_t r16, uint32_t g16, uint32_t b16, uint32_t a16) noexcept
{
    return uint64_t{r16 & 0xFFFF} | uint64_t{g16 & 0xFFFF} << 16 | uint64_t{b16 & 0xFFFF} << 32 |
           uint64_t{a16 & 0xFFFF} << 48;
}

inline void Fill64(uint16_t* row, size_t n, uint64_t pixel) noexcept
{
    for (size_t i = 0; i < n; ++i)
        std::memcpy(row + 4 * i, &pixel, 8);
}

inline void Fill32(uint8_t* row, size_t n, uint32_t pixel) noexcept
{
    for (size_t i = 0; i < n; ++i)
        std::memcpy(row + 4 * i, &pixel, 4);
}

constexpr uint32_t Pixel32(int32_t r, int32_t g, int32_t b, int32_t a) noexcept
{
    return (static_cast<uint32_t>(r) & 0xFF) | (static_cast<uint32_t>(g) & 0xFF) << 8 |
           (static_cast<uint32_t>(b) & 0xFF) << 16 | (static_cast<uint32_t>(a) & 0xFF) << 24;
}

// Packed buffer of width x height pixels: the pixel count, 0 for a null pointer or a side below 1.
inline size_t PackedCount(const void* a, const void* b, int32_t width, int32_t height) noexcept
{
    if (!a || !b || width <= 0 || height <= 0)
        return 0;
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// The mask plane when the selection is in force, else null.
inline const uint16_t* ActiveMask() noexcept { return mask::maskActive ? mask::MaskIfPresent() : nullptr; }

// ---- RGBA32 load kernels: one row of n pixels; src RGBA32, dst RGBA64 of the layer ----------------

// Plain load with lockAlpha: colour x 256, alpha kept.
void LoadRowPlainLocked(const uint8_t* src, uint16_t* dst, size_t n, const uint8_t*, const uint16_t*) noexcept
{
    for (size_t i = 0; i < n; ++i) {
        dst[4 * i + 0] = To16(src[4 * i + 0]);
        dst[4 * i + 1] = To16(src[4 * i + 1]);
        dst[4 * i + 2] = To16(src[4 * i + 2]);
    }
}

// Plain load: a pixel with alpha non-zero is copied whole (x 256), one with alpha 0 becomes all zero.
// keep = 0xFFFF or 0 selects between the two without a branch.
void LoadRowPlain(const uint8_t* src, uint16_t* dst, size_t n, const uint8_t*, const uint16_t*) noexcept
{
    for (size_t i = 0; i < n; ++i) {
        const uint16_t keep = src[4 * i + 3] != 0 ? 0xFFFF : 0;
        dst[4 * i + 0] = static_cast<uint16_t>(To16(src[4 * i + 0]) & keep);
        dst[4 * i + 1] = static_cast<uint16_t>(To16(src[4 * i + 1]) & keep);
        dst[4 * i + 2] = static_cast<uint16_t>(To16(src[4 * i + 2]) & keep);
        dst[4 * i + 3] = static_cast<uint16_t>(To16(src[4 * i + 3]) & keep);
    }
}

// The plain load row in force: the AVX2 form where it runs, else the scalar one.
using PlainRowFn = void (*)(const uint8_t*, uint16_t*, size_t, const uint8_t*, const uint16_t*) noexcept;
PlainRowFn PlainLoadRow(bool lockAlpha) noexcept
{
    if (ConversionSimdActive())
        return lockAlpha ? &LoadRowPlainLockedAvx2 : &LoadRowPlainAvx2;
    return lockAlpha ? &LoadRowPlainLocked : &LoadRowPlain;
}

// Weighted load, per pixel with weight f (f = 0: unchanged), destination alpha D, source alpha A:
//   D = 0:           colour = source x 256; alpha = f x A / 256
//   D != 0, A != 0:  every channel by the weighted write with f
//   D != 0, A = 0:   colour kept; alpha = D x (0xFFFF - f) / 65536
// Alpha is left alone in all three cases when the layer locks it.
template <bool kLockAlpha>
void WeightedPixels(const uint8_t* src, uint16_t* dst, size_t count, const uint16_t* weights) noexcept
{
    for (size_t i = 0; i < count; ++i) {
        const uint32_t f = weights[i];
        if (f == 0)
            continue;
        const uint8_t* s = src + 4 * i;
        uint16_t* d = dst + 4 * i;
        const uint32_t destAlpha = d[3];
        const uint32_t srcAlpha = s[3];
        if (destAlpha == 0) {
            d[0] = To16(s[0]);
            d[1] = To16(s[1]);
            d[2] = To16(s[2]);
            if (!kLockAlpha)
                d[3] = static_cast<uint16_t>(f * srcAlpha / 256);
        } else if (srcAlpha != 0) {
            d[0] = WeightedWrite(s[0], d[0], f);
            d[1] = WeightedWrite(s[1], d[1], f);
            d[2] = WeightedWrite(s[2], d[2], f);
            if (!kLockAlpha)
                d[3] = WeightedWrite(srcAlpha, destAlpha, f);
        } else if (!kLockAlpha) {
            d[3] = static_cast<uint16_t>(destAlpha * (0xFFFF - f) / 65536);
        }
    }
}

// The weights of a block of pixels are computed first, in a loop of their own that vectorises and
// streams the planes; the pixels of the block then follow, in the scalar or the SIMD form.
template <bool kMask, bool kTexture>
void WeightedRow(const uint8_t* src, uint16_t* dst, size_t n, const uint8_t* texture, const uint16_t* maskRow,
                 bool lockAlpha, bool simd) noexcept
{
    constexpr size_t kBlock = 512;
    uint16_t weights[kBlock];
    for (size_t start = 0; start < n; start += kBlock) {
        const size_t count = n - start < kBlock ? n - start : kBlock;
        if (kMask && !kTexture && simd && ConversionSimdActive())
            MaskWeightsAvx2(maskRow + start, weights, count);
        else
            for (size_t i = 0; i < count; ++i)
                weights[i] = static_cast<uint16_t>(
                    LoadWeight(kTexture ? texture + start : nullptr, kMask ? maskRow + start : nullptr, i));
        if (simd)
            WeightedPixelsSimd(src + 4 * start, dst + 4 * start, count, weights, lockAlpha);
        else
            WeightedPixelsScalar(src + 4 * start, dst + 4 * start, count, weights, lockAlpha);
    }
}

} // namespace

void WeightedPixelsScalar(const uint8_t* src, uint16_t* dst, size_t count, const uint16_t* weights,
                          bool lockAlpha) noexcept
{
    if (lockAlpha)
        WeightedPixels<true>(src, dst, count, weights);
    else
        WeightedPixels<false>(src, dst, count, weights);
}

void LoadRowWeighted(const uint8_t* source, uint16_t* destination, size_t n, const uint8_t* textureRow,
                     const uint16_t* maskRow, bool lockAlpha, bool simd) noexcept
{
    if (maskRow && textureRow)
        WeightedRow<true, true>(source, destination, n, textureRow, maskRow, lockAlpha, simd);
    else if (maskRow)
        WeightedRow<true, false>(source, destination, n, textureRow, maskRow, lockAlpha, simd);
    else if (textureRow)
        WeightedRow<false, true>(source, destination, n, textureRow, maskRow, lockAlpha, simd);
    else
        WeightedRow<false, false>(source, destination, n, textureRow, maskRow, lockAlpha, simd);
}

namespace {

void LoadRGBA32IntoLayer(Layer* layer, const uint8_t* source, int32_t pitchBytes, int32_t x, int32_t y,
                         int32_t width, int32_t height, int32_t withSelection)
{
    if (!layer || !layer->pixels || !source || width <= 0 || height <= 0)
        return;
    if (pitchBytes < int64_t{width} * 4)
        return;
    const uint16_t* maskPlane = ActiveMask();
    const uint8_t* texture = brush::TextureIfPresent();
    const bool weighted = (withSelection & 0xFF) != 0 && (maskPlane || texture);

    // Destination rectangle clipped to the layer; source pixel (0, 0) lands on (x, y).
    int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>(int64_t{x} + width, layer->width);
    int64_t bottom = std::min<int64_t>(int64_t{y} + height, layer->height);
    if (weighted) {
        // Decision: the mask and texture planes are canvas-sized; the part of a larger layer beyond
        // them has no selection value and is left unchanged by the weighted load.
        right = std::min<int64_t>(right, canvasWidth);
        bottom = std::min<int64_t>(bottom, canvasHeight);
    }
    if (left >= right || top >= bottom)
        return;

    const bool lock = layer->lockAlpha != 0;
    const bool simd = WeightedLoadSimdLevel() > 0;
    const size_t n = static_cast<size_t>(right - left);
    // The plain load gives every pixel without looking at the old one; a large one streams its rows
    // out, so the layer's lines are not read before they are written.
    const bool stream = !weighted && !lock && ConversionSimdActive() &&
                        static_cast<int64_t>(n) * 8 * (bottom - top) >= kStreamingBytes;
    const PlainRowFn plainRow = stream ? &LoadRowPlainStreamAvx2 : PlainLoadRow(lock);
    for (int64_t ly = top; ly < bottom; ++ly) {
        const uint8_t* src = source + RowOffset(ly - y, pitchBytes) + static_cast<size_t>(left - x) * 4;
        uint16_t* dst = layer->pixels + static_cast<size_t>(ly) * static_cast<size_t>(layer->stride) +
                        static_cast<size_t>(left) * 4;
        const size_t planeIndex = weighted ? static_cast<size_t>(ly * canvasWidth + left) : 0;
        if (!weighted)
            plainRow(src, dst, n, nullptr, nullptr);
        else
            LoadRowWeighted(src, dst, n, texture ? texture + planeIndex : nullptr,
                            maskPlane ? maskPlane + planeIndex : nullptr, lock, simd);
    }
    if (stream)
        StoreFence();
}

// ---- RGB24 loads of the whole canvas --------------------------------------------------------------

template <bool kMask, bool kTexture>
void LoadRGB24Row(const uint8_t* src, uint16_t* dst, size_t n, const uint8_t* texture, const uint16_t* maskRow)
{
    for (size_t i = 0; i < n; ++i) {
        if constexpr (!kMask && !kTexture) {
            dst[4 * i + 0] = To16(src[3 * i + 0]);
            dst[4 * i + 1] = To16(src[3 * i + 1]);
            dst[4 * i + 2] = To16(src[3 * i + 2]);
        } else {
            const uint32_t f = LoadWeight(kTexture ? texture : nullptr, kMask ? maskRow : nullptr, i);
            dst[4 * i + 0] = WeightedWrite(src[3 * i + 0], dst[4 * i + 0], f);
            dst[4 * i + 1] = WeightedWrite(src[3 * i + 1], dst[4 * i + 1], f);
            dst[4 * i + 2] = WeightedWrite(src[3 * i + 2], dst[4 * i + 2], f);
        }
    }
}

// Alpha from the red byte, only where the layer's alpha is non-zero. The weight here is the
// adjustment variant: texture (t x 131070) / 256 below 128, mask f x M / 65536 below 0xFFFF.
template <bool kMask, bool kTexture>
void LoadAlphaRow(const uint8_t* src, uint16_t* dst, size_t n, const uint8_t* texture, const uint16_t* maskRow)
{
    for (size_t i = 0; i < n; ++i) {
        const uint32_t d = dst[4 * i + 3];
        if (d == 0)
            continue;
        if constexpr (!kMask && !kTexture) {
            dst[4 * i + 3] = To16(src[3 * i]);
        } else {
            uint32_t f = kTexture ? brush::TextureAdjustFactor(texture[i]) : 0xFFFFu;
            if (kMask)
                f = MaskAlphaFactor(f, maskRow[i]);
            dst[4 * i + 3] = WeightedWrite(src[3 * i], d, f);
        }
    }
}

using PlaneRow = void (*)(const uint8_t*, uint16_t*, size_t, const uint8_t*, const uint16_t*);

// Runs one of the four instantiations of a canvas-row kernel over the current layer, an RGB24 source
// of the given pitch and the selection planes in force.
template <PlaneRow kPlain, PlaneRow kMaskOnly, PlaneRow kTextureOnly, PlaneRow kBoth>
void RunRGB24Canvas(const uint8_t* source, int32_t pitchBytes, int32_t withSelection)
{
    uint16_t* pixels = CanvasArea(CurrentWithPixels());
    if (!pixels || !source || canvasWidth <= 0 || pitchBytes < int64_t{canvasWidth} * 3)
        return;
    const uint16_t* maskPlane = ActiveMask();
    const uint8_t* texture = brush::TextureIfPresent();
    if ((withSelection & 0xFF) == 0) {
        maskPlane = nullptr;
        texture = nullptr;
    }
    const PlaneRow row = maskPlane && texture ? kBoth : maskPlane ? kMaskOnly : texture ? kTextureOnly : kPlain;
    const size_t n = static_cast<size_t>(canvasWidth);
    for (int32_t y = 0; y < canvasHeight; ++y) {
        const size_t planeIndex = static_cast<size_t>(y) * n;
        row(source + RowOffset(y, pitchBytes), pixels + static_cast<size_t>(y) * static_cast<size_t>(rowStride), n,
            texture ? texture + planeIndex : nullptr, maskPlane ? maskPlane + planeIndex : nullptr);
    }
}

} // namespace

// ---- Row kernels ----------------------------------------------------------------------------------

void RowRGBA64ToRGBA32(const uint8_t* source, uint8_t* destination, size_t n) noexcept
{
    if (ConversionSimdActive()) {
        RowRGBA64ToRGBA32Avx2(source, destination, n);
        return;
    }
    // Each output byte is the high byte of one 16-bit channel; written as a shift of the whole value
    // so the compiler turns the row into shift-and-pack vector code.
    for (size_t i = 0; i < 4 * n; ++i)
        destination[i] = To8(Load16(source + 2 * i));
}

void RowRGBA64ToRGBA32Reference(const uint8_t* source, uint8_t* destination, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < 4; ++c)
            destination[4 * i + c] = static_cast<uint8_t>(Load16(source + 8 * i + 2 * c) / 256);
}

void RowRGBA64ToRGB24(const uint8_t* source, uint8_t* destination, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i) {
        destination[3 * i + 0] = source[8 * i + 1];
        destination[3 * i + 1] = source[8 * i + 3];
        destination[3 * i + 2] = source[8 * i + 5];
    }
}

// ---- Conversions between host buffers -------------------------------------------------------------

namespace {

using ConvertRow = void (*)(const uint8_t*, uint8_t*, size_t) noexcept;

void ConvertRect(const uint8_t* source, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t sourcePitchPixels, uint8_t* destination, size_t destBytesPerPixel, ConvertRow row)
{
    // The rectangle must lie in the source rows: nothing before the buffer, nothing past a row.
    if (!source || !destination || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        sourcePitchPixels < int64_t{x} + width)
        return;
    const size_t n = static_cast<size_t>(width);
    for (int64_t j = 0; j < height; ++j) {
        const size_t first = static_cast<size_t>((y + j) * sourcePitchPixels + x);
        row(source + first * 8, destination + static_cast<size_t>(j) * n * destBytesPerPixel, n);
    }
}

void ConvertPitched(uint8_t* destination, int32_t destinationPitch, const uint8_t* source, int32_t sourcePitch,
                    int32_t width, int32_t height, int64_t destBytesPerPixel, ConvertRow row)
{
    if (!source || !destination || width <= 0 || height <= 0 || destinationPitch < width * destBytesPerPixel ||
        sourcePitch < int64_t{width} * 8)
        return;
    for (int32_t j = 0; j < height; ++j)
        row(source + RowOffset(j, sourcePitch), destination + RowOffset(j, destinationPitch),
            static_cast<size_t>(width));
}

} // namespace

void RGBA64RectToRGBA32(const uint8_t* source, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t sourcePitchPixels, uint8_t* destination)
{
    ConvertRect(source, x, y, width, height, sourcePitchPixels, destination, 4, &RowRGBA64ToRGBA32);
}

void RGBA64RectToRGB24(const uint8_t* source, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t sourcePitchPixels, uint8_t* destination)
{
    ConvertRect(source, x, y, width, height, sourcePitchPixels, destination, 3, &RowRGBA64ToRGB24);
}

void GetRGBA32FromRGBA64Rect(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                             int32_t sourcePitch, int32_t width, int32_t height)
{
    ConvertPitched(destination, destinationPitch, source, sourcePitch, width, height, 4, &RowRGBA64ToRGBA32);
}

void GetRGB24FromRGBA64Rect(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                            int32_t sourcePitch, int32_t width, int32_t height)
{
    ConvertPitched(destination, destinationPitch, source, sourcePitch, width, height, 3, &RowRGBA64ToRGB24);
}

void RGBAlphaToRGB(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source)
{
    const size_t n = PackedCount(destination, source, width, height);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t alpha = source[4 * i + 3];
        destination[3 * i + 0] = alpha;
        destination[3 * i + 1] = alpha;
        destination[3 * i + 2] = alpha;
    }
}

void RGBToRGBAlpha(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source)
{
    const size_t n = PackedCount(destination, source, width, height);
    for (size_t i = 0; i < n; ++i) {
        // alpha = (red + green + blue) / 3, truncated.
        const uint32_t sum = uint32_t{source[3 * i]} + source[3 * i + 1] + source[3 * i + 2];
        destination[4 * i + 3] = static_cast<uint8_t>(sum / 3);
    }
}

void RGBToRGBA(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source)
{
    const size_t n = PackedCount(destination, source, width, height);
    for (size_t i = 0; i < n; ++i) {
        destination[4 * i + 0] = source[3 * i + 0];
        destination[4 * i + 1] = source[3 * i + 1];
        destination[4 * i + 2] = source[3 * i + 2];
    }
}

void RGBAToRGB(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source)
{
    const size_t n = PackedCount(destination, source, width, height);
    for (size_t i = 0; i < n; ++i) {
        destination[3 * i + 0] = source[4 * i + 0];
        destination[3 * i + 1] = source[4 * i + 1];
        destination[3 * i + 2] = source[4 * i + 2];
    }
}

void SetPixelRGB24(uint8_t* buffer, int32_t pitch, int32_t x, int32_t y, int32_t red16, int32_t green16,
                   int32_t blue16)
{
    if (!buffer || x < 0 || y < 0 || x >= canvasWidth || y >= canvasHeight || pitch < int64_t{canvasWidth} * 3)
        return;
    uint8_t* p = buffer + RowOffset(y, pitch) + static_cast<size_t>(x) * 3;
    p[0] = To8(static_cast<uint32_t>(red16));
    p[1] = To8(static_cast<uint32_t>(green16));
    p[2] = To8(static_cast<uint32_t>(blue16));
}

void ClearRGBA64(uint8_t* buffer, int32_t pitch, int32_t r, int32_t g, int32_t b, int32_t a)
{
    if (!buffer || canvasWidth <= 0 || pitch < int64_t{canvasWidth} * 8)
        return;
    const uint64_t pixel = Pixel64(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b),
                                   static_cast<uint32_t>(a));
    for (int32_t y = 0; y < canvasHeight; ++y) {
        uint8_t* row = buffer + RowOffset(y, pitch);
        for (int32_t x = 0; x < canvasWidth; ++x)
            std::memcpy(row + static_cast<size_t>(x) * 8, &pixel, 8);
    }
}

void ClearRGBA32(uint8_t* buffer, int32_t pitch, int32_t r, int32_t g, int32_t b, int32_t a)
{
    if (!buffer || canvasWidth <= 0 || pitch < int64_t{canvasWidth} * 4)
        return;
    for (int32_t y = 0; y < canvasHeight; ++y)
        Fill32(buffer + RowOffset(y, pitch), static_cast<size_t>(canvasWidth), Pixel32(r, g, b, a));
}

void ClearRGBA32Buf(uint8_t* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t a)
{
    Fill32(buffer, PackedCount(buffer, buffer, width, height), Pixel32(r, g, b, a));
}

// ---- Layer loads ----------------------------------------------------------------------------------

void LoadRGBA32Layer(const uint8_t* source, int32_t pitchBytes, int32_t slot, int32_t x, int32_t y, int32_t width,
                     int32_t height, int32_t withSelection)
{
    LoadRGBA32IntoLayer(FilledSlot(slot), source, pitchBytes, x, y, width, height, withSelection);
}

void LoadRGBA32(const uint8_t* source, int32_t pitchBytes, int32_t withSelection)
{
    Layer* layer = CurrentWithPixels();
    if (layer)
        LoadRGBA32IntoLayer(layer, source, pitchBytes, 0, 0, layer->width, layer->height, withSelection);
}

void LoadCanvasRGBA32(const uint8_t* source, int32_t withSelection)
{
    Layer* layer = CurrentWithPixels();
    if (layer)
        LoadRGBA32IntoLayer(layer, source, canvasWidth * 4, 0, 0, std::min(layer->width, canvasWidth),
                            std::min(layer->height, canvasHeight), withSelection);
}

void LoadRGB24(const uint8_t* source, int32_t pitchBytes, int32_t withSelection)
{
    RunRGB24Canvas<&LoadRGB24Row<false, false>, &LoadRGB24Row<true, false>, &LoadRGB24Row<false, true>,
                   &LoadRGB24Row<true, true>>(source, pitchBytes, withSelection);
}

void LoadRGB24ToAlpha(const uint8_t* source, int32_t pitchBytes, int32_t withSelection)
{
    RunRGB24Canvas<&LoadAlphaRow<false, false>, &LoadAlphaRow<true, false>, &LoadAlphaRow<false, true>,
                   &LoadAlphaRow<true, true>>(source, pitchBytes, withSelection);
}

void Load(const uint8_t* source, int32_t pitchBytes, int32_t width, int32_t height)
{
    uint16_t* pixels = CanvasArea(CurrentWithPixels());
    const int32_t columns = std::min(width, canvasWidth);
    const int32_t rows = std::min(height, canvasHeight);
    if (!pixels || !source || columns <= 0 || rows <= 0 || pitchBytes < int64_t{width} * 3)
        return;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* src = source + RowOffset(y, pitchBytes);
        uint16_t* dst = pixels + static_cast<size_t>(y) * static_cast<size_t>(rowStride);
        for (int32_t x = 0; x < columns; ++x) {
            // BGR24 bytes: blue, green, red.
            dst[4 * x + 0] = To16(src[3 * x + 2]);
            dst[4 * x + 1] = To16(src[3 * x + 1]);
            dst[4 * x + 2] = To16(src[3 * x + 0]);
            dst[4 * x + 3] = 0xFFFF;
        }
    }
}

// ---- Fills of the current layer -------------------------------------------------------------------

void Clear(int32_t r, int32_t g, int32_t b, int32_t a)
{
    Layer* layer = CurrentWithPixels();
    if (!layer || layer->width <= 0 || layer->height <= 0)
        return;
    const uint64_t pixel = Pixel64(To16(static_cast<uint32_t>(r) & 0xFF), To16(static_cast<uint32_t>(g) & 0xFF),
                                   To16(static_cast<uint32_t>(b) & 0xFF), To16(static_cast<uint32_t>(a) & 0xFF));
    for (int32_t y = 0; y < layer->height; ++y)
        Fill64(layer->pixels + static_cast<size_t>(y) * static_cast<size_t>(layer->stride),
               static_cast<size_t>(layer->width), pixel);
}

void ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a)
{
    const uint16_t* maskPlane = ActiveMask();
    if (!maskPlane) {
        Clear(r, g, b, a);
        return;
    }
    uint16_t* pixels = CanvasArea(CurrentWithPixels());
    if (!pixels)
        return;
    const uint32_t r8 = static_cast<uint32_t>(r) & 0xFF, g8 = static_cast<uint32_t>(g) & 0xFF;
    const uint32_t b8 = static_cast<uint32_t>(b) & 0xFF, a8 = static_cast<uint32_t>(a) & 0xFF;
    const size_t n = CanvasPixels();
    // By the mask value M: 0xFFFF sets all four channels to the bytes x 256, 0 leaves the pixel,
    // otherwise colour by the weighted write with M and alpha 0xFFFF. Layer and mask share the
    // canvas layout (rowStride = canvasWidth x 4), so one index walks both.
    for (size_t i = 0; i < n; ++i) {
        const uint32_t m = maskPlane[i];
        uint16_t* d = pixels + 4 * i;
        if (m == 0xFFFF) {
            d[0] = To16(r8);
            d[1] = To16(g8);
            d[2] = To16(b8);
            d[3] = To16(a8);
        } else if (m != 0) {
            d[0] = WeightedWrite(r8, d[0], m);
            d[1] = WeightedWrite(g8, d[1], m);
            d[2] = WeightedWrite(b8, d[2], m);
            d[3] = 0xFFFF;
        }
    }
}

void ClearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a)
{
    if (!mask::maskActive) {
        Clear(r, g, b, a);
        return;
    }
    Layer* layer = CurrentWithPixels();
    if (!layer)
        return;
    Buffer<uint8_t> scratch;
    if (!scratch.Allocate(CanvasPixels() * 4))
        return;
    Fill32(scratch.data, CanvasPixels(), Pixel32(r, g, b, a));
    LoadCanvasRGBA32(scratch.data, 1);
}

} // namespace tav::engine
