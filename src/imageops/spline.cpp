#include "imageops/spline.h"

namespace tav::imageops {

namespace {

// The quadratic through the three control points at parameters 0, 1/2 and 1, in Newton form about
// the first point: with u = 2t, p0 + u (p1 - p0) + u (u - 1) / 2 (p2 - 2 p1 + p0). The differences of
// integer coordinates are exact, so a coordinate shared by the three points (or points evenly spaced
// on a line) comes out exact rather than a rounding below it, and u = 0 and 2 give p0 and p2 exactly.
double Quadratic3(double p0, double p1, double p2, double t) noexcept
{
    const double u = 2.0 * t;
    return p0 + u * (p1 - p0) + u * (u - 1.0) / 2.0 * (p2 - 2.0 * p1 + p0);
}

// Catmull-Rom segment between p1 and p2 (uniform), used for more than three control points.
double CatmullRom(double p0, double p1, double p2, double p3, double t) noexcept
{
    return 0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
                  (3.0 * p1 - p0 - 3.0 * p2 + p3) * t * t * t);
}

double Sample(const double* p, int32_t n, double t) noexcept
{
    if (n == 1)
        return p[0];
    if (n == 2)
        return p[0] + (p[1] - p[0]) * t;
    if (n == 3)
        return Quadratic3(p[0], p[1], p[2], t);
    const double position = t * (n - 1);
    int32_t segment = static_cast<int32_t>(position);
    if (segment >= n - 1)
        segment = n - 2;
    const double local = position - segment;
    const double before = segment > 0 ? p[segment - 1] : 2.0 * p[0] - p[1];
    const double after = segment + 2 < n ? p[segment + 2] : 2.0 * p[n - 1] - p[n - 2];
    return CatmullRom(before, p[segment], p[segment + 1], after, local);
}

} // namespace

int32_t Get3DSplinePoints(int32_t count, int32_t controlCount, int32_t, const double* x, const double* y,
                          const double* z, double* outX, double* outY, double* outZ)
{
    if (count < 1 || controlCount < 1 || !x || !y || !z || !outX || !outY || !outZ)
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        const double t = count == 1 ? 0.0 : static_cast<double>(i) / (count - 1);
        outX[i] = Sample(x, controlCount, t);
        outY[i] = Sample(y, controlCount, t);
        outZ[i] = Sample(z, controlCount, t);
    }
    return 1;
}

} // namespace tav::imageops
