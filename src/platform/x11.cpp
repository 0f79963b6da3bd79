#include "platform/x11.h"

#include <dlfcn.h>
#include <poll.h>

#include <cstdlib>
#include <ctime>

namespace tav::platform {

namespace {

template <class F>
bool Bind(void* library, F& slot, const char* name) noexcept
{
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

X11 LoadTable(bool& ok) noexcept
{
    X11 t{};
    ok = false;
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return t;
    ok = Bind(lib, t.openDisplay, "XOpenDisplay") && Bind(lib, t.closeDisplay, "XCloseDisplay") &&
         Bind(lib, t.defaultRootWindow, "XDefaultRootWindow") && Bind(lib, t.defaultScreen, "XDefaultScreen") &&
         Bind(lib, t.displayWidth, "XDisplayWidth") && Bind(lib, t.displayHeight, "XDisplayHeight") &&
         Bind(lib, t.connectionNumber, "XConnectionNumber") && Bind(lib, t.getImage, "XGetImage") &&
         Bind(lib, t.internAtom, "XInternAtom") && Bind(lib, t.getSelectionOwner, "XGetSelectionOwner") &&
         Bind(lib, t.setSelectionOwner, "XSetSelectionOwner") && Bind(lib, t.convertSelection, "XConvertSelection") &&
         Bind(lib, t.createSimpleWindow, "XCreateSimpleWindow") && Bind(lib, t.destroyWindow, "XDestroyWindow") &&
         Bind(lib, t.selectInput, "XSelectInput") && Bind(lib, t.changeProperty, "XChangeProperty") &&
         Bind(lib, t.getWindowProperty, "XGetWindowProperty") && Bind(lib, t.deleteProperty, "XDeleteProperty") &&
         Bind(lib, t.free, "XFree") && Bind(lib, t.sendEvent, "XSendEvent") && Bind(lib, t.nextEvent, "XNextEvent") &&
         Bind(lib, t.pending, "XPending") && Bind(lib, t.flush, "XFlush") && Bind(lib, t.sync, "XSync") &&
         Bind(lib, t.maxRequestSize, "XMaxRequestSize") &&
         Bind(lib, t.extendedMaxRequestSize, "XExtendedMaxRequestSize") &&
         Bind(lib, t.translateCoordinates, "XTranslateCoordinates") &&
         Bind(lib, t.setErrorHandler, "XSetErrorHandler") && Bind(lib, t.setIOErrorHandler, "XSetIOErrorHandler") &&
         Bind(lib, t.queryKeymap, "XQueryKeymap") && Bind(lib, t.keysymToKeycode, "XKeysymToKeycode");
    // Decision: the library stays loaded for the process; Xlib registers handlers that must not be
    // unmapped under a later connection.
    return t;
}

int CountError(Display*, XErrorEvent*) noexcept
{
    ++XConnection::errors;
    return 0;
}

} // namespace

int XConnection::errors = 0;

const X11* LoadX11() noexcept
{
    static bool ok = false;
    static const X11 table = LoadTable(ok);
    return ok ? &table : nullptr;
}

XConnection::XConnection() noexcept
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name || !(x = LoadX11()))
        return;
    display = x->openDisplay(nullptr);
    if (display)
        previous_ = x->setErrorHandler(CountError);
}

XConnection::~XConnection()
{
    if (!display)
        return;
    x->sync(display, False);
    x->setErrorHandler(previous_);
    x->closeDisplay(display);
}

double MonotonicSeconds() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool WaitForEvent(const X11& x, Display* display, double seconds) noexcept
{
    const double end = MonotonicSeconds() + seconds;
    for (;;) {
        if (x.pending(display) > 0)
            return true;
        const double left = end - MonotonicSeconds();
        if (left <= 0)
            return false;
        pollfd fd{x.connectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left * 1000) + 1);
    }
}

} // namespace tav::platform
