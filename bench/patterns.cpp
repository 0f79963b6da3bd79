// Pattern scripts at 1024 x 1024: every shipped script in ns/pixel against libpng (level 6) writing the
// same picture in the same run, and one layer of 4-octave gradient noise against a plain scalar loop
// of the same noise.
#include "patterns/noise.h"
#include "patterns/pattern_script.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tav::patterns;
using Clock = std::chrono::steady_clock;
// Used for both sides, so a picture has 1,048,576 pixels and its RGBA buffer holds 4 MiB.
constexpr int32_t kSide = 1024;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// libpng calls this for each piece of output. The io pointer is the vector that WritePng passed to
// png_set_write_fn, so the PNG grows in memory and no disk time enters the measurement.
void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// The bytes are already in the vector, so there is nothing to flush. Passing null instead would
// make libpng install its default flush, which treats the io pointer as a FILE*.
void Flush(png_structp) {}

// libpng's own writer at zlib level 6 (its default), RGBA, into memory.
size_t WritePng(const std::vector<uint8_t>& rgba, int32_t w, int32_t h)
{
    std::vector<uint8_t> out;
    // Half the raw size (2 MiB for a 1024 x 1024 picture) limits reallocation inside the timed
    // call; larger output still fits because the vector grows.
    out.reserve(rgba.size() / 2);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. The 0 returned then cannot be mistaken for a
    // written PNG, and ShippedScript takes it as failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * w * 4]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.size();
}

std::filesystem::path Library()
{
    return std::filesystem::path(TAV_SOURCE_DIR) / "share" / "tavwork" / "patterns";
}

// Loads the script once, outside the timing, then renders and encodes in every iteration so that
// both times come from the same conditions.
void ShippedScript(benchmark::State& state, std::string path)
{
    Script script;
    Reason reason;
    if (!LoadScriptFile(path.c_str(), script, reason)) {
        state.SkipWithError(reason.text);
        return;
    }
    std::vector<uint8_t> rgba(size_t{kSide} * kSide * 4);
    double render = 0, png = 0;
    size_t pngBytes = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!RenderScript(script, kSide, kSide, rgba.data(), ByteOrder::RGBA, reason)) {
            state.SkipWithError(reason.text);
            return;
        }
        const auto t1 = Clock::now();
        pngBytes = WritePng(rgba, kSide, kSide);
        const auto t2 = Clock::now();
        render += Seconds(t0, t1), png += Seconds(t1, t2);
        // Only the render counts as the benchmark's time; the PNG encoding is summed separately
        // and appears in the counters alone.
        state.SetIterationTime(Seconds(t0, t1));
        benchmark::DoNotOptimize(rgba.data());
    }
    // The work is checked as done: a picture, not a flat colour, and a PNG of it.
    if (std::all_of(rgba.begin(), rgba.end(), [&](uint8_t b) { return b == rgba[0]; }) || pngBytes == 0)
        state.SkipWithError("no picture rendered");
    const double n = static_cast<double>(state.iterations());
    // Seconds per iteration over pixels, in nanoseconds: a render of 10.48576 ms gives 10 ns per
    // pixel.
    state.counters["ns_per_pixel"] = render / n / (double{kSide} * kSide) * 1e9;
    state.counters["png6_ms"] = png / n * 1e3;
    state.counters["render_over_png6"] = render / png;
}

// One 4-octave fBm layer of gradient noise (no ramp) through the renderer, and the same values from
// a plain loop over the noise function: the renderer's row machinery should cost little on top.
void GradientNoiseLayer(benchmark::State& state)
{
    // The scale, octave count and seed here are repeated by hand in the reference loop (cells = 8,
    // k < 4, seed = 5); change them together or the comparison at the end fails.
    const char* text = "tavpattern 1\nsize 1024 1024\ntile yes\nlayer gradient\n  scale 8\n  octaves 4\n  seed 5\n";
    Script script;
    Reason reason;
    if (!ParseScript(text, std::strlen(text), "", script, reason)) {
        state.SkipWithError(reason.text);
        return;
    }
    std::vector<uint8_t> viaRenderer(size_t{kSide} * kSide * 4), viaLoop(size_t{kSide} * kSide * 4);
    double renderer = 0, loop = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        RenderScript(script, kSide, kSide, viaRenderer.data(), ByteOrder::RGBA, reason);
        const auto t1 = Clock::now();
        // The reference: octave k has 8 x 2^k cells, amplitude 2^-k, seeds as the renderer derives them.
        const uint32_t seed = 5;
        for (int32_t y = 0; y < kSide; ++y) {
            // Samples at pixel centres: row 0 gives 0.5 / 1024 and the last row 1023.5 / 1024, so
            // v stays inside 0 to 1.
            const float v = (static_cast<float>(y) + 0.5f) * (1.0f / kSide);
            uint8_t* row = &viaLoop[static_cast<size_t>(y) * kSide * 4];
            for (int32_t x = 0; x < kSide; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) * (1.0f / kSide);
                float sum = 0, amplitude = 1, cells = 8;
                for (int32_t k = 0; k < 4; ++k) {
                    const int32_t period = static_cast<int32_t>(cells);
                    sum += amplitude * GradientNoise(u * cells, v * cells, period, period, OctaveSeed(seed, k));
                    amplitude *= 0.5f, cells *= 2.0f;
                }
                // The amplitudes add up to 1 + 0.5 + 0.25 + 0.125 = 1.875. Dividing by that and
                // shifting puts a sum of 0 at 0.5, which becomes byte 128.
                float t = 0.5f + 0.5f * sum * (1.0f / 1.875f);
                // The clamp must come before the cast, since converting an out-of-range float to
                // uint8_t is undefined.
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                const uint8_t b = static_cast<uint8_t>(t * 255.0f + 0.5f);
                row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = b, row[x * 4 + 3] = 255;
            }
        }
        const auto t2 = Clock::now();
        renderer += Seconds(t0, t1), loop += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
        benchmark::DoNotOptimize(viaLoop.data());
    }
    // Both computed the same picture.
    size_t differing = 0;
    // Counts bytes, not pixels, in the last iteration's buffers. A difference of 1 is taken as
    // rounding; up to 4194 of the 4,194,304 bytes may differ by more.
    for (size_t i = 0; i < viaLoop.size(); ++i)
        differing += std::abs(int(viaLoop[i]) - int(viaRenderer[i])) > 1;
    if (differing > viaLoop.size() / 1000)
        state.SkipWithError("the reference loop and the renderer disagree");
    const double n = static_cast<double>(state.iterations());
    state.counters["ns_per_pixel"] = renderer / n / (double{kSide} * kSide) * 1e9;
    state.counters["loop_ns_per_pixel"] = loop / n / (double{kSide} * kSide) * 1e9;
    state.counters["renderer_over_loop"] = renderer / loop;
}

// The initialiser runs before main, so the benchmarks are registered by the time BENCHMARK_MAIN
// looks for them. The pattern directory must therefore exist at program start.
const bool registered = [] {
    benchmark::RegisterBenchmark("GradientNoise4Octaves", GradientNoiseLayer)->UseManualTime()->Unit(benchmark::kMillisecond);
    std::vector<std::filesystem::path> scripts;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Library()))
        if (e.path().extension() == ".tvp")
            scripts.push_back(e.path());
    // Directory iteration has no specified order; sorting keeps the report's order the same
    // between runs.
    std::sort(scripts.begin(), scripts.end());
    for (const auto& p : scripts) {
        // The folder and the file stem form the name: wood/oak.tvp would be listed as
        // Script/wood/oak.
        const std::string name = "Script/" + p.parent_path().filename().string() + "/" + p.stem().string();
        benchmark::RegisterBenchmark(name.c_str(), ShippedScript, p.string())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
