/*
 * Maps image bytes through tables, warps one quadrilateral onto another, and moves channels
 * between interleaved pixels and separate planes. The warp runs backwards, from destination pixel
 * to source point, so rounding leaves no gaps between written pixels. It joins two SquareToQuad
 * matrices through the unit square, with the destination one inverted by Adjugate. In the table
 * and channel functions a null entry in the pointer array skips that channel.
 */
#include "imageops/lookup_planes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tav::imageops {

namespace {

bool ValidImage(const void* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) noexcept
{
    return pixels && width > 0 && height > 0 && bytesPerPixel >= 1 && bytesPerPixel <= 4 &&
           int64_t{stride} >= int64_t{width} * bytesPerPixel;
}

// y must not be negative, since the cast would wrap; the callers pass loop-bounded or clipped
// rows.
inline size_t Row(int32_t y, int32_t stride) noexcept { return static_cast<size_t>(y) * static_cast<size_t>(stride); }

// Row-major 3 x 3 projective matrix applied to column vectors (x, y, 1).
struct Matrix3 {
    double m[9] = {};
};

// The map of the unit square onto a quadrilateral: (0, 0) -> p0, (1, 0) -> p1, (1, 1) -> p2,
// (0, 1) -> p3 (Heckbert's square-to-quad). False when the quadrilateral is degenerate or its
// outline crosses itself (the projective denominator must stay positive over the square).
bool SquareToQuad(const Point p[4], Matrix3& out) noexcept
{
    const double x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y;
    const double x2 = p[2].x, y2 = p[2].y, x3 = p[3].x, y3 = p[3].y;
    // Both sums are 0 for a parallelogram, such as (0, 0), (10, 0), (10, 10), (0, 10). Then g and
    // h stay 0 and the map is affine.
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    double g = 0, h = 0;
    if (sx != 0 || sy != 0) {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dx2 * dy1;
        // den is the cross product of the edges meeting at p2; 0 means p1, p2 and p3 lie on one
        // line.
        if (den == 0)
            return false;
        // For the trapezoid (0, 0), (4, 0), (3, 2), (1, 2), sx = -2, sy = 0 and den = -4, so g = 0
        // and h = 1. Corner (1, 1) then maps to ((4 + 2) / 2, 4 / 2) = (3, 2), which is p2.
        g = (sx * dy2 - dx2 * sy) / den;
        h = (dx1 * sy - sx * dy1) / den;
    }
    const double a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, c = x0;
    const double d = y1 - y0 + g * y1, e = y3 - y0 + h * y3, f = y0;
    // The denominator is linear and equals 1 at (0, 0), so testing the other three corners covers
    // the whole square. The negated form also rejects NaN.
    if (!(1 + g > 0 && 1 + h > 0 && 1 + g + h > 0))
        return false;
    const double det = a * (e - f * h) - b * (d - f * g) + c * (d * h - e * g);
    // A near-zero determinant means a collapsed shape, for which Adjugate would give no usable
    // inverse.
    if (!(std::fabs(det) > 1e-9))
        return false;
    out = Matrix3{{a, b, c, d, e, f, g, h, 1}};
    return true;
}

// Adjugate: the inverse up to a scale, which the projective division removes.
Matrix3 Adjugate(const Matrix3& a) noexcept
{
    // The result is the inverse times the determinant. For a mirrored corner order that factor is
    // negative, but it flips numerators and denominator together, so the quotients stay right.
    const double* m = a.m;
    return Matrix3{{m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                    m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                    m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]}};
}

} // namespace

int32_t ApplyLUTsToImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                         const uint8_t* const tables[4], int32_t)
{
    if (!ValidImage(image, width, height, bytesPerPixel, stride) || !tables)
        return 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image + Row(y, stride);
        for (int32_t c = 0; c < bytesPerPixel; ++c) {
            // The table is indexed by the byte's value, so it needs 256 entries.
            const uint8_t* table = tables[c];
            if (!table)
                continue;
            for (int32_t x = 0; x < width; ++x) {
                uint8_t& v = row[static_cast<size_t>(x) * bytesPerPixel + c];
                v = table[v];
            }
        }
    }
    return 1;
}

int32_t PolygonWarpImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                         uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride, Point srcBL,
                         Point srcTL, Point srcTR, Point srcBR, Point dstBL, Point dstTL, Point dstTR,
                         Point dstBR, int32_t bitsPerPixel, int32_t, int32_t, int32_t interpolation)
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return 0;
    const int32_t bpp = bitsPerPixel / 8;
    if (!ValidImage(src, srcWidth, srcHeight, bpp, srcStride) || !ValidImage(dst, dstWidth, dstHeight, bpp, dstStride))
        return 0;
    // Unit square corners (0,0) (1,0) (1,1) (0,1) = top-left, top-right, bottom-right, bottom-left.
    const Point sq[4] = {srcTL, srcTR, srcBR, srcBL};
    const Point dq[4] = {dstTL, dstTR, dstBR, dstBL};
    Matrix3 toSource, toDest;
    // Both shapes are checked before dst is written, so a rejected quadrilateral leaves it
    // unchanged.
    if (!SquareToQuad(sq, toSource) || !SquareToQuad(dq, toDest))
        return 0;
    const Matrix3 fromDest = Adjugate(toDest);
    int32_t x0 = dq[0].x, x1 = dq[0].x, y0 = dq[0].y, y1 = dq[0].y;
    for (const Point& p : dq) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // Clipping keeps rows and columns in range; a box wholly outside gives an empty loop and still
    // returns 1.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, dstWidth - 1), y1 = std::min(y1, dstHeight - 1);
    constexpr double kEps = 1e-9;
    const double* a = fromDest.m;
    const double* s = toSource.m;
    for (int32_t y = y0; y <= y1; ++y) {
        uint8_t* out = dst + Row(y, dstStride);
        for (int32_t x = x0; x <= x1; ++x) {
            // Destination pixel -> unit square (s, t) -> source point (u, v).
            const double w = a[6] * x + a[7] * y + a[8];
            // w is negative throughout a mirrored quadrilateral, so only zero is refused.
            if (w == 0)
                continue;
            const double ps = (a[0] * x + a[1] * y + a[2]) / w, pt = (a[3] * x + a[4] * y + a[5]) / w;
            // The box also holds pixels outside the quadrilateral, which keep their old bytes.
            // kEps saves edge pixels that rounding puts just outside 0..1.
            if (ps < -kEps || ps > 1 + kEps || pt < -kEps || pt > 1 + kEps)
                continue;
            const double ws = s[6] * ps + s[7] * pt + s[8];
            double u = (s[0] * ps + s[1] * pt + s[2]) / ws, v = (s[3] * ps + s[4] * pt + s[5]) / ws;
            // Source corners may lie beyond the image; samples there are skipped, not stretched
            // from the border. The clamp that follows removes the 1e-6 allowance before u and v
            // become indices.
            if (u < -1e-6 || v < -1e-6 || u > srcWidth - 1 + 1e-6 || v > srcHeight - 1 + 1e-6)
                continue;
            u = std::clamp(u, 0.0, double(srcWidth - 1));
            v = std::clamp(v, 0.0, double(srcHeight - 1));
            uint8_t* o = out + static_cast<size_t>(x) * bpp;
            if (interpolation == 0) {
                // Nearest pixel: u = 2.4 reads column 2 and u = 2.5 column 3. The largest u,
                // srcWidth - 1, still truncates to the last column.
                const int32_t ix = static_cast<int32_t>(u + 0.5), iy = static_cast<int32_t>(v + 0.5);
                const uint8_t* p = src + Row(iy, srcStride) + static_cast<size_t>(ix) * bpp;
                std::copy(p, p + bpp, o);
                continue;
            }
            const int32_t ix = std::min(static_cast<int32_t>(u), srcWidth - 1);
            const int32_t iy = std::min(static_cast<int32_t>(v), srcHeight - 1);
            // At the last column or row the neighbour is the pixel itself, which avoids reading
            // past the image.
            const int32_t jx = std::min(ix + 1, srcWidth - 1), jy = std::min(iy + 1, srcHeight - 1);
            const double fx = u - ix, fy = v - iy;
            const uint8_t* p00 = src + Row(iy, srcStride) + static_cast<size_t>(ix) * bpp;
            const uint8_t* p10 = src + Row(iy, srcStride) + static_cast<size_t>(jx) * bpp;
            const uint8_t* p01 = src + Row(jy, srcStride) + static_cast<size_t>(ix) * bpp;
            const uint8_t* p11 = src + Row(jy, srcStride) + static_cast<size_t>(jx) * bpp;
            for (int32_t c = 0; c < bpp; ++c) {
                const double top = p00[c] + (p10[c] - p00[c]) * fx;
                const double bottom = p01[c] + (p11[c] - p01[c]) * fx;
                // Bytes 10 and 20 above 30 and 40, with fx = 0.5 and fy = 0.25, give top 15,
                // bottom 35 and a stored 20.
                o[c] = static_cast<uint8_t>(std::clamp(top + (bottom - top) * fy + 0.5, 0.0, 255.0));
            }
        }
    }
    return 1;
}

int32_t SplitImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                   int32_t srcStride, uint8_t* const targets[4], int32_t targetStride)
{
    if (!ValidImage(src, width, height, bytesPerPixel, srcStride) || !targets || targetStride < width)
        return 0;
    for (int32_t c = 0; c < 4; ++c) {
        if (!targets[c])
            continue;
        // Asking for a channel the pixels lack returns 0, after any lower channels have been
        // copied.
        if (c >= bytesPerPixel)
            return 0;
        for (int32_t y = 0; y < height; ++y) {
            // With 3 bytes per pixel and c = 1, the bytes read along a row are 1, 4, 7 and so on.
            const uint8_t* in = src + Row(y, srcStride) + c;
            uint8_t* out = targets[c] + Row(y, targetStride);
            for (int32_t x = 0; x < width; ++x)
                out[x] = in[static_cast<size_t>(x) * bytesPerPixel];
        }
    }
    return 1;
}

int32_t CombineImageChannels(const uint8_t* const sources[4], int32_t width, int32_t height,
                             int32_t bytesPerPixel, int32_t sourceStride, uint8_t* dst, int32_t dstStride)
{
    if (!ValidImage(dst, width, height, bytesPerPixel, dstStride) || !sources || sourceStride < width)
        return 0;
    for (int32_t c = 0; c < 4; ++c) {
        // A null source leaves that channel of dst as it was, so one channel can be replaced
        // alone.
        if (!sources[c])
            continue;
        if (c >= bytesPerPixel)
            return 0;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = sources[c] + Row(y, sourceStride);
            uint8_t* out = dst + Row(y, dstStride) + c;
            for (int32_t x = 0; x < width; ++x)
                out[static_cast<size_t>(x) * bytesPerPixel] = in[x];
        }
    }
    return 1;
}

} // namespace tav::imageops
