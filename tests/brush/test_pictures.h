// Pictures handed to the grit and shape loaders in place of image files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tav::test {

struct Picture {
    std::string name;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
inline std::vector<Picture> pictures;
inline int32_t pictureReads = 0;

// Reader for brush::pictureFileReader: a copy of the named picture (GlobalFree it), or null.
inline uint8_t* ReadTestPicture(const char* name, int32_t* width, int32_t* height)
{
    for (const Picture& p : pictures)
        if (p.name == name) {
            ++pictureReads;
            auto* block = static_cast<uint8_t*>(platform::GlobalAlloc(p.rgba.size()));
            std::memcpy(block, p.rgba.data(), p.rgba.size());
            *width = p.width;
            *height = p.height;
            return block;
        }
    return nullptr;
}

// Opaque picture of grey levels level(x, y).
template <class Level>
Picture MakePicture(const char* name, int32_t w, int32_t h, Level level)
{
    Picture p{name, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* px = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
            px[0] = px[1] = px[2] = static_cast<uint8_t>(level(x, y));
            px[3] = 255;
        }
    return p;
}

} // namespace tav::test
