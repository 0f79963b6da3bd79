/*
 * Holds the state that dab drawing shares and manages the lifetime of its buffers, which are sized
 * from the current brush area. Pattern arrays are built separately and cached by length, modulus
 * and seed.
 */
#include "brush/brush_state.h"

#include "engine/canvas.h"
#include "engine/errors.h"

#include <new>

namespace tav::brush {

uint32_t randomState = 0;
PatternArray gritTestPattern;
PatternArray gritValuePattern;
PatternArray pixColorPattern;
PatternArray pixLumPattern;
BrushState brushState;
Buffer<uint8_t> gritVariants[kGritVariants];
Buffer<uint16_t> dabShape;
Buffer<uint16_t> blendBuffer;
ShapeImage shapeImage;

void BuildPatternArray(PatternArray& array, int32_t modulus, int32_t length) noexcept
{
    const int32_t seed = brushState.randomSeed;
    if (array.data && array.length == length && array.modulus == modulus && array.seed == seed)
        return;
    array.data.Reset();
    // Reseeding makes the bytes repeatable for a given seed, but also restarts the sequence for
    // every later NextRandom caller; a cache hit leaves it alone.
    randomState = static_cast<uint32_t>(seed);
    if (length < 0 || modulus == 0 || !array.data.Allocate(static_cast<size_t>(length))) {
        // The data stays null here, so the next call tries again.
        engine::SetLastError("MakeRandArrayByte Excpt");
        return;
    }
    uint8_t* out = array.data.data;
    // The cast keeps the low byte: with modulus 1000, a remainder of 999 is stored as 231.
    for (int32_t i = 0; i < length; ++i)
        out[i] = static_cast<uint8_t>(NextRandom() % modulus);
    array.length = length;
    array.modulus = modulus;
    array.seed = seed;
}

int32_t ShapeSide() noexcept
{
    const int32_t area = engine::brushAreaSize > 0 ? engine::brushAreaSize : 0;
    const int32_t size = brushState.size;
    return size < 0 ? 0 : (size > area ? area : size);
}

void AllocateBrushArea()
{
    const size_t side = static_cast<size_t>(engine::brushAreaSize > 0 ? engine::brushAreaSize : 0);
    // The margin leaves room for PickGritVariant's random start, up to 24 rows and 24 columns in.
    const size_t gritSide = side + 25;
    for (auto& variant : gritVariants)
        variant.AllocateOrThrow(gritSide * gritSide);
    dabShape.AllocateOrThrow(side * side);
    blendBuffer.AllocateOrThrow(side * side * 4);
}

void FreeBrushArea() noexcept
{
    blendBuffer.Reset();
    dabShape.Reset();
    shapeImage.pixels.Reset();
    shapeImage.width = shapeImage.height = 0;
    shapeImage.name[0] = '\0';
    shapeImage.param = 0;
    for (auto& variant : gritVariants)
        variant.Reset();
    // This points into a variant just freed, so it must not outlive them.
    brushState.currentGrit = nullptr;
}

} // namespace tav::brush
