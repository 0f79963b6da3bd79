// A 64 x 48 canvas with a current layer in slot 1 whose 16-bit values are built from bytes.
#pragma once

#include "bindings/pattern_library.h"
#include "engine/buffer.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "imaging/drawing.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"
#include "platform/font.h"
#include "test_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace tav::test {

inline constexpr int32_t W = kCanvasWidth;
inline constexpr int32_t H = kCanvasHeight;

struct RGBA16 {
    uint16_t r, g, b, a;
    bool operator==(const RGBA16&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const RGBA16& p)
{
    return os << std::hex << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")" << std::dec;
}
constexpr RGBA16 From8(int r, int g, int b, int a)
{
    return {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), uint16_t(a << 8)};
}

class DrawingTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        ASSERT_NE(TAV_CreateLayer(1, W, H), 0);
        TAV_SetLayer(1);
        std::memset(engine::layers[1].pixels, 0, size_t(W) * H * 8);
        // Layer options outlive a canvas; start every test from the defaults.
        engine::layers[1].lockAlpha = 0;
    }
    void TearDown() override
    {
        allocationsUntilFailure = -1;
        platform::fontDialog = nullptr;
        bindings::vrnTestScript = nullptr;
        imaging::engineFont = platform::LogFont{};
        imaging::FreeWorkingBuffers();
        CanvasTest::TearDown();
    }
    static RGBA16 At(int x, int y, int slot = 1)
    {
        const uint16_t* p = engine::layers[slot].pixels + (size_t(y) * W + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static void Put(int x, int y, RGBA16 v)
    {
        uint16_t* p = engine::layers[1].pixels + (size_t(y) * W + x) * 4;
        p[0] = v.r, p[1] = v.g, p[2] = v.b, p[3] = v.a;
    }
    // Every pixel of slot 1 from f(x, y) -> RGBA16.
    template <class F>
    static void Fill(F f)
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                Put(x, y, f(x, y));
    }
    static std::vector<RGBA16> Snapshot()
    {
        std::vector<RGBA16> all;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                all.push_back(At(x, y));
        return all;
    }
    // Protects the columns x < column (mask value 0), the rest paintable.
    static void ProtectLeftOf(int column)
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                mask::maskPlane.data[size_t(y) * W + x] = x < column ? 0 : 0xFFFF;
        mask::maskActive = 1;
    }
    static void AllocateWorkingBuffers()
    {
        TAV_IPLAllocSrcBuffer32();
        TAV_IPLAllocDstBuffer32();
        ASSERT_TRUE(imaging::IPLSrcBuffer32 && imaging::IPLDstBuffer32);
    }
};

// A fixed opaque pattern whose bytes differ from pixel to pixel.
inline RGBA16 Pattern(int x, int y)
{
    return From8((x * 4 + y * 3) & 0xFF, (x * 7 + y * 11 + 40) & 0xFF, (x * 13 + y * 5 + 90) & 0xFF, 255);
}

} // namespace tav::test
