// The named-effect dispatcher: the frame of every call and the table of effect names.
#include <algorithm>
#include <cstring>

#include "brush/texture.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "exports/guard.h"
#include "imaging/adjust.h"
#include "imaging/drawing.h"
#include "imaging/effects.h"
#include "imaging/effects_compound.h"
#include "imaging/effects_rows.h"
#include "imaging/filters.h"
#include "imaging/ipl_buffers.h"
#include "script/lua_host.h"
#include "mask/mask.h"

namespace tav::imaging {

// Runs one image effect, chosen by name, on the current layer. IPLImageProcess packs the caller's
// controls into an EffectArgs, checks the two 32-bit working buffers, finds the name with
// FindEffect and calls the body bound to it in kEffects inside Guarded. The bodies defined here
// begin by copying the layer into IPLSrcBuffer32; LibraryFilter and AdjustEffect then process the
// pixels and write them back through LoadIntoCurrentLayer. The working buffers, the scratch blocks
// and the canvas size are globals, so two overlapping calls would overwrite each other's pixels.
// Scratch blocks and the 24-bit pair last for one call, while the 32-bit pair is kept for the
// next.
Buffer<uint8_t> effectTemporaries[kEffectTemporaries];

namespace {

// Chosen per table row. Filters that mix neighbouring pixels, such as "Anti Alias", are bound with
// kPremultiplied, so that the colour of transparent pixels does not bleed into visible ones;
// "Adjust Lab" and similar rows use kDirect and leave colour and alpha as they are.
enum Pattern : bool { kDirect = false, kPremultiplied = true };

// Read from the engine at each use, not cached, so a changed canvas size takes effect at once. Row
// strides derive from it: a canvas 800 pixels wide gives W() * 4 = 3200 bytes per RGBA32 row.
int32_t W() noexcept { return engine::canvasWidth; }
int32_t H() noexcept { return engine::canvasHeight; }

// Writes a canvas-sized RGBA32 buffer into the current layer with the selection-limited load.
void LoadIntoCurrentLayer(const uint8_t* buffer)
{
    const engine::Layer* layer = engine::CurrentWithPixels();
    // Without a layer or a buffer nothing is written and no error is reported. The check must come
    // before the layer's width and height are read. A layer 500 wide on a canvas 800 wide then
    // loads 500 columns, but the stride stays 3200 bytes because the buffer is laid out by canvas,
    // not by layer.
    if (!layer || !buffer)
        return;
    // Decision: the loaded rectangle is the layer's extent limited to the canvas-sized buffer.
    engine::LoadRGBA32Layer(buffer, W() * 4, engine::currentLayerIndex, 0, 0, std::min(layer->width, W()),
                            std::min(layer->height, H()), 1);
}

// Current layer -> IPLSrcBuffer32.
void LayerToSource()
{
    // With no usable layer the source keeps its earlier content. AdjustEffect still processes it,
    // but its final load looks up the layer in the same way and returns, so those old pixels are
    // not written by it.
    if (engine::CurrentWithPixels())
        engine::GetRGBA32Layer(IPLSrcBuffer32.data, W() * 4, engine::currentLayerIndex);
}

// Refresh; premultiply the source (P); the filter of that name with the full pass-through of the
// controls; unpremultiply the destination (P); load the destination.
void LibraryFilter(const EffectArgs& a, const char* filter, Pattern pattern)
{
    // Has to come first: the pre-filter step changes the source in place, so starting from a
    // source left by an earlier effect could premultiply the same pixels twice.
    UpdateSrcBuffer32();
    if (pattern == kPremultiplied)
        brush::AdjustRGBA32PreFilter(IPLSrcBuffer32.data, W(), H());
    // Passes the raw sliders, not the amounts scaled by 0.1. The 0 is the chain argument: this is
    // a single step, whereas the compound recipes pass 1 for a step that follows another filter.
    // Masking keeps the low byte of each flag, so 0x101 arrives as 1 and 0x100 as 0.
    ApplyNamedFilter(filter, 0, a.slider[0], a.slider[1], a.slider[2], a.slider[3], a.slider[4], a.slider[5], a.style1,
                     a.style2, a.flag[0] & 0xFF, a.flag[1] & 0xFF, a.flag[2] & 0xFF, a.flag[3] & 0xFF,
                     a.flag[4] & 0xFF, a.flag[5] & 0xFF, a.red, a.green, a.blue);
    // Works on the destination because the filter's result is there. The source is not converted
    // back here, so a step added after this one that needs plain colours must refresh it first.
    if (pattern == kPremultiplied)
        brush::AdjustRGBA32PostFilter(IPLDstBuffer32.data, W(), H());
    LoadIntoCurrentLayer(IPLDstBuffer32.data);
}

// Has its own body, unlike the other direct library filters, because the optional clearing of the
// mask has to happen before the filter runs.
void MaskDetailEffect(const EffectArgs& a)
{
    // Only a low byte of exactly 1 clears the mask: 0x101 does, while 0 and 2 leave it alone.
    if ((a.flag[0] & 0xFF) == 1)
        mask::ClearMask(0, 0, 0);
    LibraryFilter(a, "Mask Detail", kDirect);
}

// Layer -> source; the adjustment in place with hue trunc(A1 x 3.6 - 180), saturation
// trunc(A2 x 2 - 100) and lightness or value trunc(A3 x 2 - 100); load the source.
template <bool kHSV>
void AdjustEffect(const EffectArgs& a)
{
    // This path uses the source buffer alone: the adjustment overwrites it and the same buffer is
    // loaded back, so the destination plays no part.
    LayerToSource();
    // Slider 0 gives -180, 500 gives 0 and 1000 gives 180. Truncation goes toward zero: slider 333
    // makes 33.3 x 3.6 - 180 = -60.12, hence -60. Even the largest 32-bit slider yields only about
    // 7.7e8, so the conversion stays inside int32.
    const int32_t hue = static_cast<int32_t>(a.amount[0] * 3.6 - 180);
    // The middle of the slider is neutral: 500 becomes 0, 0 becomes -100 and 775 becomes 55.
    const int32_t saturation = static_cast<int32_t>(a.amount[1] * 2.0 - 100);
    // Means lightness for the HSL call and value for the HSV call; both take the same -100 .. 100
    // scale for sliders 0 .. 1000.
    const int32_t second = static_cast<int32_t>(a.amount[2] * 2.0 - 100);
    // Decided at compile time, so each instantiation contains just one of the two calls and the
    // scaling above cannot drift apart between them.
    if constexpr (kHSV)
        ProcessBufferHSVAdjust(IPLSrcBuffer32.data, W(), H(), hue, saturation, second);
    else
        ProcessBufferHSLAdjust(IPLSrcBuffer32.data, W(), H(), hue, saturation, second);
    LoadIntoCurrentLayer(IPLSrcBuffer32.data);
}
// Gives the HSL instantiation a plain function name with the EffectBody signature for its row in
// kEffects; the HSV wrapper does the same.
void AdjustHSLEffect(const EffectArgs& a) { AdjustEffect<false>(a); }
void AdjustHSVEffect(const EffectArgs& a) { AdjustEffect<true>(a); }

// Refresh; pre-filter the source; the displacement by the procedural picture of fileName.
void DisplacementBumpEffect(const EffectArgs& a)
{
    UpdateSrcBuffer32();
    // Must follow the refresh, since it converts the fresh copy in place. The displacement below
    // therefore receives a premultiplied source.
    brush::AdjustRGBA32PreFilter(IPLSrcBuffer32.data, W(), H());
    // Unlike LibraryFilter, this body does no post-filter step and no load of its own after the
    // call. The amount was already rounded to single precision, and widening it keeps that
    // rounding: slider 333 is passed as about 33.2999992, not 33.3.
    IPLDisplacementBump(a.fileName, static_cast<double>(a.amount[0]), a.backgroundColor);
}

// Refresh; the Lua filter script of fileName with the controls unchanged.
void LuaFilterEffect(const EffectArgs& a)
{
    UpdateSrcBuffer32();
    // Flags go through whole here, so 0x100 reaches the script host as 256 where LibraryFilter
    // would pass 0. Sliders are raw too, and neither the seed, the scaled amounts nor the colour
    // is handed over.
    script::LuaFilterRun(a.fileName, a.slider, a.style1, a.style2, a.flag);
}

} // namespace

// In the system's order: the order is the order of comparison.
const Effect kEffects[kEffectCount] = {
    /*   1 */ {"Charcoal", CharcoalEffect},
    /*   2 */ {"Color Pencil", ColorPencilEffect},
    /*   3 */ {"Color Pencil 2", ColorPencil2Effect},
    /*   4 */ {"Crayon", CrayonEffect},
    /*   5 */ {"Pointillism", PointillismEffect},
    /*   6 */ {"Oil Paint", OilPaintEffect},
    /*   7 */ {"Stipple", StippleEffect},
    /*   8 */ {"Watercolor and Ink", WatercolorAndInkEffect},
    /*   9 */ {"Blur", BlurEffect},
    /*  10 */ {"Blur More", BlurMoreEffect},
    /*  11 */ {"Gaussian Blur", GaussianBlurEffect},
    /*  12 */ {"Motion Blur", MotionBlurEffect},
    /*  13 */ {"Radial Blur", RadialBlurEffect},
    /*  14 */ {"Zoom Blur", ZoomBlurEffect},
    /*  15 */ {"Anti Alias", [](const EffectArgs& a) { LibraryFilter(a, "Anti Alias", kPremultiplied); }},
    /*  16 */ {"Smart Blur", [](const EffectArgs& a) { LibraryFilter(a, "Noise Reduction", kPremultiplied); }},
    /*  17 */ {"Surface Blur", SurfaceBlurEffect},
    /*  18 */ {"Noise Reduction 2", SurfaceBlurEffect},
    /*  19 */ {"Adaptive Blur", [](const EffectArgs& a) { LibraryFilter(a, "Adaptive Blur", kPremultiplied); }},
    /*  20 */ {"Detail Blur", [](const EffectArgs& a) { LibraryFilter(a, "Detail Blur", kPremultiplied); }},
    /*  21 */ {"Value Blur", [](const EffectArgs& a) { LibraryFilter(a, "Value Blur", kPremultiplied); }},
    /*  22 */ {"Brightness and Contrast", BrightnessContrastEffect},
    /*  23 */ {"Levels", LevelsEffect},
    /*  24 */ {"Contrast Mask", [](const EffectArgs& a) { a.style1 == 0 ? ContrastMaskEffect(a) : ContrastMaskRecipeEffect(a); }},
    /*  25 */ {"Hyper Contrast", [](const EffectArgs& a) { LibraryFilter(a, "Hyper Contrast", kDirect); }},
    /*  26 */ {"Photo Pop", PhotoPopEffect},
    /*  27 */ {"Photo Detailer", PhotoDetailerEffect},
    /*  28 */ {"Gamma", GammaEffect},
    /*  29 */ {"Histogram Equalize", HistogramEqualizeEffect},
    /*  30 */ {"Histogram Stretch", HistogramStretchEffect},
    /*  31 */ {"Histogram Equalize PHASED OUT", HistogramEqualizeChannelsEffect},
    /*  32 */ {"Histogram Stretch PHASED OUT", HistogramStretchChannelsEffect},
    /*  33 */ {"Brightness Histogram Stretch HSL", BrightnessStretchHSLEffect},
    /*  34 */ {"Colorize", ColorizeEffect},
    /*  35 */ {"Adjust Color Balance", ColorBalanceEffect},
    /*  36 */ {"Adjust HSL", AdjustHSLEffect},
    /*  37 */ {"Adjust HSV", AdjustHSVEffect},
    /*  38 */ {"Adjust Lab", [](const EffectArgs& a) { LibraryFilter(a, "Adjust Lab", kDirect); }},
    /*  39 */ {"Channel", [](const EffectArgs& a) { LibraryFilter(a, "Channel", kDirect); }},
    /*  40 */ {"Fader", [](const EffectArgs& a) { LibraryFilter(a, "Fader", kDirect); }},
    /*  41 */ {"Duotone", DuotoneEffect},
    /*  42 */ {"Grayscale", GrayscaleEffect},
    /*  43 */ {"Hyper Saturation", HyperSaturationEffect},
    /*  44 */ {"Negative", NegativeEffect},
    /*  45 */ {"Posterize", PosterizeEffect},
    /*  46 */ {"Solarize", SolarizeEffect},
    /*  47 */ {"Basic Threshold", [](const EffectArgs& a) { LibraryFilter(a, "Basic Threshold", kDirect); }},
    /*  48 */ {"Threshold", ThresholdEffect},
    /*  49 */ {"Line Art Cleaner", [](const EffectArgs& a) { LibraryFilter(a, "Line Art Cleaner", kDirect); }},
    /*  50 */ {"Clamp", [](const EffectArgs& a) { LibraryFilter(a, "Clamp", kDirect); }},
    /*  51 */ {"Tint", TintEffect},
    /*  52 */ {"Watercolor Tint", WatercolorTintEffect},
    /*  53 */ {"Elliptical", EllipticalEffect},
    /*  54 */ {"Lens", LensEffect},
    /*  55 */ {"Marble", MarbleEffect},
    /*  56 */ {"Offset", OffsetEffect},
    /*  57 */ {"Perspective", [](const EffectArgs& a) { CornerPinEffect(CornerPin::kPerspective, a); }},
    /*  58 */ {"Warp", [](const EffectArgs& a) { CornerPinEffect(CornerPin::kWarp, a); }},
    /*  59 */ {"Warp Edge", [](const EffectArgs& a) { CornerPinEffect(CornerPin::kWarpEdge, a); }},
    /*  60 */ {"Warp 3 Point", [](const EffectArgs& a) { CornerPinEffect(CornerPin::kWarp3Point, a); }},
    /*  61 */ {"Stretch", [](const EffectArgs& a) { CornerPinEffect(CornerPin::kStretch, a); }},
    /*  62 */ {"Stretch Edge", [](const EffectArgs& a) { CornerPinEffect(CornerPin::kStretchEdge, a); }},
    /*  63 */ {"Vertical Pivot", [](const EffectArgs& a) { CornerPinEffect(CornerPin::kVerticalPivot, a); }},
    /*  64 */ {"Horizontal Pivot", [](const EffectArgs& a) { CornerPinEffect(CornerPin::kHorizontalPivot, a); }},
    /*  65 */ {"Skew", [](const EffectArgs& a) { CornerPinEffect(CornerPin::kSkew, a); }},
    /*  66 */ {"Pinch", PinchEffect},
    /*  67 */ {"Ripple", RippleEffect},
    /*  68 */ {"Spin", SpinEffect},
    /*  69 */ {"Spin Wave", SpinWaveEffect},
    /*  70 */ {"Wave", WaveEffect},
    /*  71 */ {"Wow", WowEffect},
    /*  72 */ {"Zig Zag", ZigZagEffect},
    /*  73 */ {"Twirl", [](const EffectArgs& a) { AlphaRoutedEffect(73, a); }},
    /*  74 */ {"Sine Distortion", [](const EffectArgs& a) { AlphaRoutedEffect(74, a); }},
    /*  75 */ {"Kaleidoscope", [](const EffectArgs& a) { AlphaRoutedEffect(75, a); }},
    /*  76 */ {"Mask Generate HSL", MaskGenerateHSLEffect},
    /*  77 */ {"Mask Detail", MaskDetailEffect},
    /*  78 */ {"Patternizer", PatternizerEffect},
    /*  79 */ {"Scratch", [](const EffectArgs& a) { AlphaRoutedEffect(79, a); }},
    /*  80 */ {"Waves", [](const EffectArgs& a) { AlphaRoutedEffect(80, a); }},
    /*  81 */ {"Divider", [](const EffectArgs& a) { AlphaRoutedEffect(81, a); }},
    /*  82 */ {"Carpet", [](const EffectArgs& a) { AlphaRoutedEffect(82, a); }},
    /*  83 */ {"Glass", [](const EffectArgs& a) { AlphaRoutedEffect(83, a); }},
    /*  84 */ {"Voxel", [](const EffectArgs& a) { AlphaRoutedEffect(84, a); }},
    /*  85 */ {"Zoom", [](const EffectArgs& a) { AlphaRoutedEffect(85, a); }},
    /*  86 */ {"Rotate", [](const EffectArgs& a) { AlphaRoutedEffect(86, a); }},
    /*  87 */ {"Horizontal Flip", HorizontalFlipEffect},
    /*  88 */ {"Vertical Flip", VerticalFlipEffect},
    /*  89 */ {"Tilt", [](const EffectArgs& a) { AlphaRoutedEffect(89, a); }},
    /*  90 */ {"Seamless", [](const EffectArgs& a) { AlphaRoutedEffect(90, a); }},
    /*  91 */ {"Noise Reduction", [](const EffectArgs& a) { LibraryFilter(a, "Noise Reduction", kPremultiplied); }},
    /*  92 */ {"Noise Reduction RGB", [](const EffectArgs& a) { LibraryFilter(a, "Noise Reduction RGB", kPremultiplied); }},
    /*  93 */ {"Despeckle", DespeckleEffect},
    /*  94 */ {"Dust and Scratches", DustAndScratchesEffect},
    /*  95 */ {"Add Gaussian Noise", GaussianNoiseEffect},
    /*  96 */ {"Add Negative Exponential Noise", NegativeExpNoiseEffect},
    /*  97 */ {"Add Rayleigh Noise", RayleighNoiseEffect},
    /*  98 */ {"Add Uniform Noise", UniformNoiseEffect},
    /*  99 */ {"Radiant", RadiantEffect},
    /* 100 */ {"Radiant 2", Radiant2Effect},
    /* 101 */ {"Halftone", HalftoneEffect},
    /* 102 */ {"Mosaic", MosaicEffect},
    /* 103 */ {"Color Noise", ColorNoiseEffect},
    /* 104 */ {"Hugo Noise", HugoNoiseEffect},
    /* 105 */ {"Perlin Noise", PerlinNoiseEffect},
    /* 106 */ {"Sharpen", SharpenEffect},
    /* 107 */ {"Sharpen More", SharpenMoreEffect},
    /* 108 */ {"Unsharp Mask", UnsharpMaskEffect},
    /* 109 */ {"Bevel", BevelEffect},
    /* 110 */ {"Bas Relief", [](const EffectArgs& a) { LibraryFilter(a, "Bas Relief", kDirect); }},
    /* 111 */ {"Crackle", CrackleEffect},
    /* 112 */ {"Drop Shadow", DropShadowEffect},
    /* 113 */ {"Emboss", EmbossEffect},
    /* 114 */ {"Fingerprint", FingerprintEffect},
    /* 115 */ {"Frosted Glass", FrostedGlassEffect},
    /* 116 */ {"Gausy", GausyEffect},
    /* 117 */ {"Glow", GlowEffect},
    /* 118 */ {"Scribble", ScribbleEffect},
    /* 119 */ {"Vignette", [](const EffectArgs& a) { LibraryFilter(a, "Vignette", kDirect); }},
    /* 120 */ {"Borderize", [](const EffectArgs& a) { LibraryFilter(a, "Borderize", kDirect); }},
    /* 121 */ {"Reflection", [](const EffectArgs& a) { LibraryFilter(a, "Reflection", kDirect); }},
    /* 122 */ {"Edge2", Edge2Effect},
    /* 123 */ {"Edge3", Edge3Effect},
    /* 124 */ {"Arithmetic Mean", ArithmeticMeanEffect},
    /* 125 */ {"Geometric Mean", GeometricMeanEffect},
    /* 126 */ {"Harmonic Mean", HarmonicMeanEffect},
    /* 127 */ {"Maximum2", Maximum2Effect},
    /* 128 */ {"Minimum2", Minimum2Effect},
    /* 129 */ {"Midpoint", MidpointEffect},
    /* 130 */ {"Median", MedianEffect},
    /* 131 */ {"Deinterlace", DeinterlaceEffect},
    /* 132 */ {"Edge", EdgeEffect},
    /* 133 */ {"Bump", BumpEffect},
    /* 134 */ {"Emboss2", Emboss2Effect},
    /* 135 */ {"Emboss3", Emboss3Effect},
    /* 136 */ {"Outliner 1", Outliner1Effect},
    /* 137 */ {"Outliner 2", Outliner2Effect},
    /* 138 */ {"Maximum", MaximumEffect},
    /* 139 */ {"Minimum", MinimumEffect},
    /* 140 */ {"Lines", LinesEffect},
    /* 141 */ {"Points", PointsEffect},
    /* 142 */ {"Circles", CirclesEffect},
    /* 143 */ {"Rectangles", RectanglesEffect},
    /* 144 */ {"Splines", SplinesEffect},
    /* 145 */ {"Worms", WormsEffect},
    /* 146 */ {"Fibers", FibersEffect},
    /* 147 */ {"Trees", TreesEffect},
    /* 148 */ {"Generate Noise", GenerateNoiseEffect},
    /* 149 */ {"Blobs", BlobsEffect},
    /* 150 */ {"Plasma", PlasmaEffect},
    /* 151 */ {"Sine Plasma", SinePlasmaEffect},
    /* 152 */ {"Fractal Plasma", FractalPlasmaEffect},
    /* 153 */ {"Generate Perlin Noise", GeneratePerlinNoiseEffect},
    /* 154 */ {"Pattern", PatternEffect},
    /* 155 */ {"Pattern Explorer", PatternExplorerEffect},
    /* 156 */ {"Backgrounds Material", BackgroundEffect},
    /* 157 */ {"Backgrounds Nature", BackgroundEffect},
    /* 158 */ {"Backgrounds Surface", BackgroundEffect},
    /* 159 */ {"Backgrounds Other", BackgroundEffect},
    /* 160 */ {"Backgrounds Utility", BackgroundEffect},
    /* 161 */ {"Texturize Emboss Material", TexturizeEmbossEffect},
    /* 162 */ {"Texturize Emboss Nature", TexturizeEmbossEffect},
    /* 163 */ {"Texturize Emboss Surface", TexturizeEmbossEffect},
    /* 164 */ {"Texturize Emboss Other", TexturizeEmbossEffect},
    /* 165 */ {"Texturize Emboss Utility", TexturizeEmbossEffect},
    /* 166 */ {"Texturize Bump Material", TexturizeBumpEffect},
    /* 167 */ {"Texturize Bump Nature", TexturizeBumpEffect},
    /* 168 */ {"Texturize Bump Surface", TexturizeBumpEffect},
    /* 169 */ {"Texturize Bump Other", TexturizeBumpEffect},
    /* 170 */ {"Texturize Bump Utility", TexturizeBumpEffect},
    /* 171 */ {"Displacement Bump Material", DisplacementBumpEffect},
    /* 172 */ {"Displacement Bump Nature", DisplacementBumpEffect},
    /* 173 */ {"Displacement Bump Surface", DisplacementBumpEffect},
    /* 174 */ {"Displacement Bump Other", DisplacementBumpEffect},
    /* 175 */ {"Displacement Bump Utility", DisplacementBumpEffect},
    /* 176 */ {"Lua Filter", LuaFilterEffect},
};

// The match is exact and case-sensitive: "blur" does not find "Blur". The result counts from 0
// while the table's row numbers count from 1, so "Charcoal" gives 0 and "Lua Filter" 175.
// AlphaRoutedEffect takes the row number: "Twirl" is found at index 72 but passes 73.
int32_t FindEffect(const char* name) noexcept
{
    // strcmp needs a real string, so a null name is turned into "not found" before the loop.
    if (!name)
        return -1;
    // Every comparison is made, NUL included; the names are distinct, so at most one matches.
    int32_t found = -1;
    // The loop trusts kEffectCount. With fewer rows than that, the remaining entries would have
    // null names, which strcmp cannot take, so the count and the table must change together. If a
    // name were ever repeated, the later row would win.
    for (int32_t i = 0; i < kEffectCount; ++i)
        if (std::strcmp(name, kEffects[i].name) == 0)
            found = i;
    return found;
}

// Both arrays must hold six readable values, and they are read before Guarded is entered. The file
// name is kept as a pointer, not copied, so it must stay valid until the call returns.
int32_t IPLImageProcess(const char* effectName, int32_t seed, const int32_t sliders[6], int32_t style1,
                        int32_t style2, const int32_t flags[6], int32_t red, int32_t green, int32_t blue,
                        const char* fileName)
{
    EffectArgs a;
    a.seed = seed;
    for (int k = 0; k < 6; ++k) {
        a.slider[k] = sliders[k];
        // Computed in double, then narrowed: slider 255 becomes 25.5, and 0 .. 1000 maps to 0 ..
        // 100. The raw slider is kept beside it because library filters and scripts expect the
        // unscaled number.
        a.amount[k] = static_cast<float>(sliders[k] * 0.1);
        a.flag[k] = flags[k];
    }
    a.style1 = style1, a.style2 = style2;
    // The components stay available separately for the filters, next to the packed value derived
    // below. Red 10, green 20 and blue 30 pack to 10 + 5120 + 1966080 = 1971210.
    a.red = red, a.green = green, a.blue = blue;
    // Wraps like the 32-bit sum it is for components outside 0 .. 255.
    a.backgroundColor = static_cast<int32_t>(static_cast<uint32_t>(red) + 256u * static_cast<uint32_t>(green) +
                                             65536u * static_cast<uint32_t>(blue));
    a.fileName = fileName;
    // Decision: a buffer allocated before a change of canvas size counts as missing (it is too small).
    if (!CanvasSized(IPLSrcBuffer32, 4) || !CanvasSized(IPLDstBuffer32, 4))
        return 0;
    // The lambda holds only the lookup and the effect itself. The releases that follow stand
    // outside it, so they still run after a fault that Guarded has caught and recorded.
    Guarded("IPLImageProc", [&] {
        // An unknown or null name runs no body, yet the function goes on to the releases and
        // returns 1 just as after a completed effect.
        if (const int32_t index = FindEffect(effectName); index >= 0)
            kEffects[index].body(a);
    });
    // Decision: after an effect has run the result is 1 (it carries no information).
    for (Buffer<uint8_t>& temporary : effectTemporaries)
        temporary.Reset();
    // Covers a body that stopped between allocating and freeing the 24-bit pair. Bodies such as
    // PhotoPopEffect free it themselves and others never allocate it, so these two calls are also
    // made when there is nothing left to free.
    FreeSrcBuffer24();
    FreeDstBuffer24();
    return 1;
}

} // namespace tav::imaging
