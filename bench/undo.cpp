// Undo recording and undo: a small rectangle and the whole canvas, against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/canvas.h"
#include "tavwork.h"
#include "undo/undo.h"

namespace {

constexpr int32_t kSide = 4096;

void SetUpCanvas()
{
    TAV_CreateImage(nullptr, kSide, kSide, 64, 0);
    TAV_SetUndoLevels(4);
    TAV_SetUndoMB(4096);
    TAV_CreateLayer(2, kSide, kSide);
    TAV_SetLayer(2);
}

// The rectangle starts at (100, 100), so the canvas clips a side past kSide - 100.
constexpr int32_t kOrigin = 100;
int64_t ClippedSide(int64_t side) { return std::min<int64_t>(side, kSide - kOrigin); }

void RecordAndUndo(benchmark::State& state)
{
    const int32_t side = static_cast<int32_t>(state.range(0));
    SetUpCanvas();
    for (auto _ : state) {
        tav::undo::WidenUndoDirty(kOrigin, kOrigin, kOrigin + side - 1, kOrigin + side - 1);
        TAV_SaveUndoBuffer(1, 1);
        if (TAV_CanUndo() == 0) {
            state.SkipWithError("the step was not recorded");
            break;
        }
        TAV_Undo();
    }
    // Each iteration moves the clipped rectangle's colour and mask through five copies.
    const int64_t clipped = ClippedSide(side);
    state.SetBytesProcessed(state.iterations() * clipped * clipped * 10 * 5);
    TAV_DeleteImage();
}
BENCHMARK(RecordAndUndo)->Arg(256)->Arg(kSide)->Unit(benchmark::kMicrosecond);

void MemcpyPeer(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(ClippedSide(state.range(0)) * ClippedSide(state.range(0)) * 10);
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i)
            std::memcpy(i % 2 ? a.data() : b.data(), i % 2 ? b.data() : a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes) * 5);
}
BENCHMARK(MemcpyPeer)->Arg(256)->Arg(kSide)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
