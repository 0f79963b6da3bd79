// The pan, the push warp, the bump displacement and the blur of a host RGB24 buffer.
#include <climits>
#include <cstring>

#include "bindings/imaging_library.h"
#include "bindings/pattern_library.h"
#include "brush/texture.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "imaging/drawing.h"
#include "imaging/drawing_internal.h"
#include "imaging/ipl_buffers.h"

namespace tav::imaging {

void IPLPan(int32_t dx, int32_t dy, int32_t edgeMode, int32_t red, int32_t green, int32_t blue, int32_t alpha,
            int32_t useSelection)
{
    uint8_t* src = CanvasSized(IPLSrcBuffer32, 4);
    uint8_t* dst = CanvasSized(IPLDstBuffer32, 4);
    if (!src || !dst)
        return;
    const int32_t w = engine::canvasWidth, h = engine::canvasHeight;
    if (edgeMode != 0) {
        bindings::warp::ISE3ClearAllTransforms();
        if (!bindings::warp::ISE3AddOffsetTransform(w, h, dx, dy, edgeMode))
            return;
        // Uncovered areas take the colour.
        if (!bindings::warp::ISE3TransformProcess(src, w, h, w * 4, dst, w * 4, 4, 0,
                                            drawing::PackRGBA(red, green, blue, alpha)))
            return;
    } else {
        // The source placed at (dx, dy) over transparency.
        std::memset(dst, 0, engine::CanvasPixels() * 4);
        if (!bindings::IS3OverlayImage(dst, w, h, 4, w * 4, src, w, h, w * 4, dx, dy, 1.0, 0))
            return;
    }
    drawing::MergeIntoCurrentLayer(dst, 255, (useSelection & 0xFF) != 0);
}

void WarpPointToPoint(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
{
    uint8_t* src = CanvasSized(IPLSrcBuffer32, 4);
    uint8_t* dst = CanvasSized(IPLDstBuffer32, 4);
    if (!src || !dst)
        return;
    const int32_t w = engine::canvasWidth, h = engine::canvasHeight;
    // Premultiplied, so that the interpolation does not drag hidden colour out of transparent pixels.
    brush::AdjustRGBA32PreFilter(src, w, h);
    if (!bindings::ISE3PushImage(src, w, h, 4, w * 4, dst, {fromX, fromY}, {toX, toY}, 0))
        return;
    brush::AdjustRGBA32PostFilter(dst, w, h);
    drawing::LoadIntoCurrentLayer(dst);
}

void IPLDisplacementBump(const char* scriptName, double amount, int32_t backgroundColor)
{
    const int32_t w = engine::canvasWidth, h = engine::canvasHeight;
    const size_t pixels = engine::CanvasPixels();
    // The three blocks are owned here and freed on every way out, a fault included.
    Buffer<uint8_t> bump, picture, plane;
    bump.AllocateOrThrow(pixels * 4);

    // The script's picture, tiled over the bump image from the top-left corner.
    bool haveBump = false;
    if (bindings::VRN_Initialize()) {
        if (scriptName && bindings::VRN_LoadScriptFromFile(scriptName)) {
            bindings::VRN_InitBuffers();
            int32_t header[bindings::kVrnHeaderValues] = {};
            bindings::VRN_ReadScriptHeaderFromFile(scriptName, header);
            const int32_t pw = header[4], ph = header[5];
            // Decision: a picture that cannot run (no size, or the script fails) is treated as one that
            // cannot be allocated: the layer stays as it is.
            // A row of the picture must fit the library's 32-bit row stride.
            if (pw > 0 && ph > 0 && int64_t{pw} * 4 <= INT32_MAX && picture.Allocate(size_t(pw) * size_t(ph) * 4) &&
                bindings::VRN_ExecuteScript(picture.data)) {
                bindings::IS3RGBAToBGRA(picture.data, pw, ph, pw * 4);
                for (int64_t y = 0; y < h; y += ph)
                    for (int64_t x = 0; x < w; x += pw)
                        bindings::IS3OverlayImage(bump.data, w, h, 4, w * 4, picture.data, pw, ph, pw * 4,
                                                  static_cast<int32_t>(x), static_cast<int32_t>(y), 1.0, 0);
                FillBufferAlpha(bump.data, w, h, 255);
                haveBump = true;
            }
        }
        bindings::VRN_Finish();
    }
    if (!haveBump)
        return;

    uint8_t* src = CanvasSized(IPLSrcBuffer32, 4);
    uint8_t* dst = CanvasSized(IPLDstBuffer32, 4);
    if (!plane.Allocate(pixels) || !src || !dst)
        return;
    // The amount is rounded to single precision on its way to the transform.
    const double displacement = static_cast<float>(amount);
    if (bindings::IS3ImageToGrayScale8Bit(bump.data, w, h, 4, w * 4, plane.data, w) &&
        bindings::warp::ISE3ClearAllTransforms() &&
        bindings::warp::ISE3BumpMapDisplacementTransform(w, h, displacement, plane.data, w, h) &&
        bindings::warp::ISE3TransformProcess(src, w, h, w * 4, dst, w * 4, 4, 1, static_cast<uint32_t>(backgroundColor))) {
        brush::AdjustRGBA32PostFilter(dst, w, h);
        drawing::LoadIntoCurrentLayer(dst);
    }
    // The chain points at the plane, which is freed now.
    bindings::warp::ISE3ClearAllTransforms();
}

void BlurMoreBufferRGB24(uint8_t* buffer, int32_t width, int32_t height, int32_t radiusValue, int32_t amountPercent)
{
    // Decision: sizes whose row does not fit the library's 32-bit row stride are refused like a null buffer.
    if (!buffer || width <= 0 || height <= 0 || int64_t{width} * 3 > INT32_MAX)
        return;
    const size_t bytes = size_t(width) * size_t(height) * 3;
    Buffer<uint8_t> scratch;
    scratch.AllocateOrThrow(bytes);
    const double amount = static_cast<float>(amountPercent * 0.01);
    if (bindings::ISE3BlurImage(buffer, width, height, scratch.data, 3, width * 3, width * 3, radiusValue / 5, amount,
                                15))
        std::memcpy(buffer, scratch.data, bytes);
}

} // namespace tav::imaging
