// Our own 256-colour quantiser: exact palettes for pictures of few colours, median cut otherwise.
//
// Median cut works on a histogram of 5 bits per channel (32768 cells). A box is a range of cells
// in each channel; the box with the largest pixel count x longest side is cut across that side at
// its pixel median, until there are as many boxes as colours. Each palette entry is the mean of
// the pixels in its box (rounded). Pixels map to the nearest entry (squared
// distance), looked up once per histogram cell; dithering spreads the error Floyd-Steinberg style
// (7/16 right, 3/16 below left, 5/16 below, 1/16 below right).
#include <cstdlib>

#include "codecs/codec_internal.h"

namespace tav::codecs {

namespace {

constexpr int kCells = 32768;
inline int Cell(int r, int g, int b) noexcept { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }

struct Box {
    int lo[3], hi[3]; // inclusive cell ranges
    uint64_t count;
};

uint64_t BoxCount(const uint32_t* hist, const Box& b) noexcept
{
    uint64_t n = 0;
    for (int r = b.lo[0]; r <= b.hi[0]; ++r)
        for (int g = b.lo[1]; g <= b.hi[1]; ++g)
            for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl)
                n += hist[r << 10 | g << 5 | bl];
    return n;
}

// Which box to cut next: the one whose pixels times its longest side is largest, so both
// crowded boxes and wide boxes get cut (count alone leaves rare but distant colours merged).
uint64_t Priority(const Box& b) noexcept
{
    int longest = 0;
    for (int c = 0; c < 3; ++c)
        longest = b.hi[c] - b.lo[c] > longest ? b.hi[c] - b.lo[c] : longest;
    return b.count * static_cast<uint64_t>(longest + 1);
}

// Shrinks the box to the cells that hold pixels.
void Shrink(const uint32_t* hist, Box& b) noexcept
{
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    for (int r = b.lo[0]; r <= b.hi[0]; ++r)
        for (int g = b.lo[1]; g <= b.hi[1]; ++g)
            for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl)
                if (hist[r << 10 | g << 5 | bl]) {
                    const int v[3] = {r, g, bl};
                    for (int c = 0; c < 3; ++c)
                        lo[c] = v[c] < lo[c] ? v[c] : lo[c], hi[c] = v[c] > hi[c] ? v[c] : hi[c];
                }
    for (int c = 0; c < 3; ++c)
        if (lo[c] <= hi[c])
            b.lo[c] = lo[c], b.hi[c] = hi[c];
}

// Up to `colours` distinct colours exactly; false when there are more.
bool ExactPalette(const uint8_t* rgb, int32_t width, int32_t height, int32_t stride, int32_t colours,
                  uint8_t* indices, uint8_t* palette) noexcept
{
    constexpr int kSlots = 1024; // open addressing, load at most 1/4
    uint32_t keys[kSlots];
    uint8_t values[kSlots];
    std::memset(keys, 0xFF, sizeof keys);
    int used = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = rgb + static_cast<size_t>(y) * static_cast<size_t>(stride);
            for (int32_t x = 0; x < width; ++x, s += 3) {
                const uint32_t key = static_cast<uint32_t>(s[0]) << 16 | s[1] << 8 | s[2];
                uint32_t slot = (key * 2654435761u) >> 22;
                while (keys[slot] != key && keys[slot] != 0xFFFFFFFFu)
                    slot = (slot + 1) & (kSlots - 1);
                if (keys[slot] == 0xFFFFFFFFu) {
                    if (used == colours)
                        return false;
                    keys[slot] = key;
                    values[slot] = static_cast<uint8_t>(used);
                    palette[3 * used] = s[0], palette[3 * used + 1] = s[1], palette[3 * used + 2] = s[2];
                    ++used;
                }
                if (pass == 1)
                    indices[static_cast<size_t>(y) * width + x] = values[slot];
            }
        }
    for (int i = used; i < colours; ++i)
        palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = 0;
    return true;
}

} // namespace

int32_t QuantizeRGBTo8Bit(const uint8_t* rgb, int32_t width, int32_t height, int32_t stride, uint8_t* indices,
                          int32_t colours, uint8_t* palette, int32_t dither, int32_t)
{
    if (!rgb || !indices || !palette || width <= 0 || height <= 0 || stride < width * 3 || colours < 2 ||
        colours > 256)
        return 0;
    if (ExactPalette(rgb, width, height, stride, colours, indices, palette))
        return 1;
    uint32_t* hist = static_cast<uint32_t*>(std::calloc(kCells, sizeof(uint32_t)));
    // Exact channel sums per cell, so palette entries are the true means of their pixels.
    uint64_t* sums = static_cast<uint64_t*>(std::calloc(kCells * 3, sizeof(uint64_t)));
    int16_t* lookup = static_cast<int16_t*>(std::malloc(kCells * sizeof(int16_t)));
    Box* boxes = static_cast<Box*>(std::malloc(sizeof(Box) * static_cast<size_t>(colours)));
    int* errors = static_cast<int*>(std::calloc(static_cast<size_t>(width + 2) * 2 * 3, sizeof(int)));
    if (!hist || !sums || !lookup || !boxes || !errors) {
        std::free(hist), std::free(sums), std::free(lookup), std::free(boxes), std::free(errors);
        return 0;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = rgb + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int32_t x = 0; x < width; ++x, s += 3) {
            const int cell = Cell(s[0], s[1], s[2]);
            ++hist[cell]; // a picture of 2^32 pixels of one colour cannot reach here
            sums[3 * cell] += s[0], sums[3 * cell + 1] += s[1], sums[3 * cell + 2] += s[2];
        }
    }
    int count = 1;
    boxes[0] = Box{{0, 0, 0}, {31, 31, 31}, 0};
    Shrink(hist, boxes[0]);
    boxes[0].count = BoxCount(hist, boxes[0]);
    while (count < colours) {
        int best = -1;
        for (int i = 0; i < count; ++i) {
            const Box& b = boxes[i];
            const bool splittable = b.hi[0] > b.lo[0] || b.hi[1] > b.lo[1] || b.hi[2] > b.lo[2];
            if (splittable && (best < 0 || Priority(b) > Priority(boxes[best])))
                best = i;
        }
        if (best < 0)
            break;
        Box& b = boxes[best];
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (b.hi[c] - b.lo[c] > b.hi[axis] - b.lo[axis])
                axis = c;
        // Cut after the slice where the running count reaches half the box.
        uint64_t running = 0;
        int cut = b.lo[axis];
        for (int v = b.lo[axis]; v < b.hi[axis]; ++v) {
            Box slice = b;
            slice.lo[axis] = slice.hi[axis] = v;
            running += BoxCount(hist, slice);
            cut = v;
            if (running * 2 >= b.count)
                break;
        }
        Box upper = b;
        b.hi[axis] = cut;
        upper.lo[axis] = cut + 1;
        Shrink(hist, b);
        Shrink(hist, upper);
        b.count = BoxCount(hist, b);
        upper.count = BoxCount(hist, upper);
        boxes[count++] = upper;
    }
    for (int i = 0; i < colours; ++i) {
        uint64_t sum[3] = {}, n = 0;
        if (i < count) {
            const Box& b = boxes[i];
            for (int r = b.lo[0]; r <= b.hi[0]; ++r)
                for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                    for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                        const int cell = r << 10 | g << 5 | bl;
                        sum[0] += sums[3 * cell], sum[1] += sums[3 * cell + 1], sum[2] += sums[3 * cell + 2];
                        n += hist[cell];
                    }
        }
        for (int c = 0; c < 3; ++c)
            palette[3 * i + c] = static_cast<uint8_t>(n ? (sum[c] + n / 2) / n : 0);
    }
    for (int i = 0; i < kCells; ++i)
        lookup[i] = -1;
    auto nearest = [&](int r, int g, int b) {
        const int cell = Cell(r, g, b);
        if (lookup[cell] < 0) {
            const int cr = (cell >> 10) * 8 + 4, cg = ((cell >> 5) & 31) * 8 + 4, cb = (cell & 31) * 8 + 4;
            int best = 0, bestDistance = 1 << 30;
            for (int i = 0; i < count; ++i) {
                const int dr = cr - palette[3 * i], dg = cg - palette[3 * i + 1], db = cb - palette[3 * i + 2];
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestDistance)
                    bestDistance = d, best = i;
            }
            lookup[cell] = static_cast<int16_t>(best);
        }
        return lookup[cell];
    };
    int* current = errors;
    int* next = errors + (width + 2) * 3;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = rgb + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint8_t* d = indices + static_cast<size_t>(y) * width;
        std::memset(next, 0, sizeof(int) * static_cast<size_t>(width + 2) * 3);
        for (int32_t x = 0; x < width; ++x) {
            int v[3];
            for (int c = 0; c < 3; ++c) {
                const int e = dither ? current[(x + 1) * 3 + c] / 16 : 0;
                const int t = s[3 * x + c] + e;
                v[c] = t < 0 ? 0 : t > 255 ? 255 : t;
            }
            const int index = nearest(v[0], v[1], v[2]);
            d[x] = static_cast<uint8_t>(index);
            if (dither)
                for (int c = 0; c < 3; ++c) {
                    const int err = v[c] - palette[3 * index + c];
                    current[(x + 2) * 3 + c] += err * 7;
                    next[x * 3 + c] += err * 3;
                    next[(x + 1) * 3 + c] += err * 5;
                    next[(x + 2) * 3 + c] += err;
                }
        }
        int* t = current;
        current = next;
        next = t;
    }
    std::free(hist), std::free(sums), std::free(lookup), std::free(boxes), std::free(errors);
    return 1;
}

} // namespace tav::codecs
