// Small RGBA32 images and probes shared by the imaging tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/colour.h"

namespace tav::test {

struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> px; // width x height x 4
    Image() = default;
    Image(int32_t w, int32_t h) : width(w), height(h), px(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* at(int32_t x, int32_t y) { return px.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const uint8_t* at(int32_t x, int32_t y) const { return px.data() + (static_cast<size_t>(y) * width + x) * 4; }
    void set(int32_t x, int32_t y, int r, int g, int b, int a)
    {
        uint8_t* p = at(x, y);
        p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b), p[3] = uint8_t(a);
    }
};

// Random colours; alpha drawn from {0, 1, 128, 254, 255, random} so transparent and partly
// transparent pixels are always present.
inline Image RandomImage(int32_t w, int32_t h, uint32_t seed)
{
    Image img(w, h);
    std::mt19937 rng(seed);
    const uint8_t alphas[] = {0, 1, 128, 254, 255, 255};
    for (size_t i = 0; i < img.px.size(); i += 4) {
        img.px[i] = uint8_t(rng()), img.px[i + 1] = uint8_t(rng()), img.px[i + 2] = uint8_t(rng());
        const uint32_t pick = rng() % 7;
        img.px[i + 3] = pick < 6 ? alphas[pick] : uint8_t(rng());
    }
    return img;
}

// Smooth gradients with a little noise (so neighbour rules fire on some pairs and not on others).
inline Image SoftImage(int32_t w, int32_t h, uint32_t seed)
{
    Image img(w, h);
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int n = int(rng() % 24) - 12;
            auto c = [&](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
            img.set(x, y, c(x * 255 / (w > 1 ? w - 1 : 1) + n), c(y * 255 / (h > 1 ? h - 1 : 1) - n), c(128 + n * 4),
                    (x + y) % 5 == 0 ? 0 : (x * 7 + y) % 3 == 0 ? 128 : 255);
        }
    return img;
}

} // namespace tav::test
