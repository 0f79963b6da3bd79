// A 64 x 48 canvas with a current layer of one colour and both 32-bit working buffers, and a helper
// that runs a script text through TAV_LuaFilterRun.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "imaging/ipl_buffers.h"
#include "test_fixture.h"

namespace tav::test {

class LuaHost : public CanvasTest {
protected:
    std::string dir = ScratchPath("lua") + "/";
    void SetUp() override
    {
        CanvasTest::SetUp();
        ASSERT_EQ(std::system(("mkdir -p " + dir + "scripts").c_str()), 0);
        TAV_CreateLayer(2, kCanvasWidth, kCanvasHeight);
        TAV_SetLayer(2);
        TAV_EnableMask(0);
        TAV_Clear(100, 50, 25, 255);
        TAV_IPLAllocSrcBuffer32();
        TAV_IPLAllocDstBuffer32();
    }
    void TearDown() override
    {
        imaging::FreeWorkingBuffers();
        CanvasTest::TearDown();
    }
    // The script's file, one per test: the tests run in parallel processes.
    std::string ScriptPath() const
    {
        return dir + "tavwork_" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".lua";
    }
    void Run(const std::string& script, int32_t style1 = 0, int32_t flag1 = 0)
    {
        const std::string path = ScriptPath();
        std::ofstream(path, std::ios::binary) << script;
        TAV_LuaFilterRun(path.c_str(), 1000, 500, 0, 0, 0, 0, style1, 0, flag1, 0, 0, 0, 0, 0);
        std::remove(path.c_str());
    }
    static uint16_t Px(int32_t x, int32_t y, int32_t c)
    {
        return engine::layers[2].pixels[(static_cast<size_t>(y) * kCanvasWidth + x) * 4 + c];
    }
    static std::vector<uint16_t> LayerPixels()
    {
        const uint16_t* p = engine::layers[2].pixels;
        return {p, p + static_cast<size_t>(kCanvasWidth) * kCanvasHeight * 4};
    }
};

} // namespace tav::test
