/*
 * Defines the shared stroke state; freeing drops only the pixels and nulls their pointer, so
 * geometry and dirty rectangle keep their old values until reset.
 */
#include "brush/paint_layer.h"
#include "engine/buffer.h"
#include "engine/canvas.h"

namespace tav::brush {

engine::Layer paintLayer;
uint16_t alphaLayerOpacity = 0xFFFF;

void FreePaintLayer() noexcept
{
    FreeBytes(paintLayer.pixels);
    paintLayer.pixels = nullptr;
}

void ResetPaintDirty() noexcept
{
    paintLayer.dirtyLeft = engine::canvasWidth;
    paintLayer.dirtyTop = engine::canvasHeight;
    paintLayer.dirtyRight = 0;
    paintLayer.dirtyBottom = 0;
}

} // namespace tav::brush
