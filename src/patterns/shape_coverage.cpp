#include "patterns/shape_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <initializer_list>

namespace tav::patterns {

namespace {

bool settledSkipping = true;

// floor and ceil inline for the coordinates of rows (the library calls cost about what a row's
// stretch does); anything beyond the range of a 64-bit integer, NaN included, goes to the library.
inline double FloorOf(double v) noexcept
{
    if (!(std::fabs(v) < 4e18))
        return std::floor(v);
    const double t = static_cast<double>(static_cast<int64_t>(v));
    return t > v ? t - 1.0 : t;
}
inline double CeilOf(double v) noexcept
{
    if (!(std::fabs(v) < 4e18))
        return std::ceil(v);
    const double t = static_cast<double>(static_cast<int64_t>(v));
    return t < v ? t + 1.0 : t;
}

// Rows top .. bottom of a shape reaching `reach` around the vertical extent, clipped to the image and
// the shape's band.
[[gnu::always_inline]] inline void RowRange(const ShapeCoverage& s, double low, double high, double reach, int32_t& top, int32_t& bottom) noexcept
{
    top = static_cast<int32_t>(std::max(static_cast<double>(std::max(s.clipTop, 0)), FloorOf(low - reach)));
    bottom = static_cast<int32_t>(std::min(static_cast<double>(std::min(s.clipBottom, s.h - 1)), CeilOf(high + reach)));
}

[[gnu::always_inline]] inline void ColumnRange(double low, double high, int32_t w, int32_t& left, int32_t& right) noexcept
{
    left = static_cast<int32_t>(std::max(0.0, FloorOf(low)));
    right = static_cast<int32_t>(std::min(w - 1.0, CeilOf(high)));
}

// The first row from y on that the shape visits: with settled pixels skipped, the next row holding
// another.
template <class Out>
inline int32_t RowFrom(Out& out, int32_t y) noexcept
{
    if constexpr (Out::kSkip)
        return out.skip->NextOpenRow(y);
    else
        return y;
}

// Calls row(y, dy, half) for the rows of a round shape of the given reach about (cx, cy), with half the
// width of its chord on each row (plus a pixel), until the budget is spent.
template <class Out, class Row>
void RoundRows(const ShapeCoverage& shape, Out& out, double cy, double reach, Row&& row)
{
    int32_t top, bottom;
    RowRange(shape, cy, cy, reach + 1, top, bottom);
    for (int32_t y = RowFrom(out, top); y <= bottom && !shape.Spent(); y = RowFrom(out, y + 1)) {
        const double dy = y - cy, half2 = (reach + 1) * (reach + 1) - dy * dy;
        if (half2 >= 0)
            row(y, dy, std::sqrt(half2));
    }
}

// Soft edge: full within 0.6 r, then a smooth step t^2 (3 - 2 t) down to none at r.
inline double Soft(double r, double d) noexcept
{
    const double t = std::clamp((r - d) / (0.4 * r), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Antialiased edge: full inside radius - 1/2, none beyond radius + 1/2.
inline double Edge(double radius, double distance) noexcept { return std::clamp(radius + 0.5 - distance, 0.0, 1.0); }

// Where a primitive's pixels go: into the plane, or merged into the picture with an ink.
struct PlaneOut {
    ShapeCoverage& shape;
    void Part(size_t i, float c) noexcept { shape.Raise(i, c); }
    void Run(size_t from, size_t to) noexcept { std::fill(shape.cover.data + from, shape.cover.data + to, 1.0f); }
    int32_t y = 0;
    // Marks row y's columns left .. right and gives the stretch of it already full (nothing there
    // can change).
    ShapeCoverage::Reach Row(int32_t line, int32_t left, int32_t right) noexcept
    {
        if (left > right)
            return {1, 0};
        y = line;
        shape.Mark(y, left, right);
        return shape.solid.data[y];
    }
    // Columns a .. b of the row last marked became full: keep the longest full stretch known.
    void Learn(int32_t a, int32_t b) noexcept
    {
        ShapeCoverage::Reach& k = shape.solid.data[y];
        if (k.from <= k.to && b >= k.from - 1 && a <= k.to + 1)
            k = {std::min(k.from, a), std::max(k.to, b)};
        else if (k.from > k.to || b - a > k.to - k.from)
            k = {a, b};
    }
};

template <bool kNormal>
struct InkOut {
    const Ink& ink;
    void Part(size_t i, float c) noexcept { ink.Merge<kNormal>(i, c); }
    void Run(size_t from, size_t to) noexcept { ink.MergeRun<kNormal>(from, to); }
    ShapeCoverage::Reach Row(int32_t, int32_t, int32_t) noexcept { return {1, 0}; }
    void Learn(int32_t, int32_t) noexcept {}
};

// Gathers fully covered pixels into runs of the row (a primitive covers each pixel once, so runs and
// partly covered pixels may go out in any order).
template <class Out, bool kSkipSettled>
struct Runs {
    static constexpr bool kSkip = kSkipSettled;
    Out out;
    ShapeCoverage* skip; // with kSkip: settled pixels (and rows of them) are not visited
    size_t start = 0, end = 0;
    void Full(size_t i) noexcept
    {
        if (i != end) {
            Flush();
            start = i;
        }
        end = i + 1;
    }
    // Coverage k as the plane keeps it (at most 1).
    void Cover(size_t i, double k) noexcept
    {
        if (k >= 1.0)
            Full(i);
        else
            out.Part(i, static_cast<float>(k));
    }
    void Flush() noexcept
    {
        if (end > start)
            out.Run(start, end);
        start = end;
    }
};

// Columns from .. to (inclusive), known fully covered, as integers: the interval less a pixel at each
// end, so rounding in the bounds never takes in a pixel the exact test would not cover fully.
struct Full {
    int32_t from = 1, to = 0;
};
[[gnu::always_inline]] inline Full Inside(double low, double high, int32_t w) noexcept
{
    if (!(high - low > 2))
        return {};
    return {static_cast<int32_t>(std::clamp(CeilOf(low) + 1, -1.0, w + 1.0)),
            static_cast<int32_t>(std::clamp(FloorOf(high) - 1, -1.0, w + 1.0))};
}
// The chord of half-width sqrt(half2) about c, less the margins.
[[gnu::always_inline]] inline Full Chord(double c, double half2, int32_t w) noexcept
{
    if (!(half2 > 0))
        return {};
    const double half = std::sqrt(half2);
    return Inside(c - half, c + half, w);
}

// The columns of each row within a distance of the segment a-b (unit direction u, the given length),
// for the capsule's reach and its full radius at once: the hull of the chords of the two end discs and
// of the strip along the segment (which meet, the shape being convex). What does not depend on the row
// or the radius is worked out once per segment.
struct SegmentRows {
    double ax, ay, bx, by, ux, uy, length;
    double radius[2], radius2[2];
    bool levelX, levelY; // |ux|, |uy| too small to divide by
    double overUx, overUy;
    SegmentRows(double ax_, double ay_, double bx_, double by_, double ux_, double uy_, double length_, double reach,
                double full) noexcept
        : ax(ax_), ay(ay_), bx(bx_), by(by_), ux(ux_), uy(uy_), length(length_), radius{reach, full},
          radius2{reach * reach, full * full}, levelX(std::fabs(ux_) < 1e-9), levelY(std::fabs(uy_) < 1e-9),
          overUx(levelX ? 0.0 : 1.0 / ux_), overUy(levelY ? 0.0 : 1.0 / uy_)
    {
    }
    // Row y's stretch within radius[k] as low .. high; false where the row misses it.
    bool Row(int32_t y, int32_t k, double& low, double& high) const noexcept
    {
        const double R = radius[k];
        low = 1e18, high = -1e18;
        if (!(R > 0))
            return false;
        const double py = y - ay, qy = y - by;
        const double a2 = radius2[k] - py * py, b2 = radius2[k] - qy * qy;
        if (a2 > 0) {
            const double half = std::sqrt(a2);
            low = std::min(low, ax - half), high = std::max(high, ax + half);
        }
        if (b2 > 0) {
            const double half = std::sqrt(b2);
            low = std::min(low, bx - half), high = std::max(high, bx + half);
        }
        // The strip: |(p - a) x u| <= R and 0 <= (p - a) . u <= length, as a range of x - ax.
        double from = -1e18, to = 1e18;
        const double across = py * ux, along = py * uy;
        if (levelY) {
            if (std::fabs(across) > R)
                return low <= high;
        } else {
            const double l = (across - R) * overUy, h = (across + R) * overUy;
            from = std::max(from, std::min(l, h)), to = std::min(to, std::max(l, h));
        }
        if (levelX) {
            if (along < 0.0 || along > length)
                return low <= high;
        } else {
            const double l = -along * overUx, h = (length - along) * overUx;
            from = std::max(from, std::min(l, h)), to = std::min(to, std::max(l, h));
        }
        if (from < to)
            low = std::min(low, ax + from), high = std::max(high, ax + to);
        return low <= high;
    }
};

// Row columns left .. right: the fully covered intervals (ascending, disjoint) as runs, the others
// through pixel(x).
template <class Out, class Pixel>
void SweepPart(Out& out, int32_t y, size_t row, int32_t left, int32_t right, std::initializer_list<Full> full, Pixel& pixel) noexcept
{
    // Columns already full in the plane are skipped.
    const ShapeCoverage::Reach known = out.out.Row(y, left, right);
    const bool skip = known.from <= known.to;
    const auto pixels = [&](int32_t from, int32_t to) {
        for (int32_t x = from; x <= (skip ? std::min(to, known.from - 1) : to); ++x)
            pixel(x);
        if (skip)
            for (int32_t x = std::max(from, known.to + 1); x <= to; ++x)
                pixel(x);
    };
    const auto run = [&](int32_t a, int32_t b) {
        out.Flush();
        const int32_t firstEnd = skip ? std::min(b, known.from - 1) : b;
        if (a <= firstEnd)
            out.out.Run(row + static_cast<size_t>(a), row + static_cast<size_t>(firstEnd) + 1);
        const int32_t secondStart = skip ? std::max(a, known.to + 1) : b + 1;
        if (secondStart <= b)
            out.out.Run(row + static_cast<size_t>(secondStart), row + static_cast<size_t>(b) + 1);
        out.out.Learn(a, b);
    };
    int32_t x = left;
    for (const Full& f : full) {
        const int32_t a = std::max(f.from, x), b = std::min(f.to, right);
        if (a > b)
            continue;
        pixels(x, a - 1);
        run(a, b);
        x = b + 1;
    }
    pixels(x, right);
}

// As SweepPart, over the unsettled stretches of the columns only when the shape skips settled pixels
// (which are charged to the budget instead of the whole stretch).
template <class Out, class Pixel>
void Sweep(Out& out, int32_t y, size_t row, int32_t left, int32_t right, std::initializer_list<Full> full, Pixel&& pixel) noexcept
{
    if constexpr (!Out::kSkip) {
        SweepPart(out, y, row, left, right, full, pixel);
        return;
    }
    ShapeCoverage* s = out.skip;
    if (left > right)
        return;
    s->budget += right - left + 1;
    const uint32_t base = static_cast<uint32_t>(row), last = base + static_cast<uint32_t>(right);
    for (uint32_t i = s->Open(base + static_cast<uint32_t>(left)); i <= last;) {
        uint32_t j = i;
        while (j < last && s->IsOpen(j + 1))
            ++j;
        s->budget -= j - i + 1;
        SweepPart(out, y, row, static_cast<int32_t>(i - base), static_cast<int32_t>(j - base), full, pixel);
        if (j >= last)
            break;
        i = s->Open(j + 1);
    }
}

} // namespace

void UseSettledSkipping(bool on) noexcept { settledSkipping = on; }

template <bool kNormal>
void Ink::MergeRun(size_t from, size_t to) const noexcept
{
    const int32_t q = Weight(1.0f);
    if (q <= 0)
        return;
    if (kNormal && q >= 4096) {
        // At full weight the merge gives the colour and opaque alpha.
        const uint8_t bytes[4] = {static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[1]), static_cast<uint8_t>(s[2]), 255};
        uint32_t value;
        std::memcpy(&value, bytes, 4);
        for (size_t i = from; i < to; ++i)
            std::memcpy(px + i * 4, &value, 4);
        return;
    }
    for (size_t i = from; i < to; ++i)
        MergeWeighted<kNormal>(i, q);
}

template <class Draw>
void ShapeCoverage::Dispatch(Draw&& draw) noexcept
{
    const auto with = [&](auto&& out) {
        if (skipping) {
            // Out of line, so the plain drawing keeps its code as it is.
            [&]() __attribute__((noinline)) {
                Runs<std::decay_t<decltype(out)>, true> runs{out, this};
                draw(runs);
                runs.Flush();
            }();
        } else {
            Runs<std::decay_t<decltype(out)>, false> runs{out, nullptr};
            draw(runs);
            runs.Flush();
        }
    };
    // Blends never skip (only the normal merge of one colour leaves settled pixels as they are).
    if (!ink)
        with(PlaneOut{*this});
    else if (ink->Normal())
        with(InkOut<true>{*ink});
    else
        with(InkOut<false>{*ink});
}

template <bool kNormal>
void ShapeCoverage::DrainRows(const Ink& with) noexcept
{
    // Each marked stretch: runs of full coverage merge as runs, the rest pixel by pixel.
    float* c = cover.data;
    ForEachMarked([&](uint32_t from, uint32_t to) {
        for (uint32_t x = from; x <= to;) {
            if (c[x] == 1.0f) {
                uint32_t end = x + 1;
                while (end <= to && c[end] == 1.0f)
                    ++end;
                with.MergeRun<kNormal>(x, end);
                std::fill(c + x, c + end, 0.0f);
                x = end;
                continue;
            }
            if (c[x] > 0.0f) {
                with.Merge<kNormal>(x, c[x]);
                c[x] = 0.0f;
            }
            ++x;
        }
    });
}

void ShapeCoverage::DrainInto(const Ink& with) noexcept
{
    if (with.Normal())
        DrainRows<true>(with);
    else
        DrainRows<false>(with);
}

[[gnu::flatten]] void ShapeCoverage::Disc(double cx, double cy, double r, bool soft) noexcept
{
    Dispatch([&](auto& out) { DiscTo(out, cx, cy, r, soft); });
}

[[gnu::flatten]] void ShapeCoverage::Capsule(double ax, double ay, double bx, double by, double radius) noexcept
{
    Dispatch([&](auto& out) { CapsuleTo(out, ax, ay, bx, by, radius); });
}

[[gnu::flatten]] void ShapeCoverage::Ring(double cx, double cy, double inner, double outer) noexcept
{
    Dispatch([&](auto& out) { RingTo(out, cx, cy, inner, outer); });
}

[[gnu::flatten]] void ShapeCoverage::Frame(double left, double top, double right, double bottom, double radius) noexcept
{
    Dispatch([&](auto& out) { FrameTo(out, left, top, right, bottom, radius); });
}

[[gnu::flatten]] void ShapeCoverage::Box(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept
{
    Dispatch([&](auto& out) { BoxTo(out, left, top, right, bottom); });
}

bool ShapeCoverage::Begin(int32_t width, int32_t height)
{
    w = width, h = height;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!cover.Allocate(n))
        return false;
    std::fill(cover.data, cover.data + n, 0.0f);
    const size_t rows = static_cast<size_t>(std::max(height, 0));
    if (!reached.Allocate(rows) || !solid.Allocate(rows))
        return false;
    std::fill(reached.data, reached.data + rows, Reach{INT32_MAX, -1});
    std::fill(solid.data, solid.data + rows, Reach{1, 0});
    firstRow = INT32_MAX, lastRow = -1;
    settleState = 0, skipping = false, ready = false, wholeSettled = false;
    regionTop = 0, regionBottom = -1;
    budget = 2000 * static_cast<int64_t>(width) * height + 1000000;
    return true;
}

bool ShapeCoverage::Prepare(const Ink& with) noexcept
{
    if (settleState < 0 || !settledSkipping)
        return false;
    const uint8_t bytes[4] = {static_cast<uint8_t>(with.s[0]), static_cast<uint8_t>(with.s[1]), static_cast<uint8_t>(with.s[2]), 255};
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    if (!with.Normal() || (settleState == 1 && value != settleValue)) {
        settleState = -1;
        return false;
    }
    if (settleState == 0) {
        // Full hits that bring the farthest channel (255 levels away) to the colour; a weight too
        // small to close the last levels never settles a pixel that is not there already.
        const int32_t q = with.Weight(1.0f);
        int32_t d = 255, hits = 0;
        while (d > 0 && hits < 64) {
            const int32_t step = (d * q + 2048) >> 12;
            if (step <= 0)
                break;
            d -= step, ++hits;
        }
        settleHits = d > 0 ? 0 : hits;
    }
    settleValue = value, settleState = 1;
    return true;
}

void ShapeCoverage::BeginRegion(int32_t top, int32_t bottom) noexcept
{
    regionTop = std::max(top, 0), regionBottom = std::min(bottom, h - 1);
    // The first scan when the region may have had enough hits to settle half its pixels.
    scannedAt = budget, ready = false, scanEvery = std::max<int64_t>(2, 2 * settleHits);
}

bool ShapeCoverage::Check(const uint8_t* px) noexcept
{
    if (settleState != 1 || settleHits == 0 || regionBottom < regionTop)
        return false;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    const int64_t region = static_cast<int64_t>(regionBottom - regionTop + 1) * w;
    if (scannedAt - budget < scanEvery * region)
        return ready;
    if (!open.count) {
        tilesAcross = (w + (1 << kTileShift) - 1) >> kTileShift;
        const size_t tiles = static_cast<size_t>(tilesAcross) * static_cast<size_t>((h + (1 << kTileShift) - 1) >> kTileShift);
        if (n >= UINT32_MAX || !open.Allocate(n + 1) || !openRow.Allocate(static_cast<size_t>(h) + 1) || !tileOpen.Allocate(tiles)) {
            settleState = -1;
            return false;
        }
        std::fill(tileOpen.data, tileOpen.data + tiles, uint16_t{1});
        // Everything open until scanned.
        for (size_t i = 0; i <= n; ++i)
            open.data[i] = static_cast<uint32_t>(i);
        for (int32_t y = 0; y <= h; ++y)
            openRow.data[y] = static_cast<uint32_t>(y);
    }
    // Settled pixels stay settled while skipping holds, so the entries outside the region (and those
    // pointing into it past settled pixels) stay true. Regions begin on a tile row; a tile row the region
    // ends inside stays flagged (its rows below were not scanned).
    int64_t settled = 0;
    for (int32_t ty = regionTop >> kTileShift; ty <= regionBottom >> kTileShift; ++ty) {
        uint16_t* tile = tileOpen.data + static_cast<size_t>(ty) * static_cast<size_t>(tilesAcross);
        const bool whole = regionTop <= ty << kTileShift && std::min(h - 1, ((ty + 1) << kTileShift) - 1) <= regionBottom;
        std::fill(tile, tile + tilesAcross, static_cast<uint16_t>(whole ? 0 : 1));
    }
    for (int32_t y = regionTop; y <= regionBottom; ++y) {
        const uint32_t row = static_cast<uint32_t>(y) * static_cast<uint32_t>(w);
        uint16_t* tile = tileOpen.data + static_cast<size_t>(y >> kTileShift) * static_cast<size_t>(tilesAcross);
        for (uint32_t i = row; i < row + static_cast<uint32_t>(w); ++i) {
            uint32_t p;
            std::memcpy(&p, px + static_cast<size_t>(i) * 4, 4);
            const bool done = p == settleValue;
            open.data[i] = done ? i + 1 : i;
            settled += done;
            tile[(i - row) >> kTileShift] |= static_cast<uint16_t>(!done);
        }
        openRow.data[y] = static_cast<uint32_t>(y);
    }
    scannedAt = budget;
    ready = 2 * settled >= region;
    // Scans that find little settled come less often (a picture covered a few times over seldom
    // settles), down to one per 16 region-areas of work.
    scanEvery = 8 * settled >= region ? 2 : std::min<int64_t>(scanEvery * 2, 16);
    wholeSettled = settled == region && region == static_cast<int64_t>(n);
    return ready;
}

int32_t ShapeCoverage::NextOpenRow(int32_t y) noexcept
{
    if (y >= h)
        return h;
    uint32_t* next = openRow.data;
    for (uint32_t r = static_cast<uint32_t>(y);;) {
        while (next[r] != r) {
            next[r] = next[next[r]];
            r = next[r];
        }
        if (r >= static_cast<uint32_t>(h))
            return h;
        const uint32_t start = r * static_cast<uint32_t>(w);
        if (Open(start) < start + static_cast<uint32_t>(w))
            return static_cast<int32_t>(r);
        next[r] = r + 1;
    }
}

bool ShapeCoverage::AllSettled() noexcept { return settleState == 1 && wholeSettled; }

template <class Out>
void ShapeCoverage::DiscTo(Out& out, double cx, double cy, double r, bool soft) noexcept
{
    // Decision: a stamp is never wider than twice the larger side, and centres far outside are
    // skipped (nothing of them would show).
    const double side = std::max(w, h);
    r = std::clamp(r, 0.5, 2 * side);
    if (Spent() || !(std::fabs(cx) < 8 * side && std::fabs(cy) < 8 * side))
        return;
    const double reach = soft ? r : r + 0.5;
    RoundRows(*this, out, cy, reach, [&](int32_t y, double dy, double half) {
        int32_t left, right;
        ColumnRange(cx - half, cx + half, w, left, right);
        budget -= std::max(0, right - left + 1);
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
        // Inside r - 1/2 the hard edge is full without a square root.
        const double full2 = !soft && r > 0.5 ? (r - 0.5) * (r - 0.5) : -1.0;
        // The soft edge is full within 0.6 r.
        const Full inside = Chord(cx, (soft ? 0.36 * r * r : full2) - dy * dy, w);
        Sweep(out, y, row, left, right, {inside}, [&](int32_t x) {
            const double dx = x - cx, d2 = dx * dx + dy * dy;
            if (d2 <= full2) {
                out.Full(row + static_cast<size_t>(x));
                return;
            }
            const double d = std::sqrt(d2), k = soft ? Soft(r, d) : Edge(r, d);
            if (k > 0)
                out.Cover(row + static_cast<size_t>(x), k);
        });
    });
}

template <class Out>
void ShapeCoverage::CapsuleTo(Out& out, double ax, double ay, double bx, double by, double radius) noexcept
{
    const double side = std::max(w, h);
    const double r = std::clamp(radius, 0.5, 2 * side);
    if (Spent() || !(std::fabs(ax) < 8 * side && std::fabs(ay) < 8 * side && std::fabs(bx) < 8 * side &&
                     std::fabs(by) < 8 * side))
        return;
    const double length = std::hypot(bx - ax, by - ay);
    if (length < 1e-9) {
        DiscTo(out, ax, ay, r, false);
        return;
    }
    const double ux = (bx - ax) / length, uy = (by - ay) / length;
    const double reach = r + 0.5;
    const double r2in = r > 0.5 ? (r - 0.5) * (r - 0.5) : -1.0, r2out = reach * reach;
    int32_t top, bottom;
    RowRange(*this, std::min(ay, by), std::max(ay, by), reach + 1, top, bottom);
    const double minX = std::min(ax, bx) - reach - 1, maxX = std::max(ax, bx) + reach + 1;
    const SegmentRows rows(ax, ay, bx, by, ux, uy, length, reach, r - 0.5);
    const bool steep = std::fabs(uy) > 1e-6;
    const double slope = steep ? ux / uy : 0.0, strip = steep ? reach / std::fabs(uy) + 1 : 0.0;
    // A segment over settled tiles only changes nothing.
    if constexpr (Out::kSkip) {
        int32_t left, right;
        ColumnRange(minX, maxX, w, left, right);
        if (top > bottom || left > right || out.skip->TilesSettled(left, top, right, bottom))
            return;
    }
    // Settled rows are skipped from the first on; the rest by the stretch check below, which costs one
    // lookup where the next row's would cost two.
    for (int32_t y = RowFrom(out, top); y <= bottom && !Spent(); ++y) {
        double low = minX, high = maxX;
        // Within the strip |(p - a) x u| < reach about the segment's line (and a pixel to spare).
        if (steep) {
            const double xLine = ax + (y - ay) * slope;
            low = std::max(low, xLine - strip), high = std::min(high, xLine + strip);
        }
        int32_t left, right;
        ColumnRange(low, high, w, left, right);
        budget -= std::max(0, right - left + 1);
        // A stretch holding only settled pixels needs nothing more.
        if constexpr (Out::kSkip) {
            const uint32_t from = static_cast<uint32_t>(y) * static_cast<uint32_t>(w);
            if (left > right || out.skip->Open(from + static_cast<uint32_t>(left)) > from + static_cast<uint32_t>(right))
                continue;
        }
        // Only the columns within reach of the segment (a pixel to spare) are evaluated; those within
        // r - 1/2 (less a pixel) are full.
        double nearLow, nearHigh;
        if (!rows.Row(y, 0, nearLow, nearHigh))
            continue;
        left = std::max(left, static_cast<int32_t>(std::max(-1.0, FloorOf(nearLow) - 1)));
        right = std::min(right, static_cast<int32_t>(std::min(w + 1.0, CeilOf(nearHigh) + 1)));
        Full inside;
        if (rows.Row(y, 1, nearLow, nearHigh))
            inside = Inside(nearLow, nearHigh, w);
        const double py = y - ay, along = py * uy;
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
        Sweep(out, y, row, left, right, {inside}, [&](int32_t x) {
            const double px = x - ax;
            const double t = std::clamp(px * ux + along, 0.0, length);
            const double ex = px - t * ux, ey = py - t * uy, d2 = ex * ex + ey * ey;
            if (d2 < r2out)
                out.Cover(row + static_cast<size_t>(x), d2 <= r2in ? 1.0 : Edge(r, std::sqrt(d2)));
        });
    }
}

template <class Out>
void ShapeCoverage::RingTo(Out& out, double cx, double cy, double inner, double outer) noexcept
{
    const double side = std::max(w, h);
    outer = std::clamp(outer, 0.5, 2 * side);
    inner = std::clamp(inner, 0.0, outer);
    if (Spent() || !(std::fabs(cx) < 8 * side && std::fabs(cy) < 8 * side))
        return;
    const double reach = outer + 0.5, hole = inner - 0.5;
    // A ring whose hole holds the whole picture (less a pixel) covers nothing of it.
    const double farX = std::max(cx, w - 1 - cx), farY = std::max(cy, h - 1 - cy);
    if (hole > 1 && farX * farX + farY * farY < (hole - 1) * (hole - 1))
        return;
    // Squared radii: nothing beyond outer + 1/2 or inside inner - 1/2, full between the inner + 1/2 and
    // outer - 1/2.
    const double out2 = reach * reach, in2 = hole > 0 ? hole * hole : -1.0;
    const double fullOut2 = outer > 0.5 ? (outer - 0.5) * (outer - 0.5) : -1.0, fullIn2 = (inner + 0.5) * (inner + 0.5);
    RoundRows(*this, out, cy, reach, [&](int32_t y, double dy, double half) {
        // Inside the hole (less a pixel) nothing is covered: skip that run of the row.
        const double skip2 = (hole - 1) * (hole - 1) - dy * dy;
        const double skip = hole > 1 && skip2 > 0 ? std::sqrt(skip2) : -1.0;
        const auto run = [&](double from, double to) {
            int32_t left, right;
            ColumnRange(from, to, w, left, right);
            budget -= std::max(0, right - left + 1);
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
            // Locals, so the loop keeps them in registers across the stores it makes.
            const double centre = cx, dy2 = dy * dy, o2 = out2, i2 = in2, fo2 = fullOut2, fi2 = fullIn2;
            // Full between the two radii' chords on each side of the centre.
            Full before, after;
            if (fo2 - dy2 > 0) {
                const double o = std::sqrt(fo2 - dy2), i = fi2 - dy2 > 0 ? std::sqrt(fi2 - dy2) : 0.0;
                before = Inside(centre - o, centre - i, w), after = Inside(centre + i, centre + o, w);
            }
            Sweep(out, y, row, left, right, {before, after}, [&](int32_t x) {
                const double dx = x - centre, d2 = dx * dx + dy2;
                if (d2 >= o2 || d2 <= i2)
                    return;
                if (d2 <= fo2 && d2 >= fi2) {
                    out.Full(row + static_cast<size_t>(x));
                    return;
                }
                const double d = std::sqrt(d2);
                const double k = std::min(Edge(outer, d), std::clamp(d - inner + 0.5, 0.0, 1.0));
                if (k > 0)
                    out.Cover(row + static_cast<size_t>(x), k);
            });
        };
        if (skip < 0) {
            run(cx - half, cx + half);
        } else {
            run(cx - half, std::floor(cx - skip));
            run(std::ceil(cx + skip), cx + half);
        }
    });
}

template <class Out>
void ShapeCoverage::FrameTo(Out& out, double left, double top, double right, double bottom, double radius) noexcept
{
    const double side = std::max(w, h);
    const double r = std::clamp(radius, 0.5, 2 * side), reach = r + 0.5;
    if (Spent() || !(std::fabs(left) < 8 * side && std::fabs(right) < 8 * side && std::fabs(top) < 8 * side &&
                     std::fabs(bottom) < 8 * side))
        return;
    const double r2in = r > 0.5 ? (r - 0.5) * (r - 0.5) : -1.0;
    int32_t firstRow, lastRow;
    RowRange(*this, top, bottom, reach + 1, firstRow, lastRow);
    for (int32_t y = RowFrom(out, firstRow); y <= lastRow && !Spent(); y = RowFrom(out, y + 1)) {
        const double dyOut = std::max({top - y, 0.0, y - bottom}), dyIn = std::min(y - top, bottom - y);
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
        // Fully covered within r - 1/2 of the outline: above or below the box one stretch about it, in
        // the band of the top or bottom edge the whole width, else the two side bands.
        Full first, second;
        if (r > 0.5) {
            const double in = r - 0.5;
            const double half2 = in * in - dyOut * dyOut;
            if (dyOut > 0) {
                if (half2 > 0)
                    first = Inside(left - std::sqrt(half2), right + std::sqrt(half2), w);
            } else if (dyIn <= in)
                first = Inside(left - in, right + in, w);
            else
                first = Inside(left - in, left + in, w), second = Inside(right - in, right + in, w);
        }
        const auto run = [&](double from, double to) {
            int32_t a, b;
            ColumnRange(from, to, w, a, b);
            budget -= std::max(0, b - a + 1);
            Sweep(out, y, row, a, b, {first, second}, [&](int32_t x) {
                // Distance to the outline: outside the box to the box, inside to the nearest edge.
                const double dxOut = std::max({left - x, 0.0, x - right});
                double d2;
                if (dxOut > 0 || dyOut > 0) {
                    d2 = dxOut * dxOut + dyOut * dyOut;
                } else {
                    const double d = std::min({x - left, right - x, dyIn});
                    d2 = d * d;
                }
                if (d2 < reach * reach)
                    out.Cover(row + static_cast<size_t>(x), d2 <= r2in ? 1.0 : Edge(r, std::sqrt(d2)));
            });
        };
        // Rows that cross the top or bottom edge's band take the whole width; the others only the two
        // side bands.
        if (std::fabs(y - top) < reach + 1 || std::fabs(y - bottom) < reach + 1 || right - left < 2 * reach + 2) {
            run(left - reach - 1, right + reach + 1);
        } else {
            run(left - reach - 1, left + reach + 1);
            run(right - reach - 1, right + reach + 1);
        }
    }
}

template <class Out>
void ShapeCoverage::BoxTo(Out& out, int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept
{
    const int32_t a = std::max(left, 0), b = std::min(right, w - 1);
    const int32_t last = std::min({bottom, h - 1, clipBottom});
    for (int32_t y = RowFrom(out, std::max({top, 0, clipTop})); y <= last && !Spent(); y = RowFrom(out, y + 1)) {
        if (b < a)
            continue;
        budget -= std::max(0, b - a + 1);
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
        out.Flush();
        Sweep(out, y, row, a, b, {Full{a, b}}, [](int32_t) {});
    }
}

} // namespace tav::patterns
