// The merge kernel's rectangle walk as the scalar reference and its vector forms share it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav::engine {

// One rectangle of the merge: rows of width pixels, strides in 16-bit values; mask is the Layer Mask
// layer's pixels at the source's position (null without one). opacityFactor is opacity + 1, or 256
// at full opacity (w = A x opacityFactor / 256).
struct KernelArgs {
    const uint16_t* source;
    const uint16_t* mask;
    uint16_t* destination;
    ptrdiff_t sourceStride;
    ptrdiff_t destStride;
    int32_t width;
    int32_t height;
    uint32_t opacityFactor;
    uint32_t alphaLayerOpacity;
    bool sameMode;
    const float* colourScale;
    const float* alphaScale;
};

using MergeRowsFn = void (*)(const KernelArgs&) noexcept;

// The vector form of the merge for a colour mode (0 .. 18 but 19, and 20): it handles the first
// width / 8 x 8 columns of every row (the caller runs the reference over the rest), with exactly the
// reference's per-pixel steps. Null when the mode has none or the processor lacks AVX2.
MergeRowsFn Avx2MergeRows(int32_t mode, bool lockAlpha, bool masked) noexcept;

// 1 (the default): merges use the vector form where there is one; 0: always the scalar reference.
extern uint8_t mergeSimd;

} // namespace tav::engine
