// Pictures to and from the clipboard (as device-independent bitmaps) and screen capture.
#pragma once

#include <cstdint>

namespace tav::io {

void ToClipboard();
void ToClipboardRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void RGBA32ToClipboardRect(const uint8_t* image, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t FromClipboard();
int32_t FromClipboardInto(int32_t x, int32_t y, int32_t centre);

// Which of the three scaled/rotated pastes runs.
enum class PasteVariant { kScaleFactor, kLongerSide, kLongerSideNewRotation };
// size is the scale factor (kScaleFactor) or the longer side's target length; always returns 0.
int32_t FromClipboardIntoScaled(PasteVariant variant, int32_t x, int32_t y, double size, int32_t angle,
                                int32_t centre, int32_t smooth);

int32_t ScreenCapture();
int32_t ScreenCaptureInto();

} // namespace tav::io
