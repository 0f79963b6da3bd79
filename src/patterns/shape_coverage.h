// Coverage of one generated shape: the largest coverage each pixel gets from the shape's parts, and the
// stretch of each row its parts reached, so drawing and merging a shape cost what its pixels cost. The parts
// are rasterised row span by row span: discs, thick segments (capsules), rings and boxes, each edge
// antialiased over one pixel (coverage = clamp(radius + 1/2 - distance, 0, 1)).
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/buffer.h"

namespace tav::patterns {

// The generators' merge of one channel: 0 add, 1 subtract, 2 multiply, 3 screen, 4 darken, 5 lighten,
// 6 difference, 7 overlay, 8 average, 9 exclusion, 10 colour burn, 11 colour dodge; every other value
// normal (the pattern's colour).
int32_t BlendByte(int32_t d, int32_t s, int32_t mode) noexcept;

// A shape's colour and merge into the 32-bit picture: p' = p + (blend(p, colour) - p) x coverage x
// opacity, alpha rising toward 255 alike, in 12-bit fixed point: q = trunc(coverage x opacity x 4096
// + 1/2), p' = p + ((t - p) q + 2048) >> 12 (an arithmetic shift), which gives t itself at full weight.
struct Ink {
    uint8_t* px;
    int32_t mode;
    int32_t s[3]; // in the picture's channel order
    float opacity;
    bool Normal() const noexcept { return mode < 0 || mode > 11; }
    int32_t Weight(float c) const noexcept { return static_cast<int32_t>(c * opacity * 4096.0f + 0.5f); }
    // kNormal: the blend is the colour itself (decided once per shape, not per pixel).
    template <bool kNormal>
    void MergeWeighted(size_t i, int32_t q) const noexcept
    {
        uint8_t* p = px + i * 4;
        for (int32_t ch = 0; ch < 3; ++ch) {
            const int32_t target = kNormal ? s[ch] : BlendByte(p[ch], s[ch], mode);
            p[ch] = static_cast<uint8_t>(p[ch] + (((target - p[ch]) * q + 2048) >> 12));
        }
        p[3] = static_cast<uint8_t>(p[3] + (((255 - p[3]) * q + 2048) >> 12));
    }
    template <bool kNormal>
    void Merge(size_t i, float c) const noexcept
    {
        const int32_t q = Weight(c);
        if (q > 0)
            MergeWeighted<kNormal>(i, q);
    }
    // Pixels from .. to - 1 at full coverage.
    template <bool kNormal>
    void MergeRun(size_t from, size_t to) const noexcept;
};

// Settled pixels (on by default): once a pixel holds a run's colour at full alpha, no normal merge of
// that colour can change it (p + ((p - p) q + 2048) >> 12 = p at every weight q), so while every shape
// of the run merges that one colour normally, its shapes may skip those pixels and the rows that hold
// no other: the picture is the same, and a picture covered many times over costs what its last
// unsettled pixels cost. The settled pixels are found by scanning the picture (a region of it) once
// the shapes have done enough work there for pixels to settle, and skipped while at least half of it
// has settled. Off evaluates every pixel of every shape (for tests).
void UseSettledSkipping(bool on) noexcept;

struct ShapeCoverage {
    int32_t w = 0, h = 0;
    Buffer<float> cover; // w x h, 0 where untouched
    // Columns reached[y].from .. to of each row may be covered (from > to where none), rows firstRow ..
    // lastRow.
    struct Reach {
        int32_t from, to;
    };
    Buffer<Reach> reached;
    Buffer<Reach> solid; // per row, a stretch known fully covered (from > to where none)
    int32_t firstRow = INT32_MAX, lastRow = -1;
    // Decision: a run evaluates at most 2000 x w x h + 10^6 pixels for its shapes; controls beyond the
    // slider range stop there instead of running for hours.
    int64_t budget = 0;
    // When set, every covered pixel is merged straight into the picture with this ink instead of the
    // plane: for shapes drawn by one primitive, which covers each pixel once. The merge is chosen once
    // per primitive; the rows are written as runs.
    const Ink* ink = nullptr;
    // Rows outside clipTop .. clipBottom are not drawn (a band of the picture at a time).
    int32_t clipTop = 0, clipBottom = INT32_MAX;

    bool Begin(int32_t width, int32_t height);
    bool Spent() const noexcept { return budget <= 0; }

    void Cover(int32_t x, int32_t y, double k) noexcept
    {
        --budget;
        if (x < 0 || y < 0 || x >= w || y >= h || !(k > 0))
            return;
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
        const float c = static_cast<float>(k < 1.0 ? k : 1.0);
        if (ink) {
            if (ink->Normal())
                ink->Merge<true>(i, c);
            else
                ink->Merge<false>(i, c);
            return;
        }
        Mark(y, x, x);
        Raise(i, c);
    }
    // Row y's columns from .. to (within the picture) may get coverage.
    void Mark(int32_t y, int32_t from, int32_t to) noexcept
    {
        Reach& r = reached.data[y];
        r.from = std::min(r.from, from), r.to = std::max(r.to, to);
        firstRow = std::min(firstRow, y), lastRow = std::max(lastRow, y);
    }
    // The plane's coverage at i raised to c (in a marked stretch).
    void Raise(size_t i, float c) noexcept { cover.data[i] = std::max(cover.data[i], c); }

    // Disc of radius r about (cx, cy); soft gives a solid core to 0.6 r and a smooth step to the rim
    // instead of the antialiased edge.
    void Disc(double cx, double cy, double r, bool soft) noexcept;
    // The points within radius of the segment a-b.
    void Capsule(double ax, double ay, double bx, double by, double radius) noexcept;
    // The points between the two radii about (cx, cy).
    void Ring(double cx, double cy, double inner, double outer) noexcept;
    // The points within radius of the outline of the box left .. right x top .. bottom (the four
    // capsules of its edges as one shape).
    void Frame(double left, double top, double right, double bottom, double radius) noexcept;
    // Full coverage of the inclusive box, clipped.
    void Box(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept;

    // Merges the plane with the ink and clears it.
    void DrainInto(const Ink& with) noexcept;

    // Called for each shape's ink in the shapes' order, before the shape is drawn: true while every ink
    // so far (this one too) merges the first ink's colour normally; another colour or a blend ends
    // skipping for the rest of the run.
    bool Prepare(const Ink& with) noexcept;
    // Starts a region of the picture (rows top .. bottom) whose settled pixels the shapes drawn next may
    // skip, and Check, before each such shape, scans it when due: true when the shape is to skip.
    void BeginRegion(int32_t top, int32_t bottom) noexcept;
    bool Check(const uint8_t* px) noexcept;
    // Whether the shape being drawn skips settled pixels (set by the drawing code).
    bool skipping = false;
    // The first pixel index >= i not settled (w x h when none).
    uint32_t Open(uint32_t i) noexcept
    {
        uint32_t* next = open.data;
        while (next[i] != i) {
            next[i] = next[next[i]];
            i = next[i];
        }
        return i;
    }
    bool IsOpen(uint32_t i) const noexcept { return open.data[i] == i; }
    // The first row >= y still holding an unsettled pixel (h when none).
    int32_t NextOpenRow(int32_t y) noexcept;
    // Whether every tile meeting the columns left .. right of rows top .. bottom was settled when last
    // scanned (all four within the picture).
    bool TilesSettled(int32_t left, int32_t top, int32_t right, int32_t bottom) const noexcept
    {
        for (int32_t ty = top >> kTileShift; ty <= bottom >> kTileShift; ++ty)
            for (int32_t tx = left >> kTileShift; tx <= right >> kTileShift; ++tx)
                if (tileOpen.data[static_cast<size_t>(ty) * static_cast<size_t>(tilesAcross) + static_cast<size_t>(tx)])
                    return false;
        return true;
    }
    // The last scan of the whole picture found every pixel settled, and skipping holds: shapes of the
    // run's colour can change nothing more.
    bool AllSettled() noexcept;

private:
    // Union-find over pixel indices (w x h + 1 entries) and rows (h + 1): an entry is its own index
    // while the pixel (row) holds an unsettled pixel, else it points further on.
    Buffer<uint32_t> open, openRow;
    // Whether each 16 x 16 tile held an unsettled pixel at the last scan of its rows (1 until scanned),
    // so a small shape over settled tiles is passed over without a lookup per row.
    static constexpr int32_t kTileShift = 4;
    Buffer<uint16_t> tileOpen;
    int32_t tilesAcross = 0;
    uint32_t settleValue = 0;
    int32_t settleState = 0; // 0 no ink yet, 1 skipping, -1 ended for the run
    int32_t regionTop = 0, regionBottom = -1;
    int64_t scannedAt = 0;   // the budget when the region was last scanned (or begun)
    bool ready = false;      // the last scan found half the region settled
    int64_t scanEvery = 2;   // region-areas of work between scans
    int32_t settleHits = 0;  // full hits of the first ink that settle any pixel (0: never)
    bool wholeSettled = false;
    template <class F>
    void ForEachMarked(F&& visit) noexcept;

    template <class Out>
    void DiscTo(Out& out, double cx, double cy, double r, bool soft) noexcept;
    template <class Out>
    void CapsuleTo(Out& out, double ax, double ay, double bx, double by, double radius) noexcept;
    template <class Out>
    void RingTo(Out& out, double cx, double cy, double inner, double outer) noexcept;
    template <class Out>
    void FrameTo(Out& out, double left, double top, double right, double bottom, double radius) noexcept;
    template <class Out>
    void BoxTo(Out& out, int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept;
    template <class Draw>
    void Dispatch(Draw&& draw) noexcept;
    template <bool kNormal>
    void DrainRows(const Ink& with) noexcept;

public:
    // Calls f(index, coverage) for every covered pixel and clears the shape.
    template <class F>
    void Drain(F&& f) noexcept
    {
        ForEachMarked([&](uint32_t from, uint32_t to) {
            for (uint32_t i = from; i <= to; ++i) {
                float& c = cover.data[i];
                if (c > 0.0f) {
                    f(i, c);
                    c = 0.0f;
                }
            }
        });
    }
};

template <class F>
void ShapeCoverage::ForEachMarked(F&& visit) noexcept
{
    for (int32_t y = firstRow; y <= lastRow; ++y) {
        Reach& r = reached.data[y];
        const uint32_t row = static_cast<uint32_t>(y) * static_cast<uint32_t>(w);
        if (r.from <= r.to)
            visit(row + static_cast<uint32_t>(r.from), row + static_cast<uint32_t>(r.to));
        r = Reach{INT32_MAX, -1};
        solid.data[y] = Reach{1, 0};
    }
    firstRow = INT32_MAX, lastRow = -1;
}

} // namespace tav::patterns
