/*
 * Two filters that replace a large per-pixel window by cheaper repeated work. The blur resamples
 * the whole image twice per pass and averages the pair, so each pass doubles the number of
 * positions blended; one displacement-to-matrix mapping serves its linear, radial and zoom forms.
 * The oil paint first reduces each pixel to a brightness bin, then keeps a count and colour sums
 * per bin while its window moves along a row, and writes the mean colour of the fullest bin.
 */
#include "imageops/window_effects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "engine/buffer.h"
#include "imageops/opencv_bridge.h"

namespace tav::imageops {

bool DyadicMotionBlur(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                      int32_t dstStride, int32_t bytesPerPixel, double angle, double distance, int32_t taps,
                      int32_t kind) noexcept
{
    const double cx = (width - 1) * 0.5, cy = (height - 1) * 0.5;
    // The floor of 1 keeps the far-corner distance above zero even for an image one pixel wide or
    // high.
    const double farthest = std::hypot(std::max(cx, 1.0), std::max(cy, 1.0));
    const double a = angle * (M_PI / 180.0);
    // The blur's extent R in its own unit and in pixels at the far corner.
    double extent = std::isfinite(distance) ? distance : 0.0, pixels = 0;
    // A non-finite distance has become 0 by now, which leaves a single pass averaging two
    // identical copies.
    if (kind == 0)
        pixels = std::fabs(extent);
    else if (kind == 1)
        pixels = std::fabs(extent) * (M_PI / 180.0) * farthest;
    else {
        // Working in the logarithm turns added displacements into multiplied scales. A distance of
        // 50 gives ln 0.5, about -0.69; the floor of 0.02 keeps the logarithm finite at 100.
        extent = std::log(std::max(1.0 - std::clamp(extent, -1000.0, 100.0) * 0.01, 0.02));
        pixels = std::fabs(1.0 - std::exp(extent)) * farthest;
    }
    int32_t passes = static_cast<int32_t>(std::ceil(std::log2(std::max(taps, 2))));
    // The cap for 8 pixels is log2(8 / 0.5) = 4 passes, even if 100 taps asked for 7.
    passes = std::min(passes, std::max(1, static_cast<int32_t>(std::ceil(std::log2(std::max(pixels, 1.0) / 0.5)))));
    // Map from a destination pixel to its source for a displacement s (the unit of extent).
    const auto map = [&](double s) {
        cv::Matx23d m;
        if (kind == 0) {
            m = cv::Matx23d(1, 0, s * std::cos(a), 0, 1, s * std::sin(a));
        } else if (kind == 1) {
            const double r = s * (M_PI / 180.0), c = std::cos(r), n = std::sin(r);
            // The translation terms keep (cx, cy) fixed: putting the centre in gives the centre
            // back.
            m = cv::Matx23d(c, -n, cx - c * cx + n * cy, n, c, cy - n * cx - c * cy);
        } else {
            const double k = std::exp(s);
            m = cv::Matx23d(k, 0, cx - k * cx, 0, k, cy - k * cy);
        }
        return m;
    };
    return ocv::Guard([&] {
        const cv::Mat in = ocv::Wrap(src, width, height, bytesPerPixel, srcStride);
        const cv::Mat out = ocv::Wrap(dst, width, height, bytesPerPixel, dstStride);
        const int flags = cv::INTER_LINEAR | cv::WARP_INVERSE_MAP;
        cv::Mat current, plus, minus;
        // Linear and radial blurs are centred on the pixel; the zoom runs from it toward the centre, so
        // its copies are first scaled to the middle of the range.
        if (kind == 2)
            cv::warpAffine(in, current, map(extent * 0.5), in.size(), flags, cv::BORDER_REPLICATE);
        else
            current = in.clone();
        const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
        for (int32_t k = 1; k <= passes; ++k) {
            // With an extent of 8 and two passes the steps are 2 and 1, so the blended
            // displacements are -3, -1, 1 and 3.
            const double step = extent / std::ldexp(1.0, k + 1);
            cv::warpAffine(current, plus, map(step), in.size(), flags, cv::BORDER_REPLICATE);
            cv::warpAffine(current, minus, map(-step), in.size(), flags, cv::BORDER_REPLICATE);
            // Earlier passes may overwrite current because plus and minus already hold its
            // resampled copies; only the last pass touches dst.
            const cv::Mat& target = k == passes ? out : current;
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* p = plus.ptr<uint8_t>(y);
                const uint8_t* q = minus.ptr<uint8_t>(y);
                uint8_t* o = const_cast<uint8_t*>(target.ptr<uint8_t>(y));
                for (size_t i = 0; i < rowBytes; ++i)
                    o[i] = static_cast<uint8_t>((p[i] + q[i] + 1) >> 1);
            }
        }
    });
}

bool SlidingOilPaint(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                     int32_t dstStride, int32_t radius, int32_t bins, bool disc, bool byMaximum) noexcept
{
    const int32_t r = radius;
    // Each pixel's bin, once.
    Buffer<uint8_t> bin;
    if (!bin.Allocate(static_cast<size_t>(width) * static_cast<size_t>(height)))
        return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = src + static_cast<ptrdiff_t>(y) * srcStride;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            const int32_t v = byMaximum ? std::max({p[0], p[1], p[2]}) : (p[0] + p[1] + p[2]) / 3;
            // The result stays below bins: a value of 200 with 8 bins lands in bin 6, and 255 with
            // 256 bins in 255, which still fits the byte.
            bin.data[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v * bins / 256);
        }
    }
    // Half-width of the window on each of its rows.
    std::vector<int32_t> half(static_cast<size_t>(2 * r + 1));
    // For a disc of radius 2 the half-widths from top to bottom are 0, 1, 2, 1, 0.
    for (int32_t j = -r; j <= r; ++j)
        half[static_cast<size_t>(j + r)] = disc ? static_cast<int32_t>(std::sqrt(static_cast<double>(r * r - j * j))) : r;
    std::vector<int32_t> count(static_cast<size_t>(bins)), sum(static_cast<size_t>(bins) * 3);
    // Adds (delta 1) or removes (delta -1) one window pixel. Columns are clamped here, rows by the
    // caller, so a border pixel counts once for each window position beyond the edge. Colours are
    // read from src again on removal, so src must not change while dst is written.
    const auto update = [&](int32_t x, int32_t y, int32_t delta) {
        const int32_t cx = std::clamp(x, 0, width - 1);
        const size_t b = bin.data[static_cast<size_t>(y) * width + cx];
        const uint8_t* q = src + static_cast<ptrdiff_t>(y) * srcStride + cx * 3;
        count[b] += delta;
        sum[b * 3] += delta * q[0], sum[b * 3 + 1] += delta * q[1], sum[b * 3 + 2] += delta * q[2];
    };
    for (int32_t y = 0; y < height; ++y) {
        // The histogram is rebuilt for column 0 of each row, so nothing carries over from the row
        // above.
        std::fill(count.begin(), count.end(), 0);
        std::fill(sum.begin(), sum.end(), 0);
        for (int32_t j = -r; j <= r; ++j) {
            const int32_t row = std::clamp(y + j, 0, height - 1), w = half[static_cast<size_t>(j + r)];
            for (int32_t i = -w; i <= w; ++i)
                update(i, row, 1);
        }
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        for (int32_t x = 0; x < width; ++x) {
            // The fullest bin, the lowest on a tie.
            const int32_t most = *std::max_element(count.begin(), count.end());
            size_t best = 0;
            while (count[best] != most)
                ++best;
            // The divisor is never 0, since the window always holds pixels; adding half of it
            // rounds to nearest, so a sum of 5 over 3 pixels gives 2.
            for (int32_t c = 0; c < 3; ++c)
                out[x * 3 + c] = static_cast<uint8_t>((sum[best * 3 + static_cast<size_t>(c)] + most / 2) / most);
            if (x + 1 == width)
                break;
            // Moves the window from x to x + 1: each row drops its leftmost pixel and gains the
            // one past its right end, using the same half-widths and clamping as the initial fill
            // so that the counts stay exact.
            for (int32_t j = -r; j <= r; ++j) {
                const int32_t row = std::clamp(y + j, 0, height - 1), w = half[static_cast<size_t>(j + r)];
                update(x - w, row, -1);
                update(x + w + 1, row, 1);
            }
        }
    }
    return true;
}

} // namespace tav::imageops
