#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/x11.h"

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
void AdviseLargePages(void* block, size_t bytes) noexcept
{
    if (!block || bytes == 0)
        return;
    // The advice applies to whole pages: those that lie entirely inside the block.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) / page * page;
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Decision: the desktop defaults of a standard theme at 96 dpi.
uint32_t GetButtonFaceColor() noexcept { return 0x00F0F0F0; }
uint32_t GetButtonTextColor() noexcept { return 0x00000000; }
int32_t GetCaptionHeight() noexcept { return 23; }
int32_t GetSmallCaptionHeight() noexcept { return 22; }
int32_t GetFixedFrameHeight() noexcept { return 3; }

int32_t IsCompositionEnabled() noexcept
{
    XConnection c;
    if (!c)
        return 0;
    char atomName[32];
    std::snprintf(atomName, sizeof atomName, "_NET_WM_CM_S%d", c.x->defaultScreen(c.display));
    const Atom atom = c.x->internAtom(c.display, atomName, False);
    return atom != 0 && c.x->getSelectionOwner(c.display, atom) != 0 ? 1 : 0;
}

// Decision: /usr/share holds what the Windows directory holds for a paint program (fonts, shared data).
void GetSystemDirectoryText(char* out, int32_t bytes) noexcept
{
    if (!out || bytes <= 0)
        return;
    // snprintf cuts the path to fit and terminates it: bytes = 5 gives "/usr".
    std::snprintf(out, static_cast<size_t>(bytes), "%s", "/usr/share");
}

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
