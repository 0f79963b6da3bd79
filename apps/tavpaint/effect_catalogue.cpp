/*
 * Holds a fixed table of picture effects, with the group, control counts and control captions of
 * each, and answers lookups over it. EffectCatalogue hands out the whole table and FindEffect one
 * entry by its exact name, both without copying, while EffectGroups gives the order of the group
 * headings. LabelsOf turns an entry's packed caption string into one caption per control, filling
 * gaps with numbered generic ones. BestMatch works apart from the table: it takes a list of names
 * from the caller and picks the one that best fits typed text. Nothing here changes the table once
 * it is built, so the functions need no order of calls among themselves.
 */
#include "effect_catalogue.h"

#include <algorithm>
#include <cctype>

namespace tavpaint {

namespace {

// Each group's text is written once here and shared by the table and EffectGroups, so an entry's
// group cannot differ in spelling from its heading. A new group needs a constant here, at least
// one table entry and a place in the EffectGroups list.
constexpr const char* kArtistic = "Artistic";
// Group texts and effect names are separate sets, even where they coincide. FindEffect("Blur")
// returns the effect called "Blur", while FindEffect("Stylize") returns null because only a group
// has that text.
constexpr const char* kBlur = "Blur";
constexpr const char* kTone = "Brightness and Tone";
// The group says "Colour" while effect names such as "Color Pencil" and "Colorize" say "Color".
// FindEffect compares effect names exactly, so making the spellings agree by editing names would
// break lookups that use the present ones.
constexpr const char* kColour = "Colour";
// Entries of one group need not be neighbours in the table: "Waves" belongs here but stands among
// the kStylize entries, well after "Kaleidoscope". Code that lists a group has to go through the
// whole table rather than stop at the first entry of another group.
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
    {"Charcoal", kArtistic, 3, 0, 1, false, false, ""},
    {"Color Pencil", kArtistic, 3, 0, 1, false, false, "Contrast|Saturation;;"},
    {"Color Pencil 2", kArtistic, 3, 0, 1, false, false, ""},
    {"Crayon", kArtistic, 3, 0, 1, false, false, "Contrast|Saturation|Softness;;"},
    {"Pointillism", kArtistic, 3, 0, 1, false, false, ""},
    {"Oil Paint", kArtistic, 2, 0, 2, false, false, ""},
    {"Stipple", kArtistic, 1, 2, 0, false, false, ""},
    {"Watercolor and Ink", kArtistic, 3, 0, 1, false, false, ""},
    {"Blur", kBlur, 1, 0, 0, false, false, "Radius;;"},
    {"Blur More", kBlur, 2, 0, 0, false, false, "Radius|Strength;;"},
    {"Gaussian Blur", kBlur, 1, 0, 1, false, false, "Radius;;Radius relative to the picture"},
    {"Motion Blur", kBlur, 3, 0, 0, false, false, "Angle|Length|Strength;;"},
    {"Radial Blur", kBlur, 2, 0, 0, false, false, "Length|Strength;;"},
    {"Zoom Blur", kBlur, 2, 0, 0, false, false, "Length|Strength;;"},
    {"Anti Alias", kBlur, 2, 0, 0, false, false, ""},
    {"Smart Blur", kBlur, 3, 0, 0, false, false, ""},
    {"Surface Blur", kBlur, 2, 0, 1, false, false, "Radius|Smoothing;;Radius in pixels"},
    {"Noise Reduction 2", kBlur, 2, 0, 1, false, false, "Radius|Smoothing;;Radius in pixels"},
    {"Adaptive Blur", kBlur, 2, 0, 0, false, false, ""},
    {"Detail Blur", kBlur, 2, 0, 0, false, false, ""},
    {"Value Blur", kBlur, 2, 0, 0, false, false, ""},
    {"Brightness and Contrast", kTone, 2, 0, 0, false, false, "Brightness|Contrast;;"},
    {"Levels", kTone, 4, 0, 4, false, false,
     "Input low|Input high|Output low|Output high;;Red|Green|Blue|Alpha"},
    {"Contrast Mask", kTone, 1, 1, 1, false, false, "Radius;Method;Option"},
    {"Hyper Contrast", kTone, 1, 0, 0, false, false, "Contrast;;"},
    {"Photo Pop", kTone, 2, 0, 1, false, false, "Contrast|Saturation;;Extra contrast"},
    {"Photo Detailer", kTone, 3, 0, 0, false, false, ""},
    {"Gamma", kTone, 1, 0, 0, false, false, "Gamma;;"},
    {"Histogram Equalize", kTone, 2, 0, 0, false, false, "Low|High;;"},
    {"Histogram Stretch", kTone, 2, 0, 0, false, false, "Low|High;;"},
    {"Histogram Equalize PHASED OUT", kTone, 2, 0, 0, false, false, "Low|High;;"},
    {"Histogram Stretch PHASED OUT", kTone, 2, 0, 0, false, false, "Low|High;;"},
    {"Brightness Histogram Stretch HSL", kTone, 2, 0, 0, false, false, "Low|High;;"},
    {"Colorize", kColour, 3, 0, 0, false, false, ""},
    {"Adjust Color Balance", kColour, 4, 0, 3, false, false,
     "Red|Green|Blue|Lightness;;Shadows|Midtones|Highlights"},
    {"Adjust HSL", kColour, 3, 0, 0, false, false, "Hue|Saturation|Lightness;;"},
    {"Adjust HSV", kColour, 3, 0, 0, false, false, "Hue|Saturation|Value;;"},
    {"Adjust Lab", kColour, 3, 0, 0, false, false, "Lightness (L*)|Green to red (a*)|Blue to yellow (b*);;"},
    {"Channel", kColour, 0, 0, 3, false, false, ";;Red|Green|Blue"},
    {"Fader", kColour, 4, 0, 4, false, false,
     "Top|Bottom|Left|Right;;Within the layer's extents|Saturation|Lightness|Alpha"},
    {"Duotone", kColour, 3, 0, 0, false, false, "Red|Green|Blue;;"},
    {"Grayscale", kColour, 0, 0, 0, false, false, ""},
    {"Hyper Saturation", kColour, 1, 0, 0, false, false, "Saturation;;"},
    {"Negative", kColour, 0, 0, 0, false, false, ""},
    {"Posterize", kColour, 0, 0, 0, false, false, ""},
    {"Solarize", kColour, 0, 0, 0, false, false, ""},
    {"Basic Threshold", kColour, 1, 0, 0, false, false, ""},
    {"Threshold", kColour, 2, 0, 0, false, false, "Low|High;;"},
    {"Line Art Cleaner", kColour, 2, 0, 0, false, false, ""},
    {"Clamp", kColour, 2, 0, 0, false, false, ""},
    {"Tint", kColour, 1, 0, 0, false, false, "Hue;;"},
    {"Watercolor Tint", kColour, 1, 0, 2, false, false, "Strength;;"},
    {"Elliptical", kDistort, 2, 1, 0, true, false, "Width|Height;Mode;"},
    {"Lens", kDistort, 1, 0, 0, true, false, "Radius;;"},
    {"Marble", kDistort, 3, 0, 0, true, false, ""},
    {"Offset", kDistort, 2, 1, 0, true, false, "Horizontal|Vertical;Edges;"},
    {"Perspective", kDistort, 4, 0, 1, true, false,
     "Left edge|Top edge|Right edge|Bottom edge;;Within the layer's extents"},
    {"Warp", kDistort, 4, 0, 1, true, false,
     "Bottom-left|Top-left|Top-right|Bottom-right;;Within the layer's extents"},
    {"Warp Edge", kDistort, 3, 1, 1, true, false,
     "Length|Position|Slide;Edge (left, top, right, bottom);Within the layer's extents"},
    {"Warp 3 Point", kDistort, 6, 0, 5, true, false,
     "Point 1 across|Point 1 down|Point 2 across|Point 2 down|Point 3 across|Point 3 down;;"
     "Within the layer's extents|Bottom-left|Top-left|Top-right|Bottom-right"},
    {"Stretch", kDistort, 2, 0, 1, true, false, "Horizontal|Vertical;;Within the layer's extents"},
    {"Stretch Edge", kDistort, 4, 0, 1, true, false, "Top|Bottom|Left|Right;;Within the layer's extents"},
    {"Vertical Pivot", kDistort, 4, 0, 1, true, false,
     "Left length|Left position|Right length|Right position;;Within the layer's extents"},
    {"Horizontal Pivot", kDistort, 4, 0, 1, true, false,
     "Top length|Top position|Bottom length|Bottom position;;Within the layer's extents"},
    {"Skew", kDistort, 4, 0, 1, true, false, "Left|Top|Right|Bottom;;Within the layer's extents"},
    {"Pinch", kDistort, 4, 0, 0, true, false, "Radius|Strength|Centre across|Centre down;;"},
    {"Ripple", kDistort, 5, 1, 0, true, false, "Radius|Amplitude|Frequency|Centre across|Centre down;Mode;"},
    {"Spin", kDistort, 4, 0, 0, true, false, "Radius|Angle|Centre across|Centre down;;"},
    {"Spin Wave", kDistort, 5, 0, 0, true, false, "Radius|Angle|Waves|Centre across|Centre down;;"},
    {"Wave", kDistort, 2, 1, 0, true, false, "Amplitude|Wavelength;Direction;"},
    {"Wow", kDistort, 1, 1, 0, true, false, "Radius;Mode;"},
    {"Zig Zag", kDistort, 2, 1, 0, true, false, "Amplitude|Count;Mode;"},
    {"Twirl", kDistort, 3, 0, 1, false, false, "Angle;;"},
    {"Sine Distortion", kDistort, 6, 0, 1, false, false, ""},
    {"Kaleidoscope", kDistort, 3, 1, 0, false, false, "Centre across|Centre down|Segments;Mode;"},
    {"Mask Generate HSL", kSelection, 6, 1, 1, false, false,
     "Hue|Hue range|Saturation|Saturation range|Lightness|Lightness range;Protect instead;"
     "Clear the selection first"},
    {"Mask Detail", kSelection, 2, 0, 1, false, false, "Threshold|Protection;;Clear the selection first"},
    {"Patternizer", kStylize, 6, 0, 2, false, false,
     "Waves|Wave size|Ripple|Rotation|Tilt|Size;;Double mirror|Twirl"},
    {"Scratch", kStylize, 3, 0, 2, false, false, "Count|Length|Angle;;"},
    {"Waves", kDistort, 3, 0, 1, false, false, "Wavelength|Amplitude|Angle;;"},
    {"Divider", kStylize, 2, 0, 0, false, false, ""},
    {"Carpet", kStylize, 2, 0, 0, false, false, ""},
    {"Glass", kStylize, 2, 0, 0, false, false, ""},
    {"Voxel", kStylize, 1, 0, 0, false, false, "Size;;"},
    {"Zoom", kTransform, 3, 0, 1, false, false, "Zoom|Centre across|Centre down;;"},
    {"Rotate", kTransform, 2, 0, 0, false, false, "Angle|Scale;;"},
    {"Horizontal Flip", kTransform, 0, 0, 0, false, false, ""},
    {"Vertical Flip", kTransform, 0, 0, 0, false, false, ""},
    {"Tilt", kTransform, 2, 0, 0, false, false, "Horizontal|Vertical;;"},
    {"Seamless", kTransform, 1, 0, 0, false, false, "Overlap;;"},
    {"Noise Reduction", kNoise, 3, 0, 0, false, false, ""},
    {"Noise Reduction RGB", kNoise, 3, 0, 0, false, false, ""},
    {"Despeckle", kNoise, 0, 0, 0, false, false, ""},
    {"Dust and Scratches", kNoise, 3, 0, 0, false, false, "Radius|Threshold|Strength;;"},
    {"Add Gaussian Noise", kNoise, 1, 0, 1, false, false, "Level;;"},
    {"Add Negative Exponential Noise", kNoise, 1, 0, 1, false, false, "Level;;"},
    {"Add Rayleigh Noise", kNoise, 1, 0, 1, false, false, "Level;;"},
    {"Add Uniform Noise", kNoise, 1, 0, 1, false, false, "Level;;"},
    {"Radiant", kStylize, 3, 0, 0, true, false, ""},
    {"Radiant 2", kStylize, 3, 0, 0, true, false, ""},
    {"Halftone", kStylize, 1, 0, 1, false, false, "Dot size;;"},
    {"Mosaic", kStylize, 1, 0, 0, false, false, "Tile size;;"},
    {"Color Noise", kNoise, 1, 1, 0, true, false, "Amount;Type;"},
    {"Hugo Noise", kNoise, 3, 0, 0, false, false, ""},
    {"Perlin Noise", kNoise, 1, 0, 0, false, false, ""},
    {"Sharpen", kSharpen, 1, 0, 0, false, false, "Amount;;"},
    {"Sharpen More", kSharpen, 2, 0, 0, false, false, "Radius|Amount;;"},
    {"Unsharp Mask", kSharpen, 4, 0, 0, false, false, "Threshold|Amount|Radius|Passes;;"},
    {"Bevel", kStylize, 6, 0, 1, false, false, "Size;;Size relative to the picture"},
    {"Bas Relief", kStylize, 1, 1, 0, false, false, "Strength;Direction (left, above, upper left);"},
    {"Crackle", kStylize, 1, 1, 1, false, false, "Size;Pattern;"},
    {"Drop Shadow", kStylize, 4, 0, 0, true, false, "Offset across|Offset down|Blur|Opacity;;"},
    {"Emboss", kStylize, 3, 0, 0, false, false, "Azimuth|Elevation|Depth;;"},
    {"Fingerprint", kStylize, 2, 0, 1, false, false, ""},
    {"Frosted Glass", kStylize, 1, 0, 0, true, false, "Amount;;"},
    {"Gausy", kStylize, 3, 1, 0, false, false, ""},
    {"Glow", kStylize, 1, 0, 0, true, false, "Radius;;"},
    {"Scribble", kStylize, 1, 1, 1, false, false, "Amount;Pattern;"},
    {"Vignette", kStylize, 6, 0, 6, false, false,
     "Red|Green|Blue|Softness|Size|Strength;;Colourise|Fade to transparent|Inside the shape|"
     "Rectangle|Equal insets|Use the brush colour"},
    {"Borderize", kStylize, 2, 0, 0, false, false, "Sample position|Rings;;"},
    {"Reflection", kStylize, 4, 0, 2, false, false,
     "Line|Start opacity|Fade|Squash;;One line for the whole picture|Straight line"},
    {"Edge2", kSharpen, 3, 0, 0, false, false, "Smoothing|Low threshold|High threshold;;"},
    {"Edge3", kSharpen, 2, 0, 0, false, false, ""},
    {"Arithmetic Mean", kNoise, 1, 0, 0, false, false, "Radius;;"},
    {"Geometric Mean", kNoise, 1, 0, 0, false, false, "Radius;;"},
    {"Harmonic Mean", kNoise, 1, 0, 0, false, false, "Radius;;"},
    {"Maximum2", kNoise, 1, 0, 0, false, false, "Radius;;"},
    {"Minimum2", kNoise, 1, 0, 0, false, false, "Radius;;"},
    {"Midpoint", kNoise, 1, 0, 0, false, false, "Radius;;"},
    {"Median", kNoise, 1, 0, 0, false, false, "Radius;;"},
    {"Deinterlace", kNoise, 0, 0, 1, false, false, ""},
    {"Edge", kSharpen, 3, 0, 0, false, false, ""},
    {"Bump", kStylize, 3, 0, 0, false, false, ""},
    {"Emboss2", kStylize, 4, 0, 0, false, false, "Depth|Angle|Elevation|Detail;;"},
    {"Emboss3", kStylize, 3, 0, 0, false, false, "Depth|Angle;;"},
    {"Outliner 1", kSharpen, 2, 0, 0, true, false, "Softness;;"},
    {"Outliner 2", kSharpen, 2, 0, 0, true, false, ""},
    {"Maximum", kSharpen, 1, 0, 0, false, false, "Radius;;"},
    {"Minimum", kSharpen, 1, 0, 0, false, false, "Radius;;"},
    {"Lines", kGenerate, 6, 2, 2, true, false, "Count;Colour (0 white, 1 the colour)|Merge;"},
    {"Points", kGenerate, 3, 2, 1, true, false, "Count;Colour (0 white, 1 the colour)|Merge;"},
    {"Circles", kGenerate, 5, 2, 2, true, false, "Count;Colour (0 white, 1 the colour)|Merge;"},
    {"Rectangles", kGenerate, 6, 2, 2, true, false, "Count;Colour (0 white, 1 the colour)|Merge;"},
    {"Splines", kGenerate, 6, 2, 1, true, false, "Count;Colour (0 white, 1 the colour)|Merge;"},
    {"Worms", kGenerate, 5, 2, 1, true, false, "Count;Colour (0 white, 1 the colour)|Merge;"},
    {"Fibers", kGenerate, 6, 2, 0, true, false, ";Colour (0 white, 1 the colour)|Merge;"},
    {"Trees", kGenerate, 6, 2, 1, true, false, "Count;Colour (0 white, 1 the colour)|Merge;"},
    {"Generate Noise", kGenerate, 3, 2, 2, true, false,
     "Width|Height|Amount;Colour (0 white, 1 the colour)|Merge;|Sizes relative to the picture"},
    {"Blobs", kGenerate, 2, 2, 0, true, false, "Count|Size;Colour (0 white, 1 the colour)|Merge;"},
    {"Plasma", kGenerate, 1, 2, 1, true, false, ";Colour (0 white, 1 the colour)|Merge;"},
    {"Sine Plasma", kGenerate, 4, 2, 0, true, false, ";Colour (0 white, 1 the colour)|Merge;"},
    {"Fractal Plasma", kGenerate, 0, 2, 1, true, false, ";Colour (0 white, 1 the colour)|Merge;"},
    {"Generate Perlin Noise", kGenerate, 2, 2, 1, true, false, ";Colour (0 white, 1 the colour)|Merge;"},
    {"Pattern", kGenerate, 5, 2, 1, false, false, ""},
    {"Pattern Explorer", kBackgrounds, 6, 0, 2, false, true,
     "Waves|Wave size|Ripple|Rotation|Tilt|Size;;Double mirror|Twirl"},
    {"Backgrounds Material", kBackgrounds, 1, 0, 0, false, true, "Size;;"},
    {"Backgrounds Nature", kBackgrounds, 1, 0, 0, false, true, "Size;;"},
    {"Backgrounds Surface", kBackgrounds, 1, 0, 0, false, true, "Size;;"},
    {"Backgrounds Other", kBackgrounds, 1, 0, 0, false, true, "Size;;"},
    {"Backgrounds Utility", kBackgrounds, 1, 0, 0, false, true, "Size;;"},
    {"Texturize Emboss Material", kBackgrounds, 3, 0, 0, false, true, "Azimuth|Elevation|Depth;;"},
    {"Texturize Emboss Nature", kBackgrounds, 3, 0, 0, false, true, "Azimuth|Elevation|Depth;;"},
    {"Texturize Emboss Surface", kBackgrounds, 3, 0, 0, false, true, "Azimuth|Elevation|Depth;;"},
    {"Texturize Emboss Other", kBackgrounds, 3, 0, 0, false, true, "Azimuth|Elevation|Depth;;"},
    {"Texturize Emboss Utility", kBackgrounds, 3, 0, 0, false, true, "Azimuth|Elevation|Depth;;"},
    {"Texturize Bump Material", kBackgrounds, 4, 0, 1, false, true, "|||Opacity;;Lighten or darken directly"},
    {"Texturize Bump Nature", kBackgrounds, 4, 0, 1, false, true, "|||Opacity;;Lighten or darken directly"},
    {"Texturize Bump Surface", kBackgrounds, 4, 0, 1, false, true, "|||Opacity;;Lighten or darken directly"},
    {"Texturize Bump Other", kBackgrounds, 4, 0, 1, false, true, "|||Opacity;;Lighten or darken directly"},
    {"Texturize Bump Utility", kBackgrounds, 4, 0, 1, false, true, "|||Opacity;;Lighten or darken directly"},
    {"Displacement Bump Material", kBackgrounds, 1, 0, 0, true, true, "Strength;;"},
    {"Displacement Bump Nature", kBackgrounds, 1, 0, 0, true, true, "Strength;;"},
    {"Displacement Bump Surface", kBackgrounds, 1, 0, 0, true, true, "Strength;;"},
    {"Displacement Bump Other", kBackgrounds, 1, 0, 0, true, true, "Strength;;"},
    {"Displacement Bump Utility", kBackgrounds, 1, 0, 0, true, true, "Strength;;"},
    {"Lua Filter", kScripts, 6, 2, 6, false, true, ""},
};

} // namespace

// Returns a reference to the one table, so entries and pointers to them stay valid while the
// program runs; the vector is const and cannot grow or move its elements. It is filled during
// static initialisation, so initialisers of globals in other source files must not count on it
// being ready.
const std::vector<EffectInfo>& EffectCatalogue() { return kEffects; }

// The control counts decide how many captions come out, and the packed string only supplies texts.
// The three result lists therefore have exactly e.sliders, e.styles and e.flags elements, whatever
// the string holds. "Emboss3" has 3 sliders and "Depth|Angle;;", which gives "Depth", "Angle",
// "Amount 3" and no styles or flags.
ControlLabels LabelsOf(const EffectInfo& e)
{
    // "sliders;styles;flags", each list split by '|'; a missing or empty label is the generic one.
    std::vector<std::string> lists[3];
    // Building a std::string from a null pointer is undefined, so null becomes empty text here.
    // Null and "" then lead to the same result, generic captions throughout: "Lua Filter" gets
    // "Amount 1" to "Amount 6", "Style 1" and "Style 2", and "Option 1" to "Option 6".
    const std::string text = e.labels ? e.labels : "";
    // Position in text where the next list begins. It can move past the end once the text runs
    // out, which the next two steps allow for.
    size_t start = 0;
    for (int list = 0; list < 3; ++list) {
        // find returns npos when no ';' is left, also when start lies beyond the end, and min
        // turns that into the text's length. A string with fewer than two semicolons thus simply
        // leaves its later lists empty.
        const size_t end = std::min(text.find(';', start), text.size());
        // substr throws when start is greater than the size, so the test must come first. For
        // "Contrast|Saturation;;", 21 characters long, the lists start at 0, 20 and 21, and the
        // last start fails the test and yields an empty part.
        const std::string part = start < text.size() ? text.substr(start, end - start) : "";
        // An empty part skips the loop and leaves its list empty, which later means generic
        // captions. The step forward happens inside the body, because the next start depends on
        // where the separator was found.
        for (size_t a = 0; a < part.size();) {
            const size_t b = std::min(part.find('|', a), part.size());
            // Two separators in a row, or one at the front, store an empty caption instead of
            // being skipped, so later captions keep their positions. "|||Opacity" becomes three
            // empty entries and then "Opacity", which places that caption on the fourth slider.
            lists[list].push_back(part.substr(a, b - a));
            // Steps over the separator. After the last piece b equals the part's size, so a passes
            // the end and the loop stops. When the part ends in '|', a lands exactly on the size
            // and the loop would stop without storing the empty piece behind it, so the check
            // below adds it: "A|" gives "A" and "".
            a = b + 1;
            if (b + 1 == part.size())
                lists[list].push_back("");
        }
        // Skips the ';' itself. If none was found, start becomes one more than the text's length
        // and the remaining lists come out empty.
        start = end + 1;
    }
    ControlLabels labels;
    // counts, generic and outs are read with the same index as lists, so all four must keep the
    // order sliders, styles, flags. No table entry goes beyond 6, 2 and 6, which are the array
    // sizes in EffectControls; an entry with more would get captions for controls that have no
    // place there.
    const int counts[3] = {e.sliders, e.styles, e.flags};
    const char* generic[3] = {"Amount ", "Style ", "Option "};
    // Points into the local labels object, so the loop below can fill its three members by index;
    // the pointers must not be used after the function returns.
    std::vector<std::string>* outs[3] = {&labels.sliders, &labels.styles, &labels.flags};
    // The size test comes before the element is read, since a list may be shorter than its count;
    // texts beyond the count are ignored. Generic numbers follow the control's position, not the
    // number of gaps: the flags of "Generate Noise" are "|Sizes relative to the picture", giving
    // "Option 1" and "Sizes relative to the picture".
    for (int list = 0; list < 3; ++list)
        for (int i = 0; i < counts[list]; ++i)
            outs[list]->push_back(i < static_cast<int>(lists[list].size()) && !lists[list][i].empty()
                                      ? lists[list][i]
                                      : generic[list] + std::to_string(i + 1));
    return labels;
}

// Builds a new list on each call, in heading order. This differs from both the order of the
// constants and the order of the table: kTransform, for instance, comes right after kDistort.
std::vector<std::string> EffectGroups()
{
    // Kept by hand, not gathered from the table. An entry whose group is left out here would still
    // be found by FindEffect, but its group would have no heading in this list.
    return {kArtistic, kBlur, kTone, kColour, kDistort, kTransform, kNoise, kSharpen, kStylize, kSelection,
            kGenerate, kBackgrounds, kScripts};
}

// Goes through the table from the front and compares the full name, including case and spaces, so
// "blur" does not find "Blur". Typed text can go through BestMatch first, which returns the name
// in its listed spelling.
const EffectInfo* FindEffect(const std::string& name)
{
    // Iterates by reference because the address of the entry is returned; with a copy, the pointer
    // would dangle. The pointer refers to the shared table, and the caller must not free it.
    for (const EffectInfo& e : kEffects)
        if (name == e.name)
            return &e;
    // An unknown name is an ordinary outcome, so callers have to test for null before reading the
    // entry.
    return nullptr;
}

namespace {
// Takes its argument by value and changes that copy, so the caller's string keeps its case.
std::string Lower(std::string s)
{
    // tolower is defined only for EOF and values that fit an unsigned char. Where char is signed,
    // a byte above 127 would arrive negative, hence the cast. Bytes are handled one at a time, so
    // multi-byte characters are not folded as characters.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

// Ignores case and tries three rules in turn: equal, starts with, contains. Each rule covers the
// whole list before the next begins, so a better kind of match wins over an earlier position, and
// list order only settles ties within a rule. With the catalogue's names, "mask" gives "Mask
// Generate HSL" although "Contrast Mask" stands earlier.
std::string BestMatch(const std::vector<std::string>& names, const std::string& typed)
{
    // Only case is evened out; spaces count. With the catalogue's names, " blur" with a leading
    // space passes over "Blur" and ends at "Gaussian Blur", the first name containing it.
    const std::string t = Lower(typed);
    // Handled apart because an empty string is a prefix of every name. Empty input selects the
    // first name, and the emptiness test keeps front() from being called on an empty list, which
    // is undefined.
    if (t.empty())
        return names.empty() ? "" : names.front();
    // The equality pass must come first, or a longer name listed earlier would hide the shorter
    // one. In the catalogue "Edge2" precedes "Edge", so "edge" would give "Edge2" if the prefix
    // pass ran before this one.
    for (const std::string& n : names)
        if (Lower(n) == t)
            return n;
    // rfind with position 0 can match only at the very start, which makes it a prefix test that
    // does not search the rest of the name. A name shorter than the typed text gives npos and is
    // passed over.
    for (const std::string& n : names)
        if (Lower(n).rfind(t, 0) == 0)
            return n;
    // Last resort, a match anywhere in the name: "pop" reaches "Photo Pop" only here. As in the
    // other passes, the name is returned in its original spelling, not the lowered one, so it can
    // be handed to FindEffect when the list came from the catalogue.
    for (const std::string& n : names)
        if (Lower(n).find(t) != std::string::npos)
            return n;
    // An empty result means that no rule matched. FindEffect returns null for it, as no table
    // entry has an empty name.
    return "";
}

} // namespace tavpaint
