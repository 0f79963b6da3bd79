// Run-length lines (RGBA32 and G8 runs) and the compressed layer transfer.
#include <algorithm>
#include <climits>
#include <cstring>

#include "bindings/imaging_library.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/pixels.h"

namespace tav::engine {

namespace {

inline constexpr uint32_t kMaxRun = 255;

// The four high bytes of RGBA64 pixel i packed red | green << 8 | blue << 16 | alpha << 24, so that
// its little-endian bytes are the record's channel bytes in order.
inline uint32_t RunKeyRGBA(const uint8_t* source, size_t i) noexcept
{
    const uint8_t* p = source + 8 * i;
    return uint32_t{p[1]} | uint32_t{p[3]} << 8 | uint32_t{p[5]} << 16 | uint32_t{p[7]} << 24;
}

inline uint8_t* EmitRGBA(uint8_t* out, uint32_t count, uint32_t key) noexcept
{
    out[0] = static_cast<uint8_t>(count);
    std::memcpy(out + 1, &key, 4);
    return out + kRunBytesRGBA32;
}

inline uint8_t* EmitG8(uint8_t* out, uint32_t count, uint8_t value) noexcept
{
    out[0] = static_cast<uint8_t>(count);
    out[1] = value;
    return out + kRunBytesG8;
}

} // namespace

// A run opens with the first pixel; each following pixel extends it while its four high bytes equal
// the run's and the count is below 255, otherwise the run is written and a new one opened.
size_t RLECompressRGBA64ToRGBA32(const uint8_t* source, uint8_t* destination, int32_t pixelCount) noexcept
{
    // Decision: a count below 1 writes nothing and returns 0; a one-pixel run would read a pixel the
    // host did not hand over.
    if (!source || !destination || pixelCount < 1)
        return 0;
    uint8_t* out = destination;
    uint32_t key = RunKeyRGBA(source, 0);
    uint32_t count = 1;
    for (size_t i = 1, n = static_cast<size_t>(pixelCount); i < n; ++i) {
        const uint32_t next = RunKeyRGBA(source, i);
        if (next == key && count < kMaxRun) {
            ++count;
            continue;
        }
        out = EmitRGBA(out, count, key);
        key = next;
        count = 1;
    }
    out = EmitRGBA(out, count, key);
    return static_cast<size_t>(out - destination);
}

size_t RLECompressG16ToG8(const uint8_t* source, uint8_t* destination, int32_t valueCount) noexcept
{
    if (!source || !destination || valueCount < 1)
        return 0;
    uint8_t* out = destination;
    uint8_t value = source[1];
    uint32_t count = 1;
    for (size_t i = 1, n = static_cast<size_t>(valueCount); i < n; ++i) {
        const uint8_t next = source[2 * i + 1];
        if (next == value && count < kMaxRun) {
            ++count;
            continue;
        }
        out = EmitG8(out, count, value);
        value = next;
        count = 1;
    }
    out = EmitG8(out, count, value);
    return static_cast<size_t>(out - destination);
}

// Runs are read in order until n pixels are written; a run that would pass the n-th pixel is cut
// there, and a count of 0 writes nothing. No byte after the run holding the n-th pixel is read.
size_t RLEUncompressRGBA32ToRGBA64(const uint8_t* source, uint8_t* destination, int32_t pixelCount) noexcept
{
    if (!source || !destination || pixelCount < 1)
        return 0;
    const uint8_t* in = source;
    uint8_t* out = destination;
    size_t remaining = static_cast<size_t>(pixelCount);
    while (remaining > 0) {
        const size_t count = std::min<size_t>(in[0], remaining);
        // Each channel byte x 256: the byte lands in the high half of its 16-bit value.
        const uint64_t pixel = uint64_t{in[1]} << 8 | uint64_t{in[2]} << 24 | uint64_t{in[3]} << 40 |
                               uint64_t{in[4]} << 56;
        in += kRunBytesRGBA32;
        for (size_t i = 0; i < count; ++i)
            std::memcpy(out + 8 * i, &pixel, 8);
        out += 8 * count;
        remaining -= count;
    }
    return static_cast<size_t>(in - source);
}

size_t RLEUncompressG8ToG16(const uint8_t* source, uint8_t* destination, int32_t valueCount) noexcept
{
    if (!source || !destination || valueCount < 1)
        return 0;
    const uint8_t* in = source;
    uint8_t* out = destination;
    size_t remaining = static_cast<size_t>(valueCount);
    while (remaining > 0) {
        const size_t count = std::min<size_t>(in[0], remaining);
        const uint8_t value = in[1];
        in += kRunBytesG8;
        for (size_t i = 0; i < count; ++i) {
            out[2 * i] = 0;
            out[2 * i + 1] = value;
        }
        out += 2 * count;
        remaining -= count;
    }
    return static_cast<size_t>(in - source);
}

// ---- Lines of a layer -----------------------------------------------------------------------------

namespace {

// Canvas row `row` of the slot as bytes, when the slot covers the canvas and the row is on it.
uint8_t* CanvasRowOfSlot(int32_t slot, int32_t row) noexcept
{
    uint16_t* pixels = CanvasArea(FilledSlot(slot));
    if (!pixels || row < 0 || row >= canvasHeight || canvasWidth <= 0)
        return nullptr;
    return reinterpret_cast<uint8_t*>(pixels + static_cast<size_t>(row) * static_cast<size_t>(rowStride));
}

} // namespace

int32_t GetRGBA32LayerLineRLE(uint8_t* destination, int32_t slot, int32_t row)
{
    const uint8_t* line = CanvasRowOfSlot(slot, row);
    return line ? static_cast<int32_t>(RLECompressRGBA64ToRGBA32(line, destination, canvasWidth)) : 0;
}

void PutRGBA32LayerLineRLE(const uint8_t* source, int32_t slot, int32_t row)
{
    uint8_t* line = CanvasRowOfSlot(slot, row);
    if (line)
        RLEUncompressRGBA32ToRGBA64(source, line, canvasWidth);
}

// ---- Compressed layer transfer --------------------------------------------------------------------

int32_t GetRGBA32LayerCompressed(void* output, int32_t argA, int32_t slot, int32_t argB)
{
    if (!FilledSlot(slot) || !output)
        return 0;
    const size_t bytes = CanvasPixels() * 4;
    if (bytes == 0 || bytes > INT32_MAX)
        return 0;
    Buffer<uint8_t> scratch;
    scratch.AllocateOrThrow(bytes);
    if (GetRGBA32Layer(scratch.data, canvasWidth * 4, slot) == 0)
        return 0;
    return bindings::IS3ZDeflateBuffer(scratch.data, static_cast<int32_t>(bytes), output, argA, argB);
}

void LoadRGBA32LayerCompressed(const void* input, int32_t argA, int32_t slot)
{
    const Layer* layer = FilledSlot(slot);
    if (!layer || !input || layer->width <= 0 || layer->height <= 0)
        return;
    const size_t bytes = static_cast<size_t>(layer->width) * static_cast<size_t>(layer->height) * 4;
    if (bytes > INT32_MAX)
        return;
    Buffer<uint8_t> scratch;
    scratch.AllocateOrThrow(bytes);
    const int32_t produced =
        bindings::IS3ZInflateBuffer(input, argA, scratch.data, static_cast<int32_t>(bytes), 0);
    // Decision: only a stream that expands to the whole layer is loaded; a corrupt or short stream
    // leaves the layer unchanged instead of loading bytes nobody wrote.
    if (produced != static_cast<int32_t>(bytes))
        return;
    LoadRGBA32Layer(scratch.data, layer->width * 4, slot, 0, 0, layer->width, layer->height, 0);
}

} // namespace tav::engine
