// Building the mask plane from host images and applying it to them. Every image is canvas-sized and
// packed (rows of canvasWidth x 4 or x 3 bytes), so pixel i of the plane is pixel i of the image.
#include <cmath>
#include <cstdlib>

#include "engine/canvas.h"
#include "imaging/colour.h"
#include "mask/mask.h"

namespace tav::mask {

using engine::canvasHeight;
using engine::canvasWidth;
using engine::CanvasPixels;

namespace {

// Writes value into every plane entry whose pixel matches; the others keep theirs, so calls add up.
// Matches(pixel) is a lambda, inlined into the loop.
template <size_t kBytes, class Match>
void MarkMatches(const uint8_t* image, uint16_t value, Match matches) noexcept
{
    uint16_t* plane = MaskIfPresent();
    if (!plane || !image)
        return;
    for (size_t i = 0, n = CanvasPixels(); i < n; ++i, image += kBytes)
    {
        // A select, not a branch: whether a pixel matches is unpredictable.
        const uint16_t keep = static_cast<uint16_t>(-static_cast<int32_t>(!matches(image)));
        plane[i] = static_cast<uint16_t>((plane[i] & keep) | (value & ~keep));
    }
}

inline uint8_t LowByte(int32_t value) noexcept { return static_cast<uint8_t>(value); }

// The hue test of the hue and HSL ranges: any of |trunc(h - h0)|, |trunc(h - (h0 - 360))| and
// |trunc(h - 360 - h0)| within the tolerance; the last two wrap the hue circle. Hues lie in -1..360,
// so every difference fits an int.
struct HueWindow {
    double h0;
    double h0Minus360; // h0 - 360, once per call
    template <class Tolerance>
    bool Holds(double h, Tolerance tolerance) const noexcept
    {
        // All three are evaluated (| rather than ||) so the loop does not branch on them.
        return (std::abs(static_cast<int32_t>(h - h0)) <= tolerance) |
               (std::abs(static_cast<int32_t>(h - h0Minus360)) <= tolerance) |
               (std::abs(static_cast<int32_t>(h - 360 - h0)) <= tolerance);
    }
};

} // namespace

// Decision: the reference colour and alpha arguments are bytes, so only their low byte is used.

void CreateMaskFromRGBAImageColor(const uint8_t* rgba32, int32_t r, int32_t g, int32_t b, int32_t k) noexcept
{
    const uint8_t red = LowByte(r), green = LowByte(g), blue = LowByte(b);
    MarkMatches<4>(rgba32, StrengthToMaskValue(k),
                   [=](const uint8_t* p) { return p[0] == red && p[1] == green && p[2] == blue; });
}

void CreateMaskFromRGB24ImageColor(const uint8_t* rgb24, int32_t r, int32_t g, int32_t b, int32_t k) noexcept
{
    const uint8_t red = LowByte(r), green = LowByte(g), blue = LowByte(b);
    MarkMatches<3>(rgb24, StrengthToMaskValue(k),
                   [=](const uint8_t* p) { return p[0] == red && p[1] == green && p[2] == blue; });
}

void CreateMaskFromRGBAImageColorRange(const uint8_t* rgba32, int32_t r, int32_t g, int32_t b, int32_t t,
                                       int32_t k) noexcept
{
    const int32_t red = LowByte(r), green = LowByte(g), blue = LowByte(b);
    const int64_t tolerance = PercentToByteTolerance(t);
    MarkMatches<4>(rgba32, StrengthToMaskValue(k), [=](const uint8_t* p) {
        return std::abs(p[0] - red) <= tolerance && std::abs(p[1] - green) <= tolerance &&
               std::abs(p[2] - blue) <= tolerance;
    });
}

void CreateMaskFromRGBAImageAlphaRange(const uint8_t* rgba32, int32_t a, int32_t t, int32_t k) noexcept
{
    const int32_t alpha = LowByte(a);
    const int64_t tolerance = PercentToByteTolerance(t);
    MarkMatches<4>(rgba32, StrengthToMaskValue(k),
                   [=](const uint8_t* p) { return std::abs(p[3] - alpha) <= tolerance; });
}

// |(R + G + B) / 3 - (r + g + b) / 3| within the tolerance, integer means.
void CreateMaskFromRGBAImageLuminanceRange(const uint8_t* rgba32, int32_t r, int32_t g, int32_t b, int32_t t,
                                           int32_t k) noexcept
{
    const int32_t reference = (LowByte(r) + LowByte(g) + LowByte(b)) / 3;
    const int64_t tolerance = PercentToByteTolerance(t);
    MarkMatches<4>(rgba32, StrengthToMaskValue(k), [=](const uint8_t* p) {
        return std::abs((p[0] + p[1] + p[2]) / 3 - reference) <= tolerance;
    });
}

HueReference MakeHueReference(double h0, int64_t tolerance) noexcept
{
    const int64_t kept = tolerance < -1 ? -1 : tolerance > 1000 ? 1000 : tolerance;
    return HueReference{h0, h0 - 360, static_cast<int32_t>(kept)};
}

void HueRangeScalar(const uint8_t* rgba32, uint16_t* plane, size_t count, const HueReference& reference,
                    uint16_t value) noexcept
{
    const HueWindow window{reference.h0, reference.h0Minus360};
    const int32_t tolerance = reference.tolerance;
    for (size_t i = 0; i < count; ++i, rgba32 += 4) {
        const bool matches = window.Holds(imaging::HueOfRGB(rgba32[0], rgba32[1], rgba32[2]), tolerance);
        const uint16_t keep = static_cast<uint16_t>(-static_cast<int32_t>(!matches));
        plane[i] = static_cast<uint16_t>((plane[i] & keep) | (value & ~keep));
    }
}

// Hue within trunc(t x 1.8) degrees of the reference hue (-1 for a grey reference, as for a grey pixel).
void CreateMaskFromRGBAImageHueRange(const uint8_t* rgba32, int32_t r, int32_t g, int32_t b, int32_t t,
                                     int32_t k) noexcept
{
    uint16_t* plane = MaskIfPresent();
    if (!plane || !rgba32)
        return;
    const HueReference reference =
        MakeHueReference(imaging::HueOfRGB(LowByte(r), LowByte(g), LowByte(b)), PercentToHueTolerance(t));
    if (hueSimd)
        HueRangeAvx2(rgba32, plane, CanvasPixels(), reference, StrengthToMaskValue(k));
    else
        HueRangeScalar(rgba32, plane, CanvasPixels(), reference, StrengthToMaskValue(k));
}

// Hue within hueTol x 180 degrees (the integer distance compared as a real), saturation within satTol
// and lightness within lumTol of the reference, all by RGBToHSL.
void CreateMaskFromRGBAImageHSLRange(const uint8_t* rgba32, int32_t r, int32_t g, int32_t b, double hueTol,
                                     double satTol, double lumTol, int32_t k) noexcept
{
    double h0, s0, l0;
    imaging::RGBToHSL(LowByte(r), LowByte(g), LowByte(b), h0, s0, l0);
    const HueWindow window{h0, h0 - 360};
    const double degrees = hueTol * 180;
    MarkMatches<4>(rgba32, StrengthToMaskValue(k), [=](const uint8_t* p) {
        double h, s, l;
        imaging::RGBToHSL(p[0], p[1], p[2], h, s, l);
        return window.Holds(h, degrees) && std::abs(s - s0) <= satTol && std::abs(l - l0) <= lumTol;
    });
}

// Flood map: one byte per canvas pixel, pitch canvasWidth; exactly 1 marks a pixel.
void CreateMaskFromFloodMask(const uint8_t* floodMap, int32_t k) noexcept
{
    MarkMatches<1>(floodMap, StrengthToMaskValue(k), [](const uint8_t* p) { return *p == 1; });
}

// Pixels where any of the four bytes differs between a and b get the low 16 bits of value as they are.
void CreateMaskFromDiff_RGBA32(const uint8_t* a, const uint8_t* b, int32_t value) noexcept
{
    uint16_t* plane = MaskIfPresent();
    if (!plane || !a || !b)
        return;
    const uint16_t written = static_cast<uint16_t>(value);
    for (size_t i = 0, n = CanvasPixels(); i < n; ++i, a += 4, b += 4)
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3])
            plane[i] = written;
}

namespace {

// With h = the high byte of the mask value: alpha = 0 when h = 0, kept when h = 255, else (alpha x (h + 1)) >> 8.
constexpr uint8_t MaskedAlpha(uint32_t alpha, uint32_t maskValue) noexcept
{
    const uint32_t h = maskValue >> 8;
    return static_cast<uint8_t>(h == 0 ? 0 : h == 255 ? alpha : (alpha * (h + 1)) >> 8);
}
static_assert(MaskedAlpha(200, 0x00FF) == 0 && MaskedAlpha(200, 0xFF00) == 200 && MaskedAlpha(255, 0x7F00) == 127);

} // namespace

// The buffer holds canvas columns x0..x1 and rows y0..y1 (inclusive), its first pixel at canvas (x0, y0).
// Buffer pixels that fall outside the canvas have no mask value and are left as they are.
// Decision: a pitch shorter than one buffer row is refused.
void ApplyMaskToAlphaRect_RGBA32(uint8_t* rgba32, int32_t pitchBytes, int32_t x0, int32_t y0, int32_t x1,
                                 int32_t y1) noexcept
{
    const uint16_t* plane = MaskIfPresent();
    if (!plane || !rgba32 || x1 < x0 || y1 < y0)
        return;
    const int64_t columns = int64_t{x1} - x0 + 1;
    if (int64_t{pitchBytes} < columns * 4)
        return;
    const int64_t left = x0 > 0 ? x0 : 0, top = y0 > 0 ? y0 : 0;
    const int64_t right = x1 < canvasWidth - 1 ? x1 : canvasWidth - 1;
    const int64_t bottom = y1 < canvasHeight - 1 ? y1 : canvasHeight - 1;
    for (int64_t y = top; y <= bottom; ++y) {
        const uint16_t* maskRow = plane + static_cast<size_t>(y) * static_cast<size_t>(canvasWidth);
        uint8_t* pixel = rgba32 + static_cast<size_t>(y - y0) * static_cast<size_t>(pitchBytes) +
                         static_cast<size_t>(left - x0) * 4;
        for (int64_t x = left; x <= right; ++x, pixel += 4)
            pixel[3] = MaskedAlpha(pixel[3], maskRow[x]);
    }
}

void ApplyMaskToAlpha_RGBA32(uint8_t* rgba32) noexcept
{
    const uint16_t* plane = MaskIfPresent();
    if (!plane || !rgba32)
        return;
    for (size_t i = 0, n = CanvasPixels(); i < n; ++i)
        rgba32[4 * i + 3] = MaskedAlpha(rgba32[4 * i + 3], plane[i]);
}

// Pixels whose |alpha - a| is within trunc(t x 2.56) get the four bytes (r, g, b, alpha).
// Decision: like every operation here it does nothing while there is no canvas (no mask plane), so a
// call after DeleteImage does not walk a buffer sized by the departed canvas.
void ReplaceFromRGBAImageAlphaRange(uint8_t* rgba32, int32_t a, int32_t t, int32_t r, int32_t g, int32_t b,
                                    int32_t alpha) noexcept
{
    if (!rgba32 || !MaskIfPresent())
        return;
    const int32_t reference = LowByte(a);
    const int64_t tolerance = PercentToByteTolerance(t);
    const uint8_t red = LowByte(r), green = LowByte(g), blue = LowByte(b), newAlpha = LowByte(alpha);
    for (size_t i = 0, n = CanvasPixels(); i < n; ++i, rgba32 += 4)
        if (std::abs(rgba32[3] - reference) <= tolerance) {
            rgba32[0] = red;
            rgba32[1] = green;
            rgba32[2] = blue;
            rgba32[3] = newAlpha;
        }
}

} // namespace tav::mask
