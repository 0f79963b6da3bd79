// Filter library speed on a 4096 x 4096 RGBA32 image: ns per pixel for the named filters and the
// HSL buffer adjustment, and the "Anti Alias" eight-sweep pass against eight memcpy passes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "imaging/adjust.h"
#include "imaging/filters.h"

namespace {

// Times image filters on a 64 MiB picture and reports the cost per pixel. Two pictures, a smooth
// one and a random one, are built once and shared read-only; each run works on its own copy. The
// filter and colour adjustment runs go through two common helpers, which time the work and then
// mark the run as failed if the pixels did not change. The direct variants flip a library-wide
// switch around the helper and put it back afterwards, so runs must not overlap.
constexpr int32_t kSide = 4096;
constexpr size_t kBytes = size_t{kSide} * kSide * 4;

// A photo-like picture: smooth gradients, soft noise and some transparent and partly transparent areas.
const std::vector<uint8_t>& Picture()
{
    // Built once, on the first call. Callers fetch the picture before their timing loop starts, so
    // the cost of filling it is never measured.
    static const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> px(kBytes);
        std::mt19937 rng(2024);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                uint8_t* p = &px[(size_t(y) * kSide + x) * 4];
                const int n = int(rng() % 9) - 4;
                // Clamping matters at the ends of the ramps: at x = 4095 the ramp gives 255, and
                // noise of 4 would make 259, which would wrap to 3 as a byte.
                auto c = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
                p[0] = c(x / 16 + n);
                p[1] = c(y / 16 - n);
                p[2] = c(((x ^ y) >> 5) + n);
                // Alpha goes by 512-pixel tiles first: tile sums 0, 7 and 14 are fully
                // transparent. Elsewhere the 256-wide columns 0, 5, 10 and 15 are half
                // transparent. For example x = 0, y = 512 has tile sum 1 and column 0, so it gets
                // 128.
                p[3] = (x / 512 + y / 512) % 7 == 0 ? 0 : (x / 256) % 5 == 0 ? 128 : 255;
            }
        return px;
    }();
    return image;
}

// Independent random bytes: almost every pixel a new colour (the worst case of the colour caches).
const std::vector<uint8_t>& Noise()
{
    static const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> px(kBytes);
        std::mt19937 rng(7);
        for (size_t i = 0; i < kBytes; i += 4) {
            // One draw fills all four bytes, so alpha is random too.
            const uint32_t v = rng();
            std::memcpy(&px[i], &v, 4);
        }
        return px;
    }();
    return image;
}

struct Args {
    const char* name;
    // Initialisers may be shorter than six: {400, 600} leaves the other four at 0.
    int32_t a[6];
    int32_t i1;
    int32_t f[6];
};

void RunFilter(benchmark::State& state, Args args, const std::vector<uint8_t>& picture = Picture())
{
    // A name the library does not know runs nothing at all and would time as a copy.
    if (std::find_if(std::begin(tav::imaging::kFilterNames), std::end(tav::imaging::kFilterNames),
                     [&](const char* n) { return std::strcmp(n, args.name) == 0; }) ==
        std::end(tav::imaging::kFilterNames)) {
        state.SkipWithError("unknown filter name");
        return;
    }
    // The filter gets a private copy of the picture, so a write to its source shows up in the
    // comparison after the loop and cannot spoil the shared picture for later runs.
    std::vector<uint8_t> src = picture, dst(kBytes);
    for (auto _ : state) {
        tav::imaging::ApplyNamedFilterTo(src.data(), dst.data(), kSide, kSide, args.name, 0, args.a[0], args.a[1],
                                         args.a[2], args.a[3], args.a[4], args.a[5], args.i1, 0, args.f[0], args.f[1],
                                         args.f[2], args.f[3], args.f[4], args.f[5], 0, 0, 0);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    if (src != picture || dst == picture)
        state.SkipWithError("the filter did not change the picture (or changed its source)");
    // Rate divides the pixel total by the elapsed time and invert turns that into time per pixel:
    // 100 ms per pass over 16,777,216 pixels gives about 5.96 ns.
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * kSide * kSide,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Filter(benchmark::State& state, Args args) { RunFilter(state, args); }

// The same filter straight from its per-pixel arithmetic (no tables or colour caches).
void BM_FilterDirect(benchmark::State& state, Args args)
{
    // The switch is global. RunFilter's early return for an unknown name also comes back here, so
    // the switch is set to true again for the benchmarks that follow.
    tav::imaging::filterFastPaths = false;
    RunFilter(state, args);
    tav::imaging::filterFastPaths = true;
}

void BM_FilterOnNoise(benchmark::State& state, Args args) { RunFilter(state, args, Noise()); }

void HSLAdjustOn(benchmark::State& state, const std::vector<uint8_t>& picture)
{
    std::vector<uint8_t> px = picture;
    for (auto _ : state) {
        state.PauseTiming();
        // The adjustment works in place, so each pass must start from the original pixels again;
        // otherwise it would adjust its own output. The copy is kept out of the timing.
        std::memcpy(px.data(), picture.data(), kBytes);
        state.ResumeTiming();
        if (tav::imaging::ProcessBufferHSLAdjust(px.data(), kSide, kSide, 40, 20, -10) != kSide)
            state.SkipWithError("the adjustment refused the picture");
        benchmark::ClobberMemory();
    }
    // The buffer is refilled before each pass and not after it, so here it still holds the last
    // result.
    if (px == picture)
        state.SkipWithError("the adjustment changed nothing");
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * kSide * kSide,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_HSLAdjust(benchmark::State& state) { HSLAdjustOn(state, Picture()); }
void BM_HSLAdjustOnNoise(benchmark::State& state) { HSLAdjustOn(state, Noise()); }
void BM_HSLAdjustDirect(benchmark::State& state)
{
    tav::imaging::filterFastPaths = false;
    HSLAdjustOn(state, Picture());
    tav::imaging::filterFastPaths = true;
}
void BM_HSLAdjustDirectOnNoise(benchmark::State& state)
{
    tav::imaging::filterFastPaths = false;
    HSLAdjustOn(state, Noise());
    tav::imaging::filterFastPaths = true;
}

// Eight full-image copies: the memory traffic floor of eight in-place passes.
void BM_EightMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> a = Picture(), b(kBytes);
    for (auto _ : state) {
        // Four round trips make eight copies, 512 MiB read and 512 MiB written per iteration. Each
        // trip ends back in a, so the contents stay the same.
        for (int i = 0; i < 4; ++i) {
            std::memcpy(b.data(), a.data(), kBytes);
            std::memcpy(a.data(), b.data(), kBytes);
        }
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * kSide * kSide,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK_CAPTURE(BM_Filter, ValueBlur, Args{"Value Blur", {400, 600}, 0, {}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Filter, NoiseReduction, Args{"Noise Reduction", {600, 100}, 0, {}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Filter, AdaptiveBlur, Args{"Adaptive Blur", {950, 500, 500}, 0, {}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Filter, HyperContrast, Args{"Hyper Contrast", {400}, 0, {}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Filter, AdjustLab, Args{"Adjust Lab", {550, 450, 520}, 0, {}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Filter, Vignette, Args{"Vignette", {0, 0, 0, 100, 200, 800}, 0, {1, 0, 0, 0, 0, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterDirect, ValueBlur, Args{"Value Blur", {400, 600}, 0, {}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterDirect, AdjustLab, Args{"Adjust Lab", {550, 450, 520}, 0, {}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterDirect, HyperContrast, Args{"Hyper Contrast", {400}, 0, {}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterOnNoise, AdjustLab, Args{"Adjust Lab", {550, 450, 520}, 0, {}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HSLAdjust)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HSLAdjustOnNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HSLAdjustDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HSLAdjustDirectOnNoise)->Unit(benchmark::kMillisecond);
// Registered next to the eight copies so that the two rows can be read together.
BENCHMARK_CAPTURE(BM_Filter, AntiAlias, Args{"Anti Alias", {500, 500, 900, 900}, 0, {}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightMemcpy)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
