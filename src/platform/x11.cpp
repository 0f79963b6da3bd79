#include "platform/x11.h"

#include <dlfcn.h>

#include <cstdlib>

namespace tav::platform {

namespace {

template <class Function>
bool Resolve(void* library, const char* name, Function& out) noexcept
{
    out = reinterpret_cast<Function>(dlsym(library, name));
    return out != nullptr;
}

} // namespace

bool OpenX11(X11& x) noexcept
{
    x = X11{};
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    x.library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x.library)
        return false;
    const bool resolved = Resolve(x.library, "XOpenDisplay", x.openDisplay) &&
                          Resolve(x.library, "XCloseDisplay", x.closeDisplay) &&
                          Resolve(x.library, "XInternAtom", x.internAtom) &&
                          Resolve(x.library, "XGetSelectionOwner", x.getSelectionOwner) &&
                          Resolve(x.library, "XDefaultScreen", x.defaultScreen) &&
                          Resolve(x.library, "XQueryKeymap", x.queryKeymap) &&
                          Resolve(x.library, "XKeysymToKeycode", x.keysymToKeycode);
    if (resolved)
        x.display = x.openDisplay(nullptr);
    if (!x.display) {
        CloseX11(x);
        return false;
    }
    return true;
}

void CloseX11(X11& x) noexcept
{
    if (x.display)
        x.closeDisplay(x.display);
    if (x.library)
        dlclose(x.library);
    x = X11{};
}

} // namespace tav::platform
