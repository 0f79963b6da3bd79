/*
 * Answers the library's platform queries on Linux from /proc, from libX11 and from fixed values.
 * GetMemoryStatus builds its numbers from single lines of /proc files, and IsCompositionEnabled
 * asks the X server whether a compositing manager is running. A message box becomes one line on
 * stderr, while its text, its caption and a running count stay in globals. The colour, size, TWAIN
 * and Escape queries return constants.
 */
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace tav::platform {

namespace {

// Reads one "Key:   <n> kB" line of a /proc file; 0 when absent.
uint64_t ReadProcKilobytes(const char* path, const char* key) noexcept
{
    FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    char line[256];
    const size_t keyLength = std::strlen(key);
    uint64_t value = 0;
    while (std::fgets(line, sizeof line, file)) {
        // The colon test keeps a key from matching a longer name that starts with it. Reading
        // line[keyLength] stays in bounds because equal prefixes mean the line holds at least
        // keyLength characters and its terminator.
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            // strtoull skips the padding and stops at the unit, so "MemTotal:   2048 kB" gives
            // 2048 and the function returns 2097152 bytes.
            value = std::strtoull(line + keyLength + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return value * 1024;
}

} // namespace

MemoryStatus GetMemoryStatus() noexcept
{
    MemoryStatus status;
    status.totalPhys = ReadProcKilobytes("/proc/meminfo", "MemTotal");
    status.availPhys = ReadProcKilobytes("/proc/meminfo", "MemAvailable");
    // Commit limit and what is left of it stand for the page-file pair.
    status.totalPageFile = ReadProcKilobytes("/proc/meminfo", "CommitLimit");
    const uint64_t committed = ReadProcKilobytes("/proc/meminfo", "Committed_AS");
    // Committed_AS can exceed CommitLimit when the kernel overcommits; without the comparison the
    // unsigned subtraction would wrap to a huge number.
    status.availPageFile = status.totalPageFile > committed ? status.totalPageFile - committed : 0;
    // User address space: 47 bits on x86-64 Linux; what the process has not mapped is available.
    status.totalVirtual = sizeof(void*) == 8 ? (uint64_t{1} << 47) - 4096 : (uint64_t{3} << 30);
    const uint64_t mapped = ReadProcKilobytes("/proc/self/status", "VmSize");
    status.availVirtual = status.totalVirtual > mapped ? status.totalVirtual - mapped : 0;
    return status;
}

// Decision: the desktop defaults of a standard theme at 96 dpi.
uint32_t GetButtonFaceColor() noexcept { return 0x00F0F0F0; }
uint32_t GetButtonTextColor() noexcept { return 0x00000000; }
int32_t GetCaptionHeight() noexcept { return 23; }
int32_t GetSmallCaptionHeight() noexcept { return 22; }
int32_t GetFixedFrameHeight() noexcept { return 3; }

int32_t IsCompositionEnabled() noexcept
{
    // libX11 is loaded at run time, so the library works (and answers 0) without a desktop.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11)
        return 0;
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using GetSelectionOwner = unsigned long (*)(void*, unsigned long);
    using DefaultScreen = int (*)(void*);
    auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    auto internAtom = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    auto getOwner = reinterpret_cast<GetSelectionOwner>(dlsym(x11, "XGetSelectionOwner"));
    auto defaultScreen = reinterpret_cast<DefaultScreen>(dlsym(x11, "XDefaultScreen"));
    int32_t enabled = 0;
    if (openDisplay && closeDisplay && internAtom && getOwner && defaultScreen) {
        const char* name = std::getenv("DISPLAY");
        if (name && *name) {
            if (void* display = openDisplay(nullptr)) {
                char atomName[32];
                // A compositing manager announces itself by owning a selection named after its
                // screen, _NET_WM_CM_S0 for screen 0, so a non-zero owner means compositing is on.
                std::snprintf(atomName, sizeof atomName, "_NET_WM_CM_S%d", defaultScreen(display));
                const unsigned long atom = internAtom(display, atomName, 0);
                enabled = atom != 0 && getOwner(display, atom) != 0 ? 1 : 0;
                // The connection has to be closed while the library is still loaded, since
                // closeDisplay points into it.
                closeDisplay(display);
            }
        }
    }
    dlclose(x11);
    return enabled;
}

// Decision: /usr/share holds what the Windows directory holds for a paint program (fonts, shared data).
void GetSystemDirectoryText(char* out, int32_t bytes) noexcept
{
    if (!out || bytes <= 0)
        return;
    // snprintf cuts the path to fit and terminates it: bytes = 5 gives "/usr".
    std::snprintf(out, static_cast<size_t>(bytes), "%s", "/usr/share");
}

bool TwainAvailable() noexcept { return false; }

char lastMessageBoxText[2048] = {};
char lastMessageBoxCaption[256] = {};
int32_t messageBoxCount = 0;

void ShowMessageBox(const char* text, const char* caption) noexcept
{
    // Null is stored as an empty text. Longer input is cut to 2047 characters here and 255 for the
    // caption, and stderr gets the cut copies.
    std::snprintf(lastMessageBoxText, sizeof lastMessageBoxText, "%s", text ? text : "");
    std::snprintf(lastMessageBoxCaption, sizeof lastMessageBoxCaption, "%s", caption ? caption : "");
    ++messageBoxCount;
    std::fprintf(stderr, "%s: %s\n", lastMessageBoxCaption, lastMessageBoxText);
}

bool EscapePressedSinceLastQuery() noexcept { return false; }

void DebugOutput(const char* text) noexcept
{
    // Only the presence of the variable counts, so an empty value also turns the output on.
    if (text && std::getenv("TAVWORK_DEBUG_OUTPUT"))
        std::fprintf(stderr, "%s\n", text);
}

void GlobalFree(void* block) noexcept { std::free(block); }
// malloc(0) may return null, so a request for 0 bytes asks for 1 and null is left to mean failure.
void* GlobalAlloc(uint64_t bytes) noexcept { return std::malloc(bytes == 0 ? 1 : bytes); }

} // namespace tav::platform
