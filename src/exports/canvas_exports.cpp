// Canvas lifecycle, error text and host services.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/canvas.h"
#include "engine/errors.h"
#include "exports/guard.h"
#include "platform/platform.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Gives the host flat access to the canvas lifecycle, the error text, window metrics, memory
// figures and small memory and file helpers. Canvas calls go through Guarded, so an exception ends
// up as error text that the host can fetch with TAV_GetLastError. Texts handed out here live in
// engine buffers, so the host must not free them.
void TAV_CreateImage(void* hostWindow, int32_t width, int32_t height, int32_t brushAreaSize, int32_t reserved)
{
    Guarded("CreateImage", [&] { engine::CreateImage(hostWindow, width, height, brushAreaSize, reserved); });
}

void TAV_NewSize(void* hostWindow, int32_t width, int32_t height, int32_t brushAreaSize, int32_t reserved)
{
    Guarded("NewSize", [&] { engine::NewSize(hostWindow, width, height, brushAreaSize, reserved); });
}

void TAV_DeleteImage(void)
{
    Guarded("DeleteImage", [] { engine::DeleteImage(); });
}

void TAV_SetLastError(const char* text) { engine::SetLastError(text); }

const char* TAV_GetLastError(void) { return engine::lastErrorText; }

// Reading also clears the flag in one exchange, so a change is reported once: a stored 5 returns
// 1, and the next call returns 0 unless it was set again.
int32_t TAV_IsDisplayChanged(void) { return engine::displayChanged.exchange(0) != 0 ? 1 : 0; }

int32_t TAV_SetWindowRedraw(void* window, int32_t flag)
{
    // Only the low byte of flag gets through: 1 stays 1, but 256 arrives as 0.
    return platform::SetWindowRedraw(window, static_cast<uint8_t>(flag));
}

int32_t TAV_RedrawWindow(void* window) { return platform::RedrawWindow(window); }

void TAV_SetStartDir(const char* path)
{
    // strnlen stops at the buffer size, so an overlong path is never scanned to its end. A path
    // that leaves no room for the terminator is ignored and the previous directory stays.
    if (!path || strnlen(path, engine::kStartDirBytes) >= static_cast<size_t>(engine::kStartDirBytes))
        return;
    // The copy below leaves out the terminator; the zeroed buffer supplies it and removes the tail
    // of a longer earlier path.
    std::memset(engine::startDir, 0, sizeof engine::startDir);
    std::memcpy(engine::startDir, path, std::strlen(path));
}

int32_t TAV_GetWindowBackgroundColor(void) { return static_cast<int32_t>(platform::GetButtonFaceColor()); }
int32_t TAV_GetWindowTextColor(void) { return static_cast<int32_t>(platform::GetButtonTextColor()); }
int32_t TAV_GetWindowCaptionSize(void) { return platform::GetCaptionHeight(); }
int32_t TAV_GetWindowSmallCaptionSize(void) { return platform::GetSmallCaptionHeight(); }
int32_t TAV_GetWindowFixedFrameSize(void) { return platform::GetFixedFrameHeight(); }

// The shift turns bytes into whole mebibytes, dropping the remainder: 8589934592 bytes give 8192.
// The five calls below do the same.
uint64_t TAV_GetTotalPhyMemory(void) { return platform::GetMemoryStatus().totalPhys >> 20; }
uint64_t TAV_GetAvailPhyMemory(void) { return platform::GetMemoryStatus().availPhys >> 20; }
uint64_t TAV_GetTotalPgMemory(void) { return platform::GetMemoryStatus().totalPageFile >> 20; }
uint64_t TAV_GetAvailPgMemory(void) { return platform::GetMemoryStatus().availPageFile >> 20; }
uint64_t TAV_GetTotalVirMemory(void) { return platform::GetMemoryStatus().totalVirtual >> 20; }
uint64_t TAV_GetAvailVirMemory(void) { return platform::GetMemoryStatus().availVirtual >> 20; }

int32_t TAV_IsCompositionEnabled(void) { return platform::IsCompositionEnabled(); }

const char* TAV_GetDirInfo(void)
{
    // Each call refills the one shared buffer, so a pointer returned earlier shows the new text.
    platform::GetSystemDirectoryText(engine::windowsDirText, engine::kWindowsDirBytes);
    return engine::windowsDirText;
}

void TAV_SetGrid(int32_t) {}
void TAV_SetGridSpacing(int32_t) {}

int32_t TAV_RenameFile(const char* oldPath, const char* newPath)
{
    if (!oldPath || !newPath)
        return 0;
    // std::rename returns 0 on success; the export turns that into 1, and any failure into 0.
    return std::rename(oldPath, newPath) == 0 ? 1 : 0;
}

// A negative size is refused first, because the cast to size_t would turn -1 into the largest
// possible request.
void* TAV_Alloc(int32_t bytes) { return bytes < 0 ? nullptr : std::malloc(static_cast<size_t>(bytes)); }

// Takes blocks from TAV_Alloc, since both use the same C heap; null is allowed.
void TAV_Free(void* block) { std::free(block); }

void TAV_Memcpy(void* destination, const void* source, int32_t bytes)
{
    if (!destination || !source || bytes <= 0)
        return;
    // memmove rather than memcpy, so the two ranges may overlap.
    std::memmove(destination, source, static_cast<size_t>(bytes));
}

int32_t BankAdrs(int32_t value) { return value; }

} // extern "C"
