// View settings and the display compositor.
#pragma once

#include <cstdint>

namespace tav::compose {

// Largest number of output columns and rows one render writes; 0 until the host sets them.
extern int32_t viewWidth;
extern int32_t viewHeight;

// viewScaleInt and viewScale (engine/canvas.h): equal (as floats) means 1:1, scaleInt below scale
// reduces by scale, scaleInt above scale enlarges by scaleInt.
void SetScale(int32_t scaleInt, float scale) noexcept;
void SetViewSize(int32_t width, int32_t height) noexcept;
void SetOffset(int32_t offsetX, int32_t offsetY) noexcept;
void SetTracingMode(int32_t flag) noexcept;

// Composites the canvas rectangle (x, y, width, height) into 24-bit blue-green-red rows,
// pitchBytes apart, starting with the output pixel for the clipped (x, y). Allocates nothing.
void Render(uint8_t* destination, int32_t pitchBytes, int32_t x, int32_t y, int32_t width, int32_t height) noexcept;

// Number of output columns and rows a render of this request writes (0 x 0 when it writes nothing).
struct RenderExtent {
    int32_t columns = 0;
    int32_t rows = 0;
};
RenderExtent RenderSize(int32_t x, int32_t y, int32_t width, int32_t height) noexcept;

// Source pixels composited since load (each pixel of the visit list's stack counted once); read by
// the benchmarks and tests to show that an enlargement composites each canvas pixel once.
extern uint64_t compositedPixels;
// Pixels composited in registers through their whole stack (RowKernels::stack); read by the tests to
// show that they exercise that path.
extern uint64_t stackedPixels;
// Entry pixels left unread because a layer above hid them (each entry's pixel counted once).
extern uint64_t occludedPixels;

// Kernel selection. Reference runs every entry through the general per-pixel rule (no integer
// row shortcuts); Scalar adds the integer row kernels; Best uses their AVX2 forms where the
// processor has them (the default). All three give the same bytes; tests compare them.
enum class KernelChoice { Reference, Scalar, Best };
void UseKernels(KernelChoice choice) noexcept;
bool SimdAvailable() noexcept;
// Occlusion (the default): with the Scalar and Best kernels, the entries under a span that an opaque
// Normal layer at full opacity hides are not read there. The bytes are the same either way.
void UseOcclusion(bool on) noexcept;

} // namespace tav::compose
