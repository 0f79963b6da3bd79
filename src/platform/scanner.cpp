// Scanners through SANE, loaded at run time (libsane.so.1). Each call starts SANE, does its work and
// ends it again, so the device list is always fresh and nothing stays open between exports.
#include <dlfcn.h>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/platform.h"

namespace tav::platform {

namespace {

struct Sane {
    SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback);
    void (*exit)();
    SANE_Status (*getDevices)(const SANE_Device***, SANE_Bool);
    SANE_Status (*open)(SANE_String_Const, SANE_Handle*);
    void (*close)(SANE_Handle);
    const SANE_Option_Descriptor* (*getOptionDescriptor)(SANE_Handle, SANE_Int);
    SANE_Status (*controlOption)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*);
    SANE_Status (*start)(SANE_Handle);
    SANE_Status (*getParameters)(SANE_Handle, SANE_Parameters*);
    SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
    void (*cancel)(SANE_Handle);
};

const Sane* LoadSane() noexcept
{
    static Sane t{};
    static const bool ok = [] {
        void* lib = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return false;
        const auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
            return slot != nullptr;
        };
        return bind(t.init, "sane_init") && bind(t.exit, "sane_exit") && bind(t.getDevices, "sane_get_devices") &&
               bind(t.open, "sane_open") && bind(t.close, "sane_close") &&
               bind(t.getOptionDescriptor, "sane_get_option_descriptor") &&
               bind(t.controlOption, "sane_control_option") && bind(t.start, "sane_start") &&
               bind(t.getParameters, "sane_get_parameters") && bind(t.read, "sane_read") &&
               bind(t.cancel, "sane_cancel");
    }();
    return ok ? &t : nullptr;
}

// SANE started for the life of the value.
struct SaneSession {
    const Sane* sane = LoadSane();
    bool ok = sane && sane->init(nullptr, nullptr) == SANE_STATUS_GOOD;
    ~SaneSession()
    {
        if (ok)
            sane->exit();
    }
    // The first device SANE lists, or empty.
    std::string FirstDevice() const
    {
        const SANE_Device** list = nullptr;
        if (!ok || sane->getDevices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list || !list[0] || !list[0]->name)
            return {};
        return list[0]->name;
    }
};

// An open device; any scan in progress is cancelled before it is closed.
struct SaneDevice {
    const Sane* sane;
    SANE_Handle handle = nullptr;
    SaneDevice(const SaneSession& s, const std::string& name) : sane(s.sane)
    {
        if (s.ok && !name.empty() && sane->open(name.c_str(), &handle) != SANE_STATUS_GOOD)
            handle = nullptr;
    }
    ~SaneDevice()
    {
        if (handle) {
            sane->cancel(handle);
            sane->close(handle);
        }
    }
    SaneDevice(const SaneDevice&) = delete;
    SaneDevice& operator=(const SaneDevice&) = delete;
};

// The device chosen by TwainSelectSource.
std::string selectedScanner;

// TAVWORK_SCANNER, else the first device listed.
std::string DeviceToUse(const SaneSession& session)
{
    if (const char* named = std::getenv("TAVWORK_SCANNER"); named && *named)
        return named;
    return session.FirstDevice();
}

// Asks for colour through the standard mode option, where the device offers it.
void ChooseColour(const SaneDevice& device)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = device.sane->getOptionDescriptor(device.handle, i);
        if (!d)
            return;
        if (!d->name || std::strcmp(d->name, SANE_NAME_SCAN_MODE) != 0 || d->type != SANE_TYPE_STRING ||
            !SANE_OPTION_IS_SETTABLE(d->cap) || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
            continue;
        for (const SANE_String_Const* v = d->constraint.string_list; *v; ++v) {
            if (std::strcmp(*v, SANE_VALUE_SCAN_MODE_COLOR) == 0) {
                std::vector<char> value(static_cast<size_t>(std::max<SANE_Int>(d->size, 8)), 0);
                std::memcpy(value.data(), *v, std::min(value.size() - 1, std::strlen(*v)));
                device.sane->controlOption(device.handle, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
                return;
            }
        }
        return;
    }
}

// Sample `index` of a line as 8 bits: 16-bit samples (host order) give their high byte; a 1-bit
// grey sample that is set is black, any other set bit full intensity.
uint8_t Sample(const uint8_t* line, int32_t index, int32_t depth, bool grey) noexcept
{
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, line + static_cast<size_t>(index) * 2, 2);
        return static_cast<uint8_t>(v >> 8);
    }
    if (depth == 1) {
        const bool set = (line[index / 8] >> (7 - index % 8)) & 1;
        return set != grey ? 255 : 0;
    }
    return line[index];
}

// Pictures past this many pixels are refused, as for picture files.
constexpr int64_t kMaxScanPixels = 100'000'000;

} // namespace

bool TwainAvailable() noexcept
{
    try {
        SaneSession session;
        return !session.FirstDevice().empty();
    } catch (...) {
        return false;
    }
}

bool TwainSelectSource() noexcept
{
    try {
        SaneSession session;
        if (session.FirstDevice().empty())
            return false;
        const std::string name = DeviceToUse(session);
        if (!SaneDevice(session, name).handle)
            return false;
        selectedScanner = name;
        return true;
    } catch (...) {
        return false;
    }
}

bool TwainAcquire(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height)
{
    SaneSession session;
    if (session.FirstDevice().empty())
        return false;
    SaneDevice device(session, selectedScanner.empty() ? DeviceToUse(session) : selectedScanner);
    if (!device.handle)
        return false;
    ChooseColour(device);
    const Sane& sane = *session.sane;
    std::vector<uint8_t> picture, data;
    int32_t w = 0, h = 0;
    // One pass per frame: a single RGB or grey frame, or red, green and blue one after another.
    for (int32_t pass = 0;; ++pass) {
        if (pass == 3)
            return false;
        SANE_Parameters p{};
        if (sane.start(device.handle) != SANE_STATUS_GOOD || sane.getParameters(device.handle, &p) != SANE_STATUS_GOOD)
            return false;
        const bool grey = p.format == SANE_FRAME_GRAY, rgb = p.format == SANE_FRAME_RGB;
        const int32_t channels = rgb ? 3 : 1;
        if ((p.depth != 1 && p.depth != 8 && p.depth != 16) || p.pixels_per_line <= 0 || p.bytes_per_line <= 0 ||
            int64_t{p.bytes_per_line} * 8 < int64_t{p.pixels_per_line} * channels * p.depth ||
            (!grey && !rgb && p.format != SANE_FRAME_RED && p.format != SANE_FRAME_GREEN &&
             p.format != SANE_FRAME_BLUE))
            return false;
        // Read to the end of the frame; a hand scanner does not know its length beforehand.
        const int64_t maxBytes = kMaxScanPixels / p.pixels_per_line * p.bytes_per_line;
        data.clear();
        uint8_t chunk[65536];
        SANE_Status status;
        for (;;) {
            SANE_Int got = 0;
            status = sane.read(device.handle, chunk, sizeof chunk, &got);
            if (status != SANE_STATUS_GOOD)
                break;
            if (static_cast<int64_t>(data.size()) + got > maxBytes)
                return false;
            data.insert(data.end(), chunk, chunk + std::max<SANE_Int>(got, 0));
        }
        if (status != SANE_STATUS_EOF)
            return false;
        const int32_t lines = static_cast<int32_t>(data.size() / static_cast<size_t>(p.bytes_per_line));
        if (lines <= 0)
            return false;
        if (picture.empty()) {
            w = p.pixels_per_line;
            h = lines;
            picture.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
        }
        const int32_t first = p.format == SANE_FRAME_GREEN ? 1 : p.format == SANE_FRAME_BLUE ? 2 : 0;
        for (int32_t y = 0; y < std::min(h, lines); ++y) {
            const uint8_t* line = data.data() + static_cast<size_t>(y) * static_cast<size_t>(p.bytes_per_line);
            uint8_t* out = picture.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
            for (int32_t x = 0; x < std::min(w, p.pixels_per_line); ++x) {
                if (rgb) {
                    for (int32_t c = 0; c < 3; ++c)
                        out[x * 4 + c] = Sample(line, x * 3 + c, p.depth, false);
                } else if (grey) {
                    out[x * 4] = out[x * 4 + 1] = out[x * 4 + 2] = Sample(line, x, p.depth, true);
                } else {
                    out[x * 4 + first] = Sample(line, x, p.depth, false);
                }
            }
        }
        if (p.last_frame)
            break;
    }
    rgba.swap(picture);
    width = w;
    height = h;
    return true;
}

} // namespace tav::platform
