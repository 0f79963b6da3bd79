/*
 * Lends plain pixel buffers to OpenCV as matrix headers and holds the helpers the layer needs
 * around such calls. Wrap rejects bad arguments by throwing through CV_Assert, so it belongs
 * inside Guard, which turns the exception into false.
 */
#include "imageops/opencv_bridge.h"

#include <cstddef>
#include <mutex>

namespace ocv {

void UseCallerThread() noexcept
{
    static std::once_flag once;
    std::call_once(once, [] { cv::setNumThreads(1); });
}

cv::Mat Wrap(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride)
{
    CV_Assert(pixels && width > 0 && height > 0 && bytesPerPixel >= 1 && bytesPerPixel <= 8 &&
              int64_t{stride} >= int64_t{width} * bytesPerPixel);
    // The header owns nothing, so the buffer must outlive it. The const is cast away only because
    // cv::Mat has no constructor for const data.
    return cv::Mat(height, width, CV_8UC(bytesPerPixel), const_cast<uint8_t*>(pixels), static_cast<size_t>(stride));
}

// Row padding counts as part of each range, so two side-by-side regions of one picture are
// reported as overlapping.
bool Overlap(const uint8_t* a, int32_t aStride, int32_t aHeight, const uint8_t* b, int32_t bStride,
             int32_t bHeight) noexcept
{
    const uintptr_t a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
    const uintptr_t aEnd = a0 + static_cast<size_t>(aStride) * static_cast<size_t>(aHeight);
    const uintptr_t bEnd = b0 + static_cast<size_t>(bStride) * static_cast<size_t>(bHeight);
    return a0 < bEnd && b0 < aEnd;
}

void MergeMasked(const cv::Mat& in, const cv::Mat& keep, const cv::Mat& out, int32_t channelMask)
{
    const int32_t bpp = in.channels();
    const size_t rowBytes = static_cast<size_t>(in.cols) * static_cast<size_t>(bpp);
    for (int32_t y = 0; y < in.rows; ++y) {
        const uint8_t* from = in.ptr<uint8_t>(y);
        const uint8_t* kept = keep.ptr<uint8_t>(y);
        uint8_t* to = const_cast<uint8_t*>(out.ptr<uint8_t>(y));
        for (size_t i = 0; i < rowBytes; ++i)
            to[i] = (channelMask >> (i % static_cast<size_t>(bpp)) & 1) ? from[i] : kept[i];
    }
}

} // namespace ocv
