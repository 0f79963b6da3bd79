// A small canvas made and deleted through the exports.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tavwork.h"

namespace tav::test {

// A file name in the temporary directory that no other test process uses at the same time.
inline std::string ScratchPath(const std::string& name)
{
    return ::testing::TempDir() + "tavwork_" + std::to_string(::getpid()) + "_" + name;
}

// Points SANE at this process's own configuration directory and writes its dll.conf (the backends,
// one a line; empty for none) and test.conf (the settings of SANE's test backend). SANE reads
// SANE_CONFIG_DIR once per process, so every test uses the same directory and changes only its files.
inline void UseSaneConfig(const std::string& backends, const std::string& testSettings = "")
{
    const std::string dir = ScratchPath("sane");
    ::mkdir(dir.c_str(), 0700);
    for (const auto& [name, text] : {std::pair{std::string("dll.conf"), backends},
                                     std::pair{std::string("test.conf"), testSettings}}) {
        std::FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    ::setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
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
