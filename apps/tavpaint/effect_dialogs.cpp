/*
 * Builds the Effects menu and two modal GTK windows: one gathers an effect's control values, the
 * other picks a name from a list. Both windows keep their widgets and the caller's callback in a
 * heap record that is attached to the window and deleted along with it. Signal handlers get that
 * record as user data, so it must not be used once the window is destroyed. Apply and the chooser
 * therefore copy what they need, destroy the window, and then call back. The menu opens nothing
 * itself; its items carry "win." action names, some with a string target.
 */
#include "effect_dialogs.h"

#include <algorithm>
#include <map>

#include "shipped.h"

namespace tavpaint {

void SetMargins(GtkWidget* widget, int pixels)
{
    gtk_widget_set_margin_start(widget, pixels);
    gtk_widget_set_margin_end(widget, pixels);
    gtk_widget_set_margin_top(widget, pixels);
    gtk_widget_set_margin_bottom(widget, pixels);
}

GMenu* EffectsMenuNew()
{
    GMenu* menu = g_menu_new();
    // Walks the whole catalogue once per group, so groups follow the order of EffectGroups() while
    // effects keep their catalogue order inside a group.
    for (const std::string& group : EffectGroups()) {
        GMenu* section = g_menu_new();
        for (const EffectInfo& e : EffectCatalogue()) {
            // Compares text, not pointers, because group is a std::string. "Lua Filter" is left
            // out here because it needs a script; the last section offers scripts through their
            // own actions.
            if (group != e.group || std::string(e.name) == "Lua Filter")
                continue;
            GMenuItem* item = g_menu_item_new(e.name, nullptr);
            // The new variant is floating and the item takes it over, so it needs no unref here.
            g_menu_item_set_action_and_target_value(item, "win.effect", g_variant_new_string(e.name));
            g_menu_append_item(section, item);
            g_object_unref(item);
        }
        // A group whose effects were all skipped above would otherwise show as an empty submenu.
        if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
            g_menu_append_submenu(menu, group.c_str(), G_MENU_MODEL(section));
        // The parent menu holds its own reference to an appended submenu, so the local one is
        // dropped whether or not the section was added.
        g_object_unref(section);
    }
    GMenu* scripts = g_menu_new();
    g_menu_append(scripts, "Find effect by name…", "win.find-effect");
    const std::vector<ShippedScript> examples = LuaExamples(ShippedDataDirectory());
    // Without shipped examples the submenu is left out, while the two fixed entries around it
    // remain.
    if (!examples.empty()) {
        GMenu* lua = g_menu_new();
        for (const ShippedScript& script : examples) {
            GMenuItem* item = g_menu_item_new(script.title.c_str(), nullptr);
            // The item shows the title but passes the path, so the handler of the action can open
            // the script without looking it up again.
            g_menu_item_set_action_and_target_value(item, "win.lua-example", g_variant_new_string(script.path.c_str()));
            g_menu_append_item(lua, item);
            g_object_unref(item);
        }
        g_menu_append_submenu(scripts, "Lua examples", G_MENU_MODEL(lua));
        g_object_unref(lua);
    }
    g_menu_append(scripts, "Lua filter script…", "win.lua-filter");
    // A section without a label is set apart from the groups above by a separator instead of a
    // heading.
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(scripts));
    g_object_unref(scripts);
    // The caller receives the one remaining reference to the menu.
    return menu;
}

namespace {

// State of one open effect dialog. A widget pointer stays null when the effect lacks that control,
// and Read() uses this to tell which values to fetch.
struct EffectDialog {
    std::string name;
    // Empty for an ordinary effect; otherwise the script path that Read() passes on as the file.
    std::string luaFile;
    std::function<void(const EffectControls&)> onApply;
    GtkWidget* window = nullptr;
    GtkWidget* sliders[6] = {};
    GtkWidget* styles[2] = {};
    GtkWidget* flags[6] = {};
    GtkWidget* colour = nullptr;
    GtkWidget* file = nullptr;
    GtkWidget* seed = nullptr;
    // Kept in the same order as the rows of the Pattern list, because the selected row number is
    // used directly as an index here.
    std::vector<ShippedScript> patterns; // the library offered for the file
};

// Collects the widget values into a fresh EffectControls. Controls the dialog did not create keep
// the defaults of that type. It reads live widgets, so it has to run before the window is
// destroyed.
EffectControls Read(const EffectDialog& d)
{
    EffectControls c;
    for (int i = 0; i < 6; ++i) {
        if (d.sliders[i])
            c.sliders[i] = static_cast<int32_t>(gtk_range_get_value(GTK_RANGE(d.sliders[i])));
        if (d.flags[i])
            c.flags[i] = gtk_check_button_get_active(GTK_CHECK_BUTTON(d.flags[i])) ? 1 : 0;
    }
    for (int i = 0; i < 2; ++i)
        if (d.styles[i])
            c.styles[i] = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.styles[i]));
    if (d.colour) {
        GdkRGBA rgba;
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(d.colour), &rgba);
        // Maps the 0 to 1 channels to 0 to 255; adding a half makes the cast round instead of
        // truncate. For example 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
        c.colour = {static_cast<int32_t>(rgba.red * 255 + 0.5f), static_cast<int32_t>(rgba.green * 255 + 0.5f),
                    static_cast<int32_t>(rgba.blue * 255 + 0.5f)};
    }
    if (d.file)
        c.file = gtk_editable_get_text(GTK_EDITABLE(d.file));
    // A script dialog has no file entry, so the script path given at opening takes that place.
    if (!d.luaFile.empty())
        c.file = d.luaFile;
    c.seed = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.seed));
    return c;
}

GtkWidget* Label(const char* text)
{
    GtkWidget* l = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(l), 0);
    return l;
}

// Opens a native file chooser and returns at once; the answer arrives later in the response
// handler, which writes the chosen path into the file entry.
void ChooseFile(GtkButton*, gpointer data)
{
    auto* d = static_cast<EffectDialog*>(data);
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new("Effect file", GTK_WINDOW(d->window),
                                                                GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* native, int response, gpointer user) {
                         auto* dialog = static_cast<EffectDialog*>(user);
                         if (response == GTK_RESPONSE_ACCEPT) {
                             GFile* f = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(native));
                             // The path is null for a location that has no local path; the entry
                             // then keeps its present text.
                             if (char* path = f ? g_file_get_path(f) : nullptr) {
                                 gtk_editable_set_text(GTK_EDITABLE(dialog->file), path);
                                 g_free(path);
                             }
                             if (f)
                                 g_object_unref(f);
                         }
                         // A native chooser is not owned by a parent widget. The reference from
                         // its creation keeps it alive until the response, and it is released here
                         // for accept and cancel alike.
                         g_object_unref(native);
                     }),
                     d);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

} // namespace

// Lays out one grid row per control the catalogue lists for the effect, then the seed and the
// buttons. Nothing is reported back on cancel. The effect name must be in the catalogue even for a
// script, because the counts of sliders, styles and flags come from that entry; with an unknown
// name no window opens.
void EffectDialogShow(GtkWindow* parent, const std::string& effectName, const std::string& luaFile,
                      std::function<void(const EffectControls&)> onApply)
{
    const EffectInfo* info = FindEffect(effectName);
    if (!info)
        return;
    auto* d = new EffectDialog;
    d->name = effectName, d->luaFile = luaFile, d->onApply = std::move(onApply);
    d->window = gtk_window_new();
    GtkWindow* window = GTK_WINDOW(d->window);
    // Ties the record to the window, so Cancel, Escape, Apply and the window's close button free
    // it by the same route.
    g_object_set_data_full(G_OBJECT(window), "effect-dialog", d, [](gpointer p) { delete static_cast<EffectDialog*>(p); });
    // Shows just the file name of a script: "lua/wave.lua" becomes "wave.lua". Without a slash
    // find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is kept.
    const std::string title =
        luaFile.empty() ? effectName : "Lua filter: " + luaFile.substr(luaFile.find_last_of('/') + 1);
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_transient_for(window, parent);
    gtk_window_set_modal(window, TRUE);
    // A height of -1 lets the window take the natural height of its rows, which differs from
    // effect to effect.
    gtk_window_set_default_size(window, 380, -1);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 10);
    SetMargins(grid, 12);
    int row = 0;
    ControlLabels labels = LabelsOf(*info);
    if (!luaFile.empty()) { // a script names its own controls
        const ScriptLabels script = LuaScriptLabels(luaFile);
        for (int i = 0; i < 6; ++i) {
            // A script may name more controls than the effect shows, so names past the end of the
            // label list are dropped. An empty name keeps the catalogue's label.
            if (!script.sliders[i].empty() && i < static_cast<int>(labels.sliders.size()))
                labels.sliders[i] = script.sliders[i];
            if (!script.flags[i].empty() && i < static_cast<int>(labels.flags.size()))
                labels.flags[i] = script.flags[i];
        }
    }
    // The count must not exceed the six slots of the record, and labels.sliders has to hold as
    // many entries, since neither is checked here.
    for (int i = 0; i < info->sliders; ++i) {
        const std::string& text = labels.sliders[i];
        gtk_grid_attach(GTK_GRID(grid), Label(text.c_str()), 0, row, 1, 1);
        d->sliders[i] = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 1000, 1);
        // Sliders run from 0 to 1000 and start in the middle.
        gtk_range_set_value(GTK_RANGE(d->sliders[i]), 500);
        gtk_scale_set_draw_value(GTK_SCALE(d->sliders[i]), TRUE);
        gtk_scale_set_value_pos(GTK_SCALE(d->sliders[i]), GTK_POS_RIGHT);
        gtk_widget_set_hexpand(d->sliders[i], TRUE);
        gtk_grid_attach(GTK_GRID(grid), d->sliders[i], 1, row++, 1, 1);
    }
    for (int i = 0; i < info->styles; ++i) {
        const std::string& text = labels.styles[i];
        gtk_grid_attach(GTK_GRID(grid), Label(text.c_str()), 0, row, 1, 1);
        d->styles[i] = gtk_spin_button_new_with_range(0, 20, 1);
        gtk_grid_attach(GTK_GRID(grid), d->styles[i], 1, row++, 1, 1);
    }
    if (info->flags > 0) {
        GtkWidget* flagBox = gtk_flow_box_new();
        gtk_flow_box_set_selection_mode(GTK_FLOW_BOX(flagBox), GTK_SELECTION_NONE);
        gtk_flow_box_set_max_children_per_line(GTK_FLOW_BOX(flagBox), 2);
        for (int i = 0; i < info->flags; ++i) {
            d->flags[i] = gtk_check_button_new_with_label(labels.flags[i].c_str());
            gtk_flow_box_append(GTK_FLOW_BOX(flagBox), d->flags[i]);
        }
        gtk_grid_attach(GTK_GRID(grid), Label("Options"), 0, row, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), flagBox, 1, row++, 1, 1);
    }
    if (info->colour) {
        gtk_grid_attach(GTK_GRID(grid), Label("Colour"), 0, row, 1, 1);
        GdkRGBA white = {1, 1, 1, 1};
        d->colour = gtk_color_button_new_with_rgba(&white);
        gtk_widget_set_halign(d->colour, GTK_ALIGN_START);
        gtk_grid_attach(GTK_GRID(grid), d->colour, 1, row++, 1, 1);
    }
    // A script dialog skips this block, which leaves d->file null; Read() then takes the path from
    // luaFile.
    if (info->file && luaFile.empty()) {
        // Pattern effects offer the shipped library (the effect's own folder first); any file can
        // still be typed or chosen.
        const std::string group = PatternGroupOf(effectName);
        std::vector<ShippedScript> patterns = PatternScripts(ShippedDataDirectory());
        // The stable variant keeps the library's own order within both halves. With groups A, B,
        // A, B and the effect's group B, the list becomes B, B, A, A. An empty group moves
        // nothing.
        std::stable_partition(patterns.begin(), patterns.end(),
                              [&](const ShippedScript& p) { return !group.empty() && p.group == group; });
        // Created before the Pattern list because the first pattern's path is written into it
        // below.
        d->file = gtk_entry_new();
        if (!patterns.empty()) {
            d->patterns = patterns;
            std::vector<std::string> titles;
            for (const ShippedScript& p : patterns)
                titles.push_back(p.title + " (" + p.group + ")");
            std::vector<const char*> list;
            // Borrows the character data of titles, so titles must stay unchanged until the
            // drop-down has been built and has copied the strings.
            for (const std::string& t : titles)
                list.push_back(t.c_str());
            // GTK finds the end of the string array by this null entry.
            list.push_back(nullptr);
            GtkWidget* library = gtk_drop_down_new_from_strings(list.data());
            gtk_grid_attach(GTK_GRID(grid), Label("Pattern"), 0, row, 1, 1);
            gtk_grid_attach(GTK_GRID(grid), library, 1, row++, 1, 1);
            // The drop-down starts on its first row without sending a change, so the matching path
            // has to be filled in by hand.
            gtk_editable_set_text(GTK_EDITABLE(d->file), patterns.front().path.c_str());
            g_signal_connect(library, "notify::selected", G_CALLBACK(+[](GObject* dd, GParamSpec*, gpointer data) {
                                 auto* dialog = static_cast<EffectDialog*>(data);
                                 const guint i = gtk_drop_down_get_selected(GTK_DROP_DOWN(dd));
                                 // With nothing selected GTK returns a huge position, which this
                                 // bound also rejects.
                                 if (i < dialog->patterns.size())
                                     gtk_editable_set_text(GTK_EDITABLE(dialog->file), dialog->patterns[i].path.c_str());
                             }),
                             d);
        }
        gtk_grid_attach(GTK_GRID(grid), Label("File"), 0, row, 1, 1);
        GtkWidget* fileRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
        gtk_widget_set_hexpand(d->file, TRUE);
        GtkWidget* browse = gtk_button_new_with_label("Choose…");
        g_signal_connect(browse, "clicked", G_CALLBACK(ChooseFile), d);
        gtk_box_append(GTK_BOX(fileRow), d->file);
        gtk_box_append(GTK_BOX(fileRow), browse);
        gtk_grid_attach(GTK_GRID(grid), fileRow, 1, row++, 1, 1);
    }
    gtk_grid_attach(GTK_GRID(grid), Label("Random seed"), 0, row, 1, 1);
    d->seed = gtk_spin_button_new_with_range(0, 32767, 1);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(d->seed), 1);
    gtk_grid_attach(GTK_GRID(grid), d->seed, 1, row++, 1, 1);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
    GtkWidget* apply = gtk_button_new_with_mnemonic("_Apply");
    gtk_widget_add_css_class(apply, "suggested-action");
    // The swapped form passes the window as the first argument, so gtk_window_destroy can serve as
    // the handler directly.
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_window_destroy), window);
    g_signal_connect(apply, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                         auto* dialog = static_cast<EffectDialog*>(data);
                         // The values and the callback are copied out first, because destroying
                         // the window takes both the widgets and the record with it. Calling back
                         // last also means the dialog is already closed when the effect is
                         // applied.
                         const EffectControls controls = Read(*dialog);
                         auto onApply = dialog->onApply;
                         GtkWidget* win = dialog->window;
                         gtk_window_destroy(GTK_WINDOW(win)); // frees the dialog record
                         if (onApply)
                             onApply(controls);
                     }),
                     d);
    gtk_box_append(GTK_BOX(buttons), cancel);
    gtk_box_append(GTK_BOX(buttons), apply);
    gtk_grid_attach(GTK_GRID(grid), buttons, 0, row++, 2, 1);

    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_shortcut_trigger_parse_string("Escape"), gtk_callback_action_new(
                                                                        [](GtkWidget* w, GVariant*, gpointer) -> gboolean {
                                                                            // Here w is the widget the controller was added to,
                                                                            // which is the dialog window.
                                                                            gtk_window_destroy(GTK_WINDOW(w));
                                                                            return TRUE;
                                                                        },
                                                                        nullptr, nullptr)));
    // The window takes ownership of the controller, so there is nothing to unref.
    gtk_widget_add_controller(d->window, keys);

    gtk_window_set_child(window, grid);
    gtk_window_set_default_widget(window, apply);
    gtk_window_present(window);
    // With the focus on Apply, pressing Enter right after opening accepts the starting values.
    gtk_widget_grab_focus(apply);
}

// ---- Quick chooser -----------------------------------------------------------------------------------------

namespace {

// State of one open name chooser. It owns a copy of the names, so the caller's list may go away
// while the window is open.
struct NameChooser {
    std::vector<std::string> names;
    std::function<void(const std::string&)> onChoose;
    GtkWidget* window = nullptr;
    GtkWidget* entry = nullptr;
    GtkWidget* list = nullptr;
};

// Closes the window and then reports the name; an empty name, meaning no match, just closes it.
// The callback is copied first because destroying the window deletes c. For the same reason name
// must not refer to an element of c->names; the callers here pass temporaries.
void Choose(NameChooser* c, const std::string& name)
{
    auto onChoose = c->onChoose;
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(c->window));
    gtk_window_destroy(GTK_WINDOW(c->window));
    if (!name.empty() && onChoose)
        onChoose(name);
    (void)parent;
}

// Rebuilds the list from scratch with the names that contain the typed text, ignoring ASCII case.
// "blur" would keep "Motion Blur", and an empty entry keeps the full list. Other letters, such as
// accented ones, are compared byte for byte.
void Filter(NameChooser* c)
{
    const std::string typed = gtk_editable_get_text(GTK_EDITABLE(c->entry));
    while (GtkWidget* child = gtk_widget_get_first_child(c->list))
        gtk_list_box_remove(GTK_LIST_BOX(c->list), child);
    std::string lower = typed;
    for (char& ch : lower)
        ch = static_cast<char>(g_ascii_tolower(ch));
    for (const std::string& n : c->names) {
        std::string ln = n;
        for (char& ch : ln)
            ch = static_cast<char>(g_ascii_tolower(ch));
        if (!lower.empty() && ln.find(lower) == std::string::npos)
            continue;
        GtkWidget* label = gtk_label_new(n.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_list_box_append(GTK_LIST_BOX(c->list), label);
    }
}

} // namespace

// Enter and a click on a row both end in Choose(), while Escape closes the window without a
// callback.
void NameChooserShow(GtkWindow* parent, const char* title, const std::vector<std::string>& names,
                     std::function<void(const std::string&)> onChoose)
{
    auto* c = new NameChooser;
    c->names = names, c->onChoose = std::move(onChoose);
    c->window = gtk_window_new();
    g_object_set_data_full(G_OBJECT(c->window), "chooser", c, [](gpointer p) { delete static_cast<NameChooser*>(p); });
    gtk_window_set_title(GTK_WINDOW(c->window), title);
    gtk_window_set_transient_for(GTK_WINDOW(c->window), parent);
    gtk_window_set_modal(GTK_WINDOW(c->window), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(c->window), 320, 420);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    SetMargins(box, 8);
    c->entry = gtk_search_entry_new();
    c->list = gtk_list_box_new();
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), c->list);
    gtk_box_append(GTK_BOX(box), c->entry);
    gtk_box_append(GTK_BOX(box), scroller);
    gtk_window_set_child(GTK_WINDOW(c->window), box);
    // GTK sends this signal after a short pause in typing, so the list can lag behind the entry.
    g_signal_connect(c->entry, "search-changed",
                     G_CALLBACK(+[](GtkSearchEntry*, gpointer data) { Filter(static_cast<NameChooser*>(data)); }), c);
    g_signal_connect(c->entry, "activate", G_CALLBACK(+[](GtkSearchEntry* e, gpointer data) {
                         auto* chooser = static_cast<NameChooser*>(data);
                         // Matches the entry's current text against the full name list, not the
                         // rows on show, so a quick Enter does not depend on a list that has yet
                         // to be refreshed.
                         Choose(chooser, BestMatch(chooser->names, gtk_editable_get_text(GTK_EDITABLE(e))));
                     }),
                     c);
    // The search entry sends this when Escape is pressed.
    g_signal_connect(c->entry, "stop-search", G_CALLBACK(+[](GtkSearchEntry*, gpointer data) {
                         gtk_window_destroy(GTK_WINDOW(static_cast<NameChooser*>(data)->window));
                     }),
                     c);
    g_signal_connect(c->list, "row-activated", G_CALLBACK(+[](GtkListBox*, GtkListBoxRow* row, gpointer data) {
                         // The row's child is the label Filter() added, and its text is the name
                         // itself.
                         GtkWidget* label = gtk_list_box_row_get_child(row);
                         Choose(static_cast<NameChooser*>(data), gtk_label_get_text(GTK_LABEL(label)));
                     }),
                     c);
    // Fills the list before the window appears; it needs both c->entry and c->list to exist.
    Filter(c);
    gtk_window_present(GTK_WINDOW(c->window));
    gtk_widget_grab_focus(c->entry);
}

} // namespace tavpaint
