// A 64 x 48 canvas with slot 2 as the current layer and a brush whose fields are set directly.
#pragma once

#include <cstring>
#include <vector>

#include "brush/brush_state.h"
#include "brush/dab.h"
#include "brush/paint_layer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "mask/mask.h"
#include "test_fixture.h"
#include "undo/undo.h"

namespace tav::test {

struct Rgba {
    // Members follow the order of the four 16-bit channels in memory, so expected pixels can be
    // written as plain brace lists.
    uint16_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
// Lets a failed comparison print the pixel. It sits in the same namespace as Rgba so that the test
// library finds it by argument-dependent lookup.
inline std::ostream& operator<<(std::ostream& os, const Rgba& p)
{
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

class DabTest : public CanvasTest {
protected:
    brush::BrushState& st = brush::brushState;

    void SetUp() override
    {
        CanvasTest::SetUp();
        // The layer has to exist before it is selected. Slot 2 is used because dabs on slots 0 and
        // 1 leave the layer's alpha alone.
        TAV_CreateLayer(2, kCanvasWidth, kCanvasHeight);
        TAV_SetLayer(2);
        // The brush state is global, so values from an earlier test are wiped here. This must come
        // before SetSize and the fields below, or it would undo them.
        st = brush::BrushState{};
        SetSize(1);
        FillShape(65535);
        st.alphaPercent = 100;
        st.alphaScale = 128;
        st.mixMode = 32;
        st.mixAmount = 256;
        st.mixInverse = 0;
    }

    // The three dab paths: 0 the general kernel, 1 the scalar fast rows, 2 the SIMD rows (where the
    // processor has them; otherwise the scalar rows again).
    static constexpr int32_t kDabPaths = 3;
    // Both switches are global and keep their values after the call, so a test that loops over the
    // paths sets them anew in each round.
    static void UsePath(int32_t path)
    {
        brush::dabFastPaths = path > 0;
        brush::dabSimd = path == 2;
    }

    // Identity scale table of n entries and a dab shape of side n.
    void SetSize(int32_t n)
    {
        // Size and count keep n even when it exceeds the table; just the writes stop at the
        // table's end. Tests of oversized brushes rely on this.
        st.size = n;
        st.scaleCount = n;
        for (int32_t i = 0; i < n && i < brush::kScaleTableSize; ++i)
            st.scaleTable[i] = i;
    }
    void FillShape(uint16_t v)
    {
        for (size_t i = 0; i < brush::dabShape.count; ++i)
            brush::dabShape[i] = v;
    }
    void SetShape(int32_t col, int32_t row, uint16_t v)
    {
        // The shape has one value per cell, and its rows are brushAreaSize apart whatever the dab
        // size is.
        brush::dabShape[static_cast<size_t>(row) * static_cast<size_t>(engine::brushAreaSize) + static_cast<size_t>(col)] = v;
    }
    static uint16_t* PixelOf(engine::Layer& layer, int32_t x, int32_t y)
    {
        // The row stride already counts 16-bit elements, so only x is multiplied by the four
        // channels.
        return layer.pixels + static_cast<size_t>(y) * static_cast<size_t>(engine::rowStride) + static_cast<size_t>(x) * 4;
    }
    static Rgba Get(engine::Layer& layer, int32_t x, int32_t y)
    {
        const uint16_t* p = PixelOf(layer, x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    static void Put(engine::Layer& layer, int32_t x, int32_t y, Rgba v)
    {
        uint16_t* p = PixelOf(layer, x, y);
        p[0] = v.r, p[1] = v.g, p[2] = v.b, p[3] = v.a;
    }
    Rgba Get(int32_t x, int32_t y) { return Get(*engine::currentLayer, x, y); }
    void Put(int32_t x, int32_t y, Rgba v) { Put(*engine::currentLayer, x, y, v); }
    static uint16_t& MaskAt(int32_t x, int32_t y)
    {
        return mask::maskPlane[static_cast<size_t>(y) * static_cast<size_t>(engine::canvasWidth) + static_cast<size_t>(x)];
    }
    static uint16_t* Blend(int32_t col, int32_t row)
    {
        return brush::blendBuffer.data + static_cast<size_t>(row) * static_cast<size_t>(engine::brushRowStride) +
               static_cast<size_t>(col) * 4;
    }
    std::vector<uint16_t> Snapshot(const engine::Layer& layer) const
    {
        // Copies the layer as one block of four elements per canvas pixel, for comparing whole
        // layers before and after a dab.
        return std::vector<uint16_t>(layer.pixels, layer.pixels + engine::CanvasPixels() * 4);
    }
};

} // namespace tav::test
