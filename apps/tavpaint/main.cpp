// tavpaint [FILE]: a paint program on the tavwork engine.
#include <gtk/gtk.h>

#include <string>

#include "window.h"

namespace {
// Kept outside main because the activate handler is a lambda without captures and cannot reach a
// local; empty when no FILE is given.
std::string startFile;
}

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
        g_print("usage: tavpaint [FILE]\n\nOpens FILE (any picture tavwork reads) or a new canvas that saves to FILE.\n");
        return argc > 2 ? 2 : 0;
    }
    if (argc == 2)
        startFile = argv[1];
    GtkApplication* app = gtk_application_new("org.tavwork.tavpaint", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate",
                     G_CALLBACK(+[](GtkApplication* a, gpointer) { tavpaint::MainWindowPresent(a, startFile); }), nullptr);
    // GApplication gets just the program name: FILE is already stored, and the application is not
    // set up to open files from its command line.
    char* args[] = {argv[0], nullptr};
    const int status = g_application_run(G_APPLICATION(app), 1, args);
    g_object_unref(app);
    return status;
}
