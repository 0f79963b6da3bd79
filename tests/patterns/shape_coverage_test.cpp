// Shape coverage rasterised by row spans against the same coverage rule evaluated at every pixel.
#include "bindings/pattern_library.h"
#include "patterns/shape_coverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

namespace {

using tav::bindings::ShapeCoverage;

// Checks the span rasteriser against plain distance formulas worked out at each pixel of a small
// picture. Each case pairs a drawing call with the coverage it should give. Single-part shapes are
// first drawn straight into a picture with an ink and compared with a coverage plane merged
// afterwards; then each case's plane is compared with its formula, drained and checked to be
// empty. Pixels are sampled at whole coordinates, not at half-pixel centres.
constexpr int32_t kW = 97, kH = 71;

// A ramp one pixel wide centred on the radius: full up to r - 0.5, nothing from r + 0.5. With r =
// 12.4, a distance of 12 gives 0.9 and 12.4 gives 0.5.
double Edge(double r, double d) { return std::clamp(r + 0.5 - d, 0.0, 1.0); }

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double len = std::hypot(bx - ax, by - ay);
    // A segment with no length has no direction, and the division below would be by about zero, so
    // the distance to its one point is used.
    if (len < 1e-9)
        return std::hypot(px - ax, py - ay);
    const double ux = (bx - ax) / len, uy = (by - ay) / len;
    // Clamping the projection to the segment is what rounds the capsule's ends. For (0, 0) to (10,
    // 0) and the point (13, 4), t drops from 13 to 10 and the distance is hypot(3, 4) = 5.
    const double t = std::clamp((px - ax) * ux + (py - ay) * uy, 0.0, len);
    return std::hypot(px - ax - t * ux, py - ay - t * uy);
}

// Distance to the outline of the box left .. right x top .. bottom.
double OutlineDistance(double x, double y, double left, double top, double right, double bottom)
{
    // Starts above any distance met here, then keeps the nearest of the four sides. A point inside
    // the box is measured to its sides too, so a frame's middle stays empty: in the first frame
    // (40, 30) is 21.8 from the top edge, far beyond the half width of 4.
    double d = 1e9;
    for (const auto& [ax, ay, bx, by] : {std::array{left, top, right, top}, std::array{right, top, right, bottom},
                                          std::array{right, bottom, left, bottom}, std::array{left, bottom, left, top}})
        d = std::min(d, SegmentDistance(x, y, ax, ay, bx, by));
    return d;
}

TEST(ShapeCoverage, SpansEqualAnEveryPixelEvaluation)
{
    // The draw function is run on three separate shapes, so it must depend only on the shape it is
    // given. The wanted function answers coverage from 0 to 1 for one pixel.
    struct Case {
        const char* name;
        std::function<void(ShapeCoverage&)> draw;
        std::function<double(double, double)> want;
        bool severalParts = false; // merged straight, overlapping parts would merge twice
    };
    // Several shapes reach past the picture, such as the steep capsule from y = -5 to 80, so
    // clipping is covered as well. The box's rule has no left or bottom test because -3 and 90 lie
    // outside the 97 x 71 picture.
    const Case cases[] = {
        {"disc", [](ShapeCoverage& s) { s.Disc(40.3, 30.7, 12.4, false); },
         [](double x, double y) { return Edge(12.4, std::hypot(x - 40.3, y - 30.7)); }},
        {"soft disc", [](ShapeCoverage& s) { s.Disc(90.0, 10.0, 25.0, true); },
         [](double x, double y) {
             // The soft edge is 10 pixels wide and lies inside the radius: full up to 15, gone at
             // 25. At distance 17.5, t is 0.75 and the smooth curve gives 0.84375.
             const double t = std::clamp((25 - std::hypot(x - 90, y - 10)) / 10.0, 0.0, 1.0);
             return t * t * (3 - 2 * t);
         }},
        {"steep capsule", [](ShapeCoverage& s) { s.Capsule(10.2, -5.0, 30.9, 80.0, 3.5); },
         [](double x, double y) { return Edge(3.5, SegmentDistance(x, y, 10.2, -5.0, 30.9, 80.0)); }},
        {"flat capsule", [](ShapeCoverage& s) { s.Capsule(-20.0, 33.3, 120.0, 35.1, 0.5); },
         [](double x, double y) { return Edge(0.5, SegmentDistance(x, y, -20.0, 33.3, 120.0, 35.1)); }},
        {"diagonal capsule", [](ShapeCoverage& s) { s.Capsule(5.5, 60.5, 70.0, 4.0, 6.0); },
         [](double x, double y) { return Edge(6.0, SegmentDistance(x, y, 5.5, 60.5, 70.0, 4.0)); }},
        {"thick upright capsule", [](ShapeCoverage& s) { s.Capsule(30.0, 5.0, 30.0, 60.0, 9.5); },
         [](double x, double y) { return Edge(9.5, SegmentDistance(x, y, 30.0, 5.0, 30.0, 60.0)); }},
        {"thick level capsule", [](ShapeCoverage& s) { s.Capsule(10.0, 35.0, 85.0, 35.0, 12.0); },
         [](double x, double y) { return Edge(12.0, SegmentDistance(x, y, 10.0, 35.0, 85.0, 35.0)); }},
        {"ring", [](ShapeCoverage& s) { s.Ring(50.0, 35.0, 20.0, 26.0); },
         [](double x, double y) {
             const double d = std::hypot(x - 50, y - 35);
             // The smaller of the outer and inner ramps wins. At distance 20 the outer gives 1 and
             // the inner 0.5, so the result is 0.5; at 23 both are full.
             return std::min(Edge(26.0, d), std::clamp(d - 20.0 + 0.5, 0.0, 1.0));
         }},
        {"frame", [](ShapeCoverage& s) { s.Frame(12.5, 8.2, 70.3, 52.0, 4.0); },
         [](double x, double y) { return Edge(4.0, OutlineDistance(x, y, 12.5, 8.2, 70.3, 52.0)); }},
        {"thick frame", [](ShapeCoverage& s) { s.Frame(20.5, 15.5, 60.0, 40.0, 9.0); },
         [](double x, double y) { return Edge(9.0, OutlineDistance(x, y, 20.5, 15.5, 60.0, 40.0)); }},
        // Overlapping parts of one shape keep the largest coverage (the later parts skip what is full).
        {"overlapping parts",
         [](ShapeCoverage& s) {
             s.Capsule(20.0, 30.0, 24.0, 33.0, 14.0);
             s.Capsule(24.0, 33.0, 27.5, 29.0, 14.0);
             s.Disc(33.0, 31.0, 12.0, false);
             s.Capsule(5.0, 31.5, 80.0, 31.0, 2.5);
         },
         [](double x, double y) {
             // Parts combine by maximum, not by sum: two parts at 0.5 leave the pixel at 0.5.
             return std::max({Edge(14.0, SegmentDistance(x, y, 20.0, 30.0, 24.0, 33.0)),
                              Edge(14.0, SegmentDistance(x, y, 24.0, 33.0, 27.5, 29.0)),
                              Edge(12.0, std::hypot(x - 33.0, y - 31.0)),
                              Edge(2.5, SegmentDistance(x, y, 5.0, 31.5, 80.0, 31.0))});
         },
         true},
        {"box", [](ShapeCoverage& s) { s.Box(-3, 60, 10, 90); },
         [](double x, double y) { return x <= 10 && y >= 60 ? 1.0 : 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drawn straight into a picture with an ink (runs for the full pixels), the shape gives the
        // bytes of its plane merged pixel by pixel, for the normal merge and a blend, at full and part
        // opacity.
        for (const int32_t mode : {12, 2}) {
            // Leaves only the mode loop; the check against the formula below still runs for this
            // case.
            if (c.severalParts)
                break;
            for (const float opacity : {1.0f, 0.6f}) {
                std::vector<uint8_t> direct(kW * kH * 4), merged;
                // Varied bytes, alpha included, so that the merge meets many different
                // backgrounds. The copy is taken before anything is drawn, so both pictures start
                // equal.
                for (size_t i = 0; i < direct.size(); ++i)
                    direct[i] = static_cast<uint8_t>(i * 37 % 251);
                merged = direct;
                ShapeCoverage plane, straight;
                ASSERT_TRUE(plane.Begin(kW, kH) && straight.Begin(kW, kH));
                const tav::bindings::Ink ink{direct.data(), mode, {200, 30, 120}, opacity};
                // The shape holds a pointer to the ink, and the ink one to the picture, so both
                // must stay alive and in place while drawing.
                straight.ink = &ink;
                c.draw(straight);
                c.draw(plane);
                // This plane was given no ink, so drawing only gathered coverage and the merge
                // happens here.
                plane.DrainInto(tav::bindings::Ink{merged.data(), mode, {200, 30, 120}, opacity});
                EXPECT_EQ(direct, merged) << "mode " << mode << ", opacity " << opacity;
            }
        }
        ShapeCoverage shape;
        ASSERT_TRUE(shape.Begin(kW, kH));
        c.draw(shape);
        size_t covered = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                // The formula works in double and is narrowed to float like the plane. An
                // assertion failing here ends the whole test, so later cases are not tried.
                const float want = static_cast<float>(c.want(x, y));
                ASSERT_NEAR(shape.cover.data[y * kW + x], want, 1e-6) << x << ", " << y;
                covered += want > 0;
            }
        // Equal counts show that draining neither skips a covered pixel nor visits one twice,
        // provided the two errors do not cancel out.
        size_t drained = 0;
        shape.Drain([&](uint32_t, float k) { drained += k > 0; });
        EXPECT_EQ(drained, covered);
        // Draining must also clear the plane; coverage left behind would leak into the next shape
        // drawn on it.
        EXPECT_TRUE(std::all_of(shape.cover.data, shape.cover.data + kW * kH, [](float k) { return k == 0.0f; }));
    }
}

} // namespace
