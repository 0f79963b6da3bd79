// Imaging-library layer: points along a curve through control points.
#pragma once

#include <cstdint>

namespace tav::imageops {

// Fills the first `count` entries of outX/outY/outZ with points along an interpolating curve through the
// `controlCount` control points, in order from the first to the last. `detail` is the caller's option
// (unused). Returns 1 on success, 0 for bad arguments.
int32_t Get3DSplinePoints(int32_t count, int32_t controlCount, int32_t detail, const double* x,
                          const double* y, const double* z, double* outX, double* outY, double* outZ);

} // namespace tav::imageops
