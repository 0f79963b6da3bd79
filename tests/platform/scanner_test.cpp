// Scanners through SANE's own test backend, enabled for each test by a private configuration
// directory (SANE_CONFIG_DIR) whose dll.conf lists only that backend.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sane/sane.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/files.h"
#include "tavwork.h"
#include "test_fixture.h"

namespace {

using tav::io::NewRGBA;

// SANE's test backend reads in a thread that sane_cancel ends with pthread_cancel; a thread caught
// mid-read leaves its buffer behind. That leak is the backend's, so the leak checker is told to pass
// over it, and the backend is kept mapped after sane_exit so that the checker can tell whose it is.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libsane-test.so\n";
}

void KeepTestBackendMapped()
{
    static const bool kept = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&sane_init), &info) || !info.dli_fname)
            return false;
        std::string dir = info.dli_fname;
        dir.resize(dir.rfind('/'));
        return dlopen((dir + "/sane/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
    }();
    ASSERT_TRUE(kept) << "SANE's test backend was not found beside libsane";
}

void UseSaneConfig(const std::string& backends, const std::string& testSettings)
{
    KeepTestBackendMapped();
    tav::test::UseSaneConfig(backends, testSettings);
}

// The test backend at 50 dpi over 80 x 100 mm, drawing its colour pattern. The backend stays loaded
// across SANE sessions and keeps every setting a file once gave, so each file states them all; the
// case's own lines come last and win.
std::string Settings(const std::string& extra)
{
    return "number_of_devices 2\nresolution 50\ntest-picture \"Color pattern\"\ntl_x 0\ntl_y 0\nbr_x 80\n"
           "br_y 100\nmode Gray\ndepth 8\nthree-pass false\nthree-pass-order RGB\nhand-scanner false\n" +
           extra;
}

// The picture read straight from SANE (one RGB frame, 8 or 16 bits) as RGBA32, with its size.
struct Scan {
    std::vector<uint8_t> rgba;
    int32_t width = 0, height = 0;
};
Scan ReadDirectly(const char* device)
{
    Scan scan;
    EXPECT_EQ(sane_init(nullptr, nullptr), SANE_STATUS_GOOD);
    SANE_Handle h = nullptr;
    EXPECT_EQ(sane_open(device, &h), SANE_STATUS_GOOD);
    SANE_Parameters p{};
    if (h && sane_start(h) == SANE_STATUS_GOOD && sane_get_parameters(h, &p) == SANE_STATUS_GOOD) {
        EXPECT_EQ(p.format, SANE_FRAME_RGB);
        std::vector<uint8_t> data;
        SANE_Byte chunk[4096];
        SANE_Int got = 0;
        while (sane_read(h, chunk, sizeof chunk, &got) == SANE_STATUS_GOOD)
            data.insert(data.end(), chunk, chunk + got);
        scan.width = p.pixels_per_line;
        scan.height = static_cast<int32_t>(data.size() / static_cast<size_t>(p.bytes_per_line));
        if (p.lines >= 0) {
            EXPECT_EQ(scan.height, p.lines);
        }
        for (int32_t y = 0; y < scan.height; ++y)
            for (int32_t x = 0; x < scan.width * 3; ++x) {
                const uint8_t* s = &data[static_cast<size_t>(y) * p.bytes_per_line];
                uint16_t wide = 0;
                if (p.depth == 16)
                    std::memcpy(&wide, s + x * 2, 2);
                scan.rgba.push_back(p.depth == 16 ? static_cast<uint8_t>(wide >> 8) : s[x]);
                if (x % 3 == 2)
                    scan.rgba.push_back(255);
            }
    }
    if (h) {
        sane_cancel(h);
        sane_close(h);
    }
    sane_exit();
    return scan;
}

TEST(Scanner, OnePageArrivesAtTheSizeSaneReports)
{
    // The engine asks for colour and assembles every frame layout the device may send; each result
    // equals a plain one-pass colour scan read straight from SANE.
    struct Case {
        const char* engineSettings;
        const char* referenceSettings;
    };
    for (const Case& c : {Case{"mode Gray\n", "mode Color\n"}, Case{"mode Color\nthree-pass true\n", "mode Color\n"},
                          Case{"mode Color\ndepth 16\n", "mode Color\ndepth 16\n"},
                          Case{"mode Color\nhand-scanner true\n", "mode Color\nhand-scanner true\n"}}) {
        SCOPED_TRACE(c.engineSettings);
        UseSaneConfig("test\n", Settings(c.referenceSettings));
        const Scan want = ReadDirectly("test:0");
        ASSERT_GT(want.width, 0);
        ASSERT_GT(want.height, 0);

        UseSaneConfig("test\n", Settings(c.engineSettings));
        EXPECT_EQ(TAV_IsTwain(), 1);
        EXPECT_EQ(TAV_TwainSelectSource(), 1);
        tav::io::CreateNewRGBA(3, 3); // an earlier picture is replaced
        ASSERT_EQ(TAV_TwainAcquire(), 1);
        ASSERT_TRUE(NewRGBA.pixels);
        ASSERT_EQ(NewRGBA.width, want.width);
        ASSERT_EQ(NewRGBA.height, want.height);
        EXPECT_EQ(std::memcmp(NewRGBA.pixels.data, want.rgba.data(), want.rgba.size()), 0);
        TAV_DeleteNewRGBA();
    }
}

TEST(Scanner, TheNamedDeviceIsUsed)
{
    UseSaneConfig("test\n", Settings("mode Color\n"));
    setenv("TAVWORK_SCANNER", "test:1", 1);
    EXPECT_EQ(TAV_TwainSelectSource(), 1);
    EXPECT_EQ(TAV_TwainAcquire(), 1);
    setenv("TAVWORK_SCANNER", "test:7", 1); // SANE lists devices, but not this one
    EXPECT_EQ(TAV_IsTwain(), 1);
    EXPECT_EQ(TAV_TwainSelectSource(), 0);
    unsetenv("TAVWORK_SCANNER");
    TAV_DeleteNewRGBA();
}

} // namespace
