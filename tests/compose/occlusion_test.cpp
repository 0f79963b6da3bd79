// Occlusion proof: random stacks rendered with the layers under opaque Normal spans left unread must
// give the same bytes as rendering every layer, at 1:1, reduced and enlarged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "brush/paint_layer.h"
#include "compose/view.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "tavwork.h"

namespace {

using namespace tav;

constexpr int32_t kWidth = 300, kHeight = 12; // several 64-pixel spans and a partial one per row

// Fills a layer span by span: some spans opaque (0xFFFF, or 0xFF00 .. 0xFFFF), sometimes with one
// pixel below opaque; the rest random alphas with the values the compositor branches on.
void FillLayer(uint16_t* pixels, std::mt19937& random, bool greyMask)
{
    static const uint16_t kEdges[] = {0, 0, 1, 0x7F00, 0x8000, 0xFEFF, 0xFF00, 0xFFFF};
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x0 = 0; x0 < kWidth; x0 += 16) {
            const uint32_t kind = random() % 4;
            const int32_t hole = random() % 3 == 0 ? x0 + static_cast<int32_t>(random() % 16) : -1;
            for (int32_t x = x0; x < x0 + 16 && x < kWidth; ++x) {
                uint16_t* p = pixels + 4 * (static_cast<size_t>(y) * kWidth + x);
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<uint16_t>(random());
                if (greyMask)
                    p[1] = p[2] = p[0];
                uint16_t alpha = kEdges[random() % 8];
                if (kind == 0)
                    alpha = 0xFFFF;
                else if (kind == 1)
                    alpha = static_cast<uint16_t>(0xFF00 + random() % 0x100);
                p[3] = x == hole ? kEdges[random() % 6] : alpha;
            }
        }
}

struct LayerChoice {
    const char* mode;
    int32_t opacity;
    bool visible;
};

// A fresh canvas with slots 1 .. top, each set up as choose(slot) says and filled by FillLayer.
template <class Choose>
void MakeStack(std::mt19937& random, int32_t top, Choose&& choose)
{
    TAV_CreateImage(nullptr, kWidth, kHeight, 64, 0);
    TAV_SetViewSize(10000, 10000);
    for (int32_t slot = 1; slot <= top; ++slot) {
        ASSERT_EQ(TAV_CreateLayer(slot, kWidth, kHeight), 1);
        const LayerChoice c = choose(slot);
        TAV_SetLayerOptions(slot, c.visible ? 1 : 0, 0, c.opacity, c.mode);
        FillLayer(engine::layers[slot].pixels, random, std::strcmp(c.mode, "Layer Mask") == 0);
    }
}

std::vector<uint8_t> RenderCanvas()
{
    const compose::RenderExtent e = compose::RenderSize(0, 0, kWidth, kHeight);
    std::vector<uint8_t> out(static_cast<size_t>(3 * e.columns) * e.rows + 1, 0xAB);
    TAV_Render(out.data(), 3 * e.columns, 0, 0, kWidth, kHeight);
    return out;
}

TEST(Occlusion, RandomStacksGiveTheSameBytesWithAndWithoutReadingHiddenLayers)
{
    static const char* const kModes[] = {"Normal", "Normal", "Normal", "Normal", "Multiply", "Screen", "Texturize",
                                         "Texturize2", "Alpha Filter", "Alpha Shader", "Layer Mask", "Add"};
    static const char* const kBackgroundModes[] = {"Normal", "Normal", "Multiply", "Texturize", "Alpha Filter",
                                                   "Layer Mask"};
    std::mt19937 random(777);
    const uint64_t occludedBefore = compose::occludedPixels;
    for (int32_t trial = 0; trial < 120; ++trial) {
        const int32_t top = 2 + static_cast<int32_t>(random() % 6);
        MakeStack(random, top, [&](int32_t slot) {
            const char* mode = slot == 1 ? kBackgroundModes[random() % 6] : kModes[random() % 12];
            const int32_t opacity = random() % 4 == 0 ? 60 : 100;
            return LayerChoice{mode, opacity, random() % 6 != 0};
        });
        TAV_SetLayer(1 + static_cast<int32_t>(random() % top));
        // A paint layer above the current layer on some trials.
        if (random() % 3 == 0) {
            engine::Layer& paint = brush::paintLayer;
            paint.pixels = static_cast<uint16_t*>(AllocateBytes(8 * kWidth * kHeight));
            ASSERT_NE(paint.pixels, nullptr);
            paint.width = kWidth;
            paint.height = kHeight;
            paint.stride = 4 * kWidth;
            paint.opacity = 256;
            paint.mode = 0;
            FillLayer(paint.pixels, random, false);
        }
        TAV_SetTracingMode(0);
        struct Scale {
            int32_t scaleInt;
            float scale;
        };
        for (const Scale& sc : {Scale{1, 1.0f}, Scale{1, 2.5f}, Scale{1, 4.0f}, Scale{3, 1.0f / 3.0f}}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " scale " << sc.scaleInt << " / " << sc.scale);
            TAV_SetScale(sc.scaleInt, sc.scale);
            compose::UseKernels(compose::KernelChoice::Reference);
            const std::vector<uint8_t> reference = RenderCanvas();
            for (compose::KernelChoice choice : {compose::KernelChoice::Scalar, compose::KernelChoice::Best}) {
                compose::UseKernels(choice);
                compose::UseOcclusion(false);
                const std::vector<uint8_t> everyLayer = RenderCanvas();
                compose::UseOcclusion(true);
                const std::vector<uint8_t> occluded = RenderCanvas();
                ASSERT_EQ(everyLayer, reference);
                ASSERT_EQ(occluded, reference);
            }
        }
        TAV_DeleteImage();
    }
    // The proof is not empty: hidden spans were left unread.
    EXPECT_GT(compose::occludedPixels, occludedBefore);
}

// Stacks of colour-mode layers over an opaque base are composited in registers through every entry
// (the AVX2 path); every mode, opacity and alpha class must give the reference bytes, at 1:1 from an
// odd column, enlarged, and over spans an opaque layer hides.
TEST(Occlusion, StacksInRegistersGiveTheReferenceBytes)
{
    if (!compose::SimdAvailable())
        GTEST_SKIP() << "no AVX2";
    static const int32_t kOpacities[] = {100, 100, 99, 60, 1};
    std::mt19937 random(4242);
    const uint64_t stackedBefore = compose::stackedPixels;
    for (int32_t trial = 0; trial < 60; ++trial) {
        const int32_t top = 2 + static_cast<int32_t>(random() % 8);
        MakeStack(random, top, [&](int32_t slot) {
            // Modes 0 .. 18 above the background; the background in Normal, Multiply or Reflect, now
            // and then below full opacity (which the register path leaves to the per-entry steps).
            const int32_t mode = slot == 1 ? (random() % 3 == 0 ? engine::kReflect : static_cast<int32_t>(random() % 2))
                                           : static_cast<int32_t>(random() % (engine::kTexturize2 + 1));
            const int32_t opacity = slot == 1 && random() % 8 != 0 ? 100 : kOpacities[random() % 5];
            return LayerChoice{engine::kModeNames[mode], opacity, true};
        });
        TAV_SetLayer(top);
        TAV_SetTracingMode(0);
        for (int32_t n : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " enlarged " << n);
            TAV_SetScale(n, 1.0f / static_cast<float>(n));
            const int32_t x = n == 1 ? 3 : 1;
            const compose::RenderExtent e = compose::RenderSize(x, 0, kWidth - x, kHeight);
            std::vector<uint8_t> out[2];
            for (int k = 0; k < 2; ++k) {
                compose::UseKernels(k == 0 ? compose::KernelChoice::Reference : compose::KernelChoice::Best);
                out[k].assign(static_cast<size_t>(3 * e.columns) * e.rows + 1, 0xAB);
                TAV_Render(out[k].data(), 3 * e.columns, x, 0, kWidth - x, kHeight);
            }
            ASSERT_EQ(out[1], out[0]);
        }
        TAV_DeleteImage();
    }
    compose::UseKernels(compose::KernelChoice::Best);
    // The register path ran.
    EXPECT_GT(compose::stackedPixels, stackedBefore);
}

// An enlargement large enough to go out with streaming stores, into rows that start at every
// alignment, gives the reference bytes and leaves the bytes between the rows alone.
TEST(Occlusion, LargeEnlargementStreamsTheReferenceBytes)
{
    constexpr int32_t kSide = 150, kZoom = 14;
    std::mt19937 random(99);
    TAV_CreateImage(nullptr, kSide, kSide, 64, 0);
    TAV_SetViewSize(kSide * kZoom, kSide * kZoom);
    for (int32_t slot = 1; slot <= 4; ++slot) {
        ASSERT_EQ(TAV_CreateLayer(slot, kSide, kSide), 1);
        TAV_SetLayerOptions(slot, 1, 0, slot == 3 ? 70 : 100, slot == 4 ? "Screen" : "Normal");
        uint16_t* p = engine::layers[slot].pixels;
        for (int32_t i = 0; i < 4 * kSide * kSide; ++i)
            p[i] = static_cast<uint16_t>(random());
    }
    TAV_SetLayer(1);
    TAV_SetScale(kZoom, 1.0f / kZoom);
    const compose::RenderExtent e = compose::RenderSize(1, 0, kSide - 1, kSide);
    const int32_t pitch = 3 * e.columns + 7;
    ASSERT_GE(static_cast<int64_t>(pitch) * e.rows, int64_t{8} << 20);
    std::vector<uint8_t> out[2];
    for (int k = 0; k < 2; ++k) {
        compose::UseKernels(k == 0 ? compose::KernelChoice::Reference : compose::KernelChoice::Best);
        out[k].assign(static_cast<size_t>(pitch) * e.rows + 1, 0xAB);
        TAV_Render(out[k].data() + 1, pitch, 1, 0, kSide - 1, kSide);
    }
    compose::UseKernels(compose::KernelChoice::Best);
    ASSERT_TRUE(out[1] == out[0]);
    for (int32_t row = 0; row < e.rows; ++row)
        for (int32_t b = 0; b < 7; ++b)
            ASSERT_EQ(out[0][1 + static_cast<size_t>(row) * pitch + 3 * e.columns + b], 0xAB);
    TAV_DeleteImage();
}

} // namespace
