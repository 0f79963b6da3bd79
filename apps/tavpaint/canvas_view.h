// The canvas widget: shows the view buffer as textures in tiles (only tiles the change touched are
// uploaded again), takes pen and mouse input for the current tool, zooms and pans.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "document.h"
#include "view_buffer.h"

namespace tavpaint {

enum class Tool { Brush, RectSelect, EllipseSelect, Wand, Fill, Text, Gradient };

struct ToolOptions {
    Tool tool = Tool::Brush;
    std::string wandMode = "Connected";
    int32_t wandTolerance = 5000;
    std::string fillMode = "Paint Connected";
    int32_t fillTolerance = 5000;
    std::string text = "tavpaint";
    bool radialGradient = false;
    Colour gradientEnd{255, 255, 255};
};

struct CanvasCallbacks {
    std::function<void()> changed;           // the document changed (undo state, layers)
    std::function<void(const char*)> status; // a line for the status bar
};

// Creates the widget; the document and options must outlive it.
GtkWidget* CanvasViewNew(Document* document, ToolOptions* options, CanvasCallbacks callbacks);
// Shows what the document changed since the last call.
void CanvasViewRefresh(GtkWidget* view);
// Everything again (new canvas, zoom, layers).
void CanvasViewInvalidate(GtkWidget* view);
void CanvasViewZoom(GtkWidget* view, int delta); // steps up (+) or down (-)
void CanvasViewZoomTo(GtkWidget* view, int step);
int CanvasViewZoomStep(GtkWidget* view);
// Canvas position of the widget's top-left pixel, for tests.
void CanvasViewOrigin(GtkWidget* view, int32_t* x, int32_t* y);
// One tile of the view buffer as a texture: the upload of a changed part of the view.
GdkTexture* CanvasTileTexture(const ViewBuffer& view, int32_t x, int32_t y, int32_t width, int32_t height);
// Counts of tiles uploaded since the view was made (for tests and tuning).
long CanvasViewUploadedTiles(GtkWidget* view);

} // namespace tavpaint
