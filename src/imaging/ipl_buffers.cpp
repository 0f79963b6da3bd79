// Working-buffer life cycle, the whole-canvas flips and the shared routines of the effects.
#include <algorithm>
#include <cstring>
#include <new>

#include "bindings/imaging_library.h"
#include "brush/texture.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"

namespace tav::imaging {

namespace {

void RecordInit(LibraryPart part) noexcept
{
    for (LibraryPart& slot : libraryInitOrder)
        if (slot == LibraryPart::kNone) {
            slot = part;
            return;
        }
}

size_t Bytes32() noexcept { return engine::CanvasPixels() * 4; }
int32_t Pitch32() noexcept { return engine::canvasWidth * 4; }

// Fills a canvas-sized RGBA32 block from the current layer; the rows copied, 0 without pixels.
int32_t FillFromCurrentLayer(uint8_t* block)
{
    if (!engine::CurrentWithPixels())
        return 0;
    return engine::GetRGBA32Layer(block, Pitch32(), engine::currentLayerIndex);
}

template <class Mirror>
void FlipEveryLayer(Mirror mirror)
{
    const int32_t w = engine::canvasWidth, h = engine::canvasHeight;
    if (engine::CanvasPixels() == 0)
        return;
    Buffer<uint8_t> block;
    block.AllocateOrThrow(Bytes32());
    for (int32_t slot = 1; slot <= engine::topLayerIndex && slot < engine::kLayerSlots; ++slot) {
        const engine::Layer* layer = engine::FilledSlot(slot);
        if (!layer || !engine::CoversCanvas(*layer))
            continue;
        engine::GetRGBA32Layer(block.data, w * 4, slot);
        if (!mirror(block.data, w, h))
            continue;
        // Decision: the written rectangle is the layer's own extent limited to the block, so a layer
        // record wider or taller than the canvas never makes the load read past the block.
        engine::LoadRGBA32Layer(block.data, w * 4, slot, 0, 0, std::min(layer->width, w), std::min(layer->height, h),
                                0);
    }
}

} // namespace

int32_t IS40_Initialize() noexcept { RecordInit(LibraryPart::kCore40); return 1; }
int32_t ISE40_Initialize() noexcept { RecordInit(LibraryPart::kEffects40); return 1; }
int32_t IS3Initialize() noexcept
{
    RecordInit(LibraryPart::kCore3);
    libraryCore3Active = 1;
    return 1;
}
int32_t ISE3Initialize() noexcept { RecordInit(LibraryPart::kEffects3); return 1; }
int32_t IS3Exit() noexcept
{
    libraryCore3Active = 0;
    return 1;
}

int32_t IPLInit() noexcept
{
    // The 4.0 core, the 4.0 effects, the 3.x core, the 3.x effects: the later parts build on the earlier.
    IS40_Initialize();
    ISE40_Initialize();
    IS3Initialize();
    return ISE3Initialize();
}

int32_t IPLExit() noexcept { return IS3Exit(); }

void AllocSrcBuffer32()
{
    IPLSrcBuffer32.Reset();
    IPLSrcBuffer32.AllocateOrThrow(Bytes32());
    // Decision: without a canvas-covering current layer the buffer starts transparent black rather
    // than holding leftover heap bytes that an effect would write back.
    if (FillFromCurrentLayer(IPLSrcBuffer32.data) == 0)
        std::memset(IPLSrcBuffer32.data, 0, IPLSrcBuffer32.Bytes());
}

int32_t UpdateSrcBuffer32()
{
    uint8_t* src = CanvasSized(IPLSrcBuffer32, 4);
    return src ? FillFromCurrentLayer(src) : 0;
}

void SetSrcBuffer32(const void* pixels) noexcept
{
    if (uint8_t* src = CanvasSized(IPLSrcBuffer32, 4); src && pixels)
        std::memcpy(src, pixels, Bytes32());
}

void FreeSrcBuffer32() noexcept { IPLSrcBuffer32.Reset(); }

void AllocDstBuffer32()
{
    IPLDstBuffer32.Reset();
    IPLDstBuffer32.AllocateOrThrow(Bytes32());
}

void SetDstBuffer32(const void* pixels) noexcept
{
    if (uint8_t* dst = CanvasSized(IPLDstBuffer32, 4); dst && pixels)
        std::memcpy(dst, pixels, Bytes32());
}

void FreeDstBuffer32() noexcept { IPLDstBuffer32.Reset(); }

void AllocSrcBuffer24()
{
    IPLSrcBuffer24.Reset();
    IPLSrcBuffer24.AllocateOrThrow(engine::CanvasPixels() * 3);
    if (engine::CurrentWithPixels())
        engine::GetRGB24Layer(IPLSrcBuffer24.data, engine::canvasWidth * 3, engine::currentLayerIndex);
}

void FreeSrcBuffer24() noexcept { IPLSrcBuffer24.Reset(); }

void AllocDstBuffer24()
{
    IPLDstBuffer24.Reset();
    IPLDstBuffer24.AllocateOrThrow(engine::CanvasPixels() * 3);
}

void FreeDstBuffer24() noexcept { IPLDstBuffer24.Reset(); }

void ApplyMaskToAlphaIPLSrcRGBA()
{
    if (uint8_t* src = CanvasSized(IPLSrcBuffer32, 4); src && mask::maskActive)
        mask::ApplyMaskToAlpha_RGBA32(src);
}

void IPLFlipHorizontal()
{
    FlipEveryLayer([](uint8_t* block, int32_t w, int32_t h) {
        return bindings::IS3HorizontalFlipImage(block, w, h, 4, w * 4) != 0;
    });
}

void IPLFlipVertical()
{
    FlipEveryLayer([](uint8_t* block, int32_t w, int32_t h) { return bindings::IS3VerticalFlipImage(block, w * 4, h) != 0; });
}

int32_t FindUnusedColorByPasses(const uint8_t* image, int32_t width, int32_t height) noexcept
{
    const size_t pixels = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    int32_t blue = 0;
    for (; blue < 256; ++blue)
        for (int32_t green = 0; green < 256; ++green) {
            uint8_t seen[256] = {};
            for (size_t i = 0; i < pixels; ++i) {
                const uint8_t* p = image + 4 * i;
                if (p[1] == green && p[2] == blue)
                    seen[p[0]] = 1;
            }
            for (int32_t red = 0; red < 256; ++red)
                if (!seen[red])
                    return red + 256 * green + 65536 * blue;
        }
    return blue; // every colour occurs: the blue counter has run to 256
}

int32_t FindUnusedColor(const uint8_t* image, int32_t width, int32_t height)
{
    if (!image)
        return 0;
    // Blue outermost, green, red innermost visits the packed value r + 256 g + 65536 b in ascending
    // order, so one presence bitmap over all 2^24 colours and a scan for its first clear bit give the
    // answer of the per-(green, blue) passes in a single pass over the image.
    Buffer<uint64_t> present;
    // Decision: without the 2 MB bitmap the search falls back to the passes, which give the same answer.
    if (!present.Allocate((size_t{1} << 24) / 64))
        return FindUnusedColorByPasses(image, width, height);
    std::memset(present.data, 0, present.Bytes());
    const size_t pixels = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = image + 4 * i;
        const uint32_t colour = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
        present.data[colour >> 6] |= uint64_t{1} << (colour & 63);
    }
    for (size_t word = 0; word < present.count; ++word)
        if (present.data[word] != ~uint64_t{0})
            return static_cast<int32_t>(word * 64 + static_cast<size_t>(__builtin_ctzll(~present.data[word])));
    return 256;
}

void FillBufferAlpha(uint8_t* image, int32_t width, int32_t height, int32_t alpha) noexcept
{
    if (!image || width <= 0 || height <= 0)
        return;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const uint8_t a = static_cast<uint8_t>(alpha);
    for (size_t i = 0; i < pixels; ++i)
        image[4 * i + 3] = a;
}

} // namespace tav::imaging
