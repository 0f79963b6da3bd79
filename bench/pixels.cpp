// Whole-layer pixel transfers on a 4096 x 4096 canvas against memcpy of the layer's bytes, timed in
// the same iteration. Counter "of_memcpy" = memcpy time / operation time (1.0 = memcpy speed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "mask/mask.h"
#include "tavwork.h"

namespace {

// Times whole-layer loads and an export on one canvas that all benchmarks share. AgainstMemcpy
// runs a full-layer memcpy and then the operation in each iteration, and hands only the
// operation's time to the library, so every registration needs UseManualTime. The canvas lives
// until the program exits, so changes to its layer or mask carry over to later benchmarks.
constexpr int32_t kSide = 4096;
constexpr size_t kPixels = size_t{kSide} * kSide;
// Four 16-bit channels make 8 bytes per pixel, 134,217,728 bytes in all.
constexpr size_t kLayerBytes = kPixels * 8;

struct Canvas {
    Canvas()
    {
        TAV_CreateImage(nullptr, kSide, kSide, 64, 0);
        TAV_CreateLayer(2, kSide, kSide);
        TAV_SetLayer(2);
        std::mt19937 random(1234);
        uint16_t* pixels = tav::engine::layers[2].pixels;
        for (size_t i = 0; i < kPixels * 4; ++i)
            pixels[i] = static_cast<uint16_t>(random());
        image.resize(kPixels * 4);
        for (uint8_t& b : image)
            b = static_cast<uint8_t>(random());
        // A soft selection: every mask value occurs, so all three mask cases are taken.
        for (size_t i = 0; i < kPixels; ++i)
            tav::mask::maskPlane[i] = static_cast<uint16_t>(random());
        copyFrom.assign(kLayerBytes, 1);
        copyTo.assign(kLayerBytes, 0);
    }
    // Runs at program exit, because the only Canvas is the static in Shared.
    ~Canvas() { TAV_DeleteImage(); }
    std::vector<uint8_t> image, copyFrom, copyTo;
};

Canvas& Shared()
{
    static Canvas canvas;
    return canvas;
}

template <class Op>
void AgainstMemcpy(benchmark::State& state, Op op)
{
    // Fetched before the loop, so building the canvas on first use is not timed.
    Canvas& canvas = Shared();
    double memcpySeconds = 0, opSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(canvas.copyTo.data(), canvas.copyFrom.data(), kLayerBytes);
        // Forces the copy's writes to be complete before t1 is taken, so they are not dropped or
        // counted as part of the operation.
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        op(canvas);
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        memcpySeconds += std::chrono::duration<double>(t1 - t0).count();
        const double seconds = std::chrono::duration<double>(t2 - t1).count();
        opSeconds += seconds;
        // Iteration counts and the printed time follow this value alone, leaving the memcpy out.
        state.SetIterationTime(seconds);
    }
    // A ratio of the summed times: 20 ms of memcpy against 40 ms of operation gives 0.5.
    state.counters["of_memcpy"] = memcpySeconds / opSeconds;
    state.counters["memcpy_ms"] = 1000 * memcpySeconds / static_cast<double>(state.iterations());
    // Already divided by opSeconds, so the counter needs no rate flag.
    state.counters["Mpixel_per_s"] =
        benchmark::Counter(static_cast<double>(kPixels) * static_cast<double>(state.iterations()) / 1e6 / opSeconds);
}

void RGBA64ToRGBA32(benchmark::State& state)
{
    AgainstMemcpy(state, [](Canvas& canvas) { TAV_GetRGBA32Layer(canvas.image.data(), kSide * 4, 2); });
}
BENCHMARK(RGBA64ToRGBA32)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void WeightedLoadWithMask(benchmark::State& state)
{
    AgainstMemcpy(state, [](Canvas& canvas) { TAV_LoadRGBA32Into(canvas.image.data(), kSide * 4, 2, 0, 0, kSide, kSide); });
}
BENCHMARK(WeightedLoadWithMask)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A hard-edged selection: left half selected (0xFFFF), right half protected (0).
void WeightedLoadWithHardMask(benchmark::State& state)
{
    // Called before the mask is saved, since the first call creates the canvas and fills the mask
    // plane.
    Canvas& canvas = Shared();
    std::vector<uint16_t> saved(tav::mask::maskPlane.data, tav::mask::maskPlane.data + kPixels);
    // i % kSide is the column: i = 6144 lies in column 2048, the first protected one.
    for (size_t i = 0; i < kPixels; ++i)
        tav::mask::maskPlane[i] = (i % kSide) < kSide / 2 ? 0xFFFF : 0;
    AgainstMemcpy(state, [](Canvas& c) { TAV_LoadRGBA32Into(c.image.data(), kSide * 4, 2, 0, 0, kSide, kSide); });
    // Puts the soft mask back for whichever benchmark or repetition runs next on the shared
    // canvas.
    std::copy(saved.begin(), saved.end(), tav::mask::maskPlane.data);
    (void)canvas;
}
BENCHMARK(WeightedLoadWithHardMask)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PlainLoad(benchmark::State& state)
{
    AgainstMemcpy(state, [](Canvas& canvas) { TAV_LoadRGBA32(canvas.image.data(), kSide * 4, 0); });
}
BENCHMARK(PlainLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
