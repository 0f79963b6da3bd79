#include "engine/canvas.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "brush/brush_state.h"
#include "brush/paint_layer.h"
#include "brush/texture.h"
#include "engine/buffer.h"
#include "engine/layers.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"
#include "undo/undo.h"

namespace tav::engine {

void* hostWindow = nullptr;
int32_t canvasWidth = 0;
int32_t canvasHeight = 0;
int32_t rowStride = 0;
int32_t brushAreaSize = 0;
int32_t brushRowStride = 0;
int32_t canvasReserved = 0;
int32_t viewScaleInt = 1;
float viewScale = 1.0f;
int32_t viewOffsetX = 0;
int32_t viewOffsetY = 0;
uint8_t tracingMode = 0;
std::atomic<uint8_t> displayChanged{0};
char startDir[kStartDirBytes] = {};
char windowsDirText[kWindowsDirBytes] = {};

namespace {

// An out-of-range side becomes 100, not the nearest limit; 0 is accepted and gives an empty
// canvas.
constexpr int32_t ClampSide(int32_t side) noexcept { return side < 0 || side > kMaxCanvasSide ? 100 : side; }
static_assert(ClampSide(-5) == 100 && ClampSide(20000) == 100 && ClampSide(10000) == 10000 && ClampSide(0) == 0);

void ResetView() noexcept
{
    viewScaleInt = 1;
    viewScale = 1.0f;
    viewOffsetX = 0;
    viewOffsetY = 0;
}

// Decision: a brush area whose row stride (side x 4) passes int32 is refused before anything
// changes; the call then reports its fault text like any other failure.
void CheckBrushArea(int32_t brushArea)
{
    if (brushArea > INT32_MAX / 4 || brushArea < INT32_MIN / 4)
        throw std::length_error("brush area");
}

// Needs canvasWidth stored beforehand, as rowStride is derived from it: 1000 pixels give 4000
// values.
void StoreBrushGeometry(int32_t brushArea, int32_t reserved) noexcept
{
    rowStride = canvasWidth * 4;
    brushAreaSize = brushArea;
    brushRowStride = brushArea * 4;
    canvasReserved = reserved;
}

void AllocateMaskPlane()
{
    if (mask::maskPlane.count != CanvasPixels() || !mask::maskPlane)
        mask::maskPlane.AllocateOrThrow(CanvasPixels());
    // Every value 0xFFFF: both bytes equal, so a byte fill.
    std::memset(mask::maskPlane.data, 0xFF, mask::maskPlane.Bytes());
}

int32_t CanvasKilobytes() noexcept
{
    // Ten bytes per pixel, rounded down to whole kilobytes: 1000 x 1000 gives 9765.
    return static_cast<int32_t>(static_cast<int64_t>(canvasHeight) * canvasWidth * 10 / 1024);
}

void RebuildPatternArrays() noexcept
{
    brush::BuildPatternArray(brush::gritTestPattern, 255, 1000000);
    brush::BuildPatternArray(brush::gritValuePattern, 254, 1000000);
}

} // namespace

void CreateImage(void* window, int32_t width, int32_t height, int32_t brushArea, int32_t reserved)
{
    CheckBrushArea(brushArea);
    hostWindow = window;
    canvasWidth = ClampSide(width);
    canvasHeight = ClampSide(height);
    StoreBrushGeometry(brushArea, reserved);
    ResetView();
    for (Layer& layer : layers) {
        FreeBytes(layer.pixels);
        layer.pixels = nullptr;
    }
    currentLayer = nullptr;
    brush::AllocateBrushArea();
    AllocateMaskPlane();
    mask::maskActive = 1;
    tracingMode = 0;
    traceLayer = &layers[0];
    undo::AllocateBackBuffers();
    undo::ClearUndo();
    undo::currentUndoMemory = CanvasKilobytes();
    RebuildPatternArrays();
    // Decision: the working buffers, texture plane and paint layer of an earlier canvas are released
    // rather than dropped, so a CreateImage without DeleteImage neither leaks them nor lets a stale
    // plane shape the new canvas's loads.
    imaging::FreeWorkingBuffers();
    brush::texturePlane.Reset();
    brush::FreePaintLayer();
}

void NewSize(void* window, int32_t width, int32_t height, int32_t brushArea, int32_t reserved)
{
    CheckBrushArea(brushArea);
    canvasWidth = ClampSide(width);
    canvasHeight = ClampSide(height);
    hostWindow = window;
    // Decision: the mask plane and the back buffers of a canvas with as many pixels as the new one
    // are kept and filled again rather than freed and made afresh: the result is the same and the
    // pages are already there. They stay out of reach of the history reset below.
    Buffer<uint16_t> keptMask;
    if (mask::maskPlane.count == CanvasPixels())
        keptMask = std::move(mask::maskPlane);
    mask::maskPlane.Reset();
    brush::texturePlane.Reset();
    undo::KeptBackBuffers keptBack;
    undo::SetBackBuffersAside(CanvasPixels(), keptBack);
    undo::ResetHistoryTable();
    undo::ClearUndo();
    undo::currentUndoMemory = 0;
    brush::FreePaintLayer();
    brush::FreeBrushArea();
    imaging::FreeWorkingBuffers();
    StoreBrushGeometry(brushArea, reserved);
    ResetView();
    brush::AllocateBrushArea();
    mask::maskPlane = std::move(keptMask);
    AllocateMaskPlane();
    mask::maskActive = 1;
    tracingMode = 0;
    if (!undo::KeepBackBuffers(keptBack))
        undo::AllocateBackBuffers();
    undo::ClearUndo();
    undo::currentUndoMemory = CanvasKilobytes();
    RebuildPatternArrays();
}

void DeleteImage()
{
    mask::maskPlane.Reset();
    brush::texturePlane.Reset();
    undo::FreeBackBuffers();
    undo::ResetHistoryTable();
    undo::ClearUndo();
    undo::currentUndoMemory = 0;
    brush::FreePaintLayer();
    brush::FreeBrushArea();
    // currentLayer may still point at a slot afterwards; CurrentWithPixels then gives null because
    // the pixels are gone.
    for (int32_t slot = 0; slot < kLayerSlots; ++slot)
        DeleteLayer(slot);
    imaging::FreeWorkingBuffers();
    // Decision: with the canvas gone its size reads 0, so canvas-sized operations called afterwards
    // find nothing to walk.
    canvasWidth = canvasHeight = rowStride = 0;
}

} // namespace tav::engine
