/*
 * Holds the undo history table, its counters and the dirty rectangle, and manages the two back
 * buffers that live in history[0]. SetBackBuffersAside can move that pair into a caller's holder
 * and KeepBackBuffers can put it back; where the latter returns false, AllocateBackBuffers makes a
 * new pair.
 */
#include <utility>

#include "engine/buffer.h"
#include "engine/canvas.h"
#include "mask/mask.h"
#include "undo/undo.h"

namespace tav::undo {

UndoEntry history[kHistoryEntries];
int32_t historyLayer[kHistoryEntries] = {};
int32_t undoLevels = 0;
int32_t redoCount = 0;
uint8_t undoPaused = 0;
int32_t undoBudget = 0;
uint8_t undoBudgetAuto = 0;
int32_t currentUndoMemory = 0;
int32_t undoDirtyLeft = 0, undoDirtyTop = 0, undoDirtyRight = 0, undoDirtyBottom = 0;

namespace {
size_t backBufferPixels = 0; // the pixels each back buffer holds
} // namespace

void AllocateBackBuffers()
{
    FreeBackBuffers();
    const size_t pixels = engine::CanvasPixels();
    backBufferPixels = pixels;
    // Four 16-bit channels take 8 bytes a pixel. An empty canvas asks for one byte, so that null
    // can be read as failure.
    history[0].colourData = static_cast<uint16_t*>(AllocateBytes(pixels * 8 == 0 ? 1 : pixels * 8));
    if (!history[0].colourData)
        throw std::bad_alloc();
    history[0].maskData = static_cast<uint16_t*>(AllocateBytes(pixels * 2 == 0 ? 1 : pixels * 2));
    if (!history[0].maskData)
        throw std::bad_alloc();
}

void FreeBackBuffers() noexcept
{
    FreeSpareBlocks();
    FreeBytes(history[0].colourData);
    FreeBytes(history[0].maskData);
    history[0].colourData = nullptr;
    history[0].maskData = nullptr;
}

void SetBackBuffersAside(size_t pixels, KeptBackBuffers& kept) noexcept
{
    // The pair is handed over only if it is complete, has the wanted size and the holder is empty;
    // otherwise it is freed below.
    if (history[0].colourData && history[0].maskData && backBufferPixels == pixels && !kept.colour && !kept.mask) {
        kept.colour = history[0].colourData;
        kept.mask = history[0].maskData;
        history[0].colourData = nullptr;
        history[0].maskData = nullptr;
    }
    FreeBackBuffers();
}

bool KeepBackBuffers(KeptBackBuffers& kept) noexcept
{
    if (!kept.colour || !kept.mask)
        return false;
    // Frees the present pair before its pointers are overwritten. The canvas must already have the
    // size the kept pair was made for, because backBufferPixels is taken from it.
    FreeBackBuffers();
    history[0].colourData = std::exchange(kept.colour, nullptr);
    history[0].maskData = std::exchange(kept.mask, nullptr);
    backBufferPixels = engine::CanvasPixels();
    return true;
}

void ResetHistoryTable() noexcept
{
    FreeSpareBlocks();
    // Starts at 1 because entry 0 owns the back buffers.
    for (int32_t n = 1; n < kHistoryEntries; ++n) {
        UndoEntry& entry = history[n];
        FreeBytes(entry.colourData);
        FreeBytes(entry.maskData);
        entry = UndoEntry{};
        entry.maskWasActive = mask::maskActive;
    }
}

void ResetUndoDirty() noexcept
{
    // An inverted rectangle stands for "nothing dirty": a 64 x 48 canvas gives 63, 47, 0, 0.
    undoDirtyLeft = engine::canvasWidth - 1;
    undoDirtyTop = engine::canvasHeight - 1;
    undoDirtyRight = 0;
    undoDirtyBottom = 0;
}

} // namespace tav::undo
