#include "imageops/region_fill.h"

#include <cstddef>

#include <opencv2/imgproc.hpp>

#include "imageops/opencv_bridge.h"

namespace tav::bindings {

namespace {

// 1 where the pixel is within tol of ref over the selected bytes, else 0. Unselected bytes weigh 0.
template <int32_t kBpp>
void MatchRow(const uint8_t* p, int32_t width, const int32_t (&ref)[3], const int32_t (&weight)[3], int32_t tol,
              uint8_t* out) noexcept
{
    for (int32_t x = 0; x < width; ++x, p += kBpp) {
        const int32_t d0 = p[0] - ref[0], d1 = p[1] - ref[1], d2 = p[2] - ref[2];
        out[x] = static_cast<uint8_t>(weight[0] * d0 * d0 + weight[1] * d1 * d1 + weight[2] * d2 * d2 <= tol);
    }
}

} // namespace

bool ConnectedMatches(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      uint8_t* map, int32_t mapPitch, int32_t x, int32_t y, uint32_t channels, int32_t tol) noexcept
{
    const uint8_t* seed = pixels + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * bytesPerPixel;
    const int32_t ref[3] = {seed[0], seed[1], seed[2]};
    const int32_t weight[3] = {int32_t(channels & 1), int32_t(channels >> 1 & 1), int32_t(channels >> 2 & 1)};
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* p = pixels + static_cast<ptrdiff_t>(row) * stride;
        uint8_t* out = map + static_cast<ptrdiff_t>(row) * mapPitch;
        if (bytesPerPixel == 4)
            MatchRow<4>(p, width, ref, weight, tol, out);
        else
            MatchRow<3>(p, width, ref, weight, tol, out);
    }
    // The seed belongs to its region whatever tol says.
    map[static_cast<ptrdiff_t>(y) * mapPitch + x] = 1;
    // Flood the 1s around the seed with 2, then keep exactly the 2s as 1.
    return ocv::Guard([&] {
        const cv::Mat marks = ocv::Wrap(map, width, height, 1, mapPitch);
        cv::Rect box;
        cv::floodFill(marks, cv::Point(x, y), cv::Scalar(2), &box, cv::Scalar(0), cv::Scalar(0), 4);
        for (int32_t row = 0; row < height; ++row) {
            uint8_t* out = map + static_cast<ptrdiff_t>(row) * mapPitch;
            for (int32_t i = 0; i < width; ++i)
                out[i] = static_cast<uint8_t>(out[i] >> 1);
        }
    });
}

} // namespace tav::bindings
