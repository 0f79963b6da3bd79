// Layer stack.
#include <cstring>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "exports/guard.h"
#include "tavwork.h"

using namespace tav;
using namespace tav::engine;

namespace {
// Exposes the layer stack and copies whole layers in and out. The copy calls share this size,
// eight bytes for each canvas pixel, so a 1000 by 1000 canvas needs 8000000 bytes in the host's
// buffer. They first look up a filled slot and check that it covers the canvas, and otherwise
// return without copying or setting an error.
size_t CanvasBytes() { return CanvasPixels() * 8; }
} // namespace

extern "C" {

int32_t TAV_CreateLayer(int32_t slot, int32_t width, int32_t height)
{
    return Guarded("CreateLayer", [&] { return CreateLayer(slot, width, height); });
}

void TAV_DeleteLayer(int32_t slot)
{
    Guarded("DeleteLayer", [&] { DeleteLayer(slot); });
}

void TAV_SetLayer(int32_t slot)
{
    Guarded("SetLayer", [&] { SetLayer(slot); });
}

void TAV_SetLayerOptions(int32_t slot, int32_t visible, int32_t lockAlpha, int32_t opacityPercent, const char* modeName)
{
    Guarded("SetLayerOptions", [&] { SetLayerOptions(slot, visible, lockAlpha, opacityPercent, modeName); });
}

void TAV_SwapLayers(int32_t first, int32_t second) { SwapLayers(first, second); }

int32_t TAV_GetLayerCount(void) { return GetLayerCount(); }

int32_t TAV_GetLayerNum(void) { return currentLayerIndex; }

void TAV_GetLayerData(void* destination, int32_t slot)
{
    const Layer* layer = FilledSlot(slot);
    // The copy length comes from the canvas, not the layer, so a layer that doesn't cover it would
    // be read past its end.
    if (!destination || !layer || !CoversCanvas(*layer))
        return;
    std::memcpy(destination, layer->pixels, CanvasBytes());
}

void TAV_SetLayerData(const void* source, int32_t slot)
{
    Layer* layer = FilledSlot(slot);
    // The same test protects the write: without it a smaller layer would be overrun.
    if (!source || !layer || !CoversCanvas(*layer))
        return;
    std::memcpy(layer->pixels, source, CanvasBytes());
}

void TAV_CopyLayerData(int32_t fromSlot, int32_t toSlot)
{
    const Layer* from = FilledSlot(fromSlot);
    Layer* to = FilledSlot(toSlot);
    // Equal slots are turned away because memcpy must not be given overlapping ranges, and there
    // would be nothing to copy.
    if (!from || !to || from == to || !CoversCanvas(*from) || !CoversCanvas(*to))
        return;
    std::memcpy(to->pixels, from->pixels, CanvasBytes());
}

void TAV_FindDataExtentsLayer(int32_t slot, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    FindDataExtentsLayer(slot, left, top, right, bottom);
}

} // extern "C"
