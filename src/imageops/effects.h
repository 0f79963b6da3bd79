// Imaging-library layer: the effects, tonal operations and neighbourhood filters the named effects call.
// Images are (pixels, width, height, bytes per pixel, row stride in bytes), rows top to bottom, where the
// call takes them so; calls without a stride work on packed rows. A channel mask names the bytes of a
// pixel an operation changes (bit c = byte c); the others are copied. Colours are packed
// red + 256 x green + 65536 x blue. Results: non-zero on success, 0 for bad arguments or when a working
// block cannot be allocated (the destination is then left as it was).
//
// Decision: the meaning of the constant options callers pass is ours:
//   - 15 and 7 are channel masks (all four bytes, the three colour bytes); tonal operations never
//     change alpha whatever the mask says;
//   - the trailing 0 / 1 options of the tonal calls, the bilateral filter's 0 and 135 and the
//     brightness-stretch options are accepted and not needed;
//   - transform mode 0 samples the nearest pixel, every other mode bilinearly;
//   - in MotionBlur the float after the angle is the blur's extent and the integer the number of
//     extra taps; in the transforms the first double is the radius of the affected disc and the
//     integer centres are offsets of which half moves the centre (so the host's -n .. n spans the
//     image); the noise levels are variances in byte units squared.
#pragma once

#include <cstdint>

namespace tav::imageops {

// ---- Tonal and colour operations, in place ----------------------------------------------------------

// v' = (v - 127.5) x k + 127.5 + brightness x 255 on the colour bytes, k = 1 / (1 - contrast) for
// contrast > 0 and 1 + contrast otherwise (both -1 .. 1).
int32_t AdjustBrightnessContrast(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                 int32_t stride, double brightness, double contrast, int32_t option);
// v' = 255 x (v / 255)^(1 / gamma) on the colour bytes; gamma below 0.01 counts as 0.01.
int32_t AdjustGamma(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    double gamma, int32_t option);
// Each colour byte moves away from the pixel's luminance Y by factor: v' = Y + (v - Y) x factor.
int32_t ModifyImageSaturation(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                              int32_t stride, double factor);
// Brightness (luminance) histogram equalised onto low .. high; each colour byte moves by Y' - Y.
int32_t BrightnessHistogramEqualizeImage(uint8_t* pixels, int32_t width, int32_t height,
                                         int32_t bytesPerPixel, int32_t stride, int32_t low, int32_t high,
                                         int32_t channelMask);
// Luminance stretched so the darkest lowPercent and brightest highPercent of the pixels clip.
int32_t BrightnessHistogramStretchImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                        int32_t stride, double lowPercent, double highPercent,
                                        int32_t option1, int32_t option2);
// Per-channel forms of the two above.
int32_t HistogramEqualizeImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                               int32_t stride, int32_t low, int32_t high, int32_t channelMask);
int32_t HistogramStretchImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                              int32_t stride, double lowPercent, double highPercent, int32_t option,
                              int32_t channelMask);
// The HSL lightness stretched as above, hue and saturation kept.
int32_t BrightnessHistogramStretchImageInHSL(uint8_t* pixels, int32_t width, int32_t height,
                                             int32_t bytesPerPixel, int32_t stride, double lowPercent,
                                             double highPercent, int32_t option);
// Shadow, midtone and highlight shifts of red, green and blue (each -100 .. 100), plus a lightness shift.
int32_t AdjustImageColorBalance(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                int32_t stride, int32_t shadowR, int32_t shadowG, int32_t shadowB,
                                int32_t midR, int32_t midG, int32_t midB, int32_t highR, int32_t highG,
                                int32_t highB, int32_t lightness, int32_t option);
// Luminance mapped black -> colour -> white.
int32_t DuotoneImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                     int32_t colour, int32_t option);
// Bytes inside low .. high become 255, others 0.
int32_t ThresholdFilter(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                        int32_t low, int32_t high, int32_t channelMask);
// Hue turned by degrees about the grey axis.
int32_t AdjustTint(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                   int32_t degrees, int32_t option);
int32_t InvertImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    int32_t option);
// levels per channel (0 = 4).
int32_t PosterizeRGB(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t levels);
// Bytes at or above threshold (0 = 128) inverted.
int32_t SolarizeImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t threshold);
// Shadows lifted by a contrast mask: an inverted, blurred grey copy laid over the image.
int32_t ContrastMaskImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t stride, int32_t perChannel, double radius, int32_t option);

// ---- Noise, in place ---------------------------------------------------------------------------------

// Zero-mean noise of the given variance (byte units squared) added to the masked bytes; monochrome
// adds one draw to every channel of a pixel. Each call starts its generator from the same seed.
int32_t AddGaussianNoise(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                         int32_t stride, double variance, double mean, double option, int32_t monochrome,
                         int32_t channelMask);
int32_t AddNegativeExpNoise(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                            int32_t stride, double variance, int32_t monochrome, int32_t channelMask);
int32_t AddRayleighNoise(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                         int32_t stride, double variance, int32_t monochrome, int32_t channelMask);
int32_t AddUniformNoise(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                        double variance, double mean, double option, int32_t monochrome, int32_t channelMask);
// RGB24: each pixel mixed amount % toward noise (kind 0: the colour scaled by a random level; else random
// colours).
int32_t GenerateColoredNoise(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t colour,
                             int32_t amount, int32_t kind);
// Grey planes of fractal noise: value noise over octaves (base cell 2^zoom pixels, amplitude times
// persistence per octave), and Perlin gradient noise over six octaves.
int32_t GenerateHugoNoise(uint8_t* plane, int32_t width, int32_t height, int32_t stride, int32_t octaves,
                          float zoom, float persistence);
int32_t GeneratePerlinNoise(uint8_t* plane, int32_t width, int32_t height, int32_t stride, float persistence);

// ---- Blurs and neighbourhood filters -------------------------------------------------------------------
// Decision: window radii are limited to the image's larger side (and the bilateral and oil-paint
// windows to 100), so controls beyond their range cost no more than a window over the whole image.

// Box blur of the given radius mixed with the source by amount (0 .. 1); dst may not overlap src.
int32_t BoxBlurMix(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                   int32_t srcStride, int32_t dstStride, int32_t radius, float amount, int32_t channelMask);
// kind 0: linear blur along angle (degrees) over distance pixels; 1: radial (arc of distance degrees about
// the centre); 2: zoom (distance percent toward the centre). samples + 1 taps, at least 2, at most 101.
int32_t MotionBlur(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                   int32_t dstStride, int32_t bytesPerPixel, float angle, float distance, int32_t samples,
                   int32_t kind);
// Edge-preserving bilateral filter over (2 radius + 1)^2 neighbours.
int32_t BilateralFilterImage(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride,
                             int32_t bytesPerPixel, uint8_t* dst, int32_t dstStride, int32_t radius,
                             int32_t option, double sigma, int32_t flags);
// Window statistics over (2 radius + 1)^2 neighbours, edges repeated; radius 0 copies.
int32_t ArithmeticMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst,
                             int32_t bytesPerPixel, int32_t srcStride, int32_t dstStride, int32_t radius,
                             int32_t channelMask);
int32_t GeometricMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst,
                            int32_t bytesPerPixel, int32_t srcStride, int32_t dstStride, int32_t radius,
                            int32_t channelMask);
int32_t HarmonicMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst,
                           int32_t bytesPerPixel, int32_t srcStride, int32_t dstStride, int32_t radius,
                           int32_t channelMask);
int32_t MaximumFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                      int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask);
int32_t MinimumFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                      int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask);
int32_t MidpointFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                       int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask);
int32_t MedianFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                     int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask);
// 3 x 3 median of the masked bytes, in place.
int32_t DespeckleImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                       int32_t channelMask);
// Every odd row replaced: mode 1 by the row above, otherwise by the mean of its neighbours.
int32_t Deinterlace(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    int32_t mode);
// Cells of cell x cell pixels, from the top-left corner, set to their mean.
int32_t MosaicImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    int32_t cell);
// v' = v + (4 v - the four neighbours) x amount / 100.
int32_t SharpenFourNeighbours(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                              int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t amount,
                              int32_t channelMask);
// v' = v + (v - box mean of the radius) x amount; radius at least 1.
int32_t SharpenAgainstBoxMean(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst,
                              int32_t bytesPerPixel, int32_t srcStride, int32_t dstStride, int32_t radius,
                              float amount, int32_t channelMask);
// d = v - gauss(sigma = radius); v' = v + trunc(d x strength / 100) where |d| >= thresholdFraction x 25.5,
// clamped; strength 0 .. 255 percent, thresholdFraction 0 .. 1, both limited.
// Decision: the integer control is the strength (the engine's first slider, 0 .. 255, so its middle
// position sharpens by about 100 %) and the fraction a threshold over the customary 0 .. 25 levels;
// as a threshold the integer would hide the effect at any ordinary setting.
int32_t UnsharpMaskImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                         int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t strength,
                         double thresholdFraction, double radius, int32_t channelMask);
// Pixels further than threshold from the median of the radius move amount of the way to it.
int32_t DustAndScratches(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst,
                         int32_t bytesPerPixel, int32_t srcStride, int32_t dstStride, int32_t radius,
                         int32_t threshold, float amount, int32_t channelMask);

// ---- Grey planes ---------------------------------------------------------------------------------------

// One grey plane as every channel of a channels-byte image.
int32_t CombineImageChannels(const uint8_t* plane0, const uint8_t* plane1, const uint8_t* plane2,
                             int32_t width, int32_t height, int32_t channels, int32_t planeStride,
                             uint8_t* dst, int32_t dstStride);
// Shade of the grey plane as a relief lit from azimuth / elevation (radians), depth scaling its slopes;
// dst = colour x shade / 255 (colour from src, RGB24).
int32_t EmbossRGB(const uint8_t* plane, int32_t width, int32_t height, int32_t planeStride, double azimuth,
                  double elevation, int32_t depth, const uint8_t* src, int32_t srcStride, uint8_t* dst,
                  int32_t dstStride);
// Canny edges of a packed grey plane: 255 on edges, 0 elsewhere.
int32_t CannyEdgeDetector(const uint8_t* plane, int32_t width, int32_t height, uint8_t* out, float sigma,
                          float lowRatio, float high);
// Ridge pattern whose phase follows the grey plane.
int32_t Fingerprint(const uint8_t* plane, int32_t width, int32_t height, int32_t stride, uint8_t* out,
                    int32_t outStride, double strength, int32_t period, int32_t binary);

// ---- Artistic effects on RGB24 -------------------------------------------------------------------------

int32_t OilPaintRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                    int32_t dstStride, int32_t radius, int32_t levels, int32_t mode);
int32_t Stipple(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                int32_t dstStride, int32_t density, int32_t style, int32_t seed);
int32_t WatercolorTintRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                          int32_t dstStride, float amount, int32_t mode);
int32_t HalftoneImage(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t cell, int32_t perChannel);
int32_t ShadeBevelEdge(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t size,
                       int32_t bytesPerPixel, int32_t option, double top, double left, double bottom,
                       double right, double profile);
int32_t CrackleRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                   int32_t dstStride, int32_t style, int32_t amount, int32_t light);
int32_t GauzyRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                 int32_t dstStride, float radius, float mix, float brightness, int32_t style);
// Packed RGB24 in and out.
int32_t Scribble(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t style,
                 int32_t colour, int32_t amount);

// ---- The transform chain -------------------------------------------------------------------------------
// ClearAllTransforms empties the chain, each Add call appends one coordinate map (refusing bad
// sizes), TransformProcess maps every destination pixel back through the chain (last added
// first) and samples the source: mode 0 nearest, otherwise bilinear; samples outside the source take
// the background colour, opaque.

int32_t ClearAllTransforms();
int32_t AddEllipticalTransform(int32_t width, int32_t height, double radiusX, double radiusY, int32_t offsetX,
                               int32_t offsetY, int32_t pinch);
int32_t AddLensTransform(int32_t width, int32_t height, double radius, int32_t offsetX, int32_t offsetY);
int32_t AddMarbleTransform(int32_t width, int32_t height, float scale, float periodX, float periodY);
int32_t AddOffsetTransform(int32_t width, int32_t height, double dx, double dy, int32_t wrap);
int32_t AddPinchTransform(int32_t width, int32_t height, double radius, double amount, int32_t centreX,
                          int32_t centreY);
int32_t AddRippleTransform(int32_t width, int32_t height, double radius, double amplitude, double wavelength,
                           double centreX, double centreY, int32_t even);
int32_t AddSpinTransform(int32_t width, int32_t height, double radius, double degrees, int32_t centreX,
                         int32_t centreY);
int32_t AddSpinWaveTransform(int32_t width, int32_t height, double radius, double degrees, double waves,
                             int32_t centreX, int32_t centreY);
int32_t AddWaveTransform(int32_t width, int32_t height, float amplitude, double wavelength, int32_t axis);
int32_t AddWowTransform(int32_t width, int32_t height, double radius, int32_t style);
int32_t AddZigZagTransform(int32_t width, int32_t height, float amplitude, int32_t period, int32_t axis);
int32_t AddRandomTransform(int32_t width, int32_t height, double spread);
int32_t TransformProcess(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                         int32_t dstStride, int32_t bytesPerPixel, int32_t mode, int32_t background);
// Number of transforms in the chain (for tests).
int32_t TransformCount();

} // namespace tav::imageops
