// TAV_MergeLayer of one half-transparent Multiply layer (opacity 50) into an opaque layer, 4096 x 4096,
// against the streaming bound of its bytes (read the source, read and write the destination: 384 MiB),
// in the same run; the opaque Normal shortcut and the transparent skip beside it for scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bound.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/merge.h"
#include "engine/merge_kernels.h"
#include "tavwork.h"

namespace {

using tav::bench::AgainstBound;
using tav::bench::Stream;

constexpr int32_t kSide = 4096;
constexpr size_t kValues = size_t{kSide} * kSide * 4;
constexpr size_t kBytes = kValues * 2;

void MakeScene(const char* mode, int32_t percent)
{
    TAV_CreateImage(nullptr, kSide, kSide, 64, 0);
    TAV_CreateLayer(1, kSide, kSide);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_CreateLayer(2, kSide, kSide);
    TAV_SetLayerOptions(2, 1, 0, percent, mode);
    std::mt19937 random(1234);
    uint16_t* pixels = tav::engine::layers[2].pixels;
    for (size_t i = 0; i < kValues; i += 4) {
        const uint32_t v = random();
        pixels[i] = static_cast<uint16_t>((v & 0xFF) << 8);
        pixels[i + 1] = static_cast<uint16_t>(v & 0xFF00);
        pixels[i + 2] = static_cast<uint16_t>((v >> 8) & 0xFF00);
        pixels[i + 3] = 0xFF00;
    }
}

// Merges slot 2 into a fresh copy of the white background each pass; checks the result against the
// scalar reference on a band of rows.
void MergeAgainstBound(benchmark::State& state, const char* mode, int32_t percent, bool transparent)
{
    MakeScene(mode, percent);
    if (transparent)
        std::memset(tav::engine::layers[2].pixels, 0, kBytes);
    uint16_t* destination = tav::engine::layers[1].pixels;
    const std::vector<uint16_t> background(destination, destination + kValues);
    std::vector<uint16_t> scratch(kValues, 0);
    AgainstBound(
        state, [&] { std::memcpy(destination, background.data(), kBytes); }, [] { TAV_MergeLayer(2, 1); },
        [&] { Stream::XorInto(scratch.data(), tav::engine::layers[2].pixels, kBytes); });
    // The work: the reference merge of the first 64 rows gives the same pixels.
    std::vector<uint16_t> band(background.begin(), background.begin() + 64 * kSide * 4);
    tav::engine::mergeSimd = 0;
    const tav::engine::Layer& source = tav::engine::layers[2];
    tav::engine::MergeKernel(source.pixels, 0, 0, kSide, 64, kSide * 4, nullptr, band.data(), 0, 0, kSide * 4,
                             source.mode, 0, source.opacity, 0, 0);
    tav::engine::mergeSimd = 1;
    if (std::memcmp(band.data(), destination, band.size() * 2) != 0 ||
        (!transparent && std::memcmp(band.data(), background.data(), band.size() * 2) == 0))
        state.SkipWithError("the merge did not give the reference pixels");
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    TAV_DeleteImage();
}

void BM_MergeLayerMultiplyHalf(benchmark::State& state) { MergeAgainstBound(state, "Multiply", 50, false); }
BENCHMARK(BM_MergeLayerMultiplyHalf)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_MergeLayerNormalOpaque(benchmark::State& state) { MergeAgainstBound(state, "Normal", 100, false); }
BENCHMARK(BM_MergeLayerNormalOpaque)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_MergeLayerTransparent(benchmark::State& state) { MergeAgainstBound(state, "Multiply", 50, true); }
BENCHMARK(BM_MergeLayerTransparent)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// The scalar reference of the half-transparent Multiply merge, for scale.
void BM_MergeLayerMultiplyHalfScalar(benchmark::State& state)
{
    tav::engine::mergeSimd = 0;
    MergeAgainstBound(state, "Multiply", 50, false);
    tav::engine::mergeSimd = 1;
}
BENCHMARK(BM_MergeLayerMultiplyHalfScalar)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
