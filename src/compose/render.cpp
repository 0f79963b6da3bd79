// The display compositor: visit list, sampling, per-entry compositing and the finishing steps.
#include <xmmintrin.h>

#include <cstring>

#include "brush/paint_layer.h"
#include "compose/blend.h"
#include "compose/render_kernels.h"
#include "compose/view.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "mask/mask.h"

namespace tav::compose {

int32_t viewWidth = 0;
int32_t viewHeight = 0;
uint64_t compositedPixels = 0;
uint64_t occludedPixels = 0;
uint64_t stackedPixels = 0;

void SetScale(int32_t scaleInt, float scale) noexcept
{
    engine::viewScaleInt = scaleInt;
    engine::viewScale = scale;
}

void SetViewSize(int32_t width, int32_t height) noexcept
{
    viewWidth = width;
    viewHeight = height;
}

void SetOffset(int32_t offsetX, int32_t offsetY) noexcept
{
    engine::viewOffsetX = offsetX;
    engine::viewOffsetY = offsetY;
}

void SetTracingMode(int32_t flag) noexcept { engine::tracingMode = static_cast<uint8_t>(flag); }

namespace {

using engine::Layer;

// ---------------------------------------------------------------------------------------------
// Visit list

struct Entry {
    const uint16_t* pixels;
    const uint16_t* maskPixels; // the Layer Mask layer that scales this entry's alpha, or null
    int32_t mode;               // 0..41
    int32_t formula;            // formula after the pre-step (29 and 30 continue as Texturize2)
    uint32_t opacity;
    int32_t index;              // position in the list
};

constexpr int32_t kMaxEntries = engine::kLayerSlots + 1;

struct VisitList {
    Entry entries[kMaxEntries];
    const Layer* records[kMaxEntries];
    int32_t count = 0;
    bool background = false; // slot 1 is entry 0
};

VisitList visit;

int32_t EntryFormula(int32_t mode) noexcept
{
    if (mode == engine::kAlphaShaderTexture2 || mode == engine::kAlphaHighlightTexture2)
        return engine::kTexturize2;
    return FormulaOf(mode);
}

// Slots 1..63 with pixels, visible and not Texturize3, bottom to top; the paint layer directly
// after the slot whose pixels are the current layer's (even when that slot itself is not drawn).
// Decision: a layer whose buffer does not cover the canvas is left out, as every whole-canvas
// operation does, rather than read past its end.
void BuildVisitList(const Layer& current) noexcept
{
    visit.count = 0;
    visit.background = false;
    const Layer& paint = brush::paintLayer;
    const bool paintExists = paint.pixels && engine::CoversCanvas(paint);
    for (int32_t j = 1; j < engine::kLayerSlots; ++j) {
        const Layer& slot = engine::layers[j];
        if (slot.pixels && slot.visible && slot.mode != engine::kTexturize3 && engine::CoversCanvas(slot)) {
            if (j == 1)
                visit.background = true;
            visit.records[visit.count++] = &slot;
        }
        if (paintExists && slot.pixels && slot.pixels == current.pixels)
            visit.records[visit.count++] = &paint;
    }
    const int32_t last = visit.count - 1;
    for (int32_t i = 0; i < visit.count; ++i) {
        const Layer& record = *visit.records[i];
        Entry& e = visit.entries[i];
        e.pixels = record.pixels;
        e.mode = NormaliseMode(record.mode);
        e.formula = EntryFormula(e.mode);
        e.opacity = record.opacity;
        e.index = i;
        e.maskPixels = nullptr;
        // The layer mask is the next entry; the current layer steps over its paint layer unless the
        // paint layer is the last entry.
        int32_t next = i + 1;
        if (paintExists && record.pixels == current.pixels && i + 1 != last)
            next = i + 2;
        if (next <= last && !(i == 0 && visit.background)) {
            const Layer& m = *visit.records[next];
            if (m.mode == engine::kLayerMask && m.pixels && m.visible)
                e.maskPixels = m.pixels;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Per-entry compositing over a chunk (steps 1-5)

ChunkState chunk;
bool chunkHasFloat = false;

struct EntryPass {
    const Entry* entry;
    const uint16_t* row;     // the entry's canvas row
    const uint16_t* maskRow; // the layer mask's canvas row, or null
    const int32_t* columns;  // canvas column of each chunk pixel
    bool backgroundFirst;
    uint32_t ao;
};

inline void StoreInt(int32_t i, uint32_t r, uint32_t g, uint32_t b, uint32_t a) noexcept
{
    uint16_t* q = chunk.acc + 4 * i;
    q[0] = static_cast<uint16_t>(r);
    q[1] = static_cast<uint16_t>(g);
    q[2] = static_cast<uint16_t>(b);
    q[3] = static_cast<uint16_t>(a);
    chunk.isFloat[i] = 0;
}

// The floating result of pixel i becomes the latest value, holding what the integer one held.
inline void MaterialiseFloat(int32_t i) noexcept
{
    if (chunk.isFloat[i])
        return;
    const uint16_t* q = chunk.acc + 4 * i;
    chunk.fr[0][i] = FromColour16(q[0]);
    chunk.fr[1][i] = FromColour16(q[1]);
    chunk.fr[2][i] = FromColour16(q[2]);
    chunk.fr[3][i] = FromAlpha16(q[3]);
    chunk.isFloat[i] = 1;
}

// Steps 1-5 for chunk pixels [start, end) of one entry, in integers; pixels that need the floating
// formula are staged (sc, apply) for the formula pass. F is the entry's formula; Alpha runs the
// alpha-mode pre-step. Returns the number of staged pixels.
template <int32_t F, bool Alpha>
int32_t StageEntry(const EntryPass& pass, int32_t start, int32_t end) noexcept
{
    const Entry& e = *pass.entry;
    const uint32_t opacity = e.opacity;
    int32_t staged = 0;
    for (int32_t i = start; i < end; ++i) {
        chunk.apply[i] = 0;
        const int32_t cx = pass.columns[i];
        const uint16_t* p = pass.row + 4 * static_cast<size_t>(cx);
        // 1. Alpha; the background is opaque; transparent colour-mode pixels are skipped.
        uint32_t a = p[3];
        if (pass.backgroundFirst) {
            a = 0xFFFF;
        } else {
            if (a == 0 && e.mode <= 20)
                continue;
            // 2. Layer mask: A = A x ((R + G + B) / 3) / 65536 where the mask pixel has alpha.
            if (pass.maskRow) {
                const uint16_t* m = pass.maskRow + 4 * static_cast<size_t>(cx);
                if (m[3] != 0)
                    a = a * ((static_cast<uint32_t>(m[0]) + m[1] + m[2]) / 3) / 65536;
            }
        }
        // 3. Opacity.
        uint32_t w = opacity >= 255 ? a : a * (opacity + 1) / 256;
        // 4. Alpha-mode pre-step.
        uint32_t c[3] = {p[0], p[1], p[2]};
        int32_t mode = e.mode;
        if constexpr (Alpha)
            AlphaModePreStep(mode, c, w, pass.ao);
        // 5. Combine: over an empty backdrop, the opaque Normal copy, else the formula.
        if (!chunk.isFloat[i] && chunk.acc[4 * i + 3] == 0) {
            if (IsTextureMode(mode))
                StoreInt(i, 0, 0, 0, 0);
            else
                StoreInt(i, c[0], c[1], c[2], w);
            continue;
        }
        if constexpr (F == engine::kNormal) {
            if (w >= kOpaque && mode == engine::kNormal) {
                StoreInt(i, c[0], c[1], c[2], 0xFFFF);
                continue;
            }
        }
        if constexpr (F == engine::kTexturize3) {
            // Decision: a Texturize3 paint layer shows its own colour, opaque, when the current
            // layer's slot number equals the paint layer's position in the visit list, and leaves
            // the backdrop alone otherwise: the comparison is taken literally.
            if (e.index != engine::currentLayerIndex)
                continue;
            chunk.fr[0][i] = Clamp01(FromColour16(c[0]));
            chunk.fr[1][i] = Clamp01(FromColour16(c[1]));
            chunk.fr[2][i] = Clamp01(FromColour16(c[2]));
            chunk.fr[3][i] = 1.0f;
            chunk.isFloat[i] = 1;
            chunkHasFloat = true;
        } else {
            MaterialiseFloat(i);
            chunk.sc[0][i] = c[0];
            chunk.sc[1][i] = c[1];
            chunk.sc[2][i] = c[2];
            chunk.sc[3][i] = w;
            chunk.apply[i] = 1;
            ++staged;
        }
    }
    if (staged)
        chunkHasFloat = true;
    return staged;
}

// Scalar formula pass over [start, end): the reference for the vector one.
template <int32_t F>
void ScalarFormulaRange(ChunkState& ch, int32_t start, int32_t end) noexcept
{
    for (int32_t i = start; i < end; ++i) {
        if (!ch.apply[i])
            continue;
        const uint32_t c[3] = {ch.sc[0][i], ch.sc[1][i], ch.sc[2][i]};
        FloatPixel d{{ch.fr[0][i], ch.fr[1][i], ch.fr[2][i]}, ch.fr[3][i]};
        BlendFloatFormula<F>(c, ch.sc[3][i], d);
        ch.fr[0][i] = d.c[0];
        ch.fr[1][i] = d.c[1];
        ch.fr[2][i] = d.c[2];
        ch.fr[3][i] = d.a;
    }
}

template <int32_t F>
void ScalarFormulaSpan(ChunkState& ch, int32_t count)
{
    ScalarFormulaRange<F>(ch, 0, count);
}

using StageFn = int32_t (*)(const EntryPass&, int32_t, int32_t) noexcept;

template <int32_t F>
constexpr StageFn kStage[2] = {&StageEntry<F, false>, &StageEntry<F, true>};

StageFn StageFor(int32_t formula, bool alpha) noexcept
{
    const int a = alpha ? 1 : 0;
    switch (formula) {
    case engine::kMultiply: return kStage<engine::kMultiply>[a];
    case engine::kScreen: return kStage<engine::kScreen>[a];
    case engine::kDarken: return kStage<engine::kDarken>[a];
    case engine::kLighten: return kStage<engine::kLighten>[a];
    case engine::kDifference: return kStage<engine::kDifference>[a];
    case engine::kExclusion: return kStage<engine::kExclusion>[a];
    case engine::kOverlay: return kStage<engine::kOverlay>[a];
    case engine::kHardLight: return kStage<engine::kHardLight>[a];
    case engine::kSoftLight: return kStage<engine::kSoftLight>[a];
    case engine::kDodge: return kStage<engine::kDodge>[a];
    case engine::kBurn: return kStage<engine::kBurn>[a];
    case engine::kAdd: return kStage<engine::kAdd>[a];
    case engine::kSubtract: return kStage<engine::kSubtract>[a];
    case engine::kTexturize: return kStage<engine::kTexturize>[a];
    case engine::kTexturize2: return kStage<engine::kTexturize2>[a];
    case engine::kTexturize3: return kStage<engine::kTexturize3>[a];
    default: return kStage<engine::kNormal>[a];
    }
}

using RangeFn = void (*)(ChunkState&, int32_t, int32_t) noexcept;

RangeFn RangeFor(int32_t formula) noexcept
{
    switch (formula) {
    case engine::kMultiply: return &ScalarFormulaRange<engine::kMultiply>;
    case engine::kScreen: return &ScalarFormulaRange<engine::kScreen>;
    case engine::kDarken: return &ScalarFormulaRange<engine::kDarken>;
    case engine::kLighten: return &ScalarFormulaRange<engine::kLighten>;
    case engine::kDifference: return &ScalarFormulaRange<engine::kDifference>;
    case engine::kExclusion: return &ScalarFormulaRange<engine::kExclusion>;
    case engine::kOverlay: return &ScalarFormulaRange<engine::kOverlay>;
    case engine::kHardLight: return &ScalarFormulaRange<engine::kHardLight>;
    case engine::kSoftLight: return &ScalarFormulaRange<engine::kSoftLight>;
    case engine::kDodge: return &ScalarFormulaRange<engine::kDodge>;
    case engine::kBurn: return &ScalarFormulaRange<engine::kBurn>;
    case engine::kAdd: return &ScalarFormulaRange<engine::kAdd>;
    case engine::kSubtract: return &ScalarFormulaRange<engine::kSubtract>;
    case engine::kTexturize: return &ScalarFormulaRange<engine::kTexturize>;
    case engine::kTexturize2: return &ScalarFormulaRange<engine::kTexturize2>;
    default: return &ScalarFormulaRange<engine::kNormal>;
    }
}

// General steps and the scalar formula for a group the colour-span kernel hands back.
struct ColourContext {
    const EntryPass* pass;
    StageFn stage;
    RangeFn formula;
};

void ColourFallback(void* context, int32_t start, int32_t count)
{
    const auto* cc = static_cast<const ColourContext*>(context);
    if (cc->stage(*cc->pass, start, start + count) > 0)
        cc->formula(chunk, start, start + count);
}

// ---------------------------------------------------------------------------------------------
// Finishing (steps 6 and the display steps)

struct FinishPass {
    const int32_t* columns;
    int32_t row;                 // canvas row of the source pixels (checkerboard, tracing)
    const uint16_t* traceRow;    // or null
    const uint16_t* maskRow;     // mask plane row for the tint, or null
    int32_t maskRowIndex;        // its row number (tint parity)
    bool fullStrength;
};

// Checkerboard blend: every division truncates; products fit in 32 bits.
constexpr uint32_t OverChecker(uint32_t channel, uint32_t alpha, uint32_t cell) noexcept
{
    return (alpha * channel / 256 + cell * (0xFFFF - alpha) / 256) / 256;
}
static_assert(OverChecker(0, 0, 0xFFFF) >> 8 == 0xFF && OverChecker(0, 0, 0x9FFF) >> 8 == 0x9F);

// Mask tint of one channel: (M x channel / 256 + (0xFFFF - M) x component / 256) / 65536.
constexpr uint32_t TintChannel(uint32_t channel, uint32_t m, uint32_t component) noexcept
{
    return (m * channel / 256 + (0xFFFF - m) * component / 256) / 65536;
}
static_assert(TintChannel(0xFFFF, 0xFFFF, 0) == 0xFF && TintChannel(0, 0, 0xFF00) == 0xFE);

constexpr uint32_t CellValue(int32_t cx, int32_t cy) noexcept { return ((cx / 32 + cy / 32) & 1) ? 0x9FFF : 0xFFFF; }

// Final integer value of chunk pixel i (step 6).
inline void ResultOf(int32_t i, uint32_t v[4]) noexcept
{
    if (chunk.isFloat[i]) {
        v[0] = ToColour16(chunk.fr[0][i]);
        v[1] = ToColour16(chunk.fr[1][i]);
        v[2] = ToColour16(chunk.fr[2][i]);
        v[3] = ToAlpha16(chunk.fr[3][i]);
    } else {
        const uint16_t* q = chunk.acc + 4 * i;
        v[0] = q[0];
        v[1] = q[1];
        v[2] = q[2];
        v[3] = q[3];
    }
}

template <bool Tracing, bool Tint>
void FinishSpan(const FinishPass& pass, int32_t start, int32_t end, uint8_t* out) noexcept
{
    for (int32_t i = start; i < end; ++i) {
        uint32_t v[4];
        ResultOf(i, v);
        const int32_t cx = pass.columns[i];
        if constexpr (Tracing) {
            const uint16_t* t = pass.traceRow + 4 * static_cast<size_t>(cx);
            for (int k = 0; k < 3; ++k)
                v[k] = (v[k] + t[k]) / 2;
        }
        if (v[3] < 0xFFFF) {
            const uint32_t cell = CellValue(cx, pass.row);
            for (int k = 0; k < 3; ++k)
                v[k] = OverChecker(v[k], v[3], cell);
        }
        uint8_t* o = out + 3 * static_cast<size_t>(i);
        if constexpr (Tint) {
            uint32_t m = pass.maskRow[cx];
            if (m < 0xFFFF) {
                if (!pass.fullStrength)
                    m = m / 2 + 0x7FFF;
                const uint16_t* colour = ((cx / 32 + pass.maskRowIndex / 32) & 1) ? mask::maskOptions.colour1
                                                                                   : mask::maskOptions.colour2;
                o[0] = static_cast<uint8_t>(TintChannel(v[2], m, colour[2]));
                o[1] = static_cast<uint8_t>(TintChannel(v[1], m, colour[1]));
                o[2] = static_cast<uint8_t>(TintChannel(v[0], m, colour[0]));
                continue;
            }
        }
        o[0] = static_cast<uint8_t>(v[2] >> 8);
        o[1] = static_cast<uint8_t>(v[1] >> 8);
        o[2] = static_cast<uint8_t>(v[0] >> 8);
    }
}

struct PackContext {
    const FinishPass* pass;
    uint8_t* out;
};

void PackFallback(void* context, int32_t start, int32_t count)
{
    const auto* pc = static_cast<const PackContext*>(context);
    FinishSpan<false, false>(*pc->pass, start, start + count, pc->out);
}

// ---------------------------------------------------------------------------------------------
// Scalar reference kernels

int32_t ScalarOpaqueNormal(const uint16_t* source, uint16_t* acc, int32_t count)
{
    for (int32_t g = 0; g < count; g += 8) {
        const int32_t end = g + 8 < count ? g + 8 : count;
        for (int32_t i = g; i < end; ++i) {
            const uint16_t a = source[4 * i + 3];
            if (a != 0 && a < kOpaque && acc[4 * i + 3] != 0)
                return g;
        }
        for (int32_t i = g; i < end; ++i) {
            const uint16_t* p = source + 4 * i;
            uint16_t* q = acc + 4 * i;
            if (p[3] == 0)
                continue;
            if (q[3] == 0) {
                std::memcpy(q, p, 8);
            } else {
                std::memcpy(q, p, 6);
                q[3] = 0xFFFF;
            }
        }
    }
    return count;
}

void ScalarBackground(const uint16_t* source, uint16_t* acc, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        std::memcpy(acc + 4 * i, source + 4 * i, 6);
        acc[4 * i + 3] = 0xFFFF;
    }
}

void ScalarPack(const uint16_t* acc, uint8_t* out, int32_t count, FallbackFn fallback, void* context)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t* q = acc + 4 * i;
        if (q[3] != 0xFFFF) {
            fallback(context, i, 1);
            continue;
        }
        out[3 * i] = static_cast<uint8_t>(q[2] >> 8);
        out[3 * i + 1] = static_cast<uint8_t>(q[1] >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(q[0] >> 8);
    }
}

void ScalarReplicate(const uint8_t* pixels, int64_t n, uint8_t* out, int64_t first, int64_t end, int64_t columns)
{
    // Each output pixel as one 4-byte store whose last byte the next pixel overwrites; the row's last
    // pixel is written as its 3 bytes, so nothing lands past the row.
    int64_t o = first;
    for (int64_t i = 0; o < end; ++i) {
        uint32_t px;
        std::memcpy(&px, pixels + 3 * i, 4);
        const int64_t stop = (first / n + i + 1) * n < end ? (first / n + i + 1) * n : end;
        const int64_t wide = stop < columns ? stop : columns - 1;
        for (; o < wide; ++o)
            std::memcpy(out + 3 * o, &px, 4);
        for (; o < stop; ++o)
            std::memcpy(out + 3 * o, &px, 3);
    }
}

constexpr RowKernels MakeScalarKernels() noexcept
{
    RowKernels k{&ScalarOpaqueNormal, &ScalarBackground, &ScalarPack, nullptr, &ScalarReplicate, nullptr, nullptr, {}, {}};
    k.formula[engine::kNormal] = &ScalarFormulaSpan<engine::kNormal>;
    k.formula[engine::kMultiply] = &ScalarFormulaSpan<engine::kMultiply>;
    k.formula[engine::kScreen] = &ScalarFormulaSpan<engine::kScreen>;
    k.formula[engine::kDarken] = &ScalarFormulaSpan<engine::kDarken>;
    k.formula[engine::kLighten] = &ScalarFormulaSpan<engine::kLighten>;
    k.formula[engine::kDifference] = &ScalarFormulaSpan<engine::kDifference>;
    k.formula[engine::kExclusion] = &ScalarFormulaSpan<engine::kExclusion>;
    k.formula[engine::kOverlay] = &ScalarFormulaSpan<engine::kOverlay>;
    k.formula[engine::kHardLight] = &ScalarFormulaSpan<engine::kHardLight>;
    k.formula[engine::kSoftLight] = &ScalarFormulaSpan<engine::kSoftLight>;
    k.formula[engine::kDodge] = &ScalarFormulaSpan<engine::kDodge>;
    k.formula[engine::kBurn] = &ScalarFormulaSpan<engine::kBurn>;
    k.formula[engine::kAdd] = &ScalarFormulaSpan<engine::kAdd>;
    k.formula[engine::kSubtract] = &ScalarFormulaSpan<engine::kSubtract>;
    k.formula[engine::kTexturize] = &ScalarFormulaSpan<engine::kTexturize>;
    k.formula[engine::kTexturize2] = &ScalarFormulaSpan<engine::kTexturize2>;
    return k;
}

const RowKernels kScalarKernels = MakeScalarKernels();
const RowKernels* activeKernels = nullptr; // null until the first render picks them
KernelChoice kernelChoice = KernelChoice::Best;

const RowKernels& Kernels() noexcept
{
    if (!activeKernels) {
        const RowKernels* simd = kernelChoice == KernelChoice::Best ? Avx2Kernels() : nullptr;
        activeKernels = simd ? simd : &kScalarKernels;
    }
    return *activeKernels;
}

// ---------------------------------------------------------------------------------------------
// One chunk: composite the visit list at the chunk's source pixels, then finish into out.

struct RowContext {
    int32_t row;          // canvas row
    int32_t maskRowIndex; // mask row for the tint
    bool tracing;
    bool tint;
    bool fullStrength;
    const uint16_t* traceRow;
    const uint16_t* maskRow;
    uint32_t ao;
};

// A reduced row's source pixels gathered per entry, so the contiguous kernels serve it too.
alignas(64) uint16_t gatheredRow[4 * kChunk];
alignas(64) uint16_t gatheredMask[4 * kChunk];
int32_t identityColumns[kChunk];

void Gather(const uint16_t* row, const int32_t* columns, int32_t count, uint16_t* to) noexcept
{
    // The source pixels lie apart, so their lines are asked for a stretch ahead of the copy.
    constexpr int32_t kAhead = 64;
    const int32_t ahead = count > kAhead ? count - kAhead : 0;
    int32_t i = 0;
    for (; i < ahead; ++i) {
        __builtin_prefetch(row + 4 * static_cast<size_t>(columns[i + kAhead]));
        std::memcpy(to + 4 * i, row + 4 * static_cast<size_t>(columns[i]), 8);
    }
    for (; i < count; ++i)
        std::memcpy(to + 4 * i, row + 4 * static_cast<size_t>(columns[i]), 8);
}

// ---------------------------------------------------------------------------------------------
// Occlusion. An entry in mode 0 at full opacity without a layer mask turns every pixel with A = 0xFFFF
// into (R, G, B, 0xFFFF) whatever lies below (over an empty backdrop it writes A itself); once the
// backdrop is certainly non-empty, every A >= 0xFF00 does the same. The backdrop is certainly
// non-empty above entry 0 when that entry is the background in a colour mode without a texture rule
// (it is forced opaque and its weight is never 0), and a non-empty backdrop never becomes empty again.
// Over a span where every pixel of such an entry qualifies, the result after it does not depend on
// the entries below, so they are not read there: the span starts from the entry's own colour, opaque.

bool occlusion = true;
constexpr int32_t kSpan = 64; // a multiple of 8, so every span starts a vector group

bool CanOcclude(const Entry& e) noexcept
{
    return e.mode == engine::kNormal && e.opacity >= 255 && !e.maskPixels;
}

// True when the entry's pixels at chunk pixels [start, end) all have alpha at least threshold.
bool CoversSpan(const uint16_t* row, const int32_t* columns, int32_t start, int32_t end, uint32_t threshold) noexcept
{
    for (int32_t i = start; i < end; ++i)
        if (row[4 * static_cast<size_t>(columns[i]) + 3] < threshold)
            return false;
    return true;
}

// A run of chunk pixels [start, end) composited from entry first upward; entry first > 0 occludes it.
struct Run {
    int32_t start, end, first;
};

// Splits the chunk into runs by the topmost entry that occludes each span; one run from entry 0 when
// nothing occludes.
int32_t OcclusionRuns(const int32_t* columns, int32_t count, size_t rowOffset, Run* runs) noexcept
{
    const bool backdropSure = visit.background && visit.count > 0 && visit.entries[0].mode <= 20 &&
                              !IsTextureMode(visit.entries[0].mode) && visit.entries[0].mode != engine::kTexturize3;
    int32_t n = 0;
    for (int32_t start = 0; start < count; start += kSpan) {
        const int32_t end = start + kSpan < count ? start + kSpan : count;
        int32_t first = 0;
        for (int32_t e = visit.count - 1; e >= 1; --e) {
            const Entry& entry = visit.entries[e];
            if (CanOcclude(entry) &&
                CoversSpan(entry.pixels + rowOffset, columns, start, end, backdropSure ? kOpaque : 0xFFFF)) {
                first = e;
                break;
            }
        }
        if (n > 0 && runs[n - 1].first == first)
            runs[n - 1].end = end;
        else
            runs[n++] = Run{start, end, first};
    }
    return n;
}

Run occlusionRuns[kChunk / kSpan];

// Entry n over chunk pixels [start, end), with every earlier entry done there. occluder: the entry
// occludes the range, so its pixels become (R, G, B, 0xFFFF).
void CompositeEntry(const RowKernels& k, const RowContext& rc, const int32_t* columns, int32_t count, bool contiguous,
                    size_t rowOffset, int32_t n, int32_t start, int32_t end, bool occluder) noexcept
{
    const bool shortcuts = kernelChoice != KernelChoice::Reference;
    const bool gather = shortcuts && !contiguous;
    const int32_t* sourceColumns = gather ? identityColumns : columns;
    const Entry& e = visit.entries[n];
    EntryPass pass{&e, e.pixels + rowOffset, e.maskPixels ? e.maskPixels + rowOffset : nullptr, sourceColumns,
                   n == 0 && visit.background, rc.ao};
    if (gather) {
        Gather(pass.row, columns + start, end - start, gatheredRow + 4 * start);
        pass.row = gatheredRow;
        if (pass.maskRow) {
            Gather(pass.maskRow, columns + start, end - start, gatheredMask + 4 * start);
            pass.maskRow = gatheredMask;
        }
        contiguous = true;
    }
    const uint16_t* source = pass.row + 4 * static_cast<size_t>(sourceColumns[start]);
    uint16_t* acc = chunk.acc + 4 * start;
    const int32_t length = end - start;
    // The background over the empty start: colour modes without a texture rule at full opacity
    // give (R, G, B, 0xFFFF); so does an occluding entry.
    if (occluder ||
        (shortcuts && contiguous && pass.backgroundFirst && e.opacity >= 255 && (e.mode < 17 || e.mode == 20))) {
        k.background(source, acc, length);
        return;
    }
    const bool colourSpan = shortcuts && contiguous && !pass.backgroundFirst && !pass.maskRow &&
                            e.mode <= engine::kTexturize2 && k.colour[e.formula];
    int32_t done = 0;
    // An opaque Normal layer over integer results stays in integers as far as it can.
    if (shortcuts && contiguous && !chunkHasFloat && e.mode == engine::kNormal && e.opacity >= 255 && !pass.maskRow)
        done = k.opaqueNormal(source, acc, length);
    if (done == length)
        return;
    // Colour modes in vector form (source addresses chunk pixel 0).
    if (colourSpan) {
        ColourContext cc{&pass, StageFor(e.formula, false), RangeFor(e.formula)};
        if (k.colour[e.formula](chunk, source - 4 * static_cast<ptrdiff_t>(start), start + done, end, e.mode,
                                e.opacity, &ColourFallback, &cc))
            chunkHasFloat = true;
        return;
    }
    // The general steps, then the formula over the staged pixels (none outside [start + done, end)).
    if (start == 0 && end == count)
        std::memset(chunk.apply, 0, static_cast<size_t>(done));
    else
        std::memset(chunk.apply, 0, static_cast<size_t>(count));
    if (StageFor(e.formula, IsAlphaMode(e.mode))(pass, start + done, end) > 0 && e.formula != engine::kTexturize3) {
        const FormulaSpanFn formula = shortcuts ? k.formula[e.formula] : kScalarKernels.formula[e.formula];
        formula(chunk, count);
    }
}

// True when the entries from first up can be composited in registers (RowKernels::stack): entry first
// gives an opaque base (it occludes, or it is the background in a colour mode without a texture rule
// at full opacity), and every entry above it is in a colour mode without a layer mask.
bool StacksInRegisters(int32_t first) noexcept
{
    if (first == 0) {
        const Entry& base = visit.entries[0];
        if (!visit.background || base.opacity < 255 || !(base.mode < 17 || base.mode == 20))
            return false;
    }
    for (int32_t n = first + 1; n < visit.count; ++n) {
        const Entry& e = visit.entries[n];
        if (e.maskPixels || e.mode > engine::kTexturize2)
            return false;
    }
    return true;
}

void CompositeChunk(const RowContext& rc, const int32_t* columns, int32_t count, bool contiguous, uint8_t* out) noexcept
{
    const RowKernels& k = Kernels();
    const bool shortcuts = kernelChoice != KernelChoice::Reference;
    compositedPixels += static_cast<uint64_t>(count);
    if (shortcuts && !contiguous && identityColumns[kChunk - 1] != kChunk - 1)
        for (int32_t i = 0; i < kChunk; ++i)
            identityColumns[i] = i;
    std::memset(chunk.acc, 0, 8 * static_cast<size_t>(count));
    std::memset(chunk.isFloat, 0, static_cast<size_t>(count));
    // The formula passes run in groups of 8: padding pixels never apply.
    const int32_t padded = (count + 7) & ~7;
    std::memset(chunk.apply + count, 0, static_cast<size_t>(padded - count));
    chunkHasFloat = false;
    const size_t rowOffset = static_cast<size_t>(rc.row) * static_cast<size_t>(engine::rowStride);
    int32_t runCount = 1;
    occlusionRuns[0] = Run{0, count, 0};
    if (shortcuts && occlusion)
        runCount = OcclusionRuns(columns, count, rowOffset, occlusionRuns);
    // Each pixel depends on its own stack alone, so the runs go one after another, every entry of one
    // run before the next run.
    for (int32_t r = 0; r < runCount; ++r) {
        const Run& run = occlusionRuns[r];
        occludedPixels += static_cast<uint64_t>(run.first) * static_cast<uint64_t>(run.end - run.start);
        int32_t start = run.start;
        if (shortcuts && contiguous && k.stack && run.first + 1 < visit.count &&
            StacksInRegisters(run.first)) {
            // Whole groups of 8 in registers through every entry; the rest one entry at a time.
            const int32_t groupsEnd = run.start + ((run.end - run.start) & ~7);
            if (groupsEnd > run.start) {
                StackEntry entries[kMaxEntries];
                for (int32_t n = run.first; n < visit.count; ++n) {
                    const Entry& e = visit.entries[n];
                    entries[n - run.first] =
                        StackEntry{e.pixels + rowOffset + 4 * static_cast<size_t>(columns[0]), e.mode, e.formula, e.opacity};
                }
                if (k.stack(chunk, entries, visit.count - run.first, run.start, groupsEnd))
                    chunkHasFloat = true;
                stackedPixels += static_cast<uint64_t>(groupsEnd - run.start);
                start = groupsEnd;
            }
        }
        if (start < run.end)
            for (int32_t n = run.first; n < visit.count; ++n)
                CompositeEntry(k, rc, columns, count, contiguous, rowOffset, n, start, run.end, n == run.first && n > 0);
    }
    FinishPass fp{columns, rc.row, rc.traceRow, rc.maskRow, rc.maskRowIndex, rc.fullStrength};
    if (rc.tracing && rc.tint)
        FinishSpan<true, true>(fp, 0, count, out);
    else if (rc.tracing)
        FinishSpan<true, false>(fp, 0, count, out);
    else if (rc.tint)
        FinishSpan<false, true>(fp, 0, count, out);
    else if (shortcuts && !chunkHasFloat) {
        PackContext pc{&fp, out};
        k.pack(chunk.acc, out, count, &PackFallback, &pc);
    } else if (shortcuts && k.packMixed) {
        PackContext pc{&fp, out};
        k.packMixed(chunk, out, count, columns, rc.row, &PackFallback, &pc);
    } else
        FinishSpan<false, false>(fp, 0, count, out);
}

// ---------------------------------------------------------------------------------------------
// Sampling

enum class Sampling { None, OneToOne, Reduce, Enlarge };

Sampling ChooseSampling() noexcept
{
    const float asFloat = static_cast<float>(engine::viewScaleInt);
    if (asFloat == engine::viewScale)
        return Sampling::OneToOne;
    if (asFloat < engine::viewScale)
        return Sampling::Reduce;
    if (asFloat > engine::viewScale)
        return Sampling::Enlarge;
    return Sampling::None; // a NaN scale selects nothing
}

// trunc(extent x (1 / s) + origin - 1), limited to origin + view - 1; origin - 1 when nothing is shown.
int64_t ReducedLast(int32_t extent, float inverse, int32_t origin, int32_t view) noexcept
{
    const int64_t limit = static_cast<int64_t>(origin) + view - 1;
    const float last = static_cast<float>(extent) * inverse + static_cast<float>(origin) - 1.0f;
    if (last != last)
        return origin - 1;
    if (!(last < static_cast<float>(limit)))
        return limit;
    if (last < static_cast<float>(origin) - 2.0f)
        return origin - 1;
    return static_cast<int64_t>(last);
}

// One step of the digital differential analyser: step = trunc(acc + s), acc = acc + s - step.
inline int32_t DdaStep(float& acc, float s) noexcept
{
    const float t = acc + s;
    // Steps past any canvas side only happen with absurd scales; they are capped before conversion.
    if (!(t < 1048576.0f)) {
        acc = 0.0f;
        return 1048576;
    }
    const int32_t step = t > 0.0f ? static_cast<int32_t>(t) : 0;
    acc = t - static_cast<float>(step);
    return step;
}

struct Plan {
    Sampling sampling = Sampling::None;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int64_t columns = 0, rows = 0;
    float s = 1.0f;
    int32_t n = 1;
};

Plan MakePlan(int32_t x, int32_t y, int32_t width, int32_t height) noexcept
{
    Plan p;
    if (engine::canvasWidth <= 0 || engine::canvasHeight <= 0 || viewWidth <= 0 || viewHeight <= 0)
        return p;
    // Clip: negative origins become 0, extents are cut at the canvas edge.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    if (static_cast<int64_t>(x) + width > engine::canvasWidth)
        width = engine::canvasWidth - x;
    if (static_cast<int64_t>(y) + height > engine::canvasHeight)
        height = engine::canvasHeight - y;
    if (width <= 0 || height <= 0)
        return p;
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.sampling = ChooseSampling();
    switch (p.sampling) {
    case Sampling::OneToOne:
        p.columns = width < viewWidth ? width : viewWidth;
        p.rows = height < viewHeight ? height : viewHeight;
        break;
    case Sampling::Reduce: {
        p.s = engine::viewScale;
        const float inverse = 1.0f / p.s;
        p.columns = ReducedLast(width, inverse, x, viewWidth) - x + 1;
        p.rows = ReducedLast(height, inverse, y, viewHeight) - y + 1;
        break;
    }
    case Sampling::Enlarge: {
        p.n = engine::viewScaleInt;
        if (p.n <= 0)
            break;
        const int64_t cols = static_cast<int64_t>(p.n) * width, rows = static_cast<int64_t>(p.n) * height;
        p.columns = cols < viewWidth ? cols : viewWidth;
        p.rows = rows < viewHeight ? rows : viewHeight;
        break;
    }
    case Sampling::None:
        break;
    }
    if (p.columns <= 0 || p.rows <= 0) {
        p.columns = p.rows = 0;
        p.sampling = Sampling::None;
    }
    return p;
}

int32_t columnBuffer[kChunk];
alignas(64) uint8_t enlargeBuffer[3 * kChunk + 1]; // one spare byte for the 4-byte reads

// The stage an enlarged row is made in, a stretch of whole pixels' copies at a time.
constexpr int64_t kStageColumns = 4096;
alignas(64) uint8_t stage[3 * kStageColumns];
void CopyBytes(uint8_t* to, const uint8_t* from, size_t bytes) noexcept { std::memcpy(to, from, bytes); }

// Output columns c0 x n .. end of the rows out, out + pitch, ... (repeat of them), from the finished
// canvas pixels (pixels[i] is canvas column c0 + i): made in the stage a stretch of whole pixels'
// copies at a time (its first column a multiple of n) and written to each row from there.
void WriteEnlarged(const uint8_t* pixels, int64_t n, int64_t c0, int64_t end, uint8_t* out, int32_t pitch,
                   int64_t repeat, StreamFn write) noexcept
{
    const int64_t stretch = (kStageColumns / n) * n;
    for (int64_t first = c0 * n; first < end; first += stretch) {
        const int64_t last = first + stretch < end ? first + stretch : end;
        Kernels().replicate(pixels + 3 * (first / n - c0), n, stage, 0, last - first, last - first);
        for (int64_t r = 0; r < repeat; ++r)
            write(out + static_cast<ptrdiff_t>(r) * pitch + 3 * first, stage, static_cast<size_t>(3 * (last - first)));
    }
}

// Decision: a reduced row's source column (or row) is kept inside the canvas. Float rounding of the
// reciprocal or an absurd scale can step the analyser past the last column; such pixels repeat it
// instead of reading outside the layer.
int32_t ClampColumn(int64_t cx) noexcept
{
    return cx < engine::canvasWidth ? static_cast<int32_t>(cx) : engine::canvasWidth - 1;
}

// The canvas columns of a reduced row, when it has at most kReducedColumnStore output columns.
constexpr int64_t kReducedColumnStore = 16384;
int32_t reducedColumns[kReducedColumnStore];

// The analyser along a reduced row: each call gives the next output column's canvas column.
struct ColumnWalk {
    int64_t cx;
    float acc;
    int32_t Next(float s) noexcept
    {
        const int32_t column = ClampColumn(cx);
        const int32_t step = DdaStep(acc, s);
        cx = cx + step < engine::canvasWidth ? cx + step : engine::canvasWidth;
        return column;
    }
};

// Fills store (when given) with the canvas column of each of the row's output columns.
void ReducedColumns(const Plan& p, int64_t columns, int32_t* store) noexcept
{
    if (!store)
        return;
    ColumnWalk walk{p.x, 0.0f};
    for (int64_t i = 0; i < columns; ++i)
        store[i] = walk.Next(p.s);
}

} // namespace

RenderExtent RenderSize(int32_t x, int32_t y, int32_t width, int32_t height) noexcept
{
    const Plan p = MakePlan(x, y, width, height);
    return RenderExtent{static_cast<int32_t>(p.columns), static_cast<int32_t>(p.rows)};
}

void UseKernels(KernelChoice choice) noexcept
{
    kernelChoice = choice;
    activeKernels = nullptr;
}

bool SimdAvailable() noexcept { return Avx2Kernels() != nullptr; }

void UseOcclusion(bool on) noexcept { occlusion = on; }

const RowKernels& ScalarKernels() noexcept { return kScalarKernels; }

void Render(uint8_t* destination, int32_t pitchBytes, int32_t x, int32_t y, int32_t width, int32_t height) noexcept
{
    const Layer* current = engine::CurrentWithPixels();
    if (!destination || !current)
        return;
    const Plan p = MakePlan(x, y, width, height);
    if (p.sampling == Sampling::None)
        return;
    BuildVisitList(*current);

    const Layer* trace = engine::traceLayer;
    const bool tracing = engine::tracingMode && trace && trace->pixels && engine::CoversCanvas(*trace);
    const uint16_t* maskPlane = mask::MaskIfPresent();
    const bool tint = mask::displayMask && mask::maskActive && maskPlane;

    RowContext rc{};
    rc.tracing = tracing;
    rc.tint = tint;
    rc.fullStrength = mask::maskOptions.fullStrength != 0;
    rc.ao = brush::alphaLayerOpacity;

    const size_t canvasW = static_cast<size_t>(engine::canvasWidth);
    const int64_t columns = p.columns;
    int32_t sourceRow = p.y;
    float rowAcc = 0.0f;
    int32_t previousRow = -1;
    uint8_t* previousOut = nullptr;
    // An enlarged row is made in the stage and written to each of its output rows from there, unless
    // the rows overlap or one pixel's copies do not fit the stage (then it is written once and copied
    // from row to row). Large outputs go out with streaming stores, which pass the cache.
    const int64_t rowBytes = 3 * columns;
    const bool staged = p.sampling == Sampling::Enlarge && p.n <= kStageColumns &&
                        (pitchBytes >= rowBytes || -static_cast<int64_t>(pitchBytes) >= rowBytes);
    const StreamFn writeOut =
        staged && rowBytes * p.rows >= engine::kStreamingBytes && Kernels().stream ? Kernels().stream : &CopyBytes;
    for (int64_t k = 0; k < p.rows; ++k) {
        uint8_t* out = destination + static_cast<ptrdiff_t>(k) * pitchBytes;
        int32_t cy;
        int32_t maskRowIndex;
        if (p.sampling == Sampling::Reduce) {
            cy = sourceRow < engine::canvasHeight ? sourceRow : engine::canvasHeight - 1;
            // The mask row of output row k is trunc(k x s + y).
            const float mr = static_cast<float>(k) * p.s + static_cast<float>(p.y);
            maskRowIndex = !(mr < static_cast<float>(engine::canvasHeight)) ? engine::canvasHeight - 1
                           : mr > 0.0f                                        ? static_cast<int32_t>(mr)
                                                                              : 0;
            const int32_t step = DdaStep(rowAcc, p.s);
            sourceRow = static_cast<int64_t>(sourceRow) + step < engine::canvasHeight ? sourceRow + step
                                                                                       : engine::canvasHeight;
        } else if (p.sampling == Sampling::Enlarge) {
            cy = p.y + static_cast<int32_t>(k / p.n);
            maskRowIndex = cy;
            // Every output row of one canvas row is the same: composite it once.
            if (!staged && cy == previousRow) {
                std::memmove(out, previousOut, 3 * static_cast<size_t>(columns));
                continue;
            }
        } else {
            cy = p.y + static_cast<int32_t>(k);
            maskRowIndex = cy;
        }
        rc.row = cy;
        rc.maskRowIndex = maskRowIndex;
        rc.traceRow = tracing ? trace->pixels + static_cast<size_t>(cy) * static_cast<size_t>(engine::rowStride) : nullptr;
        rc.maskRow = tint ? maskPlane + static_cast<size_t>(maskRowIndex) * canvasW : nullptr;

        if (p.sampling == Sampling::Enlarge) {
            // Canvas columns x .. x + ceil(columns / n) - 1, each finished once and written n times,
            // staged: into each of the output rows k .. k + repeat - 1 of canvas row cy.
            const int64_t n = p.n;
            const int64_t sourceColumns = (columns + n - 1) / n;
            const int64_t repeat = ((k / n + 1) * n < p.rows ? (k / n + 1) * n : p.rows) - k;
            for (int64_t c0 = 0; c0 < sourceColumns; c0 += kChunk) {
                const int32_t count = static_cast<int32_t>(sourceColumns - c0 < kChunk ? sourceColumns - c0 : kChunk);
                for (int32_t i = 0; i < count; ++i)
                    columnBuffer[i] = p.x + static_cast<int32_t>(c0) + i;
                CompositeChunk(rc, columnBuffer, count, true, enlargeBuffer);
                const int64_t oEnd = (c0 + count) * n < columns ? (c0 + count) * n : columns;
                if (staged)
                    WriteEnlarged(enlargeBuffer, n, c0, oEnd, out, pitchBytes, repeat, writeOut);
                else
                    Kernels().replicate(enlargeBuffer, n, out, c0 * n, oEnd, columns);
            }
            if (staged)
                k += repeat - 1;
            previousRow = cy;
            previousOut = out;
        } else if (p.sampling == Sampling::Reduce) {
            // The analyser starts afresh on every row, so every row samples the same columns: they are
            // worked out on the first row and kept when the row fits the store.
            const bool kept = columns <= kReducedColumnStore;
            if (!kept || k == 0)
                ReducedColumns(p, columns, kept ? reducedColumns : nullptr);
            ColumnWalk walk{p.x, 0.0f};
            for (int64_t c0 = 0; c0 < columns; c0 += kChunk) {
                const int32_t count = static_cast<int32_t>(columns - c0 < kChunk ? columns - c0 : kChunk);
                if (kept) {
                    CompositeChunk(rc, reducedColumns + c0, count, false, out + 3 * c0);
                    continue;
                }
                for (int32_t i = 0; i < count; ++i)
                    columnBuffer[i] = walk.Next(p.s);
                CompositeChunk(rc, columnBuffer, count, false, out + 3 * c0);
            }
        } else {
            for (int64_t c0 = 0; c0 < columns; c0 += kChunk) {
                const int32_t count = static_cast<int32_t>(columns - c0 < kChunk ? columns - c0 : kChunk);
                for (int32_t i = 0; i < count; ++i)
                    columnBuffer[i] = p.x + static_cast<int32_t>(c0) + i;
                CompositeChunk(rc, columnBuffer, count, true, out + 3 * c0);
            }
        }
    }
    // Streaming stores are ordered with the caller's later stores and reads of the output.
    if (writeOut != &CopyBytes)
        _mm_sfence();
}

} // namespace tav::compose
