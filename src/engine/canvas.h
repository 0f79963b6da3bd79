// Canvas geometry, view state and the canvas lifecycle (one canvas per process).
#pragma once

#include <atomic>
#include <cstdint>

namespace tav::engine {

inline constexpr int32_t kMaxCanvasSide = 10000;

extern void* hostWindow;
extern int32_t canvasWidth;     // 0 .. 10000
extern int32_t canvasHeight;    // 0 .. 10000
extern int32_t rowStride;       // canvasWidth x 4, in 16-bit values
extern int32_t brushAreaSize;   // side of the square brush working area, not clamped
extern int32_t brushRowStride;  // brushAreaSize x 4, in 16-bit values
extern int32_t canvasReserved;  // stored, never read

// View state read by the compositor.
extern int32_t viewScaleInt;
extern float viewScale;
extern int32_t viewOffsetX;
extern int32_t viewOffsetY;

extern uint8_t tracingMode;
// Set by the hidden window's procedure, read and cleared by TAV_IsDisplayChanged.
extern std::atomic<uint8_t> displayChanged;

// Start directory (1024 bytes) and the system-directory text (260 bytes).
inline constexpr int32_t kStartDirBytes = 1024;
inline constexpr int32_t kWindowsDirBytes = 260;
extern char startDir[kStartDirBytes];
extern char windowsDirText[kWindowsDirBytes];

// Pixels of the canvas as a size_t, for buffer sizes.
inline size_t CanvasPixels() noexcept
{
    return static_cast<size_t>(canvasWidth) * static_cast<size_t>(canvasHeight);
}

// Lifecycle. Failures throw (std::bad_alloc); the export guard reports them.
void CreateImage(void* window, int32_t width, int32_t height, int32_t brushArea, int32_t reserved);
void NewSize(void* window, int32_t width, int32_t height, int32_t brushArea, int32_t reserved);
void DeleteImage();

} // namespace tav::engine
