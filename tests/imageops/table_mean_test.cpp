// The geometric and harmonic window means: running fixed-point sums against summing every window, and
// both against the plain double-precision mean of the formula.
#include "bindings/imaging_library.h"
#include "imageops/table_mean.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One mean under test: forward turns a byte into the value that is summed, inverse brings the mean
// of those values back to the byte scale, and filter is the library call that must give the same
// bytes.
struct Kind {
    const char* name;
    double (*forward)(double);
    double (*inverse)(double);
    int32_t (*filter)(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
};
// The + 1 keeps black finite: log(0 + 1) is 0 and 1 / (0 + 1) is 1, where log(0) or 1 / 0 would
// swamp every window holding a black byte.
const Kind kKinds[] = {
    {"geometric", [](double v) { return std::log(v + 1.0); }, [](double m) { return std::exp(m) - 1.0; },
     tav::bindings::ISE3GeometricMeanFilter},
    {"harmonic", [](double v) { return 1.0 / (v + 1.0); }, [](double m) { return 1.0 / m - 1.0; },
     tav::bindings::ISE3HarmonicMeanFilter},
};

// Texture, flat blocks, black and white runs.
Bytes Picture(int32_t h, int32_t stride, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes p(static_cast<size_t>(stride) * h, 0xA5);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t i = 0; i < stride; ++i) {
            // Blocks are 16 bytes wide and 5 rows high. In the top row bytes 0 to 15 are black, 16
            // to 31 white, 32 to 47 lie between 100 and 107, and 48 to 63 are noise; every 5 rows
            // down the sequence moves on by one block.
            const int32_t block = (i / 16 + y / 5) % 4;
            p[static_cast<size_t>(y) * stride + i] =
                static_cast<uint8_t>(block == 0 ? 0 : block == 1 ? 255 : block == 2 ? 100 + rng() % 8 : rng() % 256);
        }
    return p;
}

// The formula in double precision, window by window, as a sum along rows then down columns.
Bytes PlainMean(const Kind& kind, const Bytes& src, int32_t w, int32_t h, int32_t bpp, int32_t stride, int32_t r)
{
    Bytes out(src);
    // Coordinates are clamped, so a window reaching past the border counts the edge pixels again.
    const auto at = [&](int32_t x, int32_t y, int32_t c) {
        return src[static_cast<size_t>(std::clamp(y, 0, h - 1)) * stride + std::clamp(x, 0, w - 1) * bpp + c];
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < bpp; ++c) {
                double sum = 0;
                for (int32_t dy = -r; dy <= r; ++dy) {
                    double row = 0;
                    for (int32_t dx = -r; dx <= r; ++dx)
                        row += kind.forward(at(x + dx, y + dy, c));
                    sum += row;
                }
                // The divisor is the same at every position, 9 at radius 1, because clamped reads
                // count as samples too.
                const double v = kind.inverse(sum / ((2.0 * r + 1) * (2.0 * r + 1)));
                out[static_cast<size_t>(y) * stride + x * bpp + c] =
                    static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5);
            }
    return out;
}

TEST(TableWindowMean, RunningSumsEqualEveryWindowSummedAndThePlainMean)
{
    struct Case {
        int32_t w, h, bpp, pad, radius, mask;
    };
    // The mask has one bit per channel: 7 leaves the fourth byte alone, 5 at three bytes a pixel
    // averages the first and third. Radius 9 outgrows the 5 x 4 picture, and radius 0 is the pixel
    // alone.
    const Case cases[] = {
        {37, 23, 4, 8, 2, 15}, {37, 23, 4, 0, 5, 7},  {29, 31, 3, 3, 1, 5}, {17, 9, 1, 0, 3, 1},
        {5, 4, 4, 0, 9, 15},   {1, 1, 4, 0, 1, 15},   {1, 12, 2, 2, 4, 3},  {12, 1, 4, 0, 0, 15},
        {40, 30, 4, 0, 12, 8},
    };
    for (const Kind& kind : kKinds)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << kind.name << " " << c.w << "x" << c.h << " bpp " << c.bpp << " r " << c.radius);
            const int32_t stride = c.w * c.bpp + c.pad;
            const Bytes src = Picture(c.h, stride, static_cast<uint32_t>(c.w * 31 + c.radius));
            double table[256];
            for (int32_t v = 0; v < 256; ++v)
                table[v] = kind.forward(v);
            Bytes running(src.size(), 0xEE), windows(src.size(), 0xEE);
            ASSERT_TRUE(tav::imageops::TableWindowMean(src.data(), c.w, c.h, c.bpp, stride, running.data(), stride,
                                                       c.radius, c.mask, table, kind.inverse));
            // The final false asks for every window to be summed afresh; the bytes must not depend
            // on it.
            ASSERT_TRUE(tav::imageops::TableWindowMean(src.data(), c.w, c.h, c.bpp, stride, windows.data(), stride,
                                                       c.radius, c.mask, table, kind.inverse, false));
            for (int32_t y = 0; y < c.h; ++y)
                for (int32_t i = c.w * c.bpp; i < stride; ++i)
                    ASSERT_EQ(running[static_cast<size_t>(y) * stride + i], 0xEE) << "padding written";
            // The filter's own call (full mask; radii beyond the larger side are that side) gives the plain
            // double-precision mean's bytes.
            const Bytes plain = PlainMean(kind, src, c.w, c.h, c.bpp, stride, c.radius);
            const int32_t side = std::max(c.w, c.h);
            // For 5 x 4 at radius 9 the filter is held to the mean at radius 5, while the direct
            // calls above are still held to radius 9.
            const Bytes plainFilter = c.radius > side ? PlainMean(kind, src, c.w, c.h, c.bpp, stride, side) : plain;
            Bytes filtered(src.size(), 0xEE);
            ASSERT_NE(kind.filter(src.data(), c.w, c.h, filtered.data(), c.bpp, stride, stride, c.radius, 15), 0);
            for (int32_t y = 0; y < c.h; ++y)
                for (int32_t i = 0; i < c.w * c.bpp; ++i) {
                    const size_t at = static_cast<size_t>(y) * stride + i;
                    ASSERT_EQ(running[at], windows[at]) << "row " << y << " byte " << i;
                    // i % bpp is the channel. With mask 5 at three bytes a pixel, byte 5 is
                    // channel 2 and must be averaged, while byte 4 is channel 1 and must equal the
                    // source.
                    ASSERT_EQ(running[at], (c.mask >> (i % c.bpp) & 1) ? plain[at] : src[at]) << "row " << y << " byte " << i;
                    ASSERT_EQ(filtered[at], plainFilter[at]) << "row " << y << " byte " << i;
                }
        }
}

TEST(TableWindowMean, InPlaceEqualsOutOfPlace)
{
    const int32_t w = 33, h = 21, stride = w * 4;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Bytes src = Picture(h, stride, 3), out(src.size());
        // The separate output has to be made first, since the next call overwrites src.
        ASSERT_NE(kind.filter(src.data(), w, h, out.data(), 4, stride, stride, 3, 15), 0);
        ASSERT_NE(kind.filter(src.data(), w, h, src.data(), 4, stride, stride, 3, 15), 0);
        EXPECT_EQ(src, out);
    }
}

} // namespace
