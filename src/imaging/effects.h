// The named-effect dispatcher: one table of the 176 effect names, each bound to its body.
#pragma once

#include <cstdint>

#include "engine/buffer.h"

namespace tav::imaging {

// The generic controls of one call, with the values derived from them on entry.
struct EffectArgs {
    int32_t seed = 0;
    int32_t slider[6] = {};   // s1 .. s6, raw
    float amount[6] = {};     // A1 .. A6 = slider x 0.1, single precision
    int32_t style1 = 0, style2 = 0;
    int32_t flag[6] = {};     // f1 .. f6 as passed; effects use the low byte
    int32_t red = 0, green = 0, blue = 0;
    int32_t backgroundColor = 0; // red + 256 green + 65536 blue
    const char* fileName = nullptr;
};

using EffectBody = void (*)(const EffectArgs&);
struct Effect {
    const char* name;
    EffectBody body;
};
inline constexpr int32_t kEffectCount = 176;
extern const Effect kEffects[kEffectCount];

// Up to seven canvas-sized scratch blocks of the running effect; all are freed after every call.
inline constexpr int32_t kEffectTemporaries = 7;
extern Buffer<uint8_t> effectTemporaries[kEffectTemporaries];

// Index of the effect of that exact name, -1 if none.
int32_t FindEffect(const char* name) noexcept;

// The entry: 0 without both canvas-sized 32-bit working buffers; otherwise runs the named effect
// (faults record "IPLImageProc Excpt"), frees the temporaries and the 24-bit pair, and returns 1.
int32_t IPLImageProcess(const char* effectName, int32_t seed, const int32_t sliders[6], int32_t style1,
                        int32_t style2, const int32_t flags[6], int32_t red, int32_t green, int32_t blue,
                        const char* fileName);

} // namespace tav::imaging
