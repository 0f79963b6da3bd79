// A pixel position of the imaging library's calls.
#pragma once

#include <cstdint>

namespace tav::imageops {

struct Point {
    int32_t x = 0, y = 0;
};

} // namespace tav::imageops
