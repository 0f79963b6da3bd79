// Procedural-script layer: script pictures and numbered image effects, each use one bracket
// opened by BeginBracket and closed by EndBracket. Results: non-zero on success.
#pragma once

#include <cstdint>

namespace tav::patterns {

inline constexpr int32_t kVrnHeaderValues = 25; // element 4 = picture width, element 5 = picture height
inline constexpr int32_t kVrnEffectValues = 20; // value indexes 0 .. 19 (the generators use up to 19)
inline constexpr int32_t kVrnRotateEffect = 51; // value 3 = angle in degrees, value 4 = 100

int32_t BeginBracket();
void EndBracket();

// Script bracket: load (parses and checks the file; non-zero only for a well-formed script, else the
// refusal's reason is the last error), init buffers, read the header (element 4 width, 5 height; the
// other elements are listed in docs/pattern-scripts.md), execute into width x height x 4 bytes
// (blue, green, red, alpha order).
int32_t LoadScript(const char* fileName);
void PrepareScriptRun();
int32_t ReadScriptHeader(const char* fileName, int32_t* header);
int32_t RenderLoadedScript(uint8_t* pixels);

// Effect bracket: add an effect (0 for unknown numbers), set its values, run it on a 4-byte image
// (packed rows of width x 4 bytes) in place.
int32_t AddNumberedEffect(int32_t effect, int32_t count);
int32_t SetNumberedEffectValue(int32_t effectIndex, int32_t valueIndex, int32_t value);
int32_t RunNumberedEffect(uint8_t* pixels, int32_t width, int32_t height);

// Rotates a packed RGBA32 image in place about its centre by the angle (degrees, counter-clockwise
// as seen with rows running down the screen); bilinear, transparent outside. False when the work copy
// cannot be allocated or the image is not valid.
bool RotateRGBA32InPlace(uint8_t* pixels, int32_t width, int32_t height, double degrees) noexcept;

// Test hook: while set, LoadScript accepts exactly `name` without reading a file, the
// header reports width and height, and RenderLoadedScript copies `pixels` (BGRA). Other names are read
// as pattern script files (docs/pattern-scripts.md).
struct VrnTestScript {
    const char* name = nullptr;
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
extern const VrnTestScript* vrnTestScript;

// Bracket bookkeeping, readable by tests: opened and closed brackets and script runs since load.
extern int32_t vrnInitializeCount;
extern int32_t vrnFinishCount;
extern int32_t vrnExecuteCount;

} // namespace tav::patterns
