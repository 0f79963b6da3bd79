/*
 * Checks the colour conversions between RGB bytes and HSV, HSL, XYZ, Lab and CMYK, first on worked
 * examples and then in bulk. Small wrappers turn the output parameters of the conversions to RGB
 * into one value, which a shared assertion compares channel by channel. The bulk tests send a grid
 * of colours out and back through three models and compare the hue function with a plain branching
 * version over the whole RGB cube. Many expected values depend on truncation to bytes, so a change
 * to rounding or to the order of the arithmetic shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imaging/colour.h"

namespace {

using namespace tav::imaging;

struct Rgb { int32_t r, g, b; };

// Returns an assertion result instead of a bool so that a failure prints both colours.
testing::AssertionResult SameBytes(Rgb got, Rgb want)
{
    if (got.r == want.r && got.g == want.g && got.b == want.b)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r
                                       << ", " << want.g << ", " << want.b << ")";
}

Rgb FromHSV(double h, double s, double v) { Rgb c{}; HSVToRGB(h, s, v, c.r, c.g, c.b); return c; }
Rgb FromHSL(double h, double s, double l) { Rgb c{}; HSLToRGB(h, s, l, c.r, c.g, c.b); return c; }
Rgb FromLab(double l, double a, double b) { Rgb c{}; LabToRGB(l, a, b, c.r, c.g, c.b); return c; }
Rgb FromCMYK(double c, double m, double y, double k) { Rgb o{}; CMYKToRGB(c, m, y, k, o.r, o.g, o.b); return o; }

TEST(ColourModels, HSVExamples)
{
    double h, s, v;
    RGBToHSV(128, 128, 128, h, s, v);
    // A grey has no hue and is reported as -1. With saturation 0 the way back must ignore that hue
    // and return the same grey.
    EXPECT_EQ(h, -1);
    EXPECT_EQ(s, 0);
    EXPECT_DOUBLE_EQ(v, 128 / 255.0);
    EXPECT_TRUE(SameBytes(FromHSV(h, s, v), {128, 128, 128}));

    struct Case { Rgb in; double hue; };
    for (const Case& c : {Case{{255, 0, 0}, 0}, Case{{0, 0, 255}, 240}, Case{{255, 0, 255}, 300},
                          Case{{0, 255, 0}, 120}, Case{{255, 255, 0}, 60}, Case{{0, 255, 255}, 180}}) {
        SCOPED_TRACE(testing::Message() << c.in.r << "," << c.in.g << "," << c.in.b);
        RGBToHSV(c.in.r, c.in.g, c.in.b, h, s, v);
        EXPECT_EQ(h, c.hue);
        EXPECT_EQ(s, 1);
        EXPECT_EQ(v, 1);
        // The separate hue function must give the same exact value as the full conversion.
        EXPECT_EQ(HueOfRGB(c.in.r, c.in.g, c.in.b), c.hue);
    }
    // 360 and 0 name the same point of the circle, so a hue of 360 must not fall outside the last
    // sector.
    EXPECT_TRUE(SameBytes(FromHSV(360, 1, 1), FromHSV(0, 1, 1)));
    EXPECT_TRUE(SameBytes(FromHSV(0, 1, 1), {255, 0, 0}));
}

// Hues outside 0..360 wrap into the circle; the -1 of a grey lands on 359.
TEST(ColourModels, HSVHueOutsideTheCircleWraps)
{
    struct Case { double hue, same; };
    // The saturation below is above 0, so the hue does affect the bytes. The large case tests a
    // wrap over many turns: 1e9 leaves 280.
    for (const Case& c : {Case{-1, 359}, Case{420, 60}, Case{-120, 240}, Case{720, 0}, Case{1e9, std::fmod(1e9, 360)}}) {
        SCOPED_TRACE(c.hue);
        EXPECT_TRUE(SameBytes(FromHSV(c.hue, 0.8, 0.9), FromHSV(c.same, 0.8, 0.9)));
    }
}

TEST(ColourModels, HSLExamples)
{
    double h, s, l;
    RGBToHSL(255, 0, 0, h, s, l);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(l, 0.5);
    EXPECT_TRUE(SameBytes(FromHSL(0, 1, 0.5), {255, 0, 0}));
    RGBToHSL(0, 0, 255, h, s, l);
    EXPECT_DOUBLE_EQ(h, 240);
    RGBToHSL(90, 90, 90, h, s, l);
    // HSL reports hue 0 for a grey, unlike the -1 of HSV.
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    // 90 x (1/255) x 255 falls just short of 90 and truncates: the product by 1/255 is part of the result.
    EXPECT_TRUE(SameBytes(FromHSL(123, 0, l), {89, 89, 89}));
}

TEST(ColourModels, LabAndXYZExamples)
{
    // White returns with blue at 254, since the result is truncated and this channel ends just
    // short of 255.
    EXPECT_TRUE(SameBytes(FromLab(100, 0, 0), {255, 255, 254}));
    EXPECT_TRUE(SameBytes(FromLab(0, 0, 0), {0, 0, 0}));
    // Far out of gamut: each channel clamps on its own.
    EXPECT_TRUE(SameBytes(FromLab(50, 300, -300), {0, 0, 255}));
    EXPECT_TRUE(SameBytes(FromLab(50, -300, 300), {0, 158, 0}));

    double x, y, z, l, a, b;
    RGBToXYZ(255, 255, 255, x, y, z);
    // XYZ is on a scale where white has Y = 100, not 1.
    EXPECT_NEAR(x, 95.05, 1e-9);
    EXPECT_NEAR(y, 100, 1e-9);
    EXPECT_NEAR(z, 108.9, 1e-9);
    XYZToLab(x, y, z, l, a, b);
    EXPECT_NEAR(l, 100, 1e-9);
    // White keeps a small positive a. The tolerance of 0.001 is narrow enough that an exact 0
    // would fail.
    EXPECT_NEAR(a, 0.0053, 1e-3);
    RGBToXYZ(0, 0, 0, x, y, z);
    EXPECT_EQ(x + y + z, 0);
    XYZToLab(0, 0, 0, l, a, b);
    EXPECT_NEAR(l, 0, 1e-12); // 116 x 16/116 - 16
}

TEST(ColourModels, CMYK)
{
    double c, m, y, k;
    // Full ink is pure black: k takes everything. The usual division by 1 - k would be 0 / 0 here,
    // so the other three must be set to 0 instead.
    CMYToCMYK(1, 1, 1, c, m, y, k);
    EXPECT_EQ(c + m + y, 0);
    EXPECT_EQ(k, 1);
    // k is the smallest component, 0.25, and the rest is rescaled by 1 - k: (0.75 - 0.25) / 0.75 =
    // 2/3 and (0.5 - 0.25) / 0.75 = 1/3.
    CMYToCMYK(0.75, 0.5, 0.25, c, m, y, k);
    EXPECT_EQ(k, 0.25);
    EXPECT_DOUBLE_EQ(c, 2.0 / 3);
    EXPECT_DOUBLE_EQ(m, 1.0 / 3);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(SameBytes(FromCMYK(0, 0, 0, 0), {255, 255, 255}));
    // Red is 255 x 0.5 x 0.5 = 63.75 and green 255 x 0.5 = 127.5; both are truncated, not rounded.
    EXPECT_TRUE(SameBytes(FromCMYK(0.5, 0, 1, 0.5), {63, 127, 0}));
    // Components outside 0..1 clamp rather than wrap as bytes.
    EXPECT_TRUE(SameBytes(FromCMYK(-1, 2, 0, 0), {255, 0, 255}));
}

// Every model returns each colour of a grid to within the one step that truncation may take off.
TEST(ColourModels, RoundTripOverAGrid)
{
    // A step of 15 hits both ends of the range, as 255 = 17 x 15, and gives 18 values per channel.
    for (int32_t r = 0; r < 256; r += 15)
        for (int32_t g = 0; g < 256; g += 15)
            for (int32_t b = 0; b < 256; b += 15) {
                // These three hold the components of each model in turn, so each way back must run
                // before the next conversion overwrites them.
                double p, q, s;
                Rgb back[3];
                RGBToHSV(r, g, b, p, q, s);
                back[0] = FromHSV(p, q, s);
                RGBToHSL(r, g, b, p, q, s);
                back[1] = FromHSL(p, q, s);
                double x, y, z;
                // Lab is reached through XYZ, so this round trip covers both conversions.
                RGBToXYZ(r, g, b, x, y, z);
                XYZToLab(x, y, z, p, q, s);
                back[2] = FromLab(p, q, s);
                for (int32_t model = 0; model < 3; ++model) {
                    const int32_t d = std::max({std::abs(back[model].r - r), std::abs(back[model].g - g),
                                                std::abs(back[model].b - b)});
                    ASSERT_LE(d, 1) << "model " << model << " at " << r << "," << g << "," << b;
                }
            }
    // A grey or a primary comes back exactly through HSV.
    EXPECT_TRUE(SameBytes(FromHSV(240, 1, 1), {0, 0, 255}));
}

// The hue straight from the rule, branch by branch, as the reference for the branch-free HueOfRGB.
double ReferenceHue(int32_t r, int32_t g, int32_t b)
{
    // Multiplies by the reciprocal rather than dividing by 255. The two can differ in the last
    // bit, and the results are compared bit for bit.
    const double R = r * 0.00392156862745098, G = g * 0.00392156862745098, B = b * 0.00392156862745098;
    const double max = std::max({R, G, B}), min = std::min({R, G, B}), delta = max - min;
    // Greys leave here, before delta is used as a divisor.
    if (delta == 0)
        return -1;
    double h;
    // The order settles ties: red wins over green and green over blue. Yellow takes the red branch
    // with (1 - 0) / 1 = 1, giving 60.
    if (R == max)
        h = (G - B) / delta;
    else if (G == max)
        h = (B - R) / delta + 2;
    else
        h = (R - G) / delta + 4;
    h = h * 60;
    // Only the red branch can go negative. Magenta gives (0 - 1) / 1 = -1, so -60, which becomes
    // 300.
    if (h < 0)
        h += 360;
    return h;
}

// Walks all 16,777,216 colours and stops at the first mismatch, because FAIL returns from the
// test.
TEST(ColourModels, HueMatchesTheRuleBitForBitOverEveryColour)
{
    for (int32_t r = 0; r < 256; ++r)
        for (int32_t g = 0; g < 256; ++g)
            for (int32_t b = 0; b < 256; ++b) {
                const double want = ReferenceHue(r, g, b);
                const double got = HueOfRGB(r, g, b);
                // Comparing bytes is stricter than ==: it also tells -0.0 from 0.0.
                if (std::memcmp(&want, &got, sizeof got) != 0)
                    FAIL() << r << "," << g << "," << b << ": " << got << " want " << want;
            }
}

} // namespace
