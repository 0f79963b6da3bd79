// Spline points.
#include "exports/guard.h"
#include "io/spline_points.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Computes a spline from three points under Guarded and lets callers read points back by index.
// Count and coordinates come from shared io state, so read them before another calculation changes
// it.
int32_t TAV_CalcSpline3(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t)
{
    return Guarded("CalcSpline3", [&] { return io::CalcSpline3(x1, y1, x2, y2, x3, y3); });
}
int32_t TAV_GetSplinePointCount(void) { return io::splinePointCount; }
int32_t TAV_GetSplinePointX(int32_t index) { return io::SplinePointX(index); }
int32_t TAV_GetSplinePointY(int32_t index) { return io::SplinePointY(index); }

} // extern "C"
