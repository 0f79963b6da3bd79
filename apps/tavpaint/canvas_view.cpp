/*
 * Draws a document in a GTK widget and turns mouse, stylus, wheel and key input into edits, pans
 * and zooms. The event handlers choose between panning and tool use; the tool functions then map
 * view positions to canvas positions and call the Document. Results come back through Refresh,
 * which takes the document's changed rectangle, has the view buffer rewrite the matching pixels
 * and uploads the tiles they touch, ready for the snapshot function to draw. Each widget keeps its
 * state in one CanvasState, whose document and options must be set before the widget is laid out
 * or drawn.
 */
#include "canvas_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavpaint {

namespace {

constexpr int32_t kTile = 128; // view pixels per tile side

// State of one canvas widget. The document and options are borrowed, while the tile vector owns
// one reference for each texture in it.
struct CanvasState {
    Document* document = nullptr;
    ToolOptions* options = nullptr;
    CanvasCallbacks callbacks;
    ViewBuffer view;
    // Row by row: tile (c, r) is at r * tileColumns + c. Null means nothing has been uploaded
    // there yet.
    std::vector<GdkTexture*> tiles;
    int32_t tileColumns = 0, tileRows = 0;
    // Only grows, and counts a tile again each time it is replaced.
    long uploadedTiles = 0;
    // Input
    bool spaceDown = false;
    // Set by a middle-button drag or by space with the primary button. The update and end handlers
    // test it before dragging, so a pan never reaches a tool.
    bool panning = false;
    double panStartX = 0, panStartY = 0;
    // The view's origin when the pan began. Each update works from it, not from the previous
    // update.
    int32_t panOriginX = 0, panOriginY = 0;
    bool dragging = false;   // a tool drag with the mouse
    bool penDown = false;    // a stylus stroke
    bool penErasing = false; // the pen's eraser end: the eraser preset for this stroke
    // Meaningful only while penErasing is set; OnStylusUp puts it back.
    BrushSettings brushBeforeEraser;
    double startX = 0, startY = 0, currentX = 0, currentY = 0; // canvas coordinates of a tool drag
};

} // namespace

} // namespace tavpaint

// ---- The widget type -------------------------------------------------------------------------------------

G_BEGIN_DECLS
#define TAVPAINT_TYPE_CANVAS (tavpaint_canvas_get_type())
G_DECLARE_FINAL_TYPE(TavpaintCanvas, tavpaint_canvas, TAVPAINT, CANVAS, GtkWidget)
G_END_DECLS

struct _TavpaintCanvas {
    // GObject needs the parent instance to be the first member.
    GtkWidget parent_instance;
    // GObject allocates the instance without running C++ constructors, so the members that need
    // them live in a separate object made with new.
    tavpaint::CanvasState* state;
};

// Generates tavpaint_canvas_get_type and tavpaint_canvas_parent_class, and expects functions named
// tavpaint_canvas_init and tavpaint_canvas_class_init, so those names are fixed.
G_DEFINE_TYPE(TavpaintCanvas, tavpaint_canvas, GTK_TYPE_WIDGET)

namespace tavpaint {
namespace {

// Usable from instance init until dispose, which deletes the state and nulls the pointer.
CanvasState& State(GtkWidget* widget) { return *TAVPAINT_CANVAS(widget)->state; }

// Releases the textures but keeps the vector's length; the emptied slots are null and can be
// filled again.
void DropTiles(CanvasState& s)
{
    for (GdkTexture*& t : s.tiles)
        if (t)
            g_object_unref(t), t = nullptr;
}

void MakeTileGrid(CanvasState& s)
{
    // Must come before the assign below, which would overwrite the raw pointers and leak their
    // references.
    DropTiles(s);
    // Rounds up so that a partial tile covers the remainder: a width of 900 gives (900 + 127) /
    // 128 = 8 columns, the last one 4 pixels wide.
    s.tileColumns = (s.view.Width() + kTile - 1) / kTile;
    s.tileRows = (s.view.Height() + kTile - 1) / kTile;
    s.tiles.assign(static_cast<size_t>(s.tileColumns) * s.tileRows, nullptr);
}

// Uploads the tiles a view rectangle touches.
void UploadTiles(CanvasState& s, const Rect& area)
{
    if (area.Empty())
        return;
    // The rectangle is in view pixels and must not start at a negative position, as only the upper
    // ends are clamped to the grid.
    const int32_t c0 = area.x / kTile, r0 = area.y / kTile;
    // The last pixel decides the last tile: x = 100 with width 60 ends at pixel 159, so columns 0
    // and 1 are uploaded. Without the - 1, an area ending exactly on a tile border would upload
    // one column too many.
    const int32_t c1 = std::min(s.tileColumns - 1, (area.x + area.width - 1) / kTile);
    const int32_t r1 = std::min(s.tileRows - 1, (area.y + area.height - 1) / kTile);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            const int32_t x = c * kTile, y = r * kTile;
            // Tiles on the right and bottom edges are cut to what is left of the view, so the copy
            // never reads past the buffer.
            const int32_t w = std::min(kTile, s.view.Width() - x), h = std::min(kTile, s.view.Height() - y);
            GdkTexture*& tile = s.tiles[static_cast<size_t>(r) * s.tileColumns + c];
            if (tile)
                g_object_unref(tile);
            tile = CanvasTileTexture(s.view, x, y, w, h);
            ++s.uploadedTiles;
        }
}

void Refresh(GtkWidget* widget)
{
    CanvasState& s = State(widget);
    // TakeChanged also clears the document's record of changes, so the rectangle has to go into
    // the view buffer in this same pass or it is lost.
    const Rect changed = s.document->TakeChanged();
    const Rect written = s.view.Update(changed, s.document->Width(), s.document->Height());
    // Uploads what the view buffer reports as written, which is in view pixels, and not the
    // document's rectangle, which is in canvas pixels.
    UploadTiles(s, written);
    if (!written.Empty())
        gtk_widget_queue_draw(widget);
}

void Notify(CanvasState& s)
{
    if (s.callbacks.changed)
        s.callbacks.changed();
}

// Pointer positions pass through the toolkit's single-precision transforms, which turn 120 into
// 119.99999; a grid of 1/256 pixel takes that noise out and keeps real sub-pixel positions.
void ToCanvas(CanvasState& s, double x, double y, double* cx, double* cy)
{
    s.view.ViewToCanvas(x, y, cx, cy);
    *cx = std::round(*cx * 256) / 256;
    *cy = std::round(*cy * 256) / 256;
}

// ---- Tools -----------------------------------------------------------------------------------------------

void ToolPress(GtkWidget* widget, double x, double y, double pressure)
{
    // Wand, fill and text do all their work on the press. The brush starts a stroke here, and the
    // shape tools only note the start point and act in ToolRelease.
    CanvasState& s = State(widget);
    Document& d = *s.document;
    double cx = 0, cy = 0;
    ToCanvas(s, x, y, &cx, &cy);
    s.startX = s.currentX = cx, s.startY = s.currentY = cy;
    // Floor picks the pixel that contains the point, also left of or above the canvas, where a
    // plain cast would turn -0.5 into pixel 0. The rounding in ToCanvas matters here, since
    // 119.99999 would floor to 119.
    const int32_t ix = static_cast<int32_t>(std::floor(cx)), iy = static_cast<int32_t>(std::floor(cy));
    switch (s.options->tool) {
    case Tool::Brush:
        // No Notify yet: the stroke's undo step is recorded by EndStroke, so ToolRelease reports
        // it.
        d.BeginStroke({cx, cy, pressure});
        break;
    case Tool::Wand:
        // The final false replaces an existing selection instead of adding to it.
        d.MagicWand(ix, iy, s.options->wandTolerance, s.options->wandMode, false);
        Notify(s);
        break;
    case Tool::Fill:
        d.FloodFill(ix, iy, s.options->fillTolerance, s.options->fillMode);
        Notify(s);
        break;
    case Tool::Text:
        d.Text(ix, iy, s.options->text);
        Notify(s);
        break;
    default:
        break;
    }
    Refresh(widget);
}

void ToolMove(GtkWidget* widget, double x, double y, double pressure)
{
    CanvasState& s = State(widget);
    double cx = 0, cy = 0;
    ToCanvas(s, x, y, &cx, &cy);
    s.currentX = cx, s.currentY = cy;
    if (s.options->tool == Tool::Brush)
        s.document->StrokeTo({cx, cy, pressure});
    else
        gtk_widget_queue_draw(widget); // the outline of the shape being dragged
    // A shape drag changes no document pixels, so Refresh alone might not queue a draw; the branch
    // above does that itself.
    Refresh(widget);
}

void ToolRelease(GtkWidget* widget, double x, double y, double pressure)
{
    CanvasState& s = State(widget);
    Document& d = *s.document;
    double cx = 0, cy = 0;
    ToCanvas(s, x, y, &cx, &cy);
    // Same floor as in ToolPress, so both corners of a shape are chosen by one rule.
    const auto i = [](double v) { return static_cast<int32_t>(std::floor(v)); };
    switch (s.options->tool) {
    case Tool::Brush:
        // Carries the stroke to the release point first, because StrokeTo does nothing once
        // EndStroke has run.
        d.StrokeTo({cx, cy, pressure});
        d.EndStroke();
        break;
    case Tool::RectSelect:
        d.SelectRectangle(i(s.startX), i(s.startY), i(cx), i(cy), false);
        break;
    case Tool::EllipseSelect:
        d.SelectEllipse(i(s.startX), i(s.startY), i(cx), i(cy), false);
        break;
    case Tool::Gradient:
        d.Gradient(i(s.startX), i(s.startY), i(cx), i(cy), s.options->gradientEnd, s.options->radialGradient);
        break;
    default:
        break;
    }
    // Cleared before the redraw so that the snapshot no longer draws the drag outline. The
    // explicit queue_draw below removes it even when the tool changed no pixels.
    s.dragging = false;
    Refresh(widget);
    gtk_widget_queue_draw(widget);
    Notify(s);
}

// ---- Pan and zoom ------------------------------------------------------------------------------------------

void PanTo(GtkWidget* widget, int32_t originX, int32_t originY)
{
    CanvasState& s = State(widget);
    s.view.SetOrigin(originX, originY, s.document->Width(), s.document->Height());
    Refresh(widget);
}

void ZoomAround(GtkWidget* widget, int step, double x, double y)
{
    CanvasState& s = State(widget);
    double cx = 0, cy = 0;
    // The canvas point under the pointer has to be read while the old zoom is still in force; it
    // is the point that should stay in place.
    s.view.ViewToCanvas(x, y, &cx, &cy);
    s.view.SetZoomStep(step);
    // Read back from the view instead of derived from the step, so the origin and the status line
    // use the zoom the view really has.
    const int z = s.view.Zoom();
    // Canvas pixels per view pixel. Positive zooms magnify and negative ones shrink: 4 gives 0.25,
    // and -2 gives 2.
    const double scale = z < 0 ? -z : 1.0 / z;
    // Places the origin so that the held point lands on (x, y) again. At zoom 4, canvas x 100
    // under view x 200 gives 100 - 200 * 0.25 = 50.
    PanTo(widget, static_cast<int32_t>(cx - x * scale), static_cast<int32_t>(cy - y * scale));
    if (s.callbacks.status) {
        char line[64];
        std::snprintf(line, sizeof line, z < 0 ? "Zoom 1/%d" : "Zoom %d:1", z < 0 ? -z : z);
        s.callbacks.status(line);
    }
}

// ---- Event handlers ------------------------------------------------------------------------------------------

bool IsPen(GtkGesture* gesture)
{
    GdkDevice* device = gtk_gesture_get_device(gesture);
    return device && gdk_device_get_source(device) == GDK_SOURCE_PEN;
}

void OnDragBegin(GtkGestureDrag* gesture, double x, double y, gpointer data)
{
    GtkWidget* widget = GTK_WIDGET(data);
    CanvasState& s = State(widget);
    // Key events go to the focused widget, so without this the space key might not reach the
    // handlers below.
    gtk_widget_grab_focus(widget);
    // The drag gesture sees pen input too. Returning with dragging unset makes the update and end
    // handlers ignore it, so a stroke is not painted twice.
    if (IsPen(GTK_GESTURE(gesture)))
        return; // the stylus gesture paints with pressure
    if (s.spaceDown) {
        s.panning = true, s.panStartX = x, s.panStartY = y;
        s.panOriginX = s.view.OriginX(), s.panOriginY = s.view.OriginY();
        return;
    }
    // Set only for tool drags; ToolRelease clears it.
    s.dragging = true;
    ToolPress(widget, x, y, 1.0);
}

void OnDragUpdate(GtkGestureDrag* gesture, double dx, double dy, gpointer data)
{
    GtkWidget* widget = GTK_WIDGET(data);
    CanvasState& s = State(widget);
    double x0 = 0, y0 = 0;
    // The signal gives offsets from the start point, while the tools need positions in the widget.
    gtk_gesture_drag_get_start_point(gesture, &x0, &y0);
    // Tests panning and not spaceDown, so letting go of space in mid-drag does not turn the pan
    // into a tool drag.
    if (s.panning) {
        const int z = s.view.Zoom();
        const double scale = z < 0 ? -z : 1.0 / z;
        // The offset covers the whole drag, so truncation errors do not add up. The origin moves
        // against the pointer: at zoom -2, dragging 30 pixels right lowers it by 60 canvas pixels.
        PanTo(widget, static_cast<int32_t>(s.panOriginX - dx * scale), static_cast<int32_t>(s.panOriginY - dy * scale));
        return;
    }
    if (s.dragging)
        ToolMove(widget, x0 + dx, y0 + dy, 1.0);
}

void OnDragEnd(GtkGestureDrag* gesture, double dx, double dy, gpointer data)
{
    GtkWidget* widget = GTK_WIDGET(data);
    CanvasState& s = State(widget);
    double x0 = 0, y0 = 0;
    gtk_gesture_drag_get_start_point(gesture, &x0, &y0);
    if (s.panning) {
        // A pan changes no document content, so it ends without ToolRelease or a notification.
        s.panning = false;
        return;
    }
    if (s.dragging)
        ToolRelease(widget, x0 + dx, y0 + dy, 1.0);
}

void OnPanBegin(GtkGestureDrag*, double x, double y, gpointer data)
{
    CanvasState& s = State(GTK_WIDGET(data));
    s.panning = true, s.panStartX = x, s.panStartY = y;
    // OnDragUpdate and OnDragEnd serve this gesture as well, and rely on this saved origin.
    s.panOriginX = s.view.OriginX(), s.panOriginY = s.view.OriginY();
}

double Pressure(GtkGestureStylus* gesture)
{
    double p = 1.0;
    // A device without a pressure axis paints at full pressure, as the mouse does.
    if (!gtk_gesture_stylus_get_axis(gesture, GDK_AXIS_PRESSURE, &p))
        return 1.0;
    return std::clamp(p, 0.0, 1.0);
}

void OnStylusDown(GtkGestureStylus* gesture, double x, double y, gpointer data)
{
    GtkWidget* widget = GTK_WIDGET(data);
    CanvasState& s = State(widget);
    if (s.spaceDown)
        return;
    GdkDeviceTool* tool = gtk_gesture_stylus_get_device_tool(gesture);
    // The eraser end matters only to the brush; with other tools it acts like the tip.
    s.penErasing = tool && gdk_device_tool_get_tool_type(tool) == GDK_DEVICE_TOOL_TYPE_ERASER &&
                   s.options->tool == Tool::Brush;
    if (s.penErasing) {
        // Saved and replaced before ToolPress, because BeginStroke reads the document's brush. The
        // loop does not stop at a match, so the last eraser preset wins.
        s.brushBeforeEraser = s.document->Brush();
        for (const BrushSettings& b : BrushPresets())
            if (b.kind == BrushKind::Eraser)
                s.document->SetBrush(b);
    }
    s.penDown = true;
    ToolPress(widget, x, y, Pressure(gesture));
}

void OnStylusMotion(GtkGestureStylus* gesture, double x, double y, gpointer data)
{
    GtkWidget* widget = GTK_WIDGET(data);
    CanvasState& s = State(widget);
    if (!s.penDown)
        return;
    // Samples the toolkit folded into this event come first, so fast pen strokes keep their shape.
    GdkTimeCoord* backlog = nullptr;
    guint count = 0;
    // Only the brush needs the path between events; the other tools use just the latest position.
    if (s.options->tool == Tool::Brush && gtk_gesture_stylus_get_backlog(gesture, &backlog, &count)) {
        for (guint i = 0; i + 1 < count; ++i) {
            const double* axes = backlog[i].axes;
            // A sample without pressure counts as full pressure, as in Pressure.
            const double p = (backlog[i].flags & GDK_AXIS_FLAG_PRESSURE) ? axes[GDK_AXIS_PRESSURE] : 1.0;
            double cx = 0, cy = 0;
            ToCanvas(s, axes[GDK_AXIS_X], axes[GDK_AXIS_Y], &cx, &cy);
            // Goes straight to the document, so the whole batch is shown by the single Refresh in
            // ToolMove.
            s.document->StrokeTo({cx, cy, std::clamp(p, 0.0, 1.0)});
        }
        // The caller owns the array, which is allocated only when the call returns true.
        g_free(backlog);
    }
    ToolMove(widget, x, y, Pressure(gesture));
}

void OnStylusUp(GtkGestureStylus* gesture, double x, double y, gpointer data)
{
    GtkWidget* widget = GTK_WIDGET(data);
    CanvasState& s = State(widget);
    if (!s.penDown)
        return;
    s.penDown = false;
    // Must run before the brush is restored: the last dabs and EndStroke still read the document's
    // current brush.
    ToolRelease(widget, x, y, Pressure(gesture));
    if (s.penErasing) {
        s.document->SetBrush(s.brushBeforeEraser);
        s.penErasing = false;
    }
}

gboolean OnScroll(GtkEventControllerScroll* controller, double, double dy, gpointer data)
{
    GtkWidget* widget = GTK_WIDGET(data);
    CanvasState& s = State(widget);
    double x = 0, y = 0;
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
    // Without a pointer position the zoom holds the centre of the view.
    if (!event || !gdk_event_get_position(event, &x, &y))
        x = s.view.Width() / 2.0, y = s.view.Height() / 2.0;
    else {
        // Event positions are relative to the surface. Subtracting the surface transform makes
        // them relative to the native widget, and compute_point then converts them to this widget.
        graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y)), out;
        GtkNative* native = gtk_widget_get_native(widget);
        double nx = 0, ny = 0;
        gtk_native_get_surface_transform(native, &nx, &ny);
        in.x -= static_cast<float>(nx), in.y -= static_cast<float>(ny);
        if (gtk_widget_compute_point(GTK_WIDGET(native), widget, &in, &out))
            x = out.x, y = out.y;
    }
    // One zoom step for each event, whatever the size of dy; scrolling up (negative dy) zooms in.
    ZoomAround(widget, s.view.ZoomStep() + (dy < 0 ? 1 : -1), x, y);
    // Marks the scroll as handled, so it does not also move a scrolling parent.
    return TRUE;
}

gboolean OnKeyPressed(GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data)
{
    if (key == GDK_KEY_space) {
        State(GTK_WIDGET(data)).spaceDown = true;
        // Claims the space key so that it triggers nothing else; other keys pass on.
        return TRUE;
    }
    return FALSE;
}

void OnKeyReleased(GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data)
{
    if (key == GDK_KEY_space)
        State(GTK_WIDGET(data)).spaceDown = false;
}

} // namespace
} // namespace tavpaint

// ---- Widget class ------------------------------------------------------------------------------------------

static void tavpaint_canvas_snapshot(GtkWidget* widget, GtkSnapshot* snapshot)
{
    using namespace tavpaint;
    CanvasState& s = State(widget);
    const float w = static_cast<float>(gtk_widget_get_width(widget)), h = static_cast<float>(gtk_widget_get_height(widget));
    const GdkRGBA grey = {0x50 / 255.0f, 0x50 / 255.0f, 0x50 / 255.0f, 1};
    graphene_rect_t all = GRAPHENE_RECT_INIT(0, 0, w, h);
    // Drawn first, so it shows wherever there is no tile.
    gtk_snapshot_append_color(snapshot, &grey, &all);
    for (int32_t r = 0; r < s.tileRows; ++r)
        for (int32_t c = 0; c < s.tileColumns; ++c) {
            GdkTexture* tile = s.tiles[static_cast<size_t>(r) * s.tileColumns + c];
            if (!tile)
                continue;
            // Uses the texture's own size, so the cut edge tiles are not stretched to 128 pixels.
            graphene_rect_t place =
                GRAPHENE_RECT_INIT(static_cast<float>(c * kTile), static_cast<float>(r * kTile),
                                   static_cast<float>(gdk_texture_get_width(tile)),
                                   static_cast<float>(gdk_texture_get_height(tile)));
            gtk_snapshot_append_texture(snapshot, tile, &place);
        }
    const Tool tool = s.options->tool;
    if (s.dragging && (tool == Tool::RectSelect || tool == Tool::EllipseSelect || tool == Tool::Gradient)) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The drag is kept in canvas coordinates and mapped on each draw, so the outline stays on
        // its pixels if the view pans or zooms.
        s.view.CanvasToView(s.startX, s.startY, &x0, &y0);
        s.view.CanvasToView(s.currentX, s.currentY, &x1, &y1);
        const GdkRGBA ink = {0.1f, 0.4f, 1.0f, 1};
        // Sides of at least one pixel keep the outline visible when the drag has no width or
        // height.
        auto line = [&](double ax, double ay, double bw, double bh) {
            graphene_rect_t r = GRAPHENE_RECT_INIT(static_cast<float>(ax), static_cast<float>(ay),
                                                   static_cast<float>(std::max(1.0, bw)),
                                                   static_cast<float>(std::max(1.0, bh)));
            gtk_snapshot_append_color(snapshot, &ink, &r);
        };
        const double left = std::min(x0, x1), top = std::min(y0, y1);
        const double right = std::max(x0, x1), bottom = std::max(y0, y1);
        if (tool == Tool::Gradient) {
            // The offset of 2 centres a 5-pixel square on each end of the gradient.
            line(x0 - 2, y0 - 2, 5, 5);
            line(x1 - 2, y1 - 2, 5, 5);
        } else {
            line(left, top, right - left, 1);
            line(left, bottom, right - left, 1);
            line(left, top, 1, bottom - top);
            // One pixel longer to fill the bottom right corner, because the bottom line stops just
            // short of x = right.
            line(right, top, 1, bottom - top + 1);
        }
    }
}

static void tavpaint_canvas_size_allocate(GtkWidget* widget, int width, int height, int)
{
    using namespace tavpaint;
    CanvasState& s = State(widget);
    // The order matters: the tile grid is sized from the new viewport, and since it starts without
    // textures, the whole view has to be written and uploaded again.
    s.view.SetViewport(width, height);
    MakeTileGrid(s);
    s.view.Invalidate();
    Refresh(widget);
}

// Gives the same sizes for width and height.
static void tavpaint_canvas_measure(GtkWidget*, GtkOrientation, int, int* minimum, int* natural, int*, int*)
{
    *minimum = 160;
    *natural = 900;
}

static void tavpaint_canvas_dispose(GObject* object)
{
    TavpaintCanvas* self = TAVPAINT_CANVAS(object);
    // Dispose can run more than once, so the state is freed once and its pointer nulled.
    if (self->state) {
        // The vector holds raw pointers, so deleting the state would not release the textures.
        tavpaint::DropTiles(*self->state);
        delete self->state;
        self->state = nullptr;
    }
    G_OBJECT_CLASS(tavpaint_canvas_parent_class)->dispose(object);
}

static void tavpaint_canvas_class_init(TavpaintCanvasClass* klass)
{
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->snapshot = tavpaint_canvas_snapshot;
    widgetClass->size_allocate = tavpaint_canvas_size_allocate;
    widgetClass->measure = tavpaint_canvas_measure;
    G_OBJECT_CLASS(klass)->dispose = tavpaint_canvas_dispose;
}

// The document and options are still null here; CanvasViewNew fills them in.
static void tavpaint_canvas_init(TavpaintCanvas* self) { self->state = new tavpaint::CanvasState; }

namespace tavpaint {

GtkWidget* CanvasViewNew(Document* document, ToolOptions* options, CanvasCallbacks callbacks)
{
    // The new widget has a floating reference, which the container it is added to takes over.
    GtkWidget* widget = GTK_WIDGET(g_object_new(TAVPAINT_TYPE_CANVAS, nullptr));
    CanvasState& s = State(widget);
    s.document = document, s.options = options, s.callbacks = std::move(callbacks);
    gtk_widget_set_focusable(widget, TRUE);
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_widget_set_vexpand(widget, TRUE);
    gtk_widget_set_cursor_from_name(widget, "crosshair");

    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    g_signal_connect(drag, "drag-begin", G_CALLBACK(OnDragBegin), widget);
    g_signal_connect(drag, "drag-update", G_CALLBACK(OnDragUpdate), widget);
    g_signal_connect(drag, "drag-end", G_CALLBACK(OnDragEnd), widget);
    // The widget takes ownership of each controller, so none is released here, and the widget
    // pointer given to the handlers outlives them.
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(drag));

    GtkGesture* pan = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(pan), GDK_BUTTON_MIDDLE);
    g_signal_connect(pan, "drag-begin", G_CALLBACK(OnPanBegin), widget);
    // Only the begin handler differs from the primary drag.
    g_signal_connect(pan, "drag-update", G_CALLBACK(OnDragUpdate), widget);
    g_signal_connect(pan, "drag-end", G_CALLBACK(OnDragEnd), widget);
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(pan));

    GtkGesture* stylus = gtk_gesture_stylus_new();
    g_signal_connect(stylus, "down", G_CALLBACK(OnStylusDown), widget);
    g_signal_connect(stylus, "motion", G_CALLBACK(OnStylusMotion), widget);
    g_signal_connect(stylus, "up", G_CALLBACK(OnStylusUp), widget);
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(stylus));

    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    g_signal_connect(scroll, "scroll", G_CALLBACK(OnScroll), widget);
    gtk_widget_add_controller(widget, scroll);

    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(OnKeyPressed), widget);
    g_signal_connect(keys, "key-released", G_CALLBACK(OnKeyReleased), widget);
    gtk_widget_add_controller(widget, keys);
    return widget;
}

void CanvasViewRefresh(GtkWidget* view) { Refresh(view); }

void CanvasViewInvalidate(GtkWidget* view)
{
    CanvasState& s = State(view);
    // Hands the view the document's present size, which may have changed since the origin was last
    // set, before everything is written again.
    s.view.SetOrigin(s.view.OriginX(), s.view.OriginY(), s.document->Width(), s.document->Height());
    s.view.Invalidate();
    Refresh(view);
}

void CanvasViewZoom(GtkWidget* view, int delta)
{
    CanvasState& s = State(view);
    ZoomAround(view, s.view.ZoomStep() + delta, s.view.Width() / 2.0, s.view.Height() / 2.0);
}

void CanvasViewZoomTo(GtkWidget* view, int step)
{
    CanvasState& s = State(view);
    ZoomAround(view, step, s.view.Width() / 2.0, s.view.Height() / 2.0);
}

int CanvasViewZoomStep(GtkWidget* view) { return State(view).view.ZoomStep(); }

void CanvasViewOrigin(GtkWidget* view, int32_t* x, int32_t* y)
{
    *x = State(view).view.OriginX();
    *y = State(view).view.OriginY();
}

// Returns a new reference that the caller must release. The rectangle must lie inside the view
// buffer, as nothing here checks it.
GdkTexture* CanvasTileTexture(const ViewBuffer& view, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    // A texture's pixels must not change while GTK uses it, and the view buffer is rewritten by
    // later updates, so the tile gets its own copy. A full tile takes 128 * 3 = 384 bytes a row,
    // 49152 in all.
    uint8_t* copy = static_cast<uint8_t*>(g_malloc(rowBytes * h));
    // Goes row by row because the source rows are StrideBytes apart, while the copy is packed.
    for (int32_t k = 0; k < h; ++k)
        std::copy_n(view.Pixels() + static_cast<size_t>(y + k) * view.StrideBytes() + static_cast<size_t>(x) * 3,
                    rowBytes, copy + k * rowBytes);
    // Takes over the copy. The texture keeps its own reference to the bytes, so ours is dropped
    // right after.
    GBytes* bytes = g_bytes_new_take(copy, rowBytes * h);
    GdkTexture* texture = gdk_memory_texture_new(w, h, GDK_MEMORY_B8G8R8, bytes, rowBytes);
    g_bytes_unref(bytes);
    return texture;
}

long CanvasViewUploadedTiles(GtkWidget* view) { return State(view).uploadedTiles; }

} // namespace tavpaint
