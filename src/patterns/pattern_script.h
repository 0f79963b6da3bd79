// Pattern scripts: the parsed form of a "tavpattern 1" text file (docs/pattern-scripts.md), the
// parser's entry points and the renderer. A script is a stack of layers; each layer is a generator
// with parameters, shaped by levels, coloured by a ramp, optionally warped by a noise generator, and
// blended onto the layers below it.
#pragma once

#include "engine/buffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tav::patterns {

// Limits that keep hostile or mistaken scripts from asking for unbounded memory or time.
inline constexpr size_t kMaxScriptBytes = 64 * 1024;
inline constexpr size_t kMaxLineBytes = 1024;
inline constexpr int32_t kMaxLayers = 16;
inline constexpr int32_t kMaxOctaves = 10;
inline constexpr int32_t kMaxRampStops = 16;
inline constexpr int32_t kMaxSide = 65535;
inline constexpr int64_t kMaxPixels = 100'000'000; // the engine's picture limit
inline constexpr float kMaxCellsAcross = 65536.0f; // finest lattice of any octave, cells per picture width
inline constexpr int64_t kMaxWork = 2'000'000'000;  // pixels x sample cost over every layer (about 15 s)
inline constexpr int32_t kMaxEmbeddedSide = 2048;   // embedded image files
inline constexpr int32_t kFormatVersion = 1;

enum class Generator : uint8_t {
    Value, Gradient, Cellular, Linear, Radial, Angular, Checker, Stripes, Bricks, Dots, Waves, Rings, Marble,
    Plasma, Constant, Image
};
enum class Fractal : uint8_t { Fbm, Ridged, Turbulence };
enum class Feature : uint8_t { F1, F2, Edge, Cell };
enum class Blend : uint8_t {
    Normal, Multiply, Screen, Overlay, SoftLight, Add, Subtract, Darken, Lighten, Difference
};
// Groups of the shipped library (header element 6).
enum class Group : uint8_t { None, Material, Nature, Surface, Other, Utility };

// One generator and its parameters. Every field has the default the documentation gives; a parameter
// a generator does not take is refused by the parser, so unused fields keep their defaults.
struct Source {
    Generator kind = Generator::Constant;
    uint32_t seed = 0;
    bool seeded = false; // seed given in the script (else derived from the script seed and layer)
    float scale = 4.0f;
    int32_t octaves = 1;
    Fractal fractal = Fractal::Fbm;
    float gain = 0.5f;
    float lacunarity = 2.0f;
    float jitter = 1.0f;
    Feature feature = Feature::F1;
    float angle = 0.0f; // degrees
    float centerX = 0.5f, centerY = 0.5f;
    float radius = 0.5f;
    float repeat = 1.0f;
    bool mirror = false;
    float width = 0.5f;
    float softness = 0.0f;
    int32_t columns = 4, rows = 8;
    float mortar = 0.08f, bevel = 0.0f, offset = 0.5f, vary = 0.0f;
    int32_t count = 3;
    float spread = 1.0f;
    float turbulence = 0.0f, noiseScale = 4.0f, stretch = 1.0f;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // constant colour, 0 .. 1 RGBA
    // Embedded image (RGBA32), read when the script is parsed.
    Buffer<uint8_t> image;
    int32_t imageWidth = 0, imageHeight = 0;
};

struct RampStop {
    float position;
    float rgba[4];
};

struct Layer {
    Source source;
    bool warped = false;
    Source warp;
    float warpAmount = 0.0f;
    RampStop ramp[kMaxRampStops] = {};
    int32_t rampStops = 0; // 0: black to white
    Blend blend = Blend::Normal;
    float opacity = 1.0f;
    float levelsLow = 0.0f, levelsHigh = 1.0f;
    bool invert = false;
    int32_t line = 0; // the layer's line in the file, for messages
};

struct Script {
    int32_t version = 0;
    int32_t width = 0, height = 0;
    bool tile = false;
    uint32_t seed = 0;
    float background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Group group = Group::None;
    char name[64] = {};
    std::vector<Layer> layers;
    size_t fileBytes = 0;
    uint32_t checksum = 0; // FNV-1a of the file's bytes
};

// Reason text of a refusal (parse or render), "" after a success. `script` tells whether the file began
// as a pattern script ("tavpattern"), so callers can stay quiet about files of other kinds.
inline constexpr size_t kReasonBytes = 400;
struct Reason {
    char text[kReasonBytes] = {};
    bool script = false;
};

// Parses script text. baseDir is the folder embedded image names are relative to ("" for none: then
// an image layer is refused). False with the reason on any error; `script` is then unspecified.
bool ParseScript(const char* text, size_t size, const char* baseDir, Script& script, Reason& reason) noexcept;
// Reads and parses a file (at most kMaxScriptBytes).
bool LoadScriptFile(const char* fileName, Script& script, Reason& reason) noexcept;

// Sample cost of rendering the script at width x height (pixels x per-pixel cost of every layer).
int64_t RenderWork(const Script& script, int64_t width, int64_t height) noexcept;

enum class ByteOrder : uint8_t { BGRA, RGBA };
// Renders the script at width x height (any size; the script's own is the usual) into packed rows of
// width x 4 bytes. False with the reason when the size or the work exceeds the limits or the row buffers
// cannot be allocated; nothing is written then.
bool RenderScript(const Script& script, int32_t width, int32_t height, uint8_t* pixels, ByteOrder order,
                  Reason& reason) noexcept;

// The 25-value header of a parsed script; see docs/pattern-scripts.md for every element.
inline constexpr int32_t kHeaderValues = 25;
void FillHeader(const Script& script, int32_t* header) noexcept;

// For the exports: a script file's own size, and its picture rendered at width x height in RGBA byte
// order. 0 with "Pattern script NAME: REASON" as the last error when the file is refused.
int32_t ReadScriptSize(const char* fileName, int32_t* width, int32_t* height) noexcept;
int32_t RenderScriptFile(const char* fileName, uint8_t* rgba, int32_t width, int32_t height) noexcept;
// Stores "Pattern script NAME: REASON" as the engine's last error.
void ReportRefusal(const char* fileName, const Reason& reason) noexcept;

} // namespace tav::patterns
