#include "imaging/adjust.h"

#include <cstring>

#include "engine/buffer.h"
#include "imaging/colour.h"
#include "imaging/colour_memo.h"
#include "imaging/filters.h"

namespace tav::imaging {

namespace {

inline double Clamp01(double v) noexcept { return v > 1 ? 1 : v < 0 ? 0 : v; }

// Per pixel, with (h, s, x) the colour in the model (x lightness or value):
//   h != -1: h += hueShift, minus 360 if above 360, then plus 360 if below 0; s = clamp(s + ds)
//   h == -1: h = 0, s = 0
//   x = clamp(x + dx); back to RGB.
template <bool kHSV>
uint32_t AdjustColour(int32_t r, int32_t g, int32_t b, int32_t hueShift, double ds, double dx) noexcept
{
    double h, s, x;
    if constexpr (kHSV)
        RGBToHSV(r, g, b, h, s, x);
    else
        RGBToHSL(r, g, b, h, s, x);
    if (h != -1) {
        h = h + hueShift;
        if (h > 360)
            h -= 360;
        if (h < 0)
            h += 360;
        s = Clamp01(s + ds);
    } else {
        h = 0;
        s = 0;
    }
    x = Clamp01(x + dx);
    int32_t outR, outG, outB;
    if constexpr (kHSV)
        HSVToRGB(h, s, x, outR, outG, outB);
    else
        HSLToRGB(h, s, x, outR, outG, outB);
    return static_cast<uint8_t>(outR) | uint32_t{static_cast<uint8_t>(outG)} << 8 |
           uint32_t{static_cast<uint8_t>(outB)} << 16;
}

template <bool kHSV>
int32_t Adjust(uint8_t* buffer, int32_t width, int32_t height, int32_t hueShift, int32_t saturationDelta,
               int32_t secondDelta)
{
    // Decision: a null buffer is refused with 0 (the neutral result); other sizes return width as usual.
    if (!buffer)
        return 0;
    if (width <= 0 || height <= 0)
        return width;
    const double ds = saturationDelta * 0.01, dx = secondDelta * 0.01;
    // The adjustment is a pure function of the colour: repeated colours reuse their result.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    ConvertPixels(buffer, buffer, pixels, filterFastPaths, [&](int32_t r, int32_t g, int32_t b) {
        return AdjustColour<kHSV>(r, g, b, hueShift, ds, dx);
    });
    return width;
}

} // namespace

int32_t ProcessBufferHSLAdjust(uint8_t* buffer, int32_t width, int32_t height, int32_t hueShift,
                               int32_t saturationDelta, int32_t lightnessDelta)
{
    return Adjust<false>(buffer, width, height, hueShift, saturationDelta, lightnessDelta);
}

int32_t ProcessBufferHSVAdjust(uint8_t* buffer, int32_t width, int32_t height, int32_t hueShift,
                               int32_t saturationDelta, int32_t valueDelta)
{
    return Adjust<true>(buffer, width, height, hueShift, saturationDelta, valueDelta);
}

} // namespace tav::imaging
