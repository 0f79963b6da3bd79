// Writes small uncompressed 24-bit bitmaps (bottom-up rows padded to 4 bytes) for the brush tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tav::test {

// rgba: packed rows of width x 4 bytes; alpha is dropped.
inline std::string WriteBmp24(const std::string& fileName, int32_t width, int32_t height,
                              const std::vector<uint8_t>& rgba)
{
    const std::string path = ::testing::TempDir() + fileName;
    // Rounds up to a multiple of 4: a width of 2 needs 6 bytes and gets 8, a width of 4 needs 12
    // and stays at 12.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(height);
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Zero filling also
    // settles the row padding and the header fields not set below.
    std::vector<uint8_t> file(54 + pixelBytes, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;  // planes
    file[28] = 24; // bits
    put32(34, pixelBytes);
    for (int32_t y = 0; y < height; ++y) {
        // A positive height in the header means the bottom row is stored first, so y = 0 goes
        // last.
        uint8_t* row = &file[54 + static_cast<size_t>(height - 1 - y) * rowBytes];
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* px = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            // Bitmaps store blue first, so red and blue trade places.
            row[x * 3 + 0] = px[2];
            row[x * 3 + 1] = px[1];
            row[x * 3 + 2] = px[0];
        }
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    // EXPECT is used because ASSERT needs a function returning void.
    EXPECT_NE(out, nullptr) << path;
    if (out) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    return path;
}

inline std::string WriteText(const std::string& fileName, const char* text)
{
    const std::string path = ::testing::TempDir() + fileName;
    // Binary mode keeps line endings exactly as given in the text.
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fputs(text, out);
        std::fclose(out);
    }
    return path;
}

} // namespace tav::test
