/*
 * Exercises the spline exports, which share one process-wide curve: a calculate call fills the
 * point buffer and the getters then read it by index. That state outlives a test, so the check of
 * an empty buffer has to run before any curve is calculated.
 */
#include <gtest/gtest.h>

#include "io/spline_points.h"
#include "tavwork.h"

namespace {

TEST(SplinePoints, NothingToReadBeforeTheFirstCurve)
{
    EXPECT_EQ(TAV_GetSplinePointCount(), 0);
    EXPECT_EQ(TAV_GetSplinePointX(0), 0);
    EXPECT_EQ(TAV_GetSplinePointY(500), 0);
}

TEST(SplinePoints, CurvePassesThroughControlPointsAndClampsIndex)
{
    EXPECT_EQ(TAV_CalcSpline3(10, 20, 60, 100, 110, 20, 0), 1);
    EXPECT_EQ(TAV_GetSplinePointCount(), 100);
    EXPECT_EQ(TAV_GetSplinePointX(0), 10);
    EXPECT_EQ(TAV_GetSplinePointY(0), 20);
    EXPECT_EQ(TAV_GetSplinePointX(99), 110);
    EXPECT_EQ(TAV_GetSplinePointY(99), 20);
    EXPECT_EQ(TAV_GetSplinePointX(100), TAV_GetSplinePointX(99));
    EXPECT_EQ(TAV_GetSplinePointX(-3), TAV_GetSplinePointX(0));
    // Monotone in x along this curve, highest y near the middle control point.
    for (int32_t i = 1; i < 100; ++i)
        EXPECT_GE(TAV_GetSplinePointX(i), TAV_GetSplinePointX(i - 1)) << i;
    EXPECT_GE(TAV_GetSplinePointY(50), 99);
}

TEST(SplinePoints, NegativeCoordinatesAreUnsigned)
{
    // The three control points share x = -1, which wraps to 2^32 - 1, so samples 0 and 57 both
    // hold 4294967295.
    TAV_CalcSpline3(-1, 0, -1, 0, -1, 0, 0);
    EXPECT_DOUBLE_EQ(tav::io::splineX[0], 4294967295.0);
    EXPECT_DOUBLE_EQ(tav::io::splineX[57], 4294967295.0);
}

} // namespace
