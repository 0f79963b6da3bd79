#include "imageops/convert.h"

#include "engine/buffer.h"
#include "imageops/opencv_resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tav::imageops {

namespace {

constexpr int32_t kMaxBytesPerPixel = 8;

// An image argument is usable when its pixels exist, both sides are positive and a row of
// width x bytesPerPixel bytes fits in the stride.
bool ValidImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                int32_t bytesPerPixel) noexcept
{
    return pixels && width > 0 && height > 0 && bytesPerPixel >= 1 && bytesPerPixel <= kMaxBytesPerPixel &&
           static_cast<int64_t>(stride) >= static_cast<int64_t>(width) * bytesPerPixel;
}

inline const uint8_t* Row(const uint8_t* pixels, int32_t stride, int32_t y) noexcept
{
    return pixels + static_cast<ptrdiff_t>(y) * stride;
}
inline uint8_t* Row(uint8_t* pixels, int32_t stride, int32_t y) noexcept
{
    return pixels + static_cast<ptrdiff_t>(y) * stride;
}

// Bilinear tap of one destination coordinate: the two source indices and the weight of the second.
struct Tap {
    int32_t first;
    int32_t second;
    double weight;
};

// Pixel centres are aligned: source position s = (d + 0.5) x srcSide / dstSide - 0.5, clamped to the
// first and last source pixel, so an enlargement keeps the edge pixels and a 1:1 copy is exact.
void BuildTaps(Tap* taps, int32_t srcSide, int32_t dstSide) noexcept
{
    const double scale = static_cast<double>(srcSide) / static_cast<double>(dstSide);
    for (int32_t d = 0; d < dstSide; ++d) {
        double s = (d + 0.5) * scale - 0.5;
        s = std::clamp(s, 0.0, static_cast<double>(srcSide - 1));
        const int32_t first = static_cast<int32_t>(s);
        taps[d].first = first;
        taps[d].second = std::min(first + 1, srcSide - 1);
        taps[d].weight = s - first;
    }
}

inline uint8_t RoundToByte(double value) noexcept
{
    return static_cast<uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

// Area-averaging weights of one destination coordinate. In units where the source side spans
// srcSide x dstSide, destination pixel d covers [d x srcSide, (d + 1) x srcSide) and source pixel k
// covers [k x dstSide, (k + 1) x dstSide); the weight of k is the integer length of the overlap and
// the weights of d sum to srcSide.
struct Span {
    int32_t first; // first source index
    int32_t count; // number of source indices
};

void BuildSpans(Span* spans, int32_t srcSide, int32_t dstSide) noexcept
{
    for (int32_t d = 0; d < dstSide; ++d) {
        const int64_t start = static_cast<int64_t>(d) * srcSide;
        const int64_t end = start + srcSide;
        const int32_t first = static_cast<int32_t>(start / dstSide);
        const int32_t last = static_cast<int32_t>((end - 1) / dstSide);
        spans[d] = Span{first, last - first + 1};
    }
}

inline int64_t Overlap(int32_t d, int32_t k, int32_t srcSide, int32_t dstSide) noexcept
{
    const int64_t start =
        std::max<int64_t>(static_cast<int64_t>(d) * srcSide, static_cast<int64_t>(k) * dstSide);
    const int64_t end =
        std::min<int64_t>(static_cast<int64_t>(d + 1) * srcSide, static_cast<int64_t>(k + 1) * dstSide);
    return end > start ? end - start : 0;
}

} // namespace

int32_t ResizeImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                    int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel, int32_t)
{
    if (!ValidImage(src, srcWidth, srcHeight, srcStride, bytesPerPixel) ||
        !ValidImage(dst, dstWidth, dstHeight, dstStride, bytesPerPixel))
        return 0;
    if (bytesPerPixel <= 4)
        return OpenCvResize(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel,
                            kOpenCvLinear);
    Buffer<Tap> columns, rows;
    if (!columns.Allocate(static_cast<size_t>(dstWidth)) || !rows.Allocate(static_cast<size_t>(dstHeight)))
        return 0;
    BuildTaps(columns.data, srcWidth, dstWidth);
    BuildTaps(rows.data, srcHeight, dstHeight);
    const int32_t bpp = bytesPerPixel;
    // out = (1 - wy) x ((1 - wx) p00 + wx p01) + wy x ((1 - wx) p10 + wx p11), rounded to nearest.
    for (int32_t y = 0; y < dstHeight; ++y) {
        const Tap& ty = rows[static_cast<size_t>(y)];
        const uint8_t* top = Row(src, srcStride, ty.first);
        const uint8_t* bottom = Row(src, srcStride, ty.second);
        uint8_t* out = Row(dst, dstStride, y);
        for (int32_t x = 0; x < dstWidth; ++x) {
            const Tap& tx = columns[static_cast<size_t>(x)];
            const uint8_t* p00 = top + static_cast<ptrdiff_t>(tx.first) * bpp;
            const uint8_t* p01 = top + static_cast<ptrdiff_t>(tx.second) * bpp;
            const uint8_t* p10 = bottom + static_cast<ptrdiff_t>(tx.first) * bpp;
            const uint8_t* p11 = bottom + static_cast<ptrdiff_t>(tx.second) * bpp;
            for (int32_t c = 0; c < bpp; ++c) {
                const double upper = p00[c] + (p01[c] - p00[c]) * tx.weight;
                const double lower = p10[c] + (p11[c] - p10[c]) * tx.weight;
                out[static_cast<ptrdiff_t>(x) * bpp + c] = RoundToByte(upper + (lower - upper) * ty.weight);
            }
        }
    }
    return 1;
}

// Decision: every mode averages areas exactly; the callers' mode 1 asks for nothing else.
int32_t DecimateImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                      uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                      int32_t bytesPerPixel, int32_t)
{
    if (!ValidImage(src, srcWidth, srcHeight, srcStride, bytesPerPixel) ||
        !ValidImage(dst, dstWidth, dstHeight, dstStride, bytesPerPixel))
        return 0;
    if (bytesPerPixel <= 4)
        return OpenCvResize(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel,
                            kOpenCvArea);
    const int32_t bpp = bytesPerPixel;
    const size_t rowValues = static_cast<size_t>(dstWidth) * static_cast<size_t>(bpp);
    Buffer<Span> columns, rows;
    Buffer<uint64_t> rowSums, accumulator;
    if (!columns.Allocate(static_cast<size_t>(dstWidth)) || !rows.Allocate(static_cast<size_t>(dstHeight)) ||
        !rowSums.Allocate(rowValues) || !accumulator.Allocate(rowValues))
        return 0;
    BuildSpans(columns.data, srcWidth, dstWidth);
    BuildSpans(rows.data, srcHeight, dstHeight);
    // out = (sum over covered source pixels of overlapX x overlapY x p + total / 2) / total, with
    // total = srcWidth x srcHeight: the exact area mean, rounded half up.
    const uint64_t total = static_cast<uint64_t>(srcWidth) * static_cast<uint64_t>(srcHeight);
    for (int32_t y = 0; y < dstHeight; ++y) {
        std::fill(accumulator.data, accumulator.data + rowValues, uint64_t{0});
        const Span& sy = rows[static_cast<size_t>(y)];
        for (int32_t k = sy.first; k < sy.first + sy.count; ++k) {
            const uint64_t wy = static_cast<uint64_t>(Overlap(y, k, srcHeight, dstHeight));
            if (wy == 0)
                continue;
            const uint8_t* in = Row(src, srcStride, k);
            std::fill(rowSums.data, rowSums.data + rowValues, uint64_t{0});
            for (int32_t x = 0; x < dstWidth; ++x) {
                const Span& sx = columns[static_cast<size_t>(x)];
                uint64_t* sums = rowSums.data + static_cast<size_t>(x) * bpp;
                for (int32_t m = sx.first; m < sx.first + sx.count; ++m) {
                    const uint64_t wx = static_cast<uint64_t>(Overlap(x, m, srcWidth, dstWidth));
                    const uint8_t* p = in + static_cast<ptrdiff_t>(m) * bpp;
                    for (int32_t c = 0; c < bpp; ++c)
                        sums[c] += wx * p[c];
                }
            }
            for (size_t i = 0; i < rowValues; ++i)
                accumulator[i] += wy * rowSums[i];
        }
        uint8_t* out = Row(dst, dstStride, y);
        for (size_t i = 0; i < rowValues; ++i)
            out[i] = static_cast<uint8_t>((accumulator[i] + total / 2) / total);
    }
    return 1;
}

// Y = 0.299 R + 0.587 G + 0.114 B (Rec. 601 luma), rounded: (299 R + 587 G + 114 B + 500) / 1000.
// Byte order R, G, B(, A); a one-byte image is copied.
int32_t ImageToGrayScale8Bit(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                             int32_t srcStride, uint8_t* dst, int32_t dstStride)
{
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4)
        return 0;
    if (!ValidImage(src, width, height, srcStride, bytesPerPixel) ||
        !ValidImage(dst, width, height, dstStride, 1))
        return 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = Row(src, srcStride, y);
        uint8_t* out = Row(dst, dstStride, y);
        if (bytesPerPixel == 1) {
            std::memcpy(out, in, static_cast<size_t>(width));
            continue;
        }
        for (int32_t x = 0; x < width; ++x, in += bytesPerPixel)
            out[x] = static_cast<uint8_t>((299u * in[0] + 587u * in[1] + 114u * in[2] + 500u) / 1000u);
    }
    return 1;
}
static_assert((299u * 255 + 587u * 255 + 114u * 255 + 500u) / 1000u == 255);

int32_t RGBAToBGRA(uint8_t* pixels, int32_t width, int32_t height, int32_t stride)
{
    if (!ValidImage(pixels, width, height, stride, 4))
        return 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = Row(pixels, stride, y);
        for (int32_t x = 0; x < width; ++x, p += 4)
            std::swap(p[0], p[2]);
    }
    return 1;
}

// Over the clipped rectangle, with a = opacity (option 0) or opacity x source alpha / 255 (option 1,
// four bytes per pixel):
//   option 0: every byte, alpha included, becomes d + (s - d) x a;
//   option 1: colour bytes become d + (s - d) x a and alpha becomes a x 255 + dA x (1 - a) ("over").
// Opacity is clamped to 0 .. 1; opacity 1 with option 0 copies the source bytes unchanged.
// Decision: option 1 on images without alpha behaves as option 0.
int32_t OverlayImage(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t bytesPerPixel,
                     int32_t dstStride, const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                     int32_t srcStride, int32_t x, int32_t y, double opacity, int32_t option)
{
    if (!ValidImage(dst, dstWidth, dstHeight, dstStride, bytesPerPixel) ||
        !ValidImage(src, srcWidth, srcHeight, srcStride, bytesPerPixel))
        return 0;
    if (!(opacity >= 0.0)) // NaN and negative values
        opacity = 0.0;
    opacity = std::min(opacity, 1.0);
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + srcWidth, dstWidth);
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + srcHeight, dstHeight);
    if (left >= right || top >= bottom)
        return 1;
    const int32_t bpp = bytesPerPixel;
    const bool useAlpha = option == 1 && bpp == 4;
    const size_t spanBytes = static_cast<size_t>(right - left) * static_cast<size_t>(bpp);
    for (int64_t row = top; row < bottom; ++row) {
        uint8_t* out = Row(dst, dstStride, static_cast<int32_t>(row)) + left * bpp;
        const uint8_t* in = Row(src, srcStride, static_cast<int32_t>(row - y)) + (left - x) * bpp;
        if (!useAlpha && opacity == 1.0) {
            std::memcpy(out, in, spanBytes);
            continue;
        }
        for (int64_t col = left; col < right; ++col, out += bpp, in += bpp) {
            const double a = useAlpha ? opacity * in[3] / 255.0 : opacity;
            const int32_t colourBytes = useAlpha ? 3 : bpp;
            for (int32_t c = 0; c < colourBytes; ++c)
                out[c] = RoundToByte(out[c] + (in[c] - out[c]) * a);
            if (useAlpha)
                out[3] = RoundToByte(a * 255.0 + out[3] * (1.0 - a));
        }
    }
    return 1;
}

} // namespace tav::imageops
