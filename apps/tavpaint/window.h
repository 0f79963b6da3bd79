// The main window: menus, keyboard shortcuts, the panels around the canvas, files and dialogs.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace tavpaint {

// Opens the window for a file (or a new canvas when the path is empty or names no file yet: saving
// then writes to it).
void MainWindowPresent(GtkApplication* app, const std::string& path);

} // namespace tavpaint
