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
        TAV_CreateImage(nullptr, kWidth, kHeight, 64, 0);
        TAV_SetViewSize(10000, 10000);
        const int32_t top = 2 + static_cast<int32_t>(random() % 6);
        for (int32_t slot = 1; slot <= top; ++slot) {
            ASSERT_EQ(TAV_CreateLayer(slot, kWidth, kHeight), 1);
            const char* mode = slot == 1 ? kBackgroundModes[random() % 6] : kModes[random() % 12];
            const int32_t opacity = random() % 4 == 0 ? 60 : 100;
            TAV_SetLayerOptions(slot, random() % 6 != 0, 0, opacity, mode);
            FillLayer(engine::layers[slot].pixels, random, std::strcmp(mode, "Layer Mask") == 0);
        }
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

} // namespace
