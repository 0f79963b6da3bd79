// Drawing operations on a 1920 x 1080 canvas through the exports: ns per canvas pixel for the shapes,
// gradients, text, pan, push warp, RGB24 blur and photo pop, beside one memcpy of the layer (the
// memory-traffic floor of one pass over the 16-bit layer).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/layers.h"
#include "tavwork.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;
// The braces make the first factor a size_t, so the product, 2,073,600, and the sizes derived from
// it are computed in that type.
constexpr size_t kPixels = size_t{kW} * kH;

// A canvas with an opaque noisy layer and both 32-bit working buffers; made once.
void Canvas()
{
    // All benchmarks share one canvas, and the flag makes later calls return at once, so the setup
    // is paid for once per process.
    static bool made = false;
    if (made)
        return;
    made = true;
    TAV_CreateImage(nullptr, kW, kH, 64, 0);
    TAV_CreateLayer(1, kW, kH);
    TAV_SetLayer(1);
    std::vector<uint16_t> px(kPixels * 4);
    std::mt19937 rng(7);
    for (size_t i = 0; i < kPixels; ++i) {
        px[4 * i + 0] = uint16_t(rng());
        // The factors keep both ramps within 16 bits: the last column gives 1919 x 34 = 65246 and
        // the last row 1079 x 60 = 64740.
        px[4 * i + 1] = uint16_t((i % kW) * 34);
        px[4 * i + 2] = uint16_t((i / kW) * 60);
        px[4 * i + 3] = 0xFF00;
    }
    TAV_SetLayerData(px.data(), 1);
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
}

void Report(benchmark::State& state)
{
    // Rate and inversion together give time per pixel: 10 iterations in 0.1 s cover 20,736,000
    // pixels, which is about 4.8 ns each.
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * kPixels,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Op is called with no arguments once per iteration. Preparation belongs before the call to Run,
// where it is not timed.
template <class Op>
void Run(benchmark::State& state, Op op)
{
    Canvas();
    // The shapes and gradients free the destination buffer when they end; the host allocates it again.
    TAV_IPLAllocDstBuffer32();
    for (auto _ : state) {
        op();
        // Makes the compiler assume that memory is read here, so writes made by the operation
        // cannot be discarded or moved out of the iteration.
        benchmark::ClobberMemory();
    }
    Report(state);
}

void BM_LayerMemcpy(benchmark::State& state)
{
    Canvas();
    std::vector<uint16_t> copy(kPixels * 4);
    for (auto _ : state) {
        // Eight bytes per pixel, four 16-bit channels, so one pass copies 16,588,800 bytes. The
        // other results can be read as multiples of this one.
        std::memcpy(copy.data(), tav::engine::layers[1].pixels, kPixels * 8);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

void BM_Rectangle(benchmark::State& state)
{
    Run(state, [] { TAV_IPLRectangle(200, 40, 90, 10, 10, kW - 10, kH - 10, 50); });
}
void BM_Ellipse(benchmark::State& state)
{
    Run(state, [] { TAV_IPLEllipse(200, 40, 90, 10, 10, kW - 10, kH - 10, 100); });
}
void BM_GradientLinear(benchmark::State& state)
{
    Run(state, [] { TAV_IPLGradient(255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 4, 0, 0, kW, kH, "Linear"); });
}
void BM_GradientRadial(benchmark::State& state)
{
    Run(state, [] { TAV_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 2, kW / 2, kH / 2, kW, kH, "Radial"); });
}
void BM_Text(benchmark::State& state)
{
    TAV_IPLAllocSrcBuffer32();
    Run(state, [] { TAV_IPLText(255, 255, 255, 20, 20, 0, 0, 0, 0, "The quick brown fox\njumps over the lazy dog", 1); });
}
void BM_PanTransparent(benchmark::State& state)
{
    // Back and forth: a pan one way only would leave a transparent layer after a few dozen runs.
    int32_t sign = 1;
    Run(state, [&] {
        TAV_IPLPan(37 * sign, -21 * sign, 0, 0, 0, 0, 0, 1);
        sign = -sign;
    });
    const uint16_t* centre = tav::engine::layers[1].pixels + (kPixels / 2 + kW / 2) * 4;
    if (centre[3] == 0)
        state.SkipWithError("the layer was panned away");
}
void BM_PanWrap(benchmark::State& state)
{
    Run(state, [] { TAV_IPLPan(37, -21, 2, 0, 0, 0, 0, 1); });
}
void BM_WarpPointToPoint(benchmark::State& state)
{
    Run(state, [] { TAV_WarpPointToPoint(600, 500, 680, 540); });
}
void BM_BlurMoreBufferRGB24(benchmark::State& state)
{
    std::vector<uint8_t> rgb(kPixels * 3);
    std::mt19937 rng(11);
    for (uint8_t& v : rgb)
        v = uint8_t(rng());
    Run(state, [&] { TAV_BlurMoreBufferRGB24(rgb.data(), kW, kH, 10, 80); });
}
void BM_PhotoPop(benchmark::State& state)
{
    Run(state, [] { TAV_IPLPhotoPop(400, 70.0, 1); });
}

BENCHMARK(BM_LayerMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rectangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ellipse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientRadial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanTransparent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanWrap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpPointToPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurMoreBufferRGB24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoPop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
