// Tool settings: the setters of the brush state, TAV_SetTool with its grit, and the RGBA colour
// utilities.
#pragma once

#include <cstdint>

namespace tav::brush {

// Setters (stored values exactly as the exports receive them unless noted).
void SetRandomSeed(int32_t seed) noexcept;
void SetColor(int32_t r, int32_t g, int32_t b) noexcept;   // low bytes x 256, alpha 65535
void SetColor16(int32_t r, int32_t g, int32_t b) noexcept; // 16-bit values, alpha 65535
void SetColorBanks(const int32_t values[12]) noexcept;     // bank k = values[3k..3k+2] low bytes x 256
void SetBlendStrength(int32_t strength) noexcept;
void SetBlendPrimaryColorStrength(int32_t strength) noexcept;
void SetDensity(int32_t density) noexcept;
void SetAlpha(int32_t percent) noexcept;
void SetRotateBrushMode(int32_t mode, int32_t degrees) noexcept;
void SetMixMode(int32_t mode, int32_t amount) noexcept;
void SetSize(int32_t size) noexcept;
void SetScaleSize(int32_t count) noexcept;
void SetPixColorVary(int32_t vary) noexcept;
void SetPixLumVary(int32_t vary) noexcept;

// Everything TAV_SetTool receives, in argument order.
struct ToolSettings {
    float shapeIntensity = 0.0f;
    int32_t gritCellSize = 0;
    int32_t gritCellThreshold = 0;
    int32_t gritPixelThreshold = 0;
    int32_t softness = 0;
    int32_t colorVary = 0;
    int32_t gritLength = 0;
    int32_t blendStrength = 0;
    int32_t blendPrimaryColorStrength = 0;
    int32_t blendRemix = 0;
    int32_t byte11 = 0;
    int32_t invertShape = 0;
    int32_t byte13 = 0;
    const char* gritSource = nullptr;
    const char* shapeName = nullptr;
    int32_t shapeRotation = 0;
};
void SetTool(const ToolSettings& tool);

// Grit builders used by SetTool. Each leaves the variants untouched when the brush area is not
// allocated.
void BuildPatternGrit() noexcept;
// Builds the variants from a script picture or an image file; false (nothing changed) when the
// name is neither a loadable script nor a readable image large enough for the grit window.
bool BuildFileGrit(const char* gritSource) noexcept;
// Cuts the 20 variants as (size + 25)-square windows at random corners of a grey image of W x H
// bytes (row stride W); false (nothing changed) unless W and H exceed size + 25.
bool CutGritVariants(const uint8_t* grey, int32_t width, int32_t height) noexcept;

// Image files as packed RGBA32 in a block released with platform::GlobalFree; null when the file
// cannot be read.
uint8_t* ReadPictureFile(const char* name, int32_t* width, int32_t* height);
// Test hook: when set, ReadPictureFile asks it instead of the image-file readers.
extern uint8_t* (*pictureFileReader)(const char* name, int32_t* width, int32_t* height);

// Colour utilities.
void SetColorAlpha(int32_t r, int32_t g, int32_t b) noexcept;
void SetColorAlphaRGBABuf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g,
                          int32_t b) noexcept;
void SetColorRGBABuf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b) noexcept;

} // namespace tav::brush
