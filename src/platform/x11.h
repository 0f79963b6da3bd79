// libX11, loaded at run time so the library runs (and answers as if headless) without a desktop.
#pragma once

namespace tav::platform {

struct X11 {
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using GetSelectionOwner = unsigned long (*)(void*, unsigned long);
    using DefaultScreen = int (*)(void*);
    using QueryKeymap = int (*)(void*, char*);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);

    void* library = nullptr;
    void* display = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    InternAtom internAtom = nullptr;
    GetSelectionOwner getSelectionOwner = nullptr;
    DefaultScreen defaultScreen = nullptr;
    QueryKeymap queryKeymap = nullptr;
    KeysymToKeycode keysymToKeycode = nullptr;
};

// Loads libX11 and connects to $DISPLAY; false (and x left empty) without a desktop or any entry point.
bool OpenX11(X11& x) noexcept;
// Disconnects and unloads; harmless on an empty record.
void CloseX11(X11& x) noexcept;

} // namespace tav::platform
