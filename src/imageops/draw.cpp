#include "imageops/draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "engine/buffer.h"
#include "imageops/box_gaussian.h"
#include "imageops/opencv_bridge.h"

namespace tav::imageops {

namespace {

// Deviation up to which OpenCV's kernel is faster than the box passes.
constexpr double kOpenCvGaussianLimit = 8.0;

bool ValidImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) noexcept
{
    return pixels && width >= 0 && height >= 0 && bytesPerPixel >= 1 && bytesPerPixel <= 4 &&
           static_cast<int64_t>(stride) >= static_cast<int64_t>(width) * bytesPerPixel;
}

void ColourBytes(uint32_t colour, uint8_t out[4]) noexcept
{
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<uint8_t>(colour >> (8 * k));
}

// One pass of a box of width 2 r + 1 along n elements of `lanes` interleaved lanes, edges extended.
// Running sums per lane (at most 16 lanes), element by element so memory is walked in order.
void BoxPass(const float* in, float* out, int32_t n, int32_t lanes, int32_t r) noexcept
{
    const double scale = 1.0 / (2.0 * r + 1.0);
    double sum[16] = {};
    auto row = [&](int32_t i) { return in + static_cast<size_t>(std::clamp(i, 0, n - 1)) * lanes; };
    for (int32_t k = -r; k <= r; ++k) {
        const float* v = row(k);
        for (int32_t j = 0; j < lanes; ++j)
            sum[j] += v[j];
    }
    // Head and tail clamp the window to the edge elements; in between it never leaves the line.
    auto emit = [&](int32_t i, const float* add, const float* drop) {
        float* o = out + static_cast<size_t>(i) * lanes;
        for (int32_t j = 0; j < lanes; ++j) {
            o[j] = static_cast<float>(sum[j] * scale);
            sum[j] += static_cast<double>(add[j]) - drop[j];
        }
    };
    const int32_t middleEnd = n - r - 1; // below it, i + r + 1 stays inside
    int32_t i = 0;
    for (; i < std::min(r, n); ++i)
        emit(i, row(i + r + 1), row(i - r));
    for (; i < middleEnd; ++i)
        emit(i, in + static_cast<size_t>(i + r + 1) * lanes, in + static_cast<size_t>(i - r) * lanes);
    for (; i < n; ++i)
        emit(i, row(i + r + 1), row(i - r));
}

// Sampled-kernel convolution (weights w[0 .. r], symmetric) along n elements of interleaved lanes.
void KernelPass(const float* in, float* out, int32_t n, int32_t lanes, const float* w, int32_t r) noexcept
{
    for (int32_t i = 0; i < n; ++i) {
        float* o = out + static_cast<size_t>(i) * lanes;
        const bool inside = i - r >= 0 && i + r < n;
        for (int32_t j = 0; j < lanes; ++j)
            o[j] = w[0] * in[static_cast<size_t>(i) * lanes + j];
        for (int32_t k = 1; k <= r; ++k) {
            const int32_t lo = inside ? i - k : std::max(i - k, 0);
            const int32_t hi = inside ? i + k : std::min(i + k, n - 1);
            const float* a = in + static_cast<size_t>(lo) * lanes;
            const float* b = in + static_cast<size_t>(hi) * lanes;
            for (int32_t j = 0; j < lanes; ++j)
                o[j] += w[k] * (a[j] + b[j]);
        }
    }
}

struct BlurPlan {
    bool boxes = false;
    int32_t radius = 0;         // sampled kernel: taps -radius .. radius
    float weights[25] = {};     // sampled kernel, normalised
    int32_t boxRadius[3] = {};  // box passes
};

BlurPlan PlanBlur(double sigma) noexcept
{
    BlurPlan plan;
    if (sigma <= 8.0) {
        plan.radius = std::max(1, static_cast<int32_t>(std::ceil(3.0 * sigma)));
        double w[25], total = 0;
        for (int32_t k = 0; k <= plan.radius; ++k) {
            w[k] = std::exp(-(k * k) / (2.0 * sigma * sigma));
            total += k == 0 ? w[k] : 2 * w[k];
        }
        for (int32_t k = 0; k <= plan.radius; ++k)
            plan.weights[k] = static_cast<float>(w[k] / total);
        return plan;
    }
    // Three boxes of widths wl or wl + 2 (odd) whose variances (w^2 - 1) / 12 add up to sigma^2.
    plan.boxes = true;
    const double s2 = sigma * sigma;
    int32_t wl = static_cast<int32_t>(std::floor(std::sqrt(12.0 * s2 / 3.0 + 1.0)));
    if (wl % 2 == 0)
        --wl;
    const double m = (12.0 * s2 - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    const int32_t smaller = static_cast<int32_t>(std::lround(m));
    for (int32_t i = 0; i < 3; ++i)
        plan.boxRadius[i] = ((i < smaller ? wl : wl + 2) - 1) / 2;
    return plan;
}

// Runs the plan along n elements: in -> out, using scratch (same size) for the box passes.
void Filter1D(const BlurPlan& plan, const float* in, float* out, float* scratch, int32_t n, int32_t lanes) noexcept
{
    if (!plan.boxes) {
        KernelPass(in, out, n, lanes, plan.weights, plan.radius);
        return;
    }
    BoxPass(in, out, n, lanes, plan.boxRadius[0]);
    BoxPass(out, scratch, n, lanes, plan.boxRadius[1]);
    BoxPass(scratch, out, n, lanes, plan.boxRadius[2]);
}

} // namespace

int32_t FillSolidRect(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour, int32_t)
{
    if (!ValidImage(pixels, width, height, bytesPerPixel, stride))
        return 0;
    uint8_t bytes[4];
    ColourBytes(colour, bytes);
    const int32_t x0 = std::max(left, 0), x1 = std::min(right, width - 1);
    const int32_t y0 = std::max(top, 0), y1 = std::min(bottom, height - 1);
    for (int32_t y = y0; y <= y1; ++y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x0) * bytesPerPixel;
        if (bytesPerPixel == 1) {
            if (x1 >= x0)
                std::memset(p, bytes[0], static_cast<size_t>(x1 - x0 + 1));
            continue;
        }
        for (int32_t x = x0; x <= x1; ++x, p += bytesPerPixel)
            std::memcpy(p, bytes, static_cast<size_t>(bytesPerPixel));
    }
    return 1;
}

int32_t DrawEllipseOnImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                           int32_t stride, uint32_t colour, int32_t centreX, int32_t centreY, int32_t radiusX,
                           int32_t radiusY, int32_t fill, double opacity, int32_t, int32_t, int32_t)
{
    if (!ValidImage(pixels, width, height, bytesPerPixel, stride) || radiusX <= 0 || radiusY <= 0)
        return 0;
    if (!(opacity > 0))
        return 1;
    uint8_t bytes[4];
    ColourBytes(colour, bytes);
    // Radii are limited to 2^24 so the products below fit in 128 bits; an image is far smaller.
    radiusX = std::min(radiusX, 1 << 24);
    radiusY = std::min(radiusY, 1 << 24);
    using Wide = __int128;
    const Wide rx2 = Wide{radiusX} * radiusX, ry2 = Wide{radiusY} * radiusY, limit = rx2 * ry2;
    auto inside = [&](int64_t x, int64_t y) {
        const Wide dx = Wide{x} - centreX, dy = Wide{y} - centreY;
        return dx * dx * ry2 + dy * dy * rx2 <= limit;
    };
    const int32_t y0 = static_cast<int32_t>(std::max<int64_t>(int64_t{centreY} - radiusY, 0));
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{centreY} + radiusY, height - 1));
    const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(int64_t{centreX} - radiusX, 0));
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{centreX} + radiusX, width - 1));
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            if (!inside(x, y))
                continue;
            if (!fill && inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1))
                continue;
            uint8_t* p = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x) * bytesPerPixel;
            for (int32_t k = 0; k < bytesPerPixel; ++k)
                p[k] = opacity >= 1.0 ? bytes[k]
                                      : static_cast<uint8_t>(p[k] + (bytes[k] - p[k]) * opacity);
        }
    return 1;
}

int32_t GaussianBlurImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t srcStride, uint8_t* dst, int32_t dstStride, double sigma, int32_t)
{
    if (!ValidImage(src, width, height, bytesPerPixel, srcStride) ||
        !ValidImage(dst, width, height, bytesPerPixel, dstStride))
        return 0;
    const size_t rowValues = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    if (!(sigma > 0)) {
        for (int32_t y = 0; y < height; ++y)
            std::memmove(dst + static_cast<size_t>(y) * dstStride, src + static_cast<size_t>(y) * srcStride, rowValues);
        return 1;
    }
    if (width == 0 || height == 0)
        return 1;
    // OpenCV's 8-bit Gaussian is exact fixed point (the same bytes on every processor) and fastest
    // while its kernel is short; wider blurs take the three box passes below, whose cost does not
    // grow with sigma.
    if (sigma <= kOpenCvGaussianLimit && bytesPerPixel <= 4)
        return ocv::Masked(src, srcStride, dst, dstStride, width, height, bytesPerPixel, 15,
                           [&](const cv::Mat& in, const cv::Mat& out) {
                               cv::GaussianBlur(in, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
                           });
    // Decision: a deviation beyond four times the longer side flattens the image just the same, so it
    // is limited there (the box passes then stay proportional to the image).
    sigma = std::min(sigma, 4.0 * std::max(width, height));
    const BlurPlan plan = PlanBlur(sigma);
    // Integer box passes while the sums fit (boxes up to 8191 wide).
    if (plan.boxes && plan.boxRadius[2] < 4096 && BoxGaussian(src, width, height, bytesPerPixel, srcStride, dst,
                                                               dstStride, plan.boxRadius))
        return 1;
    // Horizontal pass into a float image, then the vertical pass over blocks of 16 adjacent values
    // (gathered into columns so each block walks memory row by row). Every value sees the same
    // arithmetic in the same order whichever block it is in.
    constexpr int32_t kLanes = 16;
    const size_t longest = static_cast<size_t>(std::max(width, height));
    Buffer<float> image, line, out, scratch;
    if (!image.Allocate(rowValues * static_cast<size_t>(height)) || !line.Allocate(longest * kLanes) ||
        !out.Allocate(longest * kLanes) || !scratch.Allocate(longest * kLanes))
        return 0;
    // Horizontal: a block of rows side by side as lanes (value c of row r at lane r x bpp + c), so the
    // running sums of several rows advance together instead of one serial chain per row.
    const int32_t rowsPerBlock = kLanes / bytesPerPixel;
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    for (int32_t y0 = 0; y0 < height; y0 += rowsPerBlock) {
        const int32_t rows = std::min(rowsPerBlock, height - y0);
        const size_t lanes = static_cast<size_t>(rows) * bpp;
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* row = src + static_cast<size_t>(y0 + r) * srcStride;
            for (int32_t x = 0; x < width; ++x)
                for (size_t c = 0; c < bpp; ++c)
                    line.data[x * lanes + r * bpp + c] = row[x * bpp + c];
        }
        Filter1D(plan, line.data, out.data, scratch.data, width, static_cast<int32_t>(lanes));
        for (int32_t r = 0; r < rows; ++r) {
            float* row = image.data + static_cast<size_t>(y0 + r) * rowValues;
            for (int32_t x = 0; x < width; ++x)
                for (size_t c = 0; c < bpp; ++c)
                    row[x * bpp + c] = out.data[x * lanes + r * bpp + c];
        }
    }
    for (size_t first = 0; first < rowValues; first += kLanes) {
        const int32_t lanes = static_cast<int32_t>(std::min<size_t>(kLanes, rowValues - first));
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(line.data + static_cast<size_t>(y) * lanes, image.data + static_cast<size_t>(y) * rowValues + first,
                        sizeof(float) * static_cast<size_t>(lanes));
        Filter1D(plan, line.data, out.data, scratch.data, height, lanes);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = dst + static_cast<size_t>(y) * dstStride + first;
            const float* v = out.data + static_cast<size_t>(y) * lanes;
            for (int32_t j = 0; j < lanes; ++j)
                row[j] = static_cast<uint8_t>(std::clamp(v[j] + 0.5f, 0.0f, 255.0f));
        }
    }
    return 1;
}

} // namespace tav::imageops
