// Tonal and colour operations of the effect layer, all in place on the colour bytes.
#include "imageops/effect_common.h"
#include "imageops/effects.h"
#include "imaging/colour.h"

namespace tav::imageops {

using namespace detail;

namespace {

// Bits 0 to 2 select bytes 0 to 2 of a pixel. Bit 3, the alpha byte of a four-byte pixel, is left
// out.
constexpr int32_t kColourMask = 7;

// Decision: the tonal operations change colour only. A mask bit for byte 3 (alpha) is ignored here:
// alpha is coverage, not a tone, and stretching or equalising it would reveal hidden pixels.
int32_t ColourOnly(int32_t channelMask, int32_t bytesPerPixel) noexcept
{
    // With four bytes a mask of 15 becomes 7, and a mask of 8 becomes 0, so no channel changes.
    // Other pixel sizes keep the mask as given.
    return bytesPerPixel == 4 ? channelMask & kColourMask : channelMask;
}

// Table of the low .. high part of a histogram mapped onto 0 .. 255 (clipping the tails given in
// percent of the count). low >= high maps nothing (identity).
void StretchTable(const uint64_t* histogram, uint64_t count, double lowPercent, double highPercent, uint8_t* table)
{
    // The identity is written first, so each early return below leaves a complete table that
    // changes nothing.
    for (int32_t v = 0; v < 256; ++v)
        table[v] = static_cast<uint8_t>(v);
    // The comparisons are negated so that a NaN percentage also ends here; tails that together
    // reach 100 percent would leave no range to stretch.
    if (count == 0 || !(lowPercent >= 0.0) || !(highPercent >= 0.0) || lowPercent + highPercent >= 100.0)
        return;
    const double lowCount = count * lowPercent * 0.01, highCount = count * highPercent * 0.01;
    int32_t low = 0, high = 255;
    uint64_t seen = 0;
    // A value is clipped only if all its pixels still fit in the tail. With 1000 pixels and 1
    // percent the tail is 10: bins of 6, 3 and 5 give running sums 6, 9 and 14, so low stops at 2.
    // At 0 percent only empty bins are passed, and low becomes the smallest value present.
    while (low < 255 && static_cast<double>(seen + histogram[low]) <= lowCount)
        seen += histogram[low++];
    // The upper tail has its own budget, so the count starts again before the walk down from 255.
    seen = 0;
    while (high > 0 && static_cast<double>(seen + histogram[high]) <= highCount)
        seen += histogram[high--];
    // An image of one single value ends with low equal to high; leaving here keeps the identity
    // and avoids a division by zero below.
    if (low >= high)
        return;
    // With low 50 and high 200, v = 80 gives 30 x 255 / 150 = 51. Values below low come out
    // negative and those above high exceed 255 before ToByte.
    for (int32_t v = 0; v < 256; ++v)
        table[v] = ToByte((v - low) * 255.0 / (high - low));
}

// Cumulative histogram mapped onto low .. high: v -> low + (high - low) x cdf(v) / count.
void EqualizeTable(const uint64_t* histogram, uint64_t count, int32_t low, int32_t high, uint8_t* table)
{
    // The limits may come in either order. After the swap high - low cannot be negative, which
    // matters because it is multiplied by an unsigned 64-bit count below, where a negative factor
    // would wrap to a huge number.
    low = std::clamp(low, 0, 255), high = std::clamp(high, 0, 255);
    if (low > high)
        std::swap(low, high);
    uint64_t cumulative = 0;
    for (int32_t v = 0; v < 256; ++v) {
        // The bin of v is added before the mapping, so the largest value present reaches high
        // exactly, while the smallest one present usually lands above low. For 0 .. 255 and four
        // pixels, one of value 10 and three of value 20, 10 maps to 255 x 1 / 4 = 63 and 20 maps
        // to 255.
        cumulative += histogram[v];
        table[v] = count ? static_cast<uint8_t>(low + (high - low) * cumulative / count) : static_cast<uint8_t>(v);
    }
}

// Counts pixels by luma rounded to the nearest integer. h must have room for 256 entries; it is
// cleared here, so callers may pass an uninitialised array.
void LumaHistogram(const uint8_t* pixels, int32_t width, int32_t height, int32_t bpp, int32_t stride, uint64_t* h)
{
    std::fill(h, h + 256, uint64_t{0});
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = RowOf(pixels, stride, y);
        for (int32_t x = 0; x < width; ++x, p += bpp)
            ++h[static_cast<int32_t>(Luma(p, bpp) + 0.5) & 0xFF];
    }
}

// Moves the colour bytes of each pixel by table[Y] - Y.
void ShiftByLuma(uint8_t* pixels, int32_t width, int32_t height, int32_t bpp, int32_t stride, const uint8_t* table,
                 int32_t channelMask)
{
    ForEachPixel(pixels, width, height, bpp, stride, [&](int32_t, int32_t, uint8_t* p) {
        // This must round exactly as LumaHistogram does, so that a pixel looks up the entry made
        // from the bin it was counted in.
        const int32_t y = static_cast<int32_t>(Luma(p, bpp) + 0.5) & 0xFF;
        // The shift is fixed before any byte is written, since the luma depends on the bytes being
        // changed. If table[100] is 130, a pixel whose luma rounds to 100 gets 30 added to each
        // selected colour byte, which keeps the differences between them as long as no byte
        // reaches a limit.
        const int32_t shift = table[y] - y;
        for (int32_t c = 0; c < ColourBytes(bpp); ++c)
            if (channelMask & (1 << c))
                p[c] = ToByte(p[c] + shift);
    });
}

// Each channel selected by mask goes through the table that makeTable(histogram, count, table) builds
// from that channel's own histogram.
template <class MakeTable>
void EachChannelThroughItsTable(uint8_t* pixels, int32_t width, int32_t height, int32_t bpp, int32_t stride,
                                int32_t mask, MakeTable&& makeTable)
{
    // Both factors are widened first, so the product is not formed in 32 bits.
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    for (int32_t c = 0; c < bpp; ++c) {
        if (!(mask & (1 << c)))
            continue;
        uint64_t h[256] = {};
        // The channel is counted over the whole image before ApplyTable rewrites it in place. The
        // table is then applied under the single bit 1 << c, so the channels still to come are
        // counted from their original bytes.
        ForEachPixel(pixels, width, height, bpp, stride, [&](int32_t, int32_t, uint8_t* p) { ++h[p[c]]; });
        uint8_t table[256];
        makeTable(h, count, table);
        ApplyTable(pixels, width, height, bpp, stride, table, 1 << c);
    }
}

} // namespace

int32_t AdjustBrightnessContrast(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                 int32_t stride, double brightness, double contrast, int32_t)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    // The upper limit keeps the divisor below at 0.001 or more, so the slope k is at most 1000. At
    // -1 the slope is 0 and each colour byte gets the same value.
    contrast = std::clamp(contrast, -1.0, 0.999);
    const double k = contrast > 0 ? 1.0 / (1.0 - contrast) : 1.0 + contrast;
    uint8_t table[256];
    // Contrast turns about the middle, 127.5, and brightness is added afterwards, so it is not
    // scaled by k. Contrast 0.5 gives k = 2, and v = 100 becomes -55 + 127.5 = 72.5; brightness
    // 0.1 then adds 25.5.
    for (int32_t v = 0; v < 256; ++v)
        table[v] = ToByte((v - 127.5) * k + 127.5 + brightness * 255.0);
    ApplyTable(pixels, width, height, bytesPerPixel, stride, table, ColourOnly(kColourMask, bytesPerPixel));
    return 1;
}

int32_t AdjustGamma(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    double gamma, int32_t)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    // The lower limit keeps zero and negative values out of the exponent 1 / gamma.
    gamma = std::max(gamma, 0.01);
    uint8_t table[256];
    // 0 and 255 stay fixed, and a gamma above 1 brightens what lies between: with gamma 2, v = 64
    // goes to about 127.7.
    for (int32_t v = 0; v < 256; ++v)
        table[v] = ToByte(255.0 * std::pow(v / 255.0, 1.0 / gamma));
    ApplyTable(pixels, width, height, bytesPerPixel, stride, table, ColourOnly(kColourMask, bytesPerPixel));
    return 1;
}

int32_t ModifyImageSaturation(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                              int32_t stride, double factor)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    // With fewer than three bytes there are no separate colours to spread, so the call succeeds
    // and leaves the image as it is.
    if (bytesPerPixel < 3)
        return 1;
    ForEachPixel(pixels, width, height, bytesPerPixel, stride, [&](int32_t, int32_t, uint8_t* p) {
        // The luma is taken once, before the loop overwrites the bytes it comes from. Factor 0
        // gives the grey y, 1 keeps the colour, and larger factors push the channels away from y.
        const double y = Luma(p, bytesPerPixel);
        for (int32_t c = 0; c < 3; ++c)
            p[c] = ToByte(y + (p[c] - y) * factor);
    });
    return 1;
}

int32_t BrightnessHistogramEqualizeImage(uint8_t* pixels, int32_t width, int32_t height,
                                         int32_t bytesPerPixel, int32_t stride, int32_t low, int32_t high,
                                         int32_t channelMask)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    uint64_t h[256];
    LumaHistogram(pixels, width, height, bytesPerPixel, stride, h);
    uint8_t table[256];
    EqualizeTable(h, static_cast<uint64_t>(width) * static_cast<uint64_t>(height), low, high, table);
    // The table comes from the luma of the whole image, whatever channelMask says; the mask only
    // chooses which bytes are moved.
    ShiftByLuma(pixels, width, height, bytesPerPixel, stride, table, ColourOnly(channelMask, bytesPerPixel));
    return 1;
}

int32_t BrightnessHistogramStretchImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                        int32_t stride, double lowPercent, double highPercent, int32_t,
                                        int32_t)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    uint64_t h[256];
    LumaHistogram(pixels, width, height, bytesPerPixel, stride, h);
    uint8_t table[256];
    StretchTable(h, static_cast<uint64_t>(width) * static_cast<uint64_t>(height), lowPercent, highPercent, table);
    // The last two parameters are unnamed and have no effect, so the mask here is fixed to the
    // colour bytes.
    ShiftByLuma(pixels, width, height, bytesPerPixel, stride, table, kColourMask);
    return 1;
}

int32_t HistogramEqualizeImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                               int32_t stride, int32_t low, int32_t high, int32_t channelMask)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    // Each channel is equalised from its own histogram, so the balance between channels can
    // change, unlike in BrightnessHistogramEqualizeImage, where they share one shift.
    EachChannelThroughItsTable(pixels, width, height, bytesPerPixel, stride, ColourOnly(channelMask, bytesPerPixel),
                               [&](const uint64_t* h, uint64_t count, uint8_t* table) {
                                   EqualizeTable(h, count, low, high, table);
                               });
    return 1;
}

int32_t HistogramStretchImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                              int32_t stride, double lowPercent, double highPercent, int32_t,
                              int32_t channelMask)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    // The percentages are applied to each channel separately, so each gets its own low and high
    // points; a channel holding a single value stays unchanged.
    EachChannelThroughItsTable(pixels, width, height, bytesPerPixel, stride, ColourOnly(channelMask, bytesPerPixel),
                               [&](const uint64_t* h, uint64_t count, uint8_t* table) {
                                   StretchTable(h, count, lowPercent, highPercent, table);
                               });
    return 1;
}

int32_t BrightnessHistogramStretchImageInHSL(uint8_t* pixels, int32_t width, int32_t height,
                                             int32_t bytesPerPixel, int32_t stride, double lowPercent,
                                             double highPercent, int32_t)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride) || bytesPerPixel < 3)
        return 0;
    // Lightness (max + min) / 2 in byte units, rounded.
    const auto lightness = [](const uint8_t* p) {
        // For (200, 100, 50) this gives (200 + 50 + 1) / 2 = 125. The largest result is 511 / 2 =
        // 255, so it always fits the 256-entry tables.
        const int32_t mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
        return (mx + mn + 1) / 2;
    };
    uint64_t h[256] = {};
    ForEachPixel(pixels, width, height, bytesPerPixel, stride, [&](int32_t, int32_t, uint8_t* p) { ++h[lightness(p)]; });
    uint8_t table[256];
    StretchTable(h, static_cast<uint64_t>(width) * static_cast<uint64_t>(height), lowPercent, highPercent, table);
    ForEachPixel(pixels, width, height, bytesPerPixel, stride, [&](int32_t, int32_t, uint8_t* p) {
        const int32_t l = lightness(p);
        // Skipping pixels whose lightness stays the same keeps their bytes exact, with no rounding
        // from the trip through HSL and back.
        if (table[l] == l)
            return;
        double hue, s, light;
        imaging::RGBToHSL(p[0], p[1], p[2], hue, s, light);
        int32_t r, g, b;
        // Hue and saturation are kept; the lightness from RGBToHSL is dropped in favour of the
        // table's value scaled to 0 .. 1.
        imaging::HSLToRGB(hue, s, table[l] / 255.0, r, g, b);
        p[0] = ToByte(r), p[1] = ToByte(g), p[2] = ToByte(b);
    });
    return 1;
}

// Each channel c moves by (shadow_c ws + mid_c wm + high_c wh) + lightness, where for the channel's own
// value v = byte / 255 the weights are ws = (1 - v)^2, wh = v^2 and wm = 2 v (1 - v) (they sum to 1).
// Decision: the shifts are in byte units, so the host's -50 .. 50 moves a channel by at most 50.
int32_t AdjustImageColorBalance(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                int32_t stride, int32_t shadowR, int32_t shadowG, int32_t shadowB,
                                int32_t midR, int32_t midG, int32_t midB, int32_t highR, int32_t highG,
                                int32_t highB, int32_t lightness, int32_t)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride) || bytesPerPixel < 3)
        return 0;
    const int32_t shadow[3] = {shadowR, shadowG, shadowB}, mid[3] = {midR, midG, midB}, high[3] = {highR, highG, highB};
    // A channel's result depends only on its own byte, so three tables replace the weight
    // arithmetic for each pixel.
    uint8_t table[3][256];
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t v = 0; v < 256; ++v) {
            const double t = v / 255.0;
            // With only a shadow shift of 40, v = 0 moves by 40, v = 51 (t = 0.2) by 40 x 0.64 =
            // 25.6, and v = 255 not at all. The lightness added below is unweighted and moves all
            // values alike.
            const double shift = shadow[c] * (1 - t) * (1 - t) + mid[c] * 2 * t * (1 - t) + high[c] * t * t;
            table[c][v] = ToByte(v + shift + lightness);
        }
    ForEachPixel(pixels, width, height, bytesPerPixel, stride, [&](int32_t, int32_t, uint8_t* p) {
        for (int32_t c = 0; c < 3; ++c)
            p[c] = table[c][p[c]];
    });
    return 1;
}

// Luminance Y: below 128 the colour scaled by Y / 128, from 128 up the colour mixed toward white by
// (Y - 128) / 127.
int32_t DuotoneImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                     int32_t colour, int32_t)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride) || bytesPerPixel < 3)
        return 0;
    // The lowest byte of colour goes to pixel byte 0; bits 24 and up are ignored.
    const int32_t tone[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
    ForEachPixel(pixels, width, height, bytesPerPixel, stride, [&](int32_t, int32_t, uint8_t* p) {
        const double y = Luma(p, bytesPerPixel);
        // Both branches meet at the tone itself when y is 128. A tone byte of 200 gives 100 at y =
        // 64 and 255 at y = 255, so black stays black and white stays white.
        for (int32_t c = 0; c < 3; ++c)
            p[c] = y < 128 ? ToByte(tone[c] * y / 128.0) : ToByte(tone[c] + (255 - tone[c]) * (y - 128) / 127.0);
    });
    return 1;
}

int32_t ThresholdFilter(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                        int32_t low, int32_t high, int32_t channelMask)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    uint8_t table[256];
    // Both limits are inclusive and each channel is tested on its own byte, not on luma. If low
    // exceeds high, no value passes and the selected channels become 0.
    for (int32_t v = 0; v < 256; ++v)
        table[v] = v >= low && v <= high ? 255 : 0;
    ApplyTable(pixels, width, height, bytesPerPixel, stride, table, ColourOnly(channelMask, bytesPerPixel));
    return 1;
}

// Rotation by t about the grey axis (1, 1, 1) / sqrt 3 (Rodrigues): with c = cos t, s = sin t,
//   m_ii = c + (1 - c) / 3,  m_ij = (1 - c) / 3 - s / sqrt 3 (j = i + 1 mod 3), + s / sqrt 3 (j = i - 1).
int32_t AdjustTint(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                   int32_t degrees, int32_t)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride) || bytesPerPixel < 3)
        return 0;
    const double t = degrees * (M_PI / 180.0), c = std::cos(t), s = std::sin(t) / std::sqrt(3.0);
    // d + e + f is 1, so greys keep their value. At 120 degrees d and e are 0 and f is 1: red
    // moves to green, green to blue and blue to red.
    const double d = c + (1 - c) / 3, e = (1 - c) / 3 - s, f = (1 - c) / 3 + s;
    ForEachPixel(pixels, width, height, bytesPerPixel, stride, [&](int32_t, int32_t, uint8_t* p) {
        // The old bytes are copied first because each output needs all three, and p[0] is
        // overwritten before the other two are computed.
        const double r = p[0], g = p[1], b = p[2];
        p[0] = ToByte(d * r + e * g + f * b);
        p[1] = ToByte(f * r + d * g + e * b);
        p[2] = ToByte(e * r + f * g + d * b);
    });
    return 1;
}

int32_t InvertImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    int32_t)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    uint8_t table[256];
    for (int32_t v = 0; v < 256; ++v)
        table[v] = static_cast<uint8_t>(255 - v);
    ApplyTable(pixels, width, height, bytesPerPixel, stride, table, ColourOnly(kColourMask, bytesPerPixel));
    return 1;
}

// n levels: v -> round(round(v (n - 1) / 255) x 255 / (n - 1)).
// Decision: levels 0 (what the effect passes) means 4 levels; others are limited to 2 .. 255.
int32_t PosterizeRGB(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t levels)
{
    if (!Valid(pixels, width, height, 3, stride))
        return 0;
    // At least two levels keeps n - 1 from being zero in the divisions below. Negative counts also
    // become 2.
    const int32_t n = levels == 0 ? 4 : std::clamp(levels, 2, 255);
    uint8_t table[256];
    // Four levels give 0, 85, 170 and 255; v = 42 rounds down to 0 and v = 43 up to 85.
    for (int32_t v = 0; v < 256; ++v)
        table[v] = ToByte(std::floor(v * (n - 1) / 255.0 + 0.5) * 255.0 / (n - 1));
    ApplyTable(pixels, width, height, 3, stride, table, kColourMask);
    return 1;
}

// Decision: threshold 0 (what the effect passes) means 128.
int32_t SolarizeImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t threshold)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    // Negative thresholds also mean 128. Anything above 255 becomes 255, where only the value 255
    // is inverted.
    const int32_t t = threshold <= 0 ? 128 : std::min(threshold, 255);
    uint8_t table[256];
    for (int32_t v = 0; v < 256; ++v)
        table[v] = static_cast<uint8_t>(v >= t ? 255 - v : v);
    ApplyTable(pixels, width, height, bytesPerPixel, stride, table, ColourOnly(kColourMask, bytesPerPixel));
    return 1;
}

// The mask m is the inverted Gaussian blur (sigma = radius) of the luminance, or of each channel when
// perChannel is set; it is laid over the image with the soft-light rule
//   v' = v + (2 m - 255) x v x (255 - v) / 255^2,
// which lifts shadows and lowers highlights while keeping edges.
int32_t ContrastMaskImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t stride, int32_t perChannel, double radius, int32_t)
{
    if (!Valid(pixels, width, height, bytesPerPixel, stride))
        return 0;
    // A request for separate channels on pixels of fewer than three bytes falls back to one
    // luminance plane.
    const int32_t planes = perChannel && bytesPerPixel >= 3 ? 3 : 1;
    Buffer<uint8_t> grey;
    if (!grey.Allocate(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(planes)))
        return 0;
    size_t i = 0;
    ForEachPixel(pixels, width, height, bytesPerPixel, stride, [&](int32_t, int32_t, uint8_t* p) {
        if (planes == 3)
            for (int32_t c = 0; c < 3; ++c)
                grey.data[i++] = p[c];
        else
            grey.data[i++] = ToByte(Luma(p, bytesPerPixel));
    });
    Buffer<float> blurred;
    // The image has not been written up to this point, so a failure here or in the allocation
    // above leaves it unchanged.
    if (!GaussianPlane(blurred, grey.data, width, height, planes, radius))
        return 0;
    // In the first pass i counted stored bytes; now it counts pixels, and base scales it by
    // planes. Both passes must visit the pixels in the same order for the mask to line up.
    i = 0;
    ForEachPixel(pixels, width, height, bytesPerPixel, stride, [&](int32_t, int32_t, uint8_t* p) {
        const size_t base = i++ * static_cast<size_t>(planes);
        for (int32_t c = 0; c < ColourBytes(bytesPerPixel); ++c) {
            // With a single plane all colour bytes of a pixel share one mask value.
            const double m = 255.0 - blurred.data[base + (planes == 3 ? static_cast<size_t>(c) : 0)];
            // For v = 64 in an even area m is 191, and the step is 127 x 64 x 191 / 65025, about
            // 23.9, giving about 87.9. At v = 0 and v = 255 the product is zero, so black and
            // white stay fixed.
            p[c] = ToByte(p[c] + (2 * m - 255) * p[c] * (255 - p[c]) / 65025.0);
        }
    });
    return 1;
}

} // namespace tav::imageops
