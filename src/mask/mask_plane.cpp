// Switches, whole-plane operations and transfers of the selection mask plane.
#include <algorithm>
#include <cstring>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "mask/mask.h"

namespace tav::mask {

using engine::canvasHeight;
using engine::canvasWidth;
using engine::CanvasPixels;
using engine::rowStride;

namespace {

// The current layer when it holds pixels covering the canvas, else null.
engine::Layer* CurrentCoveringLayer() noexcept
{
    engine::Layer* layer = engine::CurrentWithPixels();
    return layer && engine::CoversCanvas(*layer) ? layer : nullptr;
}

// Pixel (x, y) of a layer addressed with the canvas row stride.
inline uint16_t* LayerRow(const engine::Layer& layer, int32_t y) noexcept
{
    return layer.pixels + static_cast<size_t>(y) * static_cast<size_t>(rowStride);
}

inline uint16_t* PlaneRow(uint16_t* plane, int32_t y) noexcept
{
    return plane + static_cast<size_t>(y) * static_cast<size_t>(canvasWidth);
}

} // namespace

void EnableMask(int32_t flag) noexcept { maskActive = static_cast<uint8_t>(flag); }

void DisplayMask(int32_t flag) noexcept { displayMask = static_cast<uint8_t>(flag); }

// Each component is kept as component x 256 in 16 bits (the low byte of the argument, as a byte x 256).
void SetMaskOptions(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t fullStrength) noexcept
{
    const auto scaled = [](int32_t component) { return static_cast<uint16_t>(static_cast<uint32_t>(component) << 8); };
    maskOptions.colour1[0] = scaled(r1);
    maskOptions.colour1[1] = scaled(g1);
    maskOptions.colour1[2] = scaled(b1);
    maskOptions.colour2[0] = scaled(r2);
    maskOptions.colour2[1] = scaled(g2);
    maskOptions.colour2[2] = scaled(b2);
    maskOptions.fullStrength = static_cast<uint8_t>(fullStrength);
}

// Decision: the three arguments are 16-bit colour values, so only their low 16 bits are used.
void ClearMask(int32_t r, int32_t g, int32_t b) noexcept
{
    uint16_t* plane = MaskIfPresent();
    if (!plane)
        return;
    const uint16_t value =
        ColourToMaskValue(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b));
    std::fill_n(plane, CanvasPixels(), value);
}

// m -> 65535 - m, which for 16-bit values is the bitwise complement.
void InvertMask() noexcept
{
    uint16_t* plane = MaskIfPresent();
    if (!plane)
        return;
    for (size_t i = 0, n = CanvasPixels(); i < n; ++i)
        plane[i] = static_cast<uint16_t>(0xFFFF - plane[i]);
}

// L = (R + G + B) / 3; value = 0 when L >= 65281, 65535 when L < 256, else 65280 - L.
void CreateMaskFromImage() noexcept
{
    uint16_t* plane = MaskIfPresent();
    const engine::Layer* layer = CurrentCoveringLayer();
    if (!plane || !layer)
        return;
    for (int32_t y = 0; y < canvasHeight; ++y) {
        const uint16_t* pixel = LayerRow(*layer, y);
        uint16_t* out = PlaneRow(plane, y);
        for (int32_t x = 0; x < canvasWidth; ++x, pixel += 4) {
            const uint32_t mean = (uint32_t{pixel[0]} + pixel[1] + pixel[2]) / 3;
            out[x] = static_cast<uint16_t>(mean >= 65281 ? 0 : mean < 256 ? 0xFFFF : 65280 - mean);
        }
    }
}

void CreateMaskFromAlpha() noexcept
{
    uint16_t* plane = MaskIfPresent();
    const engine::Layer* layer = CurrentCoveringLayer();
    if (!plane || !layer)
        return;
    for (int32_t y = 0; y < canvasHeight; ++y) {
        const uint16_t* pixel = LayerRow(*layer, y);
        uint16_t* out = PlaneRow(plane, y);
        for (int32_t x = 0; x < canvasWidth; ++x)
            out[x] = pixel[4 * x + 3];
    }
}

void CreateAlphaFromMask() noexcept
{
    uint16_t* plane = MaskIfPresent();
    engine::Layer* layer = CurrentCoveringLayer();
    if (!plane || !layer)
        return;
    for (int32_t y = 0; y < canvasHeight; ++y) {
        uint16_t* pixel = LayerRow(*layer, y);
        const uint16_t* in = PlaneRow(plane, y);
        for (int32_t x = 0; x < canvasWidth; ++x)
            pixel[4 * x + 3] = in[x];
    }
}

// Pixel = (v, v, v, 65535) with v = 65535 - m when m > 254, else 65280.
void CreateImageFromMask() noexcept
{
    uint16_t* plane = MaskIfPresent();
    engine::Layer* layer = CurrentCoveringLayer();
    if (!plane || !layer)
        return;
    for (int32_t y = 0; y < canvasHeight; ++y) {
        uint16_t* pixel = LayerRow(*layer, y);
        const uint16_t* in = PlaneRow(plane, y);
        for (int32_t x = 0; x < canvasWidth; ++x, pixel += 4) {
            const uint16_t v = static_cast<uint16_t>(in[x] > 254 ? 0xFFFF - in[x] : 65280);
            pixel[0] = pixel[1] = pixel[2] = v;
            pixel[3] = 0xFFFF;
        }
    }
}

// Each pixel's three bytes = 255 - (m >> 8).
// Decision: a pitch shorter than a canvas row of RGB24 (or negative) is refused, so rows never overlap
// or run backwards out of the host's buffer.
void SaveMask(uint8_t* rgb24, int32_t pitchBytes) noexcept
{
    uint16_t* plane = MaskIfPresent();
    if (!plane || !rgb24 || static_cast<int64_t>(pitchBytes) < int64_t{canvasWidth} * 3)
        return;
    for (int32_t y = 0; y < canvasHeight; ++y) {
        const uint16_t* in = PlaneRow(plane, y);
        uint8_t* out = rgb24 + static_cast<size_t>(y) * static_cast<size_t>(pitchBytes);
        for (int32_t x = 0; x < canvasWidth; ++x, out += 3)
            out[0] = out[1] = out[2] = static_cast<uint8_t>(255 - (in[x] >> 8));
    }
}

// L = (B0 + B1 + B2) / 3; value = 65535 when L = 0, else 65280 - 256 x L. Only the part of the
// width x height picture that lies on the canvas is read.
// Decision: a pitch shorter than the columns read (or negative) is refused, as in SaveMask.
void LoadMask(const uint8_t* rgb24, int32_t pitchBytes, int32_t width, int32_t height) noexcept
{
    uint16_t* plane = MaskIfPresent();
    if (!plane || !rgb24 || width <= 0 || height <= 0)
        return;
    const int32_t columns = width < canvasWidth ? width : canvasWidth;
    const int32_t rows = height < canvasHeight ? height : canvasHeight;
    if (static_cast<int64_t>(pitchBytes) < int64_t{columns} * 3)
        return;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* in = rgb24 + static_cast<size_t>(y) * static_cast<size_t>(pitchBytes);
        uint16_t* out = PlaneRow(plane, y);
        for (int32_t x = 0; x < columns; ++x, in += 3) {
            const uint32_t mean = (uint32_t{in[0]} + in[1] + in[2]) / 3;
            out[x] = static_cast<uint16_t>(mean == 0 ? 0xFFFF : 65280 - 256 * mean);
        }
    }
}

void GetMaskData16(void* destination) noexcept
{
    const uint16_t* plane = MaskIfPresent();
    if (plane && destination)
        std::memcpy(destination, plane, CanvasPixels() * sizeof(uint16_t));
}

void SetMaskData16(const void* source) noexcept
{
    uint16_t* plane = MaskIfPresent();
    if (plane && source)
        std::memcpy(plane, source, CanvasPixels() * sizeof(uint16_t));
}

// 65535 - m, so 0 is fully paintable and 65535 fully protected.
int32_t GetMask64(int32_t x, int32_t y) noexcept
{
    const uint16_t* plane = MaskIfPresent();
    if (!plane || !engine::CurrentWithPixels() || !maskActive || x < 0 || y < 0 || x >= canvasWidth ||
        y >= canvasHeight)
        return 0;
    return 0xFFFF - plane[static_cast<size_t>(y) * static_cast<size_t>(canvasWidth) + static_cast<size_t>(x)];
}

size_t CompressG16ToG8(const uint16_t* values, size_t n, uint8_t* runs) noexcept
{
    if (!values || !runs || n == 0)
        return 0;
    uint8_t* out = runs;
    uint8_t value = static_cast<uint8_t>(values[0] >> 8);
    uint32_t count = 1;
    for (size_t i = 1; i < n; ++i) {
        const uint8_t next = static_cast<uint8_t>(values[i] >> 8);
        if (next == value && count < 255) {
            ++count;
            continue;
        }
        *out++ = static_cast<uint8_t>(count);
        *out++ = value;
        value = next;
        count = 1;
    }
    *out++ = static_cast<uint8_t>(count);
    *out++ = value;
    return static_cast<size_t>(out - runs);
}

void ExpandG8ToG16(const uint8_t* runs, uint16_t* values, size_t n) noexcept
{
    if (!runs || !values)
        return;
    // Decision: at most n records are read. Every record a compressor writes holds at least one value,
    // so a well-formed line never needs more, and a stream of zero counts cannot run on through the
    // host's memory.
    size_t written = 0;
    for (size_t record = 0; record < n && written < n; ++record, runs += 2) {
        size_t count = runs[0];
        if (count > n - written)
            count = n - written;
        std::fill_n(values + written, count, static_cast<uint16_t>(runs[1] << 8));
        written += count;
    }
}

int32_t GetMaskLineRLE(uint8_t* destination, int32_t row) noexcept
{
    uint16_t* plane = MaskIfPresent();
    if (!plane || !destination || row < 0 || row >= canvasHeight || canvasWidth <= 0)
        return 0;
    return static_cast<int32_t>(CompressG16ToG8(PlaneRow(plane, row), static_cast<size_t>(canvasWidth), destination));
}

void PutMaskLineRLE(const uint8_t* runs, int32_t row) noexcept
{
    uint16_t* plane = MaskIfPresent();
    if (!plane || !runs || row < 0 || row >= canvasHeight)
        return;
    ExpandG8ToG16(runs, PlaneRow(plane, row), static_cast<size_t>(canvasWidth));
}

} // namespace tav::mask
