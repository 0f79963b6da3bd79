// The undo history: rectangles of the current layer and the mask under a memory budget.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/buffer.h"

namespace tav::undo {

inline constexpr int32_t kHistoryEntries = 501; // 0 = back buffers, 1..500 steps (1 newest)
inline constexpr int32_t kMaxUndoLevels = 500;

struct UndoEntry {
    uint16_t* colourData = nullptr; // RGBA64 rows packed (w x 8 bytes); entry 0: colour back buffer
    uint16_t* maskData = nullptr;   // G16 rows packed (w x 2 bytes); entry 0: mask back buffer
    uint8_t maskWasActive = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0; // inclusive
};

extern UndoEntry history[kHistoryEntries];
extern int32_t historyLayer[kHistoryEntries];
extern int32_t undoLevels;
extern int32_t redoCount;
extern uint8_t undoPaused;
extern int32_t undoBudget;      // kilobytes
extern uint8_t undoBudgetAuto;
extern int32_t currentUndoMemory; // kilobytes
extern int32_t undoDirtyLeft, undoDirtyTop, undoDirtyRight, undoDirtyBottom;

// Colour and mask back buffers (history[0]).
inline uint16_t* BackColour() noexcept { return history[0].colourData; }
inline uint16_t* BackMask() noexcept { return history[0].maskData; }

// Canvas lifecycle hooks.
void AllocateBackBuffers(); // throws on failure
void FreeBackBuffers() noexcept;
// The back buffers set aside while the canvas changes size: kept (and taken back by
// KeepBackBuffers) when they hold exactly `pixels` pixels, else freed.
// A pair not taken back is freed with its holder (a size change that fails half way).
struct KeptBackBuffers {
    uint16_t* colour = nullptr;
    uint16_t* mask = nullptr;
    KeptBackBuffers() = default;
    KeptBackBuffers(const KeptBackBuffers&) = delete;
    KeptBackBuffers& operator=(const KeptBackBuffers&) = delete;
    ~KeptBackBuffers()
    {
        FreeBytes(colour);
        FreeBytes(mask);
    }
};
void SetBackBuffersAside(size_t pixels, KeptBackBuffers& kept) noexcept;
// Puts a kept pair back as the back buffers (the holder lets go); false when it holds none.
bool KeepBackBuffers(KeptBackBuffers& kept) noexcept;
void ResetHistoryTable() noexcept; // entries 1..500: buffers freed, flag = maskActive, rectangle zero
void FreeSpareBlocks() noexcept;   // the step buffers kept for reuse go back to the system

void ResetUndoDirty() noexcept;
// Widens the undo dirty rectangle by the inclusive box (x0, y0)-(x1, y1).
inline void WidenUndoDirty(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept
{
    if (x0 < undoDirtyLeft) undoDirtyLeft = x0;
    if (y0 < undoDirtyTop) undoDirtyTop = y0;
    if (x1 > undoDirtyRight) undoDirtyRight = x1;
    if (y1 > undoDirtyBottom) undoDirtyBottom = y1;
}

int32_t SetUndoLevels(int32_t levels);
void SetUndoMB(int32_t megabytes);
void RecomputeBudget() noexcept;
void SaveUndoBackBuffer(int32_t slot) noexcept;
void SaveUndoBuffer(bool saveColour, bool saveMask);
int32_t ReduceUndo(int32_t kilobytes); // returns kilobytes given back
void ClearUndo();
void Undo();
void Redo();
int32_t CanUndo() noexcept;
int32_t CanRedo() noexcept;
int32_t GetUndoCount() noexcept;

} // namespace tav::undo
