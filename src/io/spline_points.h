// Control points and the 100-point table of the host's three-point curves.
#pragma once

#include <cstdint>

namespace tav::io {

inline constexpr int32_t kSplinePoints = 100;
extern double splineX[kSplinePoints], splineY[kSplinePoints], splineZ[kSplinePoints];
extern int32_t splinePointCount;

int32_t CalcSpline3(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) noexcept;
// trunc of the point's coordinate; an index at or past the count reads the last point; 0 before any curve.
int32_t SplinePointX(int32_t index) noexcept;
int32_t SplinePointY(int32_t index) noexcept;

} // namespace tav::io
