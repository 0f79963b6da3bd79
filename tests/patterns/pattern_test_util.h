// Shared helpers of the pattern-script tests: script files in the scratch folder and the shipped library.
#pragma once

#include "test_fixture.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tav::test {

// Writes text to a scratch file and answers its path.
inline std::string WriteScript(const std::string& name, const std::string& text)
{
    const std::string path = ScratchPath(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

inline std::filesystem::path ShippedPatterns()
{
    return std::filesystem::path(TAV_TEST_DATA_DIR) / ".." / ".." / "share" / "tavwork" / "patterns";
}

// Every shipped script, in name order.
inline std::vector<std::filesystem::path> ShippedScripts()
{
    std::vector<std::filesystem::path> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ShippedPatterns()))
        if (e.is_regular_file() && e.path().extension() == ".tvp")
            all.push_back(e.path());
    std::sort(all.begin(), all.end());
    return all;
}

// FNV-1a over bytes: a pinned picture checksum.
inline uint32_t Checksum(const std::vector<uint8_t>& bytes)
{
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes)
        h = (h ^ b) * 16777619u;
    return h;
}

} // namespace tav::test
