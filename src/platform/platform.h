// The only code that knows the operating system. A Windows build replaces the .cpp files here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tav::platform {

// Hidden notification window stand-in. The window procedure is a plain function of the message
// code and wParam (Windows message numbers); it sets engine::displayChanged on display, settings
// and power changes.
inline constexpr uint32_t kWmDestroy = 0x0002;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmSettingChange = 0x001A; // also WM_WININICHANGE
inline constexpr uint32_t kWmActivateApp = 0x001C;
inline constexpr uint32_t kWmPowerBroadcast = 0x0218;
inline constexpr uint32_t kWmUserChanged = 0x0054;
inline constexpr uint32_t kWmDisplayChange = 0x007E;
inline constexpr uintptr_t kPbtApmResumeSuspend = 7;

extern const char* const kWindowClassName;
extern const char* const kWindowTitle;
// Returns the procedure's result (0 for handled close/destroy and for the default handling).
intptr_t HiddenWindowProc(uint32_t message, uintptr_t wParam) noexcept;
// True once the stand-in window exists (made when the library is loaded, kept for the process).
bool HiddenWindowExists() noexcept;

// Memory figures in bytes.
struct MemoryStatus {
    uint64_t totalPhys = 0, availPhys = 0;
    uint64_t totalPageFile = 0, availPageFile = 0;
    uint64_t totalVirtual = 0, availVirtual = 0;
};
MemoryStatus GetMemoryStatus() noexcept;

// Asks the system to back a large block with large pages where it can, so first writes into it and
// its release cost a fraction of small-page faulting. Contents are not changed; a refusal is harmless.
void AdviseLargePages(void* block, size_t bytes) noexcept;

// Window colours (0x00BBGGRR) and metrics (pixels), as the desktop would report them.
uint32_t GetButtonFaceColor() noexcept;
uint32_t GetButtonTextColor() noexcept;
int32_t GetCaptionHeight() noexcept;
int32_t GetSmallCaptionHeight() noexcept;
int32_t GetFixedFrameHeight() noexcept;

// 1 when a compositing manager runs on the desktop; 0 without a desktop.
int32_t IsCompositionEnabled() noexcept;

// The system directory (the counterpart of the Windows directory), NUL-terminated into out.
void GetSystemDirectoryText(char* out, int32_t bytes) noexcept;

// Window-system calls with no window system here.
int32_t SetWindowRedraw(void* window, uint8_t flag) noexcept;
int32_t RedrawWindow(void* window) noexcept;

// Clipboard holding one device-independent bitmap (CF_DIB). SetClipboardDib empties the clipboard
// and stores a copy; false when the clipboard cannot be opened.
bool SetClipboardDib(const uint8_t* dib, size_t bytes) noexcept;
// A copy of the clipboard's bitmap; false when it holds none.
bool GetClipboardDib(std::vector<uint8_t>& dib);

// The whole screen as packed RGBA32 (alpha 255); false without a display.
bool CaptureScreen(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height);

// A modal message box with an OK button and no owner window. Without a desktop the text goes to
// the standard error stream; the last one shown is kept for the host's tests.
void ShowMessageBox(const char* text, const char* caption) noexcept;
extern char lastMessageBoxText[2048];
extern char lastMessageBoxCaption[256];
extern int32_t messageBoxCount;
// The desktop's Escape key while a filter script runs. BeginKeyWatch connects to the desktop (X11,
// loaded at run time) and EndKeyWatch lets go; outside a watch, and without a desktop, the key never
// reads as pressed. A key held when the watch begins is not a press. True when a desktop keyboard is
// watched.
bool BeginKeyWatch() noexcept;
void EndKeyWatch() noexcept;
// Presses seen since BeginKeyWatch (the key is sampled at most every few milliseconds).
uint32_t EscapePresses() noexcept;
// True once per Escape key press since the previous query.
bool EscapePressedSinceLastQuery() noexcept;
// Text for the console the message boxes fall back to (standard error), written unchanged.
void ConsoleOutput(const char* text, size_t length) noexcept;
// Text for an attached debugger (printed when TAVWORK_DEBUG_OUTPUT is set).
void DebugOutput(const char* text) noexcept;

// Scanners through SANE. Available: SANE starts and lists at least one device.
bool TwainAvailable() noexcept;
// Chooses the device TAVWORK_SCANNER names, else the first one listed; true when it opens.
bool TwainSelectSource() noexcept;
// Scans one colour page at the device's default resolution from the chosen device (or the one
// TwainSelectSource would choose) into packed RGBA32, alpha 255; false when no picture arrived.
bool TwainAcquire(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height);

// Release of pixel blocks handed out by the imaging layer.
void GlobalFree(void* block) noexcept;
void* GlobalAlloc(uint64_t bytes) noexcept;

} // namespace tav::platform
