// The paint layer of a stroke in progress and the alpha-layer opacity.
#pragma once

#include <cstdint>

#include "engine/layers.h"

namespace tav::brush {

// Same record layout as a slot; pixels null when there is no paint layer.
extern engine::Layer paintLayer;
// Uniform opacity of the "Alpha Normal" family of blend modes; 0xFFFF at load.
extern uint16_t alphaLayerOpacity;

// Frees the paint layer's pixels.
void FreePaintLayer() noexcept;
// Empty dirty rectangle: left = canvasWidth, top = canvasHeight, right = bottom = 0.
void ResetPaintDirty() noexcept;

} // namespace tav::brush
