// Row kernels of the compositor that have a vector form, and the chunk state they work on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/layers.h"

namespace tav::compose {

// Pixels composited together: one chunk of a row at a time, so the accumulators stay in cache.
inline constexpr int32_t kChunk = 2048;

// Accumulated state of a chunk. acc holds the integer result (R, G, B, A, 16 bits each); fr the
// floating result as planes R, G, B, A (colour not premultiplied); isFloat[i] says which holds the
// latest value. While the integer result is latest, the floating one equals acc / 65280 (alpha
// acc / 65535), so it is only materialised when a formula runs. The backdrop is empty (Da = 0)
// exactly when the integer result is latest with alpha 0: a formula never yields alpha 0 over a
// non-empty backdrop.
//
// A formula pass works on staged pixels: sc holds the source colour and w (after the pre-step)
// as planes R, G, B, w, and apply[i] is 1 where the formula runs. Arrays are padded to a multiple
// of 8 pixels and the padding never has apply set.
struct ChunkState {
    alignas(64) uint16_t acc[4 * kChunk];
    alignas(64) float fr[4][kChunk];
    alignas(64) uint32_t sc[4][kChunk];
    alignas(64) uint8_t isFloat[kChunk];
    alignas(64) uint8_t apply[kChunk];
};
static_assert(kChunk % 8 == 0);

// Runs formula Fm over the staged pixels [0, count) of the chunk (count rounded up to 8 by the callee).
using FormulaSpanFn = void (*)(ChunkState& chunk, int32_t count);

// Called for a group of pixels [start, start + count) the vector kernel cannot finish in integers.
using FallbackFn = void (*)(void* context, int32_t start, int32_t count);

// Opaque-layer Normal span (mode 0, opacity 255 or more, no layer mask, no floating result in the
// chunk): per pixel, A = 0 keeps acc; over an empty backdrop acc = (R, G, B, A); A >= 0xFF00 over a
// non-empty one acc = (R, G, B, 0xFFFF). Works in groups of 8 and stops before the first group
// holding a pixel it cannot finish in integers (partial alpha over a non-empty backdrop); returns
// the number of pixels done (count, or a multiple of 8 below it).
using OpaqueNormalFn = int32_t (*)(const uint16_t* source, uint16_t* acc, int32_t count);
// First entry when it is the background: acc = (R, G, B, 0xFFFF).
using BackgroundFn = void (*)(const uint16_t* source, uint16_t* acc, int32_t count);
// Integer results, no tracing or tint: fully opaque pixels become their high bytes B, G, R; the
// others (alpha below 0xFFFF) go to fallback for the checkerboard.
using PackFn = void (*)(const uint16_t* acc, uint8_t* out, int32_t count, FallbackFn fallback, void* context);

// A colour-mode entry (mode 0..18 but 19, no layer mask, no pre-step) over the chunk, reading the
// layer's pixels directly: w = A, or A x (opacity + 1) / 256 below opacity 255. Per pixel: A = 0
// is skipped; over an empty backdrop the texture modes give 0 and the others (R, G, B, w); mode 0
// with w >= 0xFF00 over a non-empty backdrop gives (R, G, B, 0xFFFF); everything else gets the
// formula. A group of 8 it cannot do in vector form (an empty backdrop below a colour mode under
// opacity 255) and the last partial group go to fallback, which runs the general steps for it.
// Returns true when some pixel got a floating result.
// Pixels [start, count) with start a multiple of 8; source points at chunk pixel 0.
using ColourSpanFn = bool (*)(ChunkState& chunk, const uint16_t* source, int32_t start, int32_t count,
                              int32_t mode, uint32_t opacity, FallbackFn fallback, void* context);

// As PackFn for a chunk that also holds floating results: each pixel's final value is
// trunc(colour x 65280), trunc(alpha x 65535) where the floating result is latest, else acc; pixels
// below full alpha get the checkerboard of canvas column columns[i] and canvas row `row` here.
using PackMixedFn = void (*)(const ChunkState& chunk, uint8_t* out, int32_t count, const int32_t* columns,
                             int32_t row, FallbackFn fallback, void* context);

// Enlargement: output columns [first, end) of a row of `columns` output pixels, where output column
// o shows pixels[o / n - first / n] (3 bytes B, G, R each; one readable byte after the last). Writes
// exactly the bytes 3 x first .. 3 x end of out and nothing after 3 x columns.
using ReplicateFn = void (*)(const uint8_t* pixels, int64_t n, uint8_t* out, int64_t first, int64_t end,
                             int64_t columns);

// One entry of a stack composited in registers: its canvas row at chunk pixel 0 (the chunk's pixels
// are contiguous), its mode (0..18, no layer mask), formula (FormulaOf) and opacity.
struct StackEntry {
    const uint16_t* row;
    int32_t mode;
    int32_t formula;
    uint32_t opacity;
};

// A stack over an opaque base, chunk pixels [start, end) in groups of 8 (start and end multiples of
// 8): entries[0] gives (R, G, B, 0xFFFF), as the background or an occluding entry does; each entry
// above it then does, per pixel, what the colour-span kernel does over a non-empty backdrop (A = 0
// skipped, mode 0 with w >= 0xFF00 the opaque copy, else the formula). The group stays in registers
// through every entry; acc, fr and isFloat get the final state. Returns true when some pixel got a
// floating result.
using StackFn = bool (*)(ChunkState& chunk, const StackEntry* entries, int32_t entryCount, int32_t start, int32_t end);

// Copies bytes from the stage to an output row with stores that do not keep the lines in the cache
// (the same bytes as memcpy); the render fences them before it returns.
using StreamFn = void (*)(uint8_t* to, const uint8_t* from, size_t bytes) noexcept;

struct RowKernels {
    OpaqueNormalFn opaqueNormal;
    BackgroundFn background;
    PackFn pack;
    PackMixedFn packMixed; // null: the finishing loop does it
    ReplicateFn replicate;
    StackFn stack;   // null: the entries go one at a time
    StreamFn stream; // null: memcpy
    FormulaSpanFn formula[engine::kModeCount]; // by formula number (FormulaOf); null where unused
    ColourSpanFn colour[engine::kModeCount];   // by formula number; null where there is none
};

// Scalar reference kernels, and the AVX2 ones (null when not built or not supported).
const RowKernels& ScalarKernels() noexcept;
const RowKernels* Avx2Kernels() noexcept;

} // namespace tav::compose
