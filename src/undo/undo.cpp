#include "undo/undo.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/errors.h"
#include "engine/layers.h"
#include "mask/mask.h"
#include "platform/platform.h"

namespace tav::undo {

namespace {

using engine::canvasHeight;
using engine::canvasWidth;

struct Rect {
    int32_t left, top, width, height;
};

// The entry's right and bottom are inclusive, hence the + 1: left 10 and right 19 give a width of
// 10.
Rect EntryRect(const UndoEntry& entry) noexcept
{
    return {entry.left, entry.top, entry.right - entry.left + 1, entry.bottom - entry.top + 1};
}

// Protects the row copies, which check no bounds themselves: a step that does not fit the present
// canvas would make them run outside the buffers.
bool InsideCanvas(const Rect& r) noexcept
{
    return r.width >= 1 && r.height >= 1 && r.left >= 0 && r.top >= 0 && r.left + r.width <= canvasWidth &&
           r.top + r.height <= canvasHeight;
}

// Kilobytes accounted to a rectangle of w x h values of `bytesPerPixel` bytes.
int32_t Kilobytes(int64_t width, int64_t height, int64_t bytesPerPixel) noexcept
{
    // Formed in 64 bits and rounded down: 100 x 100 pixels at 8 bytes are 80000 bytes, counted as
    // 78.
    const int64_t kb = width * height * bytesPerPixel / 1024;
    return static_cast<int32_t>(std::min<int64_t>(kb, 0x7FFFFFFF));
}

void Account(int32_t kilobytes) noexcept
{
    // Summed in 64 bits and clamped, so neither a large step nor a release beyond the total can
    // wrap the counter.
    const int64_t total = static_cast<int64_t>(currentUndoMemory) + kilobytes;
    currentUndoMemory = static_cast<int32_t>(std::clamp<int64_t>(total, 0, 0x7FFFFFFF));
}

// Step buffers given back are kept for the next step of a similar size, so recording writes into
// pages already mapped instead of fresh ones.
// Decision: a buffer is kept only while the history's accounted memory, the kept buffers and it
// stay within the budget; ReduceUndo and ClearUndo give every kept buffer back to the system.
struct SpareBlock {
    void* data = nullptr;
    size_t bytes = 0;
};
constexpr int32_t kSpareBlocks = 4;
SpareBlock spares[kSpareBlocks];

int64_t SpareKilobytes() noexcept
{
    int64_t kb = 0;
    for (const SpareBlock& b : spares)
        kb += static_cast<int64_t>(b.bytes / 1024);
    return kb;
}

void ReleaseBlock(void* data, size_t bytes) noexcept
{
    if (!data)
        return;
    if (static_cast<int64_t>(currentUndoMemory) + SpareKilobytes() + static_cast<int64_t>(bytes / 1024) <= undoBudget)
        for (SpareBlock& b : spares)
            if (!b.data) {
                b = SpareBlock{data, bytes};
                return;
            }
    FreeBytes(data);
}

} // namespace

void FreeSpareBlocks() noexcept
{
    for (SpareBlock& b : spares) {
        FreeBytes(b.data);
        b = SpareBlock{};
    }
}

namespace {

// A kept buffer of at least `bytes` and at most twice that, else a new one (null when that fails).
void* ObtainBlock(size_t bytes) noexcept
{
    for (SpareBlock& b : spares)
        if (b.data && b.bytes >= bytes && b.bytes / 2 <= bytes) {
            void* data = b.data;
            b = SpareBlock{};
            return data;
        }
    return AllocateBytes(bytes);
}

// Frees an entry's buffers (subtracting their kilobytes) and resets its flag and rectangle.
void FreeEntry(UndoEntry& entry, uint8_t flag) noexcept
{
    const Rect r = EntryRect(entry);
    const size_t pixels = r.width > 0 && r.height > 0 ? static_cast<size_t>(r.width) * static_cast<size_t>(r.height) : 0;
    if (entry.colourData) {
        Account(-Kilobytes(r.width, r.height, 8));
        ReleaseBlock(entry.colourData, pixels * 8);
    }
    if (entry.maskData) {
        Account(-Kilobytes(r.width, r.height, 2));
        ReleaseBlock(entry.maskData, pixels * 2);
    }
    entry = UndoEntry{};
    entry.maskWasActive = flag;
}

// Copies a rectangle of `channels` 16-bit values per pixel between a canvas-sized buffer and a packed one.
void CopyOut(const uint16_t* canvas, uint16_t* packed, const Rect& r, int32_t channels) noexcept
{
    const size_t canvasPitch = static_cast<size_t>(canvasWidth) * channels;
    const size_t rowValues = static_cast<size_t>(r.width) * channels;
    for (int32_t y = 0; y < r.height; ++y)
        std::memcpy(packed + rowValues * y, canvas + canvasPitch * (r.top + y) + static_cast<size_t>(r.left) * channels,
                    rowValues * 2);
}
// Rectangle copy between two canvas-sized buffers.
void CopyCanvasRect(const uint16_t* from, uint16_t* to, const Rect& r, int32_t channels) noexcept
{
    const size_t canvasPitch = static_cast<size_t>(canvasWidth) * channels;
    const size_t offset = static_cast<size_t>(r.left) * channels;
    const size_t rowBytes = static_cast<size_t>(r.width) * channels * 2;
    for (int32_t y = 0; y < r.height; ++y)
        std::memcpy(to + canvasPitch * (r.top + y) + offset, from + canvasPitch * (r.top + y) + offset, rowBytes);
}

bool WholeCanvas(const Rect& r) noexcept
{
    return r.left == 0 && r.top == 0 && r.width == canvasWidth && r.height == canvasHeight;
}

// Recording, row by row: the back buffer's row into the packed step, then the layer's row into the
// back buffer (each row still in cache for its second copy).
void RecordRows(uint16_t* back, uint16_t* packed, const uint16_t* canvas, const Rect& r, int32_t channels) noexcept
{
    const size_t canvasPitch = static_cast<size_t>(canvasWidth) * channels;
    const size_t rowValues = static_cast<size_t>(r.width) * channels;
    for (int32_t y = 0; y < r.height; ++y) {
        const size_t at = canvasPitch * (r.top + y) + static_cast<size_t>(r.left) * channels;
        std::memcpy(packed + rowValues * y, back + at, rowValues * 2);
        std::memcpy(back + at, canvas + at, rowValues * 2);
    }
}

// The three copies of a step swap, row by row: the step's row into the canvas, the back buffer's row
// into the step, the canvas row into the back buffer.
void SwapRows(uint16_t* packed, uint16_t* canvas, uint16_t* back, const Rect& r, int32_t channels) noexcept
{
    const size_t canvasPitch = static_cast<size_t>(canvasWidth) * channels;
    const size_t rowValues = static_cast<size_t>(r.width) * channels;
    for (int32_t y = 0; y < r.height; ++y) {
        const size_t at = canvasPitch * (r.top + y) + static_cast<size_t>(r.left) * channels;
        std::memcpy(canvas + at, packed + rowValues * y, rowValues * 2);
        std::memcpy(packed + rowValues * y, back + at, rowValues * 2);
        std::memcpy(back + at, canvas + at, rowValues * 2);
    }
}

// A whole-canvas step is laid out as its back buffer: the swap exchanges the two blocks and copies
// the step's content into the canvas once.
void SwapWhole(uint16_t*& stepData, uint16_t* canvas, uint16_t*& back, size_t values) noexcept
{
    std::swap(stepData, back);
    std::memcpy(canvas, back, values * 2);
}

// The current layer's pixels when they cover the canvas, else null.
uint16_t* CurrentPixels() noexcept
{
    // The copies compute rows from canvasWidth, so a layer of another size must not reach them.
    engine::Layer* layer = engine::CurrentWithPixels();
    return layer && engine::CoversCanvas(*layer) ? layer->pixels : nullptr;
}

// Discards the steps waiting for redo and closes the gap they leave.
void DiscardRedoSteps() noexcept
{
    if (redoCount <= 0)
        return;
    const int32_t count = std::min(redoCount, kMaxUndoLevels);
    for (int32_t n = 1; n <= count; ++n)
        FreeEntry(history[n], mask::maskActive);
    const int32_t last = std::min(undoLevels, kMaxUndoLevels);
    // With redoCount 2 and undoLevels 5, entries 3, 4 and 5 move to 1, 2 and 3. Each old place is
    // emptied so that no buffer has two owners and gets freed twice.
    for (int32_t n = count + 1; n <= last; ++n) {
        history[n - count] = history[n];
        historyLayer[n - count] = historyLayer[n];
        history[n] = UndoEntry{};
    }
    redoCount = 0;
}

// The three copies that move a step across: the entry's rectangle goes into the layer (and mask), the
// back buffer's rectangle into the entry, and the layer's new content into the back buffer.
void SwapStep(UndoEntry& entry)
{
    const Rect r = EntryRect(entry);
    if (!InsideCanvas(r))
        return;
    const bool whole = WholeCanvas(r);
    if (entry.colourData) {
        uint16_t* pixels = CurrentPixels();
        if (pixels && BackColour()) {
            if (whole)
                SwapWhole(entry.colourData, pixels, history[0].colourData, engine::CanvasPixels() * 4);
            else
                SwapRows(entry.colourData, pixels, BackColour(), r, 4);
        }
    }
    if (entry.maskData) {
        uint16_t* plane = mask::MaskIfPresent();
        if (plane && BackMask()) {
            if (whole)
                SwapWhole(entry.maskData, plane, history[0].maskData, engine::CanvasPixels());
            else
                SwapRows(entry.maskData, plane, BackMask(), r, 1);
        }
    }
}

// Makes the step's layer current; false when it cannot be selected.
bool SelectStepLayer(int32_t entryIndex)
{
    const int32_t slot = historyLayer[entryIndex];
    if (engine::currentLayer != &engine::layers[slot] || engine::currentLayerIndex != slot)
        engine::SetLayer(slot);
    // Checked again after SetLayer, since swapping with another layer selected would put the
    // step's pixels into the wrong one.
    return engine::currentLayerIndex == slot && engine::currentLayer == &engine::layers[slot];
}

} // namespace

int32_t SetUndoLevels(int32_t levels)
{
    // Emptied before the bound changes, so that no entry remains above a smaller undoLevels, where
    // the loops would not reach it.
    ClearUndo();
    // Decision: a negative count disables recording like 0 instead of being stored as a negative bound.
    undoLevels = std::clamp(levels, 0, kMaxUndoLevels);
    return undoLevels;
}

void SetUndoMB(int32_t megabytes)
{
    if (megabytes != 0) {
        undoBudgetAuto = 0;
        // The budget is in kilobytes, so 100 gives 102400; the 64-bit product and the clamp keep a
        // large argument from overflowing.
        undoBudget = static_cast<int32_t>(std::clamp<int64_t>(int64_t{megabytes} * 1024, INT32_MIN, INT32_MAX));
    } else {
        undoBudgetAuto = 1;
        RecomputeBudget();
    }
}

void RecomputeBudget() noexcept
{
    if (!undoBudgetAuto)
        return;
    const platform::MemoryStatus status = platform::GetMemoryStatus();
    const uint64_t freeBytes = std::min(status.availPhys, status.availPageFile);
    const double kilobytes = static_cast<double>(freeBytes / 1024);
    // One unit is the kilobytes of one byte per canvas pixel, 1024 for 1024 x 1024. With 1000000
    // kB free and 10240 in use, the budget is 850000 + 10240 - 20480 = 839760 kB. However little
    // is free, it does not fall below 15 units, here 15360 kB.
    const int64_t units = static_cast<int64_t>(canvasWidth) * canvasHeight / 1024;
    int64_t budget = static_cast<int64_t>(kilobytes * 0.85 + currentUndoMemory) - 20 * units;
    if (budget < 15 * units)
        budget = 15 * units;
    undoBudget = static_cast<int32_t>(std::min<int64_t>(budget, INT32_MAX));
}

void SaveUndoBackBuffer(int32_t slot) noexcept
{
    if (undoPaused)
        return;
    const engine::Layer* layer = engine::FilledSlot(slot);
    // Eight bytes per pixel are four 16-bit channels. The copy spans the whole canvas, so a layer
    // that does not cover it is left out.
    if (BackColour() && layer && engine::CoversCanvas(*layer))
        std::memcpy(BackColour(), layer->pixels, engine::CanvasPixels() * 8);
    if (BackMask() && mask::MaskIfPresent())
        std::memcpy(BackMask(), mask::maskPlane.data, engine::CanvasPixels() * 2);
}

void SaveUndoBuffer(bool saveColour, bool saveMask)
{
    if (undoPaused)
        return;
    undoDirtyLeft = std::max(undoDirtyLeft, 0);
    undoDirtyTop = std::max(undoDirtyTop, 0);
    undoDirtyRight = std::min(undoDirtyRight, canvasWidth - 1);
    undoDirtyBottom = std::min(undoDirtyBottom, canvasHeight - 1);
    DiscardRedoSteps();
    if (undoDirtyLeft >= undoDirtyRight || undoDirtyTop >= undoDirtyBottom) {
        undoDirtyLeft = 0;
        undoDirtyTop = 0;
        undoDirtyRight = canvasWidth - 1;
        undoDirtyBottom = canvasHeight - 1;
    }
    const Rect r{undoDirtyLeft, undoDirtyTop, undoDirtyRight - undoDirtyLeft + 1, undoDirtyBottom - undoDirtyTop + 1};
    if (r.width < 1 || r.height < 1)
        return;
    RecomputeBudget();

    // Make room: the oldest entry always gives way; more give way until the step fits or one remains.
    const int32_t pairKilobytes = Kilobytes(r.width, r.height, 10);
    const size_t pixels = static_cast<size_t>(r.width) * static_cast<size_t>(r.height);
    uint16_t* colour = nullptr;
    uint16_t* maskValues = nullptr;
    bool obtained = false;
    for (int32_t n = undoLevels; n >= 1 && !obtained; --n) {
        FreeEntry(history[n], 0);
        if (static_cast<int64_t>(currentUndoMemory) + pairKilobytes >= undoBudget && n != 1)
            continue;
        if (saveColour && !colour && (colour = static_cast<uint16_t*>(ObtainBlock(pixels * 8))))
            Account(Kilobytes(r.width, r.height, 8));
        if (saveMask && !maskValues && (maskValues = static_cast<uint16_t*>(ObtainBlock(pixels * 2))))
            Account(Kilobytes(r.width, r.height, 2));
        obtained = (!saveColour || colour) && (!saveMask || maskValues);
    }

    uint16_t* layerPixels = CurrentPixels();
    uint16_t* plane = mask::MaskIfPresent();
    if (obtained) {
        for (int32_t n = undoLevels; n >= 2; --n) {
            history[n] = history[n - 1];
            historyLayer[n] = historyLayer[n - 1];
        }
        UndoEntry& entry = history[1];
        entry = UndoEntry{colour, maskValues, mask::maskActive, r.left, r.top, r.left + r.width - 1,
                          r.top + r.height - 1};
        historyLayer[1] = engine::currentLayerIndex;
        // The step takes the back buffer's rectangle and the back buffer the layer's. For the whole
        // canvas the step keeps the back buffer itself and the new block becomes the back buffer.
        const bool whole = WholeCanvas(r);
        if (colour && BackColour()) {
            if (layerPixels && whole) {
                entry.colourData = history[0].colourData;
                history[0].colourData = colour;
                std::memcpy(colour, layerPixels, engine::CanvasPixels() * 8);
            } else if (layerPixels) {
                RecordRows(BackColour(), colour, layerPixels, r, 4);
            } else {
                CopyOut(BackColour(), colour, r, 4);
            }
            layerPixels = nullptr; // the back buffer is up to date
        }
        if (maskValues && BackMask()) {
            if (plane && whole) {
                entry.maskData = history[0].maskData;
                history[0].maskData = maskValues;
                std::memcpy(maskValues, plane, engine::CanvasPixels() * 2);
            } else if (plane) {
                RecordRows(BackMask(), maskValues, plane, r, 1);
            } else {
                CopyOut(BackMask(), maskValues, r, 1);
            }
            plane = nullptr;
        }
    } else {
        if (colour) {
            Account(-Kilobytes(r.width, r.height, 8));
            ReleaseBlock(colour, pixels * 8);
        }
        if (maskValues) {
            Account(-Kilobytes(r.width, r.height, 2));
            ReleaseBlock(maskValues, pixels * 2);
        }
    }
    if (saveColour && layerPixels && BackColour())
        CopyCanvasRect(layerPixels, BackColour(), r, 4);
    if (saveMask && plane && BackMask())
        CopyCanvasRect(plane, BackMask(), r, 1);
    ResetUndoDirty();
}

int32_t ReduceUndo(int32_t kilobytes)
{
    DiscardRedoSteps();
    FreeSpareBlocks();
    int64_t givenBack = 0;
    for (int32_t n = undoLevels; n >= 1; --n) {
        UndoEntry& entry = history[n];
        if (!entry.colourData)
            continue;
        if (givenBack >= kilobytes)
            break;
        const Rect r = EntryRect(entry);
        const int32_t amount = Kilobytes(r.width, r.height, 10);
        FreeBytes(entry.colourData);
        FreeBytes(entry.maskData);
        entry = UndoEntry{};
        Account(-amount);
        givenBack += amount;
    }
    return static_cast<int32_t>(std::min<int64_t>(givenBack, INT32_MAX));
}

void ClearUndo()
{
    ResetUndoDirty();
    undoPaused = 0;
    redoCount = 0;
    for (int32_t n = 1; n < kHistoryEntries; ++n)
        FreeEntry(history[n], mask::maskActive);
    FreeSpareBlocks();
    currentUndoMemory = Kilobytes(canvasHeight, canvasWidth, 10);
    SaveUndoBackBuffer(engine::currentLayerIndex);
    RecomputeBudget();
}

void Undo()
{
    if (undoPaused || redoCount >= undoLevels)
        return;
    // Entries 1 to redoCount are already undone, so with redoCount 2 the next step back is entry
    // 3.
    const int32_t e = redoCount + 1;
    UndoEntry& entry = history[e];
    if (!entry.colourData && !entry.maskData)
        return;
    // Decision: a step whose layer can no longer be selected (its slot was emptied) stays where it is.
    if (!SelectStepLayer(e))
        return;
    SwapStep(entry);
    ++redoCount;
}

void Redo()
{
    if (undoPaused || redoCount <= 0)
        return;
    // The step undone last comes back first: redoCount 2 picks entry 2 and leaves 1.
    const int32_t e = redoCount;
    if (!SelectStepLayer(e))
        return;
    --redoCount;
    SwapStep(history[e]);
}

int32_t CanUndo() noexcept
{
    const int32_t e = redoCount + 1;
    return e <= undoLevels && e < kHistoryEntries && (history[e].colourData || history[e].maskData) ? 1 : 0;
}

int32_t CanRedo() noexcept { return redoCount != 0 ? 1 : 0; }

int32_t GetUndoCount() noexcept
{
    int32_t count = 0;
    // Undone steps keep their buffers for redo, so they are counted as well.
    for (int32_t n = 1; n < kHistoryEntries; ++n)
        count += history[n].colourData || history[n].maskData ? 1 : 0;
    return count;
}

} // namespace tav::undo
