/*
 * Owns the mask plane and its switches, and withholds a plane too small for the canvas.
 */
#include "engine/canvas.h"
#include "mask/mask.h"

namespace tav::mask {

Buffer<uint16_t> maskPlane;
uint8_t maskActive = 0;
uint8_t displayMask = 0;
MaskDisplayOptions maskOptions;

uint16_t* MaskIfPresent() noexcept
{
    return maskPlane && maskPlane.count >= engine::CanvasPixels() ? maskPlane.data : nullptr;
}

} // namespace tav::mask
