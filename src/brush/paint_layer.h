// The paint layer of a stroke in progress, the alpha-layer opacity and whole-layer alpha utilities.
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

// The paint layer's pixels if it exists at the canvas size, else null.
uint16_t* PaintLayerIfPresent() noexcept;

// Creates the paint layer (canvas size, cleared) if there is none, then sets visible, lockAlpha 0,
// opacity = trunc(percent x 2.56) and the mode of modeName (a null name keeps the previous name and mode).
void CreatePaintLayer(int32_t opacityPercent, const char* modeName);
// All pixels 0, dirty rectangle empty.
void ClearPaintLayer() noexcept;
// All channels 0xFFFF, then the dirty rectangle 0, then the dirty rectangle emptied.
void ClearPaintLayerOld() noexcept;
// The dirty rectangle of the paint layer through the merge kernel into the slot, then a clear.
void MergePaintLayer(int32_t slot);
void DeletePaintLayer() noexcept;
// alphaLayerOpacity = trunc(percent x 0.01 x 65535).
void SetAlphaLayerOpacity(int32_t percent) noexcept;
// Softens the paint layer's alpha through an 8-bit blur; throws std::bad_alloc when its planes
// cannot be allocated.
void BlurPaintLayerAlpha();

// Whole-slot alpha utilities (the slot's own width, height and stride).
void SetLayerAlpha(int32_t slot, int32_t value) noexcept;
void NormalizeLayerAlpha(int32_t slot) noexcept;
void InvertAlpha(int32_t slot) noexcept;
// Canvas-sized host RGBA32 buffers (rows of canvasWidth x 4 bytes).
void InvertAlphaRGBA32(uint8_t* buffer) noexcept;
void SetAlphaFromRGBAImageColor(uint8_t* buffer, int32_t r, int32_t g, int32_t b) noexcept;

} // namespace tav::brush
