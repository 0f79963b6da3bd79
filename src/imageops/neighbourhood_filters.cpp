// Blurs and neighbourhood filters of the effect layer.
#include <vector>

#include <opencv2/imgproc.hpp>

#include "imageops/effect_common.h"
#include "imageops/bilateral.h"
#include "imageops/effects.h"
#include "imageops/opencv_bridge.h"
#include "imageops/sharpen.h"
#include "imageops/table_mean.h"
#include "imageops/window_effects.h"

namespace tav::imageops {

using namespace detail;

namespace {

bool ValidPair(const uint8_t* src, int32_t width, int32_t height, int32_t bpp, int32_t srcStride, const uint8_t* dst,
               int32_t dstStride) noexcept
{
    return Valid(src, width, height, bpp, srcStride) && Valid(dst, width, height, bpp, dstStride);
}

// Writes f(x, y, c) into the masked bytes of dst and copies the others from src.
template <class F>
void WriteMasked(const uint8_t* src, int32_t width, int32_t height, int32_t bpp, int32_t srcStride, uint8_t* dst,
                 int32_t dstStride, int32_t channelMask, F&& f)
{
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = RowOf(src, srcStride, y);
        uint8_t* out = RowOf(dst, dstStride, y);
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < bpp; ++c) {
                const size_t i = static_cast<size_t>(x) * bpp + c;
                out[i] = (channelMask & (1 << c)) ? f(x, y, c) : in[i];
            }
    }
}

// Window median of every byte (the lower middle value of the (2r + 1)^2 samples, which is odd in
// number, so the middle one), by a histogram slid along each row.
bool WindowMedian(Buffer<uint8_t>& out, const uint8_t* src, int32_t width, int32_t height, int32_t bpp,
                  int32_t stride, int32_t radius)
{
    if (!out.Allocate(static_cast<size_t>(width) * height * bpp))
        return false;
    // OpenCV's median repeats the edges as this window does; its 8-bit path is exact integer work.
    return ocv::Guard([&] {
        const cv::Mat packed = ocv::Wrap(out.data, width, height, bpp, width * bpp);
        cv::medianBlur(ocv::Wrap(src, width, height, bpp, stride), packed, 2 * radius + 1);
    });
}

} // namespace

// out = v + (box mean - v) x amount.
int32_t BoxBlurMix(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                   int32_t srcStride, int32_t dstStride, int32_t radius, float amount, int32_t channelMask)
{
    if (!ValidPair(src, width, height, bytesPerPixel, srcStride, dst, dstStride))
        return 0;
    Buffer<float> mean;
    // Decision: radii beyond the larger side blur no further than the larger side does.
    if (!BoxMean(mean, src, width, height, bytesPerPixel, srcStride, std::clamp(radius, 0, std::max(width, height))))
        return 0;
    const double mix = std::clamp(static_cast<double>(amount), 0.0, 1.0);
    WriteMasked(src, width, height, bytesPerPixel, srcStride, dst, dstStride, channelMask, [&](int32_t x, int32_t y, int32_t c) {
        const double v = RowOf(src, srcStride, y)[x * bytesPerPixel + c];
        return ToByte(v + (mean.data[(static_cast<size_t>(y) * width + x) * bytesPerPixel + c] - v) * mix);
    });
    return 1;
}

// The mean of copies along the blur (see DyadicMotionBlur): linear and radial centred on the pixel,
// the zoom from the pixel toward the centre.
// Decision: 2^m copies made pass by pass stand for the samples + 1 taps (m = ceil(log2(taps))), so
// the cost grows with the logarithm of the taps.
int32_t MotionBlur(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                   int32_t dstStride, int32_t bytesPerPixel, float angle, float distance, int32_t samples,
                   int32_t kind)
{
    if (!ValidPair(src, width, height, bytesPerPixel, srcStride, dst, dstStride) || src == dst)
        return 0;
    return DyadicMotionBlur(src, width, height, srcStride, dst, dstStride, bytesPerPixel, angle, distance,
                            std::clamp(samples + 1, 2, 101), kind) ? 1 : 0;
}

// Weight of neighbour q for pixel p: exp(-|q - p|^2 / (2 ss^2) - D^2 / (2 sr^2)) over the disc of the
// radius, with D the summed absolute difference of the colour bytes, sr = sigma and ss = radius / 2.
// Decision: the spatial sigma is half the radius (at least 0.5), the colour distance the sum of the
// channel differences (as OpenCV's); the other options are not needed. OpenCV's own bilateral filter
// is not used: its float sums differ between its processor-specific paths.
int32_t BilateralFilterImage(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride,
                             int32_t bytesPerPixel, uint8_t* dst, int32_t dstStride, int32_t radius, int32_t,
                             double sigma, int32_t)
{
    if (!ValidPair(src, width, height, bytesPerPixel, srcStride, dst, dstStride) || src == dst)
        return 0;
    const int32_t r = std::clamp(radius, 1, std::min(100, std::max(width, height)));
    const float spatial = std::max(r * 0.5f, 0.5f);
    const float colour = static_cast<float>(std::isfinite(sigma) ? std::clamp(sigma, 0.01, 1e6) : 0.01);
    return BilateralPlanes(src, width, height, srcStride, bytesPerPixel, dst, dstStride, r, spatial, colour) ? 1 : 0;
}

namespace {

// out = inverse(mean of forward(v)) over each window.
template <class Forward>
int32_t MeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bpp, int32_t srcStride,
                   int32_t dstStride, int32_t radius, int32_t channelMask, Forward forward, double (*inverse)(double))
{
    if (!ValidPair(src, width, height, bpp, srcStride, dst, dstStride))
        return 0;
    double table[256];
    for (int32_t v = 0; v < 256; ++v)
        table[v] = forward(v);
    return TableWindowMean(src, width, height, bpp, srcStride, dst, dstStride,
                           std::clamp(radius, 0, std::max(width, height)), channelMask, table, inverse) ? 1 : 0;
}

} // namespace

int32_t ArithmeticMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst,
                             int32_t bytesPerPixel, int32_t srcStride, int32_t dstStride, int32_t radius,
                             int32_t channelMask)
{
    if (!ValidPair(src, width, height, bytesPerPixel, srcStride, dst, dstStride))
        return 0;
    // A running-sum box mean, rounded; edges repeated.
    const int32_t ksize = 2 * std::clamp(radius, 0, std::max(width, height)) + 1;
    return ocv::Masked(src, srcStride, dst, dstStride, width, height, bytesPerPixel, channelMask,
                       [&](const cv::Mat& in, const cv::Mat& out) {
                           cv::blur(in, out, cv::Size(ksize, ksize), cv::Point(-1, -1), cv::BORDER_REPLICATE);
                       });
}

// exp(mean ln(v + 1)) - 1: the +1 keeps black pixels from forcing the window to 0.
int32_t GeometricMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst,
                            int32_t bytesPerPixel, int32_t srcStride, int32_t dstStride, int32_t radius,
                            int32_t channelMask)
{
    return MeanFilter(src, width, height, dst, bytesPerPixel, srcStride, dstStride, radius, channelMask,
                      [](int32_t v) { return std::log(v + 1.0); }, [](double m) { return std::exp(m) - 1.0; });
}

// 1 / mean(1 / (v + 1)) - 1.
int32_t HarmonicMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst,
                           int32_t bytesPerPixel, int32_t srcStride, int32_t dstStride, int32_t radius,
                           int32_t channelMask)
{
    return MeanFilter(src, width, height, dst, bytesPerPixel, srcStride, dstStride, radius, channelMask,
                      [](int32_t v) { return 1.0 / (v + 1.0); }, [](double m) { return 1.0 / m - 1.0; });
}

namespace {

template <int32_t kKind> // 0 maximum, 1 minimum, 2 midpoint
int32_t ExtremeFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bpp,
                      int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask)
{
    if (!ValidPair(src, width, height, bpp, srcStride, dst, dstStride))
        return 0;
    radius = std::clamp(radius, 0, std::max(width, height));
    // Rectangular dilation and erosion; pixels outside the image never win, as with repeated edges.
    const cv::Mat window = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * radius + 1, 2 * radius + 1));
    return ocv::Masked(src, srcStride, dst, dstStride, width, height, bpp, channelMask,
                       [&](const cv::Mat& in, const cv::Mat& out) {
                           if (kKind == 0)
                               cv::dilate(in, out, window);
                           else if (kKind == 1)
                               cv::erode(in, out, window);
                           else {
                               cv::Mat high, low;
                               cv::dilate(in, high, window);
                               cv::erode(in, low, window);
                               const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bpp);
                               for (int32_t y = 0; y < height; ++y) {
                                   const uint8_t* h = high.ptr<uint8_t>(y);
                                   const uint8_t* l = low.ptr<uint8_t>(y);
                                   uint8_t* o = const_cast<uint8_t*>(out.ptr<uint8_t>(y));
                                   for (size_t i = 0; i < rowBytes; ++i)
                                       o[i] = static_cast<uint8_t>((h[i] + l[i] + 1) >> 1);
                               }
                           }
                       });
}

} // namespace

int32_t MaximumFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                      int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask)
{
    return ExtremeFilter<0>(src, width, height, dst, bytesPerPixel, srcStride, dstStride, radius, channelMask);
}
int32_t MinimumFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                      int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask)
{
    return ExtremeFilter<1>(src, width, height, dst, bytesPerPixel, srcStride, dstStride, radius, channelMask);
}
// (max + min + 1) / 2.
int32_t MidpointFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                       int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask)
{
    return ExtremeFilter<2>(src, width, height, dst, bytesPerPixel, srcStride, dstStride, radius, channelMask);
}

// Decision: the "median cut" row is a window median of the given radius.
int32_t MedianFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                     int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask)
{
    if (!ValidPair(src, width, height, bytesPerPixel, srcStride, dst, dstStride))
        return 0;
    const int32_t ksize = 2 * std::clamp(radius, 0, std::max(width, height)) + 1;
    return ocv::Masked(src, srcStride, dst, dstStride, width, height, bytesPerPixel, channelMask,
                       [&](const cv::Mat& in, const cv::Mat& out) { cv::medianBlur(in, out, ksize); });
}

int32_t DespeckleImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                       int32_t channelMask)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    return ocv::Masked(pixels, stride, pixels, stride, width, height, bytesPerPixel, channelMask,
                       [](const cv::Mat& in, const cv::Mat& out) { cv::medianBlur(in, out, 3); });
}

// Decision: mode 1 doubles the even rows; every other mode interpolates (the last odd row of an even
// height, which has no row below, copies the row above).
int32_t Deinterlace(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    int32_t mode)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    for (int32_t y = 1; y < height; y += 2) {
        uint8_t* row = RowOf(pixels, stride, y);
        const uint8_t* above = RowOf(pixels, stride, y - 1);
        if (mode == 1 || y + 1 >= height) {
            std::memcpy(row, above, rowBytes);
            continue;
        }
        const uint8_t* below = RowOf(pixels, stride, y + 1);
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>((above[i] + below[i] + 1) / 2);
    }
    return 1;
}

// Every byte of a cell becomes the rounded mean of the cell (cells at the right and bottom edges are
// as large as fits).
int32_t MosaicImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    int32_t cell)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    const int32_t n = std::max(cell, 1);
    for (int32_t top = 0; top < height; top += n)
        for (int32_t left = 0; left < width; left += n) {
            const int32_t bottom = std::min(top + n, height), right = std::min(left + n, width);
            const int64_t count = static_cast<int64_t>(bottom - top) * (right - left);
            int64_t sum[4] = {};
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = left; x < right; ++x)
                    for (int32_t c = 0; c < bytesPerPixel; ++c)
                        sum[c] += RowOf(pixels, stride, y)[x * bytesPerPixel + c];
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = left; x < right; ++x)
                    for (int32_t c = 0; c < bytesPerPixel; ++c)
                        RowOf(pixels, stride, y)[x * bytesPerPixel + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    return 1;
}

int32_t SharpenFourNeighbours(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                              int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t amount,
                              int32_t channelMask)
{
    if (!ValidPair(src, width, height, bytesPerPixel, srcStride, dst, dstStride) || src == dst)
        return 0;
    return CrossSharpen(src, width, height, bytesPerPixel, srcStride, dst, dstStride, std::clamp(amount, 0, 100),
                        channelMask);
}

int32_t SharpenAgainstBoxMean(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst,
                              int32_t bytesPerPixel, int32_t srcStride, int32_t dstStride, int32_t radius,
                              float amount, int32_t channelMask)
{
    if (!ValidPair(src, width, height, bytesPerPixel, srcStride, dst, dstStride))
        return 0;
    Buffer<float> mean;
    if (!BoxMean(mean, src, width, height, bytesPerPixel, srcStride, std::clamp(radius, 1, std::max(width, height))))
        return 0;
    WriteMasked(src, width, height, bytesPerPixel, srcStride, dst, dstStride, channelMask, [&](int32_t x, int32_t y, int32_t c) {
        const double v = RowOf(src, srcStride, y)[x * bytesPerPixel + c];
        return ToByte(v + (v - mean.data[(static_cast<size_t>(y) * width + x) * bytesPerPixel + c]) * amount);
    });
    return 1;
}

int32_t UnsharpMaskImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                         int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t strength,
                         double thresholdFraction, double radius, int32_t channelMask)
{
    if (!ValidPair(src, width, height, bytesPerPixel, srcStride, dst, dstStride))
        return 0;
    // Decision: see the declaration; strength in percent, threshold in tenths of the level range.
    const int32_t percent = std::clamp(strength, 0, 255);
    // |d| >= fraction x 25.5 for whole d is |d| >= the rounded-up bound.
    const int32_t threshold = std::isfinite(thresholdFraction)
                                  ? static_cast<int32_t>(std::ceil(std::clamp(thresholdFraction, 0.0, 1.0) * 25.5))
                                  : 0;
    const double sigma = std::isfinite(radius) ? std::clamp(radius, 0.0, 200.0) : 0.0;
    const int32_t bpp = bytesPerPixel;
    return ocv::Masked(src, srcStride, dst, dstStride, width, height, bpp, channelMask,
                       [&](const cv::Mat& in, const cv::Mat& out) {
                           cv::Mat blurred;
                           // Decision: the mask's blur reaches 2.5 sigma (the tail beyond adds nothing visible
                           // to a sharpening mask).
                           const int32_t ksize = 2 * static_cast<int32_t>(std::ceil(2.5 * sigma)) + 1;
                           if (sigma > 0)
                               cv::GaussianBlur(in, blurred, cv::Size(ksize, ksize), sigma, sigma, cv::BORDER_REPLICATE);
                           else
                               blurred = in;
                           const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bpp);
                           for (int32_t y = 0; y < height; ++y)
                               UnsharpCombine(in.ptr<uint8_t>(y), blurred.ptr<uint8_t>(y),
                                              const_cast<uint8_t*>(out.ptr<uint8_t>(y)), rowBytes, percent, threshold);
                       });
}

int32_t DustAndScratches(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst,
                         int32_t bytesPerPixel, int32_t srcStride, int32_t dstStride, int32_t radius,
                         int32_t threshold, float amount, int32_t channelMask)
{
    if (!ValidPair(src, width, height, bytesPerPixel, srcStride, dst, dstStride) || src == dst)
        return 0;
    Buffer<uint8_t> median;
    if (!WindowMedian(median, src, width, height, bytesPerPixel, srcStride, std::clamp(radius, 1, std::max(width, height))))
        return 0;
    const double mix = std::clamp(static_cast<double>(amount), 0.0, 1.0);
    WriteMasked(src, width, height, bytesPerPixel, srcStride, dst, dstStride, channelMask, [&](int32_t x, int32_t y, int32_t c) {
        const int32_t v = RowOf(src, srcStride, y)[x * bytesPerPixel + c];
        const int32_t m = median.data[(static_cast<size_t>(y) * width + x) * bytesPerPixel + c];
        return std::abs(v - m) > threshold ? ToByte(v + (m - v) * mix) : static_cast<uint8_t>(v);
    });
    return 1;
}

// Decision: a 4-byte destination gets alpha 255 (the planes give colour only).
int32_t CombineImageChannels(const uint8_t* plane0, const uint8_t* plane1, const uint8_t* plane2,
                             int32_t width, int32_t height, int32_t channels, int32_t planeStride,
                             uint8_t* dst, int32_t dstStride)
{
    const uint8_t* planes[3] = {plane0, plane1, plane2};
    if (channels < 3 || channels > 4 || !Valid(dst, width, height, channels, dstStride) ||
        !Valid(plane0, width, height, 1, planeStride) || !plane1 || !plane2)
        return 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = RowOf(dst, dstStride, y);
        for (int32_t x = 0; x < width; ++x, out += channels) {
            for (int32_t c = 0; c < 3; ++c)
                out[c] = RowOf(planes[c], planeStride, y)[x];
            if (channels == 4)
                out[3] = 255;
        }
    }
    return 1;
}

// Sobel slopes gx, gy of the plane (each -1020 .. 1020) give the normal N = (-gx k, -gy k, 1) with
// k = depth / 1020; the light is L = (cos az cos el, sin az cos el, sin el). shade = max(0, N.L / |N|),
// dst = src x shade (colour bytes, rounded).
int32_t EmbossRGB(const uint8_t* plane, int32_t width, int32_t height, int32_t planeStride, double azimuth,
                  double elevation, int32_t depth, const uint8_t* src, int32_t srcStride, uint8_t* dst,
                  int32_t dstStride)
{
    if (!Valid(plane, width, height, 1, planeStride) || !Valid(src, width, height, 3, srcStride) ||
        !Valid(dst, width, height, 3, dstStride))
        return 0;
    const double lx = std::cos(azimuth) * std::cos(elevation), ly = std::sin(azimuth) * std::cos(elevation);
    const double lz = std::sin(elevation), k = depth / 1020.0;
    const auto g = [&](int32_t x, int32_t y) {
        return static_cast<int32_t>(RowOf(plane, planeStride, Clamp(y, height))[Clamp(x, width)]);
    };
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = RowOf(src, srcStride, y);
        uint8_t* out = RowOf(dst, dstStride, y);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t gx = g(x + 1, y - 1) + 2 * g(x + 1, y) + g(x + 1, y + 1) - g(x - 1, y - 1) - 2 * g(x - 1, y) - g(x - 1, y + 1);
            const int32_t gy = g(x - 1, y + 1) + 2 * g(x, y + 1) + g(x + 1, y + 1) - g(x - 1, y - 1) - 2 * g(x, y - 1) - g(x + 1, y - 1);
            const double nx = -gx * k, ny = -gy * k;
            const double shade = std::max(0.0, (nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1.0));
            for (int32_t c = 0; c < 3; ++c)
                out[x * 3 + c] = ToByte(in[x * 3 + c] * shade);
        }
    }
    return 1;
}

// Gaussian smoothing (sigma), Sobel magnitude, thinning to the local maxima across the gradient, then
// hysteresis: pixels above high = max magnitude x max(high, 0.01) start edges, which grow through
// 8-neighbours above low = high x lowRatio.
int32_t CannyEdgeDetector(const uint8_t* plane, int32_t width, int32_t height, uint8_t* out, float sigma,
                          float lowRatio, float high)
{
    if (!Valid(plane, width, height, 1, width) || !out)
        return 0;
    const size_t n = static_cast<size_t>(width) * height;
    Buffer<float> smooth, magnitude;
    Buffer<uint8_t> direction;
    if (!GaussianPlane(smooth, plane, width, height, 1, sigma) || !magnitude.Allocate(n) || !direction.Allocate(n))
        return 0;
    const auto s = [&](int32_t x, int32_t y) { return smooth.data[static_cast<size_t>(Clamp(y, height)) * width + Clamp(x, width)]; };
    float largest = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const float gx = s(x + 1, y - 1) + 2 * s(x + 1, y) + s(x + 1, y + 1) - s(x - 1, y - 1) - 2 * s(x - 1, y) - s(x - 1, y + 1);
            const float gy = s(x - 1, y + 1) + 2 * s(x, y + 1) + s(x + 1, y + 1) - s(x - 1, y - 1) - 2 * s(x, y - 1) - s(x + 1, y - 1);
            const size_t i = static_cast<size_t>(y) * width + x;
            magnitude.data[i] = std::sqrt(gx * gx + gy * gy);
            largest = std::max(largest, magnitude.data[i]);
            // Direction quantised to 0 (horizontal gradient), 1 (45), 2 (vertical), 3 (135 degrees).
            const double angle = std::atan2(gy, gx) * (180.0 / M_PI);
            const double folded = angle < 0 ? angle + 180.0 : angle;
            direction.data[i] = static_cast<uint8_t>(static_cast<int32_t>((folded + 22.5) / 45.0) % 4);
        }
    const double highLevel = largest * std::max(static_cast<double>(high), 0.01);
    const double lowLevel = highLevel * std::clamp(static_cast<double>(lowRatio), 0.0, 1.0);
    static constexpr int32_t kStep[4][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    const auto m = [&](int32_t x, int32_t y) {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : magnitude.data[static_cast<size_t>(y) * width + x];
    };
    std::memset(out, 0, n);
    std::vector<int32_t> stack;
    Buffer<uint8_t> thin;
    if (!thin.Allocate(n))
        return 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            const int32_t* d = kStep[direction.data[i]];
            const float v = magnitude.data[i];
            thin.data[i] = v > 0 && v >= m(x + d[0], y + d[1]) && v >= m(x - d[0], y - d[1]) && v >= lowLevel;
            if (thin.data[i] && v >= highLevel)
                stack.push_back(static_cast<int32_t>(i));
        }
    for (int32_t i : stack)
        out[i] = 255;
    while (!stack.empty()) {
        const int32_t i = stack.back();
        stack.pop_back();
        const int32_t x = i % width, y = i / width;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                const size_t j = static_cast<size_t>(ny) * width + nx;
                if (thin.data[j] && !out[j]) {
                    out[j] = 255;
                    stack.push_back(static_cast<int32_t>(j));
                }
            }
    }
    return 1;
}

// Rings about the centre: out = 127.5 + 127.5 sin(2 pi (r / period + strength / 100 x g / 255)),
// r the distance from the centre and g the grey value; binary thresholds at 128.
int32_t Fingerprint(const uint8_t* plane, int32_t width, int32_t height, int32_t stride, uint8_t* out,
                    int32_t outStride, double strength, int32_t period, int32_t binary)
{
    if (!Valid(plane, width, height, 1, stride) || !Valid(out, width, height, 1, outStride))
        return 0;
    const double p = std::max(period, 2), cx = (width - 1) * 0.5, cy = (height - 1) * 0.5;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const double r = std::hypot(x - cx, y - cy);
            const double g = RowOf(plane, stride, y)[x];
            const double v = 127.5 + 127.5 * std::sin(2 * M_PI * (r / p + strength * 0.01 * g / 255.0));
            RowOf(out, outStride, y)[x] = binary ? (v >= 128 ? 255 : 0) : ToByte(v);
        }
    return 1;
}

} // namespace tav::imageops
