/*
 * Records small AVI files through the exported calls and AppendFrame, then reads them back as raw
 * bytes and checks fields at fixed offsets. One recording is open at a time as shared state, so a
 * test that creates one also closes it. Closing comes before reading, since the frame counts and
 * index are checked in the finished file. Scratch files are removed at the end of each test that
 * makes them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/avi.h"
#include "tavwork.h"
#include "test_fixture.h"

namespace {

using namespace tav::io;

// Reads a little-endian value without a bounds check. The top byte is cast first because shifting
// a promoted int by 24 could reach the sign bit.
uint32_t Read32(const std::vector<uint8_t>& f, size_t at)
{
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
}

// A file that cannot be opened gives an empty vector, which the size checks in the tests then
// catch.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Avi, WithoutRecordingEverythingAnswersZero)
{
    EXPECT_EQ(TAV_WriteAVI("/nonexistent.bmp"), 0);
    EXPECT_EQ(TAV_CloseAVI(), 0);
    EXPECT_EQ(AppendFrame(DibFrame{}), kAviErrBadHandle);
    EXPECT_EQ(TAV_CreateAVI("/nonexistent-dir/x.avi", 100), 0);
}

TEST(Avi, FrameDurationsBelowOneAreRefusedWithoutAFile)
{
    const std::string path = tav::test::ScratchPath("no-rate.avi");
    // Removes a leftover from an earlier run, which would otherwise look like a file made by the
    // refused call.
    std::remove(path.c_str());
    for (int32_t duration : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(TAV_CreateAVI(path.c_str(), duration), 0);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_EQ(f, nullptr);
        if (f)
            std::fclose(f);
    }
    EXPECT_EQ(TAV_CreateAVI(path.c_str(), 1), 1);
    TAV_CloseAVI();
    std::remove(path.c_str());
}

TEST(Avi, FramesLandAsKeyFramesWithTheStreamTiming)
{
    const std::string path = tav::test::ScratchPath("test.avi");
    ASSERT_NE(TAV_CreateAVI(path.c_str(), 100), 0);
    std::vector<uint8_t> rgb(5 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(AppendFrame(FrameFromRGB24(rgb.data(), 5, 4)), 0u);
    // 4 x 5 has as many pixels as 5 x 4, so the sides must be compared, not the pixel count. After
    // this error even a matching frame is refused, leaving three frames in the file.
    EXPECT_EQ(AppendFrame(FrameFromRGB24(rgb.data(), 4, 5)), kAviErrBadParameter); // size change fails
    EXPECT_EQ(AppendFrame(FrameFromRGB24(rgb.data(), 5, 4)), kAviErrGeneric);        // latched
    TAV_CloseAVI();

    const std::vector<uint8_t> f = ReadFile(path);
    const uint32_t imageSize = 16 * 4; // rows of 15 bytes padded to 16
    // 224 bytes up to the frames, 3 x 72 for the chunks, 8 for the index header and 3 x 16 for its
    // entries: 496 in all.
    ASSERT_EQ(f.size(), 224u + 3 * (8 + imageSize) + 8 + 3 * 16);
    EXPECT_EQ(std::memcmp(f.data(), "RIFF", 4), 0);
    EXPECT_EQ(Read32(f, 4), f.size() - 8);
    EXPECT_EQ(Read32(f, 32 + 16), 3u);           // total frames
    EXPECT_EQ(std::memcmp(&f[108], "vids", 4), 0);
    EXPECT_EQ(Read32(f, 108 + 20), 100u);        // scale
    EXPECT_EQ(Read32(f, 108 + 24), 1000u);       // rate: 10 frames per second
    EXPECT_EQ(Read32(f, 108 + 32), 3u);          // length
    EXPECT_EQ(Read32(f, 108 + 36), imageSize);
    EXPECT_EQ(std::memcmp(&f[220], "movi", 4), 0);
    const size_t index = 224 + 3 * (8 + imageSize);
    EXPECT_EQ(std::memcmp(&f[index], "idx1", 4), 0);
    EXPECT_EQ(Read32(f, index + 8 + 4), 0x10u);  // key frame
    // Offsets count from the 'movi' tag at 220, and the first chunk starts at 224.
    EXPECT_EQ(Read32(f, index + 8 + 8), 4u);     // first frame right after the 'movi' tag
    // Bottom-up BGR: the last source row comes first, red and blue swapped.
    const size_t firstBits = 224 + 8;
    // Row 3 starts at byte 45, so the file begins with blue 47 and has red 45 two bytes later.
    EXPECT_EQ(f[firstBits + 0], rgb[3 * 15 + 2]);
    EXPECT_EQ(f[firstBits + 2], rgb[3 * 15 + 0]);
    std::remove(path.c_str());
}

TEST(Avi, BmpFramesAreReadFromFiles)
{
    const std::string bmp = tav::test::ScratchPath("frame.bmp");
    const std::string avi = tav::test::ScratchPath("frames.avi");
    std::vector<uint8_t> rgb(6 * 5 * 3, 90);
    ASSERT_NE(TAV_WriteToFileRGB24(rgb.data(), 6, 5, bmp.c_str(), ".bmp", 96), 0);
    ASSERT_NE(TAV_CreateAVI(avi.c_str(), 40), 0);
    EXPECT_EQ(TAV_WriteAVI(bmp.c_str()), 1);
    EXPECT_EQ(TAV_WriteAVI("/nonexistent.bmp"), 0);
    TAV_CloseAVI();
    const std::vector<uint8_t> f = ReadFile(avi);
    ASSERT_GT(f.size(), 224u);
    // The failed second call adds no frame, so the total stays 1.
    EXPECT_EQ(Read32(f, 32 + 16), 1u);
    EXPECT_EQ(Read32(f, 32 + 32), 6u);
    std::remove(bmp.c_str());
    std::remove(avi.c_str());
}

} // namespace
