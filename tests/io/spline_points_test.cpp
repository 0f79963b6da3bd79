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

TEST(SplinePoints, CollinearPointsKeepTheirSharedCoordinateExactly)
{
    // Three points on y = 20 and three on x = 7: every point keeps the shared value (a rounding just
    // below it would truncate to one less).
    TAV_CalcSpline3(10, 20, 60, 20, 110, 20, 0);
    for (int32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(TAV_GetSplinePointY(i), 20) << i;
        if (i > 0) {
            ASSERT_GT(TAV_GetSplinePointX(i), TAV_GetSplinePointX(i - 1)) << i;
        }
    }
    EXPECT_EQ(TAV_GetSplinePointX(99), 110);
    TAV_CalcSpline3(7, 300, 7, 150, 7, 3, 0);
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_EQ(TAV_GetSplinePointX(i), 7) << i;
    EXPECT_EQ(TAV_GetSplinePointY(0), 300);
    EXPECT_EQ(TAV_GetSplinePointY(99), 3);
    // The ends are exact at the far end of the unsigned range too.
    TAV_CalcSpline3(-2, 5, 3, -1, -7, 11, 0);
    EXPECT_DOUBLE_EQ(tav::io::splineX[99], 4294967289.0);
    EXPECT_EQ(tav::io::splineY[99], 11.0);
    EXPECT_EQ(tav::io::splineY[0], 5.0);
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
