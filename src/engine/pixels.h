// Pixel formats, the 8/16-bit rules, weighted writes and the loads that honour the selection.
//
// Formats (all channels little-endian, rows top to bottom):
//   RGBA64  8 bytes  red, green, blue, alpha as unsigned 16-bit values
//   RGBA32  4 bytes  red, green, blue, alpha
//   RGB24   3 bytes  red, green, blue
//   BGR24   3 bytes  blue, green, red (device-independent bitmap order, TAV_Load only)
//   G16     2 bytes  one unsigned 16-bit value (mask plane);  G8  1 byte
//
// Host buffers arrive as byte pointers: a host RGBA64 buffer need not be 2-byte aligned, so its
// 16-bit values are read as byte pairs (the high byte of a value is its second byte).
//
// Host pitches: a pitch (in bytes unless named otherwise) shorter than the row it addresses, or
// negative, makes the call do nothing.
// Decision: such a pitch would overlap rows or step before the buffer; rejecting it is the only way
// to stay inside a host buffer whose size the call is not told.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "brush/texture.h"
#include "engine/layers.h"

namespace tav::engine {

static_assert(std::endian::native == std::endian::little, "RGBA64 byte pairs are read little-endian");

// 8 to 16 bits: byte x 256 (255 -> 0xFF00). 16 to 8 bits: the high byte.
constexpr uint16_t To16(uint32_t byte) noexcept { return static_cast<uint16_t>(byte << 8); }
constexpr uint8_t To8(uint32_t value) noexcept { return static_cast<uint8_t>(value >> 8); }

// Weighted write of an 8-bit source s8 into a 16-bit destination d with weight f (0 .. 0xFFFF):
// f = 0xFFFF writes s8 x 256, f = 0 keeps d, otherwise (s8 x f + (d x (0xFFFF - f)) / 256) / 256.
constexpr uint16_t WeightedWrite(uint32_t s8, uint32_t d, uint32_t f) noexcept
{
    return f == 0xFFFF ? static_cast<uint16_t>(s8 << 8)
           : f == 0    ? static_cast<uint16_t>(d)
                       : static_cast<uint16_t>((s8 * f + (d * (0xFFFF - f)) / 256) / 256);
}
static_assert(WeightedWrite(255, 0, 0xFFFF) == 0xFF00 && WeightedWrite(9, 1234, 0) == 1234);
static_assert(WeightedWrite(200, 0x1000, 0x8000) == (200 * 0x8000 + 0x1000 * 0x7FFF / 256) / 256);

// Selection part of the load weight, from the high byte m of the mask value: m = 0 -> 0 (skipped),
// m = 255 -> f, otherwise f x (m + 1) / 256.
constexpr uint32_t MaskLoadFactor(uint32_t f, uint32_t maskValue) noexcept
{
    const uint32_t m = maskValue >> 8;
    return m == 0 ? 0u : m == 255 ? f : f * (m + 1) / 256;
}
static_assert(MaskLoadFactor(0xFFFF, 0x00FF) == 0 && MaskLoadFactor(0xFFFF, 0xFF00) == 0xFFFF);
static_assert(MaskLoadFactor(0xFFFF, 127 << 8) == 0xFFFF * 128 / 256);

// Selection part of the alpha-from-red weight, from the whole mask value M: M = 0xFFFF -> f,
// otherwise f x M / 65536.
constexpr uint32_t MaskAlphaFactor(uint32_t f, uint32_t maskValue) noexcept
{
    return maskValue == 0xFFFF ? f : f * maskValue / 65536;
}
static_assert(MaskAlphaFactor(0xFFFF, 0xFFFE) == 0xFFFD && MaskAlphaFactor(0xFFFF, 0) == 0);

// The load weight of canvas pixel i: texture factor (0xFFFF without a plane), then the mask factor
// when the mask is in force. Either plane may be null.
inline uint32_t LoadWeight(const uint8_t* texture, const uint16_t* maskPlane, size_t i) noexcept
{
    const uint32_t f = texture ? brush::TextureLoadFactor(texture[i]) : 0xFFFFu;
    return maskPlane ? MaskLoadFactor(f, maskPlane[i]) : f;
}

// The layer's pixels when the layer covers the canvas (addressable with rowStride), else null.
inline uint16_t* CanvasArea(Layer* layer) noexcept
{
    return layer && CoversCanvas(*layer) ? layer->pixels : nullptr;
}

// ---- Conversions between host buffers -------------------------------------------------------------

// Rectangle at pixel (x, y) of an RGBA64 source whose rows are sourcePitchPixels pixels apart, to a
// packed RGBA32 / RGB24 destination.
void RGBA64RectToRGBA32(const uint8_t* source, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t sourcePitchPixels, uint8_t* destination);
void RGBA64RectToRGB24(const uint8_t* source, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t sourcePitchPixels, uint8_t* destination);
// width x height pixels from the first source pixel to the first destination pixel, pitches in bytes.
void GetRGBA32FromRGBA64Rect(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                             int32_t sourcePitch, int32_t width, int32_t height);
void GetRGB24FromRGBA64Rect(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                            int32_t sourcePitch, int32_t width, int32_t height);
// Packed width x height buffers.
void RGBAlphaToRGB(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source);
void RGBToRGBAlpha(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source);
void RGBToRGBA(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source);
void RGBAToRGB(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source);
// High bytes of the three values at (x, y) if inside the canvas.
void SetPixelRGB24(uint8_t* buffer, int32_t pitch, int32_t x, int32_t y, int32_t red16, int32_t green16,
                   int32_t blue16);
// Canvas-sized fills (pitch in bytes) and a packed fill.
void ClearRGBA64(uint8_t* buffer, int32_t pitch, int32_t r, int32_t g, int32_t b, int32_t a);
void ClearRGBA32(uint8_t* buffer, int32_t pitch, int32_t r, int32_t g, int32_t b, int32_t a);
void ClearRGBA32Buf(uint8_t* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t a);

// Row kernels (no checks): n pixels, 16-bit values read as little-endian byte pairs.
void RowRGBA64ToRGBA32(const uint8_t* source, uint8_t* destination, size_t n) noexcept;
void RowRGBA64ToRGB24(const uint8_t* source, uint8_t* destination, size_t n) noexcept;
// Reference for the row kernels: one pixel at a time, straight from the rule.
void RowRGBA64ToRGBA32Reference(const uint8_t* source, uint8_t* destination, size_t n) noexcept;

// AVX2 forms of the plain rows (the same bytes as the scalar ones), used while ConversionSimdActive():
// the processor has AVX2 and conversionSimd is 1 (the default; 0 keeps the scalar rows).
void RowRGBA64ToRGBA32Avx2(const uint8_t* source, uint8_t* destination, size_t n) noexcept;
// Plain RGBA32 load of n pixels: byte x 256, alpha 0 clears the pixel; Locked: colour only.
void LoadRowPlainAvx2(const uint8_t* source, uint16_t* destination, size_t n, const uint8_t*,
                      const uint16_t*) noexcept;
void LoadRowPlainLockedAvx2(const uint8_t* source, uint16_t* destination, size_t n, const uint8_t*,
                            const uint16_t*) noexcept;
// The same rows with streaming stores over the destination's whole 64-byte lines (plain stores for
// the partial lines at either end): for whole-canvas copies whose destination would not stay in the
// cache, as it is written without being read first. StoreFence() orders them after the last row (only
// called where the AVX2 rows run).
void RowRGBA64ToRGBA32StreamAvx2(const uint8_t* source, uint8_t* destination, size_t n) noexcept;
void LoadRowPlainStreamAvx2(const uint8_t* source, uint16_t* destination, size_t n, const uint8_t*,
                            const uint16_t*) noexcept;
void StoreFence() noexcept;
// Whole-canvas conversions and renders writing at least this many bytes use streaming stores.
inline constexpr int64_t kStreamingBytes = int64_t{8} << 20;
// Load weights from the mask alone (no texture plane): MaskLoadFactor(0xFFFF, M) for n mask values,
// which is 0 for a high byte of 0 and M | 0xFF otherwise.
void MaskWeightsAvx2(const uint16_t* mask, uint16_t* weights, size_t n) noexcept;
extern uint8_t conversionSimd;
bool ConversionSimdActive() noexcept;

// Weighted RGBA32 load of one row of n pixels with the planes' rows of the same pixels (a null row:
// that plane is not in force). The pixel step runs in the scalar form or, with simd, in the best
// SIMD form allowed; all give the same bits.
void LoadRowWeighted(const uint8_t* source, uint16_t* destination, size_t n, const uint8_t* textureRow,
                     const uint16_t* maskRow, bool lockAlpha, bool simd) noexcept;
// The pixel step over count pixels with their weights.
void WeightedPixelsScalar(const uint8_t* source, uint16_t* destination, size_t count, const uint16_t* weights,
                          bool lockAlpha) noexcept;
// The best SIMD step allowed by weightedLoadSimd and the processor; SSE2 or AVX2 by name.
void WeightedPixelsSimd(const uint8_t* source, uint16_t* destination, size_t count, const uint16_t* weights,
                        bool lockAlpha) noexcept;
void WeightedPixelsSse2(const uint8_t* source, uint16_t* destination, size_t count, const uint16_t* weights,
                        bool lockAlpha) noexcept;
// Highest SIMD step weighted loads may use: 0 scalar, 1 SSE2, 2 AVX2 (the default; taken only where
// the processor has it). WeightedLoadSimdLevel() is the step actually used.
extern uint8_t weightedLoadSimd;
int32_t WeightedLoadSimdLevel() noexcept;

// ---- Run-length lines -----------------------------------------------------------------------------
//
// RGBA32 run: [count 1..255, red, green, blue, alpha], channel bytes the high bytes of RGBA64.
// G8 run:     [count 1..255, value], value the high byte of G16.
// A compressor writes at most 5 (RGBA32) or 2 (G8) bytes per pixel.

inline constexpr size_t kRunBytesRGBA32 = 5;
inline constexpr size_t kRunBytesG8 = 2;

// Returns the bytes written; 0 for null buffers or a count below 1.
size_t RLECompressRGBA64ToRGBA32(const uint8_t* source, uint8_t* destination, int32_t pixelCount) noexcept;
size_t RLECompressG16ToG8(const uint8_t* source, uint8_t* destination, int32_t valueCount) noexcept;
// Expand runs until count pixels are written; return the run bytes read (0 for null buffers).
size_t RLEUncompressRGBA32ToRGBA64(const uint8_t* source, uint8_t* destination, int32_t pixelCount) noexcept;
size_t RLEUncompressG8ToG16(const uint8_t* source, uint8_t* destination, int32_t valueCount) noexcept;

// ---- Layer reads ----------------------------------------------------------------------------------

// Loads an RGBA32 image (pitch in bytes) into a slot at (x, y), clipped to the layer; withSelection
// (low byte) honours mask and texture.
void LoadRGBA32Layer(const uint8_t* source, int32_t pitchBytes, int32_t slot, int32_t x, int32_t y, int32_t width,
                     int32_t height, int32_t withSelection);
// The slot's canvas area to RGBA32 (high bytes); returns the height, 0 if the slot is empty.
int32_t GetRGBA32Layer(uint8_t* destination, int32_t pitchBytes, int32_t slot);
// Canvas rectangle of a slot as RGBA64 into a host buffer (pitch in bytes).
void GetRGBA64LayerRect(uint16_t* destination, int32_t pitchBytes, int32_t slot, int32_t x, int32_t y, int32_t width,
                        int32_t height);
// Current layer fills.
void Clear(int32_t r, int32_t g, int32_t b, int32_t a);
void ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a);

void GetRGBA64Layer(uint8_t* destination, int32_t pitchBytes, int32_t slot);
void GetRGB24Layer(uint8_t* destination, int32_t pitchBytes, int32_t slot);
void GetRGB24FromAlpha(uint8_t* destination, int32_t pitchBytes);
// RGBA32 runs of canvas row `row` of the slot; bytes written, 0 if the slot is empty.
int32_t GetRGBA32LayerLineRLE(uint8_t* destination, int32_t slot, int32_t row);
// The slot's canvas area as RGBA32, deflated into output; the compressed size, 0 on failure.
int32_t GetRGBA32LayerCompressed(void* output, int32_t argA, int32_t slot, int32_t argB);

// ---- Layer writes ---------------------------------------------------------------------------------

void SetRGBA64Layer(const uint8_t* source, int32_t pitchBytes, int32_t slot);
void PutRGBA32LayerLineRLE(const uint8_t* source, int32_t slot, int32_t row);
void LoadRGBA32(const uint8_t* source, int32_t pitchBytes, int32_t withSelection);
// A canvas-sized RGBA32 buffer (rows canvasWidth x 4 bytes) into the current layer, over the layer's
// extent limited to the canvas: a layer of another size never makes the load read past the buffer.
void LoadCanvasRGBA32(const uint8_t* source, int32_t withSelection);
void LoadRGBA32LayerCompressed(const void* input, int32_t argA, int32_t slot);
void LoadRGB24(const uint8_t* source, int32_t pitchBytes, int32_t withSelection);
void LoadRGB24ToAlpha(const uint8_t* source, int32_t pitchBytes, int32_t withSelection);
// BGR24 into the current layer, opaque.
void Load(const uint8_t* source, int32_t pitchBytes, int32_t width, int32_t height);
void ClearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a);

// ---- Single-pixel reads ---------------------------------------------------------------------------

// Channel 0..3 of the current layer at (x, y); 0 without pixels or outside the canvas.
int32_t GetChannel64(int32_t x, int32_t y, int32_t channel) noexcept;
// Canvas-sized RGBA64 buffer at (x, y), coordinates clamped into the canvas:
// red8 << 24 | green8 << 16 | blue8 << 8 | alpha8; 0 for a null buffer.
uint32_t RGBAAt(int32_t x, int32_t y, const uint8_t* buffer) noexcept;
// alpha8 << 24 | red8 << 16 | green8 << 8 | blue8; 0 for a null buffer, 0xFFFFFF outside the canvas.
uint32_t ColorAt(int32_t x, int32_t y, const uint8_t* buffer) noexcept;
// Undo history colour back buffer when an undo step exists, else null.
const uint8_t* HistoryColour() noexcept;
// All visible layers merged at (x, y), in the ColorAt form.
uint32_t ColorAtMerged(int32_t x, int32_t y);

} // namespace tav::engine
