/*
 * Keeps one bitmap in process memory as the clipboard and captures the X11 screen as RGBA bytes.
 * Storing and fetching both copy through a single vector, so callers keep ownership of their own
 * buffers. The capture shares no state with them: it loads Xlib at run time, opens its own
 * connection and converts an image of the root window pixel by pixel. Image, connection and
 * library are then released in that order.
 */
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace tav::platform {

namespace {
// Decision: the clipboard is held by the process. Copy and paste between the host and the engine
// work without a desktop; a desktop bridge (X11 selections, a Windows build's CF_DIB) replaces this.
std::vector<uint8_t> clipboardDib;
} // namespace

bool SetClipboardDib(const uint8_t* dib, size_t bytes) noexcept
{
    // Rejected input returns before the vector is touched, so the previous bitmap stays available.
    if (!dib || bytes == 0)
        return false;
    try {
        clipboardDib.assign(dib, dib + bytes);
    } catch (...) {
        // A failed allocation must not leave this noexcept function; clearing makes the next
        // GetClipboardDib return false instead of an older bitmap.
        clipboardDib.clear();
        return false;
    }
    return true;
}

bool GetClipboardDib(std::vector<uint8_t>& dib)
{
    if (clipboardDib.empty())
        return false;
    dib = clipboardDib;
    return true;
}

bool CaptureScreen(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height)
{
    // The value is only tested here, which avoids loading Xlib without a display;
    // XOpenDisplay(nullptr) reads the variable itself.
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11)
        return false;
    // The few Xlib entry points needed, looked up at run time; XImage is read through its documented
    // field order (width, height, ..., then the per-image function table).
    struct XImageHead {
        // Types and order must match Xlib's XImage, because the masks are read by offset. Xlib
        // allocates the object, so the fields after the masks can be left out.
        int width, height, xoffset, format;
        char* data;
        int byte_order, bitmap_unit, bitmap_bit_order, bitmap_pad, depth, bytes_per_line, bits_per_pixel;
        unsigned long red_mask, green_mask, blue_mask;
    };
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using DefaultRoot = unsigned long (*)(void*);
    using DefaultScreen = int (*)(void*);
    using DisplayWidth = int (*)(void*, int);
    using DisplayHeight = int (*)(void*, int);
    using GetImage = XImageHead* (*)(void*, unsigned long, int, int, unsigned int, unsigned int, unsigned long, int);
    using GetPixel = unsigned long (*)(XImageHead*, int, int);
    using DestroyImage = int (*)(XImageHead*);
    auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    auto defaultRoot = reinterpret_cast<DefaultRoot>(dlsym(x11, "XDefaultRootWindow"));
    auto defaultScreen = reinterpret_cast<DefaultScreen>(dlsym(x11, "XDefaultScreen"));
    auto displayWidth = reinterpret_cast<DisplayWidth>(dlsym(x11, "XDisplayWidth"));
    auto displayHeight = reinterpret_cast<DisplayHeight>(dlsym(x11, "XDisplayHeight"));
    auto getImage = reinterpret_cast<GetImage>(dlsym(x11, "XGetImage"));
    auto getPixel = reinterpret_cast<GetPixel>(dlsym(x11, "XGetPixel"));
    auto destroyImage = reinterpret_cast<DestroyImage>(dlsym(x11, "XDestroyImage"));
    bool ok = false;
    // One missing symbol skips the capture, yet control still reaches dlclose.
    if (openDisplay && closeDisplay && defaultRoot && defaultScreen && displayWidth && displayHeight && getImage &&
        getPixel && destroyImage) {
        if (void* display = openDisplay(nullptr)) {
            const int screen = defaultScreen(display);
            const int w = displayWidth(display, screen), h = displayHeight(display, screen);
            constexpr unsigned long kAllPlanes = ~0ul;
            constexpr int kZPixmap = 2;
            XImageHead* image = w > 0 && h > 0 ? getImage(display, defaultRoot(display), 0, 0, static_cast<unsigned>(w),
                                                          static_cast<unsigned>(h), kAllPlanes, kZPixmap)
                                               : nullptr;
            if (image) {
                // Alpha gets its 255 here; the loop below writes only the three colour bytes.
                rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
                const auto channel = [](unsigned long pixel, unsigned long mask) -> uint8_t {
                    // A zero mask has no set bit, so the shift search below would never end.
                    if (!mask)
                        return 0;
                    int shift = 0;
                    while (!((mask >> shift) & 1ul))
                        ++shift;
                    const unsigned long top = mask >> shift;
                    // Scales the field to 0..255 by its own maximum. With mask 0xF800, shift is 11
                    // and top is 31, so a field of 16 gives 16 * 255 / 31 = 131.
                    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / top);
                };
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const unsigned long p = getPixel(image, x, y);
                        uint8_t* out = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                        out[0] = channel(p, image->red_mask);
                        out[1] = channel(p, image->green_mask);
                        out[2] = channel(p, image->blue_mask);
                    }
                destroyImage(image);
                // The size is written only once the pixels are complete, so a false return leaves
                // the caller's values alone.
                width = w;
                height = h;
                ok = true;
            }
            closeDisplay(display);
        }
    }
    dlclose(x11);
    return ok;
}

} // namespace tav::platform
