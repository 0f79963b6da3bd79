// Named effects that are single imaging-library calls on the 32-bit working buffers, and the frame
// helpers of every imaging- and script-library effect.
#include <algorithm>

#include "bindings/imaging_library.h"
#include "brush/texture.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "exports/guard.h"
#include "imaging/colour.h"
#include "imaging/effects_rows.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"

namespace tav::imaging {

namespace rows {

// The size is read from the canvas globals on each call, so strides and extents follow the canvas
// as it stands at that moment.
int32_t W() noexcept { return engine::canvasWidth; }
int32_t H() noexcept { return engine::canvasHeight; }
int32_t MaxSide() noexcept { return std::max(W(), H()); }

// With no current layer that has pixels, or with the buffer unallocated, nothing is copied and the
// source buffer keeps its earlier contents.
void LayerToSource()
{
    if (engine::CurrentWithPixels() && IPLSrcBuffer32)
        engine::GetRGBA32Layer(IPLSrcBuffer32.data, W() * 4, engine::currentLayerIndex);
}

// The stride stays W() * 4 even for a narrower layer, because the buffer is laid out by canvas
// rows. A 300 x 900 layer on an 800 x 600 canvas loads 300 x 600 pixels, taken from the top-left
// of the buffer.
void Load(const uint8_t* buffer)
{
    const engine::Layer* layer = engine::CurrentWithPixels();
    if (!layer || !buffer)
        return;
    // Decision: the loaded rectangle is the layer's extent limited to the canvas-sized buffer.
    engine::LoadRGBA32Layer(buffer, W() * 4, engine::currentLayerIndex, 0, 0, std::min(layer->width, W()),
                            std::min(layer->height, H()), 1);
}

// Rows are packed at exactly W() * 3 bytes, so a 24-bit buffer with padded rows would load skewed.
void Load24(const uint8_t* buffer)
{
    if (engine::CurrentWithPixels() && buffer)
        engine::LoadRGB24(buffer, W() * 3, 1);
}

void PreFilter(uint8_t* buffer) noexcept { brush::AdjustRGBA32PreFilter(buffer, W(), H()); }
void PostFilter(uint8_t* buffer) noexcept { brush::AdjustRGBA32PostFilter(buffer, W(), H()); }

// Success is judged by the size of the buffers afterwards, not by the outcome of the guarded
// allocations. A buffer that was not asked for counts as ready, so asking for neither returns
// true.
bool Allocate24(bool source, bool destination)
{
    if (source)
        Guarded("IPLAllocSrcBuffer24", [] { AllocSrcBuffer24(); });
    if (destination)
        Guarded("IPLAllocDstBuffer24", [] { AllocDstBuffer24(); });
    return (!source || CanvasSized(IPLSrcBuffer24, 3)) && (!destination || CanvasSized(IPLDstBuffer24, 3));
}

// The slot in effectTemporaries keeps ownership, so callers must not free the pointer, and a
// second request for the same k reuses the slot. k must be a valid index.
uint8_t* Temporary(int32_t k, int32_t bytesPerPixel)
{
    effectTemporaries[k].AllocateOrThrow(engine::CanvasPixels() * static_cast<size_t>(bytesPerPixel));
    return effectTemporaries[k].data;
}

//   normal: (A - 50) x 0.02 x 2 + 1 above 50, A x 0.02 x 3 - 2 otherwise;
//   hyper:  (A - 50) x 0.02 x 9 + 1 above 50, A x 0.02 x 11 - 10 otherwise.
double NormalSaturation(double a) noexcept { return a > 50 ? (a - 50) * 0.02 * 2 + 1 : a * 0.02 * 3 - 2; }
// Both branches meet at 1 when A is 50, since 50 x 0.02 x 11 - 10 = 1, so the curve has no jump
// there. The ends are -10 at 0 and 10 at 100; NormalSaturation has the same midpoint with ends -2
// and 3.
double HyperSaturation(double a) noexcept { return a > 50 ? (a - 50) * 0.02 * 9 + 1 : a * 0.02 * 11 - 10; }

} // namespace rows

using namespace rows;
using namespace tav::bindings;

namespace {

uint8_t* Src() noexcept { return IPLSrcBuffer32.data; }
uint8_t* Dst() noexcept { return IPLDstBuffer32.data; }

// Premultiplied, source to destination: refresh, premultiply the source, the call, and only when it
// succeeds unpremultiply the destination and load it.
template <class Call>
void Premultiplied(Call&& call)
{
    // The refresh has to come first: the next step premultiplies the source in place and nothing
    // here undoes it, so a stale source could be multiplied by its alpha twice.
    UpdateSrcBuffer32();
    // Weighting colour by alpha keeps the hidden colour of transparent pixels from bleeding into
    // their neighbours when the call averages them.
    PreFilter(Src());
    if (call(Src(), Dst())) {
        PostFilter(Dst());
        Load(Dst());
    }
}

// Layer -> source, the call in place on it, load the source.
template <class Call>
void InPlace(Call&& call)
{
    // The call overwrites the source buffer itself, so a failed call leaves the layer unchanged
    // but may leave the buffer altered.
    LayerToSource();
    if (call(Src()))
        Load(Src());
}

// Source as left, no premultiplying, the destination loaded.
template <class Call>
void SourceAsLeft(Call&& call)
{
    // The source is not refreshed here, so the filter works on whatever the buffer holds; the
    // layer must already have been copied into it before the effect runs.
    if (call(Src(), Dst()))
        Load(Dst());
}

// Shared by the four noise effects: an amount of 0.5 gives 100 and 50 gives 10000.
int32_t NoiseLevel(const EffectArgs& a) noexcept { return Trunc(a.amount[0] * 200.0); }
// One scale for the seven neighbourhood filters from ArithmeticMeanEffect to MedianEffect, so a
// change here alters them all.
int32_t MeanRadius(const EffectArgs& a) noexcept { return Trunc(a.amount[0] * k02f); }

} // namespace

void BlurEffect(const EffectArgs& a)
{
    Premultiplied([&](uint8_t* s, uint8_t* d) { return IS3BlurImage(s, W(), H(), 4, W() * 4, d, W() * 4, Trunc(a.amount[0]), 15); });
}

void BlurMoreEffect(const EffectArgs& a)
{
    Premultiplied([&](uint8_t* s, uint8_t* d) {
        // The argument order differs from IS3BlurImage: the destination comes straight after the
        // height and the two strides stand side by side.
        return ISE40_BlurImage(s, W(), H(), d, 4, W() * 4, W() * 4, Trunc(a.amount[0] * k02f),
                               static_cast<float>(a.amount[1] * 0.01), 15);
    });
}

// sigma = A1 x 0.01 x (max side x 0.05) with f1, else A1 x 0.4 + 0.6, kept as a float.
void GaussianBlurEffect(const EffectArgs& a)
{
    // With the flag set, sigma grows with the canvas: amount 50 on a 1000 x 800 canvas gives 0.5 x
    // 50 = 25. Without it the size plays no part: 50 gives 20.6, and 0 still gives 0.6.
    const float sigma = Low(a.flag[0]) != 0 ? static_cast<float>(a.amount[0] * 0.01 * (MaxSide() * 0.05))
                                       : static_cast<float>(a.amount[0] * 0.4 + 0.6);
    Premultiplied([&](uint8_t* s, uint8_t* d) { return IS40_GaussianBlurImage(s, W(), H(), 4, W() * 4, d, W() * 4, sigma, 15); });
}

void MotionBlurEffect(const EffectArgs& a)
{
    Premultiplied([&](uint8_t* s, uint8_t* d) {
        // The first amount maps 0 .. 100 to an angle of -180 .. 180, so 25 gives -90 and 50 gives
        // 0. The closing 0 is the argument in which CentredBlur passes its kind.
        return ISE3MotionBlur(s, W(), H(), W() * 4, d, W() * 4, 4, static_cast<float>(a.amount[0] * 0.01 * 360 - 180),
                              static_cast<float>(a.amount[1] * k02f), Trunc(a.amount[2]), 0);
    });
}

namespace {
// Uses the same library call as MotionBlurEffect with the angle fixed at 0, so the amounts move
// down one place: the first is scaled by k02f and the second truncated.
void CentredBlur(const EffectArgs& a, int32_t kind)
{
    Premultiplied([&](uint8_t* s, uint8_t* d) {
        return ISE3MotionBlur(s, W(), H(), W() * 4, d, W() * 4, 4, 0.0f, static_cast<float>(a.amount[0] * k02f),
                              Trunc(a.amount[1]), kind);
    });
}
} // namespace

void RadialBlurEffect(const EffectArgs& a) { CentredBlur(a, 1); }
void ZoomBlurEffect(const EffectArgs& a) { CentredBlur(a, 2); }

void BrightnessContrastEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) {
        // Both amounts map 0 .. 100 to -1 .. 1, so 50 gives 0 and 75 gives 0.5.
        return IS3AdjustBrightnessContrast(s, W(), H(), 4, W() * 4, a.amount[0] * 0.01 * 2 - 1, a.amount[1] * 0.01 * 2 - 1, 1);
    });
}

void ContrastMaskEffect(const EffectArgs& a)
{
    if (a.style1 != 0)
        return; // the recipe of the other styles is its own body
    InPlace([&](uint8_t* s) {
        // The 1.0 keeps the division in floating point; 1 / 18 in integers would be 0 and the
        // amount would have no effect. Amount 0 gives 2 and 90 gives 7.
        return ISE40_ContrastMaskImage(s, W(), H(), 4, W() * 4, Low(a.flag[0]), a.amount[0] * (1.0 / 18) + 2, 0);
    });
}

void GammaEffect(const EffectArgs& a)
{
    // 50 gives a gamma of 1, which is neutral; 100 gives 2.
    InPlace([&](uint8_t* s) { return IS3AdjustGamma(s, W(), H(), 4, W() * 4, a.amount[0] * 0.01 * 2, 0); });
}

void HistogramEqualizeEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) {
        // The factor 2.559 rather than 2.55 lets 100 reach 255 after truncation, from 255.9; 50
        // gives 127.
        return IS40_BrightnessHistogramEqualizeImage(s, W(), H(), 4, W() * 4, Trunc(a.amount[0] * 2.559),
                                                     Trunc(a.amount[1] * 2.559), 15);
    });
}

void HistogramStretchEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) {
        return IS40_BrightnessHistogramStretchImage(s, W(), H(), 4, W() * 4, a.amount[0], a.amount[1], 0, 0);
    });
}

void HistogramEqualizeChannelsEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) {
        return IS40_HistogramEqualizeImage(s, W(), H(), 4, W() * 4, Trunc(a.amount[0] * 2.559), Trunc(a.amount[1] * 2.559), 15);
    });
}

void HistogramStretchChannelsEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) { return IS40_HistogramStretchImage(s, W(), H(), 4, W() * 4, a.amount[0], a.amount[1], 0, 15); });
}

void BrightnessStretchHSLEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) {
        return IS3BrightnessHistogramStretchImageInHSL(s, W(), H(), 4, W() * 4, a.amount[0], a.amount[1], 0);
    });
}

// Groups 1 .. 3 are (trunc(A1 - 50), trunc(A2 - 50), trunc(A3 - 50)) where flags 1 .. 3 are 1, else zero.
void ColorBalanceEffect(const EffectArgs& a)
{
    int32_t g[3][3] = {};
    // Every flagged group receives the same three offsets. Amounts 70, 50, 20 with flags 1, 0, 1
    // put (20, 0, -30) in the first and third groups and leave the second at zero. The test is for
    // exactly 1, not for any non-zero value.
    for (int32_t k = 0; k < 3; ++k)
        if (Low(a.flag[k]) == 1)
            for (int32_t c = 0; c < 3; ++c)
                g[k][c] = Trunc(a.amount[c] - 50);
    // The fourth amount is also centred on 50 but is passed whatever the flags say.
    InPlace([&](uint8_t* s) {
        return ISE40_AdjustImageColorBalance(s, W(), H(), 4, W() * 4, g[0][0], g[0][1], g[0][2], g[1][0], g[1][1], g[1][2],
                                             g[2][0], g[2][1], g[2][2], Trunc(a.amount[3] - 50), 0);
    });
}

void DuotoneEffect(const EffectArgs& a)
{
    // Packed in 64 bits and kept to the low 32, as 32-bit arithmetic wraps.
    const int32_t colour = static_cast<int32_t>(static_cast<uint32_t>(
        static_cast<int64_t>(Trunc(a.amount[0])) + 256 * static_cast<int64_t>(Trunc(a.amount[1])) +
        65536 * static_cast<int64_t>(Trunc(a.amount[2]))));
    // The first amount sits in the low byte and the third in the highest of the three: 255, 128, 0
    // pack to 33023. The parts are summed, so one above 255 carries into the next.
    InPlace([&](uint8_t* s) { return ISE3DuotoneImage(s, W(), H(), 4, W() * 4, colour, 0); });
}

void HyperSaturationEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) { return IS3ModifyImageSaturation(s, W(), H(), 4, W() * 4, HyperSaturation(a.amount[0])); });
}

void ThresholdEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) {
        return ISE3ThresholdFilter(s, W(), H(), 4, W() * 4, Trunc(a.amount[0] * 2.55), Trunc(a.amount[1] * 2.55), 15);
    });
}

void TintEffect(const EffectArgs& a)
{
    // Maps 0 .. 100 to -180 .. 180 degrees: 50 gives 0 and 75 gives 90.
    InPlace([&](uint8_t* s) { return ISE3AdjustTint(s, W(), H(), 4, W() * 4, Trunc(a.amount[0] * 0.01 * 360 - 180), 0); });
}

void HorizontalFlipEffect(const EffectArgs&)
{
    InPlace([&](uint8_t* s) { return IS3HorizontalFlipImage(s, W(), H(), 4, W() * 4); });
}

void VerticalFlipEffect(const EffectArgs&)
{
    InPlace([&](uint8_t* s) { return IS3VerticalFlipImage(s, W() * 4, H()); });
}

void DespeckleEffect(const EffectArgs&)
{
    InPlace([&](uint8_t* s) { return IS3DespeckleImage(s, W(), H(), 4, W() * 4, 7); });
}

void GaussianNoiseEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) { return ISE3AddGaussianNoise(s, W(), H(), 4, W() * 4, NoiseLevel(a), 0, 0, Low(a.flag[0]), 7); });
}

void NegativeExpNoiseEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) { return ISE3AddNegativeExpNoise(s, W(), H(), 4, W() * 4, NoiseLevel(a), Low(a.flag[0]), 7); });
}

void RayleighNoiseEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) { return ISE3AddRayleighNoise(s, W(), H(), 4, W() * 4, NoiseLevel(a), Low(a.flag[0]), 7); });
}

void UniformNoiseEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) { return ISE3AddUniformNoise(s, W(), H(), 4, W() * 4, NoiseLevel(a), 0, 0, Low(a.flag[0]), 7); });
}

// Premultiplied in place: both filters on the source.
void MosaicEffect(const EffectArgs& a)
{
    UpdateSrcBuffer32();
    PreFilter(Src());
    // The block size is held to at least 1, since amounts below 2 truncate to 0; 30 gives 15. The
    // destination buffer is not touched.
    if (ISE3MosaicImage(Src(), W(), H(), 4, W() * 4, std::max(1, Trunc(a.amount[0] * 0.5)))) {
        PostFilter(Src());
        Load(Src());
    }
}

void ArithmeticMeanEffect(const EffectArgs& a)
{
    Premultiplied([&](uint8_t* s, uint8_t* d) { return ISE3ArithmeticMeanFilter(s, W(), H(), d, 4, W() * 4, W() * 4, MeanRadius(a), 15); });
}
void GeometricMeanEffect(const EffectArgs& a)
{
    SourceAsLeft([&](uint8_t* s, uint8_t* d) { return ISE3GeometricMeanFilter(s, W(), H(), d, 4, W() * 4, W() * 4, MeanRadius(a), 15); });
}
void HarmonicMeanEffect(const EffectArgs& a)
{
    SourceAsLeft([&](uint8_t* s, uint8_t* d) { return ISE3HarmonicMeanFilter(s, W(), H(), d, 4, W() * 4, W() * 4, MeanRadius(a), 15); });
}
void Maximum2Effect(const EffectArgs& a)
{
    SourceAsLeft([&](uint8_t* s, uint8_t* d) { return ISE3MaximumFilter(s, W(), H(), d, 4, W() * 4, W() * 4, MeanRadius(a), 15); });
}
void Minimum2Effect(const EffectArgs& a)
{
    SourceAsLeft([&](uint8_t* s, uint8_t* d) { return ISE3MinimumFilter(s, W(), H(), d, 4, W() * 4, W() * 4, MeanRadius(a), 15); });
}
void MidpointEffect(const EffectArgs& a)
{
    // Takes the premultiplied route, as ArithmeticMeanEffect does; the other five filters of this
    // group use the source as left.
    Premultiplied([&](uint8_t* s, uint8_t* d) { return ISE3MidpointFilter(s, W(), H(), d, 4, W() * 4, W() * 4, MeanRadius(a), 15); });
}
void MedianEffect(const EffectArgs& a)
{
    SourceAsLeft([&](uint8_t* s, uint8_t* d) { return ISE3MedianCutImage(s, W(), H(), d, 4, W() * 4, W() * 4, MeanRadius(a), 15); });
}

void DeinterlaceEffect(const EffectArgs& a)
{
    InPlace([&](uint8_t* s) { return IS3Deinterlace(s, W(), H(), 4, W() * 4, Low(a.flag[0]) != 0 ? 1 : 5); });
}

// Target colour from hue A1 x 3.6, saturation A3 x 0.01 and lightness A5 x 0.01; the tolerances
// A2, A4, A6 x 0.01; the value 255 with style 1 = 0, else 0. The layer is not changed.
void MaskGenerateHSLEffect(const EffectArgs& a)
{
    int32_t r = 0, g = 0, b = 0;
    HSLToRGB(a.amount[0] * 3.6, a.amount[2] * 0.01, a.amount[4] * 0.01, r, g, b);
    // The mask is cleared only when the flag is exactly 1; otherwise the call below starts with
    // the existing mask in place.
    if (Low(a.flag[0]) == 1)
        mask::ClearMask(0, 0, 0);
    // Reads the source buffer without copying the layer into it first, so the buffer must already
    // hold the pixels to be matched.
    mask::CreateMaskFromRGBAImageHSLRange(Src(), r, g, b, a.amount[1] * 0.01, a.amount[3] * 0.01, a.amount[5] * 0.01,
                                          a.style1 == 0 ? 255 : 0);
}

} // namespace tav::imaging
