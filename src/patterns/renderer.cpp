// Renders a pattern script a row at a time: every layer's generator fills a row of values, levels and
// invert shape them, the ramp colours them, and the blend mode lays them over the rows below. Work is
// float throughout (see noise.h for why that is reproducible) and becomes bytes once, at the end.
#include "patterns/generators.h"
#include "patterns/noise.h"
#include "patterns/pattern_script.h"

#include "engine/errors.h"

#include <cstdio>
#include <cstring>

namespace tav::patterns {

namespace {

// Entries cover t = 0 to 1 inclusive, so neighbours lie 1/1023 apart. The row buffers and the
// lookup in Colourise both count on this size, at four floats an entry.
constexpr int32_t kRampEntries = 1024;

inline float Clamp01(float x) noexcept
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// The seed of layer `index` when the script gives none: spread over 32 bits from the script's seed.
uint32_t LayerSeed(const Script& script, int32_t index) noexcept
{
    // The layer's position goes into the hash, so inserting or moving a layer changes the seed
    // input, and with it the look, of unseeded layers.
    return HashLattice(static_cast<int32_t>(script.seed), index, 0x51ed270bu);
}

// The ramp as a table of kRampEntries RGBA colours, linear between stops and constant beyond the ends.
void BuildRamp(const Layer& layer, float* table) noexcept
{
    const RampStop* stops = layer.ramp;
    const int32_t n = layer.rampStops;
    for (int32_t i = 0; i < kRampEntries; ++i) {
        const float t = static_cast<float>(i) * (1.0f / static_cast<float>(kRampEntries - 1));
        int32_t k = 0;
        // k stops at the first stop at or past t, which needs stops in ascending order. Two stops
        // at one position make a hard edge: with stops at 0.2, 0.5, 0.5 and 0.8, t = 0.4 blends
        // the first pair and t = 0.6 the last pair.
        while (k < n && stops[k].position < t)
            ++k;
        float* out = table + i * 4;
        // k is 0 up to the first stop and n past the last one, so a single stop fills the whole
        // table with its colour.
        if (k == 0 || k == n) {
            std::memcpy(out, stops[k == 0 ? 0 : n - 1].rgba, sizeof(float) * 4);
            continue;
        }
        const RampStop& a = stops[k - 1];
        const RampStop& b = stops[k];
        const float span = b.position - a.position;
        const float w = span > 0.0f ? (t - a.position) / span : 1.0f;
        for (int32_t c = 0; c < 4; ++c)
            out[c] = a.rgba[c] + (b.rgba[c] - a.rgba[c]) * w;
    }
}

// Per channel, d the colour below and c the layer's colour (both 0 .. 1).
template <Blend kMode> inline float Mix(float d, float c) noexcept
{
    // The mode is a template argument, so the per-pixel loop has no switch. The two halves of
    // Overlay meet at d = 0.5, where both give c; SoftLight leaves d as it is at c = 0.5.
    if constexpr (kMode == Blend::Normal)
        return c;
    else if constexpr (kMode == Blend::Multiply)
        return d * c;
    else if constexpr (kMode == Blend::Screen)
        return d + c - d * c;
    else if constexpr (kMode == Blend::Overlay)
        return d < 0.5f ? 2.0f * d * c : 1.0f - 2.0f * (1.0f - d) * (1.0f - c);
    else if constexpr (kMode == Blend::SoftLight)
        return (1.0f - 2.0f * c) * d * d + 2.0f * c * d;
    else if constexpr (kMode == Blend::Add)
        return d + c > 1.0f ? 1.0f : d + c;
    else if constexpr (kMode == Blend::Subtract)
        return d - c < 0.0f ? 0.0f : d - c;
    else if constexpr (kMode == Blend::Darken)
        return d < c ? d : c;
    else if constexpr (kMode == Blend::Lighten)
        return d > c ? d : c;
    else
        return d > c ? d - c : c - d;
}

// Separable compositing of a layer colour (c, alpha a) over the colour below (d, alpha da):
//   m = c + da (B(d, c) - c),  out alpha = a + da (1 - a),  out colour = (m a + d da (1 - a)) / out alpha.
// Over an opaque colour this is B(d, c) a + d (1 - a).
template <Blend kMode> void BlendRow(float* acc, const float* layer, float opacity, int32_t n) noexcept
{
    for (int32_t i = 0; i < n; ++i) {
        float* d = acc + i * 4;
        const float* c = layer + i * 4;
        const float a = c[3] * opacity, da = d[3];
        const float outA = a + da * (1.0f - a);
        // Nothing is visible in either colour here, and the division by outA below would be by
        // zero.
        if (outA <= 0.0f) {
            d[0] = d[1] = d[2] = d[3] = 0.0f;
            continue;
        }
        const float keep = da * (1.0f - a);
        for (int32_t k = 0; k < 3; ++k) {
            // Where nothing lies below (da = 0), m is plain c and the blend mode has no effect.
            // Multiply with d = 0.5, da = 1, c = 0.8 and a = 0.5 gives m = 0.4, keep = 0.5 and a
            // result of 0.2 + 0.25 = 0.45.
            const float m = c[k] + da * (Mix<kMode>(d[k], c[k]) - c[k]);
            d[k] = (m * a + d[k] * keep) / outA;
        }
        d[3] = outA;
    }
}

void BlendInto(Blend mode, float* acc, const float* layer, float opacity, int32_t n) noexcept
{
    // The mode is chosen once a row. A new Blend value needs a case here, or its layers leave the
    // row unchanged, and a branch in Mix, whose final else is Difference.
    switch (mode) {
    case Blend::Normal: return BlendRow<Blend::Normal>(acc, layer, opacity, n);
    case Blend::Multiply: return BlendRow<Blend::Multiply>(acc, layer, opacity, n);
    case Blend::Screen: return BlendRow<Blend::Screen>(acc, layer, opacity, n);
    case Blend::Overlay: return BlendRow<Blend::Overlay>(acc, layer, opacity, n);
    case Blend::SoftLight: return BlendRow<Blend::SoftLight>(acc, layer, opacity, n);
    case Blend::Add: return BlendRow<Blend::Add>(acc, layer, opacity, n);
    case Blend::Subtract: return BlendRow<Blend::Subtract>(acc, layer, opacity, n);
    case Blend::Darken: return BlendRow<Blend::Darken>(acc, layer, opacity, n);
    case Blend::Lighten: return BlendRow<Blend::Lighten>(acc, layer, opacity, n);
    case Blend::Difference: return BlendRow<Blend::Difference>(acc, layer, opacity, n);
    }
}

// Levels, invert and ramp: values to RGBA.
void Colourise(const Layer& layer, const float* ramp, const float* value, int32_t n, float* rgba) noexcept
{
    // levelsHigh must differ from levelsLow, since the scale divides by their difference. Levels
    // 0.2 to 0.7 turn a value of 0.45 into 0.5.
    const float low = layer.levelsLow, scale = 1.0f / (layer.levelsHigh - layer.levelsLow);
    for (int32_t i = 0; i < n; ++i) {
        float t = Clamp01((value[i] - low) * scale);
        if (layer.invert)
            t = 1.0f - t;
        float* out = rgba + i * 4;
        if (!ramp) {
            out[0] = out[1] = out[2] = t;
            out[3] = 1.0f;
            continue;
        }
        // Takes the nearest entry without interpolating: t = 0.5 gives index 512 and t = 1 gives
        // 1023, the last. The clamp above is what keeps the index inside the table.
        const float* entry = ramp + static_cast<int32_t>(t * static_cast<float>(kRampEntries - 1) + 0.5f) * 4;
        out[0] = entry[0], out[1] = entry[1], out[2] = entry[2], out[3] = entry[3];
    }
}

// Scratch space for one row, reused for every row and layer, so memory grows with the width and
// not the height. Some buffers serve twice within a layer: uw and vw hold first the shifted and
// then the warped points, and warpX later holds image alpha.
struct Rows {
    Buffer<float> u, v, uw, vw, value, warpX, warpY, rgba, acc, ramps;
    Buffer<Prepared> generators; // two a layer: the source and its warp
};

bool Allocate(Rows& r, size_t n, size_t layers) noexcept
{
    // Ramp and generator slots are reserved for every layer, used or not, so layer l finds its own
    // by index alone.
    return r.u.Allocate(n) && r.v.Allocate(n) && r.uw.Allocate(n) && r.vw.Allocate(n) && r.value.Allocate(n) &&
           r.warpX.Allocate(n) && r.warpY.Allocate(n) && r.rgba.Allocate(n * 4) && r.acc.Allocate(n * 4) &&
           r.ramps.Allocate(layers * kRampEntries * 4) && r.generators.Allocate(layers * 2);
}

} // namespace

int64_t RenderWork(const Script& script, int64_t width, int64_t height) noexcept
{
    // The warp counts twice because RenderScript evaluates it once for each axis. A source of cost
    // 3 with a warp of cost 2 adds 3 + 4 + 1 = 8 a pixel.
    int64_t perPixel = 0;
    for (const Layer& l : script.layers)
        perPixel += SourceCost(l.source) + (l.warped ? 2 * SourceCost(l.warp) : 0) + 1;
    return width * height * perPixel;
}

bool RenderScript(const Script& script, int32_t width, int32_t height, uint8_t* pixels, ByteOrder order,
                  Reason& reason) noexcept
{
    reason.text[0] = '\0';
    // The product is widened first because 65535 x 65535 does not fit in 32 bits. This and the
    // other refusals all come before the first write to pixels.
    if (!pixels || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        int64_t{width} * height > kMaxPixels) {
        std::snprintf(reason.text, kReasonBytes, "a picture of %d x %d pixels cannot be rendered", width, height);
        return false;
    }
    if (script.layers.empty() || script.layers.size() > static_cast<size_t>(kMaxLayers)) {
        std::snprintf(reason.text, kReasonBytes, "the script has no layers to render");
        return false;
    }
    const int64_t work = RenderWork(script, width, height);
    if (work > kMaxWork) {
        std::snprintf(reason.text, kReasonBytes,
                      "rendering %d x %d would take about %lld million samples; the limit is %lld million", width,
                      height, static_cast<long long>(work / 1000000), static_cast<long long>(kMaxWork / 1000000));
        return false;
    }
    const size_t n = static_cast<size_t>(width);
    const size_t layers = script.layers.size();
    Rows rows;
    if (!Allocate(rows, n, layers)) {
        std::snprintf(reason.text, kReasonBytes, "out of memory");
        return false;
    }
    // u and v both run from 0 to 1 whatever the picture's shape, so the generators need the
    // height-to-width ratio: 800 x 400 gives 0.5.
    const float aspect = static_cast<float>(height) / static_cast<float>(width);
    for (size_t l = 0; l < layers; ++l) {
        const Layer& layer = script.layers[l];
        const uint32_t seed = layer.source.seeded ? layer.source.seed : LayerSeed(script, static_cast<int32_t>(l));
        Prepare(layer.source, seed, script.tile, aspect, rows.generators.data[l * 2]);
        // An unseeded warp takes the layer's seed with some bits flipped, so its seed always
        // differs from the source's, yet seeding the source fixes both.
        if (layer.warped)
            Prepare(layer.warp, layer.warp.seeded ? layer.warp.seed : seed ^ 0xa5a5a5a5u, script.tile, aspect,
                    rows.generators.data[l * 2 + 1]);
        if (layer.rampStops > 0)
            BuildRamp(layer, rows.ramps.data + l * kRampEntries * 4);
    }
    const float invW = 1.0f / static_cast<float>(width), invH = 1.0f / static_cast<float>(height);
    // Samples sit at pixel centres: a width of 4 gives 0.125, 0.375, 0.625 and 0.875. The row is
    // filled once and shared by all rows, so warped points go to uw instead.
    for (int32_t x = 0; x < width; ++x)
        rows.u.data[x] = (static_cast<float>(x) + 0.5f) * invW;
    // Colours are held red first; only these byte positions differ between the orders. BGRA puts
    // red at 2 and blue at 0.
    const int32_t red = order == ByteOrder::BGRA ? 2 : 0, blue = 2 - red;
    const int32_t w = width;

    for (int32_t y = 0; y < height; ++y) {
        const float vy = (static_cast<float>(y) + 0.5f) * invH;
        // Each row starts again from the background, including its alpha, and the layers then go
        // on from the bottom up.
        for (int32_t x = 0; x < w; ++x) {
            rows.v.data[x] = vy;
            std::memcpy(rows.acc.data + x * 4, script.background, sizeof(float) * 4);
        }
        for (size_t l = 0; l < layers; ++l) {
            const Layer& layer = script.layers[l];
            const Prepared& g = rows.generators.data[l * 2];
            const float* u = rows.u.data;
            const float* v = rows.v.data;
            if (layer.warped) {
                // The warp moves the sample point by amount x (2 n - 1) picture widths, n the warp noise
                // at the point and at a point half a picture away (the second axis).
                const Prepared& wg = rows.generators.data[l * 2 + 1];
                // uw and vw are borrowed for the shifted points, so both EvaluateRow calls must
                // finish before the loop below overwrites them.
                for (int32_t x = 0; x < w; ++x)
                    rows.uw.data[x] = u[x] + 0.5f, rows.vw.data[x] = v[x] + 0.5f;
                EvaluateRow(wg, u, v, w, rows.warpX.data);
                EvaluateRow(wg, rows.uw.data, rows.vw.data, w, rows.warpY.data);
                // Dividing by the aspect makes the shift equal in pixels on both axes. At 800 x
                // 400 an amount of 0.1 is 80 pixels across, and 0.2 of the height is also 80.
                const float ax = layer.warpAmount, ay = layer.warpAmount / aspect;
                for (int32_t x = 0; x < w; ++x) {
                    rows.uw.data[x] = u[x] + ax * (2.0f * rows.warpX.data[x] - 1.0f);
                    rows.vw.data[x] = v[x] + ay * (2.0f * rows.warpY.data[x] - 1.0f);
                }
                // These pointers are local to the layer, so the next layer starts from unwarped
                // points again.
                u = rows.uw.data, v = rows.vw.data;
            }
            const float* ramp = layer.rampStops > 0 ? rows.ramps.data + l * kRampEntries * 4 : nullptr;
            // A constant layer goes straight to the blend: levels, invert and ramp do not touch
            // it. An image without a ramp skips them too.
            if (g.kind == Generator::Constant) {
                for (int32_t x = 0; x < w; ++x)
                    std::memcpy(rows.rgba.data + x * 4, layer.source.colour, sizeof(float) * 4);
            } else if (g.kind == Generator::Image) {
                EvaluateImageRow(g, u, v, w, rows.rgba.data);
                if (ramp) {
                    // Through a ramp the image gives its luminance (its alpha still cuts the layer).
                    for (int32_t x = 0; x < w; ++x) {
                        const float* p = rows.rgba.data + x * 4;
                        rows.value.data[x] = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
                        // Colourise overwrites the alpha in rgba, so the image's own is kept here.
                        // warpX is free by now, as the warp has already gone into uw and vw.
                        rows.warpX.data[x] = p[3];
                    }
                    Colourise(layer, ramp, rows.value.data, w, rows.rgba.data);
                    for (int32_t x = 0; x < w; ++x)
                        rows.rgba.data[x * 4 + 3] *= rows.warpX.data[x];
                }
            } else {
                EvaluateRow(g, u, v, w, rows.value.data);
                Colourise(layer, ramp, rows.value.data, w, rows.rgba.data);
            }
            BlendInto(layer.blend, rows.acc.data, rows.rgba.data, layer.opacity, w);
        }
        uint8_t* out = pixels + static_cast<size_t>(y) * n * 4;
        for (int32_t x = 0; x < w; ++x) {
            const float* c = rows.acc.data + x * 4;
            uint8_t* p = out + x * 4;
            // Clamping comes before the cast because converting a float outside the byte range is
            // undefined. Adding 0.5 rounds to nearest: 0.5 becomes 128.
            p[red] = static_cast<uint8_t>(Clamp01(c[0]) * 255.0f + 0.5f);
            p[1] = static_cast<uint8_t>(Clamp01(c[1]) * 255.0f + 0.5f);
            p[blue] = static_cast<uint8_t>(Clamp01(c[2]) * 255.0f + 0.5f);
            p[3] = static_cast<uint8_t>(Clamp01(c[3]) * 255.0f + 0.5f);
        }
    }
    return true;
}

void ReportRefusal(const char* fileName, const Reason& reason) noexcept
{
    // The name is cut to what leaves the whole reason room.
    char text[engine::kLastErrorBytes];
    // The 20 covers the fixed words, 15 and 2 characters, and the terminator. The last-error size
    // must stay above kReasonBytes + 20, or this unsigned subtraction wraps.
    constexpr size_t kNameRoom = engine::kLastErrorBytes - kReasonBytes - 20;
    char name[kNameRoom];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(kNameRoom - 1), fileName ? fileName : "");
    std::snprintf(text, sizeof text, "Pattern script %s: %s", name, reason.text);
    engine::SetLastError(text);
}

int32_t ReadScriptSize(const char* fileName, int32_t* width, int32_t* height) noexcept
{
    if (!width || !height)
        return 0;
    *width = *height = 0;
    Script script;
    Reason reason;
    // Every refusal is reported, even for a file that is no pattern script, whereas LoadScript
    // stays quiet about those. The outputs are then left at 0.
    if (!LoadScriptFile(fileName, script, reason)) {
        ReportRefusal(fileName, reason);
        return 0;
    }
    *width = script.width, *height = script.height;
    return 1;
}

int32_t RenderScriptFile(const char* fileName, uint8_t* rgba, int32_t width, int32_t height) noexcept
{
    if (!rgba)
        return 0;
    Script script;
    Reason reason;
    // Rendering runs only after a successful parse, and both steps share one reason. The size is
    // the caller's, not the script's, so rgba must hold width x height x 4 bytes.
    if (!LoadScriptFile(fileName, script, reason) ||
        !RenderScript(script, width, height, rgba, ByteOrder::RGBA, reason)) {
        ReportRefusal(fileName, reason);
        return 0;
    }
    return 1;
}

} // namespace tav::patterns
