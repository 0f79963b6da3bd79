// Named effects of the procedural-script library: single numbered effects on the current layer and
// the pattern generators. The library works in blue-green-red-alpha order, so red and blue of the
// source are swapped around every run.
#include <algorithm>
#include <utility>

#include "bindings/imaging_library.h"
#include "bindings/pattern_library.h"
#include "imaging/effects_rows.h"
#include "imaging/ipl_buffers.h"

namespace tav::imaging {

using namespace rows;
using namespace tav::bindings;

namespace {

using Setting = std::pair<int32_t, int32_t>; // value index, value

// Exchanges red and blue in place, so a second call restores the first order; the same helper
// therefore converts both to and from the library's layout.
void Swap(uint8_t* image) { IS3RGBAToBGRA(image, W(), H(), W() * 4); }

// One bracket on the source: initialise; add the effect; set the values in order; for generators
// swap red and blue just before the run; execute; finish. True when the run succeeded.
bool Bracket(int32_t effect, std::initializer_list<Setting> values, bool swapBeforeRun)
{
    // A failed initialise returns before VRN_Finish, which only closes a bracket that was really
    // opened.
    if (!VRN_Initialize())
        return false;
    // Stays false when the effect cannot be added, so the callers treat that case like a failed
    // run and load nothing.
    bool ran = false;
    if (VRN_AddEffect(effect, 1)) {
        // Each pair is an index and its value. The indices belong to the particular effect, so a
        // list cannot be carried over to another effect unchanged.
        for (const Setting& s : values)
            VRN_SetEffectValue(0, s.first, s.second);
        // Reached only once the effect has been added and its values set; a failure before this
        // point leaves the source in the order the caller supplied.
        if (swapBeforeRun)
            Swap(IPLSrcBuffer32.data);
        ran = VRN_ExecuteScriptOnImage(IPLSrcBuffer32.data, W(), H()) != 0;
    }
    // Runs whether or not adding or executing succeeded, so every successful initialise is matched
    // by one finish.
    VRN_Finish();
    return ran;
}

// Layer -> source; (premultiply); swap; the bracket; on success swap back, (unpremultiply), load.
void Single(int32_t effect, std::initializer_list<Setting> values, bool premultiplied = false)
{
    // Refills the source first, because the steps below change it in place and a second effect
    // must not start from the previous result.
    LayerToSource();
    if (premultiplied)
        PreFilter(IPLSrcBuffer32.data);
    Swap(IPLSrcBuffer32.data);
    // On failure the function leaves before Load, so the layer keeps its pixels.
    if (!Bracket(effect, values, false))
        return;
    // The preparation is undone in reverse: premultiply then swap on the way in, swap then
    // unpremultiply on the way out.
    Swap(IPLSrcBuffer32.data);
    if (premultiplied)
        PostFilter(IPLSrcBuffer32.data);
    Load(IPLSrcBuffer32.data);
}

// Layer -> source; the bracket with the swap inside it; on success swap back and load.
void Generator(int32_t effect, std::initializer_list<Setting> values)
{
    LayerToSource();
    // Passing true moves the first swap inside the bracket, so the source must not be swapped here
    // beforehand; a second exchange would cancel it.
    if (!Bracket(effect, values, true))
        return;
    Swap(IPLSrcBuffer32.data);
    Load(IPLSrcBuffer32.data);
}

// Every generator sends this remapped value, but under its own index: 14 for lines, 12 for points,
// 16 for fibers.
int32_t Mode(const EffectArgs& a) noexcept { return RemapGeneratorMode(a.style2); }
// The counts scale the amount in double (an int times a float would round the product to float).
int32_t N1() noexcept { return std::max(1, W() * H() / 10000); }
// Integer division drops the fraction and the lower bound of 1 keeps tiny canvases from giving
// zero. At 800 x 600 this is 480 and N1 is 48; at 90 x 100 it is 9, while N1 would be 0 and is
// raised to 1.
int32_t N2() noexcept { return std::max(1, W() * H() / 1000); }

// The generator colour: the effect colour with style 1 set, else white.
struct Ink {
    int32_t r, g, b;
};
Ink InkOf(const EffectArgs& a) noexcept
{
    return a.style1 != 0 ? Ink{a.red, a.green, a.blue} : Ink{255, 255, 255};
}

} // namespace

// The factor 2.559 spreads 0 to 100 over 0 to 255 after truncation: 100 gives 255.9 and so 255, 50
// gives 127.95 and so 127.
void ColorizeEffect(const EffectArgs& a)
{
    Single(kVrnColorize, {{3, Trunc(a.amount[0] * 2.559)}, {4, Trunc(a.amount[1] * 2.559)}, {5, Trunc(a.amount[2] * 2.559)}});
}

void EdgeEffect(const EffectArgs& a)
{
    Single(kVrnEdge, {{3, Trunc(a.amount[0] * 2.559)}, {4, Trunc(a.amount[1])}, {5, Trunc(a.amount[2])}});
}

// The added 1 keeps the first two values from being zero at amount 0. The third is centred: 0
// gives -25, 50 gives 0 and 100 gives 25.
void BumpEffect(const EffectArgs& a)
{
    Single(kVrnBump, {{3, Trunc(a.amount[0] * 2.559 + 1)}, {4, Trunc(a.amount[1] * 0.5 + 1)}, {5, Trunc(a.amount[2] * 0.5 - 25)}});
}

// Amounts of 0 to 100 become 0 to 360 for value 4 and 0 to 180 for value 5, so 25 and 50 both
// yield 90 there. Value 7 takes its amount unscaled, and index 6 is left unset.
void Emboss2Effect(const EffectArgs& a)
{
    Single(kVrnEmboss, {{3, Trunc(a.amount[0] * 2.559 + 1)}, {4, Trunc(a.amount[1] * 3.6)}, {5, Trunc(a.amount[2] * 1.8)},
                        {7, Trunc(a.amount[3])}});
}

// Amount 0 gives 1 and 100 gives 26; four steps of the amount raise the value by one.
void MaximumEffect(const EffectArgs& a) { Single(kVrnMaximum, {{3, Trunc(a.amount[0] * 0.25 + 1)}}); }
// Scaled like the maximum, but the only single effect here that runs on premultiplied pixels.
void MinimumEffect(const EffectArgs& a) { Single(kVrnMinimum, {{3, Trunc(a.amount[0] * 0.25 + 1)}}, true); }

// The count in value 4 grows with the canvas: amount 10 at 800 x 600 gives 48 x 10 = 480. Value 6
// turns a percentage into a part of 360, so 25 gives 90.
void LinesEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnLines, {{14, Mode(a)}, {3, a.seed}, {4, Trunc(N1() * double{a.amount[0]})}, {5, Trunc(a.amount[1] * 10.0)},
                          {18, Trunc(a.amount[2])}, {6, Trunc(a.amount[3] * 0.01 * 360)}, {7, Trunc(a.amount[4] * 0.25)},
                          {17, Trunc(a.amount[5])}, {15, Low(a.flag[0])}, {16, Low(a.flag[1])}, {8, c.r}, {9, c.g}, {10, c.b}});
}

// Uses the denser N2 scale, so amount 10 at 800 x 600 asks for 4800, ten times what the N1
// generators would get.
void PointsEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnPoints, {{12, Mode(a)}, {3, a.seed}, {4, Trunc(N2() * double{a.amount[0]})}, {5, Trunc(a.amount[1] * 0.25)},
                           {14, Trunc(a.amount[2])}, {13, Low(a.flag[0])}, {6, c.r}, {7, c.g}, {8, c.b}});
}

void CirclesEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnCircles, {{14, Mode(a)}, {3, a.seed}, {4, Trunc(N1() * double{a.amount[0]})}, {5, Trunc(a.amount[1] * 10.0)},
                            {18, Trunc(a.amount[2])}, {7, Trunc(a.amount[3] * 0.25)}, {17, Trunc(a.amount[4])},
                            {15, Low(a.flag[0])}, {16, Low(a.flag[1])}, {8, c.r}, {9, c.g}, {10, c.b}});
}

// Values 5 and 6 are scaled alike by 10 from separate amounts, which shifts the later amounts one
// place along compared with the circles.
void RectanglesEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnRectangles, {{14, Mode(a)}, {3, a.seed}, {4, Trunc(N1() * double{a.amount[0]})}, {5, Trunc(a.amount[1] * 10.0)},
                               {6, Trunc(a.amount[2] * 10.0)}, {18, Trunc(a.amount[3])}, {7, Trunc(a.amount[4] * 0.25)},
                               {17, Trunc(a.amount[5])}, {15, Low(a.flag[0])}, {16, Low(a.flag[1])}, {8, c.r}, {9, c.g},
                               {10, c.b}});
}

// The colour sits at 9 to 11 here, not 8 to 10, because index 8 already carries an amount.
void SplinesEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnSplines, {{15, Mode(a)}, {3, a.seed}, {4, Trunc(N1() * double{a.amount[0]})}, {5, Trunc(a.amount[1] * 0.64)},
                            {7, Trunc(a.amount[2] * 10.0)}, {18, Trunc(a.amount[3])}, {8, Trunc(a.amount[4] * 0.25)},
                            {17, Trunc(a.amount[5])}, {16, Low(a.flag[0])}, {9, c.r}, {10, c.g}, {11, c.b}});
}

void WormsEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnWorms, {{14, Mode(a)}, {3, a.seed}, {4, Trunc(N1() * double{a.amount[0]})}, {5, Trunc(a.amount[1] * 10.0)},
                          {6, Trunc(a.amount[2] * 10.0)}, {7, Trunc(a.amount[3] * 0.25)}, {16, Trunc(a.amount[4])},
                          {15, Low(a.flag[0])}, {8, c.r}, {9, c.g}, {10, c.b}});
}

// The count does not depend on the canvas size: it is the amount plus 4, so amount 0 still asks
// for four.
void FibersEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnFibers, {{16, Mode(a)}, {3, a.seed}, {4, Trunc(a.amount[0] + 4)}, {5, Trunc(a.amount[1] * 10.0)},
                           {6, Trunc(a.amount[2] * 0.25)}, {12, Trunc(a.amount[3])}, {7, Trunc(a.amount[4] * 0.25)},
                           {11, Trunc(a.amount[5])}, {8, c.r}, {9, c.g}, {10, c.b}});
}

void TreesEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnTrees, {{15, Mode(a)}, {3, a.seed}, {4, Trunc(N1() * double{a.amount[0]})}, {19, Trunc(a.amount[1])},
                          {5, Trunc(a.amount[2] * 10.0)}, {6, Trunc(a.amount[3] * k01f)}, {8, Trunc(a.amount[4] * 0.25)},
                          {17, Trunc(a.amount[5])}, {16, Low(a.flag[0])}, {9, c.r}, {10, c.g}, {11, c.b}});
}

// Cell size in percent of the canvas with f2, else in pixels.
void GenerateNoiseEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    const bool relative = Low(a.flag[1]) != 0;
    // The added 1 keeps the cell from being zero at amount 0. With a width of 800 and amount 10,
    // the relative form gives 81 and the pixel form 11.
    const int32_t cellX = relative ? Trunc(a.amount[0] * 0.01 * W() + 1) : Trunc(a.amount[0] + 1);
    const int32_t cellY = relative ? Trunc(a.amount[1] * 0.01 * H() + 1) : Trunc(a.amount[1] + 1);
    Generator(kVrnNoise, {{13, Mode(a)}, {3, a.seed}, {4, cellX}, {5, cellY}, {6, Trunc(a.amount[2])}, {14, Low(a.flag[0])},
                          {7, c.r}, {8, c.g}, {9, c.b}});
}

void BlobsEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnBlobs, {{13, Mode(a)}, {3, a.seed}, {4, Trunc(N1() * double{a.amount[0]})}, {5, Trunc(a.amount[1] * 10.0)},
                          {14, Low(a.flag[0])}, {7, c.r}, {8, c.g}, {9, c.b}});
}

void PlasmaEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnPlasma, {{11, Mode(a)}, {3, a.seed}, {4, Trunc(a.amount[0] * 5.0)}, {12, Low(a.flag[0])}, {5, c.r}, {6, c.g},
                           {7, c.b}});
}

// No seed is passed; index 3 holds a scaled amount here, where most generators take the seed.
void SinePlasmaEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnSinePlasma, {{13, Mode(a)}, {3, Trunc(a.amount[0] * kThirdF)}, {4, Trunc(a.amount[1] * kThirdF)},
                               {5, Trunc(a.amount[2] * 2.5)}, {6, Trunc(a.amount[3] * 2.5)}, {7, c.r}, {8, c.g}, {9, c.b}});
}

// Reads no amounts: mode, seed, one flag and the colour are the whole input.
void FractalPlasmaEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnFractalPlasma, {{10, Mode(a)}, {3, a.seed}, {11, Low(a.flag[0])}, {4, c.r}, {5, c.g}, {6, c.b}});
}

void GeneratePerlinNoiseEffect(const EffectArgs& a)
{
    const Ink c = InkOf(a);
    Generator(kVrnPerlin, {{12, Mode(a)}, {3, a.seed}, {4, Trunc(a.amount[0] + 1)}, {5, Trunc(a.amount[1] + 1)},
                           {13, Low(a.flag[0])}, {6, c.r}, {7, c.g}, {8, c.b}});
}

// Takes neither seed nor ink. Style 1 goes straight to value 6 instead of choosing between the
// effect colour and white.
void PatternEffect(const EffectArgs& a)
{
    Generator(kVrnPattern, {{10, Mode(a)}, {3, Trunc(a.amount[0])}, {4, Trunc(a.amount[1])}, {12, Trunc(a.amount[2])},
                            {5, Trunc(a.amount[3] * 0.25)}, {11, Trunc(a.amount[4])}, {6, a.style1}, {13, Low(a.flag[0])}});
}

} // namespace tav::imaging
