/*
 * Resizes pictures and turns them in quarter steps through OpenCV. OpenCvResize first offers the
 * job to ResizeByTwo and goes on to cv::resize when that declines. Both calls wrap the buffers
 * inside Guard, so a null pointer, a short stride or an OpenCV exception ends as 0.
 */
#include "imageops/opencv_resize.h"

#include <opencv2/imgproc.hpp>

#include "imageops/opencv_bridge.h"
#include "imageops/resize_by_two.h"

namespace tav::imageops {

int32_t OpenCvResize(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                     int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel,
                     OpenCvResizeKind kind)
{
    // Indexed by OpenCvResizeKind, so the order must follow that enum.
    static constexpr int kInterpolation[] = {cv::INTER_NEAREST_EXACT, cv::INTER_LINEAR, cv::INTER_CUBIC,
                                             cv::INTER_AREA};
    if (bytesPerPixel < 1 || bytesPerPixel > 4)
        return 0;
    // Halving and doubling: the same bytes without OpenCV's general passes.
    if (src && dst && !ocv::Overlap(src, srcStride, srcHeight, dst, dstStride, dstHeight) &&
        int64_t{srcStride} >= int64_t{srcWidth} * bytesPerPixel && int64_t{dstStride} >= int64_t{dstWidth} * bytesPerPixel &&
        srcWidth > 0 && srcHeight > 0 &&
        ResizeByTwo(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel, kind))
        return 1;
    return ocv::Guard([&] {
        cv::Mat in = ocv::Wrap(src, srcWidth, srcHeight, bytesPerPixel, srcStride);
        const cv::Mat out = ocv::Wrap(dst, dstWidth, dstHeight, bytesPerPixel, dstStride);
        // Writing to a shared buffer would change source pixels that are still to be read, so the
        // source gets its own memory first.
        if (ocv::Overlap(src, srcStride, srcHeight, dst, dstStride, dstHeight))
            in = in.clone();
        // Equal sizes are copied whatever the kind, so no filter can alter the bytes.
        if (srcWidth == dstWidth && srcHeight == dstHeight)
            in.copyTo(out);
        else
            cv::resize(in, out, out.size(), 0, 0, kInterpolation[kind]);
    }) ? 1 : 0;
}

int32_t OpenCvQuarterTurn(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t code)
{
    static constexpr int kRotation[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
    if (code < 0 || code > 2)
        return 0;
    const bool half = code == 1;
    // A left or right turn swaps the sides: 640 x 480 needs a destination of 480 x 640, while a
    // half turn keeps 640 x 480.
    const int32_t outWidth = half ? width : height, outHeight = half ? height : width;
    return ocv::Guard([&] {
        cv::Mat in = ocv::Wrap(src, width, height, bytesPerPixel, srcStride);
        const cv::Mat out = ocv::Wrap(dst, outWidth, outHeight, bytesPerPixel, dstStride);
        if (ocv::Overlap(src, srcStride, height, dst, dstStride, outHeight))
            in = in.clone();
        cv::rotate(in, out, kRotation[code]);
    }) ? 1 : 0;
}

} // namespace tav::imageops
