#include "patterns/shape_coverage.h"

#include <algorithm>
#include <cmath>

namespace tav::patterns {

namespace {

// Rows top .. bottom of a shape reaching `reach` around the vertical extent, clipped to the image and
// the shape's band.
inline void RowRange(const ShapeCoverage& s, double low, double high, double reach, int32_t& top, int32_t& bottom) noexcept
{
    top = static_cast<int32_t>(std::max(static_cast<double>(std::max(s.clipTop, 0)), std::floor(low - reach)));
    bottom = static_cast<int32_t>(std::min(static_cast<double>(std::min(s.clipBottom, s.h - 1)), std::ceil(high + reach)));
}

inline void ColumnRange(double low, double high, int32_t w, int32_t& left, int32_t& right) noexcept
{
    left = static_cast<int32_t>(std::max(0.0, std::floor(low)));
    right = static_cast<int32_t>(std::min(w - 1.0, std::ceil(high)));
}

// Calls row(y, dy, half) for the rows of a round shape of the given reach about (cx, cy), with half the
// width of its chord on each row (plus a pixel), until the budget is spent.
template <class Row>
void RoundRows(const ShapeCoverage& shape, double cy, double reach, Row&& row)
{
    int32_t top, bottom;
    RowRange(shape, cy, cy, reach + 1, top, bottom);
    for (int32_t y = top; y <= bottom && !shape.Spent(); ++y) {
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

} // namespace

bool ShapeCoverage::Begin(int32_t width, int32_t height)
{
    w = width, h = height;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!cover.Allocate(n))
        return false;
    std::fill(cover.data, cover.data + n, 0.0f);
    touched.clear();
    budget = 2000 * static_cast<int64_t>(width) * height + 1000000;
    return true;
}

void ShapeCoverage::Disc(double cx, double cy, double r, bool soft) noexcept
{
    // Decision: a stamp is never wider than twice the larger side, and centres far outside are
    // skipped (nothing of them would show).
    const double side = std::max(w, h);
    r = std::clamp(r, 0.5, 2 * side);
    if (Spent() || !(std::fabs(cx) < 8 * side && std::fabs(cy) < 8 * side))
        return;
    const double reach = soft ? r : r + 0.5;
    RoundRows(*this, cy, reach, [&](int32_t y, double dy, double half) {
        int32_t left, right;
        ColumnRange(cx - half, cx + half, w, left, right);
        budget -= right - left + 1;
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
        // Inside r - 1/2 the hard edge is full without a square root.
        const double full2 = !soft && r > 0.5 ? (r - 0.5) * (r - 0.5) : -1.0;
        for (int32_t x = left; x <= right; ++x) {
            const double dx = x - cx, d2 = dx * dx + dy * dy;
            if (d2 <= full2) {
                CoverInside(row + static_cast<size_t>(x), 1.0);
                continue;
            }
            const double d = std::sqrt(d2), k = soft ? Soft(r, d) : Edge(r, d);
            if (k > 0)
                CoverInside(row + static_cast<size_t>(x), k);
        }
    });
}

void ShapeCoverage::Capsule(double ax, double ay, double bx, double by, double radius) noexcept
{
    const double side = std::max(w, h);
    const double r = std::clamp(radius, 0.5, 2 * side);
    if (Spent() || !(std::fabs(ax) < 8 * side && std::fabs(ay) < 8 * side && std::fabs(bx) < 8 * side &&
                     std::fabs(by) < 8 * side))
        return;
    const double length = std::hypot(bx - ax, by - ay);
    if (length < 1e-9) {
        Disc(ax, ay, r, false);
        return;
    }
    const double ux = (bx - ax) / length, uy = (by - ay) / length;
    const double reach = r + 0.5;
    const double r2in = r > 0.5 ? (r - 0.5) * (r - 0.5) : -1.0, r2out = reach * reach;
    int32_t top, bottom;
    RowRange(*this, std::min(ay, by), std::max(ay, by), reach + 1, top, bottom);
    const double minX = std::min(ax, bx) - reach - 1, maxX = std::max(ax, bx) + reach + 1;
    for (int32_t y = top; y <= bottom && !Spent(); ++y) {
        double low = minX, high = maxX;
        // Within the strip |(p - a) x u| < reach about the segment's line (and a pixel to spare).
        if (std::fabs(uy) > 1e-6) {
            const double xLine = ax + (y - ay) * ux / uy, half = reach / std::fabs(uy) + 1;
            low = std::max(low, xLine - half), high = std::min(high, xLine + half);
        }
        int32_t left, right;
        ColumnRange(low, high, w, left, right);
        budget -= right - left + 1;
        const double py = y - ay, along = py * uy;
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int32_t x = left; x <= right; ++x) {
            const double px = x - ax;
            const double t = std::clamp(px * ux + along, 0.0, length);
            const double ex = px - t * ux, ey = py - t * uy, d2 = ex * ex + ey * ey;
            if (d2 < r2out)
                CoverInside(row + static_cast<size_t>(x), d2 <= r2in ? 1.0 : Edge(r, std::sqrt(d2)));
        }
    }
}

void ShapeCoverage::Ring(double cx, double cy, double inner, double outer) noexcept
{
    const double side = std::max(w, h);
    outer = std::clamp(outer, 0.5, 2 * side);
    inner = std::clamp(inner, 0.0, outer);
    if (Spent() || !(std::fabs(cx) < 8 * side && std::fabs(cy) < 8 * side))
        return;
    const double reach = outer + 0.5, hole = inner - 0.5;
    // Squared radii: nothing beyond outer + 1/2 or inside inner - 1/2, full between the inner + 1/2 and
    // outer - 1/2.
    const double out2 = reach * reach, in2 = hole > 0 ? hole * hole : -1.0;
    const double fullOut2 = outer > 0.5 ? (outer - 0.5) * (outer - 0.5) : -1.0, fullIn2 = (inner + 0.5) * (inner + 0.5);
    RoundRows(*this, cy, reach, [&](int32_t y, double dy, double half) {
        // Inside the hole (less a pixel) nothing is covered: skip that run of the row.
        const double skip2 = (hole - 1) * (hole - 1) - dy * dy;
        const double skip = hole > 1 && skip2 > 0 ? std::sqrt(skip2) : -1.0;
        const auto run = [&](double from, double to) {
            int32_t left, right;
            ColumnRange(from, to, w, left, right);
            budget -= right - left + 1;
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
            // Locals, so the loop keeps them in registers across the stores it makes.
            const double centre = cx, dy2 = dy * dy, o2 = out2, i2 = in2, fo2 = fullOut2, fi2 = fullIn2;
            for (int32_t x = left; x <= right; ++x) {
                const double dx = x - centre, d2 = dx * dx + dy2;
                if (d2 >= o2 || d2 <= i2)
                    continue;
                if (d2 <= fo2 && d2 >= fi2) {
                    CoverInside(row + static_cast<size_t>(x), 1.0);
                    continue;
                }
                const double d = std::sqrt(d2);
                const double k = std::min(Edge(outer, d), std::clamp(d - inner + 0.5, 0.0, 1.0));
                if (k > 0)
                    CoverInside(row + static_cast<size_t>(x), k);
            }
        };
        if (skip < 0) {
            run(cx - half, cx + half);
        } else {
            run(cx - half, std::floor(cx - skip));
            run(std::ceil(cx + skip), cx + half);
        }
    });
}

void ShapeCoverage::Frame(double left, double top, double right, double bottom, double radius) noexcept
{
    const double side = std::max(w, h);
    const double r = std::clamp(radius, 0.5, 2 * side), reach = r + 0.5;
    if (Spent() || !(std::fabs(left) < 8 * side && std::fabs(right) < 8 * side && std::fabs(top) < 8 * side &&
                     std::fabs(bottom) < 8 * side))
        return;
    const double r2in = r > 0.5 ? (r - 0.5) * (r - 0.5) : -1.0;
    int32_t firstRow, lastRow;
    RowRange(*this, top, bottom, reach + 1, firstRow, lastRow);
    for (int32_t y = firstRow; y <= lastRow && !Spent(); ++y) {
        const double dyOut = std::max({top - y, 0.0, y - bottom}), dyIn = std::min(y - top, bottom - y);
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
        const auto run = [&](double from, double to) {
            int32_t a, b;
            ColumnRange(from, to, w, a, b);
            budget -= b - a + 1;
            for (int32_t x = a; x <= b; ++x) {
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
                    CoverInside(row + static_cast<size_t>(x), d2 <= r2in ? 1.0 : Edge(r, std::sqrt(d2)));
            }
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

void ShapeCoverage::Box(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept
{
    for (int32_t y = std::max({top, 0, clipTop}); y <= std::min({bottom, h - 1, clipBottom}) && !Spent(); ++y)
        for (int32_t x = std::max(left, 0); x <= std::min(right, w - 1); ++x)
            Cover(x, y, 1.0);
}

} // namespace tav::patterns
