/*
 * Checks the arguments, limits the amount and hands ocv::Masked a callback that blurs with OpenCV
 * and then, below 100, mixes the source back in; an amount of 0 passes an empty channel mask.
 */
#include "imageops/blur.h"

#include <cstddef>

#include <opencv2/imgproc.hpp>

#include "engine/buffer.h"
#include "imageops/opencv_bridge.h"

namespace tav::imageops {

int32_t BlurImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                  uint8_t* dst, int32_t dstStride, int32_t amount, int32_t channelMask)
{
    if (!src || !dst || width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4)
        return 0;
    const int64_t rowBytes = static_cast<int64_t>(width) * bytesPerPixel;
    if (srcStride < rowBytes || dstStride < rowBytes)
        return 0;
    const int32_t mix = amount < 0 ? 0 : amount > 100 ? 100 : amount;
    // OpenCV's 8-bit Gaussian with a 5-tap aperture and no deviation is this binomial kernel in exact
    // fixed point: horizontal sums over 16, vertical over 16, rounded once to the byte.
    return ocv::Masked(src, srcStride, dst, dstStride, width, height, bytesPerPixel, mix > 0 ? channelMask : 0,
                       [&](const cv::Mat& in, const cv::Mat& out) {
                           cv::GaussianBlur(in, out, cv::Size(5, 5), 0, 0, cv::BORDER_REPLICATE);
                           if (mix == 100)
                               return;
                           // The mix reads in after the blur has filled out, so it relies on the
                           // two not sharing pixels.
                           for (int32_t y = 0; y < height; ++y) {
                               const uint8_t* original = in.ptr<uint8_t>(y);
                               uint8_t* blurred = const_cast<uint8_t*>(out.ptr<uint8_t>(y));
                               // The product comes before the division, which truncates towards
                               // zero: source 10, blurred 15 and mix 50 give 10 + 250 / 100 = 12.
                               // The result stays between the two bytes, so the cast loses
                               // nothing.
                               for (int64_t i = 0; i < rowBytes; ++i)
                                   blurred[i] = static_cast<uint8_t>(original[i] + (blurred[i] - original[i]) * mix / 100);
                           }
                       });
}

} // namespace tav::imageops
