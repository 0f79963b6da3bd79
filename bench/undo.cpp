// Undo recording and undo: a small rectangle and the whole canvas, against memcpy of the same bytes.
#include <benchmark/benchmark.h>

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

void RecordAndUndo(benchmark::State& state)
{
    const int32_t side = static_cast<int32_t>(state.range(0));
    SetUpCanvas();
    for (auto _ : state) {
        tav::undo::WidenUndoDirty(100, 100, 100 + side - 1, 100 + side - 1);
        TAV_SaveUndoBuffer(1, 1);
        TAV_Undo();
    }
    // Each iteration moves the rectangle's colour and mask through five copies.
    state.SetBytesProcessed(state.iterations() * int64_t{side} * side * 10 * 5);
    TAV_DeleteImage();
}
BENCHMARK(RecordAndUndo)->Arg(256)->Arg(kSide)->Unit(benchmark::kMicrosecond);

void MemcpyPeer(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(0) * 10;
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
