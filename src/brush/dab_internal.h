// Per-dab working state shared by the general pixel kernel and the fast row loops.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav::brush::detail {

// Read position in a per-pixel variation pattern, local to one dab.
struct PatternCursor {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t pos = 0;
    int32_t range = 0; // pixColorVary or pixLumVary
    bool on = false;
    int32_t Next() noexcept;
    void StartRow(bool firstRow, int32_t scaleCount, int32_t areaSize) noexcept;
};

// The clipped dab: canvas columns x0..x1-1 and rows y0..y1-1; column offset sx into the shape,
// first scale-table row k0, count = scaleCount as used.
struct Placement {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t sx = 0, k0 = 0, count = 0;
};

struct DabSetup {
    int32_t area = 0; // brushAreaSize: row pitch of the shape and grit planes
    int32_t size = 0;
    const uint16_t* shape = nullptr;
    const uint8_t* grit = nullptr; // null: no grit test
    int32_t density = 0;
    bool scaleAlpha = false;
    int32_t alphaScale = 0;
    bool solid = false;
    const uint8_t* texture = nullptr;
    const uint16_t* mask = nullptr; // null: no mask factor
    bool rotate = false;
    float sine = 0.0f, cosine = 0.0f;
    int32_t sx = 0;

    uint16_t* target = nullptr;
    bool alphaAllowed = false;
    int32_t alphaLevel = 0;
    int64_t colour[4] = {}; // C, also the primary colour P
    bool erase = false;
    bool blend = false;
    uint16_t* blendBuffer = nullptr;
    int32_t blendStride = 0;
    PatternCursor pixColour, pixLum;
};

// floor(n / d) for n < 2^32 and 1 <= d < 2^16, through one double division. Exact: when n / d is an
// integer the quotient is representable and returned as is; otherwise n / d lies at least 1/d >= 2^-16
// below the next integer while the rounding error is below 2^32 x 2^-53 = 2^-21, so truncation
// cannot cross an integer.
inline uint32_t DivideExact(uint32_t n, uint32_t d) noexcept
{
    return static_cast<uint32_t>(static_cast<double>(n) / static_cast<double>(d));
}

// Dabs land at random places on canvases far larger than the caches, so their rows arrive from memory:
// each row asks for a row a few rows further down ahead of time (target pixels and mask values).
// The distance keeps about 64 cache lines of target in flight: 8 rows of a narrow dab, 2 of a wide one.
inline int32_t PrefetchRows(int32_t width) noexcept
{
    const int32_t rows = 512 / (width > 0 ? width : 1);
    return rows < 1 ? 1 : rows > 8 ? 8 : rows;
}

inline void PrefetchSpan(const void* start, size_t bytes, bool forWrite) noexcept
{
    const char* p = static_cast<const char*>(start);
    const char* end = p + bytes;
    for (p = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{63}); p < end; p += 64) {
        if (forWrite)
            __builtin_prefetch(p, 1, 3);
        else
            __builtin_prefetch(p, 0, 3);
    }
}

inline void PrefetchDabRow(const DabSetup& ds, const Placement& p, int32_t Y, int32_t rowStride, int32_t canvasWidth) noexcept
{
    const int32_t width = p.x1 - p.x0;
    PrefetchSpan(ds.target + static_cast<size_t>(Y) * static_cast<size_t>(rowStride) + static_cast<size_t>(p.x0) * 4,
                 static_cast<size_t>(width) * 8, true);
    if (ds.mask)
        PrefetchSpan(ds.mask + static_cast<size_t>(Y) * static_cast<size_t>(canvasWidth) + static_cast<size_t>(p.x0),
                     static_cast<size_t>(width) * 2, false);
}

// The fast row loops for the common dab (mode 32 without blend, variation, rotation, erase or locks).
// Returns false, having touched nothing, when the dab needs the general kernel.
bool WalkFast(DabSetup& ds, const Placement& p) noexcept;

// AVX2 form of the fast loop for contiguous shape rows, eight pixels at a time; flags as WalkFast
// packs them (grit 1, texture 2, mask 4, opacity scale 8, alpha write 16, opaque source 32).
bool Avx2Available() noexcept;
void WalkNormalAvx2(const DabSetup& ds, const Placement& p, int flags) noexcept;

} // namespace tav::brush::detail
