// Shape generators that skip settled pixels against the same runs evaluating every pixel.
#include "patterns/numbered_effects.h"
#include "patterns/shape_coverage.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

namespace {

using namespace tav::patterns;

// Tall enough for the direct shapes to be drawn in several bands.
constexpr int32_t kW = 48, kH = 150;

// A soft picture with a patch already at the white the runs below paint (those pixels start settled)
// and a transparent corner.
std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            uint8_t* p = px.data() + (static_cast<size_t>(y) * kW + x) * 4;
            const bool white = x > 40 && y < 12, clear = x < 8 && y > 40;
            p[0] = white ? 255 : static_cast<uint8_t>(x * 4);
            p[1] = white ? 255 : static_cast<uint8_t>(y * 5);
            p[2] = white ? 255 : static_cast<uint8_t>(x * y);
            p[3] = white ? 255 : clear ? 0 : static_cast<uint8_t>(180 + x);
        }
    return px;
}

struct GeneratorRun {
    const char* name;
    int32_t effect;
    std::initializer_list<std::pair<int32_t, int32_t>> values;
};

std::vector<uint8_t> Render(const GeneratorRun& run, bool skip)
{
    std::array<int32_t, 24> values{};
    for (const auto& [index, value] : run.values)
        values[static_cast<size_t>(index)] = value;
    std::vector<uint8_t> px = Picture();
    UseSettledSkipping(skip);
    const int32_t ok = VrnRunEffect(run.effect, values.data(), static_cast<int32_t>(values.size()), px.data(), kW, kH);
    UseSettledSkipping(true);
    EXPECT_NE(ok, 0);
    return px;
}

TEST(NumberedEffects, SettledSkippingLeavesEveryPictureAsEvaluatingAllPixels)
{
    // White (or one colour) at part and full opacity covers these pictures many times over, so most
    // pixels settle early; random colours, a blend or varied brightness end skipping after the first
    // shape, and the pictures must still match.
    const GeneratorRun runs[] = {
        {"lines half", kVrnLines, {{14, 12}, {3, 5}, {4, 900}, {5, 40}, {18, 50}, {6, 30}, {7, 5}, {17, 50}, {16, 1}, {8, 255}, {9, 255}, {10, 255}}},
        {"lines full", kVrnLines, {{14, 12}, {3, 6}, {4, 900}, {5, 40}, {18, 100}, {6, 0}, {7, 3}, {17, 100}, {8, 255}, {9, 255}, {10, 255}}},
        {"lines random colours", kVrnLines, {{14, 12}, {3, 7}, {4, 600}, {5, 30}, {18, 60}, {7, 4}, {17, 80}, {15, 1}}},
        {"lines multiply", kVrnLines, {{14, 2}, {3, 8}, {4, 600}, {5, 30}, {18, 60}, {7, 4}, {17, 80}, {8, 200}, {9, 40}, {10, 90}}},
        {"circles", kVrnCircles, {{14, 12}, {3, 9}, {4, 600}, {5, 10}, {18, 50}, {7, 3}, {17, 50}, {8, 255}, {9, 255}, {10, 255}}},
        {"filled circles", kVrnCircles, {{14, 12}, {3, 10}, {4, 450}, {5, 9}, {18, 70}, {17, 60}, {16, 1}, {8, 200}, {9, 40}, {10, 90}}},
        {"rectangles", kVrnRectangles, {{14, 12}, {3, 11}, {4, 600}, {5, 14}, {6, 9}, {18, 50}, {7, 2}, {17, 30}, {8, 255}, {9, 255}, {10, 255}}},
        {"filled rectangles", kVrnRectangles, {{14, 12}, {3, 12}, {4, 600}, {5, 14}, {6, 9}, {18, 50}, {16, 1}, {8, 255}, {9, 255}, {10, 255}}},
        {"splines", kVrnSplines, {{15, 12}, {3, 13}, {4, 300}, {5, 32}, {7, 30}, {8, 4}, {18, 50}, {17, 20}, {9, 255}, {10, 255}, {11, 255}}},
        {"worms", kVrnWorms, {{14, 12}, {3, 14}, {4, 180}, {5, 60}, {6, 300}, {7, 6}, {16, 50}, {8, 255}, {9, 255}, {10, 255}}},
        {"worms random colours", kVrnWorms, {{14, 12}, {3, 15}, {4, 120}, {5, 60}, {6, 300}, {7, 6}, {16, 50}, {15, 1}}},
        {"fibers", kVrnFibers, {{16, 12}, {3, 16}, {4, 180}, {5, 40}, {6, 8}, {12, 50}, {7, 20}, {8, 255}, {9, 255}, {10, 255}}},
        {"fibers of varied brightness", kVrnFibers, {{16, 12}, {3, 17}, {4, 90}, {5, 40}, {6, 8}, {12, 50}, {7, 20}, {11, 30}, {8, 255}, {9, 255}, {10, 255}}},
        {"trees", kVrnTrees, {{15, 12}, {3, 18}, {4, 120}, {19, 30}, {5, 60}, {6, 4}, {8, 4}, {17, 50}, {9, 255}, {10, 255}, {11, 255}}},
        {"points", kVrnPoints, {{12, 12}, {3, 19}, {4, 1500}, {5, 6}, {14, 50}, {6, 255}, {7, 255}, {8, 255}}},
        {"blobs", kVrnBlobs, {{13, 12}, {3, 20}, {4, 90}, {5, 10}, {7, 255}, {8, 255}, {9, 255}}},
        {"scratches", kVrnScratch, {{3, 21}, {4, 900}, {5, 30}, {6, 45}, {9, 1}}},
    };
    for (const GeneratorRun& run : runs) {
        SCOPED_TRACE(run.name);
        const std::vector<uint8_t> skipped = Render(run, true), evaluated = Render(run, false);
        EXPECT_NE(evaluated, Picture()) << "the run drew nothing";
        EXPECT_EQ(skipped, evaluated);
    }
}

} // namespace
