// The four canvas-sized 8-bit working buffers of image processing, the imaging-library start-up
// record, the whole-canvas flips and the small routines the effects share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/buffer.h"

namespace tav::imaging {

extern Buffer<uint8_t> IPLSrcBuffer32; // RGBA32, canvasWidth x canvasHeight, stride canvasWidth x 4
extern Buffer<uint8_t> IPLDstBuffer32;
extern Buffer<uint8_t> IPLSrcBuffer24; // RGB24, stride canvasWidth x 3
extern Buffer<uint8_t> IPLDstBuffer24;

void FreeWorkingBuffers() noexcept;

// The pointer of a working buffer when it holds at least the current canvas's pixels at the given
// bytes per pixel, else null. A buffer allocated before a change of canvas size is too small, and
// every user treats it as missing rather than writing past its end.
uint8_t* CanvasSized(const Buffer<uint8_t>& buffer, size_t bytesPerPixel) noexcept;

// Imaging-library start-up and shut-down. Our layer needs no set-up; it records which parts were
// initialised, and in which order, so that the life cycle can be checked.
enum class LibraryPart : uint8_t { kNone = 0, kCore40, kEffects40, kCore3, kEffects3 };
inline constexpr int32_t kLibraryParts = 4;
extern LibraryPart libraryInitOrder[kLibraryParts]; // in call order; kNone where not (yet) called
extern uint8_t libraryCore3Active;                  // set by IS3Initialize, cleared by IS3Exit
int32_t IS40_Initialize() noexcept;
int32_t ISE40_Initialize() noexcept;
int32_t IS3Initialize() noexcept;
int32_t ISE3Initialize() noexcept;
int32_t IS3Exit() noexcept;
int32_t IPLInit() noexcept; // the four initialisers in order; the result of the last
int32_t IPLExit() noexcept; // IS3Exit only

// Buffer life cycle. Allocation failures throw std::bad_alloc (after the old buffer is freed, so the
// pointer is null); the export guard records the operation's text.
void AllocSrcBuffer32();
int32_t UpdateSrcBuffer32();
void SetSrcBuffer32(const void* pixels) noexcept;
void FreeSrcBuffer32() noexcept;
void AllocDstBuffer32();
void SetDstBuffer32(const void* pixels) noexcept;
void FreeDstBuffer32() noexcept;
void AllocSrcBuffer24();
void FreeSrcBuffer24() noexcept;
void AllocDstBuffer24();
void FreeDstBuffer24() noexcept;
void ApplyMaskToAlphaIPLSrcRGBA();

// Mirrors every filled layer 1 .. topLayerIndex through one RGBA32 block (loses the low bytes).
void IPLFlipHorizontal();
void IPLFlipVertical();

// First colour, packed r + 256 g + 65536 b, that no pixel of the RGBA32 image holds (alpha ignored),
// searched with blue outermost, then green, then red; 256 when every colour occurs.
int32_t FindUnusedColor(const uint8_t* image, int32_t width, int32_t height);
// The search as the system first wrote it: one pass over the image per (green, blue) pair. Kept as
// the reference the fast search is tested against.
int32_t FindUnusedColorByPasses(const uint8_t* image, int32_t width, int32_t height) noexcept;
// Sets the alpha byte of every RGBA32 pixel to alpha (low byte).
void FillBufferAlpha(uint8_t* image, int32_t width, int32_t height, int32_t alpha) noexcept;
// Host merge choice of the pattern generators: 0 -> 12, 1 .. 12 -> 0 .. 11, anything else unchanged.
constexpr int32_t RemapGeneratorMode(int32_t mode) noexcept
{
    return mode == 0 ? 12 : (mode >= 1 && mode <= 12) ? mode - 1 : mode;
}
static_assert(RemapGeneratorMode(0) == 12 && RemapGeneratorMode(1) == 0 && RemapGeneratorMode(12) == 11 &&
              RemapGeneratorMode(13) == 13 && RemapGeneratorMode(-4) == -4);

} // namespace tav::imaging
