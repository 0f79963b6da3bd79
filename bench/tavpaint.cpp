// tavpaint on a 4096 x 4096 canvas, each figure a ratio within one run:
//  - painting: compositing the changed rectangle into the view and uploading its tiles as textures,
//    against the dabs that changed it (a soft round stroke of 24-pixel dabs across the view);
//  - opening a 4096 x 4096 PNG as a document (canvas, layer, first view), against the engine's own
//    read of the same file: into a document of that size already, and into one of another size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "canvas_view.h"
#include "document.h"
#include "tavwork.h"
#include "view_buffer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kSide = 4096;
constexpr int32_t kViewWidth = 1280, kViewHeight = 800, kTile = 128;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Uploads the tiles a view rectangle touches, as the canvas widget does.
int UploadTiles(const tavpaint::ViewBuffer& view, const tavpaint::Rect& area)
{
    int uploaded = 0;
    for (int32_t y = area.y / kTile * kTile; y < area.y + area.height; y += kTile)
        for (int32_t x = area.x / kTile * kTile; x < area.x + area.width; x += kTile) {
            const int32_t w = std::min(kTile, view.Width() - x), h = std::min(kTile, view.Height() - y);
            GdkTexture* t = tavpaint::CanvasTileTexture(view, x, y, w, h);
            benchmark::DoNotOptimize(t);
            g_object_unref(t);
            ++uploaded;
        }
    return uploaded;
}

void PaintThenShow(benchmark::State& state)
{
    tavpaint::Document d;
    d.New(kSide, kSide);
    d.AddLayer("Multiply");
    d.SetColour({40, 90, 200});
    tavpaint::ViewBuffer view;
    view.SetViewport(kViewWidth, kViewHeight);
    view.SetOrigin(1500, 1500, kSide, kSide);
    view.Update({}, kSide, kSide);
    d.TakeChanged();
    double dabSeconds = 0, showSeconds = 0;
    long dabs = 0, tiles = 0, strokes = 0;
    for (auto _ : state) {
        // One pointer event's worth of painting, as the canvas handles it: dabs, then the view.
        const double y = 1500 + 40 + (strokes * 37) % (kViewHeight - 80);
        d.BeginStroke({1500 + 40, y, 1});
        d.TakeChanged();
        for (int step = 1; step <= 30; ++step) {
            const auto a = Clock::now();
            d.StrokeTo({1500 + 40 + step * 36.0, y + 20 * std::sin(step / 3.0), 1});
            const auto b = Clock::now();
            const tavpaint::Rect changed = d.TakeChanged();
            const tavpaint::Rect written = view.Update(changed, kSide, kSide);
            tiles += UploadTiles(view, written);
            const auto c = Clock::now();
            dabSeconds += Seconds(a, b), showSeconds += Seconds(b, c);
        }
        dabs += static_cast<long>(d.LastStrokeDabs().size());
        d.EndStroke();
        ++strokes;
    }
    if (dabs == 0 || tiles == 0)
        state.SkipWithError("nothing was painted or shown");
    state.counters["dabs"] = static_cast<double>(dabs);
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["dab_ms"] = dabSeconds * 1e3;
    state.counters["show_ms"] = showSeconds * 1e3;
    state.counters["show_over_dabs"] = showSeconds / dabSeconds; // issue figure: at most 2
}
BENCHMARK(PaintThenShow)->Iterations(20)->Unit(benchmark::kMillisecond);

// A 4096 x 4096 picture with smooth colour and painted detail, so the PNG is neither trivial nor noise.
std::string MakePicture()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = "/tmp/bench_tavpaint_4096.png";
    std::vector<uint8_t> rgba(static_cast<size_t>(kSide) * kSide * 4);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kSide + x) * 4];
            p[0] = static_cast<uint8_t>(x / 16), p[1] = static_cast<uint8_t>(y / 16);
            p[2] = static_cast<uint8_t>(128 + 100 * std::sin((x + 2 * y) / 90.0) * std::cos(x / 300.0));
            p[3] = 255;
        }
    TAV_WriteToFileRGBA32(rgba.data(), kSide, kSide, path.c_str(), ".png", 96);
    return path;
}

void OpenPicture(benchmark::State& state)
{
    const std::string path = MakePicture();
    tavpaint::Document d;
    tavpaint::ViewBuffer view;
    view.SetViewport(kViewWidth, kViewHeight);
    // One untimed open first: the first use of this much memory in a process can pay for the system
    // backing it (on a virtual machine, the host's first touch), which no later open pays again.
    d.Open(path);
    // Each figure is the fastest of its runs, so a neighbour's burst on a shared machine does not
    // land on one side of the ratio only.
    double readSeconds = 1e9, openSeconds = 1e9, readTotal = 0, openTotal = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            d.New(1024, 768); // the document had another size: every canvas buffer is new
            state.ResumeTiming();
        }
        const auto a = Clock::now();
        const int32_t read = TAV_ReadFromFile(path.c_str());
        TAV_DeleteNewRGBA();
        const auto b = Clock::now();
        const bool opened = d.Open(path);
        view.Invalidate();
        const tavpaint::Rect shown = view.Update(d.TakeChanged(), d.Width(), d.Height());
        UploadTiles(view, shown);
        const auto c = Clock::now();
        if (read != 1 || !opened || d.Width() != kSide) {
            state.SkipWithError("the picture did not open");
            return;
        }
        readSeconds = std::min(readSeconds, Seconds(a, b)), openSeconds = std::min(openSeconds, Seconds(b, c));
        readTotal += Seconds(a, b), openTotal += Seconds(b, c);
    }
    state.counters["read_ms"] = readSeconds * 1e3;
    state.counters["open_ms"] = openSeconds * 1e3;
    state.counters["open_over_read"] = openSeconds / readSeconds; // issue figure: at most 1.2
    state.counters["mean_open_over_read"] = openTotal / readTotal;
}
// Argument 1: the document already has the picture's size (a reopen); 0: it had another size.
BENCHMARK(OpenPicture)->Arg(1)->Arg(0)->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
