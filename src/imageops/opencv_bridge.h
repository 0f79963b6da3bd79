// The imaging layer's use of OpenCV: our working buffers seen as cv::Mat headers (no copies), one
// thread, and the channel-mask and failure conventions of the layer around each call.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

namespace ocv {

// Every call runs on the caller's thread; set once before the first OpenCV call.
void UseCallerThread() noexcept;

// A header over (pixels, width, height, bytes per pixel, row stride in bytes); 1 .. 8 bytes per pixel.
cv::Mat Wrap(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride);

// True when the two images' byte ranges share memory.
bool Overlap(const uint8_t* a, int32_t aStride, int32_t aHeight, const uint8_t* b, int32_t bStride,
             int32_t bHeight) noexcept;

// Outputs are passed to OpenCV as const headers, so it writes into them and never reallocates.
// Runs op (which writes a same-sized image out of in) from src into dst with the layer's channel
// mask: bytes whose bit is clear are copied from src. src may be dst (it is then copied first). Bad
// arguments or an OpenCV fault (which includes a failed allocation) give false and leave dst as it was
// when the fault came before the first write.
template <class Op>
bool Masked(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, int32_t height,
            int32_t bytesPerPixel, int32_t channelMask, Op&& op) noexcept;

// Runs body, turning an OpenCV fault or a failed allocation into false.
template <class Body>
bool Guard(Body&& body) noexcept
{
    try {
        UseCallerThread();
        body();
        return true;
    } catch (...) {
        return false;
    }
}

// Copies in into out keeping the bytes of out whose channel bit is clear in channelMask from keep.
void MergeMasked(const cv::Mat& in, const cv::Mat& keep, const cv::Mat& out, int32_t channelMask);

template <class Op>
bool Masked(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, int32_t height,
            int32_t bytesPerPixel, int32_t channelMask, Op&& op) noexcept
{
    return Guard([&] {
        cv::Mat in = Wrap(src, width, height, bytesPerPixel, srcStride);
        const cv::Mat out = Wrap(dst, width, height, bytesPerPixel, dstStride);
        const int32_t all = (1 << bytesPerPixel) - 1;
        if ((channelMask & all) == 0) {
            in.copyTo(out);
            return;
        }
        if (Overlap(src, srcStride, height, dst, dstStride, height))
            in = in.clone();
        if ((channelMask & all) == all) {
            op(static_cast<const cv::Mat&>(in), out);
            return;
        }
        const cv::Mat result(height, width, in.type());
        op(static_cast<const cv::Mat&>(in), result);
        MergeMasked(result, in, out, channelMask);
    });
}

} // namespace ocv
