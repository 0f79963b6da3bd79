/*
 * Builds the tool panel and the layers panel, which turn widget signals into changes of the shared
 * Document and tool options reached through PanelHost. Each panel's state is owned by its inner
 * box and handed to the signal handlers as a raw pointer, so the host must outlive the panels. The
 * tool panel mostly pushes values out, whereas the layers panel also reads the document back and
 * rebuilds its rows when the layer generation changes. Setting a widget from code fires the same
 * signals as the user does, so an updating flag in each panel mutes the handlers meanwhile.
 */
#include "panels.h"

#include "shipped.h"

#include <string>
#include <vector>

namespace tavpaint {

namespace {

// Per-panel state, owned by the panel widget.
struct ToolPanel {
    // Not owned; the handlers follow it on each event to reach the document and the options.
    PanelHost* host = nullptr;
    // Loaded with the panel and kept in the order of the preset list, whose row number indexes it.
    // The constructor reads element 0, so there must be at least one preset.
    std::vector<BrushSettings> presets = BrushPresets();
    // Indexed by the numeric value of Tool.
    std::vector<GtkWidget*> toolButtons;
    GtkWidget* preset = nullptr;
    GtkWidget* size = nullptr;
    GtkWidget* opacity = nullptr;
    GtkWidget* density = nullptr;
    // Stays null when no patterns were found, so code that uses it checks first.
    GtkWidget* grit = nullptr;
    std::vector<ShippedScript> gritPatterns; // after "None" in the grit list
    GtkWidget* banks[4] = {};
    // True while ShowBrush() moves the controls; ApplyBrushFromControls() then returns without
    // touching the document.
    bool updating = false;
};

struct LayersPanel {
    PanelHost* host = nullptr;
    GtkWidget* list = nullptr;
    GtkWidget* opacity = nullptr;
    GtkWidget* mode = nullptr;
    // The layer generation the rows were built from. It starts at the largest value so that the
    // first sync sees a difference and builds the list.
    uint64_t shownGeneration = ~0ull;
    // True while LayersPanelSync() fills the widgets, so that their signals are not taken for
    // edits by the user.
    bool updating = false;
};

// Names, icons and keys are parallel arrays whose position is cast to Tool, so a new tool needs an
// entry at the same place in all three and a higher loop bound in ToolPanelNew().
const char* const kToolNames[] = {"Brush", "Rectangle", "Ellipse", "Wand", "Fill", "Text", "Gradient"};
const char* const kToolIcons[] = {"document-edit-symbolic",     "edit-select-all-symbolic", "media-record-symbolic",
                                  "edit-find-symbolic",         "format-fill-color-symbolic", "insert-text-symbolic",
                                  "view-continuous-symbolic"};
const char* const kToolKeys[] = {"B", "R", "O", "W", "F", "T", "G"};

GtkWidget* Heading(const char* text)
{
    GtkWidget* label = gtk_label_new(text);
    gtk_widget_add_css_class(label, "heading");
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_widget_set_margin_top(label, 8);
    return label;
}

// Appends a label and a slider to box and hands the slider back twice: through scale for the
// panel's record and as the result for connecting a signal. The starting value is set in here,
// before the caller connects, so it triggers no handler.
GtkWidget* LabelledScale(GtkWidget* box, const char* text, double lo, double hi, double value, GtkWidget** scale)
{
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_append(GTK_BOX(box), label);
    *scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, lo, hi, 1);
    gtk_scale_set_draw_value(GTK_SCALE(*scale), TRUE);
    gtk_scale_set_value_pos(GTK_SCALE(*scale), GTK_POS_RIGHT);
    gtk_range_set_value(GTK_RANGE(*scale), value);
    gtk_box_append(GTK_BOX(box), *scale);
    return *scale;
}

// Takes an array with an explicit count, without the closing null that GTK wants; the local copy
// adds it. GTK copies the strings, so the array and its text need to last just for this call.
GtkWidget* DropDownOf(const char* const* names, int count, int selected)
{
    std::vector<const char*> list(names, names + count);
    list.push_back(nullptr);
    GtkWidget* dd = gtk_drop_down_new_from_strings(list.data());
    gtk_drop_down_set_selected(GTK_DROP_DOWN(dd), static_cast<guint>(selected));
    return dd;
}

Colour FromRgba(const GdkRGBA& c)
{
    // Rounds to the nearest byte: a channel of 200/255 comes back as about 200.5 and is cut to
    // 200, so colours survive the trip through ToRgba(). Alpha is dropped.
    auto byte = [](float v) { return static_cast<int32_t>(v * 255.0f + 0.5f); };
    return {byte(c.red), byte(c.green), byte(c.blue)};
}

GdkRGBA ToRgba(Colour c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f}; }

// Starts from the document's present brush and replaces just the fields that have a control, so
// the other settings of the chosen preset stay in force.
void ApplyBrushFromControls(ToolPanel& p)
{
    if (p.updating)
        return;
    BrushSettings b = p.host->document->Brush();
    b.size = static_cast<int32_t>(gtk_range_get_value(GTK_RANGE(p.size)));
    b.opacity = static_cast<int32_t>(gtk_range_get_value(GTK_RANGE(p.opacity)));
    b.density = static_cast<int32_t>(gtk_range_get_value(GTK_RANGE(p.density)));
    if (p.grit) {
        const guint i = gtk_drop_down_get_selected(GTK_DROP_DOWN(p.grit));
        // Row 0 stands for no pattern, so rows are one ahead of the vector: row 1 is
        // gritPatterns[0]. The upper bound also catches the huge position GTK gives when nothing
        // is selected.
        b.gritSource = i >= 1 && i <= p.gritPatterns.size() ? p.gritPatterns[i - 1].path : "";
    }
    p.host->document->SetBrush(b);
}

// Moves the controls to match b without writing to the document. Without the flag, setting the
// size would at once run ApplyBrushFromControls(), which would store the old opacity and density
// over the brush just loaded.
void ShowBrush(ToolPanel& p, const BrushSettings& b)
{
    p.updating = true;
    gtk_range_set_value(GTK_RANGE(p.size), b.size);
    gtk_range_set_value(GTK_RANGE(p.opacity), b.opacity);
    gtk_range_set_value(GTK_RANGE(p.density), b.density);
    if (p.grit)
        gtk_drop_down_set_selected(GTK_DROP_DOWN(p.grit), 0); // presets grit by cells
    p.updating = false;
}

// The document takes the four banks together, so a change to one button sends them all. The four
// buttons must exist by then.
void ApplyBanks(ToolPanel& p)
{
    Colour banks[4];
    for (int i = 0; i < 4; ++i) {
        GdkRGBA c;
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(p.banks[i]), &c);
        banks[i] = FromRgba(c);
    }
    p.host->document->SetColourBanks(banks);
}

// Works on the widget returned by ToolPanelNew() as well as on the box inside it, since both carry
// the pointer.
ToolPanel& Tools(GtkWidget* panel) { return *static_cast<ToolPanel*>(g_object_get_data(G_OBJECT(panel), "tool-panel")); }
LayersPanel& LayersOf(GtkWidget* panel)
{
    return *static_cast<LayersPanel*>(g_object_get_data(G_OBJECT(panel), "layers-panel"));
}

} // namespace

// Besides building widgets, this sets the starting tool, brush and colour banks in the host, so
// the options and the document must be in place before the call.
GtkWidget* ToolPanelNew(PanelHost* host)
{
    auto* p = new ToolPanel;
    p->host = host;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    // The box owns the record; destroying the box deletes it.
    g_object_set_data_full(G_OBJECT(box), "tool-panel", p, [](gpointer d) { delete static_cast<ToolPanel*>(d); });
    gtk_widget_set_size_request(box, 210, -1);
    gtk_widget_set_margin_start(box, 6);
    gtk_widget_set_margin_end(box, 6);

    gtk_box_append(GTK_BOX(box), Heading("Tools"));
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(grid), 2);
    gtk_grid_set_row_spacing(GTK_GRID(grid), 2);
    GtkWidget* first = nullptr;
    for (int i = 0; i < 7; ++i) {
        GtkWidget* button = gtk_toggle_button_new();
        gtk_button_set_icon_name(GTK_BUTTON(button), kToolIcons[i]);
        const std::string tip = std::string(kToolNames[i]) + " (" + kToolKeys[i] + ")";
        gtk_widget_set_tooltip_text(button, tip.c_str());
        // The buttons join the group of the first one, so pressing one releases the other.
        if (first)
            gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(button), GTK_TOGGLE_BUTTON(first));
        else
            first = button;
        // Stores the tool number on the button, so one handler serves the whole row of tools.
        g_object_set_data(G_OBJECT(button), "tool", GINT_TO_POINTER(i));
        g_signal_connect(button, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer data) {
                             // A switch sends the signal twice, once from the button being
                             // released and once from the one being pressed; just the pressed one
                             // sets the tool.
                             if (gtk_toggle_button_get_active(b))
                                 static_cast<ToolPanel*>(data)->host->options->tool =
                                     static_cast<Tool>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "tool")));
                         }),
                         p);
        // Four buttons to a row: Fill, at i = 4, lands in column 0 of row 1.
        gtk_grid_attach(GTK_GRID(grid), button, i % 4, i / 4, 1, 1);
        p->toolButtons.push_back(button);
    }
    // The handlers are already connected, so this also writes the first tool into the options.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(first), TRUE);
    gtk_box_append(GTK_BOX(box), grid);

    gtk_box_append(GTK_BOX(box), Heading("Brush"));
    std::vector<const char*> names;
    // The pointers borrow from p->presets, which stays in place while the drop-down is built.
    for (const BrushSettings& b : p->presets)
        names.push_back(b.name.c_str());
    p->preset = DropDownOf(names.data(), static_cast<int>(names.size()), 0);
    g_signal_connect(p->preset, "notify::selected", G_CALLBACK(+[](GObject* dd, GParamSpec*, gpointer data) {
                         auto& panel = *static_cast<ToolPanel*>(data);
                         const guint i = gtk_drop_down_get_selected(GTK_DROP_DOWN(dd));
                         if (i >= panel.presets.size())
                             return;
                         // Stores the complete preset first and then moves the controls silently.
                         // Fields without a control thus reach the document too, and later slider
                         // moves start from them.
                         panel.host->document->SetBrush(panel.presets[i]);
                         ShowBrush(panel, panel.presets[i]);
                         panel.host->options->tool = Tool::Brush;
                         // Makes the pressed tool button agree with the option set above: choosing
                         // a preset also switches to the brush.
                         gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(panel.toolButtons[0]), TRUE);
                     }),
                     p);
    gtk_box_append(GTK_BOX(box), p->preset);
    const BrushSettings& b0 = p->presets[0];
    // The drop-down starts on row 0 without firing its handler, so the first preset is put into
    // the document explicitly.
    host->document->SetBrush(b0);
    auto changed = G_CALLBACK(+[](GtkRange*, gpointer data) { ApplyBrushFromControls(*static_cast<ToolPanel*>(data)); });
    // The slider is built, with its value set, before the signal is connected, so opening the
    // panel does not write the brush back three times.
    g_signal_connect(LabelledScale(box, "Size", 1, 300, b0.size, &p->size), "value-changed", changed, p);
    g_signal_connect(LabelledScale(box, "Opacity", 1, 100, b0.opacity, &p->opacity), "value-changed", changed, p);
    g_signal_connect(LabelledScale(box, "Density", 1, 256, b0.density, &p->density), "value-changed", changed, p);
    // Grit from the pattern library: the brush paints where the pattern's grey is at most the density.
    p->gritPatterns = PatternScripts(ShippedDataDirectory());
    // Without shipped patterns p->grit stays null and no list is shown; ApplyBrushFromControls()
    // then leaves the grit of the brush as it is.
    if (!p->gritPatterns.empty()) {
        // The extra first entry is what shifts the rows by one against gritPatterns.
        std::vector<std::string> titles{"Cells (no pattern)"};
        for (const ShippedScript& s : p->gritPatterns)
            titles.push_back(s.title + " (" + s.group + ")");
        std::vector<const char*> list;
        for (const std::string& t : titles)
            list.push_back(t.c_str());
        GtkWidget* label = gtk_label_new("Grit pattern");
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_box_append(GTK_BOX(box), label);
        // The list has no closing null here, because DropDownOf() adds it.
        p->grit = DropDownOf(list.data(), static_cast<int>(list.size()), 0);
        g_signal_connect(p->grit, "notify::selected", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                             ApplyBrushFromControls(*static_cast<ToolPanel*>(data));
                         }),
                         p);
        gtk_box_append(GTK_BOX(box), p->grit);
    }

    gtk_box_append(GTK_BOX(box), Heading("Colour"));
    GtkWidget* colours = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    // Taken from the document, so the button opens with whatever colour is in use.
    GdkRGBA black = ToRgba(host->document->CurrentColour());
    GtkWidget* colour = gtk_color_button_new_with_rgba(&black);
    gtk_widget_set_tooltip_text(colour, "Paint colour");
    g_signal_connect(colour, "color-set", G_CALLBACK(+[](GtkColorButton* b, gpointer data) {
                         GdkRGBA c;
                         gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(b), &c);
                         static_cast<ToolPanel*>(data)->host->document->SetColour(FromRgba(c));
                     }),
                     p);
    gtk_box_append(GTK_BOX(colours), colour);
    gtk_box_append(GTK_BOX(colours), gtk_separator_new(GTK_ORIENTATION_VERTICAL));
    const Colour bankDefaults[4] = {{200, 40, 40}, {40, 160, 60}, {40, 80, 200}, {240, 200, 40}};
    for (int i = 0; i < 4; ++i) {
        GdkRGBA c = ToRgba(bankDefaults[i]);
        p->banks[i] = gtk_color_button_new_with_rgba(&c);
        const std::string tip = "Colour bank " + std::to_string(i + 1) + " (mixing brushes)";
        gtk_widget_set_tooltip_text(p->banks[i], tip.c_str());
        g_signal_connect(p->banks[i], "color-set",
                         G_CALLBACK(+[](GtkColorButton*, gpointer data) { ApplyBanks(*static_cast<ToolPanel*>(data)); }), p);
        gtk_box_append(GTK_BOX(colours), p->banks[i]);
    }
    // Sends the default colours to the document, since creating the buttons fires no signal. It
    // has to follow the loop because it reads the four of them.
    ApplyBanks(*p);
    gtk_box_append(GTK_BOX(box), colours);

    gtk_box_append(GTK_BOX(box), Heading("Magic wand"));
    int wandSelected = 0;
    GtkWidget* wand = DropDownOf(kWandModes, kWandModeCount, wandSelected);
    g_signal_connect(wand, "notify::selected", G_CALLBACK(+[](GObject* dd, GParamSpec*, gpointer data) {
                         static_cast<ToolPanel*>(data)->host->options->wandMode =
                             kWandModes[gtk_drop_down_get_selected(GTK_DROP_DOWN(dd))];
                     }),
                     p);
    gtk_box_append(GTK_BOX(box), wand);
    GtkWidget* wandTolerance = nullptr;
    // The slider starts from the value in the options, and the handler is connected afterwards, so
    // building the panel does not change the tolerance.
    LabelledScale(box, "Tolerance", 0, 50000, host->options->wandTolerance, &wandTolerance);
    g_signal_connect(wandTolerance, "value-changed", G_CALLBACK(+[](GtkRange* r, gpointer data) {
                         static_cast<ToolPanel*>(data)->host->options->wandTolerance =
                             static_cast<int32_t>(gtk_range_get_value(r));
                     }),
                     p);

    gtk_box_append(GTK_BOX(box), Heading("Fill"));
    GtkWidget* fill = DropDownOf(kFillModes, kFillModeCount, 0);
    g_signal_connect(fill, "notify::selected", G_CALLBACK(+[](GObject* dd, GParamSpec*, gpointer data) {
                         static_cast<ToolPanel*>(data)->host->options->fillMode =
                             kFillModes[gtk_drop_down_get_selected(GTK_DROP_DOWN(dd))];
                     }),
                     p);
    gtk_box_append(GTK_BOX(box), fill);
    GtkWidget* fillTolerance = nullptr;
    LabelledScale(box, "Fill tolerance", 0, 50000, host->options->fillTolerance, &fillTolerance);
    g_signal_connect(fillTolerance, "value-changed", G_CALLBACK(+[](GtkRange* r, gpointer data) {
                         static_cast<ToolPanel*>(data)->host->options->fillTolerance =
                             static_cast<int32_t>(gtk_range_get_value(r));
                     }),
                     p);

    gtk_box_append(GTK_BOX(box), Heading("Text and gradient"));
    GtkWidget* text = gtk_entry_new();
    gtk_editable_set_text(GTK_EDITABLE(text), host->options->text.c_str());
    g_signal_connect(text, "changed", G_CALLBACK(+[](GtkEditable* e, gpointer data) {
                         static_cast<ToolPanel*>(data)->host->options->text = gtk_editable_get_text(e);
                     }),
                     p);
    gtk_box_append(GTK_BOX(box), text);
    GtkWidget* gradientRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    GtkWidget* radial = gtk_check_button_new_with_label("Radial");
    g_signal_connect(radial, "toggled", G_CALLBACK(+[](GtkCheckButton* c, gpointer data) {
                         static_cast<ToolPanel*>(data)->host->options->radialGradient = gtk_check_button_get_active(c);
                     }),
                     p);
    GdkRGBA end = ToRgba(host->options->gradientEnd);
    GtkWidget* endColour = gtk_color_button_new_with_rgba(&end);
    gtk_widget_set_tooltip_text(endColour, "Gradient end colour");
    g_signal_connect(endColour, "color-set", G_CALLBACK(+[](GtkColorButton* b, gpointer data) {
                         GdkRGBA c;
                         gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(b), &c);
                         static_cast<ToolPanel*>(data)->host->options->gradientEnd = FromRgba(c);
                     }),
                     p);
    gtk_box_append(GTK_BOX(gradientRow), radial);
    gtk_box_append(GTK_BOX(gradientRow), endColour);
    gtk_box_append(GTK_BOX(box), gradientRow);

    GtkWidget* scroller = gtk_scrolled_window_new();
    // The panel never scrolls sideways, so it asks for its full width; a vertical bar appears when
    // the window is too low.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), box);
    // A second, non-owning pointer on the outer widget, because callers hold the scroller and not
    // the box. The record goes with the box, so this entry must have no destroy function or it
    // would be deleted twice.
    g_object_set_data(G_OBJECT(scroller), "tool-panel", p);
    return scroller;
}

// Presses the button and lets its toggled handler write the option, so shortcuts and clicks take
// one path. The value of tool must be a valid index into toolButtons.
void ToolPanelSelectTool(GtkWidget* panel, Tool tool)
{
    ToolPanel& p = Tools(panel);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(p.toolButtons[static_cast<size_t>(tool)]), TRUE);
}

// Changes the selected row and leaves the rest to the preset handler, which loads the brush, moves
// the sliders and switches to the brush tool.
void ToolPanelSelectPreset(GtkWidget* panel, int index)
{
    gtk_drop_down_set_selected(GTK_DROP_DOWN(Tools(panel).preset), static_cast<guint>(index));
}

// ---- Layers ------------------------------------------------------------------------------------------------------

namespace {

// Called after an edit to the layers: brings the rows up to date first, then tells the host, if it
// has set a callback. The sync may remove the very row whose signal is being handled, so handlers
// read what they need from it beforehand.
void Changed(LayersPanel& p)
{
    LayersPanelSync(GTK_WIDGET(g_object_get_data(G_OBJECT(p.list), "panel")));
    if (p.host->documentChanged)
        p.host->documentChanged();
}

GtkWidget* IconButton(const char* icon, const char* tip)
{
    GtkWidget* b = gtk_button_new_from_icon_name(icon);
    gtk_widget_set_tooltip_text(b, tip);
    return b;
}

} // namespace

// Returns the box that carries the record, which is the widget LayersPanelSync() expects.
GtkWidget* LayersPanelNew(PanelHost* host)
{
    auto* p = new LayersPanel;
    p->host = host;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    g_object_set_data_full(G_OBJECT(box), "layers-panel", p, [](gpointer d) { delete static_cast<LayersPanel*>(d); });
    gtk_widget_set_size_request(box, 220, -1);
    gtk_widget_set_margin_start(box, 6);
    gtk_widget_set_margin_end(box, 6);
    gtk_box_append(GTK_BOX(box), Heading("Layers"));

    p->list = gtk_list_box_new();
    // Lets Changed() get from the record back to the panel widget; the box contains the list, so
    // it is not owned here.
    g_object_set_data(G_OBJECT(p->list), "panel", box);
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(p->list), GTK_SELECTION_SINGLE);
    g_signal_connect(p->list, "row-selected", G_CALLBACK(+[](GtkListBox*, GtkListBoxRow* row, gpointer data) {
                         auto& panel = *static_cast<LayersPanel*>(data);
                         // The row is null when a selection is cleared, which is no choice of a
                         // layer.
                         if (panel.updating || !row)
                             return;
                         // This is the position in the document's stack, stored on the row by the
                         // sync; the row's own position runs the other way.
                         const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(row), "index"));
                         panel.host->document->SelectLayer(index);
                         Changed(panel);
                     }),
                     p);
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), p->list);
    gtk_box_append(GTK_BOX(box), scroller);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    // One table entry per button; the lambdas capture nothing, so they convert to plain function
    // pointers.
    struct Action {
        const char* icon;
        const char* tip;
        void (*run)(Document&);
    };
    const Action actions[] = {
        {"list-add-symbolic", "New layer (Ctrl+Shift+N)", [](Document& d) { d.AddLayer(); }},
        {"insert-image-symbolic", "New texture layer", [](Document& d) { d.AddTextureLayer(); }},
        {"list-remove-symbolic", "Delete layer", [](Document& d) { d.DeleteLayer(); }},
        {"go-up-symbolic", "Move layer up", [](Document& d) { d.MoveLayer(+1); }},
        {"go-down-symbolic", "Move layer down", [](Document& d) { d.MoveLayer(-1); }},
    };
    for (const Action& a : actions) {
        GtkWidget* b = IconButton(a.icon, a.tip);
        // The table is a local that is gone when a click arrives, so the button keeps the function
        // pointer itself.
        g_object_set_data(G_OBJECT(b), "run", reinterpret_cast<gpointer>(a.run));
        g_signal_connect(b, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer data) {
                             auto& panel = *static_cast<LayersPanel*>(data);
                             auto run = reinterpret_cast<void (*)(Document&)>(g_object_get_data(G_OBJECT(button), "run"));
                             run(*panel.host->document);
                             Changed(panel);
                         }),
                         p);
        gtk_box_append(GTK_BOX(buttons), b);
    }
    gtk_box_append(GTK_BOX(box), buttons);

    GtkWidget* opacityLabel = gtk_label_new("Opacity");
    gtk_label_set_xalign(GTK_LABEL(opacityLabel), 0);
    gtk_box_append(GTK_BOX(box), opacityLabel);
    p->opacity = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
    gtk_scale_set_draw_value(GTK_SCALE(p->opacity), TRUE);
    gtk_scale_set_value_pos(GTK_SCALE(p->opacity), GTK_POS_RIGHT);
    g_signal_connect(p->opacity, "value-changed", G_CALLBACK(+[](GtkRange* r, gpointer data) {
                         auto& panel = *static_cast<LayersPanel*>(data);
                         if (panel.updating)
                             return;
                         Document& d = *panel.host->document;
                         // Acts on the current layer at the time of the event, not on one
                         // remembered when the panel was built.
                         d.SetLayerOpacity(d.CurrentIndex(), static_cast<int32_t>(gtk_range_get_value(r)));
                         // Tells the host directly instead of through Changed(), so this handler
                         // does not itself rebuild the rows on every step of a drag.
                         if (panel.host->documentChanged)
                             panel.host->documentChanged();
                     }),
                     p);
    gtk_box_append(GTK_BOX(box), p->opacity);

    GtkWidget* modeLabel = gtk_label_new("Blend mode (Ctrl+M)");
    gtk_label_set_xalign(GTK_LABEL(modeLabel), 0);
    gtk_box_append(GTK_BOX(box), modeLabel);
    p->mode = DropDownOf(kBlendModes, kBlendModeCount, 0);
    gtk_drop_down_set_enable_search(GTK_DROP_DOWN(p->mode), TRUE);
    g_signal_connect(p->mode, "notify::selected", G_CALLBACK(+[](GObject* dd, GParamSpec*, gpointer data) {
                         auto& panel = *static_cast<LayersPanel*>(data);
                         if (panel.updating)
                             return;
                         Document& d = *panel.host->document;
                         const guint i = gtk_drop_down_get_selected(GTK_DROP_DOWN(dd));
                         if (static_cast<int>(i) < kBlendModeCount)
                             d.SetLayerMode(d.CurrentIndex(), kBlendModes[i]);
                         Changed(panel);
                     }),
                     p);
    gtk_box_append(GTK_BOX(box), p->mode);
    // Comes last because the sync fills the list, the opacity slider and the mode list, which all
    // have to exist by now.
    LayersPanelSync(box);
    return box;
}

// Makes the widgets match the document. It is cheap to call often, as it returns at once while the
// layer generation is unchanged. Otherwise it discards the rows, builds new ones and then shows
// the current layer's opacity and mode. The document needs a valid current index, so there must be
// at least one layer.
void LayersPanelSync(GtkWidget* panel)
{
    LayersPanel& p = LayersOf(panel);
    Document& d = *p.host->document;
    if (p.shownGeneration == d.LayersGeneration())
        return;
    // Recorded before the rebuild, so a nested call with the same generation returns straight
    // away.
    p.shownGeneration = d.LayersGeneration();
    // Covers the whole rebuild: removing rows, selecting one and setting the slider and the mode
    // all send signals that would otherwise be written to the document as edits.
    p.updating = true;
    while (GtkWidget* child = gtk_widget_get_first_child(p.list))
        gtk_list_box_remove(GTK_LIST_BOX(p.list), child);
    const std::vector<Layer>& layers = d.Layers();
    // Top of the stack first, as painters read a layer list.
    for (int i = static_cast<int>(layers.size()) - 1; i >= 0; --i) {
        // With three layers the rows show indices 2, 1, 0, so the stack index is stored on the
        // widgets instead of being derived from the row's position.
        const Layer& layer = layers[i];
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        GtkWidget* visible = gtk_check_button_new();
        gtk_check_button_set_active(GTK_CHECK_BUTTON(visible), layer.visible);
        gtk_widget_set_tooltip_text(visible, "Show or hide");
        g_object_set_data(G_OBJECT(visible), "index", GINT_TO_POINTER(i));
        g_signal_connect(visible, "toggled", G_CALLBACK(+[](GtkCheckButton* c, gpointer data) {
                             auto& panelState = *static_cast<LayersPanel*>(data);
                             if (panelState.updating)
                                 return;
                             // Read before Changed(), whose rebuild may remove this check button.
                             const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(c), "index"));
                             panelState.host->document->SetLayerVisible(index, gtk_check_button_get_active(c));
                             Changed(panelState);
                         }),
                         &p);
        // A texture layer shows the word "Texture" where others show their blend mode.
        const std::string text = layer.name + "  ·  " + (layer.texture ? std::string("Texture") : layer.mode) + " " +
                                 std::to_string(layer.opacity) + "%";
        GtkWidget* label = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_box_append(GTK_BOX(row), visible);
        gtk_box_append(GTK_BOX(row), label);
        gtk_list_box_append(GTK_LIST_BOX(p.list), row);
        // The list box wraps a plain child in a row of its own. The handler of row-selected
        // receives that wrapper, so the index has to be stored there and not on the inner box.
        GtkWidget* listRow = gtk_widget_get_parent(row);
        g_object_set_data(G_OBJECT(listRow), "index", GINT_TO_POINTER(i));
        if (i == d.CurrentIndex())
            gtk_list_box_select_row(GTK_LIST_BOX(p.list), GTK_LIST_BOX_ROW(listRow));
    }
    // Shown after the rows are built but still under the flag, so moving the slider does not set
    // the layer's opacity again.
    const Layer& current = layers[d.CurrentIndex()];
    gtk_range_set_value(GTK_RANGE(p.opacity), current.opacity);
    for (int m = 0; m < kBlendModeCount; ++m)
        if (current.mode == kBlendModes[m])
            gtk_drop_down_set_selected(GTK_DROP_DOWN(p.mode), static_cast<guint>(m));
    p.updating = false;
}

} // namespace tavpaint
