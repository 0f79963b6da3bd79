// Undo on a 4096 x 4096 canvas against the streaming bound of the bytes, measured in the same run:
//  - TAV_SaveUndoBuffer(1, 1) of the whole canvas against one copy of the layer and mask bytes
//    (the back buffer must take the layer's 128 MiB and the mask's 32 MiB);
//  - record + undo of a 256 x 256 and a 1024 x 1024 rectangle against one memcpy of the bytes its five
//    rectangle copies move (colour and mask, 10 bytes per pixel each).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bound.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "mask/mask.h"
#include "tavwork.h"
#include "undo/undo.h"

namespace {

using tav::bench::AgainstBound;
using tav::bench::Stream;

constexpr int32_t kSide = 4096;

void SetUpCanvas()
{
    TAV_CreateImage(nullptr, kSide, kSide, 64, 0);
    TAV_SetUndoLevels(4);
    TAV_SetUndoMB(4096);
    TAV_CreateLayer(2, kSide, kSide);
    TAV_SetLayer(2);
    uint16_t* p = tav::engine::layers[2].pixels;
    for (size_t i = 0; i < tav::engine::CanvasPixels() * 4; ++i)
        p[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
    TAV_SaveUndoBackBuffer(2);
}

void BM_SaveWholeCanvas(benchmark::State& state)
{
    SetUpCanvas();
    const size_t colourBytes = tav::engine::CanvasPixels() * 8, maskBytes = tav::engine::CanvasPixels() * 2;
    std::vector<uint8_t> from(colourBytes + maskBytes, 1), to(colourBytes + maskBytes, 2);
    uint16_t* layer = tav::engine::layers[2].pixels;
    AgainstBound(
        state, [&] { layer[0] = static_cast<uint16_t>(layer[0] + 1); }, [] { TAV_SaveUndoBuffer(1, 1); },
        [&] { Stream::Copy(to.data(), from.data(), from.size()); });
    // The work: a step to undo and a back buffer equal to the layer.
    if (!TAV_CanUndo() || std::memcmp(tav::undo::BackColour(), layer, colourBytes) != 0 ||
        std::memcmp(tav::undo::BackMask(), tav::mask::maskPlane.data, maskBytes) != 0)
        state.SkipWithError("no whole-canvas step recorded");
    TAV_DeleteImage();
}
BENCHMARK(BM_SaveWholeCanvas)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_RecordAndUndo(benchmark::State& state)
{
    const int32_t side = static_cast<int32_t>(state.range(0));
    SetUpCanvas();
    const size_t bytes = static_cast<size_t>(side) * side * 10 * 5;
    std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
    uint16_t* layer = tav::engine::layers[2].pixels;
    const size_t corner = (size_t{100} * kSide + 100) * 4;
    const std::vector<uint16_t> before(layer, layer + tav::engine::CanvasPixels() * 4);
    bool restored = true;
    AgainstBound(
        state,
        [&] {
            layer[corner] = static_cast<uint16_t>(layer[corner] + 1);
            tav::undo::WidenUndoDirty(100, 100, 100 + side - 1, 100 + side - 1);
        },
        [] {
            TAV_SaveUndoBuffer(1, 1);
            TAV_Undo();
        },
        [&] {
            Stream::Copy(to.data(), from.data(), bytes);
            // The work: the undo put the corner pixel back as it was before the change.
            restored = restored && layer[corner] == before[corner];
        });
    if (!restored || !TAV_CanRedo())
        state.SkipWithError("record and undo did not restore the rectangle");
    TAV_DeleteImage();
}
BENCHMARK(BM_RecordAndUndo)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
