// The display buffer of the canvas view: the engine composites the visible part of the canvas into
// it at the view's zoom, and only the canvas area that changed is composited again. Toolkit-free,
// so a benchmark or test can drive it on its own.
#pragma once

#include <cstdint>
#include <vector>

#include "document.h"

namespace tavpaint {

// Zoom steps: negative values reduce by that factor, positive ones enlarge.
extern const int kZoomSteps[];
extern const int kZoomStepCount;
constexpr int kOneToOneStep = 3;

class ViewBuffer {
public:
    // Size of the view in pixels; everything is drawn again.
    void SetViewport(int32_t width, int32_t height);
    void SetZoomStep(int step);
    int ZoomStep() const { return zoomStep_; }
    int Zoom() const { return kZoomSteps[zoomStep_]; }
    // The canvas pixel at the view's top-left corner; kept inside the canvas and aligned to the
    // reduction factor so every reduced pixel samples the same canvas pixel however it is drawn.
    void SetOrigin(int32_t canvasX, int32_t canvasY, int32_t canvasWidth, int32_t canvasHeight);
    int32_t OriginX() const { return originX_; }
    int32_t OriginY() const { return originY_; }
    void Invalidate() { full_ = true; }

    // Composites the changed canvas area (or everything after Invalidate); returns the view area
    // written, empty when nothing was.
    Rect Update(const Rect& changedCanvas, int32_t canvasWidth, int32_t canvasHeight);

    const uint8_t* Pixels() const { return pixels_.data(); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t StrideBytes() const { return width_ * 3; }

    void ViewToCanvas(double vx, double vy, double* cx, double* cy) const;
    void CanvasToView(double cx, double cy, double* vx, double* vy) const;

private:
    Rect RenderCanvasRect(Rect r, int32_t canvasWidth, int32_t canvasHeight);

    int32_t width_ = 0, height_ = 0;
    int zoomStep_ = kOneToOneStep;
    int32_t originX_ = 0, originY_ = 0;
    bool full_ = true;
    std::vector<uint8_t> pixels_; // blue, green, red: the engine's display order
};

} // namespace tavpaint
