/*
 * Keeps the fixed table of layer slots: it allocates, fills and frees their pixels, selects the
 * current layer, stores options and measures painted extents. Pixels are four 16-bit values with
 * alpha last, and a null pixel pointer marks a slot as empty. Layer sizes come from the caller,
 * while coverage and extents go by the canvas geometry, which must be set first. Selecting a layer
 * or changing its options also drops or rebuilds the brush texture. Of these operations, only
 * setting options refreshes topLayerIndex.
 */
#include "engine/layers.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "brush/texture.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "undo/undo.h"

namespace tav::engine {

Layer layers[kLayerSlots];
Layer* currentLayer = nullptr;
int32_t currentLayerIndex = 0;
int32_t topLayerIndex = 1;
Layer* traceLayer = &layers[0];

// A name's position is its mode number, so the order must hold: "Texturize3" is 19, and the null
// at 20 keeps "Alpha Normal" at 21.
const char* const kModeNames[kModeCount] = {
    "Normal", "Multiply", "Screen", "Darken", "Lighten", "Difference", "Negation", "Exclusion",
    "Overlay", "Hard Light", "Soft Light", "Dodge", "Burn", "Reflect", "Glow", "Add", "Subtract",
    "Texturize", "Texturize2", "Texturize3", nullptr, "Alpha Normal", "Alpha Filter",
    "Alpha Black Outline", "Alpha Outline Tint 1", "Alpha Outline Tint 2", "Alpha Invert",
    "Alpha Shader", "Alpha Shader Color", "Alpha Shader Texture2", "Alpha Highlight Texture2",
    "Alpha Smooth", "Alpha Smooth Lum", "Alpha Smooth Lum2", "Alpha Smooth Lum3", "Alpha Smooth Lum4",
    "Alpha Smooth Lum5", "Alpha Overlay Outline", "Alpha Highlight", "Layer Mask", "Luminance Alpha",
    "Luminance Alpha Invert"};

// Matching is exact and case-sensitive. A null or unknown name gives 0, the same as "Normal", so
// callers cannot tell them apart.
int32_t ModeFromName(const char* name) noexcept
{
    if (!name)
        return 0;
    for (int32_t mode = 0; mode < kModeCount; ++mode)
        if (kModeNames[mode] && std::strcmp(kModeNames[mode], name) == 0)
            return mode;
    return 0;
}

// Compares pixel totals, not shapes: a 200 x 50 layer covers a 100 x 100 canvas. The sign checks
// come first because a negative side would turn into a huge size_t.
bool CoversCanvas(const Layer& layer) noexcept
{
    return layer.pixels && layer.width >= 0 && layer.height >= 0 &&
           static_cast<size_t>(layer.width) * static_cast<size_t>(layer.height) >= CanvasPixels();
}

// Returns 1 on success. A block of the same dimensions is reused and refilled; otherwise the old
// pixels are freed before the new allocation, so a failure there returns 0 with the slot empty but
// its new size stored.
int32_t CreateLayer(int32_t slot, int32_t width, int32_t height)
{
    // The row stride (width x 4) must fit in int32; a wider request leaves the slot as it was.
    if (!ValidSlot(slot) || width < 0 || height < 0 || width > INT32_MAX / 4)
        return 0;
    Layer& layer = layers[slot];
    if (layer.pixels && (layer.width != width || layer.height != height)) {
        FreeBytes(layer.pixels);
        layer.pixels = nullptr;
    }
    layer.width = width;
    layer.height = height;
    layer.stride = width * 4;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 8;
    // The background is opaque white (every byte 0xFF), every other slot transparent black. A new
    // transparent layer takes zeroed pages as they come, so only the white one, or a reused buffer,
    // is written here.
    const uint8_t fill = slot == 1 ? 0xFF : 0x00;
    bool filled = false;
    if (!layer.pixels) {
        const auto allocate = [&] {
            // Asking for at least one byte keeps null meaning failure, even for a layer without
            // pixels.
            const size_t n = bytes == 0 ? 1 : bytes;
            return static_cast<uint16_t*>(fill == 0 ? AllocateZeroedBytes(n) : AllocateBytes(n));
        };
        layer.pixels = allocate();
        // Ask the undo store for room until the allocation succeeds or nothing more comes back.
        const int32_t wantKilobytes = static_cast<int32_t>(bytes / 1024 > 0x7FFFFFFF ? 0x7FFFFFFF : bytes / 1024);
        while (!layer.pixels && undo::GetUndoCount() > 0) {
            if (undo::ReduceUndo(wantKilobytes) <= 0)
                break;
            layer.pixels = allocate();
        }
        if (!layer.pixels)
            return 0;
        filled = fill == 0;
    }
    if (!filled)
        std::memset(layer.pixels, fill, bytes);
    return 1;
}

void DeleteLayer(int32_t slot)
{
    if (!ValidSlot(slot))
        return;
    FreeBytes(layers[slot].pixels);
    layers[slot].pixels = nullptr;
}

void SetLayer(int32_t slot)
{
    Layer* layer = FilledSlot(slot);
    if (!layer)
        return;
    if (layer->mode == kTexturize3)
        brush::DeleteTexture();
    // Must run before currentLayer changes, as it rebuilds the texture for the layer being left.
    // The delete above comes first so that it cannot remove this new one.
    if (currentLayer && currentLayer != layer && currentLayer->visible && currentLayer->mode == kTexturize3)
        brush::CreateTexture(static_cast<int32_t>(currentLayer - layers));
    currentLayer = layer;
    currentLayerIndex = slot;
    undo::SaveUndoBackBuffer(slot);
}

void RecomputeTopLayerIndex() noexcept
{
    topLayerIndex = 1;
    // Searches downwards, so the first filled slot is the highest; visibility plays no part and
    // slot 0 is not considered.
    for (int32_t slot = kLayerSlots - 1; slot >= 1; --slot)
        if (layers[slot].pixels) {
            topLayerIndex = slot;
            break;
        }
}

void SetLayerOptions(int32_t slot, int32_t visible, int32_t lockAlpha, int32_t opacityPercent, const char* modeName)
{
    if (!ValidSlot(slot))
        return;
    Layer& layer = layers[slot];
    // Tests the old mode, so it has to precede the assignment below.
    if (layer.mode == kTexturize3)
        brush::DeleteTexture();
    layer.visible = static_cast<uint8_t>(visible);
    layer.lockAlpha = static_cast<uint8_t>(lockAlpha);
    // opacity = trunc(percent x 2.56); in double the product of an integer percentage never falls
    // just short of a whole number (100 -> 256, 99 -> 253, 50 -> 128).
    layer.opacity = static_cast<uint16_t>(static_cast<int32_t>(static_cast<double>(opacityPercent) * 2.56));
    // The zeros also terminate the name, since memcpy copies no terminator. A name of 50
    // characters or more is stored as empty.
    std::memset(layer.modeName, 0, sizeof layer.modeName);
    if (modeName && strnlen(modeName, 50) < 50)
        std::memcpy(layer.modeName, modeName, std::strlen(modeName));
    layer.mode = ModeFromName(modeName);
    RecomputeTopLayerIndex();
    if (&layer != currentLayer && layer.visible && layer.mode == kTexturize3)
        brush::CreateTexture(slot);
}

// Exchanges whole entries, pixel ownership included, without copying pixels. currentLayer still
// points at the same slot, which now holds the other content.
void SwapLayers(int32_t first, int32_t second)
{
    if (!ValidSlot(first) || !ValidSlot(second))
        return;
    std::swap(layers[first], layers[second]);
}

int32_t GetLayerCount() noexcept
{
    int32_t count = 0;
    for (const Layer& layer : layers)
        count += layer.pixels ? 1 : 0;
    return count;
}

void FindDataExtentsLayer(int32_t slot, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) noexcept
{
    const Layer* layer = FilledSlot(slot);
    if (!layer || !CoversCanvas(*layer) || !left || !top || !right || !bottom)
        return;
    // Starting from inverted bounds lets the first painted pixel set all four. Right and bottom
    // are inclusive: a lone pixel at (5, 7) gives 5, 7, 5, 7, while a fully transparent layer on a
    // 100 x 80 canvas gives 100, 80, 0, 0.
    int32_t l = canvasWidth, t = canvasHeight, r = 0, b = 0;
    for (int32_t y = 0; y < canvasHeight; ++y) {
        const uint16_t* row = layer->pixels + static_cast<size_t>(y) * static_cast<size_t>(rowStride);
        for (int32_t x = 0; x < canvasWidth; ++x) {
            if (row[4 * x + 3] == 0)
                continue;
            if (x < l) l = x;
            if (y < t) t = y;
            if (x > r) r = x;
            if (y > b) b = y;
        }
    }
    *left = l;
    *top = t;
    *right = r;
    *bottom = b;
}

} // namespace tav::engine
