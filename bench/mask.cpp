// Whole-plane mask operations on a 4096 x 4096 canvas, each against a memcpy of the same bytes; the
// AVX2 kernels (simd:1, where the processor has them) beside the scalar ones (simd:0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "brush/texture.h"
#include "engine/canvas.h"
#include "mask/mask.h"
#include "tavwork.h"

namespace {

using namespace tav;

constexpr int32_t kSide = 4096;
constexpr size_t kPixels = size_t{kSide} * kSide;

struct Random {
    uint32_t state;
    uint32_t Next() { return state = state * 214013u + 2531011u, state >> 8; }
};

void EnsureCanvas()
{
    if (engine::canvasWidth == kSide && mask::maskPlane)
        return;
    TAV_CreateImage(nullptr, kSide, kSide, 32, 0);
}

// Best of five memcpy runs of the given size, in seconds.
double MemcpySeconds(size_t bytes)
{
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    double best = 1e9;
    for (int32_t run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Reports the time per iteration as a multiple of a memcpy of `bytes` measured in the same run.
void ReportAgainstMemcpy(benchmark::State& state, double seconds, size_t bytes)
{
    state.counters["x_memcpy"] = seconds / double(state.iterations()) / MemcpySeconds(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0));
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_Memcpy)->Arg(int64_t(kPixels * 2))->Arg(int64_t(kPixels * 4))->Unit(benchmark::kMillisecond);

void BM_InvertMask(benchmark::State& state)
{
    EnsureCanvas();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TAV_InvertMask();
        benchmark::ClobberMemory();
    }
    ReportAgainstMemcpy(state, Seconds(start), kPixels * 2);
}
BENCHMARK(BM_InvertMask)->Unit(benchmark::kMillisecond);

// Random colours: the worst case, every pixel has its own hue.
void BM_CreateMaskFromRGBAImageHueRange(benchmark::State& state)
{
    EnsureCanvas();
    std::vector<uint8_t> image(kPixels * 4);
    Random random{2024};
    for (size_t i = 0; i < kPixels; ++i) {
        const uint32_t v = random.Next();
        image[4 * i] = uint8_t(v), image[4 * i + 1] = uint8_t(v >> 8), image[4 * i + 2] = uint8_t(v >> 16);
        image[4 * i + 3] = 255;
    }
    const bool simd = mask::hueSimd;
    mask::hueSimd = simd && state.range(0) != 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TAV_CreateMaskFromRGBAImageHueRange(image.data(), 200, 40, 60, 10, 128);
        benchmark::ClobberMemory();
    }
    const double seconds = Seconds(start);
    mask::hueSimd = simd;
    state.counters["ns_per_pixel"] = seconds * 1e9 / double(state.iterations()) / double(kPixels);
    ReportAgainstMemcpy(state, seconds, kPixels * 4);
}
BENCHMARK(BM_CreateMaskFromRGBAImageHueRange)->ArgName("simd")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Mask and texture both in force, with values below their "whole" levels so every pixel is scaled.
// The image is restored outside the timing, since each pass lowers its alpha.
void BM_AdjustRGBA32ByMaskAndTexture(benchmark::State& state)
{
    EnsureCanvas();
    Random random{7};
    brush::texturePlane.Allocate(kPixels);
    for (size_t i = 0; i < kPixels; ++i) {
        brush::texturePlane[i] = uint8_t(4 + random.Next() % 247);
        mask::maskPlane[i] = uint16_t(random.Next());
    }
    mask::maskActive = 1;
    std::vector<uint8_t> original(kPixels * 4), image(kPixels * 4);
    for (size_t i = 0; i < kPixels * 4; ++i)
        original[i] = uint8_t(random.Next() | 1);
    const bool simd = brush::adjustSimd;
    brush::adjustSimd = simd && state.range(0) != 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image.data(), original.data(), image.size());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        TAV_AdjustRGBA32ByMaskAndTexture(image.data(), kSide, kSide);
        benchmark::ClobberMemory();
        seconds += Seconds(start);
    }
    brush::adjustSimd = simd;
    brush::texturePlane.Reset();
    ReportAgainstMemcpy(state, seconds, kPixels * 4);
}
BENCHMARK(BM_AdjustRGBA32ByMaskAndTexture)->ArgName("simd")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
