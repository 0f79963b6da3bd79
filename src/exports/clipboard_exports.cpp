// Clipboard and screen capture.
#include "exports/guard.h"
#include "io/clipboard.h"
#include "tavwork.h"

using namespace tav;
using io::PasteVariant;

extern "C" {

// Moves pixels between the program and the clipboard or screen by forwarding to io under Guarded.
// Calls that return a value give 0 when the work throws, and the calls without a result leave only
// the error text as a sign of failure. The three scaled pastes share one io routine and differ in
// the PasteVariant they pass.
void TAV_ToClipboard(void)
{
    Guarded("ToClipBoard", [] { io::ToClipboard(); });
}
void TAV_ToClipboardRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Guarded("ToClipBoardRect", [&] { io::ToClipboardRect(left, top, right, bottom); });
}
void TAV_RGBA32ToClipboardRect(const void* image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The image is only read, as the const cast shows; the rectangle goes on to io without being
    // checked here.
    Guarded("RGBA32ToClipboardRect",
            [&] { io::RGBA32ToClipboardRect(static_cast<const uint8_t*>(image), x, y, width, height); });
}
int32_t TAV_FromClipboard(void)
{
    return Guarded("FromClipBoard", [] { return io::FromClipboard(); });
}
int32_t TAV_FromClipboardInto(int32_t x, int32_t y, int32_t centre)
{
    return Guarded("FromClipBoardInto", [&] { return io::FromClipboardInto(x, y, centre); });
}
int32_t TAV_FromClipboardIntoEX(int32_t x, int32_t y, float scale, int32_t angle, int32_t centre, int32_t smooth)
{
    return Guarded("FromClipBoardIntoEX", [&] {
        // kScaleFactor goes with a floating-point scale, so here the number is a ratio and not a
        // pixel length.
        return io::FromClipboardIntoScaled(PasteVariant::kScaleFactor, x, y, scale, angle, centre, smooth);
    });
}
int32_t TAV_FromClipboardIntoEX2(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centre, int32_t smooth)
{
    return Guarded("FromClipBoardIntoEX", [&] {
        // kLongerSide goes with a whole-number size in place of the ratio, so callers can't swap
        // the two exports without converting the value.
        return io::FromClipboardIntoScaled(PasteVariant::kLongerSide, x, y, size, angle, centre,
                                           smooth);
    });
}
int32_t TAV_FromClipboardIntoEX2_1602(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centre,
                                      int32_t smooth)
{
    return Guarded("FromClipBoardIntoEX", [&] {
        // Takes the same arguments as TAV_FromClipboardIntoEX2; only the variant differs,
        // selecting the other rotation handling for the same angle.
        return io::FromClipboardIntoScaled(PasteVariant::kLongerSideNewRotation, x, y, size, angle,
                                           centre, smooth);
    });
}
int32_t TAV_ScreenCapture(void)
{
    return Guarded("ScreenCapture", [] { return io::ScreenCapture(); });
}
int32_t TAV_ScreenCaptureInto(void)
{
    return Guarded("ScreenCaptureInto", [] { return io::ScreenCaptureInto(); });
}

} // extern "C"
