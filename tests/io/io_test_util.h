// Helpers of the file tests: temporary paths, whole-file bytes, test pictures, identify.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tav::test {

// The process id keeps test processes running side by side apart. Within one process the same name
// gives the same path, so a later write replaces the earlier file.
inline std::string TempPath(const std::string& name)
{
    return ::testing::TempDir() + "tav_" + std::to_string(::getpid()) + "_" + name;
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers check
// the size before indexing.
inline std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream closes on return, so the bytes can be read back at once.
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A placeable WMF of the frame (0, 0)-(right, bottom) at 1440 units per inch around the records
// (sizes in 16-bit words, the last one EOF), with one object and records of at most 7 words.
inline std::vector<uint8_t> PlaceableWmf(int16_t right, int16_t bottom, const std::vector<uint16_t>& records)
{
    std::vector<uint16_t> words = {0xCDD7, 0x9AC6, 0, 0, 0, uint16_t(right), uint16_t(bottom), 1440, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
        words[10] ^= words[i];
    const uint32_t total = 9 + static_cast<uint32_t>(records.size());
    const std::vector<uint16_t> header = {1, 9, 0x0300, uint16_t(total), uint16_t(total >> 16), 1, 7, 0, 0};
    words.insert(words.end(), header.begin(), header.end());
    words.insert(words.end(), records.begin(), records.end());
    std::vector<uint8_t> file(words.size() * 2);
    for (size_t i = 0; i < words.size(); ++i) {
        file[2 * i] = static_cast<uint8_t>(words[i]);
        file[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    return file;
}

inline bool FileExists(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

// A picture with gradients, a few flat areas and (for 4 channels) varying alpha; few colours when
// `flat`, so palette formats round-trip exactly.
inline std::vector<uint8_t> TestPicture(int32_t width, int32_t height, int channels, bool flat = false)
{
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * channels);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * width + x) * channels];
            if (flat) {
                q[0] = static_cast<uint8_t>((x / 8) * 40), q[1] = static_cast<uint8_t>((y / 8) * 50),
                q[2] = static_cast<uint8_t>(x < y ? 200 : 30);
            } else {
                // The ramp reaches exactly 255 in the last column: at width 64, x = 63 gives 63 *
                // 255 / 63. A one-pixel side divides by 1 instead of 0.
                q[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
                q[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
                q[2] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
            }
            // The left quarter is opaque and the rest varies: at width 64, pixel (16, 0) has alpha
            // 48.
            if (channels == 4)
                q[3] = static_cast<uint8_t>(x < width / 4 ? 255 : (x * 3 + y) & 0xFF);
        }
    return p;
}

// The output of ImageMagick's identify with a format, or "" when it is not installed.
inline std::string Identify(const std::string& path, const std::string& format)
{
    // Probed once per process, since each probe starts a shell.
    static const bool present = std::system("command -v identify >/dev/null 2>&1") == 0;
    if (!present)
        return "";
    const std::string command = "identify -format '" + format + "' '" + path + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string out;
    char buffer[256];
    // Output longer than the buffer arrives in pieces and is joined here.
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    ::pclose(pipe);
    return out;
}

// Lets a test skip outright, because an empty answer from Identify can also mean that the command
// failed.
inline bool HaveIdentify() { return std::system("command -v identify >/dev/null 2>&1") == 0; }

} // namespace tav::test
