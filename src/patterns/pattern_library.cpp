#include "patterns/pattern_library.h"
#include "patterns/numbered_effects.h"

#include "engine/buffer.h"
#include "engine/errors.h"
#include "patterns/pattern_script.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tav::patterns {

const VrnTestScript* vrnTestScript = nullptr;
int32_t vrnInitializeCount = 0;
int32_t vrnFinishCount = 0;
int32_t vrnExecuteCount = 0;

namespace {

constexpr int32_t kMaxEffects = 8;

struct AddedEffect {
    int32_t number = 0;
    int32_t values[kVrnEffectValues] = {};
};

// One bracket at a time: what BeginBracket opened and the calls inside it built up.
bool initialised = false;
bool scriptLoaded = false;
AddedEffect effects[kMaxEffects];
int32_t effectCount = 0;
// The script LoadScript parsed, kept for the header and the run of the same bracket.
patterns::Script loadedScript;
constexpr size_t kMaxNameBytes = 4096;
char loadedName[kMaxNameBytes] = {};
bool loadedFromHook = false;

void ResetBracket() noexcept
{
    scriptLoaded = false;
    loadedFromHook = false;
    loadedName[0] = '\0';
    loadedScript = patterns::Script{};
    effectCount = 0;
}

bool HookNamed(const char* fileName) noexcept
{
    const VrnTestScript* script = vrnTestScript;
    return script && script->name && fileName && std::strcmp(script->name, fileName) == 0;
}

bool LoadedNamed(const char* fileName) noexcept
{
    return scriptLoaded && !loadedFromHook && std::strcmp(loadedName, fileName) == 0;
}

bool KnownEffect(int32_t number) noexcept
{
    // The other numbered effects live in vrn_effects.cpp.
    return number == kVrnRotateEffect || VrnEffectKnown(number);
}

// Rounds a sampling coordinate onto the pixel grid when it lies within rounding noise of it, so
// quarter turns move pixels exactly.
double Snap(double value) noexcept
{
    const double nearest = std::nearbyint(value);
    return std::fabs(value - nearest) < 1e-9 ? nearest : value;
}

} // namespace

int32_t BeginBracket()
{
    ResetBracket();
    initialised = true;
    ++vrnInitializeCount;
    return 1;
}

void EndBracket()
{
    if (!initialised)
        return;
    ResetBracket();
    initialised = false;
    ++vrnFinishCount;
}

// A file is a script when it parses as "tavpattern 1" text (see src/patterns/script_parser.cpp).
// Decision: a file that does not even begin with "tavpattern" is simply not a script (callers go on
// to read it as a picture) and leaves the error text alone; a file that does but is refused stores
// the reason, with its line, as the last error.
int32_t LoadScript(const char* fileName)
{
    scriptLoaded = false;
    loadedFromHook = false;
    loadedScript = patterns::Script{};
    if (!initialised || !fileName)
        return 0;
    if (HookNamed(fileName)) {
        scriptLoaded = loadedFromHook = true;
        return 1;
    }
    if (std::strlen(fileName) >= kMaxNameBytes)
        return 0;
    patterns::Reason reason;
    if (!patterns::LoadScriptFile(fileName, loadedScript, reason)) {
        if (reason.script)
            patterns::ReportRefusal(fileName, reason);
        loadedScript = patterns::Script{};
        return 0;
    }
    std::strcpy(loadedName, fileName);
    scriptLoaded = true;
    return 1;
}

void PrepareScriptRun() {}

// The loaded script answers for its own name (so the size matches what RenderLoadedScript renders even
// if the file changed since); any other name is read and parsed on its own.
int32_t ReadScriptHeader(const char* fileName, int32_t* header)
{
    if (!header)
        return 0;
    std::memset(header, 0, sizeof(int32_t) * kVrnHeaderValues);
    if (!initialised || !fileName)
        return 0;
    if (HookNamed(fileName)) {
        header[4] = vrnTestScript->width;
        header[5] = vrnTestScript->height;
        return 1;
    }
    if (LoadedNamed(fileName)) {
        patterns::FillHeader(loadedScript, header);
        return 1;
    }
    patterns::Script script;
    patterns::Reason reason;
    if (std::strlen(fileName) >= kMaxNameBytes || !patterns::LoadScriptFile(fileName, script, reason)) {
        if (reason.script)
            patterns::ReportRefusal(fileName, reason);
        return 0;
    }
    patterns::FillHeader(script, header);
    return 1;
}

// Renders the loaded script at its own size, blue, green, red, alpha.
int32_t RenderLoadedScript(uint8_t* pixels)
{
    if (!initialised || !scriptLoaded || !pixels)
        return 0;
    ++vrnExecuteCount;
    if (loadedFromHook) {
        const VrnTestScript* script = vrnTestScript;
        if (!script || !script->pixels || script->width <= 0 || script->height <= 0)
            return 0;
        std::memcpy(pixels, script->pixels,
                    static_cast<size_t>(script->width) * static_cast<size_t>(script->height) * 4);
        return 1;
    }
    patterns::Reason reason;
    if (!patterns::RenderScript(loadedScript, loadedScript.width, loadedScript.height, pixels,
                                patterns::ByteOrder::BGRA, reason)) {
        patterns::ReportRefusal(loadedName, reason);
        return 0;
    }
    return 1;
}

int32_t AddNumberedEffect(int32_t effect, int32_t)
{
    if (!initialised || !KnownEffect(effect) || effectCount >= kMaxEffects)
        return 0;
    effects[effectCount] = AddedEffect{};
    effects[effectCount].number = effect;
    ++effectCount;
    return 1;
}

int32_t SetNumberedEffectValue(int32_t effectIndex, int32_t valueIndex, int32_t value)
{
    if (!initialised || effectIndex < 0 || effectIndex >= effectCount || valueIndex < 0 ||
        valueIndex >= kVrnEffectValues)
        return 0;
    effects[effectIndex].values[valueIndex] = value;
    return 1;
}

int32_t RunNumberedEffect(uint8_t* pixels, int32_t width, int32_t height)
{
    if (!initialised || effectCount == 0 || !pixels || width <= 0 || height <= 0)
        return 0;
    for (int32_t i = 0; i < effectCount; ++i) {
        const AddedEffect& effect = effects[i];
        if (effect.number == kVrnRotateEffect &&
            !RotateRGBA32InPlace(pixels, width, height, effect.values[3]))
            return 0;
        if (effect.number != kVrnRotateEffect &&
            !VrnRunEffect(effect.number, effect.values, kVrnEffectValues, pixels, width, height))
            return 0;
    }
    return 1;
}

// Destination pixel (x, y), relative to the centre c = ((w - 1) / 2, (h - 1) / 2) as (u, v), samples
// the source at c + (u cos t - v sin t, u sin t + v cos t): with rows running down, a positive angle
// turns the picture counter-clockwise on screen. The sample is bilinear over the four neighbours;
// a neighbour outside the image counts as (0, 0, 0, 0).
bool RotateRGBA32InPlace(uint8_t* pixels, int32_t width, int32_t height, double degrees) noexcept
{
    if (!pixels || width <= 0 || height <= 0)
        return false;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    Buffer<uint8_t> source;
    if (!source.Allocate(bytes))
        return false;
    std::memcpy(source.data, pixels, bytes);
    const double radians = std::fmod(degrees, 360.0) * (M_PI / 180.0);
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    const double cx = (width - 1) * 0.5;
    const double cy = (height - 1) * 0.5;
    const uint8_t* in = source.data;
    const auto sampleAt = [&](int64_t sx, int64_t sy, int32_t c) -> double {
        if (sx < 0 || sy < 0 || sx >= width || sy >= height)
            return 0.0;
        return in[(static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)) * 4 + c];
    };
    for (int32_t y = 0; y < height; ++y) {
        const double v = y - cy;
        uint8_t* out = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int32_t x = 0; x < width; ++x, out += 4) {
            const double u = x - cx;
            const double sx = Snap(cx + u * cosine - v * sine);
            const double sy = Snap(cy + u * sine + v * cosine);
            const double fx0 = std::floor(sx), fy0 = std::floor(sy);
            if (fx0 < -1.0 || fy0 < -1.0 || fx0 >= width || fy0 >= height) {
                std::memset(out, 0, 4);
                continue;
            }
            const int64_t x0 = static_cast<int64_t>(fx0), y0 = static_cast<int64_t>(fy0);
            const double wx = sx - fx0, wy = sy - fy0;
            for (int32_t c = 0; c < 4; ++c) {
                const double upper = sampleAt(x0, y0, c) * (1.0 - wx) + sampleAt(x0 + 1, y0, c) * wx;
                const double lower = sampleAt(x0, y0 + 1, c) * (1.0 - wx) + sampleAt(x0 + 1, y0 + 1, c) * wx;
                const double value = upper * (1.0 - wy) + lower * wy + 0.5;
                out[c] = static_cast<uint8_t>(value < 0.0 ? 0.0 : (value > 255.0 ? 255.0 : value));
            }
        }
    }
    return true;
}

} // namespace tav::patterns
