/*
 * Builds the main window and turns menu items, keys and dialogs into operations on one Document. A
 * table of named actions drives most of it: MainWindowPresent registers each entry with the
 * window, Activate finds the entry again by name and runs its handler, and the handler changes the
 * document and then calls DocumentChanged, or WholeDocumentChanged when the entire view must be
 * redrawn. Dialogs do not block; they finish in callbacks that reach the shared MainWindow through
 * a pointer. When a test report is open, finished steps are also written there as lines.
 */
#include "window.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "canvas_view.h"
#include "document.h"
#include "effect_catalogue.h"
#include "effect_dialogs.h"
#include "panels.h"

namespace tavpaint {

namespace {

// The state that the handlers and callbacks share. It lives on the heap and belongs to the GTK
// window, which deletes it through the "main-window" data set in MainWindowPresent. The panel host
// and many callbacks hold pointers into it, so it must not be copied or moved.
struct MainWindow {
    Document document;
    ToolOptions options;
    PanelHost host;
    GtkApplication* app = nullptr;
    GtkWidget* window = nullptr;
    // These widgets belong to the widget tree and are only borrowed here. They are null until
    // MainWindowPresent creates them, so SetStatus and DocumentChanged must not run earlier.
    GtkWidget* canvas = nullptr;
    GtkWidget* tools = nullptr;
    GtkWidget* layers = nullptr;
    GtkWidget* status = nullptr;
    // The file that Save writes to. Empty means the picture has no name yet, and Save then asks
    // for one.
    std::string path;
    // The name and settings the last confirmed effect dialog handed over, kept for repeat-effect.
    // The name is empty until then.
    std::string lastEffect;
    EffectControls lastControls;
    std::FILE* report = nullptr; // test report: one line per finished action
};

// Tests start the program with TAVPAINT_TEST_REPORT naming a file; each finished action appends a
// line, so a driver knows when the next input may follow.
void Report(MainWindow& w, const std::string& line)
{
    // In normal runs no report is open and every call ends here.
    if (!w.report)
        return;
    std::fprintf(w.report, "%s\n", line.c_str());
    // Without the flush the line could sit in the stdio buffer while the driver waits for it.
    std::fflush(w.report);
}

void SetStatus(MainWindow& w, const std::string& text) { gtk_label_set_text(GTK_LABEL(w.status), text.c_str()); }

void UpdateTitle(MainWindow& w)
{
    std::string title = "tavpaint";
    if (!w.path.empty()) {
        const size_t slash = w.path.find_last_of('/');
        // Shows the file name without its directory: "/tmp/cat.png" gives "cat.png — tavpaint". A
        // path without a slash is used whole.
        title = w.path.substr(slash == std::string::npos ? 0 : slash + 1) + " — tavpaint";
    }
    gtk_window_set_title(GTK_WINDOW(w.window), title.c_str());
}

void Action(MainWindow& w, const char* name, bool enabled)
{
    // The map knows actions by their bare name, without the "win." prefix that menus use. A name
    // that is not registered is ignored.
    if (GAction* a = g_action_map_lookup_action(G_ACTION_MAP(w.window), name))
        g_simple_action_set_enabled(G_SIMPLE_ACTION(a), enabled);
}

// After anything changed the document: canvas, layer list, undo state.
void DocumentChanged(MainWindow& w)
{
    CanvasViewRefresh(w.canvas);
    LayersPanelSync(w.layers);
    // Disabling the action greys out its menu item and stops its shortcut too, so both states are
    // worked out again after each change: an undo, for example, can make redo possible.
    Action(w, "undo", w.document.CanUndo());
    Action(w, "redo", w.document.CanRedo());
}

// For changes that replace the picture or can touch all of it: new, open and paste. The view is
// invalidated first, so that the refresh in DocumentChanged already finds it marked.
void WholeDocumentChanged(MainWindow& w)
{
    CanvasViewInvalidate(w.canvas);
    DocumentChanged(w);
}

// ---- Files ------------------------------------------------------------------------------------------------

bool SaveTo(MainWindow& w, const std::string& path)
{
    // A failed save leaves path and title as they were, so the window keeps naming the last good
    // file.
    if (!w.document.Save(path)) {
        SetStatus(w, "Could not save " + path + " (writable: .png .tga .tif .bmp .jpg .gif .pcx .psd .emf .wmf)");
        return false;
    }
    // The save action passes w.path itself as the path; assigning a std::string to itself leaves
    // it unchanged.
    w.path = path;
    UpdateTitle(w);
    SetStatus(w, "Saved " + path);
    Report(w, "saved " + path);
    return true;
}

bool OpenFrom(MainWindow& w, const std::string& path)
{
    // As in SaveTo, the path changes only on success. After a failure the window does not take the
    // name of a file it could not read.
    if (!w.document.Open(path)) {
        SetStatus(w, "Could not open " + path);
        return false;
    }
    w.path = path;
    UpdateTitle(w);
    // The new picture may differ in size and in every pixel, so a plain refresh would not do.
    WholeDocumentChanged(w);
    SetStatus(w, "Opened " + path + " (" + std::to_string(w.document.Width()) + " × " +
                     std::to_string(w.document.Height()) + ")");
    return true;
}

// Builds a chooser filter from the extension list for writing or for reading; the two lists are
// separate because some formats may be in only one of them.
GtkFileFilter* PictureFilter(bool writable)
{
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, writable ? "Pictures tavpaint writes" : "Pictures tavpaint reads");
    const char* const* list = writable ? kWriteExtensions : kReadExtensions;
    const int count = writable ? kWriteExtensionCount : kReadExtensionCount;
    for (int i = 0; i < count; ++i) {
        const std::string pattern = std::string("*") + list[i];
        // GTK wants the suffix without its dot, so + 1 turns ".png" into "png".
        gtk_file_filter_add_suffix(f, list[i] + 1);
        (void)pattern;
    }
    return f;
}

// Shows a native file dialog and returns at once; the choice arrives later in the response
// handler, which calls done with the chosen path. Nothing is called on cancel. As done is a plain
// function pointer, the lambdas passed for it cannot capture and get the window as an argument
// instead. The filter may be null, which leaves the list of files unrestricted.
void ChooseFile(MainWindow& w, const char* title, GtkFileChooserAction action, GtkFileFilter* filter,
                void (*done)(MainWindow&, const std::string&))
{
    // A native chooser is not a widget and no parent owns it, so the reference made here keeps it
    // alive until the response handler drops it.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title, GTK_WINDOW(w.window), action, action == GTK_FILE_CHOOSER_ACTION_SAVE ? "_Save" : "_Open", "_Cancel");
    if (filter)
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "picture.png");
    // The signal has room for one user pointer, which carries the window, so done travels as data
    // on the chooser.
    g_object_set_data(G_OBJECT(chooser), "done", reinterpret_cast<gpointer>(done));
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* native, int response, gpointer data) {
                         auto* win = static_cast<MainWindow*>(data);
                         auto finish = reinterpret_cast<void (*)(MainWindow&, const std::string&)>(
                             g_object_get_data(G_OBJECT(native), "done"));
                         if (response == GTK_RESPONSE_ACCEPT) {
                             GFile* f = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(native));
                             // The path is null for a file without a local path, such as some
                             // remote locations; such a choice is dropped without calling done.
                             // Otherwise the string is newly allocated and has to be freed after
                             // use.
                             if (char* p = f ? g_file_get_path(f) : nullptr) {
                                 finish(*win, p);
                                 g_free(p);
                             }
                             if (f)
                                 g_object_unref(f);
                         }
                         // Releases the reference from gtk_file_chooser_native_new. It comes last
                         // because the chooser is still used above, and it runs on cancel as well.
                         g_object_unref(native);
                     }),
                     &w);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// ---- Effects ------------------------------------------------------------------------------------------------

void RunEffect(MainWindow& w, const std::string& name, const std::string& luaFile)
{
    // An empty luaFile means a built-in effect, otherwise the script is run. The name and script
    // path are captured by value, because the caller's strings may be gone when the dialog calls
    // back.
    EffectDialogShow(GTK_WINDOW(w.window), name, luaFile, [&w, name, luaFile](const EffectControls& controls) {
        const bool ran = luaFile.empty() ? w.document.ApplyEffect(name, controls)
                                         : w.document.RunLuaFilter(luaFile, controls);
        // Stored whether or not the effect could be applied.
        w.lastEffect = name, w.lastControls = controls;
        DocumentChanged(w);
        SetStatus(w, (ran ? "Applied " : "Could not apply ") + (luaFile.empty() ? name : luaFile));
        // Written after a failure too, so a driver waiting for this line can go on.
        Report(w, "effect " + name);
    });
}

// The names offered by find-effect. "Lua Filter" is left out because it needs a script, and
// find-effect passes none; lua-filter and lua-example start it with one.
std::vector<std::string> EffectNames()
{
    std::vector<std::string> names;
    for (const EffectInfo& e : EffectCatalogue())
        if (std::string(e.name) != "Lua Filter")
            names.push_back(e.name);
    return names;
}

// ---- Actions --------------------------------------------------------------------------------------------------

using Handler = void (*)(MainWindow&, GVariant*);

// One row of the action table. The name has no "win." prefix, parameterType is a GVariant type
// string or null for an action without a parameter, and the slots of accels that a row does not
// fill are null.
struct ActionEntry {
    const char* name;
    Handler run;
    const char* parameterType;
    const char* accels[3];
};

// Builds a modal dialog and returns while it is still open; the new budget is set in the button's
// click handler. Closing the window any other way changes nothing.
void UndoBudgetDialog(MainWindow& w)
{
    GtkWidget* dialog = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Undo budget");
    gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(w.window));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    SetMargins(box, 12);
    gtk_box_append(GTK_BOX(box), gtk_label_new("Memory for undo steps, in megabytes\n(0: follow free memory)"));
    GtkWidget* spin = gtk_spin_button_new_with_range(0, 65536, 16);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), w.document.UndoBudget());
    gtk_box_append(GTK_BOX(box), spin);
    GtkWidget* ok = gtk_button_new_with_mnemonic("_Set");
    // The handler's user pointer is taken by the main window, so the button carries the other two.
    // Both pointers stay valid for a click, since the button lives in the same dialog.
    g_object_set_data(G_OBJECT(ok), "spin", spin);
    g_object_set_data(G_OBJECT(ok), "dialog", dialog);
    g_signal_connect(ok, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer data) {
                         auto* win = static_cast<MainWindow*>(data);
                         GtkWidget* s = GTK_WIDGET(g_object_get_data(G_OBJECT(b), "spin"));
                         win->document.SetUndoBudget(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(s)));
                         // Reads the budget back from the document, so the status shows the value
                         // it reports and not the one typed.
                         SetStatus(*win, "Undo budget " + std::to_string(win->document.UndoBudget()) + " MB");
                         // Destroying the dialog also takes down the button being clicked, so this
                         // has to be the last step.
                         gtk_window_destroy(GTK_WINDOW(g_object_get_data(G_OBJECT(b), "dialog")));
                     }),
                     &w);
    gtk_box_append(GTK_BOX(box), ok);
    gtk_window_set_child(GTK_WINDOW(dialog), box);
    gtk_window_set_default_widget(GTK_WINDOW(dialog), ok);
    gtk_window_present(GTK_WINDOW(dialog));
}

// Works like UndoBudgetDialog: the click handler does the work after this function has returned.
// The fields start at the size of the current canvas and accept 1 to 10000 pixels a side.
void NewCanvasDialog(MainWindow& w)
{
    GtkWidget* dialog = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "New canvas");
    gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(w.window));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
    SetMargins(grid, 12);
    GtkWidget* width = gtk_spin_button_new_with_range(1, 10000, 1);
    GtkWidget* height = gtk_spin_button_new_with_range(1, 10000, 1);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(width), w.document.Width());
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(height), w.document.Height());
    gtk_grid_attach(GTK_GRID(grid), gtk_label_new("Width"), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), width, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), gtk_label_new("Height"), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), height, 1, 1, 1, 1);
    GtkWidget* ok = gtk_button_new_with_mnemonic("_Create");
    g_object_set_data(G_OBJECT(ok), "w", width);
    g_object_set_data(G_OBJECT(ok), "h", height);
    g_object_set_data(G_OBJECT(ok), "dialog", dialog);
    g_signal_connect(ok, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer data) {
                         auto* win = static_cast<MainWindow*>(data);
                         auto value = [&](const char* key) {
                             return gtk_spin_button_get_value_as_int(
                                 GTK_SPIN_BUTTON(g_object_get_data(G_OBJECT(b), key)));
                         };
                         // Both sizes are read from the spin buttons here, before the dialog that
                         // holds them is destroyed.
                         win->document.New(value("w"), value("h"));
                         // The new canvas has no file yet; keeping the old path would make the
                         // next Save write over the previous picture.
                         win->path.clear();
                         UpdateTitle(*win);
                         WholeDocumentChanged(*win);
                         gtk_window_destroy(GTK_WINDOW(g_object_get_data(G_OBJECT(b), "dialog")));
                     }),
                     &w);
    gtk_grid_attach(GTK_GRID(grid), ok, 0, 2, 2, 1);
    gtk_window_set_child(GTK_WINDOW(dialog), grid);
    gtk_window_set_default_widget(GTK_WINDOW(dialog), ok);
    gtk_window_present(GTK_WINDOW(dialog));
}

// The single way in for the tool keys: selects the tool in the panel, then shows and reports its
// name.
void SelectTool(MainWindow& w, Tool tool)
{
    ToolPanelSelectTool(w.tools, tool);
    // Indexed by the numeric value of Tool, so the order has to follow the enum, and a new tool
    // needs its name at the matching place.
    static const char* const names[] = {"Brush", "Rectangle selection", "Ellipse selection", "Magic wand",
                                        "Flood fill", "Text", "Gradient"};
    SetStatus(w, std::string("Tool: ") + names[static_cast<int>(tool)]);
    Report(w, std::string("tool ") + names[static_cast<int>(tool)]);
}

// The window's actions. Lambdas without captures convert to the plain Handler pointer. Names must
// be unique, and the menus refer to them as "win." plus the name, so renaming a row means changing
// MenuBar as well.
const ActionEntry kActions[] = {
    {"new", [](MainWindow& w, GVariant*) { NewCanvasDialog(w); }, nullptr, {"<Control>n"}},
    {"open",
     [](MainWindow& w, GVariant*) {
         ChooseFile(w, "Open picture", GTK_FILE_CHOOSER_ACTION_OPEN, PictureFilter(false),
                    [](MainWindow& win, const std::string& p) { OpenFrom(win, p); });
     },
     nullptr,
     {"<Control>o"}},
    {"save",
     [](MainWindow& w, GVariant*) {
         // Saves straight to the known file if its format can be written. A picture without a
         // name, or one opened from a format that can only be read, goes through the chooser
         // instead.
         if (!w.path.empty() && IsWritableExtension(Extension(w.path)))
             SaveTo(w, w.path);
         else
             ChooseFile(w, "Save picture", GTK_FILE_CHOOSER_ACTION_SAVE, PictureFilter(true),
                        [](MainWindow& win, const std::string& p) { SaveTo(win, p); });
     },
     nullptr,
     {"<Control>s"}},
    {"save-as",
     [](MainWindow& w, GVariant*) {
         ChooseFile(w, "Save picture as", GTK_FILE_CHOOSER_ACTION_SAVE, PictureFilter(true),
                    [](MainWindow& win, const std::string& p) { SaveTo(win, p); });
     },
     nullptr,
     {"<Control><Shift>s"}},
    {"export-pdf",
     [](MainWindow& w, GVariant*) {
         ChooseFile(w, "Export to PDF", GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, [](MainWindow& win, const std::string& p) {
             // Adds the extension when it is missing: "plan" becomes "plan.pdf". The export leaves
             // w.path alone, so Save still goes to the picture's own file.
             const std::string path = Extension(p) == ".pdf" ? p : p + ".pdf";
             SetStatus(win, win.document.ExportPdf(path) ? "Exported " + path : "Could not export " + path);
         });
     },
     nullptr,
     {"<Control>p"}},
    {"quit", [](MainWindow& w, GVariant*) { gtk_window_destroy(GTK_WINDOW(w.window)); }, nullptr, {"<Control>q"}},
    {"undo",
     [](MainWindow& w, GVariant*) {
         w.document.Undo();
         DocumentChanged(w);
         Report(w, "undo");
     },
     nullptr,
     {"<Control>z"}},
    {"redo",
     [](MainWindow& w, GVariant*) {
         w.document.Redo();
         DocumentChanged(w);
         Report(w, "redo");
     },
     nullptr,
     {"<Control><Shift>z", "<Control>y"}},
    {"copy",
     [](MainWindow& w, GVariant*) {
         // Copying does not alter the document, so no refresh follows.
         w.document.Copy();
         SetStatus(w, "Copied the layer");
     },
     nullptr,
     {"<Control>c"}},
    {"paste",
     [](MainWindow& w, GVariant*) {
         SetStatus(w, w.document.Paste() ? "Pasted into a new layer" : "The clipboard holds no picture");
         // Uses the full redraw, unlike the layer actions below, which only refresh.
         WholeDocumentChanged(w);
     },
     nullptr,
     {"<Control>v"}},
    {"undo-budget", [](MainWindow& w, GVariant*) { UndoBudgetDialog(w); }, nullptr, {}},
    {"invert-selection",
     [](MainWindow& w, GVariant*) {
         w.document.InvertSelection();
         DocumentChanged(w);
     },
     nullptr,
     {"<Control>i"}},
    {"clear-selection",
     [](MainWindow& w, GVariant*) {
         w.document.ClearSelection();
         DocumentChanged(w);
     },
     nullptr,
     {"<Control>d"}},
    {"new-layer",
     [](MainWindow& w, GVariant*) {
         w.document.AddLayer();
         DocumentChanged(w);
         Report(w, "layer added");
     },
     nullptr,
     {"<Control><Shift>n"}},
    {"new-texture-layer",
     [](MainWindow& w, GVariant*) {
         w.document.AddTextureLayer();
         DocumentChanged(w);
     },
     nullptr,
     {}},
    {"delete-layer",
     [](MainWindow& w, GVariant*) {
         w.document.DeleteLayer();
         DocumentChanged(w);
     },
     nullptr,
     {}},
    {"layer-up",
     [](MainWindow& w, GVariant*) {
         // Up is +1 and down is -1, the same direction in which layer indices grow in
         // select-layer-above.
         w.document.MoveLayer(+1);
         DocumentChanged(w);
     },
     nullptr,
     {"<Control>Page_Up"}},
    {"layer-down",
     [](MainWindow& w, GVariant*) {
         w.document.MoveLayer(-1);
         DocumentChanged(w);
     },
     nullptr,
     {"<Control>Page_Down"}},
    {"select-layer-above",
     [](MainWindow& w, GVariant*) {
         w.document.SelectLayer(w.document.CurrentIndex() + 1);
         DocumentChanged(w);
         Report(w, "layer selected");
     },
     nullptr,
     {"<Alt>Page_Up"}},
    {"select-layer-below",
     [](MainWindow& w, GVariant*) {
         w.document.SelectLayer(w.document.CurrentIndex() - 1);
         DocumentChanged(w);
         Report(w, "layer selected");
     },
     nullptr,
     {"<Alt>Page_Down"}},
    {"layer-mode",
     [](MainWindow& w, GVariant*) {
         // The two pointers mark the start and end of the C array, from which the vector of names
         // is built.
         NameChooserShow(GTK_WINDOW(w.window), "Blend mode", std::vector<std::string>(kBlendModes, kBlendModes + kBlendModeCount),
                         [&w](const std::string& mode) {
                             // The index is read when a mode is picked, so the mode goes to the
                             // layer that is current at that moment.
                             w.document.SetLayerMode(w.document.CurrentIndex(), mode);
                             DocumentChanged(w);
                             Report(w, "mode " + mode);
                         });
     },
     nullptr,
     {"<Control>m"}},
    {"zoom-in", [](MainWindow& w, GVariant*) { CanvasViewZoom(w.canvas, +1); }, nullptr, {"<Control>plus", "plus", "<Control>equal"}},
    {"zoom-out", [](MainWindow& w, GVariant*) { CanvasViewZoom(w.canvas, -1); }, nullptr, {"<Control>minus", "minus"}},
    {"zoom-one", [](MainWindow& w, GVariant*) { CanvasViewZoomTo(w.canvas, kOneToOneStep); }, nullptr, {"<Control>0", "1"}},
    {"effect",
     [](MainWindow& w, GVariant* p) { RunEffect(w, g_variant_get_string(p, nullptr), ""); },
     "s",
     {}},
    {"find-effect",
     [](MainWindow& w, GVariant*) {
         // Two dialogs in a row: the chosen name opens the effect's own dialog, and the effect
         // runs when that one is confirmed.
         NameChooserShow(GTK_WINDOW(w.window), "Effect", EffectNames(),
                         [&w](const std::string& name) { RunEffect(w, name, ""); });
     },
     nullptr,
     {"<Control>e"}},
    {"repeat-effect",
     [](MainWindow& w, GVariant*) {
         // Before any effect dialog has been confirmed there is nothing to repeat.
         if (w.lastEffect.empty())
             return;
         w.document.ApplyEffect(w.lastEffect, w.lastControls);
         DocumentChanged(w);
     },
     nullptr,
     {"<Control>f"}},
    {"lua-example",
     [](MainWindow& w, GVariant* p) { RunEffect(w, "Lua Filter", g_variant_get_string(p, nullptr)); },
     "s",
     {}},
    {"lua-filter",
     [](MainWindow& w, GVariant*) {
         GtkFileFilter* f = gtk_file_filter_new();
         gtk_file_filter_set_name(f, "Lua filter scripts");
         gtk_file_filter_add_suffix(f, "lua");
         // RunEffect gets the chosen script as its second name, which makes it call RunLuaFilter
         // instead of ApplyEffect.
         ChooseFile(w, "Lua filter script", GTK_FILE_CHOOSER_ACTION_OPEN, f,
                    [](MainWindow& win, const std::string& p) { RunEffect(win, "Lua Filter", p); });
     },
     nullptr,
     {"<Control>l"}},
};

// The one "activate" handler behind all rows of kActions. It looks up the row by the action's name
// and passes the parameter on; this is null for rows without a parameterType, so only handlers
// whose row declares "s" may read it.
void Activate(GSimpleAction* action, GVariant* parameter, gpointer data)
{
    auto* w = static_cast<MainWindow*>(data);
    const char* name = g_action_get_name(G_ACTION(action));
    for (const ActionEntry& e : kActions)
        if (std::string(e.name) == name)
            e.run(*w, parameter);
}

// Builds the menu model and hands the caller a reference to release. Each item names a window
// action as "win.name"; GTK takes the enabled state from that action, so the menus need no
// updating of their own.
GMenuModel* MenuBar()
{
    GMenu* bar = g_menu_new();
    auto section = [](std::initializer_list<std::pair<const char*, const char*>> items) {
        GMenu* s = g_menu_new();
        for (const auto& [label, action] : items)
            g_menu_append(s, label, action);
        return s;
    };
    auto add = [&](const char* title, std::initializer_list<GMenu*> sections) {
        GMenu* m = g_menu_new();
        for (GMenu* s : sections) {
            g_menu_append_section(m, nullptr, G_MENU_MODEL(s));
            // Appending takes its own reference to the section, so the one from g_menu_new is
            // dropped here. The submenu below is treated the same way.
            g_object_unref(s);
        }
        g_menu_append_submenu(bar, title, G_MENU_MODEL(m));
        g_object_unref(m);
    };
    add("_File", {section({{"_New…", "win.new"}, {"_Open…", "win.open"}}),
                  section({{"_Save", "win.save"}, {"Save _As…", "win.save-as"}, {"Export to _PDF…", "win.export-pdf"}}),
                  section({{"_Quit", "win.quit"}})});
    add("_Edit", {section({{"_Undo", "win.undo"}, {"_Redo", "win.redo"}}),
                  section({{"_Copy", "win.copy"}, {"_Paste as layer", "win.paste"}}),
                  section({{"Undo _budget…", "win.undo-budget"}})});
    add("_Select", {section({{"_Invert", "win.invert-selection"}, {"_Clear", "win.clear-selection"}})});
    add("_Layer", {section({{"_New layer", "win.new-layer"}, {"New _texture layer", "win.new-texture-layer"},
                            {"_Delete layer", "win.delete-layer"}}),
                   section({{"Move _up", "win.layer-up"}, {"Move do_wn", "win.layer-down"}}),
                   section({{"Select layer _above", "win.select-layer-above"},
                            {"Select layer _below", "win.select-layer-below"}}),
                   section({{"Blend _mode…", "win.layer-mode"}})});
    add("_View", {section({{"Zoom _in", "win.zoom-in"}, {"Zoom _out", "win.zoom-out"}, {"_1:1", "win.zoom-one"}})});
    GMenu* effects = EffectsMenuNew();
    GMenu* repeat = g_menu_new();
    g_menu_append(repeat, "_Repeat last effect", "win.repeat-effect");
    // Puts the repeat item in a section of its own above the effects that EffectsMenuNew supplies.
    g_menu_prepend_section(effects, nullptr, G_MENU_MODEL(repeat));
    g_object_unref(repeat);
    g_menu_append_submenu(bar, "Effe_cts", G_MENU_MODEL(effects));
    g_object_unref(effects);
    return G_MENU_MODEL(bar);
}

// Gives each tool a single-letter key without a modifier. All keys share one callback, and the
// tool's number travels as the shortcut's argument.
void AddToolShortcuts(MainWindow& w)
{
    GtkEventController* controller = gtk_shortcut_controller_new();
    struct Key {
        const char* trigger;
        Tool tool;
    };
    static const Key keys[] = {{"b", Tool::Brush}, {"r", Tool::RectSelect}, {"o", Tool::EllipseSelect},
                               {"w", Tool::Wand},  {"f", Tool::Fill},       {"t", Tool::Text},
                               {"g", Tool::Gradient}};
    for (const Key& k : keys) {
        GtkShortcutAction* action = gtk_callback_action_new(
            [](GtkWidget*, GVariant* args, gpointer data) -> gboolean {
                auto* win = static_cast<MainWindow*>(data);
                SelectTool(*win, static_cast<Tool>(g_variant_get_int32(args)));
                return TRUE;
            },
            &w, nullptr);
        // The shortcut takes over the trigger and the action, the controller takes over the
        // shortcut and the window the controller, so none of them is released here.
        GtkShortcut* s = gtk_shortcut_new(gtk_shortcut_trigger_parse_string(k.trigger), action);
        gtk_shortcut_set_arguments(s, g_variant_new_int32(static_cast<int32_t>(k.tool)));
        gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(controller), s);
    }
    // With the default bubble phase, a key gets here only if the focused widget and its parents
    // have not used it. A focused text field can therefore still receive these letters.
    gtk_widget_add_controller(w.window, controller);
}

// Tests place pointer input relative to the window: the canvas origin in surface coordinates.
void ReportLayout(MainWindow& w)
{
    graphene_point_t zero = GRAPHENE_POINT_INIT(0, 0), at;
    // Fails when the two widgets have no common coordinate system; no layout line is written then.
    if (!gtk_widget_compute_point(w.canvas, w.window, &zero, &at))
        return;
    double sx = 0, sy = 0;
    // The window's content can start inside its surface, for instance behind a drop shadow. With
    // the canvas at (60, 90) and a transform of (14, 12), the line reads "canvas 74 102" followed
    // by width and height.
    gtk_native_get_surface_transform(GTK_NATIVE(w.window), &sx, &sy);
    // Large enough for four full-length ints: 7 + 4 * 11 + 3 spaces + the terminator make 55
    // bytes.
    char line[96];
    std::snprintf(line, sizeof line, "canvas %d %d %d %d", static_cast<int>(at.x + sx), static_cast<int>(at.y + sy),
                  gtk_widget_get_width(w.canvas), gtk_widget_get_height(w.canvas));
    Report(w, line);
}

} // namespace

// Creates the state, the actions and the widgets in that order, and opens the file last. OpenFrom
// writes to the status label, title, canvas and layer panel, so all of these have to exist by
// then.
void MainWindowPresent(GtkApplication* app, const std::string& path)
{
    auto* w = new MainWindow;
    w->app = app;
    // Lines are appended to an existing report. If the file cannot be opened, report stays null
    // and Report does nothing.
    if (const char* report = std::getenv("TAVPAINT_TEST_REPORT"))
        w->report = std::fopen(report, "a");
    // Set before the panels are created below, since they receive this host.
    w->host.document = &w->document;
    w->host.options = &w->options;
    w->host.documentChanged = [w] { DocumentChanged(*w); };
    w->window = gtk_application_window_new(app);
    // Hands the state over to the window: the function runs when the window object goes away,
    // closes the report and deletes w.
    g_object_set_data_full(G_OBJECT(w->window), "main-window", w, [](gpointer p) {
        auto* win = static_cast<MainWindow*>(p);
        if (win->report)
            std::fclose(win->report);
        delete win;
    });
    gtk_window_set_default_size(GTK_WINDOW(w->window), 1240, 820);

    for (const ActionEntry& e : kActions) {
        GSimpleAction* a = g_simple_action_new(e.name, e.parameterType ? G_VARIANT_TYPE(e.parameterType) : nullptr);
        g_signal_connect(a, "activate", G_CALLBACK(Activate), w);
        g_action_map_add_action(G_ACTION_MAP(w->window), G_ACTION(a));
        // The action map holds its own reference, so the local one is released.
        g_object_unref(a);
        std::vector<const char*> accels;
        for (const char* accel : e.accels)
            if (accel)
                accels.push_back(accel);
        // GTK expects a list ending in null. A size of 1 therefore means that the row has no
        // shortcut, and nothing is registered for it.
        accels.push_back(nullptr);
        const std::string detailed = std::string("win.") + e.name;
        if (accels.size() > 1)
            gtk_application_set_accels_for_action(app, detailed.c_str(), accels.data());
    }
    GMenuModel* bar = MenuBar();
    GtkWidget* menubar = gtk_popover_menu_bar_new_from_model(bar);
    // The menu bar keeps its own reference to the model.
    g_object_unref(bar);

    // The first callback refreshes the window after a tool has changed the document, and the
    // second shows a line from the canvas in the status bar.
    w->canvas = CanvasViewNew(&w->document, &w->options,
                              CanvasCallbacks{[w] {
                                                  DocumentChanged(*w);
                                                  if (w->options.tool == Tool::Brush)
                                                      Report(*w, "stroke");
                                                  else
                                                      Report(*w, "tool used");
                                              },
                                              [w](const char* line) { SetStatus(*w, line); }});
    w->tools = ToolPanelNew(&w->host);
    w->layers = LayersPanelNew(&w->host);
    w->status = gtk_label_new("Ready");
    gtk_label_set_xalign(GTK_LABEL(w->status), 0);
    gtk_widget_set_margin_start(w->status, 6);

    GtkWidget* middle = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_append(GTK_BOX(middle), w->tools);
    gtk_box_append(GTK_BOX(middle), gtk_separator_new(GTK_ORIENTATION_VERTICAL));
    gtk_box_append(GTK_BOX(middle), w->canvas);
    gtk_box_append(GTK_BOX(middle), gtk_separator_new(GTK_ORIENTATION_VERTICAL));
    gtk_box_append(GTK_BOX(middle), w->layers);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(column), menubar);
    gtk_box_append(GTK_BOX(column), middle);
    gtk_box_append(GTK_BOX(column), w->status);
    gtk_window_set_child(GTK_WINDOW(w->window), column);
    AddToolShortcuts(*w);

    if (!path.empty()) {
        // Only tells an existing file from a new name. If the file exists but cannot be read as a
        // picture, OpenFrom leaves the path empty, so Save asks for a name and does not write over
        // it.
        FILE* exists = std::fopen(path.c_str(), "rb");
        if (exists) {
            std::fclose(exists);
            OpenFrom(*w, path);
        } else {
            w->path = path; // a new picture that Save writes here
        }
    }
    // Needed even when no file was opened: it sets the title for a new name and the first state of
    // undo and redo.
    UpdateTitle(*w);
    DocumentChanged(*w);
    gtk_window_present(GTK_WINDOW(w->window));
    gtk_widget_grab_focus(w->canvas);
    // Only for test runs: checks every 50 ms until the window is mapped and the canvas has a size,
    // because positions mean nothing before that. The layout line goes out before "ready", so a
    // driver that has seen "ready" can already place its input.
    if (w->report)
        g_timeout_add(50, [](gpointer data) -> gboolean {
            auto* win = static_cast<MainWindow*>(data);
            if (gtk_widget_get_width(win->canvas) <= 0 || !gtk_widget_get_mapped(win->window))
                return G_SOURCE_CONTINUE;
            ReportLayout(*win);
            Report(*win, "ready");
            return G_SOURCE_REMOVE;
        }, w);
}

} // namespace tavpaint
