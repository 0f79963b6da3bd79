// The photo pop: sharpening, hyper contrast and saturation in one call.
#include "bindings/imaging_library.h"
#include "engine/canvas.h"
#include "engine/pixels.h"
#include "imaging/drawing.h"
#include "imaging/drawing_internal.h"
#include "imaging/filters.h"
#include "imaging/ipl_buffers.h"

namespace tav::imaging {

namespace {

struct FreeRGB24OnExit {
    FreeRGB24OnExit() = default;
    FreeRGB24OnExit(const FreeRGB24OnExit&) = delete;
    FreeRGB24OnExit& operator=(const FreeRGB24OnExit&) = delete;
    ~FreeRGB24OnExit()
    {
        FreeSrcBuffer24();
        FreeDstBuffer24();
    }
};

// "Hyper Contrast" with a1 = level, every other argument 0, loaded from dst; then the source is
// refreshed so that the next step starts from the result.
void HyperContrast(int32_t level, const uint8_t* dst)
{
    if (ApplyNamedFilter("Hyper Contrast", 0, level, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))
        drawing::LoadIntoCurrentLayer(dst);
    UpdateSrcBuffer32();
}

} // namespace

int32_t IPLPhotoPop(int32_t strength, double saturationAmount, int32_t extraContrast)
{
    // Decision: without a current layer every step would read an unfilled buffer; nothing happens.
    if (!drawing::CanvasLayer())
        return 0;
    const int32_t w = engine::canvasWidth, h = engine::canvasHeight;
    {
        FreeRGB24OnExit freeRGB24;
        AllocSrcBuffer24();
        AllocDstBuffer24();
        if (bindings::IS3SharpenImage(IPLSrcBuffer24.data, w, h, 3, w * 3, IPLDstBuffer24.data, w * 3, 5, 7))
            engine::LoadRGB24(IPLDstBuffer24.data, w * 3, 1);
    }
    UpdateSrcBuffer32();
    uint8_t* src = CanvasSized(IPLSrcBuffer32, 4);
    uint8_t* dst = CanvasSized(IPLDstBuffer32, 4);
    if (!src || !dst)
        return 0;
    if ((extraContrast & 0xFF) == 1)
        HyperContrast(1, dst);
    HyperContrast(strength, dst);
    engine::GetRGBA32Layer(src, w * 4, engine::currentLayerIndex);
    if (!bindings::IS3ModifyImageSaturation(src, w, h, 4, w * 4, PhotoPopSaturation(saturationAmount)))
        return 0;
    return drawing::LoadIntoCurrentLayer(src);
}

} // namespace tav::imaging
