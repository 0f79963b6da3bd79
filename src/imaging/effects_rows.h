// Bodies of the named effects that run the imaging and procedural-script libraries, and the frame
// helpers they share. Each body takes the current layer out, runs its call with the values derived
// from the controls, and loads the result back through the selection.
#pragma once

#include <cstdint>
#include <limits>

#include "imaging/effects.h"

namespace tav::imaging {

namespace rows {

int32_t W() noexcept;
int32_t H() noexcept;
int32_t MaxSide() noexcept;
// Truncation toward zero. Decision: values beyond the 32-bit range saturate (and NaN gives 0), since
// the controls may carry any 32-bit value and a plain conversion of those would be undefined.
inline constexpr int32_t Trunc(double v) noexcept
{
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : v == v ? static_cast<int32_t>(v) : 0;
}
static_assert(Trunc(-2.7) == -2 && Trunc(1e12) == INT32_MAX && Trunc(-1e12) == INT32_MIN);
inline int32_t Low(int32_t flag) noexcept { return flag & 0xFF; }

// The single-precision constants of the controls' scaling.
inline constexpr double k02f = static_cast<double>(0.2f);
inline constexpr double k01f = static_cast<double>(0.1f);
inline constexpr double k004f = static_cast<double>(0.04f);
inline constexpr double kThirdF = static_cast<double>(1.0f / 3.0f);
static_assert(k02f == 0.20000000298023224 && k01f == 0.10000000149011612 && k004f == 0.03999999910593033 &&
              kThirdF == 0.3333333432674408);

// Current layer -> IPLSrcBuffer32 (the refresh).
void LayerToSource();
// Canvas-sized RGBA32 buffer -> current layer, selection-limited.
void Load(const uint8_t* buffer);
// Canvas-sized RGB24 buffer -> the current layer's colour, selection-limited.
void Load24(const uint8_t* buffer);
void PreFilter(uint8_t* buffer) noexcept;
void PostFilter(uint8_t* buffer) noexcept;
// Allocates the 24-bit buffers as the exports do (a failure records its own text and leaves the
// buffer null); true when the asked-for ones exist.
bool Allocate24(bool source, bool destination);
// Temporary block k (0 .. 6) of the call, canvas-sized at bytesPerPixel; freed by the frame.
uint8_t* Temporary(int32_t k, int32_t bytesPerPixel);
// The saturation curves: 1.0 at A = 50.
double NormalSaturation(double a) noexcept;
double HyperSaturation(double a) noexcept;
// Centre offset c(A, n) = trunc(n x (A x 0.01) x 2 - n).
inline int32_t CentreOffset(double a, int32_t n) noexcept { return Trunc(n * (a * 0.01) * 2 - n); }

} // namespace rows

// Single imaging-library calls on the 32-bit buffers.
void BlurEffect(const EffectArgs& a);
void BlurMoreEffect(const EffectArgs& a);
void GaussianBlurEffect(const EffectArgs& a);
void MotionBlurEffect(const EffectArgs& a);
void RadialBlurEffect(const EffectArgs& a);
void ZoomBlurEffect(const EffectArgs& a);
void BrightnessContrastEffect(const EffectArgs& a);
void ContrastMaskEffect(const EffectArgs& a); // style 1 = 0 only; other styles run nothing here
void GammaEffect(const EffectArgs& a);
void HistogramEqualizeEffect(const EffectArgs& a);
void HistogramStretchEffect(const EffectArgs& a);
void HistogramEqualizeChannelsEffect(const EffectArgs& a);
void HistogramStretchChannelsEffect(const EffectArgs& a);
void BrightnessStretchHSLEffect(const EffectArgs& a);
void ColorBalanceEffect(const EffectArgs& a);
void DuotoneEffect(const EffectArgs& a);
void HyperSaturationEffect(const EffectArgs& a);
void ThresholdEffect(const EffectArgs& a);
void TintEffect(const EffectArgs& a);
void HorizontalFlipEffect(const EffectArgs& a);
void VerticalFlipEffect(const EffectArgs& a);
void DespeckleEffect(const EffectArgs& a);
void GaussianNoiseEffect(const EffectArgs& a);
void NegativeExpNoiseEffect(const EffectArgs& a);
void RayleighNoiseEffect(const EffectArgs& a);
void UniformNoiseEffect(const EffectArgs& a);
void MosaicEffect(const EffectArgs& a);
void ArithmeticMeanEffect(const EffectArgs& a);
void GeometricMeanEffect(const EffectArgs& a);
void HarmonicMeanEffect(const EffectArgs& a);
void Maximum2Effect(const EffectArgs& a);
void Minimum2Effect(const EffectArgs& a);
void MidpointEffect(const EffectArgs& a);
void MedianEffect(const EffectArgs& a);
void DeinterlaceEffect(const EffectArgs& a);
void MaskGenerateHSLEffect(const EffectArgs& a);

// Effects on the 24-bit buffers.
void OilPaintEffect(const EffectArgs& a);
void StippleEffect(const EffectArgs& a);
void SurfaceBlurEffect(const EffectArgs& a);
void GrayscaleEffect(const EffectArgs& a);
void NegativeEffect(const EffectArgs& a);
void PosterizeEffect(const EffectArgs& a);
void SolarizeEffect(const EffectArgs& a);
void WatercolorTintEffect(const EffectArgs& a);
void DustAndScratchesEffect(const EffectArgs& a);
void HalftoneEffect(const EffectArgs& a);
void ColorNoiseEffect(const EffectArgs& a);
void HugoNoiseEffect(const EffectArgs& a);
void PerlinNoiseEffect(const EffectArgs& a);
void SharpenEffect(const EffectArgs& a);
void SharpenMoreEffect(const EffectArgs& a);
void UnsharpMaskEffect(const EffectArgs& a);
void BevelEffect(const EffectArgs& a);
void CrackleEffect(const EffectArgs& a);
void EmbossEffect(const EffectArgs& a);
void FingerprintEffect(const EffectArgs& a);
void GausyEffect(const EffectArgs& a);
void ScribbleEffect(const EffectArgs& a);
void Edge2Effect(const EffectArgs& a);

// The transform chain.
void EllipticalEffect(const EffectArgs& a);
void LensEffect(const EffectArgs& a);
void MarbleEffect(const EffectArgs& a);
void OffsetEffect(const EffectArgs& a);
void PinchEffect(const EffectArgs& a);
void RippleEffect(const EffectArgs& a);
void SpinEffect(const EffectArgs& a);
void SpinWaveEffect(const EffectArgs& a);
void WaveEffect(const EffectArgs& a);
void WowEffect(const EffectArgs& a);
void ZigZagEffect(const EffectArgs& a);
void FrostedGlassEffect(const EffectArgs& a);

// Single effects and pattern generators of the script library.
void ColorizeEffect(const EffectArgs& a);
void EdgeEffect(const EffectArgs& a);
void BumpEffect(const EffectArgs& a);
void Emboss2Effect(const EffectArgs& a);
void MaximumEffect(const EffectArgs& a);
void MinimumEffect(const EffectArgs& a);
void LinesEffect(const EffectArgs& a);
void PointsEffect(const EffectArgs& a);
void CirclesEffect(const EffectArgs& a);
void RectanglesEffect(const EffectArgs& a);
void SplinesEffect(const EffectArgs& a);
void WormsEffect(const EffectArgs& a);
void FibersEffect(const EffectArgs& a);
void TreesEffect(const EffectArgs& a);
void GenerateNoiseEffect(const EffectArgs& a);
void BlobsEffect(const EffectArgs& a);
void PlasmaEffect(const EffectArgs& a);
void SinePlasmaEffect(const EffectArgs& a);
void FractalPlasmaEffect(const EffectArgs& a);
void GeneratePerlinNoiseEffect(const EffectArgs& a);
void PatternEffect(const EffectArgs& a);

} // namespace tav::imaging
