// Layer reads and whole-canvas copies into and out of host buffers; single-pixel reads.
#include <algorithm>
#include <cstring>

#include "engine/canvas.h"
#include "engine/merge.h"
#include "engine/pixels.h"
#include "undo/undo.h"

namespace tav::engine {

namespace {

inline size_t RowOffset(int64_t y, int64_t pitch) noexcept { return static_cast<size_t>(y * pitch); }

inline const uint8_t* CanvasRow(const uint16_t* pixels, int32_t y) noexcept
{
    return reinterpret_cast<const uint8_t*>(pixels + static_cast<size_t>(y) * static_cast<size_t>(rowStride));
}

// Runs row(layerRowBytes, hostRow, canvasWidth) over the canvas area of a layer and a host buffer whose
// rows are at least canvasWidth x bytesPerPixel bytes.
template <class Row>
bool ForCanvasRows(const Layer* layer, uint8_t* host, int32_t pitchBytes, int64_t bytesPerPixel, Row row)
{
    const uint16_t* pixels = layer && CoversCanvas(*layer) ? layer->pixels : nullptr;
    if (!pixels || !host || canvasWidth <= 0 || pitchBytes < canvasWidth * bytesPerPixel)
        return false;
    for (int32_t y = 0; y < canvasHeight; ++y)
        row(CanvasRow(pixels, y), host + RowOffset(y, pitchBytes), static_cast<size_t>(canvasWidth));
    return true;
}

} // namespace

void GetRGBA64LayerRect(uint16_t* destination, int32_t pitchBytes, int32_t slot, int32_t x, int32_t y, int32_t width,
                        int32_t height)
{
    const Layer* layer = FilledSlot(slot);
    if (!layer || !destination || width <= 0 || height <= 0 || pitchBytes < int64_t{width} * 8)
        return;
    // Decision: a rectangle reaching outside the layer copies only its inside part, each pixel to the
    // place it would have had; the rest of the host buffer is left as it was.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + width, layer->width);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + height, layer->height);
    if (left >= right || top >= bottom)
        return;
    uint8_t* host = reinterpret_cast<uint8_t*>(destination);
    const size_t bytes = static_cast<size_t>(right - left) * 8;
    for (int64_t ly = top; ly < bottom; ++ly)
        std::memcpy(host + RowOffset(ly - y, pitchBytes) + static_cast<size_t>(left - x) * 8,
                    layer->pixels + static_cast<size_t>(ly) * static_cast<size_t>(layer->stride) +
                        static_cast<size_t>(left) * 4,
                    bytes);
}

void GetRGBA64Layer(uint8_t* destination, int32_t pitchBytes, int32_t slot)
{
    ForCanvasRows(FilledSlot(slot), destination, pitchBytes, 8,
                  [](const uint8_t* layerRow, uint8_t* hostRow, size_t n) { std::memcpy(hostRow, layerRow, n * 8); });
}

int32_t GetRGBA32Layer(uint8_t* destination, int32_t pitchBytes, int32_t slot)
{
    // A canvas-sized working buffer is written with streaming stores: it would not stay in the cache,
    // and so its lines are not read before they are written.
    const bool stream = ConversionSimdActive() && int64_t{canvasWidth} * 4 * canvasHeight >= kStreamingBytes;
    const bool done = ForCanvasRows(FilledSlot(slot), destination, pitchBytes, 4,
                                    [stream](const uint8_t* layerRow, uint8_t* hostRow, size_t n) {
                                        if (stream)
                                            RowRGBA64ToRGBA32StreamAvx2(layerRow, hostRow, n);
                                        else
                                            RowRGBA64ToRGBA32(layerRow, hostRow, n);
                                    });
    if (stream)
        StoreFence();
    return done ? canvasHeight : 0;
}

void GetRGB24Layer(uint8_t* destination, int32_t pitchBytes, int32_t slot)
{
    ForCanvasRows(FilledSlot(slot), destination, pitchBytes, 3,
                  [](const uint8_t* layerRow, uint8_t* hostRow, size_t n) { RowRGBA64ToRGB24(layerRow, hostRow, n); });
}

void GetRGB24FromAlpha(uint8_t* destination, int32_t pitchBytes)
{
    ForCanvasRows(CurrentWithPixels(), destination, pitchBytes, 3,
                  [](const uint8_t* layerRow, uint8_t* hostRow, size_t n) {
                      for (size_t i = 0; i < n; ++i) {
                          const uint8_t alpha = layerRow[8 * i + 7];
                          hostRow[3 * i + 0] = alpha;
                          hostRow[3 * i + 1] = alpha;
                          hostRow[3 * i + 2] = alpha;
                      }
                  });
}

void SetRGBA64Layer(const uint8_t* source, int32_t pitchBytes, int32_t slot)
{
    Layer* layer = FilledSlot(slot);
    uint16_t* pixels = CanvasArea(layer);
    if (!pixels || !source || canvasWidth <= 0 || pitchBytes < int64_t{canvasWidth} * 8)
        return;
    const size_t bytes = static_cast<size_t>(canvasWidth) * 8;
    for (int32_t y = 0; y < canvasHeight; ++y)
        std::memcpy(pixels + static_cast<size_t>(y) * static_cast<size_t>(rowStride), source + RowOffset(y, pitchBytes),
                    bytes);
}

// ---- Single-pixel reads ---------------------------------------------------------------------------

int32_t GetChannel64(int32_t x, int32_t y, int32_t channel) noexcept
{
    const uint16_t* pixels = CanvasArea(CurrentWithPixels());
    if (!pixels || channel < 0 || channel > 3 || x < 0 || y < 0 || x >= canvasWidth || y >= canvasHeight)
        return 0;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(rowStride) + 4 * static_cast<size_t>(x) +
                  static_cast<size_t>(channel)];
}

namespace {

// The high bytes of the canvas-sized RGBA64 buffer's pixel (x, y), which must be inside the canvas.
struct Bytes4 {
    uint32_t r, g, b, a;
};
inline Bytes4 HighBytesAt(const uint8_t* buffer, int32_t x, int32_t y) noexcept
{
    const uint8_t* p = buffer + (static_cast<size_t>(y) * static_cast<size_t>(canvasWidth) + static_cast<size_t>(x)) * 8;
    return {p[1], p[3], p[5], p[7]};
}

} // namespace

uint32_t RGBAAt(int32_t x, int32_t y, const uint8_t* buffer) noexcept
{
    if (!buffer || canvasWidth <= 0 || canvasHeight <= 0)
        return 0;
    x = std::clamp(x, 0, canvasWidth - 1);
    y = std::clamp(y, 0, canvasHeight - 1);
    const Bytes4 c = HighBytesAt(buffer, x, y);
    return c.r << 24 | c.g << 16 | c.b << 8 | c.a;
}

uint32_t ColorAt(int32_t x, int32_t y, const uint8_t* buffer) noexcept
{
    if (!buffer)
        return 0;
    if (x < 0 || y < 0 || x >= canvasWidth || y >= canvasHeight)
        return 0xFFFFFF;
    const Bytes4 c = HighBytesAt(buffer, x, y);
    return c.a << 24 | c.r << 16 | c.g << 8 | c.b;
}

const uint8_t* HistoryColour() noexcept
{
    // Decision: the history read uses the colour back buffer of history entry 0 (the current layer
    // as it stood at the last snapshot), and only while a step can be undone.
    if (!undo::CanUndo())
        return nullptr;
    return reinterpret_cast<const uint8_t*>(undo::BackColour());
}

uint32_t ColorAtMerged(int32_t x, int32_t y)
{
    // Decision: a point outside the canvas answers 0xFFFFFF, as every read of this form does, without
    // asking the merge for a pixel it does not have.
    if (x < 0 || y < 0 || x >= canvasWidth || y >= canvasHeight)
        return 0xFFFFFF;
    uint16_t pixel[4] = {0, 0, 0, 0};
    MergeRect(pixel, x, y, 1, 1);
    const uint32_t r = To8(pixel[0]), g = To8(pixel[1]), b = To8(pixel[2]), a = To8(pixel[3]);
    return a << 24 | r << 16 | g << 8 | b;
}

} // namespace tav::engine
