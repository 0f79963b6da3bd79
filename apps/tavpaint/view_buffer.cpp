/*
 * Keeps a three-byte-per-pixel buffer of the visible canvas part and has the engine composite into
 * it at one of nine zoom steps. A change of size, zoom or origin marks the whole buffer stale; the
 * next Update then wipes it to grey and draws everything, and otherwise composites just the
 * changed rectangle. SetOrigin aligns to the zoom in force when it is called, so it belongs after
 * SetZoomStep.
 */
#include "view_buffer.h"

#include <algorithm>
#include <cstring>

#include "tavwork.h"

namespace tavpaint {

// SetZoomStep takes an index into this table, and kOneToOneStep (3) must stay the index of the
// value 1.
const int kZoomSteps[] = {-8, -4, -2, 1, 2, 3, 4, 6, 8};
const int kZoomStepCount = static_cast<int>(sizeof kZoomSteps / sizeof kZoomSteps[0]);

namespace {
constexpr uint8_t kOutside = 0x50; // grey around the canvas
}

void ViewBuffer::SetViewport(int32_t width, int32_t height)
{
    width = std::max(1, width), height = std::max(1, height);
    if (width == width_ && height == height_)
        return;
    width_ = width, height_ = height;
    // The cast comes first so that the product is computed in size_t and not in int32_t.
    pixels_.assign(static_cast<size_t>(width_) * height_ * 3, kOutside);
    full_ = true;
}

void ViewBuffer::SetZoomStep(int step)
{
    step = std::clamp(step, 0, kZoomStepCount - 1);
    if (step != zoomStep_)
        full_ = true;
    zoomStep_ = step;
}

void ViewBuffer::SetOrigin(int32_t x, int32_t y, int32_t canvasWidth, int32_t canvasHeight)
{
    const int z = Zoom();
    const int32_t reduce = z < 0 ? -z : 1;
    x = std::clamp(x, 0, std::max(0, canvasWidth - 1));
    y = std::clamp(y, 0, std::max(0, canvasHeight - 1));
    // Rounds down to a multiple of the reduction: at zoom -4, x = 10 becomes 8.
    x -= x % reduce, y -= y % reduce;
    if (x != originX_ || y != originY_)
        full_ = true;
    originX_ = x, originY_ = y;
}

void ViewBuffer::ViewToCanvas(double vx, double vy, double* cx, double* cy) const
{
    const int z = Zoom();
    // At zoom -4, 10 view pixels span 40 canvas pixels; at zoom 4 they span 2.5.
    const double scale = z < 0 ? -z : 1.0 / z;
    *cx = originX_ + vx * scale;
    *cy = originY_ + vy * scale;
}

void ViewBuffer::CanvasToView(double cx, double cy, double* vx, double* vy) const
{
    const int z = Zoom();
    const double scale = z < 0 ? 1.0 / -z : z;
    *vx = (cx - originX_) * scale;
    *vy = (cy - originY_) * scale;
}

// One canvas rectangle through the engine's compositor into the buffer. The engine writes from the
// destination pointer onwards and never more columns or rows than the view size it was given, so
// the view size is set to the room left in the buffer from that point.
Rect ViewBuffer::RenderCanvasRect(Rect r, int32_t canvasWidth, int32_t canvasHeight)
{
    const int z = Zoom();
    const int32_t reduce = z < 0 ? -z : 1, enlarge = z > 0 ? z : 1;
    // The canvas area the view shows.
    const Rect visible{originX_, originY_, (width_ + enlarge - 1) / enlarge * reduce,
                       (height_ + enlarge - 1) / enlarge * reduce};
    r = r.Intersected(visible).Intersected({0, 0, canvasWidth, canvasHeight});
    if (r.Empty())
        return {};
    if (reduce > 1) { // whole reduction cells only
        const int32_t left = originX_ + (r.x - originX_) / reduce * reduce;
        const int32_t top = originY_ + (r.y - originY_) / reduce * reduce;
        // Right and bottom round up: with origin 0 and reduce 4, x = 5 and width 6 give left 4 and
        // right 12.
        const int32_t right = originX_ + (r.x + r.width - originX_ + reduce - 1) / reduce * reduce;
        const int32_t bottom = originY_ + (r.y + r.height - originY_ + reduce - 1) / reduce * reduce;
        r = Rect{left, top, std::min(right, canvasWidth) - left, std::min(bottom, canvasHeight) - top};
    }
    const int32_t column = (r.x - originX_) / reduce * enlarge, row = (r.y - originY_) / reduce * enlarge;
    if (column >= width_ || row >= height_)
        return {};
    TAV_SetViewSize(width_ - column, height_ - row);
    if (z > 1)
        TAV_SetScale(z, 1.0f);
    else if (z < 0)
        TAV_SetScale(1, static_cast<float>(reduce));
    else
        TAV_SetScale(1, 1.0f);
    uint8_t* destination = pixels_.data() + static_cast<size_t>(row) * StrideBytes() + static_cast<size_t>(column) * 3;
    TAV_Render(destination, StrideBytes(), r.x, r.y, r.width, r.height);
    // A cell cut short by the canvas edge still fills one view pixel: width 10 at reduce 4 gives 3
    // columns.
    const int32_t columns = std::min(width_ - column, r.width / reduce * enlarge + (r.width % reduce ? 1 : 0));
    const int32_t rows = std::min(height_ - row, r.height / reduce * enlarge + (r.height % reduce ? 1 : 0));
    return {column, row, columns, rows};
}

Rect ViewBuffer::Update(const Rect& changed, int32_t canvasWidth, int32_t canvasHeight)
{
    // Before the first SetViewport there is no buffer; full_ stays set for the first real update.
    if (pixels_.empty())
        return {};
    if (full_) {
        full_ = false;
        // The canvas may not cover the view, so the old pixels around it have to go as well.
        std::memset(pixels_.data(), kOutside, pixels_.size());
        RenderCanvasRect({0, 0, canvasWidth, canvasHeight}, canvasWidth, canvasHeight);
        return {0, 0, width_, height_};
    }
    return RenderCanvasRect(changed, canvasWidth, canvasHeight);
}

} // namespace tavpaint
