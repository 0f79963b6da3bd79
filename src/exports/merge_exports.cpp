// Merges.
#include "engine/canvas.h"
#include "engine/merge.h"
#include "exports/guard.h"
#include "tavwork.h"

using namespace tav;
using namespace tav::engine;

extern "C" {

// Exposes layer merging to C callers, viewing each merge destination as 16-bit values. The
// whole-canvas forms reuse the rectangle functions, starting at 0, 0 with the canvas size read at
// the time of the call. No destination size is passed, so the caller must provide room for the
// whole area requested.
void TAV_MergeLayer(int32_t sourceSlot, int32_t destinationSlot) { MergeLayer(sourceSlot, destinationSlot); }

void TAV_MergeLayerIntoRect(int32_t sourceSlot, void* destination, int32_t x, int32_t y, int32_t width,
                            int32_t height)
{
    MergeLayerIntoRect(sourceSlot, static_cast<uint16_t*>(destination), x, y, width, height);
}

void TAV_MergeLayerInto(int32_t sourceSlot, void* destination)
{
    MergeLayerIntoRect(sourceSlot, static_cast<uint16_t*>(destination), 0, 0, canvasWidth, canvasHeight);
}

void TAV_MergeRect(void* destination, int32_t x, int32_t y, int32_t width, int32_t height)
{
    MergeRect(static_cast<uint16_t*>(destination), x, y, width, height);
}

void TAV_Merge(void* destination) { MergeRect(static_cast<uint16_t*>(destination), 0, 0, canvasWidth, canvasHeight); }

// The ignored argument holds its place in the C signature; dropping it would shift slot and
// everything after it for existing callers.
void TAV_LoadRGBA32Layer_BAD(void* image, int32_t ignored, int32_t slot, int32_t width, int32_t height, int32_t adjust)
{
    (void)ignored;
    Guarded("LoadRGBA32Layer",
            [&] { LoadRGBA32LayerBad(static_cast<uint8_t*>(image), slot, width, height, adjust); });
}

} // extern "C"
