// The side panels: tools with their brush and colour settings, and the layer stack.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "canvas_view.h"
#include "document.h"

namespace tavpaint {

struct PanelHost {
    Document* document = nullptr;
    ToolOptions* options = nullptr;
    std::function<void()> documentChanged; // repaint the canvas, refresh undo state
};

// The tool panel; the host outlives it.
GtkWidget* ToolPanelNew(PanelHost* host);
void ToolPanelSelectTool(GtkWidget* panel, Tool tool);
void ToolPanelSelectPreset(GtkWidget* panel, int index);

GtkWidget* LayersPanelNew(PanelHost* host);
// Shows the document's layer list again when it changed.
void LayersPanelSync(GtkWidget* panel);

} // namespace tavpaint
