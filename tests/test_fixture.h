// A small canvas made and deleted through the exports.
#pragma once

#include <gtest/gtest.h>

#include "tavwork.h"

namespace tav::test {

inline constexpr int32_t kCanvasWidth = 64;
inline constexpr int32_t kCanvasHeight = 48;
inline constexpr int32_t kBrushArea = 32;

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override { TAV_CreateImage(nullptr, kCanvasWidth, kCanvasHeight, kBrushArea, 0); }
    void TearDown() override { TAV_DeleteImage(); }
};

} // namespace tav::test
