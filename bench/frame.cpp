// The effect frame and geometry's layer round trip on a 2048 x 2048 canvas, against the streaming
// bound of their bytes measured in the same run (and, as a second figure, one memcpy of the layer):
//  - frame: TAV_GetRGBA32Layer of the current layer into the working buffer, then TAV_LoadRGBA32
//    with the selection (a soft mask): read 32 MiB, write 16; read 16 + 8 (mask) + 32, write 32;
//  - round trip: TAV_GetRGBA32Layer + TAV_LoadRGBA32Layer without the selection: read 32, write 16;
//    read 16, write 32.
// Counter of_memcpy = memcpy time / operation time. The working buffer and the plain load's layer rows
// go out with streaming stores, so their lines are not read before they are written.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "bound.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "mask/mask.h"
#include "tavwork.h"

namespace {

using tav::bench::AgainstBound;
using tav::bench::Stream;

constexpr int32_t kSide = 2048;
constexpr size_t kPixels = size_t{kSide} * kSide;

struct Scene {
    std::vector<uint8_t> working;          // the RGBA32 working buffer
    std::vector<uint8_t> a, b, c, d;       // bound buffers
    std::vector<uint8_t> layerFrom, layerTo; // memcpy of the layer's bytes
    Scene()
        : working(kPixels * 4), a(kPixels * 8, 1), b(kPixels * 4, 2), c(kPixels * 2, 3), d(kPixels * 8, 4),
          layerFrom(kPixels * 8, 5), layerTo(kPixels * 8, 6)
    {
        TAV_CreateImage(nullptr, kSide, kSide, 64, 0);
        TAV_CreateLayer(2, kSide, kSide);
        TAV_SetLayer(2);
        std::mt19937 random(5);
        uint16_t* p = tav::engine::layers[2].pixels;
        for (size_t i = 0; i < kPixels * 4; ++i)
            p[i] = static_cast<uint16_t>(random());
    }
    ~Scene() { TAV_DeleteImage(); }
};

// Times op against the bound, then reports one memcpy of the layer's bytes beside it.
template <class Op, class Bound>
void Run(benchmark::State& state, Scene& scene, Op op, Bound bound)
{
    AgainstBound(state, [] {}, op, bound);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
        Stream::Copy(scene.layerTo.data(), scene.layerFrom.data(), scene.layerFrom.size());
    const double memcpySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 5;
    state.counters["memcpy_ms"] = memcpySeconds * 1000;
    // The figure against one memcpy of the layer: memcpy time / operation time.
    const double opMs = state.counters["bound_ms"] / state.counters["of_bound"];
    state.counters["of_memcpy"] = memcpySeconds * 1000 / opMs;
}

void BM_EffectFrame(benchmark::State& state)
{
    Scene scene;
    // A soft selection: every mask value occurs.
    std::mt19937 random(6);
    for (size_t i = 0; i < kPixels; ++i)
        tav::mask::maskPlane[i] = static_cast<uint16_t>(random());
    TAV_EnableMask(1);
    // The work: the layer pixels with mask 0 stay; the fully selected ones take the working buffer.
    const std::vector<uint16_t> before(tav::engine::layers[2].pixels, tav::engine::layers[2].pixels + kPixels * 4);
    Run(
        state, scene,
        [&] {
            TAV_GetRGBA32Layer(scene.working.data(), kSide * 4, 2);
            TAV_LoadRGBA32(scene.working.data(), kSide * 4, 1);
        },
        [&] {
            Stream::Read(scene.a.data(), scene.a.size());
            Stream::Fill(scene.b.data(), scene.b.size());
            Stream::Read(scene.b.data(), scene.b.size());
            Stream::Read(scene.c.data(), scene.c.size());
            Stream::XorInto(scene.d.data(), scene.d.data(), scene.d.size());
        });
    const uint16_t* after = tav::engine::layers[2].pixels;
    for (size_t i = 0; i < kPixels; ++i)
        if ((tav::mask::maskPlane[i] >> 8) == 0 && std::memcmp(after + 4 * i, before.data() + 4 * i, 8) != 0) {
            state.SkipWithError("a protected pixel changed");
            break;
        }
}
BENCHMARK(BM_EffectFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_GeometryRoundTrip(benchmark::State& state)
{
    Scene scene;
    Run(
        state, scene,
        [&] {
            TAV_GetRGBA32Layer(scene.working.data(), kSide * 4, 2);
            TAV_LoadRGBA32Layer(scene.working.data(), kSide * 4, 2, 0, 0, kSide, kSide, 0);
        },
        [&] {
            Stream::Read(scene.a.data(), scene.a.size());
            Stream::Fill(scene.b.data(), scene.b.size());
            Stream::Read(scene.b.data(), scene.b.size());
            Stream::Fill(scene.d.data(), scene.d.size());
        });
    // The work: after the round trip every channel's low byte is gone (alpha 0 clears the pixel).
    const uint16_t* p = tav::engine::layers[2].pixels;
    for (size_t i = 0; i < kPixels * 4; ++i)
        if ((p[i] & 0xFF) != 0) {
            state.SkipWithError("the layer did not go through 8 bits");
            break;
        }
}
BENCHMARK(BM_GeometryRoundTrip)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
