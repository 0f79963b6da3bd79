// Effects that must look like their names: a stipple drawing follows the picture's tones, large blobs
// stay separate blobs, the carpet weaves the picture rather than replacing it, and the unsharp mask's
// strength shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "imageops/effects.h"
#include "patterns/numbered_effects.h"
#include "patterns/pattern_library.h"

namespace {

using namespace tav::bindings;
using Bytes = std::vector<uint8_t>;

// Left half dark, right half light, with a soft ramp in each (bpp bytes per pixel, alpha 255).
Bytes TwoTones(int32_t w, int32_t h, int32_t bpp)
{
    Bytes p(static_cast<size_t>(w) * h * bpp, 255);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 3; ++c)
                p[(static_cast<size_t>(y) * w + x) * bpp + c] = uint8_t(x < w / 2 ? 40 + y % 20 + c * 10 : 215 + y % 20);
    return p;
}

TEST(Looks, StippleDotsFollowTheTones)
{
    constexpr int32_t w = 120, h = 90;
    const Bytes picture = TwoTones(w, h, 3);
    for (int32_t style : {0, 1}) {
        SCOPED_TRACE(style);
        Bytes out(picture.size(), 0);
        ASSERT_NE(ISE3Stipple(picture.data(), w, h, w * 3, out.data(), w * 3, 50, style, 7), 0);
        size_t inkDark = 0, inkLight = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 3];
                const bool ink = p[0] < 128;
                (x < w / 2 ? inkDark : inkLight) += ink;
                if (style == 0) {
                    ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "black ink on white paper";
                }
            }
        EXPECT_GT(inkDark, size_t(w * h / 2) * 35 / 100) << "the dark half is densely dotted";
        EXPECT_LT(inkLight * 10, inkDark) << "the light half nearly blank";
    }
}

int32_t RunVrn(int32_t effect, std::initializer_list<std::pair<int32_t, int32_t>> values, Bytes& image, int32_t w, int32_t h)
{
    if (!VRN_Initialize())
        return 0;
    int32_t ok = VRN_AddEffect(effect, 1);
    for (const auto& v : values)
        VRN_SetEffectValue(0, v.first, v.second);
    ok = ok && VRN_ExecuteScriptOnImage(image.data(), w, h);
    VRN_Finish();
    return ok;
}

TEST(Looks, LargeBlobsStaySeparate)
{
    // The host's count for a 1024 x 768 canvas at the middle slider (78 x 50) and blob size 300.
    constexpr int32_t w = 1024, h = 768;
    Bytes image(static_cast<size_t>(w) * h * 4, 0);
    ASSERT_NE(RunVrn(kVrnBlobs, {{13, 12}, {3, 99}, {4, 3900}, {5, 300}, {14, 0}, {7, 30}, {8, 60}, {9, 200}}, image, w, h), 0);
    size_t painted = 0, solid = 0;
    for (size_t i = 0; i < image.size(); i += 4) {
        painted += image[i + 3] != 0;
        solid += image[i] == 200 && image[i + 1] == 60 && image[i + 2] == 30 && image[i + 3] == 255; // blue, green, red
    }
    EXPECT_LT(painted, size_t(w) * h * 9 / 10) << "the picture is not buried";
    EXPECT_GT(solid, size_t(w) * h / 10) << "large blobs of the colour";
}

TEST(Looks, CarpetWeavesThePicture)
{
    constexpr int32_t w = 80, h = 60;
    Bytes image(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 4; ++c)
                image[(static_cast<size_t>(y) * w + x) * 4 + c] = uint8_t(c == 3 ? 255 : x * 2 + y + c * 10);
    const Bytes before = image;
    ASSERT_NE(RunVrn(kVrnCarpet, {{3, 10}, {4, 10}}, image, w, h), 0);
    size_t moved = 0, far = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        moved += image[i] != before[i];
        far += std::abs(image[i] - before[i]) > 40;
    }
    EXPECT_GT(moved, image.size() / 4) << "a woven texture";
    EXPECT_EQ(far, 0u) << "over the picture, not in its place";
    for (size_t i = 3; i < image.size(); i += 4)
        ASSERT_EQ(image[i], 255) << "an opaque picture stays opaque";
}

TEST(Looks, UnsharpStrengthShows)
{
    // The host's first slider at 400 gives strength trunc(40 x 2.559) = 102.
    constexpr int32_t w = 40, h = 30;
    const Bytes picture = TwoTones(w, h, 3);
    Bytes weak(picture.size()), strong(picture.size());
    ASSERT_NE(IS3UnsharpMaskImage(picture.data(), w, h, 3, w * 3, weak.data(), w * 3, 0, 0.0, 2.0, 7), 0);
    ASSERT_NE(IS3UnsharpMaskImage(picture.data(), w, h, 3, w * 3, strong.data(), w * 3, 102, 0.8, 2.0, 7), 0);
    EXPECT_EQ(weak, picture) << "strength 0 leaves the picture";
    const size_t edge = (10 * w + w / 2 - 1) * 3; // the dark side of the step darkens further
    EXPECT_LT(strong[edge], picture[edge]);
    EXPECT_GT(strong[edge + 3], picture[edge + 3] - 1);
}

} // namespace
