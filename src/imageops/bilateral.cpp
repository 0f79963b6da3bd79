/*
 * Smooths an interleaved byte image while keeping its edges, by a weighted mean over a disc around
 * each pixel. BilateralPlanes spreads the bytes into float planes with a repeated border, then
 * tabulates the disc's offsets and spatial exponents once in a Window that all pixels share. Each
 * row goes through the vector kernels in groups of lanes where they apply, and PixelStep finishes
 * the rest. Both routes yield a weight total and one sum per plane, which Round turns into a byte.
 */
#include "imageops/bilateral.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/buffer.h"
#include "imageops/bilateral_lanes.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tav::imageops {

float Exp2NonPositive(float x) noexcept
{
    // The floor keeps i + 127 at 2 or more, so the exponent field built below stays that of a
    // normal float, and it bounds the integer conversion.
    x = x < -125.0f ? -125.0f : x;
    // x <= 0: the truncated integer part i is the ceiling, so the fraction f = x - i lies in (-1, 0].
    const int32_t i = static_cast<int32_t>(x);
    const float f = x - static_cast<float>(i);
    // 2^f on (-1, 0]: Taylor terms of e^(f ln 2) to the fourth power.
    float p = 9.6181291e-3f;
    // Horner steps. For x = -1.5, i = -1 and f = -0.5, p ends near 0.70715, and times 2^-1 gives
    // 0.35357 against the exact 0.35355.
    p = p * f + 5.5504109e-2f;
    p = p * f + 2.4022651e-1f;
    p = p * f + 6.9314718e-1f;
    p = p * f + 1.0f;
    const uint32_t bits = static_cast<uint32_t>(i + 127) << 23;
    float two;
    std::memcpy(&two, &bits, 4);
    return p * two;
}

using namespace bilateral;

namespace {

// SSE2 lanes of the colour kernel.
#ifdef __SSE2__
struct Sse {
    using V = __m128;
    using I = __m128i;
    static constexpr int32_t kLanes = 4;
    static V Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V Set(float v) { return _mm_set1_ps(v); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Max(V a, V b) { return _mm_max_ps(a, b); }
    // -0.0f has only the sign bit set, so the and-not clears the sign and leaves the magnitude.
    static V Abs(V a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
    // Truncates toward zero like the scalar cast in Exp2NonPositive; a rounding conversion would
    // split x differently and could change the bytes.
    static I Trunc(V a) { return _mm_cvttps_epi32(a); }
    static V ToFloat(I a) { return _mm_cvtepi32_ps(a); }
    static V Exponent(I a) { return _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(a, _mm_set1_epi32(127)), 23)); }
};
#endif

#ifdef __SSE2__
template <int32_t kPlanes>
void ColourSse(const float* plane, size_t planeSize, const Window& win, size_t i, float rangeScale, float* out) noexcept
{
    ColourLanes<Sse, kPlanes>(plane, planeSize, win, i, rangeScale, out);
}
#endif

// The scalar pixel step: sums of one pixel (any plane count; the first three, or the only one, decide
// the colour distance).
void PixelStep(const float* plane, size_t planeSize, int32_t planes, const Window& win, size_t i, float rangeScale,
               float* total, float* sum) noexcept
{
    const int32_t colourPlanes = planes >= 3 ? 3 : 1;
    *total = 0.0f;
    for (int32_t k = 0; k < planes; ++k)
        sum[k] = 0.0f;
    for (size_t o = 0; o < win.offset.size(); ++o) {
        // i indexes the padded plane, so even a corner pixel's offsets land inside the border and
        // need no bounds test.
        const float* q = plane + static_cast<ptrdiff_t>(i) + win.offset[o];
        float d = std::fabs(q[0] - plane[i]);
        if (colourPlanes == 3) {
            d = d + std::fabs(q[planeSize] - plane[planeSize + i]);
            d = d + std::fabs(q[2 * planeSize] - plane[2 * planeSize + i]);
        }
        // The exponents are added before the single power, which equals multiplying the two
        // weights. With nonzero spatial and colour the centre entry weighs 1, so total cannot be
        // zero when Round divides by it.
        const float w = Exp2NonPositive(d * d * rangeScale + win.exponent[o]);
        *total = *total + w;
        for (int32_t k = 0; k < planes; ++k)
            sum[k] = sum[k] + w * q[planeSize * static_cast<size_t>(k)];
    }
}

inline uint8_t Round(float sum, float total) noexcept
{
    // Adding a half and truncating rounds to nearest: 381 / 2 = 190.5 becomes 191. The clamp comes
    // before the cast because converting an out-of-range float is undefined.
    const float v = sum / total + 0.5f;
    return static_cast<uint8_t>(v <= 0.0f ? 0.0f : v >= 255.0f ? 255.0f : v);
}

} // namespace

int32_t bilateralLanes = 8;

bool BilateralPlanes(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, int32_t bytesPerPixel,
                     uint8_t* dst, int32_t dstStride, int32_t radius, float spatial, float colour) noexcept
{
    const int32_t planes = bytesPerPixel;
    Window win;
    // A negative radius counts as 0; the disc is then the pixel alone and the output equals the
    // input.
    win.pad = std::max(radius, 0);
    win.paddedWidth = width + 2 * win.pad, win.paddedHeight = height + 2 * win.pad;
    win.planeSize = static_cast<size_t>(win.paddedWidth) * static_cast<size_t>(win.paddedHeight);
    Buffer<float> plane;
    if (!plane.Allocate(win.planeSize * static_cast<size_t>(planes)))
        return false;
    for (int32_t y = 0; y < win.paddedHeight; ++y) {
        // Clamping repeats the edge: with height 5 and pad 2, padded rows 0 to 8 read source rows
        // 0,0,0,1,2,3,4,4,4. Width and height must be at least 1.
        const uint8_t* in = src + static_cast<ptrdiff_t>(std::clamp(y - win.pad, 0, height - 1)) * srcStride;
        for (int32_t c = 0; c < planes; ++c) {
            float* row = plane.data + win.planeSize * static_cast<size_t>(c) + static_cast<size_t>(y) * win.paddedWidth;
            for (int32_t x = 0; x < win.paddedWidth; ++x)
                row[x] = in[std::clamp(x - win.pad, 0, width - 1) * bytesPerPixel + c];
        }
    }
    const int32_t r = win.pad;
    // Weights as powers of two: 2^(D^2 x rangeScale + distance^2 x spatialScale), both scales negative.
    const float spatialScale = -1.44269504f / (2.0f * spatial * spatial);
    // push_back can throw, and an exception leaving this noexcept function would end the program.
    // Both failure returns come before dst is first written.
    try {
        for (int32_t dy = -r; dy <= r; ++dy)
            for (int32_t dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r) {
                    // offset and exponent are filled in step and share an index. Radius 1 gives
                    // five entries: above, left, centre, right, below.
                    win.offset.push_back(static_cast<ptrdiff_t>(dy) * win.paddedWidth + dx);
                    win.exponent.push_back(static_cast<float>(dx * dx + dy * dy) * spatialScale);
                }
    } catch (...) {
        return false;
    }
    const float rangeScale = -1.44269504f / (2.0f * colour * colour);
#if defined(__x86_64__)
    const int32_t lanes = bilateralLanes >= 8 && __builtin_cpu_supports("avx2") ? 8 : bilateralLanes >= 4 ? 4 : 1;
#elif defined(__SSE2__)
    const int32_t lanes = bilateralLanes >= 4 ? 4 : 1;
#else
    const int32_t lanes = 1;
#endif
    // Holds the weight totals first, then one group of sums per plane, each group lanes wide: five
    // groups of eight at most.
    alignas(32) float lane[8 * 5];
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        const size_t rowStart = static_cast<size_t>(y + r) * win.paddedWidth + r;
        int32_t x = 0;
        if (planes >= 3 && lanes > 1)
            for (; x + lanes <= width; x += lanes) {
                const size_t i = rowStart + x;
#if defined(__x86_64__)
                if (lanes == 8)
                    ColourAvx2(planes, plane.data, win.planeSize, win, i, rangeScale, lane);
                else
#endif
#ifdef __SSE2__
                    planes == 3 ? ColourSse<3>(plane.data, win.planeSize, win, i, rangeScale, lane)
                                : ColourSse<4>(plane.data, win.planeSize, win, i, rangeScale, lane);
#endif
                for (int32_t j = 0; j < lanes; ++j)
                    for (int32_t c = 0; c < planes; ++c)
                        out[(x + j) * bytesPerPixel + c] = Round(lane[lanes * (c + 1) + j], lane[j]);
            }
        // Takes the pixels left over, or the whole row for one or two planes: width 13 with 8
        // lanes leaves x = 8 to 12.
        for (; x < width; ++x) {
            float total, sum[4];
            PixelStep(plane.data, win.planeSize, planes, win, rowStart + x, rangeScale, &total, sum);
            for (int32_t c = 0; c < planes; ++c)
                out[x * bytesPerPixel + c] = Round(sum[c], total);
        }
    }
    return true;
}

} // namespace tav::imageops
