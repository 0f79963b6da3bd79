#include "imageops/table_mean.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "engine/buffer.h"
#include "imageops/effect_common.h"

namespace tav::imageops {

namespace {

using detail::Clamp;
using detail::RowOf;
using detail::ToByte;

// Decision: windows reach at most 2^19 pixels each side of the centre, which keeps (2r + 1)^2 times the
// table's fixed point in 62 bits with at least 18 fractional bits for any table below 2^3.
constexpr int32_t kMaxRadius = 1 << 19;

// The table in fixed point and the byte of every window sum.
struct Levels {
    int32_t fraction = 0;            // K: table values are held as round(value x 2^K)
    double count = 0;                // samples in a window
    int64_t q[256] = {};
    // Sums are turned into a rank that grows with the byte: rank = sign x sum + offset, 0 .. span.
    int64_t sign = 1, offset = 0, span = 0;
    // The ranks where the byte changes: step[0] = 0 and level[i] is the byte from step[i] on;
    // step[steps] stops every search.
    int64_t step[257] = {};
    uint8_t level[256] = {};
    int32_t steps = 0;
    // rank >> shift picks a bucket; base holds the last step at or before each bucket's first rank.
    // oneStep: no bucket has two steps after its first rank.
    int32_t shift = 0;
    bool oneStep = false;
    std::vector<uint8_t> base;
    double (*inverse)(double) = nullptr;

    uint8_t Exact(int64_t sum) const { return ToByte(inverse(std::ldexp(static_cast<double>(sum), -fraction) / count)); }
};

// The byte of a rank: the step at the bucket's start, then past the steps inside the bucket (one, without
// a branch, when the buckets are narrower than the gaps between the steps).
template <bool kOneStep>
inline uint8_t LevelOf(const uint8_t* base, const int64_t* step, const uint8_t* level, int32_t shift,
                       int64_t rank) noexcept
{
    uint32_t i = base[static_cast<size_t>(rank >> shift)];
    i += step[i + 1] <= rank ? 1u : 0u;
    if constexpr (!kOneStep)
        while (step[i + 1] <= rank)
            ++i;
    return level[i];
}

void MakeLevels(Levels& l, int32_t radius, const double* table, double (*inverse)(double))
{
    const double side = 2.0 * radius + 1.0;
    l.count = side * side;
    l.inverse = inverse;
    double largest = 0;
    for (int32_t v = 0; v < 256; ++v)
        largest = std::max(largest, table[v]);
    // The largest K with count x largest x 2^K below 2^62 (then count x q stays below 2^63).
    int32_t k = 62;
    while (k > 0 && std::ldexp(l.count * largest, k) >= 0x1p62)
        --k;
    l.fraction = k;
    int64_t qLow = std::numeric_limits<int64_t>::max(), qHigh = 0;
    for (int32_t v = 0; v < 256; ++v) {
        l.q[v] = std::llround(std::ldexp(table[v], k));
        qLow = std::min(qLow, l.q[v]), qHigh = std::max(qHigh, l.q[v]);
    }
    const int64_t n = static_cast<int64_t>(side) * static_cast<int64_t>(side);
    const int64_t low = n * qLow, high = n * qHigh;
    const bool rising = l.Exact(low) <= l.Exact(high);
    l.sign = rising ? 1 : -1;
    l.offset = rising ? -low : high;
    l.span = high - low;
    const auto byteAt = [&](int64_t rank) { return l.Exact(rising ? rank + low : high - rank); };
    // The smallest rank whose byte is b or more, for every b (span + 1 when none is), by bisection; each
    // distinct one starts a step.
    l.steps = 1;
    int64_t from = 0;
    for (int32_t b = 1; b < 256; ++b) {
        int64_t lo = from, hi = l.span + 1;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (byteAt(mid) >= b)
                hi = mid;
            else
                lo = mid + 1;
        }
        from = lo;
        if (lo > l.span)
            break;
        if (lo > l.step[l.steps - 1])
            l.step[l.steps++] = lo;
        l.level[l.steps - 1] = static_cast<uint8_t>(b);
    }
    l.step[l.steps] = std::numeric_limits<int64_t>::max();
    // Buckets of 2^shift ranks, no wider than the narrowest gap between steps where 2^8 .. 2^18 buckets allow.
    int64_t gap = l.span + 1;
    for (int32_t i = 1; i + 1 < l.steps; ++i)
        gap = std::min(gap, l.step[i + 1] - l.step[i]);
    int32_t bits = 0, gapBits = 0;
    while (bits < 63 && (l.span >> bits) != 0)
        ++bits;
    while (gapBits < 62 && (int64_t{2} << gapBits) <= gap)
        ++gapBits;
    l.shift = std::clamp(gapBits, std::max(bits - 18, 0), std::max(bits - 8, 0));
    l.oneStep = l.shift <= gapBits;
    const size_t buckets = static_cast<size_t>(l.span >> l.shift) + 1;
    l.base.resize(buckets);
    uint32_t i = 0;
    for (size_t j = 0; j < buckets; ++j) {
        const int64_t rank = static_cast<int64_t>(j) << l.shift;
        while (l.step[i + 1] <= rank)
            ++i;
        l.base[j] = static_cast<uint8_t>(i);
    }
}

// Adds count x q[row[i]] to sums[i].
inline void AddRow(int64_t* sums, const uint8_t* row, size_t values, const int64_t* q, int64_t count) noexcept
{
    for (size_t i = 0; i < values; ++i)
        sums[i] += count * q[row[i]];
}

// One output row from the column sums: the window sum of every channel slid along the row.
template <bool kRising, bool kOneStep>
void RowOfSums(const Levels& l, const int64_t* col, const int32_t* moves, int32_t width, int32_t bpp, int32_t r,
               uint8_t* out) noexcept
{
    const int32_t right = std::min(r, width - 1);
    int64_t sums[4];
    for (int32_t c = 0; c < bpp; ++c) {
        int64_t sum = (int64_t{r} + 1) * col[c];
        for (int32_t k = 1; k <= right; ++k)
            sum += col[static_cast<size_t>(k) * bpp + c];
        sums[c] = sum + (r - right) * col[static_cast<size_t>(width - 1) * bpp + c];
    }
    // Locals, so the byte stores below cannot make the compiler read them again.
    const int64_t offset = l.offset;
    const int32_t shift = l.shift;
    const uint8_t* base = l.base.data();
    const int64_t* step = l.step;
    const uint8_t* level = l.level;
    const auto byteOf = [=](int64_t sum) {
        return LevelOf<kOneStep>(base, step, level, shift, kRising ? sum + offset : offset - sum);
    };
    const auto pixels = [&](auto channels) {
        for (int32_t x = 0; x < width; ++x, out += channels) {
            const int64_t* enter = col + moves[2 * x];
            const int64_t* leave = col + moves[2 * x + 1];
            for (int32_t c = 0; c < channels; ++c) {
                out[c] = byteOf(sums[c]);
                sums[c] += enter[c] - leave[c];
            }
        }
    };
    if (bpp == 4)
        pixels(std::integral_constant<int32_t, 4>{});
    else
        pixels(bpp);
}

using RowPass = void (*)(const Levels&, const int64_t*, const int32_t*, int32_t, int32_t, int32_t, uint8_t*) noexcept;

} // namespace

bool TableWindowMean(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                     uint8_t* dst, int32_t dstStride, int32_t radius, int32_t channelMask, const double* table,
                     double (*inverse)(double), bool running)
{
    const int32_t r = std::clamp(radius, 0, kMaxRadius);
    const int32_t bpp = bytesPerPixel;
    const size_t rowValues = static_cast<size_t>(width) * static_cast<size_t>(bpp);
    Levels levels;
    try {
        MakeLevels(levels, r, table, inverse);
    } catch (...) {
        return false;
    }
    const int64_t* q = levels.q;
    // Output rows are written while later source rows are still read: a shared picture is copied first.
    Buffer<uint8_t> copy;
    const uintptr_t s0 = reinterpret_cast<uintptr_t>(src), d0 = reinterpret_cast<uintptr_t>(dst);
    const uintptr_t sEnd = s0 + static_cast<size_t>(srcStride) * static_cast<size_t>(height);
    const uintptr_t dEnd = d0 + static_cast<size_t>(dstStride) * static_cast<size_t>(height);
    if (s0 < dEnd && d0 < sEnd) {
        if (!detail::CopyPacked(copy, src, width, height, bpp, srcStride))
            return false;
        src = copy.data;
        srcStride = static_cast<int32_t>(rowValues);
    }
    const auto write = [&](uint8_t* out, const uint8_t* in, size_t i, int32_t c, int64_t sum) {
        out[i] = (channelMask >> c & 1) ? levels.Exact(sum) : in[i];
    };
    if (!running) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                for (int32_t c = 0; c < bpp; ++c) {
                    int64_t sum = 0;
                    for (int32_t dy = -r; dy <= r; ++dy)
                        for (int32_t dx = -r; dx <= r; ++dx)
                            sum += q[RowOf(src, srcStride, Clamp(y + dy, height))[static_cast<size_t>(Clamp(x + dx, width)) * bpp + c]];
                    write(RowOf(dst, dstStride, y), RowOf(src, srcStride, y), static_cast<size_t>(x) * bpp + c, c, sum);
                }
        return true;
    }
    Buffer<int64_t> column;
    if (!column.Allocate(rowValues))
        return false;
    int64_t* col = column.data;
    // Column sums of output row 0: the top row r + 1 times, rows 1 .. r below it (the last repeated).
    std::fill(col, col + rowValues, int64_t{0});
    AddRow(col, src, rowValues, q, int64_t{r} + 1);
    const int32_t below = std::min(r, height - 1);
    for (int32_t k = 1; k <= below; ++k)
        AddRow(col, RowOf(src, srcStride, k), rowValues, q, 1);
    if (r > below)
        AddRow(col, RowOf(src, srcStride, height - 1), rowValues, q, r - below);
    // Offsets of the columns entering and leaving the window after each x.
    Buffer<int32_t> moves;
    if (!moves.Allocate(2 * static_cast<size_t>(width)))
        return false;
    for (int32_t x = 0; x < width; ++x) {
        moves.data[2 * x] = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + r + 1, width - 1)) * bpp;
        moves.data[2 * x + 1] = std::max(x - r, 0) * bpp;
    }
    const bool allChannels = (channelMask & ((1 << bpp) - 1)) == (1 << bpp) - 1;
    const RowPass rowOf = levels.sign > 0 ? (levels.oneStep ? RowOfSums<true, true> : RowOfSums<true, false>)
                                          : (levels.oneStep ? RowOfSums<false, true> : RowOfSums<false, false>);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = RowOf(src, srcStride, y);
        uint8_t* out = RowOf(dst, dstStride, y);
        rowOf(levels, col, moves.data, width, bpp, r, out);
        if (!allChannels)
            for (size_t i = 0; i < rowValues; ++i)
                if (!(channelMask >> (i % static_cast<size_t>(bpp)) & 1))
                    out[i] = in[i];
        if (y + 1 == height)
            break;
        const uint8_t* enter = RowOf(src, srcStride, static_cast<int32_t>(std::min<int64_t>(int64_t{y} + r + 1, height - 1)));
        const uint8_t* leave = RowOf(src, srcStride, std::max(y - r, 0));
        for (size_t i = 0; i < rowValues; ++i)
            col[i] += q[enter[i]] - q[leave[i]];
    }
    return true;
}

} // namespace tav::imageops
