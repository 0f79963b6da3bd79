// A small canvas made and deleted through the exports.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tavwork.h"

namespace tav::test {

// A file name in the temporary directory that no other test process uses at the same time.
inline std::string ScratchPath(const std::string& name)
{
    return ::testing::TempDir() + "tavwork_" + std::to_string(::getpid()) + "_" + name;
}

inline constexpr int32_t kCanvasWidth = 64;
inline constexpr int32_t kCanvasHeight = 48;
inline constexpr int32_t kBrushArea = 32;

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override { TAV_CreateImage(nullptr, kCanvasWidth, kCanvasHeight, kBrushArea, 0); }
    void TearDown() override { TAV_DeleteImage(); }
};

} // namespace tav::test
