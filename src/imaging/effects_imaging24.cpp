// Named effects on the 24-bit working buffers: the source pair filled from the current layer, the
// call, and the colour loaded back through the selection while the layer's alpha stays.
#include <algorithm>
#include <cstring>

#include "bindings/imaging_library.h"
#include "engine/canvas.h"
#include "imaging/effects_rows.h"
#include "imaging/ipl_buffers.h"

namespace tav::imaging {

using namespace rows;
using namespace tav::bindings;

namespace {

uint8_t* Src24() noexcept { return IPLSrcBuffer24.data; }
uint8_t* Dst24() noexcept { return IPLDstBuffer24.data; }

// Both 24-bit buffers; the call from the source into the destination; load the destination.
template <class Call>
void Through24(Call&& call)
{
    if (Allocate24(true, true) && call(Src24(), Dst24()))
        Load24(Dst24());
}

// Both 24-bit buffers (or only the source); the call in place on the source; load the source.
template <class Call>
void InPlace24(Call&& call, bool withDestination = true)
{
    if (Allocate24(true, withDestination) && call(Src24()))
        Load24(Src24());
}

// A grey plane as all three channels of the destination, which is then loaded.
void PlaneToDst24(const uint8_t* plane)
{
    if (IS3CombineImageChannels(plane, plane, plane, W(), H(), 3, W(), Dst24(), W() * 3))
        Load24(Dst24());
}

// (1 if f1 = 1) + (2 if f2 = 1).
int32_t PaintMode(const EffectArgs& a) noexcept { return (Low(a.flag[0]) == 1 ? 1 : 0) + (Low(a.flag[1]) == 1 ? 2 : 0); }

} // namespace

void OilPaintEffect(const EffectArgs& a)
{
    Through24([&](uint8_t* s, uint8_t* d) {
        return ISE3OilPaintRGB(s, W(), H(), W() * 3, d, W() * 3, Trunc(a.amount[0] * 0.01 * 10 + 2),
                               Trunc(a.amount[1] * 0.01 * 255), PaintMode(a));
    });
}

void StippleEffect(const EffectArgs& a)
{
    Through24([&](uint8_t* s, uint8_t* d) {
        return ISE3Stipple(s, W(), H(), W() * 3, d, W() * 3, Trunc(a.amount[0]), a.style1, a.style2);
    });
}

// radius = trunc(A1) with f1 = 1, else trunc(A1 x 0.2*), at least 1; sigma = A2 x 0.25, at least 0.1.
void SurfaceBlurEffect(const EffectArgs& a)
{
    const int32_t radius = std::max(1, Low(a.flag[0]) == 1 ? Trunc(a.amount[0]) : Trunc(a.amount[0] * k02f));
    const double sigma = std::max(a.amount[1] * 0.25, 0.1);
    Through24([&](uint8_t* s, uint8_t* d) {
        return ISE40_BilateralFilterImage(s, W(), H(), W() * 3, 3, d, W() * 3, radius, 0, sigma, 135);
    });
}

// Source as left; only the destination pair half is allocated.
void GrayscaleEffect(const EffectArgs&)
{
    if (!Allocate24(false, true))
        return;
    uint8_t* plane = Temporary(0, 1);
    if (IS3ImageToGrayScale8Bit(IPLSrcBuffer32.data, W(), H(), 4, W() * 4, plane, W()))
        PlaneToDst24(plane);
}

void NegativeEffect(const EffectArgs&)
{
    InPlace24([&](uint8_t* s) { return ISE3InvertImage(s, W(), H(), 3, W() * 3, 0); }, false);
}

void PosterizeEffect(const EffectArgs&)
{
    InPlace24([&](uint8_t* s) { return ISE3PosterizeRGB(s, W(), H(), W() * 3, 0); });
}

void SolarizeEffect(const EffectArgs&)
{
    InPlace24([&](uint8_t* s) { return ISE3SolarizeImage(s, W(), H(), 3, W() * 3, 0); });
}

void WatercolorTintEffect(const EffectArgs& a)
{
    Through24([&](uint8_t* s, uint8_t* d) {
        return ISE3WatercolorTintRGB(s, W(), H(), W() * 3, d, W() * 3, static_cast<float>(a.amount[0] * 0.01), PaintMode(a));
    });
}

// radius = trunc(A1) when above 1, else 2.
void DustAndScratchesEffect(const EffectArgs& a)
{
    const int32_t radius = Trunc(a.amount[0]) > 1 ? Trunc(a.amount[0]) : 2;
    Through24([&](uint8_t* s, uint8_t* d) {
        return ISE3DustAndScratches(s, W(), H(), d, 3, W() * 3, W() * 3, radius, Trunc(255 - a.amount[1] * 2.559),
                                    static_cast<float>(a.amount[2] * 0.01), 7);
    });
}

void HalftoneEffect(const EffectArgs& a)
{
    InPlace24([&](uint8_t* s) {
        return ISE3HalftoneImage(s, W(), H(), 3, W() * 3, std::max(1, Trunc(a.amount[0] * 0.5)), Low(a.flag[0]));
    });
}

void ColorNoiseEffect(const EffectArgs& a)
{
    InPlace24([&](uint8_t* s) {
        return ISE3GenerateColoredNoise(s, W(), H(), W() * 3, a.backgroundColor, Trunc(a.amount[0]), a.style1);
    });
}

void HugoNoiseEffect(const EffectArgs& a)
{
    if (!Allocate24(true, true))
        return;
    uint8_t* plane = Temporary(0, 1);
    if (ISE3GenerateHugoNoise(plane, W(), H(), W(), Trunc(a.amount[0] * 0.04 + 2), static_cast<float>(10 - a.amount[1] * 0.1),
                              static_cast<float>(1 - a.amount[2] * 0.01)))
        PlaneToDst24(plane);
}

void PerlinNoiseEffect(const EffectArgs& a)
{
    if (!Allocate24(true, true))
        return;
    uint8_t* plane = Temporary(0, 1);
    if (ISE3GeneratePerlinNoise(plane, W(), H(), W(), static_cast<float>(1 - a.amount[0] * 0.01)))
        PlaneToDst24(plane);
}

void SharpenEffect(const EffectArgs& a)
{
    Through24([&](uint8_t* s, uint8_t* d) { return IS3SharpenImage(s, W(), H(), 3, W() * 3, d, W() * 3, Trunc(a.amount[0]), 7); });
}

void SharpenMoreEffect(const EffectArgs& a)
{
    Through24([&](uint8_t* s, uint8_t* d) {
        return ISE3SharpenImage(s, W(), H(), d, 3, W() * 3, W() * 3, Trunc(a.amount[0] * k01f),
                                static_cast<float>(a.amount[1] * 0.01), 7);
    });
}

// passes = trunc(A4 x 0.1*), at least 1; each pass sharpens the previous result (dst24 copied over
// src24); the amount A2 x 0.01 and radius A3 x 0.04* + 0.2 are floats passed as doubles.
void UnsharpMaskEffect(const EffectArgs& a)
{
    if (!Allocate24(true, true))
        return;
    // Decision: at most 100 passes (the slider range asks for at most 10).
    const int32_t passes = std::clamp(Trunc(a.amount[3] * k01f), 1, 100);
    const float amount = static_cast<float>(a.amount[1] * 0.01);
    const float radius = static_cast<float>(a.amount[2] * k004f + 0.2);
    for (int32_t pass = 0; pass < passes; ++pass) {
        if (!IS3UnsharpMaskImage(Src24(), W(), H(), 3, W() * 3, Dst24(), W() * 3, Trunc(a.amount[0] * 2.559), amount,
                                 radius, 7))
            return;
        std::memcpy(Src24(), Dst24(), engine::CanvasPixels() * 3);
    }
    Load24(Dst24());
}

// size = trunc(A1 x 0.01 x (min(W, H) / 2)) with f1 (integer halving), else trunc(A1).
void BevelEffect(const EffectArgs& a)
{
    const int32_t size = Low(a.flag[0]) != 0 ? Trunc(a.amount[0] * 0.01 * (std::min(W(), H()) / 2)) : Trunc(a.amount[0]);
    InPlace24([&](uint8_t* s) {
        return ISE3ShadeBevelEdge(s, W(), H(), W() * 3, size, 3, 0, Trunc(a.amount[1] * 2.559), Trunc(a.amount[2] * 2.559),
                                  Trunc(a.amount[3] * 2.559), Trunc(a.amount[4] * 2.559), Trunc(a.amount[5] * 5.0));
    });
}

void CrackleEffect(const EffectArgs& a)
{
    Through24([&](uint8_t* s, uint8_t* d) {
        return ISE3CrackleRGB(s, W(), H(), W() * 3, d, W() * 3, a.style1, Trunc(a.amount[0]), Low(a.flag[0]));
    });
}

// azimuth = A1 x 3.6 x (1/360) x 6.28 and elevation = A2 x 3.6 x (1/360) x 3.14, rounded to floats.
void EmbossEffect(const EffectArgs& a)
{
    if (!Allocate24(true, true))
        return;
    uint8_t* plane = Temporary(0, 1);
    const float azimuth = static_cast<float>(a.amount[0] * 3.6 * (1.0 / 360) * 6.28);
    const float elevation = static_cast<float>(a.amount[1] * 3.6 * (1.0 / 360) * 3.14);
    if (IS3ImageToGrayScale8Bit(Src24(), W(), H(), 3, W() * 3, plane, W()) &&
        IS3EmbossRGB(plane, W(), H(), W(), azimuth, elevation, Trunc(a.amount[2] * 0.5), Src24(), W() * 3, Dst24(), W() * 3))
        Load24(Dst24());
}

// Source as left; only the destination half of the pair is allocated.
void FingerprintEffect(const EffectArgs& a)
{
    if (!Allocate24(false, true))
        return;
    uint8_t* plane = Temporary(0, 1);
    uint8_t* out = Temporary(1, 1);
    if (IS3ImageToGrayScale8Bit(IPLSrcBuffer32.data, W(), H(), 4, W() * 4, plane, W()) &&
        ISE3Fingerprint(plane, W(), H(), W(), out, W(), Trunc(a.amount[0]), Trunc(a.amount[1] * k01f), Low(a.flag[0])))
        PlaneToDst24(out);
}

void GausyEffect(const EffectArgs& a)
{
    Through24([&](uint8_t* s, uint8_t* d) {
        return ISE3GauzyRGB(s, W(), H(), W() * 3, d, W() * 3, static_cast<float>(a.amount[0] * 0.01),
                            static_cast<float>(a.amount[1] * 0.01), static_cast<float>(a.amount[2] * 0.01), a.style1);
    });
}

void ScribbleEffect(const EffectArgs& a)
{
    Through24([&](uint8_t* s, uint8_t* d) { return ISE3Scribble(s, W(), H(), d, a.style1, Low(a.flag[0]), Trunc(a.amount[0])); });
}

// sigma A1 x 1.8 x 0.01 + 0.6, low A2 x 0.3 x 0.01 + 0.2, high A3 x 0.3 x 0.01 x 0.6, as floats.
void Edge2Effect(const EffectArgs& a)
{
    if (!Allocate24(true, true))
        return;
    uint8_t* plane = Temporary(0, 1);
    uint8_t* out = Temporary(1, 1);
    if (IS3ImageToGrayScale8Bit(Src24(), W(), H(), 3, W() * 3, plane, W()) &&
        ISE3CannyEdgeDetector(plane, W(), H(), out, static_cast<float>(a.amount[0] * 1.8 * 0.01 + 0.6),
                              static_cast<float>(a.amount[1] * 0.3 * 0.01 + 0.2),
                              static_cast<float>(a.amount[2] * 0.3 * 0.01 * 0.6)))
        PlaneToDst24(out);
}

} // namespace tav::imaging
