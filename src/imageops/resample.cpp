/*
 * Resizes, crops, turns and overlays pictures of interleaved 8-bit channels, and changes their
 * width by seam carving. The resizers hand what they can to OpenCV or the fixed-point RGBA
 * resampler. What remains goes through a separable filter: BuildContributions turns a kernel into
 * weights for each axis, a horizontal pass fills a float image and a vertical pass writes the
 * bytes. Seam carving works in two stages, where FindSeams numbers the columns of each row by the
 * round that chose them and SeamCarve then drops or repeats those columns. The resize, crop, turn
 * and carve calls check both images before they write and return 0 when a check fails.
 */
#include "imageops/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "imageops/convert.h"
#include "engine/buffer.h"
#include "imageops/opencv_resize.h"
#include "imageops/resample_kernels.h"

namespace tav::imageops {

namespace {

constexpr int32_t kMaxBytesPerPixel = 8;
constexpr double kPi = 3.14159265358979323846;

// The row size is compared in 64 bits so that width x bytesPerPixel cannot wrap. A negative stride
// fails the test, so bottom-up pictures are refused.
bool ValidImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t bytesPerPixel) noexcept
{
    return pixels && width > 0 && height > 0 && bytesPerPixel >= 1 && bytesPerPixel <= kMaxBytesPerPixel &&
           static_cast<int64_t>(stride) >= static_cast<int64_t>(width) * bytesPerPixel;
}

inline const uint8_t* Row(const uint8_t* p, int32_t stride, int32_t y) noexcept
{
    return p + static_cast<ptrdiff_t>(y) * stride;
}
inline uint8_t* Row(uint8_t* p, int32_t stride, int32_t y) noexcept { return p + static_cast<ptrdiff_t>(y) * stride; }

double Sinc(double x) noexcept
{
    // sin(0) / 0 would be NaN; the limit at 0 is 1.
    if (x == 0.0)
        return 1.0;
    const double px = kPi * x;
    return std::sin(px) / px;
}

// Mitchell-Netravali family of cubics with parameters (b, c); Keys' cubic with a is (0, -a).
double Cubic(double x, double b, double c) noexcept
{
    x = std::fabs(x);
    // The two pieces meet at 1 and the second reaches 0 at 2. With (0, 0.5) the weight is 1 at 0
    // and 0 at 1, so source samples are reproduced exactly. With (1/3, 1/3) it is 8/9 at 0 and
    // 1/18 at 1, so even an unscaled picture is slightly smoothed.
    if (x < 1.0)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6.0;
    if (x < 2.0)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6.0;
    return 0.0;
}

// The support is the half width in source pixels before any widening, and weight takes the signed
// distance from the centre. Weights need not add up to 1, because BuildContributions divides by
// their sum.
struct Kernel {
    double support;
    double (*weight)(double);
};

// Decision: "Cubic 1" is Keys' cubic with a = -1 and "Cubic 2" with a = -0.75 (sharper than Catrom's -0.5).
const Kernel kKernels[kFilterCount] = {
    {0.5, [](double x) { return x >= -0.5 && x < 0.5 ? 1.0 : 0.0; }},
    {1.0, [](double x) { x = std::fabs(x); return x < 1.0 ? 1.0 - x : 0.0; }},
    {1.0, [](double x) { return std::fabs(x) < 1.0 ? Sinc(x) * (0.54 + 0.46 * std::cos(kPi * x)) : 0.0; }},
    {1.5, [](double x) { return std::exp(-2.0 * x * x); }},
    {1.5, [](double x) {
         // Both pieces give 0.5 at x = 0.5, so the curve has no step there. At distances -1, 0 and
         // 1 the weights are 0.125, 0.75 and 0.125, which add up to 1.
         x = std::fabs(x);
         return x < 0.5 ? 0.75 - x * x : x < 1.5 ? 0.5 * (x - 1.5) * (x - 1.5) : 0.0;
     }},
    {2.0, [](double x) { return Cubic(x, 1.0, 0.0); }},
    {2.0, [](double x) { return Cubic(x, 0.0, 1.0); }},
    {2.0, [](double x) { return Cubic(x, 0.0, 0.75); }},
    {3.0, [](double x) { return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0; }},
    {2.0, [](double x) { return Cubic(x, 1.0 / 3.0, 1.0 / 3.0); }},
    {4.0, [](double x) { return std::fabs(x) < 4.0 ? Sinc(x) : 0.0; }},
    {1.0, [](double x) { x = std::fabs(x); return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0; }},
    {1.0, [](double x) { return std::fabs(x) < 1.0 ? Sinc(x) * (0.5 + 0.5 * std::cos(kPi * x)) : 0.0; }},
    {2.0, [](double x) { return Cubic(x, 0.0, 0.5); }},
};

// Normalised contributions of the source samples to every destination coordinate. A reduction widens
// the kernel by the scale so every source sample contributes; samples past an edge fold onto it.
struct Contributions {
    std::vector<int32_t> start;    // first source index per destination coordinate
    std::vector<int32_t> count;    // taps per destination coordinate
    std::vector<double> weights;   // count x taps, row per destination coordinate
    // Row length of weights, the same for every destination coordinate. Only the first count
    // entries of a row are meant to be read.
    int32_t taps = 0;
};

Contributions BuildContributions(int32_t srcSide, int32_t dstSide, const Kernel& kernel)
{
    Contributions c;
    const double scale = static_cast<double>(srcSide) / dstSide;
    // An enlargement keeps the kernel at its own width; below 1 the factor would shrink it until
    // it could fall between samples.
    const double widen = std::max(scale, 1.0);
    const double support = kernel.support * widen;
    // From floor(centre - support) to ceil(centre + support) there are at most ceil(2 x support) +
    // 2 indices, wherever the centre lies within a pixel. A smaller row would cut off the last
    // taps.
    c.taps = static_cast<int32_t>(std::ceil(support * 2.0)) + 2;
    c.start.resize(static_cast<size_t>(dstSide));
    c.count.resize(static_cast<size_t>(dstSide));
    c.weights.assign(static_cast<size_t>(dstSide) * c.taps, 0.0);
    std::vector<double> raw(static_cast<size_t>(c.taps));
    for (int32_t d = 0; d < dstSide; ++d) {
        // Pixel d covers d to d + 1, so its centre is at d + 0.5. Leaving out the halves here and
        // in the weight's argument would shift the picture.
        const double centre = (d + 0.5) * scale;
        const int32_t first = static_cast<int32_t>(std::floor(centre - support));
        const int32_t last = std::min(static_cast<int32_t>(std::ceil(centre + support)), first + c.taps - 1);
        // Taps are gathered per source index; indices outside fold onto the nearest edge sample.
        const int32_t lo = std::clamp(first, 0, srcSide - 1);
        const int32_t hi = std::clamp(last, 0, srcSide - 1);
        std::fill(raw.begin(), raw.end(), 0.0);
        double total = 0.0;
        for (int32_t s = first; s <= last; ++s) {
            const double w = kernel.weight((s + 0.5 - centre) / widen);
            // Every index past an edge gets the slot of the edge sample, so its weight is added to
            // that sample instead of being lost.
            const int32_t index = std::clamp(s, 0, srcSide - 1) - lo;
            if (index >= 0 && index < c.taps)
                raw[static_cast<size_t>(index)] += w;
            total += w;
        }
        c.start[static_cast<size_t>(d)] = lo;
        c.count[static_cast<size_t>(d)] = hi - lo + 1;
        double* out = &c.weights[static_cast<size_t>(d) * c.taps];
        // Dividing by this total would give NaN or infinity.
        if (total == 0.0) {
            // Too narrow a kernel between samples: nearest sample.
            const int32_t nearest = std::clamp(static_cast<int32_t>(centre), 0, srcSide - 1);
            c.start[static_cast<size_t>(d)] = nearest;
            c.count[static_cast<size_t>(d)] = 1;
            out[0] = 1.0;
            continue;
        }
        // After the division the weights of one destination add up to 1, so an area of flat colour
        // keeps its value, also at the edges.
        for (int32_t k = 0; k < hi - lo + 1; ++k)
            out[k] = raw[static_cast<size_t>(k)] / total;
    }
    return c;
}

// Adding 0.5 makes the truncating cast round to nearest: 99.6 becomes 100. The clamp must come
// before the cast, since kernels with negative lobes overshoot the byte range and converting such
// a double to uint8_t is undefined.
inline uint8_t ToByte(double v) noexcept { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

} // namespace

int32_t ResizeFilterImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                          uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                          int32_t bytesPerPixel, int32_t filter)
{
    if (!ValidImage(src, srcWidth, srcHeight, srcStride, bytesPerPixel) ||
        !ValidImage(dst, dstWidth, dstHeight, dstStride, bytesPerPixel) || filter < 0 || filter >= kFilterCount)
        return 0;
    // The filter number indexes the table directly, so the order of kKernels must stay in step
    // with the filter constants.
    const Kernel& kernel = kKernels[filter];
    // Decision: the box kernel is OpenCV's exact area average when reducing and its nearest pixel
    // when enlarging (a box one destination pixel wide picks the source pixel under its centre).
    if (filter == kFilterBox && bytesPerPixel <= 4) {
        // Equal sizes satisfy both tests and count as a reduction, which OpenCvResize then serves
        // with a plain copy. A picture that grows on one side and shrinks on the other satisfies
        // neither and goes on to the resamplers below.
        const bool reduce = dstWidth <= srcWidth && dstHeight <= srcHeight;
        const bool enlarge = dstWidth >= srcWidth && dstHeight >= srcHeight;
        if (reduce || enlarge)
            return OpenCvResize(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride,
                                bytesPerPixel, reduce ? kOpenCvArea : kOpenCvNearest);
    }
    // RGBA through the fixed-point resampler; other pixel sizes and tiny sides below.
    if (bytesPerPixel == 4 && ResampleRGBA(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride,
                                           kernel.support, kernel.weight))
        return 1;
    // The weights depend only on the two side lengths, so one table serves every row and another
    // every column.
    const Contributions across = BuildContributions(srcWidth, dstWidth, kernel);
    const Contributions down = BuildContributions(srcHeight, dstHeight, kernel);
    const int32_t bpp = bytesPerPixel;
    // Horizontal pass into a float image of dstWidth x srcHeight, then the vertical pass into dst.
    Buffer<float> middle;
    if (!middle.Allocate(static_cast<size_t>(dstWidth) * srcHeight * bpp))
        return 0;
    // This pass reads all of src before the next one writes dst, so on this path the two may share
    // memory.
    for (int32_t y = 0; y < srcHeight; ++y) {
        const uint8_t* in = Row(src, srcStride, y);
        float* out = middle.data + static_cast<size_t>(y) * dstWidth * bpp;
        for (int32_t x = 0; x < dstWidth; ++x) {
            const double* w = &across.weights[static_cast<size_t>(x) * across.taps];
            const uint8_t* s = in + static_cast<size_t>(across.start[static_cast<size_t>(x)]) * bpp;
            for (int32_t ch = 0; ch < bpp; ++ch) {
                double sum = 0.0;
                for (int32_t k = 0; k < across.count[static_cast<size_t>(x)]; ++k)
                    sum += w[k] * s[k * bpp + ch];
                // The value stays unrounded and unclamped, so an overshoot of the first pass can
                // still be balanced by the second.
                out[x * bpp + ch] = static_cast<float>(sum);
            }
        }
    }
    // One row of running totals. Adding whole source rows, each times its weight, walks the middle
    // image in memory order instead of jumping a row for every tap.
    std::vector<double> sums(static_cast<size_t>(dstWidth) * bpp);
    for (int32_t y = 0; y < dstHeight; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0);
        const double* w = &down.weights[static_cast<size_t>(y) * down.taps];
        for (int32_t k = 0; k < down.count[static_cast<size_t>(y)]; ++k) {
            const float* in = middle.data + static_cast<size_t>(down.start[static_cast<size_t>(y)] + k) * dstWidth * bpp;
            for (size_t i = 0; i < sums.size(); ++i)
                sums[i] += w[k] * in[i];
        }
        uint8_t* out = Row(dst, dstStride, y);
        for (size_t i = 0; i < sums.size(); ++i)
            out[i] = ToByte(sums[i]);
    }
    return 1;
}

int32_t ResizeImageBicubic(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                           uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                           int32_t bytesPerPixel)
{
    // Decision: OpenCV's bicubic (Keys, a = -0.75) down to half size; stronger reductions need a kernel
    // widened by the scale, which the filter resampler's Catmull-Rom gives.
    if (bytesPerPixel <= 4 && ValidImage(src, srcWidth, srcHeight, srcStride, bytesPerPixel) &&
        ValidImage(dst, dstWidth, dstHeight, dstStride, bytesPerPixel) && 2 * int64_t{dstWidth} >= srcWidth &&
        2 * int64_t{dstHeight} >= srcHeight)
        return OpenCvResize(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel,
                            kOpenCvCubic);
    // Pixels of more than 4 bytes arrive here too, as do invalid images, which this call refuses
    // with 0. The limit above is exact: 1000 to 500 columns still uses OpenCV, while 1000 to 499
    // comes here.
    return ResizeFilterImage(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride,
                             bytesPerPixel, kFilterCatrom);
}

int32_t SimpleResampleImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                            uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                            int32_t bytesPerPixel)
{
    if (!ValidImage(src, srcWidth, srcHeight, srcStride, bytesPerPixel) ||
        !ValidImage(dst, dstWidth, dstHeight, dstStride, bytesPerPixel))
        return 0;
    if (bytesPerPixel <= 4)
        return OpenCvResize(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel,
                            kOpenCvNearest);
    // Nearest neighbour at pixel centres: source index (2d + 1) x srcSide / (2 x dstSide).
    std::vector<int32_t> columns(static_cast<size_t>(dstWidth));
    // Going from 4 columns to 2 picks 1 x 4 / 4 = 1 and 3 x 4 / 4 = 3. As 2x + 1 stays below 2 x
    // dstWidth, the index stays below srcWidth and needs no clamp.
    for (int32_t x = 0; x < dstWidth; ++x)
        columns[static_cast<size_t>(x)] =
            static_cast<int32_t>((int64_t{2} * x + 1) * srcWidth / (int64_t{2} * dstWidth));
    // Pixels go straight from src to dst, so the two must not overlap for these larger pixel
    // sizes.
    for (int32_t y = 0; y < dstHeight; ++y) {
        const int32_t sy = static_cast<int32_t>((int64_t{2} * y + 1) * srcHeight / (int64_t{2} * dstHeight));
        const uint8_t* in = Row(src, srcStride, sy);
        uint8_t* out = Row(dst, dstStride, y);
        for (int32_t x = 0; x < dstWidth; ++x)
            std::memcpy(out + static_cast<size_t>(x) * bytesPerPixel,
                        in + static_cast<size_t>(columns[static_cast<size_t>(x)]) * bytesPerPixel,
                        static_cast<size_t>(bytesPerPixel));
    }
    return 1;
}

// The rectangle runs from left and top up to, but not including, right and bottom. It may reach
// past the picture on any side; dst always has the full size of the rectangle and is zero where
// the picture does not cover it.
int32_t CropImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                  int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t* dst, int32_t dstStride)
{
    // Taken in 64 bits, since the difference of two int32_t values may not fit in 32.
    const int64_t outWidth = int64_t{right} - left, outHeight = int64_t{bottom} - top;
    if (!ValidImage(src, width, height, srcStride, bytesPerPixel) || outWidth <= 0 || outHeight <= 0 ||
        outWidth > INT32_MAX || outHeight > INT32_MAX ||
        !ValidImage(dst, static_cast<int32_t>(outWidth), static_cast<int32_t>(outHeight), dstStride, bytesPerPixel))
        return 0;
    // Columns of the rectangle that exist in src. With left = -2, right = 3 and width = 10 they
    // are 0 to 2, and they land at output column x0 - left = 2 behind two zero pixels. If x0 >= x1
    // nothing is covered and the rows stay zero.
    const int32_t x0 = std::max(left, 0), x1 = std::min(right, width);
    for (int32_t y = 0; y < outHeight; ++y) {
        uint8_t* out = Row(dst, dstStride, y);
        std::memset(out, 0, static_cast<size_t>(outWidth) * bytesPerPixel);
        const int64_t sy = int64_t{top} + y;
        if (sy < 0 || sy >= height || x0 >= x1)
            continue;
        std::memcpy(out + static_cast<size_t>(x0 - left) * bytesPerPixel,
                    Row(src, srcStride, static_cast<int32_t>(sy)) + static_cast<size_t>(x0) * bytesPerPixel,
                    static_cast<size_t>(x1 - x0) * bytesPerPixel);
    }
    return 1;
}

int32_t QuickRotateImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                         int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t code)
{
    if (!ValidImage(src, width, height, srcStride, bytesPerPixel) || code < 0 || code > 2)
        return 0;
    const bool half = code == 1;
    // A left or right turn swaps the sides, so dst is checked with the swapped size; its stride
    // must hold height pixels.
    if (!ValidImage(dst, half ? width : height, half ? height : width, dstStride, bytesPerPixel))
        return 0;
    return OpenCvQuarterTurn(src, width, height, bytesPerPixel, srcStride, dst, dstStride, code);
}

int32_t OverlayImageWithOpacity(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t bytesPerPixel,
                                int32_t dstStride, const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                                int32_t srcStride, int32_t x, int32_t y, double opacity)
{
    return OverlayImage(dst, dstWidth, dstHeight, bytesPerPixel, dstStride, src, srcWidth, srcHeight,
                        srcStride, x, y, opacity, 0);
}

namespace {

// Removes (or, for widening, finds) `seams` vertical seams of least energy. Energy is the absolute
// luminance gradient plus the protection of the mask; seams are found one after the other on the
// shrinking picture, so each is optimal for what remains. order[y * width + x] receives, for every
// original column, the round in which it was removed (0 = kept).
bool FindSeams(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
               int32_t seams, int32_t protection, const uint16_t* mask, std::vector<int32_t>& order)
{
    const size_t n = static_cast<size_t>(width) * height;
    std::vector<int32_t> lum(n), extra(n, 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = Row(src, srcStride, y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = in + static_cast<size_t>(x) * bytesPerPixel;
            // The weights add up to 1000, so the result stays within 0 to 255. Pixels of one or
            // two bytes use byte 0 alone.
            lum[static_cast<size_t>(y) * width + x] =
                bytesPerPixel >= 3 ? (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000 : p[0];
            // A low mask value protects: with protection 1, mask 0 adds 255 to the energy and mask
            // 65535 adds nothing. The mask has no padding, width entries to a row. The product is
            // formed in 64 bits because protection x 65535 can exceed 32.
            if (mask)
                extra[static_cast<size_t>(y) * width + x] =
                    static_cast<int32_t>(int64_t{protection} * (65535 - mask[static_cast<size_t>(y) * width + x]) / 256);
        }
    }
    // columns[y * width + i] = original column of the i-th remaining pixel of row y.
    std::vector<int32_t> columns(n);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            columns[static_cast<size_t>(y) * width + x] = x;
    order.assign(n, 0);
    std::vector<int64_t> cost(n);
    std::vector<int32_t> energy(n);
    int32_t current = width;
    // Each round recomputes energy and cost for the whole remaining picture, so the time grows
    // with seams x width x height. At least one column is left.
    for (int32_t round = 1; round <= seams && current > 1; ++round) {
        for (int32_t y = 0; y < height; ++y) {
            const int32_t* col = &columns[static_cast<size_t>(y) * width];
            // The top row uses itself as the row above and the bottom row itself as the row below,
            // which leaves a one-sided difference. The first and last remaining columns do the
            // same sideways.
            const int32_t* up = &columns[static_cast<size_t>(y > 0 ? y - 1 : y) * width];
            const int32_t* down = &columns[static_cast<size_t>(y + 1 < height ? y + 1 : y) * width];
            for (int32_t i = 0; i < current; ++i) {
                const int32_t l = col[i > 0 ? i - 1 : i], r = col[i + 1 < current ? i + 1 : i];
                const size_t row = static_cast<size_t>(y) * width;
                const int32_t here = col[i];
                const size_t rowUp = static_cast<size_t>(y > 0 ? y - 1 : y) * width;
                const size_t rowDown = static_cast<size_t>(y + 1 < height ? y + 1 : y) * width;
                const int32_t iu = std::min(i, current - 1), id = std::min(i, current - 1);
                // Neighbours are looked up through columns, so pixels that met when an earlier
                // seam went out are compared with each other, not with the removed ones.
                energy[row + i] = std::abs(lum[row + r] - lum[row + l]) +
                                  std::abs(lum[rowDown + down[id]] - lum[rowUp + up[iu]]) + extra[row + here];
            }
        }
        for (int32_t i = 0; i < current; ++i)
            cost[i] = energy[i];
        // cost becomes the least total energy of a path from the top row to this pixel that shifts
        // by at most one column per row. Each row needs the finished row above it, so the order is
        // fixed.
        for (int32_t y = 1; y < height; ++y) {
            const size_t row = static_cast<size_t>(y) * width, prev = row - width;
            for (int32_t i = 0; i < current; ++i) {
                int64_t best = cost[prev + i];
                if (i > 0)
                    best = std::min(best, cost[prev + i - 1]);
                if (i + 1 < current)
                    best = std::min(best, cost[prev + i + 1]);
                cost[row + i] = best + energy[row + i];
            }
        }
        const size_t lastRow = static_cast<size_t>(height - 1) * width;
        // Only the first current entries of a row are live; those behind them are left from
        // earlier rounds. Among equal costs the leftmost wins.
        int32_t at = static_cast<int32_t>(std::min_element(cost.begin() + static_cast<ptrdiff_t>(lastRow),
                                                           cost.begin() + static_cast<ptrdiff_t>(lastRow + current)) -
                                          (cost.begin() + static_cast<ptrdiff_t>(lastRow)));
        for (int32_t y = height - 1; y >= 0; --y) {
            const size_t row = static_cast<size_t>(y) * width;
            // The round must be noted before the memmove, which overwrites this entry with the
            // next column. The 4 in the move is the size of an int32_t.
            order[row + columns[row + at]] = round;
            std::memmove(&columns[row + at], &columns[row + at + 1], static_cast<size_t>(current - at - 1) * 4);
            if (y > 0) {
                const size_t prev = row - width;
                int32_t next = at;
                // Repeats the choice made in the cost pass, from the bottom up. Both tests are
                // strict, so on a tie the seam goes straight up, and left is preferred to right.
                if (at > 0 && cost[prev + at - 1] < cost[prev + next])
                    next = at - 1;
                if (at + 1 < current && cost[prev + at + 1] < cost[prev + next])
                    next = at + 1;
                at = next;
            }
        }
        --current;
    }
    return true;
}

} // namespace

int32_t SeamCarve(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                  uint8_t* dst, int32_t dstStride, int32_t widthChange, int32_t protection, int32_t,
                  const uint16_t* mask)
{
    // Formed in 64 bits so that a large widthChange is refused below instead of wrapping.
    const int64_t newWidth = int64_t{width} + widthChange;
    if (!ValidImage(src, width, height, srcStride, bytesPerPixel) || newWidth < 1 || newWidth > INT32_MAX ||
        !ValidImage(dst, static_cast<int32_t>(newWidth), height, dstStride, bytesPerPixel))
        return 0;
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    if (widthChange == 0) {
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(Row(dst, dstStride, y), Row(src, srcStride, y), static_cast<size_t>(width) * bpp);
        return 1;
    }
    // Decision: widening by more than width - 1 seams duplicates every chosen seam more than once.
    const int32_t seams = std::min(std::abs(widthChange), width - 1);
    std::vector<int32_t> order;
    // The change is not 0 here, so seams is 0 only for a picture one column wide.
    if (seams > 0)
        FindSeams(src, width, height, bytesPerPixel, srcStride, seams, protection, mask, order);
    else
        order.assign(static_cast<size_t>(width) * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = Row(src, srcStride, y);
        uint8_t* out = Row(dst, dstStride, y);
        const int32_t* rowOrder = &order[static_cast<size_t>(y) * width];
        int64_t written = 0;
        if (widthChange < 0) {
            // A valid narrowing removes at most width - 1 columns, so every requested seam is
            // found. Each row then has exactly newWidth columns with order 0, which are packed to
            // the left.
            for (int32_t x = 0; x < width && written < newWidth; ++x)
                if (rowOrder[x] == 0)
                    std::memcpy(out + static_cast<size_t>(written++) * bpp, in + static_cast<size_t>(x) * bpp, bpp);
        } else {
            const int32_t total = widthChange;
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = in + static_cast<size_t>(x) * bpp;
                std::memcpy(out + static_cast<size_t>(written++) * bpp, p, bpp);
                if (rowOrder[x] == 0 && seams > 0)
                    continue;
                // A chosen column (or, without seams, every column) is repeated; copies beyond one
                // per seam spread the remaining width evenly over the chosen columns.
                const int32_t chosen = seams > 0 ? seams : width;
                // Width 4 widened by 7 has 3 seams: each chosen column gets 7 / 3 = 2 copies and
                // the first 7 % 3 = 1 seam one more, so 3 + 2 + 2 = 7. Ranking by round gives the
                // extra copies to the seams found first.
                const int32_t rank = seams > 0 ? rowOrder[x] - 1 : x;
                const int32_t copies = total / chosen + (rank < total % chosen ? 1 : 0);
                // Copies are the mean of the pixel and its right neighbour in the source row, with
                // halves rounded up: 10 and 21 give 16. The last column has no neighbour and is
                // averaged with itself, which repeats it unchanged.
                const uint8_t* q = in + static_cast<size_t>(std::min(x + 1, width - 1)) * bpp;
                for (int32_t c = 0; c < copies && written < newWidth; ++c, ++written)
                    for (size_t ch = 0; ch < bpp; ++ch)
                        out[static_cast<size_t>(written) * bpp + ch] = static_cast<uint8_t>((p[ch] + q[ch] + 1) / 2);
            }
        }
        for (; written < newWidth; ++written)
            std::memcpy(out + static_cast<size_t>(written) * bpp, in + static_cast<size_t>(width - 1) * bpp, bpp);
    }
    return 1;
}

} // namespace tav::imageops
