// Dab throughput on a 4096 x 4096 canvas: soft round dabs (softness 128) of sides 16, 64 and 256 at
// random positions, (a) Normal into the current layer, (b) into the paint layer, (c) with grit,
// (d) with the blend buffer (copy, then a mode-32 dab). Peer: libmypaint's dabs of the same radius,
// hardness 0.5 and opaque colour on a fixed tiled surface, each dab finished before the next.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "brush/blend_buffer.h"
#include "brush/brush_state.h"
#include "brush/dab.h"
#include "brush/paint_layer.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "tavwork.h"

#ifdef TAV_HAVE_MYPAINT
extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}
#endif

using namespace tav;

namespace {

constexpr int32_t kSide = 4096;
constexpr int32_t kArea = 256;
constexpr int32_t kPositions = 4096;

struct Position {
    int32_t x, y;
};
std::vector<Position> positions;

// Round shape of side n: full inside, then a linear fall-off over the outer 128/255 of the radius.
void BuildSoftRoundShape(int32_t n)
{
    const double radius = n / 2.0;
    const double hard = radius * (1.0 - 128.0 / 255.0);
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            const double dx = c + 0.5 - radius, dy = r + 0.5 - radius;
            const double d = std::sqrt(dx * dx + dy * dy);
            double v = d <= hard ? 1.0 : d >= radius ? 0.0 : (radius - d) / (radius - hard);
            brush::dabShape[static_cast<size_t>(r) * kArea + static_cast<size_t>(c)] = static_cast<uint16_t>(v * 65535.0);
        }
}

void SetBrush(int32_t n)
{
    brush::BrushState& st = brush::brushState;
    st = brush::BrushState{};
    st.size = st.scaleCount = n;
    for (int32_t i = 0; i < n; ++i)
        st.scaleTable[i] = i;
    st.alphaPercent = 100;
    st.alphaScale = 128;
    st.mixMode = 32;
    st.mixAmount = 256;
    BuildSoftRoundShape(n);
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
    std::mt19937 grit(7);
    for (auto& variant : brush::gritVariants)
        for (size_t i = 0; i < variant.count; ++i)
            variant[i] = static_cast<uint8_t>(grit() % 256);
}

enum Case { kCurrentLayer, kPaintLayer, kGrit, kBlend };

void UsePaintLayer(bool on)
{
    if (on && !brush::paintLayer.pixels) {
        brush::paintLayer.pixels = static_cast<uint16_t*>(AllocateBytes(engine::CanvasPixels() * 8));
        std::memset(brush::paintLayer.pixels, 0, engine::CanvasPixels() * 8);
        brush::paintLayer.width = brush::paintLayer.height = kSide;
        brush::paintLayer.stride = kSide * 4;
        brush::ResetPaintDirty();
    } else if (!on) {
        brush::FreePaintLayer();
    }
}

void Dabs(benchmark::State& state, Case which)
{
    Setup();
    const int32_t n = static_cast<int32_t>(state.range(0));
    SetBrush(n);
    brush::BrushState& st = brush::brushState;
    UsePaintLayer(which == kPaintLayer);
    if (which == kGrit) {
        st.gritCellSize = 4;
        st.density = 200;
        st.currentGrit = brush::gritVariants[0].data;
        st.drawingLength = 1 << 30;
    }
    if (which == kBlend) {
        st.blendStrength = 128;
        st.blendStrengthInverse = 128;
    }
    size_t i = 0;
    for (auto _ : state) {
        const Position p = positions[i++ % kPositions];
        if (which == kBlend)
            brush::DoCopyBlendBuffer(p.x, p.y, brush::SurfacePlane(), 64, 0);
        brush::DrawDabGrit(p.x, p.y, 0xFF00, 0x8000, 0x0000);
    }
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
    for (auto _ : state) {
        const Position p = positions[i++ % kPositions];
        mypaint_surface_begin_atomic(s);
        mypaint_surface_draw_dab(s, static_cast<float>(p.x), static_cast<float>(p.y), n / 2.0f, 1.0f, 0.5f, 0.0f, 1.0f,
                                 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(s, &roi);
    }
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
            if (it != run.counters.end())
                rates[run.benchmark_name()] = it->second;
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
