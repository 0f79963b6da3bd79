// MergeLayer of one half-transparent Multiply layer over a white background, 2048 x 2048, against the
// display render of the same pair and a plain copy of the same layer bytes (32 MiB), in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/merge.h"
#include "tavwork.h"

namespace {

// Times TAV_MergeLayer from layer 2 into layer 1 for three kinds of top layer, beside a render of
// the Multiply pair and a bare copy of one layer's bytes. MakeScene builds the canvas and both
// layers. Each merge benchmark then saves layer 1 and puts it back, untimed, before every pass,
// and each scene is deleted at the end so the next benchmark starts from a new one. All of them
// count pixels as items, so their rates compare directly.
constexpr int32_t kSide = 2048;
// Counts 16-bit channel values, not bytes: 2048 * 2048 * 4 = 16,777,216, hence the * 2 in the
// memcpy and memset sizes.
constexpr size_t kValues = size_t{kSide} * kSide * 4;

// The layer pointer is read only after layer 2 has been created. Layer 1 keeps the pixels it was
// created with.
void MakeScene(const char* mode)
{
    TAV_CreateImage(nullptr, kSide, kSide, 64, 0);
    TAV_CreateLayer(1, kSide, kSide);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_CreateLayer(2, kSide, kSide);
    TAV_SetLayerOptions(2, 1, 0, 50, mode);
    std::mt19937 random(1234);
    uint16_t* pixels = tav::engine::layers[2].pixels;
    for (size_t i = 0; i < kValues; i += 4) {
        const uint32_t v = random();
        // Each colour takes one byte of the draw as its high byte, with the low byte zero: v =
        // 0x123456 gives 0x5600, 0x3400 and 0x1200. Alpha is 255 in the same form.
        pixels[i] = static_cast<uint16_t>((v & 0xFF) << 8);
        pixels[i + 1] = static_cast<uint16_t>(v & 0xFF00);
        pixels[i + 2] = static_cast<uint16_t>((v >> 8) & 0xFF00);
        pixels[i + 3] = 0xFF00;
    }
}

void BM_MergeLayerMultiply(benchmark::State& state)
{
    MakeScene("Multiply");
    const std::vector<uint16_t> background(tav::engine::layers[1].pixels, tav::engine::layers[1].pixels + kValues);
    for (auto _ : state) {
        // Every pass merges over the same white background.
        state.PauseTiming();
        std::memcpy(tav::engine::layers[1].pixels, background.data(), kValues * 2);
        state.ResumeTiming();
        TAV_MergeLayer(2, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    TAV_DeleteImage();
}
// Real time makes the rates follow the wall clock; the default CPU time covers only the main
// thread and would miss work done on others.
BENCHMARK(BM_MergeLayerMultiply)->Unit(benchmark::kMillisecond)->UseRealTime();

// The opaque Normal shortcut and the transparent skip, for scale.
void BM_MergeLayerNormalOpaque(benchmark::State& state)
{
    MakeScene("Normal");
    // Replaces the 50 that MakeScene set for layer 2 with 100.
    TAV_SetLayerOptions(2, 1, 0, 100, "Normal");
    const std::vector<uint16_t> background(tav::engine::layers[1].pixels, tav::engine::layers[1].pixels + kValues);
    for (auto _ : state) {
        // Every pass merges over the same white background.
        state.PauseTiming();
        std::memcpy(tav::engine::layers[1].pixels, background.data(), kValues * 2);
        state.ResumeTiming();
        TAV_MergeLayer(2, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    TAV_DeleteImage();
}
BENCHMARK(BM_MergeLayerNormalOpaque)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MergeLayerTransparent(benchmark::State& state)
{
    MakeScene("Multiply");
    // Must follow MakeScene, which gives every pixel of layer 2 an alpha of 0xFF00. Clearing all
    // four channels makes the whole layer transparent.
    std::memset(tav::engine::layers[2].pixels, 0, kValues * 2);
    const std::vector<uint16_t> background(tav::engine::layers[1].pixels, tav::engine::layers[1].pixels + kValues);
    for (auto _ : state) {
        // Every pass merges over the same white background.
        state.PauseTiming();
        std::memcpy(tav::engine::layers[1].pixels, background.data(), kValues * 2);
        state.ResumeTiming();
        TAV_MergeLayer(2, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    TAV_DeleteImage();
}
BENCHMARK(BM_MergeLayerTransparent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderSamePair(benchmark::State& state)
{
    MakeScene("Multiply");
    // The current layer, view size and scale are set before the loop, so only the render itself is
    // timed. The view holds 3 bytes per pixel, giving rows of 2048 * 3 = 6144 bytes.
    TAV_SetLayer(2);
    TAV_SetViewSize(kSide, kSide);
    TAV_SetScale(1, 1.0f);
    std::vector<uint8_t> view(size_t{kSide} * kSide * 3);
    for (auto _ : state) {
        TAV_Render(view.data(), kSide * 3, 0, 0, kSide, kSide);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    TAV_DeleteImage();
}
BENCHMARK(BM_RenderSamePair)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyLayerBytes(benchmark::State& state)
{
    // Filling both vectors here touches their memory before timing starts, so the loop measures
    // copying and not first-time page mapping.
    std::vector<uint16_t> from(kValues, 0x1234), to(kValues, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kValues * 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kValues * 2));
}
BENCHMARK(BM_MemcpyLayerBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
