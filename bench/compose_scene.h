// Benchmark scenes for the compositor, shared with other benchmark programs (the merge benchmark
// times MergeLayer against RenderPair on the same pair of layers).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compose/view.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "tavwork.h"

namespace tav::bench {

inline constexpr int32_t kSide = 2048;

// Fixed-seed generator (the engine's own recurrence).
struct Rng {
    uint32_t state;
    uint32_t Next() noexcept
    {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFF;
    }
};

inline void MakeCanvas(int32_t side = kSide)
{
    TAV_DeleteImage();
    TAV_CreateImage(nullptr, side, side, 64, 0);
    TAV_SetViewSize(side, side);
    TAV_SetScale(1, 1.0f);
}

enum class Alpha { Opaque, Half };

// Creates a visible slot at canvas size in the given mode, filled with 8-bit-derived colours
// (byte x 256) and opaque or half-transparent alpha (0x6000 .. 0x9FFF); makes it current.
inline void MakeLayer(int32_t slot, const char* mode, Alpha alpha, uint32_t seed)
{
    const int32_t side = engine::canvasWidth;
    TAV_CreateLayer(slot, side, engine::canvasHeight);
    TAV_SetLayerOptions(slot, 1, 0, 100, mode);
    TAV_SetLayer(slot);
    if (slot == 1)
        return; // the white background as CreateLayer made it
    Rng rng{seed};
    uint16_t* p = engine::layers[slot].pixels;
    const size_t n = engine::CanvasPixels();
    for (size_t i = 0; i < n; ++i) {
        p[4 * i] = static_cast<uint16_t>((rng.Next() & 0xFF) << 8);
        p[4 * i + 1] = static_cast<uint16_t>((rng.Next() & 0xFF) << 8);
        p[4 * i + 2] = static_cast<uint16_t>((rng.Next() & 0xFF) << 8);
        p[4 * i + 3] = alpha == Alpha::Opaque ? 0xFF00 : static_cast<uint16_t>(0x6000 + (rng.Next() & 0x3FFF));
    }
}

// The merge comparison pair: white background (slot 1) under one half-transparent Multiply layer (slot 2).
inline void MakeMultiplyPair(uint32_t seed = 7)
{
    MakeCanvas();
    MakeLayer(1, "Normal", Alpha::Opaque, seed);
    MakeLayer(2, "Multiply", Alpha::Half, seed + 1);
}

// Renders the whole canvas once at 1:1 into out (3 bytes per pixel, sized by the caller).
inline void RenderPair(std::vector<uint8_t>& out)
{
    out.resize(engine::CanvasPixels() * 3);
    TAV_Render(out.data(), 3 * engine::canvasWidth, 0, 0, engine::canvasWidth, engine::canvasHeight);
}

// Best time in seconds of `repeats` runs of f.
template <class F>
double BestSeconds(int repeats, F&& f)
{
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = s < best ? s : best;
    }
    return best;
}

} // namespace tav::bench
