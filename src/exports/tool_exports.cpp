// Tool settings.
#include "brush/brush_state.h"
#include "brush/tool.h"
#include "exports/guard.h"
#include "tavwork.h"

using namespace tav;

namespace {
// Changes the shared brush state that later painting reads, in two ways. Simple settings are
// stored straight into brushState through State, with no range check; the others go through a
// brush function that takes the raw arguments. TAV_SetTool gathers a whole tool into one
// ToolSettings and applies it under Guarded. The last two functions work on a caller's buffer
// instead.
brush::BrushState& State() noexcept
{
    return brush::brushState;
}
} // namespace

extern "C" {

void TAV_SetRandomSeed(int32_t seed)
{
    brush::SetRandomSeed(seed);
}
void TAV_SetColor(int32_t r, int32_t g, int32_t b)
{
    brush::SetColor(r, g, b);
}
void TAV_SetColor16(int32_t r, int32_t g, int32_t b)
{
    brush::SetColor16(r, g, b);
}

void TAV_SetColorBanks(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1, int32_t r2,
                       int32_t g2, int32_t b2, int32_t r3, int32_t g3, int32_t b3)
{
    // Each bank takes three consecutive entries, so bank n starts at index 3 * n: g2 is at 3 * 2 +
    // 1 = 7. The order must stay in step with what SetColorBanks reads.
    const int32_t values[12] = {r0, g0, b0, r1, g1, b1, r2, g2, b2, r3, g3, b3};
    brush::SetColorBanks(values);
}

void TAV_SetShapeBlur(int32_t blur)
{
    State().shapeBlur = blur;
}
void TAV_SetBlendStrength(int32_t strength)
{
    brush::SetBlendStrength(strength);
}
void TAV_SetBlendPrimaryColorStrength(int32_t strength)
{
    brush::SetBlendPrimaryColorStrength(strength);
}
void TAV_SetBlendRemix(int32_t flag)
{
    // Only the low byte is kept, so 1 stays 1 but 256 is stored as 0 and reads as off.
    State().blendRemix = static_cast<uint8_t>(flag);
}
void TAV_SetDensity(int32_t density)
{
    brush::SetDensity(density);
}
void TAV_SetAlpha(int32_t percent)
{
    brush::SetAlpha(percent);
}
void TAV_SetColorVary(int32_t vary)
{
    State().colorVary = vary;
}
void TAV_SetAlphaLocked(int32_t flag)
{
    // The flag is stored as given, not reduced to 0 or 1, so code that reads it should test for
    // nonzero rather than compare with 1.
    State().alphaLocked = flag;
}
void TAV_SetColorLocked(int32_t flag)
{
    State().colorLocked = flag;
}
void TAV_SetBlobLocked(int32_t flag)
{
    State().blobLocked = flag;
}
void TAV_SetAlphaLevel(int32_t level)
{
    State().alphaLevel = level;
}
void TAV_SetImageBrushMode(int32_t flag)
{
    State().imageBrushMode = flag;
}
void TAV_SetSolidBrushMode(int32_t flag)
{
    State().solidBrushMode = flag;
}
void TAV_SetRotateBrushMode(int32_t mode, int32_t degrees)
{
    brush::SetRotateBrushMode(mode, degrees);
}
void TAV_SetMixMode(int32_t mode, int32_t amount)
{
    brush::SetMixMode(mode, amount);
}
void TAV_DecDrawingLength(void)
{
    // The subtraction is done unsigned because signed overflow is undefined. 0 becomes -1, and the
    // lowest int32_t wraps to the highest; there is no stop at zero.
    State().drawingLength = static_cast<int32_t>(static_cast<uint32_t>(State().drawingLength) - 1u);
}
void TAV_TempDisableBlend(void)
{
    // Takes no argument and can only switch the flag on; calling it again changes nothing.
    State().tempDisableBlend = 1;
}
void TAV_SetMaskMakerOn(void)
{
    State().maskMakerOn = 1;
}
void TAV_SetEraseModeOn(void)
{
    State().eraseModeOn = 1;
}
void TAV_SetSize(int32_t size)
{
    brush::SetSize(size);
}
void TAV_SetScaleSize(int32_t count)
{
    brush::SetScaleSize(count);
}
void TAV_SetPixColorVary(int32_t vary)
{
    brush::SetPixColorVary(vary);
}
void TAV_SetPixLumVary(int32_t vary)
{
    brush::SetPixLumVary(vary);
}

void TAV_SetTool(float shapeIntensity, int32_t gritCellSize, int32_t gritCellThreshold,
                 int32_t gritPixelThreshold, int32_t softness, int32_t colorVary, int32_t gritLength,
                 int32_t blendStrength, int32_t blendPrimaryColorStrength, int32_t blendRemix,
                 int32_t toolByte11, int32_t invertShape, int32_t toolByte13, const char* gritSource,
                 const char* shapeName, int32_t shapeRotation)
{
    // The settings are built inside the lambda, so filling them runs under Guarded along with
    // SetTool itself. Assigning by field name keeps the sixteen arguments apart, since most are
    // int32_t and a positional mix-up would still compile.
    Guarded("SetTool", [&] {
        brush::ToolSettings tool;
        tool.shapeIntensity = shapeIntensity;
        tool.gritCellSize = gritCellSize;
        tool.gritCellThreshold = gritCellThreshold;
        tool.gritPixelThreshold = gritPixelThreshold;
        tool.softness = softness;
        tool.colorVary = colorVary;
        tool.gritLength = gritLength;
        tool.blendStrength = blendStrength;
        tool.blendPrimaryColorStrength = blendPrimaryColorStrength;
        tool.blendRemix = blendRemix;
        tool.byte11 = toolByte11;
        tool.invertShape = invertShape;
        tool.byte13 = toolByte13;
        tool.gritSource = gritSource;
        tool.shapeName = shapeName;
        tool.shapeRotation = shapeRotation;
        brush::SetTool(tool);
    });
}

void TAV_SetColorAlpha(int32_t r, int32_t g, int32_t b)
{
    brush::SetColorAlpha(r, g, b);
}

void TAV_SetColorAlphaRGBABuf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b)
{
    // The buffer goes on as an untyped pointer with its width and height but no pitch, so row
    // padding cannot be expressed.
    brush::SetColorAlphaRGBABuf(buffer, width, height, r, g, b);
}

void TAV_SetColorRGBABuf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b)
{
    brush::SetColorRGBABuf(buffer, width, height, r, g, b);
}

} // extern "C"
