// Compositor benchmarks on a 2048 x 2048 canvas, single-threaded, fixed seeds:
//  1. white background + 7 opaque Normal layers at 1:1 against streaming the same 8 x 8 bytes per pixel,
//     and against the bytes that must be read once the hidden layers are skipped (8 in, 3 out);
//  2. 8 half-transparent layers per mode (over the white background): ns per pixel-layer, and the same
//     scene through pixman's floating-point combiners (PIXMAN_rgba_float) as the peer;
//  3. a 4x reduction and an 8x enlargement: time per output pixel against the bound of its bytes, and
//     per composited canvas pixel;
//  4. the merge benchmark (bench/merge.cpp) times MergeLayer against RenderPair of compose_scene.h.
// A summary with the ratios is printed after the Google Benchmark table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "compose_scene.h"
#ifdef TAV_HAVE_PIXMAN
#include <pixman.h>
#endif

using namespace tav;
using namespace tav::bench;

namespace {

// Not every value is a time: the scale benchmarks also store pixel counts under keys of their own.
// Summary looks entries up by exact string, so a renamed key must change in both places. Google
// Benchmark may call a function several times with growing iteration counts, and the last call
// overwrites the earlier means.
std::map<std::string, double> secondsPerRun; // filled by each benchmark, read by the summary

// Runs f in the benchmark loop and records the mean seconds of one run under name. The untimed
// reset before each run (a peer's fresh destination) is left out of both clocks, so it counts
// against neither side of a ratio.
template <class F, class Reset = void (*)()>
void Timed(benchmark::State& state, const std::string& name, F&& f, Reset reset = [] {})
{
    double s = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    if (runs > 0)
        secondsPerRun[name] = s / static_cast<double>(runs);
}

// Being at namespace scope, this can be used by the captureless lambdas passed to Timed. The scene
// builders size it first, so the resize in RenderPair finds the right size and allocates nothing
// while timed.
std::vector<uint8_t> output;

// ---- 1. Opaque Normal stack against the memory stream

void OpaqueScene()
{
    // MakeCanvas deletes the previous image and returns the scale to 1:1, so a scene does not
    // depend on which benchmark ran before it.
    MakeCanvas();
    MakeLayer(1, "Normal", Alpha::Opaque, 1);
    // The seeds are 102 to 108, one for each slot, so the layers hold different pixels. Slot 1
    // ignores its seed because MakeLayer returns before filling it.
    for (int32_t slot = 2; slot <= 8; ++slot)
        MakeLayer(slot, "Normal", Alpha::Opaque, 100 + static_cast<uint32_t>(slot));
    output.assign(engine::CanvasPixels() * 3, 0);
}

// Reads the eight layers from slot first on, 8 bytes at a time.
void StreamLayers(int32_t first)
{
    const size_t n = engine::CanvasPixels();
    uint64_t sum = 0;
    for (int32_t slot = first; slot < first + 8; ++slot) {
        const uint64_t* p = reinterpret_cast<const uint64_t*>(engine::layers[slot].pixels);
        for (size_t i = 0; i < n; ++i)
            sum += p[i];
    }
    benchmark::DoNotOptimize(sum);
}

// Sets counter of_bound of a benchmark that just ran: the time `bytes` per output pixel take at the
// streaming bandwidth, measured now over the half-transparent scene's eight upper layers, over the
// mean time of one run.
void CountAgainstStream(benchmark::State& state, double outputPixels, double bytesPerPixel, double runSeconds)
{
    const double stream = BestSeconds(2, [] { StreamLayers(2); });
    const double bytesPerSecond = 64.0 * static_cast<double>(engine::CanvasPixels()) / stream;
    state.counters["of_bound"] = outputPixels * bytesPerPixel / bytesPerSecond / runSeconds;
}

void BM_StreamEightLayers(benchmark::State& state)
{
    OpaqueScene();
    const size_t n = engine::CanvasPixels();
    Timed(state, "stream", [] { StreamLayers(1); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n) * 64);
}

void BM_RenderOpaqueNormal(benchmark::State& state, compose::KernelChoice choice, const char* name, bool occlusion)
{
    OpaqueScene();
    compose::UseKernels(choice);
    compose::UseOcclusion(occlusion);
    Timed(state, name, [] { RenderPair(output); });
    // The work: the top layer's colour is what shows.
    const uint16_t* top = engine::layers[8].pixels;
    if (output[0] != top[2] >> 8 || output[1] != top[1] >> 8 || output[2] != top[0] >> 8)
        state.SkipWithError("the top layer does not show");
    compose::UseOcclusion(true);
    compose::UseKernels(compose::KernelChoice::Best);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(engine::CanvasPixels()) * 64);
}

// ---- 2. Half-transparent layers per mode

struct ModeCase {
    // Serves three purposes: the mode string given to MakeLayer, part of the benchmark name, and
    // part of the key that Summary looks up.
    const char* name;
#ifdef TAV_HAVE_PIXMAN
    pixman_op_t op;
    // False means main registers no pixman benchmark for the mode, so the op in that entry is only
    // a filler.
    bool hasPeer;
#endif
};

// The entries have static storage, which lets main hand pointers to them to benchmarks that run
// after the registration loop has ended.
const ModeCase kModes[] = {
#ifdef TAV_HAVE_PIXMAN
    {"Normal", PIXMAN_OP_OVER, true},       {"Multiply", PIXMAN_OP_MULTIPLY, true},
    {"Screen", PIXMAN_OP_SCREEN, true},     {"Overlay", PIXMAN_OP_OVERLAY, true},
    {"Soft Light", PIXMAN_OP_SOFT_LIGHT, true}, {"Dodge", PIXMAN_OP_COLOR_DODGE, true},
    {"Texturize2", PIXMAN_OP_OVER, false},
#else
    {"Normal"}, {"Multiply"}, {"Screen"}, {"Overlay"}, {"Soft Light"}, {"Dodge"}, {"Texturize2"},
#endif
};
constexpr int32_t kHalfLayers = 8;

void HalfScene(const char* mode)
{
    MakeCanvas();
    MakeLayer(1, "Normal", Alpha::Opaque, 1);
    // Fills slots 2 to 9 with seeds 500 to 507. BuildPixmanScene reads the same slots, so both
    // sides composite the same pixels.
    for (int32_t i = 0; i < kHalfLayers; ++i)
        MakeLayer(2 + i, mode, Alpha::Half, 500 + static_cast<uint32_t>(i));
    output.assign(engine::CanvasPixels() * 3, 0);
}

void BM_RenderHalf(benchmark::State& state, const char* mode)
{
    HalfScene(mode);
    Timed(state, std::string("half ") + mode, [] { RenderPair(output); });
    // The rate divides the pixel-layers by the elapsed time and the inversion turns that into
    // seconds per pixel-layer. One run covers 2048 x 2048 x 8 = 33,554,432 of them, so a 100 ms
    // render gives about 2.98 ns.
    state.counters["ns/pixel-layer"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(engine::CanvasPixels()) * kHalfLayers,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#ifdef TAV_HAVE_PIXMAN
// Owns the memory behind the pixman images, which only point into these vectors. The vectors must
// not be resized or destroyed while an image still refers to them.
struct PixmanScene {
    std::vector<float> dest;
    std::vector<std::vector<float>> layers;
    std::vector<uint8_t> out;
};

// The same canvas as premultiplied float images: white destination, the layers on top.
void BuildPixmanScene(PixmanScene& ps)
{
    // Needs HalfScene to have run, since the sources are read from the engine's layers rather than
    // generated again.
    const size_t n = engine::CanvasPixels();
    ps.dest.assign(4 * n, 1.0f);
    ps.layers.resize(kHalfLayers);
    for (int32_t i = 0; i < kHalfLayers; ++i) {
        const uint16_t* p = engine::layers[2 + i].pixels;
        std::vector<float>& f = ps.layers[static_cast<size_t>(i)];
        f.resize(4 * n);
        for (size_t k = 0; k < n; ++k) {
            // Colours are a byte times 256, so they peak at 255 x 256 = 65280 and are divided by
            // that to reach 1.0. A colour of 0x8000 gives 0.502; with an alpha of 0x8000, about
            // 0.5, the stored premultiplied value is about 0.251.
            const float a = static_cast<float>(p[4 * k + 3]) / 65535.0f;
            for (int c = 0; c < 3; ++c)
                f[4 * k + static_cast<size_t>(c)] = static_cast<float>(p[4 * k + static_cast<size_t>(c)]) / 65280.0f * a;
            f[4 * k + 3] = a;
        }
    }
    ps.out.assign(3 * n, 0);
}

void BM_PixmanHalf(benchmark::State& state, const ModeCase* mc)
{
    HalfScene(mc->name);
    PixmanScene ps;
    BuildPixmanScene(ps);
    const int32_t side = engine::canvasWidth;
    const int stride = side * 16;
    std::vector<pixman_image_t*> sources;
    for (auto& l : ps.layers)
        sources.push_back(pixman_image_create_bits(PIXMAN_rgba_float, side, side, reinterpret_cast<uint32_t*>(l.data()), stride));
    const std::vector<float> white = ps.dest;
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_rgba_float, side, side, reinterpret_cast<uint32_t*>(ps.dest.data()), stride);
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_r8g8b8, side, side, reinterpret_cast<uint32_t*>(ps.out.data()),
                                                   ((side * 3 + 3) / 4) * 4);
    Timed(
        state, std::string("pixman ") + mc->name,
        [&] {
            for (pixman_image_t* s : sources)
                pixman_image_composite32(mc->op, s, nullptr, dst, 0, 0, 0, 0, 0, 0, side, side);
            pixman_image_composite32(PIXMAN_OP_SRC, dst, nullptr, out, 0, 0, 0, 0, 0, 0, side, side);
        },
        [&] { std::memcpy(ps.dest.data(), white.data(), white.size() * sizeof(float)); });
    for (pixman_image_t* s : sources)
        pixman_image_unref(s);
    pixman_image_unref(dst);
    pixman_image_unref(out);
    state.counters["ns/pixel-layer"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(engine::CanvasPixels()) * kHalfLayers,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
#endif

// ---- 3. Reduction and enlargement of the half-transparent Normal scene

// Bytes per output pixel: a 4x reduction reads one pixel of each of the 9 layers every 32 bytes of a
// row (half a cache line each) and writes 3; the 8x enlargement writes 3 and reads 9 x 8 / 64.
constexpr double kReduceBytes = 9 * 32.0 + 3, kEnlargeBytes = 3 + 9 * 8 / 64.0;

void BM_Reduce4(benchmark::State& state)
{
    HalfScene("Normal");
    TAV_SetScale(1, 4.0f);
    const compose::RenderExtent e = compose::RenderSize(0, 0, kSide, kSide);
    std::vector<uint8_t> out(static_cast<size_t>(e.columns) * static_cast<size_t>(e.rows) * 3);
    Timed(state, "reduce4", [&] { TAV_Render(out.data(), 3 * e.columns, 0, 0, kSide, kSide); });
    secondsPerRun["reduce4 pixels"] = static_cast<double>(e.columns) * e.rows;
    CountAgainstStream(state, static_cast<double>(e.columns) * e.rows, kReduceBytes, secondsPerRun["reduce4"]);
}

void BM_Enlarge8(benchmark::State& state)
{
    HalfScene("Normal");
    TAV_SetScale(8, 0.125f);
    // A 256 x 256 canvas rectangle fills the 2048 x 2048 view.
    const compose::RenderExtent e = compose::RenderSize(512, 512, 256, 256);
    std::vector<uint8_t> out(static_cast<size_t>(e.columns) * static_cast<size_t>(e.rows) * 3);
    const uint64_t before = compose::compositedPixels;
    TAV_Render(out.data(), 3 * e.columns, 512, 512, 256, 256);
    secondsPerRun["enlarge8 composited"] = static_cast<double>(compose::compositedPixels - before);
    Timed(state, "enlarge8", [&] { TAV_Render(out.data(), 3 * e.columns, 512, 512, 256, 256); });
    secondsPerRun["enlarge8 pixels"] = static_cast<double>(e.columns) * e.rows;
    CountAgainstStream(state, static_cast<double>(e.columns) * e.rows, kEnlargeBytes, secondsPerRun["enlarge8"]);
}

// Gives part 3 its own 1:1 baseline, so that part does not need the per-mode benchmarks to have
// run.
void BM_OneToOneHalfNormal(benchmark::State& state)
{
    HalfScene("Normal");
    Timed(state, "one half Normal", [] { RenderPair(output); });
}

void Summary()
{
    auto get = [](const char* k) {
        auto it = secondsPerRun.find(k);
        return it == secondsPerRun.end() ? 0.0 : it->second;
    };
    const double px = static_cast<double>(kSide) * kSide;
    std::printf("\n== Summary (2048 x 2048, one thread) ==\n");
    const double stream = get("stream");
    // Only the top layer must be read once the layers under it are hidden: 8 B in and 3 B out per pixel.
    const double visibleBound = stream * 11.0 / 64.0;
    for (const char* k : {"render opaque best", "render opaque best, every layer read", "render opaque scalar",
                          "render opaque reference"}) {
        const double t = get(k);
        if (t > 0)
            std::printf("1. %-38s %8.2f ms  of the 8 x 8 B/pixel stream bound (%.2f ms): %.2f;"
                        " of the visible bytes' bound (%.2f ms): %.2f\n",
                        k, t * 1e3, stream * 1e3, stream / t, visibleBound * 1e3, visibleBound / t);
    }
    std::printf("2. 8 half-transparent layers over white: ns per pixel-layer, ours / pixman float\n");
    for (const ModeCase& mc : kModes) {
        const double ours = get((std::string("half ") + mc.name).c_str()) / (px * kHalfLayers) * 1e9;
        const double peer = get((std::string("pixman ") + mc.name).c_str()) / (px * kHalfLayers) * 1e9;
        if (ours <= 0)
            continue;
        if (peer > 0)
            std::printf("   %-12s ours %6.2f  pixman %6.2f  ratio %.2f\n", mc.name, ours, peer, ours / peer);
        else
            std::printf("   %-12s ours %6.2f  (no pixman operator)\n", mc.name, ours);
    }
    const double one = get("one half Normal") / px * 1e9;
    const double red = get("reduce4") / get("reduce4 pixels") * 1e9;
    const double enl = get("enlarge8") / get("enlarge8 pixels") * 1e9;
    if (one <= 0 || get("reduce4") <= 0 || get("enlarge8") <= 0)
        return;
    // Bytes per output pixel over the bandwidth of the stream (the last repetition's; the benchmarks'
    // of_bound counters hold each repetition's own).
    if (stream > 0) {
        const double bytesPerSecond = 64.0 * px / stream;
        const double reduceBound = kReduceBytes / bytesPerSecond * 1e9, enlargeBound = kEnlargeBytes / bytesPerSecond * 1e9;
        std::printf("3. per output pixel against the bound of its bytes: 4x reduction %.2f / %.2f ns = %.2f;"
                    " 8x enlargement %.3f / %.3f ns = %.2f\n",
                    reduceBound, red, reduceBound / red, enlargeBound, enl, enlargeBound / enl);
    }
    std::printf("3. half-transparent Normal: 1:1 %.2f ns/output pixel; 4x reduction %.2f ns/output pixel;\n"
                "   8x enlargement %.3f ns/output pixel = %.2f ns per composited canvas pixel\n"
                "   (%.0f output pixels, %.0f pixels composited per render: each canvas pixel once)\n",
                one, red, enl, enl * 64, get("enlarge8 pixels"), get("enlarge8 composited"));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Stream8Layers", BM_StreamEightLayers)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RenderOpaqueNormal/best", BM_RenderOpaqueNormal, compose::KernelChoice::Best,
                                 "render opaque best", true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RenderOpaqueNormal/best-every-layer", BM_RenderOpaqueNormal,
                                 compose::KernelChoice::Best, "render opaque best, every layer read", false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RenderOpaqueNormal/scalar", BM_RenderOpaqueNormal, compose::KernelChoice::Scalar,
                                 "render opaque scalar", true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RenderOpaqueNormal/reference", BM_RenderOpaqueNormal,
                                 compose::KernelChoice::Reference, "render opaque reference", true)
        ->Unit(benchmark::kMillisecond);
    for (const ModeCase& mc : kModes) {
        benchmark::RegisterBenchmark((std::string("RenderHalf/") + mc.name).c_str(), BM_RenderHalf, mc.name)
            ->Unit(benchmark::kMillisecond);
#ifdef TAV_HAVE_PIXMAN
        if (mc.hasPeer)
            benchmark::RegisterBenchmark((std::string("PixmanHalf/") + mc.name).c_str(), BM_PixmanHalf, &mc)
                ->Unit(benchmark::kMillisecond);
#endif
    }
    benchmark::RegisterBenchmark("OneToOneHalfNormal", BM_OneToOneHalfNormal)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Reduce4", BM_Reduce4)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Enlarge8", BM_Enlarge8)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Summary();
    TAV_DeleteImage();
    return 0;
}
