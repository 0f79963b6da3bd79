#include "brush/shape.h"

#include "bindings/imaging_library.h"
#include "bindings/pattern_library.h"
#include "brush/brush_state.h"
#include "brush/tool.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "imaging/filters.h"
#include "platform/platform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tav::brush {

namespace {

constexpr int32_t kMaxPictureSide = 1 << 16;

// Which sources and steps an export uses.
struct ShapeSources {
    bool scripts; // try the name as a procedural script before the image file
    bool blur;    // apply shapeBlur through "Value Blur"
};

int32_t BrushArea() noexcept
{
    return engine::brushAreaSize > 0 ? engine::brushAreaSize : 0;
}

bool DabShapeAllocated() noexcept
{
    const size_t area = static_cast<size_t>(BrushArea());
    return dabShape && dabShape.count >= area * area;
}

// Decision: a product above 65535 (shapeIntensity above 1) is stored as 65535, and a negative or
// undefined one as 0, since a shape value is a 16-bit coverage.
uint16_t ShapeValue(double value) noexcept
{
    if (!(value > 0.0))
        return 0;
    if (value >= 65535.0)
        return 65535;
    return static_cast<uint16_t>(value);
}

void DropCachedPicture() noexcept
{
    shapeImage.pixels.Reset();
    shapeImage.width = shapeImage.height = 0;
    shapeImage.name[0] = '\0';
}

bool CacheHolds(const char* name, int32_t param) noexcept
{
    return shapeImage.pixels && shapeImage.width > 0 && shapeImage.height > 0 &&
           std::strcmp(shapeImage.name, name) == 0 && shapeImage.param == param;
}

// Decision: a name too long for the 1024-byte cache name is loaded but remembered as empty, so it
// never matches and is reloaded on every call.
void RememberName(const char* name) noexcept
{
    const size_t length = std::strlen(name);
    if (length < static_cast<size_t>(kShapeImageNameBytes))
        std::memcpy(shapeImage.name, name, length + 1);
    else
        shapeImage.name[0] = '\0';
}

bool ValidPictureSize(int32_t w, int32_t h) noexcept
{
    return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide;
}

// Script branch: header size, run into the cached picture, blue/red swapped to RGBA.
void LoadScriptPicture(const char* name) noexcept
{
    bindings::VRN_InitBuffers();
    int32_t header[bindings::kVrnHeaderValues] = {};
    bindings::VRN_ReadScriptHeaderFromFile(name, header);
    const int32_t w = header[4], h = header[5];
    if (!ValidPictureSize(w, h) ||
        !shapeImage.pixels.Allocate(static_cast<size_t>(w) * static_cast<size_t>(h) * 4))
        return;
    std::memset(shapeImage.pixels.data, 0, shapeImage.pixels.Bytes());
    // Decision: a script that fails to run leaves no picture (rather than an empty one).
    if (!bindings::VRN_ExecuteScript(shapeImage.pixels.data)) {
        DropCachedPicture();
        return;
    }
    bindings::IS3RGBAToBGRA(shapeImage.pixels.data, w, h, w * 4);
    shapeImage.width = w;
    shapeImage.height = h;
    RememberName(name);
}

void LoadImagePicture(const char* name) noexcept
{
    int32_t w = 0, h = 0;
    uint8_t* image = ReadPictureFile(name, &w, &h);
    if (!image)
        return;
    if (ValidPictureSize(w, h) &&
        shapeImage.pixels.Allocate(static_cast<size_t>(w) * static_cast<size_t>(h) * 4)) {
        std::memcpy(shapeImage.pixels.data, image, shapeImage.pixels.Bytes());
        shapeImage.width = w;
        shapeImage.height = h;
        RememberName(name);
    }
    platform::GlobalFree(image);
}

// Rotation by param degrees through effect 51 (value 4 is always 100), in place.
void RotateCachedPicture(int32_t param) noexcept
{
    if (bindings::VRN_Initialize()) {
        if (bindings::VRN_AddEffect(bindings::kVrnRotateEffect, 1)) {
            bindings::VRN_SetEffectValue(0, 3, param);
            bindings::VRN_SetEffectValue(0, 4, 100);
            bindings::VRN_ExecuteScriptOnImage(shapeImage.pixels.data, shapeImage.width, shapeImage.height);
        }
        bindings::VRN_Finish();
    }
    shapeImage.param = param;
}

// The cached picture for (name, param), loading and rotating it when the cache holds another.
bool PreparePicture(const char* name, int32_t param, ShapeSources sources) noexcept
{
    if (CacheHolds(name, param))
        return true;
    DropCachedPicture();
    bool scriptLoaded = false;
    if (sources.scripts && bindings::VRN_Initialize()) {
        if (bindings::VRN_LoadScriptFromFile(name)) {
            scriptLoaded = true;
            LoadScriptPicture(name);
        }
        bindings::VRN_Finish();
    }
    if (!scriptLoaded)
        LoadImagePicture(name);
    if (!shapeImage.pixels)
        return false;
    RotateCachedPicture(param);
    return true;
}

// Picture to shape: optional blur, scaling to size x size (enlarging resize when size is at least
// the picture's width, else area-averaging decimation), grey, then
//   shape[i][j] = trunc(grey x 256 x shapeIntensity)   (the product in double, exact for a 16-bit
// integer times a float: grey 5 with intensity 0.35f gives trunc(447.99999) = 447, where a product
// rounded to float would give 448).
bool BuildPictureShape(ShapeSources sources) noexcept
{
    const int32_t side = ShapeSide();
    const int32_t w = shapeImage.width, h = shapeImage.height;
    const size_t sidePixels = static_cast<size_t>(side) * static_cast<size_t>(side);
    Buffer<uint8_t> work, grey;
    if (!work.Allocate(sidePixels * 4) || !grey.Allocate(sidePixels))
        return false;
    const uint8_t* source = shapeImage.pixels.data;
    Buffer<uint8_t> blurred;
    if (sources.blur && brushState.shapeBlur >= 1) {
        if (!blurred.Allocate(shapeImage.pixels.Bytes()))
            return false;
        std::memcpy(blurred.data, shapeImage.pixels.data, shapeImage.pixels.Bytes());
        // Amounts are thousandths: P1 = 0, P2 = (100 - shapeBlur) x 10 / 1000 = 1 - shapeBlur / 100.
        const int32_t secondAmount =
            static_cast<int32_t>((100 - static_cast<int64_t>(brushState.shapeBlur)) * 10);
        imaging::ApplyNamedFilterTo(shapeImage.pixels.data, blurred.data, w, h, "Value Blur", 1, 0,
                                    secondAmount, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        source = blurred.data;
    }
    const int32_t scaled =
        side >= w ? bindings::IS3ResizeImage(source, w, h, w * 4, work.data, side, side, side * 4, 4, 0)
                  : bindings::IS3DecimateImage(source, w, h, w * 4, work.data, side, side, side * 4, 4, 1);
    if (!scaled || !bindings::IS3ImageToGrayScale8Bit(work.data, side, side, 4, side * 4, grey.data, side)) {
        brushState.drawingLength = brushState.gritLength;
        return false;
    }
    const size_t area = static_cast<size_t>(BrushArea());
    const float intensity = brushState.shapeIntensity;
    for (int32_t i = 0; i < side; ++i) {
        uint16_t* out = dabShape.data + static_cast<size_t>(i) * area;
        const uint8_t* in = grey.data + static_cast<size_t>(i) * static_cast<size_t>(side);
        for (int32_t j = 0; j < side; ++j)
            out[j] = ShapeValue(static_cast<double>(in[j] * 256) * static_cast<double>(intensity));
    }
    brushState.drawingLength = brushState.gritLength;
    return true;
}

void BuildShape(const char* name, int32_t param, ShapeSources sources)
{
    // Decision: without a canvas there is no dab shape to build, and nothing is loaded.
    if (!DabShapeAllocated())
        return;
    const size_t area = static_cast<size_t>(BrushArea());
    std::memset(dabShape.data, 0, area * area * sizeof(uint16_t));
    if (name && std::strlen(name) > 1 && PreparePicture(name, param, sources) && BuildPictureShape(sources))
        return;
    BuildRoundShape();
}

} // namespace

// c = size / 2 (integer), R = size x 0.5, D = R x softness / 255 (feathered band), E = R - D (hard core).
// For each pixel, r = trunc(distance to (c, c)); r > R stays 0; else K = 65535, or in the band
// (softness non-zero and r > E) K = (D - (r - E)) / D x 65535 clamped to 0 .. 65535; invertShape
// gives K = |trunc(K - 65535)|; the value is trunc(K x shapeIntensity).
void BuildRoundShape() noexcept
{
    if (!DabShapeAllocated())
        return;
    const int32_t side = ShapeSide();
    const size_t area = static_cast<size_t>(BrushArea());
    const int32_t c = side / 2;
    const double radius = side * 0.5;
    const uint8_t softness = brushState.softness;
    const double band = radius * softness / 255;
    const double core = radius - band;
    const bool invert = brushState.invertShape != 0;
    const float intensity = brushState.shapeIntensity;
    for (int32_t i = 0; i < side; ++i) {
        uint16_t* out = dabShape.data + static_cast<size_t>(i) * area;
        for (int32_t j = 0; j < side; ++j) {
            const int32_t dx = j - c, dy = i - c;
            const int32_t r = static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
            if (r > radius) {
                out[j] = 0;
                continue;
            }
            double k = 65535.0;
            if (softness != 0 && r > core) {
                k = (band - (r - core)) / band * 65535.0;
                k = k < 0.0 ? 0.0 : (k > 65535.0 ? 65535.0 : k);
            }
            if (invert)
                k = std::abs(static_cast<int32_t>(k - 65535.0));
            out[j] = ShapeValue(k * intensity);
        }
    }
}

void SetBrushShape(const char* name, int32_t param)
{
    BuildShape(name, param, ShapeSources{true, true});
}

void SetBrushShapeOriginal(const char* name, int32_t param)
{
    BuildShape(name, param, ShapeSources{false, false});
}

} // namespace tav::brush
