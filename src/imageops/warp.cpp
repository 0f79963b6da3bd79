/*
 * Moves image pixels by working backwards: for every result pixel it finds the source position and
 * samples there, either nearest or bilinear. Callers clear the chain, add offset or bump
 * transforms, then run TransformProcess, which walks the chain from the last added to the first
 * and leaves it in place for the next run. The chain is file-wide state without a lock, separate
 * from the one in transform_chain.cpp, so adding, clearing and processing must not run at the same
 * time. PushImage ignores the chain and drags a round patch of the image from one point towards
 * another, sharing the image checks and the bilinear sampler.
 */
#include "imageops/warp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/buffer.h"

namespace tav::imageops {

using namespace warp;

namespace {

enum class Kind : uint8_t { kOffset, kBump };

// One entry of the chain. An offset uses dx, dy and edge; a bump uses amount and the map fields.
// Both carry the image size they were added for.
struct Transform {
    Kind kind = Kind::kOffset;
    int32_t width = 0, height = 0;
    double dx = 0, dy = 0;
    int32_t edge = kEdgeColour;
    double amount = 0;
    // Borrowed, not copied: the caller must keep the map bytes alive until the chain is cleared or
    // no longer processed.
    const uint8_t* map = nullptr;
    int32_t mapWidth = 0, mapHeight = 0;
};

Transform chain[kMaxTransforms];
int32_t chainCount = 0;

// The row size is computed in 64 bits so that width times bytesPerPixel cannot overflow. Since
// that product is positive, a zero or negative stride fails too, which the size_t casts elsewhere
// rely on.
bool ValidImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) noexcept
{
    return pixels && width > 0 && height > 0 && bytesPerPixel >= 1 && bytesPerPixel <= 4 &&
           int64_t{stride} >= int64_t{width} * bytesPerPixel;
}

// Compares the two whole blocks, row padding included, as half-open ranges; blocks that merely
// touch do not overlap. Going through integers gives a defined order for pointers into unrelated
// buffers.
bool Overlap(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, int32_t height) noexcept
{
    const auto start = [](const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); };
    const uintptr_t aEnd = start(a) + static_cast<size_t>(aStride) * static_cast<size_t>(height);
    const uintptr_t bEnd = start(b) + static_cast<size_t>(bStride) * static_cast<size_t>(height);
    return start(a) < bEnd && start(b) < aEnd;
}

// A coordinate folded into 0 .. n by the edge mode (kEdgeColour leaves it as it is).
double Fold(double v, int32_t n, int32_t edge) noexcept
{
    switch (edge) {
    case kEdgeWrap: {
        // fmod keeps the sign of v, hence the correction: with n = 10, v = -3 gives -3 and then 7.
        const double r = std::fmod(v, n);
        return r < 0 ? r + n : r;
    }
    case kEdgeRepeat:
        return std::clamp(v, 0.0, n - 1.0);
    // With n = 4, position 5 reads pixel 8 - 1 - 5 = 2, and -1 becomes 7 and then 0, so the edge
    // pixel appears twice in a row.
    case kEdgeMirror: {
        // Period 2n: 0 .. n-1 forward, then n-1 .. 0 back.
        double r = std::fmod(v, 2.0 * n);
        if (r < 0)
            r += 2.0 * n;
        return r < n ? r : 2.0 * n - 1.0 - r;
    }
    default:
        return v;
    }
}

// Map value under an image pixel, scaled to 0 .. 1. Clamping comes before the modulo, so the
// remainders are never negative and index the map directly.
double Height(const Transform& t, int32_t x, int32_t y) noexcept
{
    // Tiles of the map; the neighbours of the image's edge repeat the edge.
    x = std::clamp(x, 0, t.width - 1);
    y = std::clamp(y, 0, t.height - 1);
    const int32_t mx = x % t.mapWidth, my = y % t.mapHeight;
    return t.map[static_cast<size_t>(my) * static_cast<size_t>(t.mapWidth) + static_cast<size_t>(mx)] / 255.0;
}

// Result point (x, y) back to the source point of one transform.
void Inverse(const Transform& t, double& x, double& y) noexcept
{
    // With kEdgeColour the position may leave the image here without ending the walk: an offset of
    // +3 followed by one of -3 still brings every pixel back to itself.
    if (t.kind == Kind::kOffset) {
        x = Fold(x - t.dx, t.width, t.edge);
        y = Fold(y - t.dy, t.height, t.edge);
        return;
    }
    const int32_t ix = static_cast<int32_t>(std::floor(x + 0.5)), iy = static_cast<int32_t>(std::floor(y + 0.5));
    // Slope of the map as half the difference of the two neighbours. A step from 0 on the left to
    // 255 on the right gives 0.5, so amount 10 reads 5 pixels further right; a flat map moves
    // nothing.
    const double gx = (Height(t, ix + 1, iy) - Height(t, ix - 1, iy)) / 2;
    const double gy = (Height(t, ix, iy + 1) - Height(t, ix, iy - 1)) / 2;
    // The clamp keeps a bump inside the image, so a bump by itself never yields background.
    x = std::clamp(x + t.amount * gx, 0.0, t.width - 1.0);
    y = std::clamp(y + t.amount * gy, 0.0, t.height - 1.0);
}

// Bilinear sample at (x, y) with the point clamped into the image (edges repeated), rounded to the
// nearest byte.
void Bilinear(const uint8_t* src, int32_t width, int32_t height, int32_t stride, int32_t bytesPerPixel, double x,
              double y, uint8_t* out) noexcept
{
    x = std::clamp(x, 0.0, width - 1.0);
    y = std::clamp(y, 0.0, height - 1.0);
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    const double fx = x - fx0, fy = y - fy0;
    const int32_t x0 = std::clamp(static_cast<int32_t>(fx0), 0, width - 1);
    const int32_t y0 = std::clamp(static_cast<int32_t>(fy0), 0, height - 1);
    // On the last column or row the second neighbour is the pixel itself, which keeps the reads
    // inside the image.
    const int32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const uint8_t* r0 = src + static_cast<size_t>(y0) * static_cast<size_t>(stride);
    const uint8_t* r1 = src + static_cast<size_t>(y1) * static_cast<size_t>(stride);
    for (int32_t k = 0; k < bytesPerPixel; ++k) {
        const double top = r0[x0 * bytesPerPixel + k] * (1 - fx) + r0[x1 * bytesPerPixel + k] * fx;
        const double bottom = r1[x0 * bytesPerPixel + k] * (1 - fx) + r1[x1 * bytesPerPixel + k] * fx;
        out[k] = static_cast<uint8_t>(std::clamp(std::floor(top * (1 - fy) + bottom * fy + 0.5), 0.0, 255.0));
    }
}

} // namespace

namespace warp {

// When false, TransformProcess takes the per-pixel loop even for chains made of offsets alone.
bool transformFastPaths = true;

int32_t ClearAllTransforms() noexcept
{
    // Old entries stay in the array but lie beyond chainCount, so they are not read again.
    chainCount = 0;
    return 1;
}

int32_t TransformCount() noexcept { return chainCount; }

int32_t AddOffsetTransform(int32_t width, int32_t height, double dx, double dy, int32_t edgeMode) noexcept
{
    if (width <= 0 || height <= 0 || chainCount >= kMaxTransforms || !std::isfinite(dx) || !std::isfinite(dy))
        return 0;
    Transform& t = chain[chainCount++];
    // The slot may hold an entry from before a clear; resetting it keeps old fields from leaking
    // into the new one.
    t = Transform{};
    t.kind = Kind::kOffset;
    t.width = width, t.height = height, t.dx = dx, t.dy = dy;
    // An unknown edge mode falls back to kEdgeColour.
    t.edge = edgeMode == kEdgeWrap || edgeMode == kEdgeRepeat || edgeMode == kEdgeMirror ? edgeMode : kEdgeColour;
    return 1;
}

int32_t BumpMapDisplacementTransform(int32_t width, int32_t height, double amount, const uint8_t* map,
                                     int32_t mapWidth, int32_t mapHeight) noexcept
{
    if (width <= 0 || height <= 0 || !map || mapWidth <= 0 || mapHeight <= 0 || chainCount >= kMaxTransforms ||
        !std::isfinite(amount))
        return 0;
    Transform& t = chain[chainCount++];
    t = Transform{};
    t.kind = Kind::kBump;
    t.width = width, t.height = height, t.amount = amount;
    t.map = map, t.mapWidth = mapWidth, t.mapHeight = mapHeight;
    return 1;
}

// Mode 0 takes the nearest pixel, any other value blends bilinearly. An empty chain is valid and
// maps each pixel to itself. Returns 0, with dst untouched, on bad or overlapping images or a size
// mismatch.
int32_t TransformProcess(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                         int32_t dstStride, int32_t bytesPerPixel, int32_t mode, uint32_t colour) noexcept
{
    if (!ValidImage(src, width, height, bytesPerPixel, srcStride) ||
        !ValidImage(dst, width, height, bytesPerPixel, dstStride) || Overlap(src, srcStride, dst, dstStride, height))
        return 0;
    // Each transform folds or clamps against its own stored size, so that size has to match the
    // image being processed.
    for (int32_t i = 0; i < chainCount; ++i)
        if (chain[i].width != width || chain[i].height != height)
            return 0;
    uint8_t background[4];
    // The lowest byte of colour goes to the first channel: 0x00112233 fills 0x33, 0x22, 0x11,
    // 0x00, cut to bytesPerPixel.
    for (int32_t k = 0; k < 4; ++k)
        background[k] = static_cast<uint8_t>(colour >> (8 * k));
    // The coverage test is written negated so that a NaN position, which fails every comparison,
    // takes the background.
    auto sample = [&](double sx, double sy, uint8_t* out) {
        // Covered when the point rounds to a pixel of the image.
        if (!(sx >= -0.5 && sx < width - 0.5 && sy >= -0.5 && sy < height - 0.5)) {
            std::memcpy(out, background, static_cast<size_t>(bytesPerPixel));
        } else if (mode == 0) {
            const int32_t ix = std::clamp(static_cast<int32_t>(std::floor(sx + 0.5)), 0, width - 1);
            const int32_t iy = std::clamp(static_cast<int32_t>(std::floor(sy + 0.5)), 0, height - 1);
            std::memcpy(out, src + static_cast<size_t>(iy) * static_cast<size_t>(srcStride) + ix * bytesPerPixel,
                        static_cast<size_t>(bytesPerPixel));
        } else {
            Bilinear(src, width, height, srcStride, bytesPerPixel, sx, sy, out);
        }
    };
    // A chain of offsets moves x and y independently: the source column of every result column and
    // the source row of every result row are worked out once, with the same arithmetic.
    bool separable = transformFastPaths;
    for (int32_t i = 0; i < chainCount; ++i)
        separable = separable && chain[i].kind == Kind::kOffset;
    Buffer<double> columns, rows;
    // A failed allocation is not an error: control falls through to the general loop below, which
    // needs no tables.
    if (separable && columns.Allocate(static_cast<size_t>(width)) && rows.Allocate(static_cast<size_t>(height))) {
        for (int32_t x = 0; x < width; ++x) {
            double sx = x, unused = 0;
            for (int32_t i = chainCount - 1; i >= 0; --i)
                Inverse(chain[i], sx, unused);
            columns[static_cast<size_t>(x)] = sx;
        }
        for (int32_t y = 0; y < height; ++y) {
            double unused = 0, sy = y;
            for (int32_t i = chainCount - 1; i >= 0; --i)
                Inverse(chain[i], unused, sy);
            rows[static_cast<size_t>(y)] = sy;
        }
        if (mode != 0) {
            for (int32_t y = 0; y < height; ++y) {
                uint8_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(dstStride);
                for (int32_t x = 0; x < width; ++x, out += bytesPerPixel)
                    sample(columns[static_cast<size_t>(x)], rows[static_cast<size_t>(y)], out);
            }
            return 1;
        }
        // Nearest pixel: coverage and the rounded pixel split into a column part and a row part.
        auto nearest = [](double v, int32_t n) {
            // -1 marks a position outside the image. With n = 4, -0.5 gives 0, 3.4 gives 3 and 3.5
            // gives -1.
            return v >= -0.5 && v < n - 0.5 ? std::clamp(static_cast<int32_t>(std::floor(v + 0.5)), 0, n - 1) : -1;
        };
        Buffer<int32_t> sourceColumn;
        if (sourceColumn.Allocate(static_cast<size_t>(width))) {
            for (int32_t x = 0; x < width; ++x)
                sourceColumn[static_cast<size_t>(x)] = nearest(columns[static_cast<size_t>(x)], width);
            for (int32_t y = 0; y < height; ++y) {
                uint8_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(dstStride);
                const int32_t sy = nearest(rows[static_cast<size_t>(y)], height);
                // A null row means the whole result row lies outside the source and is filled with
                // background.
                const uint8_t* in = sy < 0 ? nullptr : src + static_cast<size_t>(sy) * static_cast<size_t>(srcStride);
                for (int32_t x = 0; x < width; ++x, out += bytesPerPixel) {
                    const int32_t sx = sourceColumn[static_cast<size_t>(x)];
                    std::memcpy(out, in && sx >= 0 ? in + static_cast<size_t>(sx) * bytesPerPixel : background,
                                static_cast<size_t>(bytesPerPixel));
                }
            }
            return 1;
        }
    }
    // General path, needed once a bump is in the chain because its shift on each axis depends on
    // both x and y.
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(dstStride);
        for (int32_t x = 0; x < width; ++x, out += bytesPerPixel) {
            double sx = x, sy = y;
            for (int32_t i = chainCount - 1; i >= 0; --i)
                Inverse(chain[i], sx, sy);
            sample(sx, sy, out);
        }
    }
    return 1;
}

} // namespace warp

// Both images share size and stride. Each pixel p in the disc reads the source at p - v * w, where
// v runs from `from` to `to` and w falls from 1 at `to` to 0 at the rim, so the pixel at `to`
// shows what was at `from`.
int32_t PushImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                  uint8_t* dst, Point from, Point to, int32_t) noexcept
{
    if (!ValidImage(src, width, height, bytesPerPixel, stride) || !dst || Overlap(src, stride, dst, stride, height))
        return 0;
    const double vx = static_cast<double>(to.x) - from.x, vy = static_cast<double>(to.y) - from.y;
    const double radius2 = 4 * (vx * vx + vy * vy); // R = 2 |v|
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    // Copies pixels only, leaving the row padding of dst alone.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    src + static_cast<size_t>(y) * static_cast<size_t>(stride), rowBytes);
    // Equal points give an empty disc; returning here also avoids dividing by zero below.
    if (radius2 == 0)
        return 1;
    // Only the disc of radius R around `to` changes.
    const double radius = std::sqrt(radius2);
    // Bounds stay in double until clipped to the image; a disc wholly outside gives an empty loop,
    // so only valid indexes are converted to int32_t.
    const double top = std::max(0.0, std::ceil(to.y - radius)), bottom = std::min(height - 1.0, std::floor(to.y + radius));
    const double left = std::max(0.0, std::ceil(to.x - radius)), right = std::min(width - 1.0, std::floor(to.x + radius));
    for (double fy = top; fy <= bottom; ++fy) {
        const int32_t y = static_cast<int32_t>(fy);
        uint8_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (double fx = left; fx <= right; ++fx) {
            const int32_t x = static_cast<int32_t>(fx);
            const double ex = fx - to.x, ey = fy - to.y;
            const double d2 = ex * ex + ey * ey;
            if (d2 >= radius2)
                continue;
            const double fall = 1 - d2 / radius2;
            // Squaring makes the pull fade out smoothly at the rim. For v = (3, 4), R is 10; at
            // distance 5, w = 0.75 * 0.75 = 0.5625 and the source lies (1.6875, 2.25) back.
            const double w = fall * fall;
            // Reads src rather than dst, so pixels already moved do not feed into later ones.
            Bilinear(src, width, height, stride, bytesPerPixel, fx - vx * w, fy - vy * w, out + x * bytesPerPixel);
        }
    }
    return 1;
}

} // namespace tav::imageops
