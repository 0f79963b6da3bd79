// The pen through evdev. A character device is read with libevdev (loaded at run time); a FIFO,
// pipe or file named by TAVWORK_TABLET is read as a recording in the evemu text format (device
// description lines N:/I:/P:/B:/A:, then "E: sec.usec type code value" lines), which needs no
// library. Events are assembled into one packet per SYN_REPORT while a pen tool is in range.
#include "platform/tablet.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "platform/x11.h"

namespace tav::platform {

namespace {

const TabletDriver* testDriver = nullptr;

// The libevdev calls used, loaded once.
struct Libevdev {
    int (*newFromFd)(int, libevdev**);
    void (*free)(libevdev*);
    int (*nextEvent)(libevdev*, unsigned int, input_event*);
    int (*hasEventCode)(const libevdev*, unsigned int, unsigned int);
    const input_absinfo* (*getAbsInfo)(const libevdev*, unsigned int);
};

const Libevdev* LoadLibevdev() noexcept
{
    static Libevdev table{};
    static const bool ok = [] {
        void* lib = dlopen("libevdev.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return false;
        table.newFromFd = reinterpret_cast<decltype(table.newFromFd)>(dlsym(lib, "libevdev_new_from_fd"));
        table.free = reinterpret_cast<decltype(table.free)>(dlsym(lib, "libevdev_free"));
        table.nextEvent = reinterpret_cast<decltype(table.nextEvent)>(dlsym(lib, "libevdev_next_event"));
        table.hasEventCode = reinterpret_cast<decltype(table.hasEventCode)>(dlsym(lib, "libevdev_has_event_code"));
        table.getAbsInfo = reinterpret_cast<decltype(table.getAbsInfo)>(dlsym(lib, "libevdev_get_abs_info"));
        return table.newFromFd && table.free && table.nextEvent && table.hasEventCode && table.getAbsInfo;
    }();
    return ok ? &table : nullptr;
}

// The reason there is no pen, for the engine's error text; format takes detail as its one %s.
void Fail(const char* format, const char* detail = nullptr) noexcept
{
    if (!detail) {
        engine::SetLastError(format);
        return;
    }
    char text[engine::kLastErrorBytes];
    std::snprintf(text, sizeof text, format, detail);
    engine::SetLastError(text);
}

struct Axis {
    int32_t minimum = 0, maximum = 0;
};

// The open pen: its source, its axes and the state of the frame being assembled.
struct Pen {
    int fd = -1;
    libevdev* dev = nullptr; // null for a recording
    std::string pending;     // recorded text not yet parsed
    bool ended = false;      // the recording reached its end
    Axis x, y, pressure;
    bool hasPen = false, hasPressure = false;
    int32_t screenWidth = 1920, screenHeight = 1080;
    // Frame state.
    int32_t rawX = 0, rawY = 0, rawPressure = 0;
    bool penNear = false, rubberNear = false, wasNear = false;
    bool lost = false;     // events were dropped since the last packet
    bool skipping = false; // a recording: dropping events up to the next SYN_REPORT
    bool syncing = false;  // libevdev: delivering the state after SYN_DROPPED
};
Pen pen;

void ClosePen() noexcept
{
    if (pen.dev)
        LoadLibevdev()->free(pen.dev);
    if (pen.fd >= 0)
        ::close(pen.fd);
    pen = Pen{};
}

// Maps a raw axis value onto 0 .. extent - 1: (v - min) x extent / (max - min + 1), truncated.
int32_t ToScreen(int32_t v, const Axis& axis, int32_t extent) noexcept
{
    const int64_t range = int64_t{axis.maximum} - axis.minimum + 1;
    if (range <= 0 || extent <= 0)
        return 0;
    const int64_t s = (int64_t{v} - axis.minimum) * extent / range;
    return static_cast<int32_t>(std::clamp<int64_t>(s, 0, extent - 1));
}

// Takes one event into the frame; true (and *out filled) when it completes a packet.
bool Feed(uint16_t type, uint16_t code, int32_t value, TabletPacket* out) noexcept
{
    if (type == EV_SYN && code == SYN_DROPPED) {
        pen.lost = true;
        pen.skipping = pen.dev == nullptr;
        return false;
    }
    if (pen.skipping) {
        if (type == EV_SYN && code == SYN_REPORT)
            pen.skipping = false;
        return false;
    }
    if (type == EV_ABS) {
        if (code == ABS_X)
            pen.rawX = value;
        else if (code == ABS_Y)
            pen.rawY = value;
        else if (code == ABS_PRESSURE)
            pen.rawPressure = value;
        return false;
    }
    if (type == EV_KEY) {
        if (code == BTN_TOOL_PEN)
            pen.penNear = value != 0;
        else if (code == BTN_TOOL_RUBBER)
            pen.rubberNear = value != 0;
        return false;
    }
    if (type != EV_SYN || code != SYN_REPORT)
        return false;
    const bool near = pen.penNear || pen.rubberNear;
    if (!near && !pen.wasNear)
        return false;
    out->status = (pen.rubberNear ? kTpsInvert : 0) | (near ? 0 : kTpsProximity) | (pen.lost ? kTpsQueueErr : 0);
    out->x = ToScreen(pen.rawX, pen.x, pen.screenWidth);
    out->y = ToScreen(pen.rawY, pen.y, pen.screenHeight);
    out->pressure = static_cast<uint32_t>(pen.rawPressure);
    pen.wasNear = near;
    pen.lost = false;
    return true;
}

// Reads what the recording has ready (without waiting); false once nothing more can come.
bool FillPending() noexcept
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(pen.fd, chunk, sizeof chunk);
        if (n > 0) {
            pen.pending.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n == 0)
            pen.ended = true;
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

// The next complete line of the recording, or false.
bool NextLine(std::string& line)
{
    const size_t end = pen.pending.find('\n');
    if (end == std::string::npos) {
        if (!pen.ended || pen.pending.empty())
            return false;
        line.swap(pen.pending);
        pen.pending.clear();
        return true;
    }
    line.assign(pen.pending, 0, end);
    pen.pending.erase(0, end + 1);
    return true;
}

// One description line; false for the first line that is not one (it stays unread).
bool TakeDescriptionLine(const std::string& line, std::vector<unsigned>& keyBytes)
{
    unsigned index = 0;
    if (line.rfind("A:", 0) == 0) {
        int minimum = 0, maximum = 0;
        if (std::sscanf(line.c_str(), "A: %x %d %d", &index, &minimum, &maximum) == 3) {
            const Axis axis{minimum, maximum};
            if (index == ABS_X)
                pen.x = axis;
            else if (index == ABS_Y)
                pen.y = axis;
            else if (index == ABS_PRESSURE) {
                pen.pressure = axis;
                pen.hasPressure = true;
            }
        }
        return true;
    }
    if (line.rfind("B:", 0) == 0) {
        // "B: <type> <8 bytes>", the lines of one type following each other.
        int used = 0;
        if (std::sscanf(line.c_str(), "B: %x%n", &index, &used) == 1 && index == EV_KEY) {
            const char* p = line.c_str() + used;
            unsigned byte = 0;
            int n = 0;
            while (std::sscanf(p, " %x%n", &byte, &n) == 1) {
                keyBytes.push_back(byte);
                p += n;
            }
        }
        return true;
    }
    return line.empty() || line[0] == '#' || line.rfind("N:", 0) == 0 || line.rfind("I:", 0) == 0 ||
           line.rfind("P:", 0) == 0;
}

// Reads the recording's description, waiting up to a second for each piece of it; true when it
// describes a pen (a pressure axis and the pen tool).
bool OpenRecording(int fd)
{
    pen.fd = fd;
    FillPending();
    std::vector<unsigned> keyBytes;
    std::string line;
    bool described = false;
    while (!described) {
        while (!described && NextLine(line)) {
            if (!TakeDescriptionLine(line, keyBytes)) {
                pen.pending.insert(0, line + "\n");
                described = true;
            }
        }
        pollfd ready{pen.fd, POLLIN, 0};
        if (described || pen.ended || ::poll(&ready, 1, 1000) <= 0)
            break;
        FillPending();
    }
    const unsigned code = BTN_TOOL_PEN;
    pen.hasPen = code / 8 < keyBytes.size() && ((keyBytes[code / 8] >> (code % 8)) & 1u) != 0;
    return pen.hasPressure && pen.hasPen;
}

// Opens an evdev device as the pen.
enum class Probe { kPen, kNotPen, kNotPenRecording, kNoPermission, kNoLibrary, kError };
Probe OpenDevice(int fd)
{
    const Libevdev* ev = LoadLibevdev();
    if (!ev)
        return Probe::kNoLibrary;
    libevdev* dev = nullptr;
    if (ev->newFromFd(fd, &dev) < 0)
        return Probe::kError;
    if (!ev->hasEventCode(dev, EV_ABS, ABS_PRESSURE) || !ev->hasEventCode(dev, EV_KEY, BTN_TOOL_PEN)) {
        ev->free(dev);
        return Probe::kNotPen;
    }
    pen.fd = fd;
    pen.dev = dev;
    const auto axis = [&](unsigned code) {
        const input_absinfo* info = ev->getAbsInfo(dev, code);
        return info ? Axis{info->minimum, info->maximum} : Axis{};
    };
    pen.x = axis(ABS_X);
    pen.y = axis(ABS_Y);
    pen.pressure = axis(ABS_PRESSURE);
    pen.hasPen = pen.hasPressure = true;
    return Probe::kPen;
}

Probe OpenPath(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? Probe::kNoPermission : Probe::kError;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && !S_ISCHR(info.st_mode)) {
        if (OpenRecording(fd))
            return Probe::kPen;
        ClosePen();
        return Probe::kNotPenRecording;
    }
    const Probe probe = OpenDevice(fd);
    if (probe != Probe::kPen)
        ::close(fd);
    return probe;
}

// Finds the pen (TAVWORK_TABLET or the first pen among /dev/input/event*) and opens it.
bool FindPen() noexcept
{
    ClosePen();
    try {
        if (const char* named = std::getenv("TAVWORK_TABLET"); named && *named) {
            switch (OpenPath(named)) {
            case Probe::kPen:
                return true;
            case Probe::kNoPermission:
                Fail("InitTablet: no permission to read %s (add the user to the input group)", named);
                return false;
            case Probe::kNoLibrary:
                Fail("InitTablet: reading %s needs libevdev (libevdev.so.2), which is not installed", named);
                return false;
            case Probe::kNotPen:
                Fail("InitTablet: %s is not a pen tablet (it needs ABS_PRESSURE and BTN_TOOL_PEN)", named);
                return false;
            case Probe::kNotPenRecording:
                Fail("InitTablet: the recording %s describes no pen (it needs ABS_PRESSURE and BTN_TOOL_PEN)", named);
                return false;
            default:
                Fail("InitTablet: cannot open the pen device %s", named);
                return false;
            }
        }
        std::vector<int> numbers;
        if (DIR* dir = ::opendir("/dev/input")) {
            while (const dirent* entry = ::readdir(dir))
                if (std::strncmp(entry->d_name, "event", 5) == 0)
                    numbers.push_back(std::atoi(entry->d_name + 5));
            ::closedir(dir);
        }
        std::sort(numbers.begin(), numbers.end());
        bool refused = false, noLibrary = false;
        std::string refusedPath;
        for (int n : numbers) {
            const std::string path = "/dev/input/event" + std::to_string(n);
            const Probe probe = OpenPath(path.c_str());
            if (probe == Probe::kPen)
                return true;
            if (probe == Probe::kNoPermission && !refused) {
                refused = true;
                refusedPath = path;
            }
            noLibrary = noLibrary || probe == Probe::kNoLibrary;
        }
        if (noLibrary)
            Fail("InitTablet: libevdev (libevdev.so.2) is not installed");
        else if (refused)
            Fail("InitTablet: no pen tablet readable; no permission to read %s (add the user to the input group)",
                 refusedPath.c_str());
        else
            Fail("InitTablet: no pen tablet among /dev/input/event*");
    } catch (...) {
        ClosePen();
        Fail("InitTablet: out of memory");
    }
    return false;
}

// Drains the queued events into up to max packets (counted, not stored, when out is null).
int32_t DrainPackets(int32_t max, TabletPacket* out) noexcept
{
    if (pen.fd < 0 || max <= 0)
        return 0;
    int32_t count = 0;
    TabletPacket packet{};
    const auto take = [&](uint16_t type, uint16_t code, int32_t value) {
        if (Feed(type, code, value, &packet)) {
            if (out)
                out[count] = packet;
            ++count;
        }
    };
    if (pen.dev) {
        const Libevdev* ev = LoadLibevdev();
        while (count < max) {
            input_event e{};
            const int rc = ev->nextEvent(pen.dev, pen.syncing ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL, &e);
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                // The first answer is the SYN_DROPPED itself; the following ones rebuild the state.
                if (!pen.syncing) {
                    pen.syncing = true;
                    pen.lost = true;
                    continue;
                }
            } else if (rc == -EAGAIN && pen.syncing) {
                pen.syncing = false;
                continue;
            } else if (rc != LIBEVDEV_READ_STATUS_SUCCESS) {
                break;
            }
            take(e.type, e.code, e.value);
        }
        return count;
    }
    try {
        std::string line;
        FillPending();
        while (count < max && NextLine(line)) {
            unsigned type = 0, code = 0;
            int value = 0;
            if (std::sscanf(line.c_str(), "E: %*s %x %x %d", &type, &code, &value) == 3)
                take(static_cast<uint16_t>(type), static_cast<uint16_t>(code), value);
        }
    } catch (...) {
    }
    return count;
}

const TabletDriver evdevDriver{
    [](TabletAxis* axis) -> int32_t {
        if (!FindPen())
            return 0;
        axis->minimum = pen.pressure.minimum;
        axis->maximum = pen.pressure.maximum;
        return 1;
    },
    [](void*, int32_t screenWidth, int32_t screenHeight) -> void* {
        if (pen.fd < 0)
            return nullptr;
        pen.screenWidth = screenWidth;
        pen.screenHeight = screenHeight;
        return &pen;
    },
    [](void*) -> int32_t {
        ClosePen();
        return 1;
    },
    [](void*, int32_t max, TabletPacket* out) { return DrainPackets(max, out); },
    // The kernel keeps the device's queue; asking for 256 packets always succeeds.
    [](void*, int32_t) -> int32_t { return pen.fd >= 0 ? 1 : 0; }};

} // namespace

const TabletDriver* LoadTabletDriver() noexcept { return testDriver ? testDriver : &evdevDriver; }

void SetTabletDriverForTesting(const TabletDriver* driver) noexcept { testDriver = driver; }

void GetScreenSize(int32_t* width, int32_t* height) noexcept
{
    int32_t w = 1920, h = 1080;
    if (XConnection c; c) {
        const int screen = c.x->defaultScreen(c.display);
        w = c.x->displayWidth(c.display, screen);
        h = c.x->displayHeight(c.display, screen);
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

bool ClientOriginOnScreen(void* window, int32_t* x, int32_t* y) noexcept
{
    int ox = 0, oy = 0;
    if (XConnection c; c && window) {
        Window child = 0;
        const int errorsBefore = XConnection::errors;
        const Bool ok = c.x->translateCoordinates(c.display, static_cast<Window>(reinterpret_cast<uintptr_t>(window)),
                                                  c.x->defaultRootWindow(c.display), 0, 0, &ox, &oy, &child);
        c.x->sync(c.display, False);
        if (!ok || XConnection::errors != errorsBefore)
            return false;
    }
    if (x)
        *x = ox;
    if (y)
        *y = oy;
    return true;
}

} // namespace tav::platform
