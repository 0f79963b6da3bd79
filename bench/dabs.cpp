// Dab throughput on a 4096 x 4096 canvas: hard round dabs (softness 0) of sides 16, 64 and 256 at
// random positions, (a) Normal into the current layer, (b) into the paint layer, (c) with grit,
// (d) with the blend buffer (copy, then a mode-32 dab). Peer: libmypaint's dabs of the same radius,
// hardness 1 (a hard disc, like softness 0) and opaque colour on a fixed tiled surface, each dab
// finished before the next. Both sides check that their last dab left paint.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "brush/paint_layer.h"
#include "engine/layers.h"
#include "tavwork.h"

#ifdef TAV_HAVE_MYPAINT
extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}
#endif

namespace {

constexpr int32_t kSide = 4096;
constexpr int32_t kArea = 256;
constexpr int32_t kPositions = 4096;

struct Position {
    int32_t x, y;
};
std::vector<Position> positions;

// A hard round tool of side n through the tool exports: softness 0, opaque, mode 32; grit cells of 4
// pixels when asked (pattern grit, density 200); blend strength 128 when asked.
void SetBrush(int32_t n, bool grit, bool blend)
{
    TAV_SetRandomSeed(11);
    TAV_SetSize(n);
    TAV_SetAlpha(100);
    TAV_SetDensity(grit ? 201 : 256);
    TAV_SetTool(1.0f, grit ? 4 : 0, 160, 200, 0, 0, 1 << 30, blend ? 128 : 0, 0, 0, 0, 0, 0, "", "", 0);
    TAV_SetColor(255, 128, 0);
}

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    TAV_CreateImage(nullptr, kSide, kSide, kArea, 0);
    TAV_CreateLayer(2, kSide, kSide);
    TAV_SetLayer(2);
    std::mt19937 rng(42);
    for (int32_t i = 0; i < kPositions; ++i)
        positions.push_back({static_cast<int32_t>(rng() % kSide), static_cast<int32_t>(rng() % kSide)});
}

enum Case { kCurrentLayer, kPaintLayer, kGrit, kBlend };

// Some pixel of the dab's square about p carries alpha.
bool PaintedNear(const tav::engine::Layer& layer, Position p, int32_t n)
{
    if (!layer.pixels)
        return false;
    for (int32_t y = std::max(0, p.y - n); y < std::min(kSide, p.y + n); ++y)
        for (int32_t x = std::max(0, p.x - n); x < std::min(kSide, p.x + n); ++x)
            if (layer.pixels[(static_cast<size_t>(y) * kSide + x) * 4 + 3] != 0)
                return true;
    return false;
}

void UsePaintLayer(bool on)
{
    if (on)
        TAV_CreatePaintLayer(100, "Normal");
    else
        TAV_DeletePaintLayer();
}

void Dabs(benchmark::State& state, Case which)
{
    Setup();
    const int32_t n = static_cast<int32_t>(state.range(0));
    SetBrush(n, which == kGrit, which == kBlend);
    UsePaintLayer(which == kPaintLayer);
    size_t i = 0;
    Position p{};
    for (auto _ : state) {
        p = positions[i++ % kPositions];
        if (which == kBlend)
            TAV_CopyBlendBufferSurface(p.x, p.y, 64, 0);
        TAV_DrawDabGrit(p.x, p.y, 0xFF00, 0x8000, 0x0000);
    }
    if (!PaintedNear(which == kPaintLayer ? tav::brush::paintLayer : tav::engine::layers[2], p, n))
        state.SkipWithError("the last dab left no paint");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * n * n / 1e6,
                                                  benchmark::Counter::kIsRate);
    UsePaintLayer(false);
}

#ifdef TAV_HAVE_MYPAINT
void MyPaintDabs(benchmark::State& state)
{
    Setup();
    const int32_t n = static_cast<int32_t>(state.range(0));
    static MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
    MyPaintSurface* s = mypaint_fixed_tiled_surface_interface(surface);
    size_t i = 0;
    Position p{};
    for (auto _ : state) {
        p = positions[i++ % kPositions];
        mypaint_surface_begin_atomic(s);
        mypaint_surface_draw_dab(s, static_cast<float>(p.x), static_cast<float>(p.y), n / 2.0f, 1.0f, 0.5f, 0.0f, 1.0f,
                                 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(s, &roi);
    }
    if (mypaint_surface_get_alpha(s, static_cast<float>(p.x), static_cast<float>(p.y), 1.0f) <= 0.0f)
        state.SkipWithError("the last dab left no paint");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * n * n / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(MyPaintDabs)->Arg(16)->Arg(64)->Arg(256);
#endif

void CurrentLayer(benchmark::State& s) { Dabs(s, kCurrentLayer); }
void PaintLayer(benchmark::State& s) { Dabs(s, kPaintLayer); }
void Grit(benchmark::State& s) { Dabs(s, kGrit); }
void BlendBuffer(benchmark::State& s) { Dabs(s, kBlend); }
BENCHMARK(CurrentLayer)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(PaintLayer)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(Grit)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BlendBuffer)->Arg(16)->Arg(64)->Arg(256);

// Collects dabs per second by benchmark name to print the ratios against the peer.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it == run.counters.end())
                continue;
            // With repetitions the median stands for the benchmark; without, the single run.
            std::string name = run.benchmark_name();
            const std::string median = "_median";
            if (run.run_type == Run::RT_Aggregate) {
                if (name.size() <= median.size() || name.compare(name.size() - median.size(), median.size(), median) != 0)
                    continue;
                name.resize(name.size() - median.size());
            }
            rates[name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nours / libmypaint dabs per second (same radius, same positions):\n");
    for (const char* name : {"CurrentLayer", "PaintLayer", "Grit", "BlendBuffer"})
        for (int n : {16, 64, 256}) {
            const std::string ours = std::string(name) + "/" + std::to_string(n);
            const std::string peer = "MyPaintDabs/" + std::to_string(n);
            if (reporter.rates.count(ours) && reporter.rates.count(peer))
                std::printf("  %-18s %8.0f vs %8.0f  ratio %.2f\n", ours.c_str(), reporter.rates[ours],
                            reporter.rates[peer], reporter.rates[ours] / reporter.rates[peer]);
        }
    TAV_DeleteImage();
    benchmark::Shutdown();
    return 0;
}
