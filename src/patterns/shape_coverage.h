// Coverage of one generated shape: the largest coverage each pixel gets from the shape's parts, and the
// list of the pixels it touched, so drawing and merging a shape cost what its pixels cost. The parts
// are rasterised row span by row span: discs, thick segments (capsules), rings and boxes, each edge
// antialiased over one pixel (coverage = clamp(radius + 1/2 - distance, 0, 1)).
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "engine/buffer.h"

namespace tav::patterns {

struct ShapeCoverage {
    int32_t w = 0, h = 0;
    Buffer<float> cover;           // w x h, 0 where untouched
    std::vector<uint32_t> touched; // indices whose coverage became non-zero, each once
    // Decision: a run evaluates at most 2000 x w x h + 10^6 pixels for its shapes; controls beyond the
    // slider range stop there instead of running for hours.
    int64_t budget = 0;
    // When set, every covered pixel goes straight to sink(sinkContext, index, coverage) instead of the
    // plane: for shapes drawn by one primitive, which covers each pixel once.
    void (*sink)(void*, size_t, float) = nullptr;
    void* sinkContext = nullptr;
    // Rows outside clipTop .. clipBottom are not drawn (a band of the picture at a time).
    int32_t clipTop = 0, clipBottom = INT32_MAX;

    bool Begin(int32_t width, int32_t height);
    bool Spent() const noexcept { return budget <= 0; }

    void Cover(int32_t x, int32_t y, double k) noexcept
    {
        --budget;
        if (x < 0 || y < 0 || x >= w || y >= h || !(k > 0))
            return;
        CoverInside(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x), k);
    }

    // Cover without the bounds check or the budget count (callers clip and count a row at a time).
    void CoverInside(size_t i, double k) noexcept
    {
        const float c = static_cast<float>(k < 1.0 ? k : 1.0);
        if (sink) {
            sink(sinkContext, i, c);
            return;
        }
        if (cover.data[i] == 0.0f)
            touched.push_back(static_cast<uint32_t>(i));
        if (c > cover.data[i])
            cover.data[i] = c;
    }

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

    // Calls f(index, coverage) for every touched pixel and clears the shape.
    template <class F>
    void Drain(F&& f) noexcept
    {
        for (const uint32_t i : touched) {
            f(i, cover.data[i]);
            cover.data[i] = 0.0f;
        }
        touched.clear();
    }
};

} // namespace tav::patterns
