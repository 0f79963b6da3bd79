// libX11, loaded at run time so the library works without a desktop. The Xlib header supplies the
// types only; every call goes through the table below.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>

namespace tav::platform {

struct X11 {
    Display* (*openDisplay)(const char*);
    int (*closeDisplay)(Display*);
    Window (*defaultRootWindow)(Display*);
    int (*defaultScreen)(Display*);
    int (*displayWidth)(Display*, int);
    int (*displayHeight)(Display*, int);
    int (*connectionNumber)(Display*);
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int);
    Atom (*internAtom)(Display*, const char*, Bool);
    Window (*getSelectionOwner)(Display*, Atom);
    int (*setSelectionOwner)(Display*, Atom, Window, Time);
    int (*convertSelection)(Display*, Atom, Atom, Atom, Window, Time);
    Window (*createSimpleWindow)(Display*, Window, int, int, unsigned int, unsigned int, unsigned int,
                                 unsigned long, unsigned long);
    int (*destroyWindow)(Display*, Window);
    int (*selectInput)(Display*, Window, long);
    int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
    int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**);
    int (*deleteProperty)(Display*, Window, Atom);
    int (*free)(void*);
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*);
    int (*nextEvent)(Display*, XEvent*);
    int (*pending)(Display*);
    int (*flush)(Display*);
    int (*sync)(Display*, Bool);
    long (*maxRequestSize)(Display*);
    long (*extendedMaxRequestSize)(Display*);
    Bool (*translateCoordinates)(Display*, Window, Window, int, int, int*, int*, Window*);
    XErrorHandler (*setErrorHandler)(XErrorHandler);
    XIOErrorHandler (*setIOErrorHandler)(XIOErrorHandler);
    int (*queryKeymap)(Display*, char*);
    KeyCode (*keysymToKeycode)(Display*, KeySym);
};

// The table, or null when libX11 or one of its entry points is missing. Loaded once and kept.
const X11* LoadX11() noexcept;

// A connection to the display DISPLAY names, closed when the value goes. Null without DISPLAY,
// without libX11 or when the server refuses. While it lives, X protocol errors (a window that went
// away, say) are counted in `errors` instead of ending the process.
class XConnection {
public:
    XConnection() noexcept;
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    explicit operator bool() const noexcept { return display != nullptr; }
    const X11* x = nullptr;
    Display* display = nullptr;
    static int errors;

private:
    XErrorHandler previous_ = nullptr;
};

// Seconds since an arbitrary start, for timeouts.
double MonotonicSeconds() noexcept;
// Waits until the connection has an event queued or `seconds` pass; false on timeout.
bool WaitForEvent(const X11& x, Display* display, double seconds) noexcept;

} // namespace tav::platform
