// Grit: the 20 variants of broken coverage a dab samples, from the pattern arrays or from a picture.
#include "bindings/imaging_library.h"
#include "bindings/pattern_library.h"
#include "brush/brush_state.h"
#include "brush/tool.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "platform/platform.h"

#include <cstring>

namespace tav::brush {

namespace {

constexpr int32_t kGritEdge = 25;        // the grit plane reaches 25 pixels beyond the shape
constexpr int32_t kScriptTileSide = 600; // script pictures are tiled over a 600 x 600 grey tile
constexpr int32_t kMaxScriptSide = 1 << 16;

int32_t BrushArea() noexcept
{
    return engine::brushAreaSize > 0 ? engine::brushAreaSize : 0;
}

// Each variant holds (brushAreaSize + 25)^2 bytes, addressed with row stride brushAreaSize.
size_t VariantBytes() noexcept
{
    const size_t side = static_cast<size_t>(BrushArea()) + kGritEdge;
    return side * side;
}

bool VariantsAllocated() noexcept
{
    const size_t bytes = VariantBytes();
    for (const auto& variant : gritVariants)
        if (!variant || variant.count < bytes)
            return false;
    return true;
}

// Makes variant v current (no offset) and fills it with 255, "nothing stamped".
uint8_t* StartVariant(int32_t v) noexcept
{
    uint8_t* plane = gritVariants[v].data;
    brushState.currentGrit = plane;
    std::memset(plane, 255, VariantBytes());
    return plane;
}

// Reads bytes of a pattern array in order from a start position, wrapping at its end.
// Decision: reads that would pass the end of an array continue at its start, and a start position
// below 0 (a cell size above half the array) wraps the same way.
struct PatternReader {
    const uint8_t* data;
    int64_t length;
    int64_t position;

    PatternReader(const PatternArray& array, int64_t start) noexcept
        : data(array.data.data), length(array.length), position(start % array.length)
    {
        if (position < 0)
            position += length;
    }
    uint8_t Next() noexcept
    {
        const uint8_t value = data[position];
        if (++position == length)
            position = 0;
        return value;
    }
};

} // namespace

// For each variant, for each cell row y = 0, b, 2b, ... below N = size + 25: the row's read
// positions are draw x trunc((L - 2b) / 32767) in the test pattern and draw x trunc((L - b) / 32767)
// in the value pattern (L = the test pattern's length, integer division, test draw first). Each cell
// reads a test byte; below the cell threshold it reads a value byte and then one test byte per
// pixel of the cell inside N x N (row order); a test byte below the pixel threshold stamps the value.
void BuildPatternGrit() noexcept
{
    const int32_t b = brushState.gritCellSize;
    // Decision: a negative cell size would step the cell loops backwards forever; it builds no grit.
    if (b <= 0 || !VariantsAllocated())
        return;
    const PatternArray& test = gritTestPattern;
    const PatternArray& value = gritValuePattern;
    // Decision: without both pattern arrays there is nothing to stamp from; the variants stay.
    if (!test.data || !value.data || test.length < 1 || value.length < 1 ||
        test.data.count < static_cast<size_t>(test.length) ||
        value.data.count < static_cast<size_t>(value.length))
        return;
    const int64_t area = BrushArea();
    const int64_t edge = ShapeSide() + kGritEdge;
    const int64_t cell = b;
    const int64_t testStep = (static_cast<int64_t>(test.length) - 2 * cell) / 32767;
    const int64_t valueStep = (static_cast<int64_t>(test.length) - cell) / 32767;
    const int32_t cellThreshold = brushState.gritCellThreshold;
    const int32_t pixelThreshold = brushState.gritPixelThreshold;
    for (int32_t v = 0; v < kGritVariants; ++v) {
        uint8_t* plane = StartVariant(v);
        for (int64_t y = 0; y < edge; y += cell) {
            const int64_t testStart = NextRandom() * testStep;
            const int64_t valueStart = NextRandom() * valueStep;
            PatternReader tests(test, testStart);
            PatternReader values(value, valueStart);
            const int64_t rows = edge - y < cell ? edge - y : cell;
            for (int64_t x = 0; x < edge; x += cell) {
                if (tests.Next() >= cellThreshold)
                    continue;
                const uint8_t stamp = values.Next();
                const int64_t columns = edge - x < cell ? edge - x : cell;
                for (int64_t i = 0; i < rows; ++i) {
                    uint8_t* out = plane + (y + i) * area + x;
                    for (int64_t j = 0; j < columns; ++j)
                        if (tests.Next() < pixelThreshold)
                            out[j] = stamp;
                }
            }
        }
    }
    brushState.drawingLength = brushState.gritLength;
}

// rx = draw mod (W - size - 25), ry = draw mod (H - size - 25), in that order, for each variant;
// the N x N window at (rx, ry) lands at the variant's (0, 0) with row stride brushAreaSize.
bool CutGritVariants(const uint8_t* grey, int32_t width, int32_t height) noexcept
{
    const int32_t edge = ShapeSide() + kGritEdge;
    // Decision: the window needs a picture larger than size + 25 both ways (a zero or negative
    // modulus otherwise); a smaller picture is refused and the variants stay as they were.
    if (!grey || width <= edge || height <= edge || !VariantsAllocated())
        return false;
    const size_t area = static_cast<size_t>(BrushArea());
    const uint32_t spanX = static_cast<uint32_t>(width - edge);
    const uint32_t spanY = static_cast<uint32_t>(height - edge);
    for (int32_t v = 0; v < kGritVariants; ++v) {
        uint8_t* plane = StartVariant(v);
        const uint32_t rx = static_cast<uint32_t>(NextRandom()) % spanX;
        const uint32_t ry = static_cast<uint32_t>(NextRandom()) % spanY;
        // Rows overlap in the variant (stride brushAreaSize, N bytes a row): later rows win.
        for (int32_t r = 0; r < edge; ++r)
            std::memcpy(
                plane + static_cast<size_t>(r) * area,
                grey + (static_cast<size_t>(ry) + static_cast<size_t>(r)) * static_cast<size_t>(width) + rx,
                static_cast<size_t>(edge));
    }
    brushState.drawingLength = brushState.gritLength;
    return true;
}

namespace {

// The script's picture, swapped to RGBA, tiled from (0, 0) over a 600 x 600 tile, in grey.
bool CutFromScript(const char* gritSource) noexcept
{
    bindings::VRN_InitBuffers();
    int32_t header[bindings::kVrnHeaderValues] = {};
    bindings::VRN_ReadScriptHeaderFromFile(gritSource, header);
    const int32_t w = header[4], h = header[5];
    // Decision: a script picture without a positive size (or of more than 65536 pixels a side)
    // has nothing to tile; the variants stay.
    if (w <= 0 || h <= 0 || w > kMaxScriptSide || h > kMaxScriptSide)
        return false;
    constexpr size_t kTileBytes = size_t{kScriptTileSide} * kScriptTileSide * 4;
    Buffer<uint8_t> picture, tile, grey;
    if (!picture.Allocate(static_cast<size_t>(w) * static_cast<size_t>(h) * 4) ||
        !tile.Allocate(kTileBytes) || !grey.Allocate(size_t{kScriptTileSide} * kScriptTileSide))
        return false;
    std::memset(picture.data, 0, picture.Bytes());
    std::memset(tile.data, 0, kTileBytes);
    if (!bindings::VRN_ExecuteScript(picture.data))
        return false;
    bindings::IS3RGBAToBGRA(picture.data, w, h, w * 4);
    for (int32_t y = 0; y < kScriptTileSide; y += h)
        for (int32_t x = 0; x < kScriptTileSide; x += w)
            bindings::IS3OverlayImage(tile.data, kScriptTileSide, kScriptTileSide, 4, kScriptTileSide * 4,
                                      picture.data, w, h, w * 4, x, y, 1.0, 0);
    if (!bindings::IS3ImageToGrayScale8Bit(tile.data, kScriptTileSide, kScriptTileSide, 4,
                                           kScriptTileSide * 4, grey.data, kScriptTileSide))
        return false;
    return CutGritVariants(grey.data, kScriptTileSide, kScriptTileSide);
}

bool CutFromImageFile(const char* gritSource) noexcept
{
    int32_t w = 0, h = 0;
    uint8_t* image = ReadPictureFile(gritSource, &w, &h);
    if (!image)
        return false;
    Buffer<uint8_t> copy, grey;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (!copy.Allocate(pixels * 4) || !grey.Allocate(pixels)) {
        platform::GlobalFree(image);
        return false;
    }
    std::memcpy(copy.data, image, pixels * 4);
    const int32_t converted = bindings::IS3ImageToGrayScale8Bit(copy.data, w, h, 4, w * 4, grey.data, w);
    platform::GlobalFree(image);
    return converted && CutGritVariants(grey.data, w, h);
}

} // namespace

// A loadable script wins over an image file of the same name, even when a later step fails.
bool BuildFileGrit(const char* gritSource) noexcept
{
    if (!gritSource)
        return false;
    bool scriptLoaded = false;
    bool built = false;
    if (bindings::VRN_Initialize()) {
        if (bindings::VRN_LoadScriptFromFile(gritSource)) {
            scriptLoaded = true;
            built = CutFromScript(gritSource);
        }
        bindings::VRN_Finish();
    }
    if (!scriptLoaded)
        built = CutFromImageFile(gritSource);
    return built;
}

} // namespace tav::brush
