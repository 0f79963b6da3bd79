/*
 * Runs single filters by name on small images and checks the bytes they produce, with no canvas or
 * layer involved. The four sweep filters are compared with a plain pixel-by-pixel reference, and
 * their fast paths with the direct arithmetic. Further tests pin the rules around a filter call:
 * exact names, chaining, missing images and the argument context left behind. The smoothing
 * filters are checked against values worked out by hand, where truncation at a given step decides
 * the last unit. The final test drives the named filters with extreme arguments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/canvas.h"
#include "imaging/filters.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"
#include "test_fixture.h"
#include "imaging/filter_test_support.h"

namespace {

using namespace tav;
using namespace tav::imaging;
using test::Image;

// Runs a filter on a copy of src through the brush-shape variant; returns the destination.
Image RunFilterOn(const Image& src, const char* name, std::initializer_list<int32_t> amounts = {},
          std::initializer_list<int32_t> flags = {}, int32_t i1 = 0, int32_t chain = 0, const Image* chainedDst = nullptr)
{
    // The filter gets its own copy because it may write to its source. The destination starts as
    // zeros unless chainedDst supplies an earlier result, which matters to the filter when chain
    // is 1.
    Image s = src;
    Image d = chainedDst ? *chainedDst : Image(src.width, src.height);
    int32_t a[6] = {}, f[6] = {};
    std::copy(amounts.begin(), amounts.end(), a);
    std::copy(flags.begin(), flags.end(), f);
    ApplyNamedFilterTo(s.px.data(), d.px.data(), src.width, src.height, name, chain, a[0], a[1], a[2], a[3], a[4], a[5],
                       i1, 0, f[0], f[1], f[2], f[3], f[4], f[5], 0, 0, 0);
    return d;
}

// ---- A transcription of the pair rules and the sweep table, pixel by pixel with checked access. ----
struct Ref {
    // Working image of the reference; it is changed in place, so later visits see the results of
    // earlier ones. lum is the integer mean of the three colours and ignores alpha. clampTrunc
    // drops the fraction before it limits the range: 254.9 gives 254 and -0.5 gives 0.
    Image img;
    int lum(int x, int y) const { const uint8_t* p = img.at(x, y); return (p[0] + p[1] + p[2]) / 3; }
    static int clampTrunc(double v) { int t = int(v); return t < 0 ? 0 : t > 255 ? 255 : t; }
};
enum class RefRule { kAntiAlias, kValueBlur, kNoise, kNoiseRGB };

// Visits pairs of neighbours and changes just the second pixel of a pair, so a change can travel
// along the sweep. Four sweeps over horizontal pairs come first, then four over vertical pairs;
// another order gives other bytes. Width and height must be at least 1, as the loops stop on an
// exact match with the end value.
Image ReferenceSweeps(const Image& in, RefRule rule, const double P[6])
{
    Ref r{in};
    const int W = in.width, H = in.height;
    // A row holds start, excluded end and step for x, then the same for y. Leaving out the last
    // column and row in the direction of travel keeps both the next and the diagonal pixel inside
    // the image.
    const int sets[4][6] = {{0, W - 1, 1, 0, H - 1, 1}, {W - 1, 0, -1, H - 1, 0, -1}, {W - 1, 0, -1, 0, H - 1, 1},
                            {0, W - 1, 1, H - 1, 0, -1}};
    for (int kind = 0; kind < 2; ++kind)
        for (const auto& s : sets)
            for (int y = s[3]; y != s[4]; y += s[5])
                for (int x = s[0]; x != s[1]; x += s[2]) {
                    const int nx = kind == 0 ? x + s[2] : x, ny = kind == 0 ? y : y + s[5];
                    // The diagonal pixel lies one step on in both directions, whichever kind of
                    // pair is visited; the anti-alias rule alone reads it.
                    const int dx = x + s[2], dy = y + s[5];
                    uint8_t* c = r.img.at(x, y);
                    uint8_t* n = r.img.at(nx, ny);
                    const int lc = r.lum(x, y), ln = r.lum(nx, ny);
                    // t is the share the next pixel keeps: 1 leaves it alone and 0 replaces it by
                    // the current one. Alpha is blended like the colours.
                    auto blend = [&](double t) {
                        for (int k = 0; k < 4; ++k)
                            n[k] = uint8_t(Ref::clampTrunc((1 - t) * c[k] + t * n[k]));
                    };
                    switch (rule) {
                    // P[2] and P[3] set how large a step counts as an edge: 0.8 gives a limit of
                    // about 51. A darker next pixel is blended with P[0] if the diagonal is at
                    // least as bright as the current one, a brighter next pixel with P[1] if the
                    // diagonal is no brighter. Once the first limit is passed, a failed diagonal
                    // test does not fall through to the second.
                    case RefRule::kAntiAlias:
                        if (lc - ln > (1 - P[2]) * 255) {
                            if (lc - r.lum(dx, dy) <= 0)
                                blend(P[0]);
                        } else if (ln - lc > (1 - P[3]) * 255 && r.lum(dx, dy) - lc <= 0) {
                            blend(P[1]);
                        }
                        break;
                    // Picks the share by direction: P[0] when the current pixel is brighter, P[1]
                    // when it is darker. Equal means are skipped even if the colours differ, and
                    // so is a share of 0 or below.
                    case RefRule::kValueBlur:
                        if (lc != ln) {
                            const double F = lc > ln ? P[0] : P[1];
                            if (F > 0)
                                for (int k = 0; k < 4; ++k)
                                    n[k] = uint8_t(Ref::clampTrunc(F * n[k] + (1 - F) * c[k]));
                        }
                        break;
                    // Smooths small steps and leaves large ones. At P[0] = 0.6 the next pixel
                    // keeps 0.7 of itself; at 1 the two mix half and half. The comparison is
                    // strict, so a limit of 0 lets no pair through.
                    case RefRule::kNoise: {
                        const double w = 1 - P[0] * 0.5;
                        if (std::abs(lc - ln) < P[1] * 255)
                            for (int k = 0; k < 4; ++k)
                                n[k] = uint8_t(Ref::clampTrunc(w * n[k] + (1 - w) * c[k]));
                        break;
                    }
                    // Takes the sliders in pairs, amount then limit, for red, green and blue. Each
                    // channel decides by its own difference, and alpha is left as it is.
                    case RefRule::kNoiseRGB:
                        for (int k = 0; k < 3; ++k) {
                            const double w = 1 - P[2 * k] * 0.5;
                            if (std::abs(c[k] - n[k]) < P[2 * k + 1] * 255)
                                n[k] = uint8_t(Ref::clampTrunc(n[k] * w + c[k] * (1 - w)));
                        }
                        break;
                    }
                }
    return r.img;
}

TEST(FilterSweeps, ValueBlurVisitsTheSweepsInOrder)
{
    // 2 x 2 grey image, F = 0.5 both ways. The eight visits are (current -> next):
    // H1 (0,0)->(1,0), H2 (1,1)->(0,1), H3 (1,0)->(0,0), H4 (0,1)->(1,1),
    // V1 (0,0)->(0,1), V2 (1,1)->(1,0), V3 (1,0)->(1,1), V4 (0,1)->(0,0).
    // 100 0 / 0 0 -> H1: b=50; H3: a=trunc(50+25)=75; V1: c=37; V2: b=25; V3: d=12; V4: a=trunc(37.5+18.5)=56.
    Image img(2, 2);
    img.set(0, 0, 100, 100, 100, 255);
    img.set(1, 0, 0, 0, 0, 255);
    img.set(0, 1, 0, 0, 0, 255);
    img.set(1, 1, 0, 0, 0, 255);
    const Image out = RunFilterOn(img, "Value Blur", {500, 500});
    EXPECT_EQ(out.at(0, 0)[0], 56);
    EXPECT_EQ(out.at(1, 0)[0], 25);
    EXPECT_EQ(out.at(0, 1)[0], 37);
    EXPECT_EQ(out.at(1, 1)[0], 12);
    // Alpha goes through the same blend, but 127.5 + 127.5 is exactly 255, so truncation takes
    // nothing away.
    EXPECT_EQ(out.at(1, 1)[3], 255);
}

TEST(FilterSweeps, MatchTheReferenceOnTransparentImages)
{
    struct Case { const char* name; RefRule rule; int32_t a[6]; };
    // The second Anti Alias row sets both edge limits to 0, so a difference of one already counts;
    // its shares of 1 and 0 then keep the next pixel or replace it whole. In the out-of-range row
    // 1.4 can overshoot the byte range, while -0.2 is skipped by the rule.
    const Case cases[] = {
        {"Anti Alias", RefRule::kAntiAlias, {300, 700, 800, 750, 0, 0}},
        {"Anti Alias", RefRule::kAntiAlias, {1000, 0, 1000, 1000, 0, 0}},
        {"Value Blur", RefRule::kValueBlur, {300, 800, 0, 0, 0, 0}},
        {"Value Blur", RefRule::kValueBlur, {1400, -200, 0, 0, 0, 0}}, // out-of-range blends clamp
        {"Noise Reduction", RefRule::kNoise, {600, 200, 0, 0, 0, 0}},
        {"Noise Reduction RGB", RefRule::kNoiseRGB, {600, 200, 1000, 500, 100, 900}},
    };
    // 9 x 7 runs the direct arithmetic; 256 x 256 runs through the pair tables.
    const int32_t sizes[][2] = {{9, 7}, {256, 256}};
    for (const Case& c : cases)
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << c.name << " a1=" << c.a[0] << " " << size[0] << "x" << size[1]);
            const Image in = test::SoftImage(size[0], size[1], 7);
            double P[6];
            // Sliders are thousandths. A division by 1000 may round the last bit differently from
            // this product, which matters when the images must agree byte for byte.
            for (int k = 0; k < 6; ++k)
                P[k] = c.a[k] * 0.001;
            const Image want = ReferenceSweeps(in, c.rule, P);
            const Image got = RunFilterOn(in, c.name, {c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]});
            EXPECT_TRUE(got.px == want.px);
        }
}

// Random pixels give large steps in both directions and mixed alpha. With 72000 pixels the image
// is larger than the 256 x 256 one that goes through the pair tables.
TEST(FilterSweeps, FastAndDirectPathsAgreeOnNoise)
{
    const Image in = test::RandomImage(300, 240, 3);
    for (const char* name : {"Anti Alias", "Value Blur", "Noise Reduction", "Noise Reduction RGB"}) {
        SCOPED_TRACE(name);
        const Image fast = RunFilterOn(in, name, {400, 600, 900, 850, 300, 700});
        // A global switch: it must be set back to true before the next name and before other tests
        // run.
        filterFastPaths = false;
        const Image direct = RunFilterOn(in, name, {400, 600, 900, 850, 300, 700});
        filterFastPaths = true;
        EXPECT_TRUE(fast.px == direct.px);
    }
}

// A 1 x 9 image does have vertical neighbours, yet it stays as it is: the sweeps leave out the
// last column, so no pair is visited.
TEST(FilterSweeps, ThinImagesPassUnchanged)
{
    for (auto [w, h] : {std::pair{1, 9}, std::pair{9, 1}, std::pair{1, 1}, std::pair{0, 5}, std::pair{5, 0}})
        for (const char* name : {"Anti Alias", "Value Blur", "Noise Reduction", "Noise Reduction RGB"}) {
            SCOPED_TRACE(testing::Message() << name << " " << w << "x" << h);
            const Image in = test::RandomImage(w, h, 11);
            EXPECT_TRUE(RunFilterOn(in, name, {500, 300, 0, 0, 200, 900}).px == in.px);
        }
}

TEST(FilterSweeps, NeutralAmountsChangeNothing)
{
    const Image in = test::RandomImage(12, 10, 5);
    EXPECT_TRUE(RunFilterOn(in, "Noise Reduction", {0, 900}).px == in.px);   // w = 1
    EXPECT_TRUE(RunFilterOn(in, "Noise Reduction", {1000, 0}).px == in.px);  // no step below 0
    EXPECT_TRUE(RunFilterOn(in, "Value Blur", {1000, 1000}).px == in.px);    // F = 1 keeps next
}

// A name that does not match exactly is no error: the destination, zero before the call, ends up
// as a plain copy of the source.
TEST(FilterFrame, MatchesNamesExactly)
{
    const Image in = test::RandomImage(6, 5, 1);
    const Image inverted = [&] {
        Image out = in;
        for (size_t i = 0; i < out.px.size(); i += 4)
            for (int k = 0; k < 3; ++k)
                out.px[i + k] = uint8_t(255 - in.px[i + k]);
        return out;
    }();
    EXPECT_TRUE(RunFilterOn(in, "Invert").px == inverted.px);
    for (const char* name : {"invert", "Invert ", " Invert", "", "INVERT", "Inver", "Noise Reduction RGB "}) {
        SCOPED_TRACE(std::string("'") + name + "'");
        EXPECT_TRUE(RunFilterOn(in, name).px == in.px); // the copy of the source, nothing else
    }
    EXPECT_STREQ(kFilterNames[0], "Anti Alias");
    EXPECT_STREQ(kFilterNames[19], "Mask Detail");
}

TEST(FilterFrame, ChainReadsTheDestination)
{
    Image in(2, 1);
    in.set(0, 0, 30, 60, 90, 200);
    in.set(1, 0, 0, 0, 255, 7);
    // The means are (30 + 60 + 90) / 3 = 60 and 255 / 3 = 85; inverted in the chained run they
    // become 195 and 170.
    Image grey = RunFilterOn(in, "Grayscale");
    EXPECT_EQ(grey.at(0, 0)[0], 60);
    EXPECT_EQ(grey.at(1, 0)[2], 85);
    // Chained: Invert works on the grey result; unchained on the source.
    const Image chained = RunFilterOn(in, "Invert", {}, {}, 0, 1, &grey);
    EXPECT_EQ(chained.at(0, 0)[0], 195);
    EXPECT_EQ(chained.at(0, 0)[2], 195);
    EXPECT_EQ(chained.at(1, 0)[1], 170);
    EXPECT_EQ(chained.at(1, 0)[3], 7);
    // With chain 0 the grey destination passed in is ignored, and the source values show instead:
    // 255 - 30 = 225 and 255 - 90 = 165.
    const Image plain = RunFilterOn(in, "Invert", {}, {}, 0, 0, &grey);
    EXPECT_EQ(plain.at(0, 0)[0], 225);
    EXPECT_EQ(plain.at(0, 0)[2], 165);
}

TEST(FilterFrame, MissingImagesReturnZero)
{
    uint8_t pixels[16] = {};
    EXPECT_EQ(ApplyNamedFilterTo(nullptr, pixels, 2, 2, "Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(ApplyNamedFilterTo(pixels, nullptr, 2, 2, "Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(ApplyNamedFilter("Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0); // no buffers
    // The arguments differ from one another so that a swapped pair would show up in the context,
    // which still holds the values after the call returns. The sixth slider, 6, becomes 0.006.
    EXPECT_EQ(ApplyNamedFilterTo(pixels, pixels + 4, 1, 1, "Invert", 0, 1, 2, 3, 4, 5, 6, 7, 8, 0x101, 2, 3, 4, 5, 6,
                                 255, 0, 51),
              1);
    EXPECT_DOUBLE_EQ(filterContext.P6, 0.006);
    EXPECT_EQ(filterContext.I2, 8);
    EXPECT_EQ(filterContext.F1, 1); // low byte of 0x101
    EXPECT_DOUBLE_EQ(filterContext.C1, 255 * 0.00392156862745098);
}

TEST(SmoothingFilters, AdaptiveBlurTruncatesEachStep)
{
    // Centre 200 among black neighbours: brighter (200 > T = 127.5), w = P2 = 0.5.
    // Colour: s = 100, acc 100, 200, 300, 400 -> 100. Alpha 255: s = 127, acc 254, 508, 762, 1016 -> 254.
    Image in(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            in.set(x, y, 0, 0, 0, 255);
    in.set(1, 1, 200, 200, 200, 255);
    const Image out = RunFilterOn(in, "Adaptive Blur", {500, 500, 0});
    EXPECT_EQ(out.at(1, 1)[0], 100);
    // Without truncation at each step the alpha of 255 would average to 255 again; 254 shows that
    // the fractions are dropped on the way.
    EXPECT_EQ(out.at(1, 1)[3], 254);
    EXPECT_EQ(out.at(0, 0)[3], 255);
}

// These filters compute interior pixels from their neighbours; the outer ring has to arrive in the
// destination as an exact copy, alpha included.
TEST(SmoothingFilters, BordersStayForTheInteriorFilters)
{
    const Image in = test::RandomImage(8, 6, 9);
    for (const char* name : {"Adaptive Blur", "Detail Blur", "Bas Relief"}) {
        SCOPED_TRACE(name);
        const Image out = RunFilterOn(in, name, {0, 700, 300});
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(std::memcmp(out.at(x, 0), in.at(x, 0), 4), 0);
            EXPECT_EQ(std::memcmp(out.at(x, 5), in.at(x, 5), 4), 0);
        }
        for (int y = 0; y < 6; ++y) {
            EXPECT_EQ(std::memcmp(out.at(0, y), in.at(0, y), 4), 0);
            EXPECT_EQ(std::memcmp(out.at(7, y), in.at(7, y), 4), 0);
        }
    }
}

TEST(SmoothingFilters, DetailBlurAveragesOnlyDetail)
{
    // Lone bright centre: v = 90, m = trunc(90 / 9.0) = 10, |v - m| = 80 > 0.2 x 255 -> mean of block.
    Image in(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            in.set(x, y, 0, 0, 0, 128);
    in.set(1, 1, 90, 90, 90, 255);
    Image out = RunFilterOn(in, "Detail Blur", {200});
    EXPECT_EQ(out.at(1, 1)[0], 10);
    EXPECT_EQ(out.at(1, 1)[3], int((8 * 128 + 255) * (1.0 / 9.0))); // 142
    // The limit is now 255, which the difference of 80 does not exceed, so the centre keeps its
    // value.
    out = RunFilterOn(in, "Detail Blur", {1000});
    EXPECT_EQ(out.at(1, 1)[0], 90);
}

TEST(SmoothingFilters, ThresholdKeepsAlpha)
{
    const Image in = test::RandomImage(5, 4, 2);
    // At threshold 0 even a black pixel reaches the limit, so the whole image turns white.
    const Image white = RunFilterOn(in, "Basic Threshold", {0});
    for (size_t i = 0; i < in.px.size(); i += 4) {
        EXPECT_EQ(white.px[i], 255);
        EXPECT_EQ(white.px[i + 3], in.px[i + 3]);
    }
    Image two(2, 1);
    // 383 / 3 is 127 in integers, although the exact mean of 127.67 would pass the limit of 127.5.
    two.set(0, 0, 127, 128, 128, 9); // mean 127 < 127.5
    two.set(1, 0, 128, 128, 128, 9);
    const Image out = RunFilterOn(two, "Basic Threshold", {500});
    EXPECT_EQ(out.at(0, 0)[1], 0);
    EXPECT_EQ(out.at(1, 0)[1], 255);
}

TEST(SmoothingFilters, LineArtCleanerRemovesLoneSpecksAndCommitsToTheSource)
{
    // White 5 x 5 with one dark speck and a dark 2-pixel stroke at the edge. After thresholding at 0.5
    // the speck's 3 x 3 mean is trunc(8 x 255 / 9.0) = 226 and 226 - 127.5 > 0: whitened.
    Image in(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            in.set(x, y, 250, 250, 250, 255);
    in.set(2, 2, 20, 20, 20, 100);
    in.set(0, 0, 10, 10, 10, 255);
    // Calls the filter directly instead of through RunFilterOn, since the source must be inspected
    // afterwards: there the speck is still black, while the destination has it whitened.
    Image s = in;
    Image d(5, 5);
    ApplyNamedFilterTo(s.px.data(), d.px.data(), 5, 5, "Line Art Cleaner", 0, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 0, 0, 0, 0);
    EXPECT_EQ(d.at(2, 2)[0], 255);
    EXPECT_EQ(d.at(2, 2)[3], 100);
    EXPECT_EQ(d.at(0, 0)[0], 0);  // the border is not cleaned
    EXPECT_EQ(s.at(2, 2)[0], 0);  // the source holds the thresholded copy
    EXPECT_EQ(s.at(1, 1)[0], 255);
}

} // namespace

namespace {

// Every filter with amounts, flags and directions far outside their ranges, on images from empty to
// small: no fault, no access outside the images (the sanitiser build checks).
TEST(FilterFrame, ExtremeArgumentsStayInsideTheImages)
{
    // Six sizes, six amounts and four flag values give 144 runs per filter.
    const int32_t amounts[] = {INT32_MIN, -1000, 0, 499, 1000, INT32_MAX};
    const int32_t flagValues[] = {0, 1, 2, 0x1FF};
    const std::pair<int32_t, int32_t> sizes[] = {{0, 0}, {1, 1}, {1, 7}, {7, 1}, {3, 3}, {17, 19}};
    for (const char* name : kFilterNames)
        for (auto [w, h] : sizes)
            for (int32_t a : amounts)
                for (int32_t f : flagValues) {
                    SCOPED_TRACE(testing::Message() << name << " " << w << "x" << h << " a=" << a << " f=" << f);
                    const test::Image s = test::RandomImage(w, h, uint32_t(a) ^ uint32_t(f));
                    test::Image in = s, d(w, h);
                    // ~a yields the opposite extreme without overflow: for INT32_MIN it is
                    // INT32_MAX, where -a would be undefined. f - 1 also brings in a negative
                    // direction, -1.
                    ApplyNamedFilterTo(in.px.data(), d.px.data(), w, h, name, 0, a, ~a, a, a / 2, a, ~a, f - 1, 0, f,
                                       f, f, f, f, f, 0, 0, 0);
                    // Only the cleaner writes its thresholded copy back over the source.
                    if (std::strcmp(name, "Line Art Cleaner") != 0) {
                        ASSERT_TRUE(in.px == s.px) << "the source changed";
                    }
                }
}

} // namespace
