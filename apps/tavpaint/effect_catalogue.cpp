#include "effect_catalogue.h"

#include <cctype>

namespace tavpaint {

namespace {

constexpr const char* kArtistic = "Artistic";
constexpr const char* kBlur = "Blur";
constexpr const char* kTone = "Brightness and Tone";
constexpr const char* kColour = "Colour";
constexpr const char* kDistort = "Distort";
constexpr const char* kNoise = "Noise";
constexpr const char* kSharpen = "Sharpen and Edges";
constexpr const char* kStylize = "Stylize";
constexpr const char* kGenerate = "Generate";
constexpr const char* kBackgrounds = "Backgrounds and Textures";
constexpr const char* kSelection = "Selection";
constexpr const char* kTransform = "Transform";
constexpr const char* kScripts = "Scripts";

// In the engine's order; the menu sorts by group only.
const std::vector<EffectInfo> kEffects = {
    {"Charcoal", kArtistic, 3, 0, 1, false, false},
    {"Color Pencil", kArtistic, 3, 0, 1, false, false},
    {"Color Pencil 2", kArtistic, 3, 0, 1, false, false},
    {"Crayon", kArtistic, 3, 0, 1, false, false},
    {"Pointillism", kArtistic, 3, 0, 1, false, false},
    {"Oil Paint", kArtistic, 2, 0, 2, false, false},
    {"Stipple", kArtistic, 1, 2, 0, false, false},
    {"Watercolor and Ink", kArtistic, 3, 0, 1, false, false},
    {"Blur", kBlur, 1, 0, 0, false, false},
    {"Blur More", kBlur, 2, 0, 0, false, false},
    {"Gaussian Blur", kBlur, 1, 0, 1, false, false},
    {"Motion Blur", kBlur, 3, 0, 0, false, false},
    {"Radial Blur", kBlur, 2, 0, 0, false, false},
    {"Zoom Blur", kBlur, 2, 0, 0, false, false},
    {"Anti Alias", kBlur, 2, 0, 0, false, false},
    {"Smart Blur", kBlur, 3, 0, 0, false, false},
    {"Surface Blur", kBlur, 2, 0, 1, false, false},
    {"Noise Reduction 2", kBlur, 2, 0, 1, false, false},
    {"Adaptive Blur", kBlur, 2, 0, 0, false, false},
    {"Detail Blur", kBlur, 2, 0, 0, false, false},
    {"Value Blur", kBlur, 2, 0, 0, false, false},
    {"Brightness and Contrast", kTone, 2, 0, 0, false, false},
    {"Levels", kTone, 5, 0, 1, false, false},
    {"Contrast Mask", kTone, 1, 1, 1, false, false},
    {"Hyper Contrast", kTone, 2, 0, 0, false, false},
    {"Photo Pop", kTone, 3, 0, 0, false, false},
    {"Photo Detailer", kTone, 3, 0, 0, false, false},
    {"Gamma", kTone, 1, 0, 0, false, false},
    {"Histogram Equalize", kTone, 2, 0, 0, false, false},
    {"Histogram Stretch", kTone, 2, 0, 0, false, false},
    {"Histogram Equalize PHASED OUT", kTone, 2, 0, 0, false, false},
    {"Histogram Stretch PHASED OUT", kTone, 2, 0, 0, false, false},
    {"Brightness Histogram Stretch HSL", kTone, 2, 0, 0, false, false},
    {"Colorize", kColour, 3, 0, 0, false, false},
    {"Adjust Color Balance", kColour, 4, 0, 3, false, false},
    {"Adjust HSL", kColour, 3, 0, 0, false, false},
    {"Adjust HSV", kColour, 3, 0, 0, false, false},
    {"Adjust Lab", kColour, 3, 0, 0, false, false},
    {"Channel", kColour, 3, 1, 0, false, false},
    {"Fader", kColour, 1, 0, 0, true, false},
    {"Duotone", kColour, 3, 0, 0, false, false},
    {"Grayscale", kColour, 0, 0, 0, false, false},
    {"Hyper Saturation", kColour, 1, 0, 0, false, false},
    {"Negative", kColour, 0, 0, 0, false, false},
    {"Posterize", kColour, 0, 0, 0, false, false},
    {"Solarize", kColour, 0, 0, 0, false, false},
    {"Basic Threshold", kColour, 1, 0, 0, false, false},
    {"Threshold", kColour, 2, 0, 0, false, false},
    {"Line Art Cleaner", kColour, 2, 0, 0, false, false},
    {"Clamp", kColour, 2, 0, 0, false, false},
    {"Tint", kColour, 1, 0, 0, false, false},
    {"Watercolor Tint", kColour, 1, 0, 2, false, false},
    {"Elliptical", kDistort, 2, 1, 0, true, false},
    {"Lens", kDistort, 1, 0, 0, true, false},
    {"Marble", kDistort, 3, 0, 0, true, false},
    {"Offset", kDistort, 2, 1, 0, true, false},
    {"Perspective", kDistort, 6, 0, 0, true, false},
    {"Warp", kDistort, 6, 0, 0, true, false},
    {"Warp Edge", kDistort, 6, 0, 0, true, false},
    {"Warp 3 Point", kDistort, 6, 0, 0, true, false},
    {"Stretch", kDistort, 4, 0, 0, true, false},
    {"Stretch Edge", kDistort, 4, 0, 0, true, false},
    {"Vertical Pivot", kDistort, 2, 0, 0, true, false},
    {"Horizontal Pivot", kDistort, 2, 0, 0, true, false},
    {"Skew", kDistort, 2, 0, 0, true, false},
    {"Pinch", kDistort, 4, 0, 0, true, false},
    {"Ripple", kDistort, 5, 1, 0, true, false},
    {"Spin", kDistort, 4, 0, 0, true, false},
    {"Spin Wave", kDistort, 5, 0, 0, true, false},
    {"Wave", kDistort, 2, 1, 0, true, false},
    {"Wow", kDistort, 1, 1, 0, true, false},
    {"Zig Zag", kDistort, 2, 1, 0, true, false},
    {"Twirl", kDistort, 3, 0, 1, false, false},
    {"Sine Distortion", kDistort, 6, 0, 1, false, false},
    {"Kaleidoscope", kDistort, 3, 1, 0, false, false},
    {"Mask Generate HSL", kSelection, 6, 1, 1, false, false},
    {"Mask Detail", kSelection, 3, 0, 1, false, false},
    {"Patternizer", kStylize, 3, 0, 0, false, false},
    {"Scratch", kStylize, 3, 0, 2, false, false},
    {"Waves", kDistort, 3, 0, 1, false, false},
    {"Divider", kStylize, 2, 0, 0, false, false},
    {"Carpet", kStylize, 2, 0, 0, false, false},
    {"Glass", kStylize, 2, 0, 0, false, false},
    {"Voxel", kStylize, 1, 0, 0, false, false},
    {"Zoom", kTransform, 3, 0, 1, false, false},
    {"Rotate", kTransform, 2, 0, 0, false, false},
    {"Horizontal Flip", kTransform, 0, 0, 0, false, false},
    {"Vertical Flip", kTransform, 0, 0, 0, false, false},
    {"Tilt", kTransform, 2, 0, 0, false, false},
    {"Seamless", kTransform, 1, 0, 0, false, false},
    {"Noise Reduction", kNoise, 3, 0, 0, false, false},
    {"Noise Reduction RGB", kNoise, 3, 0, 0, false, false},
    {"Despeckle", kNoise, 0, 0, 0, false, false},
    {"Dust and Scratches", kNoise, 3, 0, 0, false, false},
    {"Add Gaussian Noise", kNoise, 1, 0, 1, false, false},
    {"Add Negative Exponential Noise", kNoise, 1, 0, 1, false, false},
    {"Add Rayleigh Noise", kNoise, 1, 0, 1, false, false},
    {"Add Uniform Noise", kNoise, 1, 0, 1, false, false},
    {"Radiant", kStylize, 3, 0, 0, true, false},
    {"Radiant 2", kStylize, 3, 0, 0, true, false},
    {"Halftone", kStylize, 1, 0, 1, false, false},
    {"Mosaic", kStylize, 1, 0, 0, false, false},
    {"Color Noise", kNoise, 1, 1, 0, true, false},
    {"Hugo Noise", kNoise, 3, 0, 0, false, false},
    {"Perlin Noise", kNoise, 1, 0, 0, false, false},
    {"Sharpen", kSharpen, 1, 0, 0, false, false},
    {"Sharpen More", kSharpen, 2, 0, 0, false, false},
    {"Unsharp Mask", kSharpen, 4, 0, 0, false, false},
    {"Bevel", kStylize, 6, 0, 1, false, false},
    {"Bas Relief", kStylize, 3, 0, 0, false, false},
    {"Crackle", kStylize, 1, 1, 1, false, false},
    {"Drop Shadow", kStylize, 4, 0, 1, true, false},
    {"Emboss", kStylize, 3, 0, 0, false, false},
    {"Fingerprint", kStylize, 2, 0, 1, false, false},
    {"Frosted Glass", kStylize, 1, 0, 0, true, false},
    {"Gausy", kStylize, 3, 1, 0, false, false},
    {"Glow", kStylize, 3, 0, 1, true, false},
    {"Scribble", kStylize, 1, 1, 1, false, false},
    {"Vignette", kStylize, 3, 0, 1, true, false},
    {"Borderize", kStylize, 3, 0, 1, true, false},
    {"Reflection", kStylize, 3, 0, 1, false, false},
    {"Edge2", kSharpen, 3, 0, 0, false, false},
    {"Edge3", kSharpen, 2, 0, 0, false, false},
    {"Arithmetic Mean", kNoise, 1, 0, 0, false, false},
    {"Geometric Mean", kNoise, 1, 0, 0, false, false},
    {"Harmonic Mean", kNoise, 1, 0, 0, false, false},
    {"Maximum2", kNoise, 1, 0, 0, false, false},
    {"Minimum2", kNoise, 1, 0, 0, false, false},
    {"Midpoint", kNoise, 1, 0, 0, false, false},
    {"Median", kNoise, 1, 0, 0, false, false},
    {"Deinterlace", kNoise, 0, 0, 1, false, false},
    {"Edge", kSharpen, 3, 0, 0, false, false},
    {"Bump", kStylize, 3, 0, 0, false, false},
    {"Emboss2", kStylize, 4, 0, 0, false, false},
    {"Emboss3", kStylize, 3, 0, 0, false, false},
    {"Outliner 1", kSharpen, 2, 0, 0, true, false},
    {"Outliner 2", kSharpen, 2, 0, 0, true, false},
    {"Maximum", kSharpen, 1, 0, 0, false, false},
    {"Minimum", kSharpen, 1, 0, 0, false, false},
    {"Lines", kGenerate, 6, 2, 2, true, false},
    {"Points", kGenerate, 3, 2, 1, true, false},
    {"Circles", kGenerate, 5, 2, 2, true, false},
    {"Rectangles", kGenerate, 6, 2, 2, true, false},
    {"Splines", kGenerate, 6, 2, 1, true, false},
    {"Worms", kGenerate, 5, 2, 1, true, false},
    {"Fibers", kGenerate, 6, 2, 0, true, false},
    {"Trees", kGenerate, 6, 2, 1, true, false},
    {"Generate Noise", kGenerate, 3, 2, 2, true, false},
    {"Blobs", kGenerate, 2, 2, 1, true, false},
    {"Plasma", kGenerate, 1, 2, 1, true, false},
    {"Sine Plasma", kGenerate, 4, 2, 0, true, false},
    {"Fractal Plasma", kGenerate, 0, 2, 1, true, false},
    {"Generate Perlin Noise", kGenerate, 2, 2, 1, true, false},
    {"Pattern", kGenerate, 5, 2, 1, false, false},
    {"Pattern Explorer", kBackgrounds, 3, 2, 1, false, true},
    {"Backgrounds Material", kBackgrounds, 3, 2, 1, false, true},
    {"Backgrounds Nature", kBackgrounds, 3, 2, 1, false, true},
    {"Backgrounds Surface", kBackgrounds, 3, 2, 1, false, true},
    {"Backgrounds Other", kBackgrounds, 3, 2, 1, false, true},
    {"Backgrounds Utility", kBackgrounds, 3, 2, 1, false, true},
    {"Texturize Emboss Material", kBackgrounds, 3, 0, 1, false, true},
    {"Texturize Emboss Nature", kBackgrounds, 3, 0, 1, false, true},
    {"Texturize Emboss Surface", kBackgrounds, 3, 0, 1, false, true},
    {"Texturize Emboss Other", kBackgrounds, 3, 0, 1, false, true},
    {"Texturize Emboss Utility", kBackgrounds, 3, 0, 1, false, true},
    {"Texturize Bump Material", kBackgrounds, 3, 0, 1, false, true},
    {"Texturize Bump Nature", kBackgrounds, 3, 0, 1, false, true},
    {"Texturize Bump Surface", kBackgrounds, 3, 0, 1, false, true},
    {"Texturize Bump Other", kBackgrounds, 3, 0, 1, false, true},
    {"Texturize Bump Utility", kBackgrounds, 3, 0, 1, false, true},
    {"Displacement Bump Material", kBackgrounds, 1, 0, 0, true, true},
    {"Displacement Bump Nature", kBackgrounds, 1, 0, 0, true, true},
    {"Displacement Bump Surface", kBackgrounds, 1, 0, 0, true, true},
    {"Displacement Bump Other", kBackgrounds, 1, 0, 0, true, true},
    {"Displacement Bump Utility", kBackgrounds, 1, 0, 0, true, true},
    {"Lua Filter", kScripts, 6, 2, 6, false, true},
};

} // namespace

const std::vector<EffectInfo>& EffectCatalogue() { return kEffects; }

std::vector<std::string> EffectGroups()
{
    return {kArtistic, kBlur, kTone, kColour, kDistort, kTransform, kNoise, kSharpen, kStylize, kSelection,
            kGenerate, kBackgrounds, kScripts};
}

const EffectInfo* FindEffect(const std::string& name)
{
    for (const EffectInfo& e : kEffects)
        if (name == e.name)
            return &e;
    return nullptr;
}

namespace {
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

std::string BestMatch(const std::vector<std::string>& names, const std::string& typed)
{
    const std::string t = Lower(typed);
    if (t.empty())
        return names.empty() ? "" : names.front();
    for (const std::string& n : names)
        if (Lower(n) == t)
            return n;
    for (const std::string& n : names)
        if (Lower(n).rfind(t, 0) == 0)
            return n;
    for (const std::string& n : names)
        if (Lower(n).find(t) != std::string::npos)
            return n;
    return "";
}

} // namespace tavpaint
