// The dab shape: size x size coverage values (0 .. 65535) at the top-left of the brush area, built
// as a round brush or from a cached picture.
#pragma once

#include <cstdint>

namespace tav::brush {

// Builds the dab shape from a script or image-file picture (rotated by param degrees, blurred by
// shapeBlur), or the built-in round brush when name has at most one character or nothing loads.
void SetBrushShape(const char* name, int32_t param);
// The same from image files only, without the shape blur.
void SetBrushShapeOriginal(const char* name, int32_t param);

// The built-in round brush for the current size, softness, invertShape and shapeIntensity.
void BuildRoundShape() noexcept;

} // namespace tav::brush
