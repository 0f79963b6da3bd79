/*
 * Resizes, seam-carves, re-pages, crops and rotates the picture by rebuilding its layers one at a
 * time at a new size. Each public function works out the target size and passes RebuildLayers a
 * lambda that turns one canvas-sized RGBA32 block into one block of the new size. RebuildLayers
 * owns both blocks and does the slot handling, so the lambdas never touch a layer. Nothing here
 * writes canvasWidth or canvasHeight: they describe the old size throughout, and the caller has to
 * change the canvas afterwards.
 */
#include "imaging/geometry.h"

#include <cstring>

#include "bindings/imaging_library.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "mask/mask.h"

namespace tav::imaging {

namespace {

using engine::canvasHeight;
using engine::canvasWidth;

// Reads each visited layer as RGBA32, transforms it into the new-size image and, when the transform
// succeeds, re-creates the slot at the new size and loads the result (alpha written: the lock is
// lifted meanwhile). transform(slot, work, result) returns false to leave the layer as it was.
template <class Transform>
void RebuildLayers(int32_t newWidth, int32_t newHeight, Transform&& transform)
{
    // Decision: a size no canvas can take (above kMaxCanvasSide, which the following NewSize would not
    // accept) changes nothing, rather than leaving layers that no longer fit the canvas.
    if (newWidth <= 0 || newHeight <= 0 || newWidth > engine::kMaxCanvasSide || newHeight > engine::kMaxCanvasSide ||
        canvasWidth <= 0 || canvasHeight <= 0)
        return;
    // One pair of blocks serves all layers, and both are allocated before the first slot is
    // touched, so running out of memory leaves the picture unchanged. The result block still holds
    // the previous layer's pixels when the next transform starts.
    Buffer<uint8_t> work, result;
    if (!work.Allocate(engine::CanvasPixels() * 4) ||
        !result.Allocate(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * 4))
        return;
    for (int32_t slot = 1; slot <= engine::topLayerIndex && slot < engine::kLayerSlots; ++slot) {
        engine::Layer* layer = engine::FilledSlot(slot);
        if (!layer || !engine::CoversCanvas(*layer))
            continue;
        engine::GetRGBA32Layer(work.data, canvasWidth * 4, slot);
        // The transform runs before the slot is deleted, so a failure costs nothing and the loop
        // goes on; some layers may then have the new size while others keep the old one.
        if (!transform(slot, work.data, result.data))
            continue;
        const uint8_t lockAlpha = layer->lockAlpha;
        layer->lockAlpha = 0;
        engine::DeleteLayer(slot);
        if (engine::CreateLayer(slot, newWidth, newHeight))
            engine::LoadRGBA32Layer(result.data, newWidth * 4, slot, 0, 0, newWidth, newHeight, 0);
        // Restored even when CreateLayer failed and nothing was loaded.
        layer->lockAlpha = lockAlpha;
    }
}

struct NamedFilter {
    const char* name;
    int32_t code; // filter code of IS3ResizeFilterImage, or one of the special operations below
};
// Negative, so they cannot collide with the library filter codes 0 to 13 in the same field.
constexpr int32_t kAreaAverage = -1, kNearest = -2, kBilinear = -3, kBicubic = -4;
constexpr NamedFilter kFilters[] = {
    {"Area Average", kAreaAverage}, {"Nearest Neighbor", kNearest}, {"Bilinear", kBilinear},
    {"Bicubic", kBicubic}, {"Box", 0}, {"Triangle", 1}, {"Hamming", 2}, {"Gaussian", 3}, {"Bell", 4},
    {"B-Spline", 5}, {"Cubic 1", 6}, {"Cubic 2", 7}, {"Lanczos3", 8}, {"Mitchell", 9}, {"Sinc", 10},
    {"Hermite", 11}, {"Hanning", 12}, {"Catrom", 13}};

} // namespace

void IPLResize(int32_t newWidth, int32_t newHeight, const char* filterName)
{
    if (!filterName)
        return;
    const NamedFilter* filter = nullptr;
    // The match is exact and case-sensitive; an unknown name leaves every layer as it was.
    for (const NamedFilter& f : kFilters)
        if (std::strcmp(f.name, filterName) == 0)
            filter = &f;
    if (!filter)
        return;
    const int32_t w = canvasWidth, h = canvasHeight;
    RebuildLayers(newWidth, newHeight, [&](int32_t, const uint8_t* work, uint8_t* result) {
        using namespace bindings;
        switch (filter->code) {
        case kAreaAverage:
            return IS3DecimateImage(work, w, h, w * 4, result, newWidth, newHeight, newWidth * 4, 4, 1) != 0;
        case kNearest:
            return IS3SimpleResampleImage(work, w, h, w * 4, result, newWidth, newHeight, newWidth * 4, 4) != 0;
        case kBilinear:
            return IS3ResizeImage(work, w, h, w * 4, result, newWidth, newHeight, newWidth * 4, 4, 0) != 0;
        case kBicubic:
            return IS3ResizeImageBicubic(work, w, h, w * 4, result, newWidth, newHeight, newWidth * 4, 4) != 0;
        default:
            return IS3ResizeFilterImage(work, w, h, w * 4, result, newWidth, newHeight, newWidth * 4, 4,
                                        filter->code) != 0;
        }
    });
}

void IPLSeamCarvingRGBA(int32_t newWidth, int32_t)
{
    // Seams change the width only: the height stays the canvas height.
    const int32_t w = canvasWidth, h = canvasHeight;
    // Without an active mask the carver gets a null pointer.
    const uint16_t* carvingMask = mask::maskActive ? mask::MaskIfPresent() : nullptr;
    RebuildLayers(newWidth, h, [&](int32_t, const uint8_t* work, uint8_t* result) {
        // The library takes the change in width, not the target: a canvas 800 wide going to 600
        // passes -200, and a wider target passes a positive count.
        return bindings::ISE40_SeamCarve(work, w, h, 4, w * 4, result, newWidth * 4, newWidth - w, 1000, 1,
                                         carvingMask) != 0;
    });
}

void IPLResizePage(int32_t newWidth, int32_t newHeight, const char* anchor)
{
    // Sizes RebuildLayers refuses are refused before the offsets, which they could overflow.
    if (!anchor || newWidth <= 0 || newHeight <= 0 || newWidth > engine::kMaxCanvasSide ||
        newHeight > engine::kMaxCanvasSide)
        return;
    const int32_t w = canvasWidth, h = canvasHeight;
    const auto is = [&](const char* a, const char* b, const char* c) {
        return std::strcmp(anchor, a) == 0 || std::strcmp(anchor, b) == 0 || std::strcmp(anchor, c) == 0;
    };
    // Offset of the old picture inside the new page. From width 100 to 160, "TC" gives 30, "TR" 60
    // and any other anchor 0; shrinking to 60 makes "TC" -20, which places the left edge outside
    // the page. Unknown anchors therefore act as top left.
    const int32_t dx = is("TC", "MC", "BC") ? (newWidth - w) / 2 : is("TR", "MR", "BR") ? newWidth - w : 0;
    const int32_t dy = is("ML", "MC", "MR") ? (newHeight - h) / 2 : is("BL", "BC", "BR") ? newHeight - h : 0;
    RebuildLayers(newWidth, newHeight, [&](int32_t slot, const uint8_t* work, uint8_t* result) {
        // The overlay covers only part of a larger page, so the rest must be set first: opaque
        // white for slot 1, fully transparent for the layers above.
        std::memset(result, slot == 1 ? 0xFF : 0x00, static_cast<size_t>(newWidth) * newHeight * 4);
        return bindings::IS40_OverlayImage(result, newWidth, newHeight, 4, newWidth * 4, work, w, h, w * 4, dx, dy,
                                           1.0) != 0;
    });
}

void IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Widened to 64 bits because extreme edges overflow 32: right 2147483647 with left -1 gives
    // 2147483648, which the size check then refuses.
    const int64_t newWidth = int64_t{right} - left, newHeight = int64_t{bottom} - top;
    if (newWidth <= 0 || newHeight <= 0 || newWidth > engine::kMaxCanvasSide || newHeight > engine::kMaxCanvasSide)
        return;
    const int32_t w = canvasWidth, h = canvasHeight;
    RebuildLayers(static_cast<int32_t>(newWidth), static_cast<int32_t>(newHeight),
                  [&](int32_t, const uint8_t* work, uint8_t* result) {
                      return bindings::IS3CropImage(work, w, h, 4, w * 4, left, top, right, bottom, result,
                                                    static_cast<int32_t>(newWidth) * 4) != 0;
                  });
}

void IPLRotate(bool left)
{
    const int32_t w = canvasWidth, h = canvasHeight;
    // A quarter turn swaps the sides: 640 x 480 becomes 480 x 640, so the result's row pitch is h
    // * 4, here 1920 bytes.
    RebuildLayers(h, w, [&](int32_t, const uint8_t* work, uint8_t* result) {
        return bindings::IS3QuickRotateImage(work, w, h, 4, w * 4, result, h * 4, left ? 2 : 0) != 0;
    });
}

} // namespace tav::imaging
