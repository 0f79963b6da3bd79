/*
 * Keeps one flag in place of a real window: it is set when the library is loaded and cleared by
 * the close message. HiddenWindowProc turns setting, user and display changes, activation and
 * resume into engine::displayChanged = 1, which it sets but does not clear. The redraw calls do
 * nothing.
 */
#include "engine/canvas.h"
#include "platform/platform.h"

namespace tav::platform {

const char* const kWindowClassName = "Quillmark DLL window";
const char* const kWindowTitle = "QM Internal WND";

namespace {
bool windowAlive = false;

// Library load: the window class is registered and the never-shown window created.
__attribute__((constructor)) void CreateHiddenWindow() { windowAlive = true; }
} // namespace

bool HiddenWindowExists() noexcept { return windowAlive; }

intptr_t HiddenWindowProc(uint32_t message, uintptr_t wParam) noexcept
{
    switch (message) {
    case kWmSettingChange:
    case kWmUserChanged:
    case kWmDisplayChange:
        engine::displayChanged = 1;
        return 0;
    case kWmActivateApp:
        // Only activation counts; a deactivation (wParam 0) leaves the flag as it is.
        if (wParam == 1)
            engine::displayChanged = 1;
        return 0;
    case kWmPowerBroadcast:
        if (wParam == kPbtApmResumeSuspend)
            engine::displayChanged = 1;
        return 0;
    case kWmClose:
        windowAlive = false;
        return 0;
    case kWmDestroy:
        return 0;
    default:
        return 0;
    }
}

int32_t SetWindowRedraw(void*, uint8_t) noexcept { return 0; }
int32_t RedrawWindow(void*) noexcept { return 0; }

} // namespace tav::platform
