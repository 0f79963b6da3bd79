// Placeholder bodies; the undo history replaces them.
#include "undo/undo.h"

namespace tav::undo {

int32_t SetUndoLevels(int32_t) { return 0; }
void SetUndoMB(int32_t) {}
void RecomputeBudget() noexcept {}
void SaveUndoBackBuffer(int32_t) noexcept {}
void SaveUndoBuffer(bool, bool) {}
int32_t ReduceUndo(int32_t) { return 0; }
void ClearUndo() { ResetUndoDirty(); }
void Undo() {}
void Redo() {}
int32_t CanUndo() noexcept { return 0; }
int32_t CanRedo() noexcept { return 0; }
int32_t GetUndoCount() noexcept { return 0; }

} // namespace tav::undo
