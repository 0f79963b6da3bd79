#include "io/spline_points.h"

#include "bindings/imaging_library.h"

namespace tav::io {

double splineX[kSplinePoints] = {}, splineY[kSplinePoints] = {}, splineZ[kSplinePoints] = {};
int32_t splinePointCount = 0;

int32_t CalcSpline3(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) noexcept
{
    // Coordinates are taken as unsigned 32-bit values: -1 becomes 4294967295.
    const double cx[3] = {static_cast<double>(static_cast<uint32_t>(x1)), static_cast<double>(static_cast<uint32_t>(x2)),
                          static_cast<double>(static_cast<uint32_t>(x3))};
    const double cy[3] = {static_cast<double>(static_cast<uint32_t>(y1)), static_cast<double>(static_cast<uint32_t>(y2)),
                          static_cast<double>(static_cast<uint32_t>(y3))};
    const double cz[3] = {0.0, 0.0, 0.0};
    const int32_t result = bindings::ISE40_Get3DSplinePoints(kSplinePoints, 3, 50, cx, cy, cz, splineX, splineY, splineZ);
    splinePointCount = kSplinePoints;
    return result;
}

namespace {
int32_t ReadPoint(const double* table, int32_t index) noexcept
{
    if (splinePointCount <= 0)
        return 0;
    // Decision: a negative index reads the first point, as one past the end reads the last.
    if (index < 0)
        index = 0;
    if (index >= splinePointCount)
        index = splinePointCount - 1;
    // The int32 result keeps the low 32 bits of the truncated value (large unsigned inputs wrap).
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(table[index])));
}
} // namespace

int32_t SplinePointX(int32_t index) noexcept { return ReadPoint(splineX, index); }
int32_t SplinePointY(int32_t index) noexcept { return ReadPoint(splineY, index); }

} // namespace tav::io
