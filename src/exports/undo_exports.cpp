// Undo and redo.
#include "exports/guard.h"
#include "tavwork.h"
#include "undo/undo.h"

using namespace tav;
using namespace tav::undo;

extern "C" {

// Exposes undo and redo and their memory figures, all working on state held in the undo namespace.
// Saving, trimming, clearing and stepping through history run under Guarded, while flags and
// counters are read or written directly.
int32_t TAV_SetUndoLevels(int32_t levels)
{
    return Guarded("SetUndoLevels", [&] { return SetUndoLevels(levels); });
}
void TAV_SetUndoMB(int32_t megabytes) { SetUndoMB(megabytes); }
int32_t TAV_GetTotalUndoMemory(void)
{
    // Must come before the read, so that the figure reflects the current budget. The division
    // drops any remainder: 1536 gives 1.
    RecomputeBudget();
    return undoBudget / 1024;
}
int32_t TAV_GetCurrentUndoMemory(void) { return currentUndoMemory / 1024; }
// This is a flag, not a counter, so one resume ends any number of pauses.
void TAV_PauseUndo(void) { undoPaused = 1; }
void TAV_ResumeUndo(void) { undoPaused = 0; }
void TAV_SaveUndoBackBuffer(int32_t slot) { SaveUndoBackBuffer(slot); }
void TAV_SaveUndoBuffer(int32_t saveColour, int32_t saveMask)
{
    Guarded("SaveUndoBuf", [&] {
        // Only the low byte of each argument counts: 1 is true, but 256 is false.
        SaveUndoBuffer(static_cast<uint8_t>(saveColour) != 0, static_cast<uint8_t>(saveMask) != 0);
    });
}
void TAV_ReduceUndo(int32_t kilobytes)
{
    Guarded("ReduceUndo", [&] { ReduceUndo(kilobytes); });
}
void TAV_ClearUndo(void)
{
    Guarded("ClearUndo", [] { ClearUndo(); });
}
void TAV_Undo(void)
{
    Guarded("Undo", [] { Undo(); });
}
void TAV_Redo(void)
{
    Guarded("Redo", [] { Redo(); });
}
int32_t TAV_CanUndo(void) { return CanUndo(); }
int32_t TAV_CanRedo(void) { return CanRedo(); }
int32_t TAV_GetRedoCount(void) { return redoCount; }
int32_t TAV_GetUndoCount(void) { return GetUndoCount(); }

} // extern "C"
