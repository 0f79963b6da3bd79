// Display: the compositor and the view settings.
#include "compose/view.h"
#include "exports/guard.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Connects the host to the compositor: the setters hand over scale, view size, offset and tracing
// mode, and rendering writes into the caller's buffer using the given pitch.
int32_t TAV_Render(void* destination, int32_t pitch, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Guarded("Render", [&] { compose::Render(static_cast<uint8_t*>(destination), pitch, x, y, width, height); });
    // The result is 0 even after an exception; only the error text tells the two apart.
    return 0;
}

void TAV_SetScale(int32_t scaleInt, float scale) { compose::SetScale(scaleInt, scale); }

void TAV_SetViewSize(int32_t viewWidth, int32_t viewHeight) { compose::SetViewSize(viewWidth, viewHeight); }

void TAV_SetOffset(int32_t offsetX, int32_t offsetY) { compose::SetOffset(offsetX, offsetY); }

void TAV_SetTracingMode(int32_t flag) { compose::SetTracingMode(flag); }

} // extern "C"
