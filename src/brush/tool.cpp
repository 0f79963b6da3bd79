#include "brush/tool.h"

#include "bindings/imaging_library.h"
#include "brush/brush_state.h"
#include "brush/shape.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "platform/platform.h"

#include <cmath>
#include <cstring>

namespace tav::brush {

uint8_t* (*pictureFileReader)(const char* name, int32_t* width, int32_t* height) = nullptr;

namespace {

// Two's-complement wrap of a wider intermediate, as 32-bit integer arithmetic would store it.
constexpr int32_t Wrap32(int64_t value) noexcept
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Truncation toward zero, saturated to int32 (a real beyond the range would be undefined to convert).
int32_t TruncToInt32(double value) noexcept
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

constexpr uint16_t ByteTo16(int32_t value) noexcept
{
    return static_cast<uint16_t>((value & 0xFF) * 256);
}
static_assert(ByteTo16(300) == 0x2C00 && ByteTo16(255) == 0xFF00);

// Pattern arrays of 3 x brushAreaSize bytes for the per-pixel variations.
void BuildPixelPattern(PatternArray& array, int32_t modulus) noexcept
{
    const int64_t length = 3 * static_cast<int64_t>(engine::brushAreaSize);
    // Decision: without a brush area (or with one too large for a 32-bit length) there is nothing
    // to vary per pixel, so the array is left as it is.
    if (length < 1 || length > INT32_MAX)
        return;
    BuildPatternArray(array, modulus, static_cast<int32_t>(length));
}

} // namespace

void SetRandomSeed(int32_t seed) noexcept
{
    brushState.randomSeed = seed;
    randomState = static_cast<uint32_t>(seed);
}

void SetColor(int32_t r, int32_t g, int32_t b) noexcept
{
    brushState.brushColor[0] = ByteTo16(r);
    brushState.brushColor[1] = ByteTo16(g);
    brushState.brushColor[2] = ByteTo16(b);
    brushState.brushColor[3] = 65535;
}

void SetColor16(int32_t r, int32_t g, int32_t b) noexcept
{
    brushState.brushColor[0] = static_cast<uint16_t>(r);
    brushState.brushColor[1] = static_cast<uint16_t>(g);
    brushState.brushColor[2] = static_cast<uint16_t>(b);
    brushState.brushColor[3] = 65535;
}

void SetColorBanks(const int32_t values[12]) noexcept
{
    for (int32_t k = 0; k < 4; ++k) {
        brushState.colorBanks[k][0] = ByteTo16(values[3 * k]);
        brushState.colorBanks[k][1] = ByteTo16(values[3 * k + 1]);
        brushState.colorBanks[k][2] = ByteTo16(values[3 * k + 2]);
        brushState.colorBanks[k][3] = 65535;
    }
}

// The inverse keeps its previous value when the strength is 0 or less.
void SetBlendStrength(int32_t strength) noexcept
{
    brushState.blendStrength = strength;
    if (strength > 0)
        brushState.blendStrengthInverse = 256 - strength;
}

void SetBlendPrimaryColorStrength(int32_t strength) noexcept
{
    brushState.blendPrimaryColorStrength = strength;
    if (strength > 0)
        brushState.blendPrimaryInverse = 256 - strength;
}

void SetDensity(int32_t density) noexcept
{
    brushState.density = Wrap32(static_cast<int64_t>(density) - 1);
}

// alphaScale = trunc(percent x 1.28), the opacity on a 0 .. 128 scale.
void SetAlpha(int32_t percent) noexcept
{
    brushState.alphaPercent = percent;
    brushState.alphaScale = TruncToInt32(percent * 1.28);
}

// radians = degrees x (1 / 180) x 3.14159, rounded to float; sine and cosine of that float, rounded
// to float.
void SetRotateBrushMode(int32_t mode, int32_t degrees) noexcept
{
    brushState.rotateBrushMode = mode;
    brushState.rotateAngle = degrees;
    const float radians = static_cast<float>(degrees * (1.0 / 180.0) * 3.14159);
    brushState.rotateRadians = radians;
    brushState.rotateSine = static_cast<float>(std::sin(static_cast<double>(radians)));
    brushState.rotateCosine = static_cast<float>(std::cos(static_cast<double>(radians)));
}

// mixShift = trunc(16 x (amount - 127) / 127), integer division.
void SetMixMode(int32_t mode, int32_t amount) noexcept
{
    brushState.mixMode = mode;
    brushState.mixAmount = amount;
    brushState.mixInverse = Wrap32(256 - static_cast<int64_t>(amount));
    brushState.mixShift = static_cast<int32_t>(16 * (static_cast<int64_t>(amount) - 127) / 127);
}

// Decision: sizes above the 1000-entry scale table are stored as 1000, so the table always covers
// the dab; sizes of 0 or less are stored as given and fill no entry.
void SetSize(int32_t size) noexcept
{
    if (size > kScaleTableSize)
        size = kScaleTableSize;
    brushState.size = size;
    brushState.scaleCount = size;
    for (int32_t i = 0; i < size; ++i)
        brushState.scaleTable[i] = i;
}

// n is limited to 1 .. size and to 999; step = size / n rounded to float; the position p (double)
// starts at step / 2 and advances by that float step; entry i = trunc(p). Only the step is rounded to
// single precision: size 10, n 3 gives p = 1.67, 4.9999999, 8.33 and the table 1, 4, 8.
void SetScaleSize(int32_t count) noexcept
{
    const int32_t size = brushState.size;
    if (count < 1)
        count = 1;
    if (count > size)
        count = size;
    if (count > kScaleTableSize - 1)
        count = kScaleTableSize - 1;
    // Decision: a brush of size 0 or less leaves no count to scale to; the dab then covers nothing
    // and the table keeps its entries.
    if (count < 1) {
        brushState.scaleCount = 0;
        return;
    }
    brushState.scaleCount = count;
    const float step = static_cast<float>(static_cast<double>(size) / static_cast<double>(count));
    double position = static_cast<double>(step) / 2.0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t entry = static_cast<int32_t>(position);
        brushState.scaleTable[i] = entry < size ? entry : size - 1;
        position += step;
    }
}

void SetPixColorVary(int32_t vary) noexcept
{
    brushState.pixColorVary = vary;
    if (vary > 0)
        BuildPixelPattern(pixColorPattern, 1000);
}

void SetPixLumVary(int32_t vary) noexcept
{
    brushState.pixLumVary = vary;
    if (vary > 0)
        BuildPixelPattern(pixLumPattern, 256);
}

// Steps in order: seed the generator, store the tool, pattern grit, file grit (overwriting the
// pattern grit), the brush shape, the blend inverses, then clear the one-dab flags.
void SetTool(const ToolSettings& tool)
{
    BrushState& s = brushState;
    randomState = static_cast<uint32_t>(s.randomSeed);
    s.shapeIntensity = tool.shapeIntensity;
    s.gritCellSize = tool.gritCellSize;
    s.gritCellThreshold = tool.gritCellThreshold;
    s.gritPixelThreshold = tool.gritPixelThreshold;
    s.softness = static_cast<uint8_t>(tool.softness);
    s.colorVary = tool.colorVary;
    s.gritLength = tool.gritLength;
    s.blendStrength = tool.blendStrength;
    s.blendPrimaryColorStrength = tool.blendPrimaryColorStrength;
    s.blendRemix = static_cast<uint8_t>(tool.blendRemix);
    s.toolByte11 = static_cast<uint8_t>(tool.byte11);
    s.invertShape = static_cast<uint8_t>(tool.invertShape);
    s.toolByte13 = static_cast<uint8_t>(tool.byte13);
    s.toolShapeRotation = tool.shapeRotation;
    s.mixMode = 32;

    if (s.gritCellSize != 0)
        BuildPatternGrit();
    if (tool.gritSource && std::strlen(tool.gritSource) > 1)
        BuildFileGrit(tool.gritSource);

    SetBrushShape(tool.shapeName, tool.shapeRotation);

    if (s.blendStrength > 0)
        s.blendStrengthInverse = 256 - s.blendStrength;
    if (s.blendPrimaryColorStrength > 0)
        s.blendPrimaryInverse = 256 - s.blendPrimaryColorStrength;
    s.tempDisableBlend = 0;
    s.maskMakerOn = 0;
    s.eraseModeOn = 0;
}

uint8_t* ReadPictureFile(const char* name, int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    if (!name)
        return nullptr;
    if (pictureFileReader)
        return pictureFileReader(name, width, height);
    bindings::IS3Source* source = bindings::IS3OpenFileSource(name);
    if (!source)
        return nullptr;
    uint8_t* pixels = bindings::IS3ReadImageToRGBA(source, width, height);
    bindings::IS3CloseSource(source);
    if (pixels && (*width <= 0 || *height <= 0)) {
        platform::GlobalFree(pixels);
        return nullptr;
    }
    return pixels;
}

// Decision: the colour arguments use their low bytes (8-bit colours) and become 16-bit as x 257.
// The layer is addressed as a canvas-sized plane, so a layer that does not cover the canvas is skipped.
void SetColorAlpha(int32_t r, int32_t g, int32_t b) noexcept
{
    engine::Layer* layer = engine::CurrentWithPixels();
    if (!layer || !engine::CoversCanvas(*layer))
        return;
    const uint16_t red = static_cast<uint16_t>((r & 0xFF) * 257);
    const uint16_t green = static_cast<uint16_t>((g & 0xFF) * 257);
    const uint16_t blue = static_cast<uint16_t>((b & 0xFF) * 257);
    for (int32_t y = 0; y < engine::canvasHeight; ++y) {
        uint16_t* p = layer->pixels + static_cast<size_t>(y) * static_cast<size_t>(engine::rowStride);
        for (int32_t x = 0; x < engine::canvasWidth; ++x, p += 4) {
            if (p[3] < 256) {
                p[0] = red;
                p[1] = green;
                p[2] = blue;
                p[3] = 0;
            }
        }
    }
}

namespace {

template <bool OnlyTransparent>
void FillColourBytes(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b) noexcept
{
    if (!buffer || width <= 0 || height <= 0)
        return;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        if (OnlyTransparent && p[3] != 0)
            continue;
        p[0] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(b);
    }
}

} // namespace

void SetColorAlphaRGBABuf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g,
                          int32_t b) noexcept
{
    FillColourBytes<true>(buffer, width, height, r, g, b);
}

void SetColorRGBABuf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b) noexcept
{
    FillColourBytes<false>(buffer, width, height, r, g, b);
}

} // namespace tav::brush
