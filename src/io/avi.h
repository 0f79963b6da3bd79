// AVI recording: frames from BMP files appended to an uncompressed, key-frame-only video stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tav::io {

// AVIFile result codes.
inline constexpr uint32_t kAviErrBadHandle = 0x8004406Cu;
inline constexpr uint32_t kAviErrBadParameter = 0x8004406Au;
inline constexpr uint32_t kAviErrGeneric = 0x800440C7u;
inline constexpr uint32_t kAviErrCompressor = 0x80044070u;
inline constexpr uint32_t kAviErrUserAbort = 0x800440C6u;

// One device-independent bitmap frame: bottom-up BGR rows padded to 4 bytes.
struct DibFrame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;
};

struct AviRecorder {
    std::FILE* file = nullptr;
    int32_t frameDuration = 0; // stream time scale; the rate is 1000
    bool rawStream = false;
    bool compressedStream = false;
    bool failed = false;
    int32_t frameCount = 0;
    int32_t width = 0, height = 0;
    uint32_t imageSize = 0;
    std::vector<uint32_t> frameOffsets; // offset of each frame chunk from the 'movi' tag
};

extern AviRecorder* aviRecorder; // null when no recording is open

int32_t CreateAVI(const char* path, int32_t frameDuration);
// Appends a frame; returns the code of the write (0 success). Without a recorder: kAviErrBadHandle.
uint32_t AppendFrame(const DibFrame& frame);
int32_t WriteAVI(const char* bmpPath);
int32_t CloseAVI() noexcept;

// RGB24 rows (top-down, packed) to a DIB frame.
DibFrame FrameFromRGB24(const uint8_t* rgb, int32_t width, int32_t height);

} // namespace tav::io
