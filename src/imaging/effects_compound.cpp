// Compound effects: recipes, "Levels", the corner pins, alpha routing, pattern tilers and the
// script-picture backgrounds and texturizers.
#include "imaging/effects_compound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "bindings/imaging_library.h"
#include "bindings/pattern_library.h"
#include "brush/texture.h"
#include "brush/tool.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/merge.h"
#include "engine/pixels.h"
#include "imaging/drawing.h"
#include "imaging/effects_rows.h"
#include "imaging/filters.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"

namespace tav::imaging {

std::string patternExplorerPath;
Buffer<uint8_t> patternExplorerPicture;
int32_t patternExplorerWidth = 0;
int32_t patternExplorerHeight = 0;

namespace {

using bindings::IS3Point;

int32_t W() noexcept { return engine::canvasWidth; }
int32_t H() noexcept { return engine::canvasHeight; }
size_t CanvasBytes32() noexcept { return engine::CanvasPixels() * 4; }
uint8_t* Src() noexcept { return IPLSrcBuffer32.data; }
uint8_t* Dst() noexcept { return IPLDstBuffer32.data; }
int32_t Low(int32_t flag) noexcept { return flag & 0xFF; }

// Float-to-integer truncation toward zero. Decision: values beyond the int32 range (sliders far outside
// 0 .. 1000) saturate and NaN gives 0, where a plain conversion would be undefined.
int32_t Trunc(double v) noexcept
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// 1000 - slider, wrapping like the 32-bit arithmetic it is for sliders far outside 0 .. 1000.
int32_t Reverse(int32_t slider) noexcept
{
    return static_cast<int32_t>(1000u - static_cast<uint32_t>(slider));
}

// The load of the frame (an equivalent of the dispatcher's own): the buffer into the current layer
// with withSelection = 1, over the layer's extent limited to the canvas.
void Load(const uint8_t* buffer)
{
    const engine::Layer* layer = engine::CurrentWithPixels();
    if (!layer || !buffer)
        return;
    engine::LoadRGBA32Layer(buffer, W() * 4, engine::currentLayerIndex, 0, 0, std::min(layer->width, W()),
                            std::min(layer->height, H()), 1);
}
// The same through the whole-canvas load.
void Load32(const uint8_t* buffer)
{
    if (buffer)
        engine::LoadCanvasRGBA32(buffer, 1);
}
void Refresh() { UpdateSrcBuffer32(); }
// Layer -> src (the same as a refresh).
void LayerToSource()
{
    if (engine::CurrentWithPixels())
        engine::GetRGBA32Layer(Src(), W() * 4, engine::currentLayerIndex);
}

// The filter of that name with chain c, a1, a2, i1 and every other control 0; colour = the effect's.
void Filter(const EffectArgs& a, const char* name, int32_t chain, int32_t a1 = 0, int32_t a2 = 0, int32_t i1 = 0)
{
    ApplyNamedFilter(name, chain, a1, a2, 0, 0, 0, 0, i1, 0, 0, 0, 0, 0, 0, 0, a.red, a.green, a.blue);
}

// Paste of a canvas-sized RGBA32 image into the current layer with a mode and opacity (its lockAlpha).
void Paste(uint8_t* image, int32_t mode, int32_t opacity)
{
    engine::Layer* layer = engine::CurrentWithPixels();
    if (!layer || !image || !engine::CoversCanvas(*layer))
        return;
    engine::MergeRGBA32IntoLayer(image, layer->pixels, mode, 0, opacity, layer->lockAlpha);
}
// Mask and texture step, then the paste.
void Merge(uint8_t* image, int32_t mode, int32_t opacity)
{
    if (!image)
        return;
    brush::AdjustRGBA32ByMaskAndTexture(image, W(), H());
    Paste(image, mode, opacity);
}

constexpr int32_t kNormal = 0, kOverlay = 8, kSoftLight = 10, kDodge = 11, kSubtract = 16, kTexturize = 17,
                  kTexturize2 = 18;
constexpr double kOneOver255 = 1.0 / 255;       // 1/255
constexpr double kInv18 = 0.05555555555555555; // 1/18
constexpr double kInv32767 = 0.00003051850947599719;
// The single-precision constants as doubles: the products with them are double.
constexpr double kFifth = static_cast<double>(0.2f);        // 0.2*
constexpr double kThird = static_cast<double>(1.0f / 3.0f); // (1/3)*

// One numbered effect of the script library with its values, set in the order listed.
struct VrnValue {
    int32_t index, value;
};
struct VrnCall {
    int32_t effect = 0;
    int32_t count = 0;
    VrnValue values[10] = {};
    void Add(int32_t index, int32_t value) noexcept
    {
        if (count < 10)
            values[count++] = {index, value};
    }
};

// The bracket: initialise; if that worked, add the effect and, if added, set the values and execute on
// the image (red and blue swapped around the execution when asked); finish after every initialise.
bool VrnBracket(uint8_t* image, int32_t width, int32_t height, const VrnCall& call, bool swap)
{
    if (!image || !bindings::VRN_Initialize())
        return false;
    bool ok = false;
    if (bindings::VRN_AddEffect(call.effect, 1)) {
        for (int32_t i = 0; i < call.count; ++i)
            bindings::VRN_SetEffectValue(0, call.values[i].index, call.values[i].value);
        if (swap)
            bindings::IS3RGBAToBGRA(image, width, height, width * 4);
        ok = bindings::VRN_ExecuteScriptOnImage(image, width, height) != 0;
        if (swap)
            bindings::IS3RGBAToBGRA(image, width, height, width * 4);
    }
    bindings::VRN_Finish();
    return ok;
}

// Every whole tile position (x = 0, tw, ... < width; within it y = 0, th, ... < height) gets a copy.
// False, and nothing written, for a tile below 1 x 1.
bool TileOver(uint8_t* image, int32_t width, int32_t height, const uint8_t* tile, int32_t tw, int32_t th)
{
    if (!image || !tile || tw < 1 || th < 1)
        return false;
    for (int32_t x = 0; x < width; x += tw)
        for (int32_t y = 0; y < height; y += th)
            bindings::IS3OverlayImage(image, width, height, 4, width * 4, tile, tw, th, tw * 4, x, y, 1.0, 0);
    return true;
}

// Decision: a script picture or tile with a side below 1 or more pixels than the imaging layer's picture
// limit counts as a failed allocation (huge slider values would otherwise ask for terabytes).
bool PictureFits(int32_t width, int32_t height) noexcept
{
    return width >= 1 && height >= 1 && int64_t{width} * height <= bindings::imagePixelLimit;
}

// A script's picture (RGBA32, pw x ph) after a successful VRN_LoadScriptFromFile inside an open bracket.
bool ExecuteScriptPicture(const char* fileName, Buffer<uint8_t>& picture, int32_t& pw, int32_t& ph)
{
    bindings::VRN_InitBuffers();
    int32_t header[bindings::kVrnHeaderValues] = {};
    bindings::VRN_ReadScriptHeaderFromFile(fileName, header);
    pw = header[4], ph = header[5];
    if (!PictureFits(pw, ph) || !picture.Allocate(static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4))
        return false;
    std::memset(picture.data, 0, picture.Bytes());
    bindings::VRN_ExecuteScript(picture.data);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Recipes

void CharcoalEffect(const EffectArgs& a)
{
    Refresh();
    Filter(a, "Grayscale", 0, 0, 0, a.style1);
    Load32(Dst());
    Refresh();
    Filter(a, "Invert", 0, 0, 0, a.style1);
    Filter(a, "Value Blur", 1, a.slider[0], a.slider[1]);
    Merge(Dst(), kDodge, 255);
}

namespace {
// The three steps of "Color Pencil": relief, hyper contrast, then the saturation curve of A2.
void ColorPencilBase(const EffectArgs& a)
{
    Refresh();
    Filter(a, "Bas Relief", 0, 300, 0, a.style1);
    Load32(Dst());
    Refresh();
    Filter(a, "Hyper Contrast", 0, a.slider[0]);
    Load32(Dst());
    Refresh();
    if (bindings::IS3ModifyImageSaturation(Src(), W(), H(), 4, W() * 4, rows::NormalSaturation(a.amount[1])))
        Load32(Src());
}

// dst blurred into src with sigma A x 0.4 + 0.6 (premultiplied around the blur).
bool BlurDstIntoSrc(float amount)
{
    brush::AdjustRGBA32PreFilter(Dst(), W(), H());
    const bool ok = bindings::IS40_GaussianBlurImage(Dst(), W(), H(), 4, W() * 4, Src(), W() * 4, amount * 0.4 + 0.6,
                                                     15) != 0;
    brush::AdjustRGBA32PostFilter(Src(), W(), H());
    return ok;
}

// "Color Pencil 2" and "Emboss3": inverted grey in dst, the relief of the script library on src,
// dst dodged over the layer.
void ReliefDodge(const EffectArgs& a, int32_t v3, int32_t v4, int32_t v5, bool load32)
{
    Refresh();
    Filter(a, "Grayscale", 0, 0, 0, a.style1);
    Filter(a, "Invert", 1, 0, 0, a.style1);
    VrnCall call{23};
    call.Add(3, v3), call.Add(4, v4), call.Add(5, v5), call.Add(7, 0);
    if (VrnBracket(Src(), W(), H(), call, true))
        load32 ? Load32(Src()) : Load(Src());
    Merge(Dst(), kDodge, 255);
}

// Inverted grey, blurred by a value blur, merged as Texturize (the tail of the outliners).
void OutlinerTail(const EffectArgs& a, int32_t blur)
{
    Filter(a, "Grayscale", 0, 0, 0, a.style1);
    Filter(a, "Invert", 1, 0, 0, a.style1);
    Filter(a, "Value Blur", 1, 1000, Reverse(blur));
    Merge(Dst(), kTexturize, 255);
}
} // namespace

void ColorPencilEffect(const EffectArgs& a) { ColorPencilBase(a); }

void CrayonEffect(const EffectArgs& a)
{
    ColorPencilBase(a);
    Filter(a, "Value Blur", 0, a.slider[2], a.slider[2]);
    Load32(Dst());
}

void PointillismEffect(const EffectArgs& a)
{
    CrayonEffect(a);
    Refresh();
    if (bindings::ISE3AddGaussianNoise(Src(), W(), H(), 4, W() * 4, static_cast<double>(Trunc(a.amount[3] * 200.0)), 0,
                                       0, Low(a.flag[0]), 7))
        Load32(Src());
}

void ColorPencil2Effect(const EffectArgs& a)
{
    ReliefDodge(a, Trunc(a.amount[0] * 2.55 + 1), 180, 90, true);
}

void Emboss3Effect(const EffectArgs& a)
{
    ReliefDodge(a, Trunc(a.amount[0] * 2.559 + 1), Trunc(a.amount[1] * 3.6), 45, false);
}

void WatercolorAndInkEffect(const EffectArgs& a)
{
    Refresh();
    IPLPhotoPop(a.slider[0], a.amount[1], Low(a.flag[0]));
    Filter(a, "Grayscale", 0);
    Filter(a, "Invert", 1);
    AllocSrcBuffer24();
    AllocDstBuffer24();
    engine::RGBAToRGB(IPLSrcBuffer24.data, W(), H(), Dst());
    bindings::ISE3Scribble(IPLSrcBuffer24.data, W(), H(), IPLDstBuffer24.data, 0, Low(a.flag[1]), 100);
    engine::RGBToRGBA(Dst(), W(), H(), IPLDstBuffer24.data);
    FreeSrcBuffer24();
    FreeDstBuffer24();
    Filter(a, "Value Blur", 1, 1000, Reverse(a.slider[2]));
    Merge(Dst(), kTexturize2, 255);
}

void ContrastMaskRecipeEffect(const EffectArgs& a)
{
    Refresh();
    Filter(a, "Grayscale", 0, 0, 0, a.style1);
    Filter(a, "Invert", 1);
    BlurDstIntoSrc(a.amount[0]);
    Merge(Src(), kSoftLight, 255);
}

void PhotoPopEffect(const EffectArgs& a)
{
    AllocSrcBuffer24();
    AllocDstBuffer24();
    if (bindings::IS3SharpenImage(IPLSrcBuffer24.data, W(), H(), 3, W() * 3, IPLDstBuffer24.data, W() * 3, 5, 7))
        engine::LoadRGB24(IPLDstBuffer24.data, W() * 3, 1);
    FreeSrcBuffer24();
    FreeDstBuffer24();
    Refresh();
    if (Low(a.flag[0]) == 1) {
        Filter(a, "Hyper Contrast", 0, 1);
        Load(Dst());
        Refresh();
    }
    Filter(a, "Hyper Contrast", 0, a.slider[0]);
    Load(Dst());
    Refresh();
    if (bindings::IS3ModifyImageSaturation(Src(), W(), H(), 4, W() * 4, rows::NormalSaturation(a.amount[1])))
        Load(Src());
}

void PhotoDetailerEffect(const EffectArgs& a)
{
    if (a.style1 != 0) {
        ContrastMaskRecipeEffect(a);
    } else {
        LayerToSource();
        if (bindings::ISE40_ContrastMaskImage(Src(), W(), H(), 4, W() * 4, 0, a.amount[0] * kInv18 + 2, 0))
            Load(Src());
    }
    Refresh();
    IPLPhotoPop(a.slider[1], a.amount[2], 0);
    Filter(a, "Grayscale", 0);
    Filter(a, "Invert", 1);
    Filter(a, "Value Blur", 1, 1000, Reverse(a.slider[3]));
    Merge(Dst(), kTexturize, 255);
}

void RadiantEffect(const EffectArgs& a)
{
    Refresh();
    brush::AdjustRGBA32PreFilter(Src(), W(), H());
    if (bindings::IS40_GaussianBlurImage(Src(), W(), H(), 4, W() * 4, Dst(), W() * 4,
                                         static_cast<float>(a.amount[0] * 0.4 + 0.6), 15)) {
        brush::AdjustRGBA32PostFilter(Dst(), W(), H());
        Merge(Dst(), kOverlay, Trunc(a.amount[1] * 2.5));
    }
}

void Radiant2Effect(const EffectArgs& a)
{
    Refresh();
    bindings::ISE40_ContrastMaskImage(Src(), W(), H(), 4, W() * 4, 0, 4.777777777777778, 0);
    Filter(a, "Invert", 0);
    Merge(Dst(), kTexturize, Trunc(a.amount[0] * 2.559));
}

// The layer moved by the centre offsets, turned black (alpha kept), blurred, and laid under the layer.
void DropShadowEffect(const EffectArgs& a)
{
    const int32_t dx = rows::CentreOffset(a.amount[0], W()), dy = rows::CentreOffset(a.amount[1], H());
    Refresh();
    bindings::ISE3ClearAllTransforms();
    if (bindings::ISE3AddOffsetTransform(W(), H(), dx, dy, 0))
        bindings::ISE3TransformProcess(Src(), W(), H(), W() * 4, Dst(), W() * 4, 4, 2, a.backgroundColor);
    // The steps below run also when the transform failed: dst then holds its earlier content.
    brush::SetColorRGBABuf(Dst(), W(), H(), 0, 0, 0);
    BlurDstIntoSrc(a.amount[2]);
    SetDstBuffer32(Src());
    brush::AdjustRGBA32ByMaskAndTexture(Dst(), W(), H());
    Refresh();
    Paste(Dst(), kNormal, Trunc(a.amount[3] * 2.559));
    // src still holds the layer as it was before the shadow went under it.
    Paste(Src(), kNormal, 255);
}

void GlowEffect(const EffectArgs& a)
{
    Refresh();
    Filter(a, "Invert", 0);
    Filter(a, "Value Blur", 1, Reverse(a.slider[0]), 1000);
    Merge(Dst(), kSubtract, 255);
}

void Edge3Effect(const EffectArgs& a)
{
    Refresh();
    Filter(a, "Grayscale", 0, 0, 0, a.style1);
    Load(Dst());
    Refresh();
    Filter(a, "Invert", 0, 0, 0, a.style1);
    Filter(a, "Value Blur", 1, Reverse(a.slider[0]), Reverse(a.slider[1]));
    Merge(Dst(), kDodge, 255);
}

void Outliner1Effect(const EffectArgs& a)
{
    Refresh();
    OutlinerTail(a, a.slider[0]);
}

void Outliner2Effect(const EffectArgs& a)
{
    Refresh();
    IPLPhotoPop(a.slider[0], a.amount[1], Low(a.flag[0]));
    OutlinerTail(a, a.slider[2]);
}

// ---------------------------------------------------------------------------------------------
// Levels

// Entries below lo are 0; lo .. mid - 1 rise from 0 by 127 / (mid - lo), mid .. hi - 1 continue by
// 127 / (hi - mid), capped at 255; the rest are 255. An empty range is skipped.
void BuildLevelsInputTable(float a1, float a2, uint8_t table[256]) noexcept
{
    const int32_t lo = static_cast<uint8_t>(Trunc(a1 * 2.559));
    const int32_t hi = static_cast<uint8_t>(Trunc(a2 * 2.559));
    const int32_t mid = static_cast<uint8_t>(lo + (hi - lo) / 2);
    std::fill(table, table + 256, uint8_t{255});
    std::fill(table, table + lo, uint8_t{0});
    double v = 0.0;
    auto rise = [&](int32_t from, int32_t to) {
        if (to <= from)
            return;
        const double step = 127.0 / (to - from);
        for (int32_t i = from; i < to; ++i) {
            table[i] = static_cast<uint8_t>(Trunc(v));
            v += step;
            if (v >= 255)
                v = 255;
        }
    };
    rise(lo, mid);
    rise(mid, hi);
}

// From olo by (top - olo) mod 256 over 255 per entry, capped at 255.
void BuildLevelsOutputTable(float a3, float a4, uint8_t table[256]) noexcept
{
    const int32_t olo = static_cast<uint8_t>(Trunc(a3 * 2.559));
    const int32_t range = static_cast<uint8_t>(static_cast<uint8_t>(Trunc(a4 * 2.559)) - olo);
    double v = olo;
    for (int32_t i = 0; i < 256; ++i) {
        table[i] = static_cast<uint8_t>(Trunc(v));
        v += range * kOneOver255;
        if (v >= 255)
            v = 255;
    }
}

void LevelsEffect(const EffectArgs& a)
{
    uint8_t table[256];
    const uint8_t* channels[4] = {};
    for (int32_t c = 0; c < 4; ++c)
        if (Low(a.flag[c]) != 0)
            channels[c] = table;
    LayerToSource();
    BuildLevelsInputTable(a.amount[0], a.amount[1], table);
    bindings::IS40_ApplyLUTsToImage(Src(), W(), H(), 4, W() * 4, channels, 0);
    BuildLevelsOutputTable(a.amount[2], a.amount[3], table);
    bindings::IS40_ApplyLUTsToImage(Src(), W(), H(), 4, W() * 4, channels, 0);
    Load(Src());
}

// ---------------------------------------------------------------------------------------------
// Corner pins

namespace {
// Offsets for a factor k: trunc(D x k x (50 - A)). The factor is rounded to single precision where the
// member says so; the rest of the arithmetic, (50 - A) and the product included, is double.
// Decision: offsets are limited to +-2^24 pixels (far beyond any canvas), so that sums of corners and
// offsets stay inside int32 for sliders far outside their range.
constexpr int32_t kMaxOffset = 1 << 24;
int32_t LimitOffset(int32_t v) noexcept { return std::clamp(v, -kMaxOffset, kMaxOffset); }
int32_t OffsetD(int32_t extent, double k, float amount) noexcept
{
    return LimitOffset(Trunc(extent * k * (50.0 - amount)));
}
int32_t OffsetF(int32_t extent, double k, float amount) noexcept
{
    const float factor = static_cast<float>(extent * k);
    return LimitOffset(Trunc(static_cast<double>(factor) * (50.0 - amount)));
}
enum Corner { kBL = 0, kTL = 1, kTR = 2, kBR = 3 };
} // namespace

CornerQuad CornerPinDestination(CornerPin member, const EffectArgs& a, int32_t x0, int32_t y0, int32_t x1,
                                int32_t y1) noexcept
{
    const int32_t dw = x1 - x0, dh = y1 - y0;
    const float* A = a.amount;
    CornerQuad q;
    auto set = [&](Corner c, int32_t x, int32_t y) { q.x[c] = x, q.y[c] = y; };
    set(kBL, x0, y1), set(kTL, x0, y0), set(kTR, x1, y0), set(kBR, x1, y1);
    switch (member) {
    case CornerPin::kPerspective: {
        const int32_t ya = OffsetD(dh, 0.01, A[0]), xb = OffsetF(dw, 0.01, A[1]);
        const int32_t yc = OffsetD(dh, 0.01, A[2]), xd = OffsetF(dw, 0.01, A[3]);
        set(kBL, x0 + xd, y1 - ya), set(kTL, x0 + xb, y0 + ya), set(kTR, x1 - xb, y0 + yc), set(kBR, x1 - xd, y1 - yc);
        break;
    }
    case CornerPin::kWarp: {
        auto x = [&](int k) { return OffsetD(dw, 0.01, A[k]); };
        auto y = [&](int k) { return OffsetF(dh, 0.01, A[k]); };
        set(kBL, x0 + x(0), y1 - y(0)), set(kTL, x0 + x(1), y0 + y(1));
        set(kTR, x1 - x(2), y0 + y(2)), set(kBR, x1 - x(3), y1 - y(3));
        break;
    }
    case CornerPin::kWarpEdge: {
        const int32_t L = OffsetD(dw, 0.04, A[0]), Lh = OffsetF(dh, 0.04, A[0]);
        const int32_t M = OffsetD(dw, 0.04, A[1]), Mh = OffsetF(dh, 0.04, A[1]);
        const int32_t N = OffsetD(dw, 0.04, A[2]), Nh = OffsetF(dh, 0.04, A[2]);
        switch (a.style1) {
        case 0: set(kBL, x0 - M, y1 - Nh - Lh), set(kTL, x0 - M, y0 + Lh - Nh); break;
        case 1: set(kTL, x0 + L - N, y0 + Mh), set(kTR, x1 - N - L, y0 + Mh); break;
        case 2: set(kTR, x1 - M, y0 + Lh - Nh), set(kBR, x1 - M, y1 - Nh - Lh); break;
        case 3: set(kBR, x1 - N - L, y1 - Mh), set(kBL, x0 + L - N, y1 - Mh); break;
        default: break;
        }
        break;
    }
    case CornerPin::kWarp3Point: {
        const int32_t dx[3] = {OffsetD(dw, 0.04, A[0]), OffsetD(dw, 0.04, A[2]), OffsetD(dw, 0.04, A[4])};
        const int32_t dy[3] = {OffsetF(dh, 0.04, A[1]), OffsetF(dh, 0.04, A[3]), OffsetF(dh, 0.04, A[5])};
        int32_t taken = 0;
        const Corner order[4] = {kBL, kTL, kTR, kBR};
        for (int32_t i = 0; i < 4; ++i) {
            const bool flagged = Low(a.flag[1 + i]) == 1;
            if (!flagged || (order[i] == kBR && taken >= 3))
                continue;
            q.x[order[i]] -= dx[taken];
            q.y[order[i]] -= dy[taken];
            ++taken;
        }
        break;
    }
    case CornerPin::kStretch: {
        const int32_t h = OffsetD(dw, 0.01, A[0]), v = OffsetD(dh, 0.01, A[1]);
        set(kBL, x0 + h, y1 - v), set(kTL, x0 + h, y0 + v), set(kTR, x1 - h, y0 + v), set(kBR, x1 - h, y1 - v);
        break;
    }
    case CornerPin::kStretchEdge: {
        const int32_t top = OffsetF(dh, 0.01, A[0]), bottom = OffsetF(dh, 0.01, A[1]);
        const int32_t left = OffsetD(dw, 0.01, A[2]), right = OffsetD(dw, 0.01, A[3]);
        set(kBL, x0 + left, y1 - bottom), set(kTL, x0 + left, y0 + top);
        set(kTR, x1 - right, y0 + top), set(kBR, x1 - right, y1 - bottom);
        break;
    }
    case CornerPin::kVerticalPivot: {
        const int32_t pa = OffsetD(dh, 0.01, A[0]), pc = OffsetD(dh, 0.01, A[2]);
        const int32_t l = LimitOffset(Trunc(dw * (A[1] * 0.01)));
        const int32_t r = LimitOffset(Trunc(dw * ((100.0 - A[3]) * 0.01)));
        set(kBL, x0 + l, y1 - pa), set(kTL, x0 + l, y0 + pa), set(kTR, x1 - r, y0 + pc), set(kBR, x1 - r, y1 - pc);
        break;
    }
    case CornerPin::kHorizontalPivot: {
        const int32_t pa = OffsetD(dw, 0.01, A[0]), pc = OffsetD(dw, 0.01, A[2]);
        const int32_t t = LimitOffset(Trunc(dh * (A[1] * 0.01)));
        const int32_t b = LimitOffset(Trunc(dh * ((100.0 - A[3]) * 0.01)));
        set(kBL, x0 + pc, y1 - b), set(kTL, x0 + pa, y0 + t), set(kTR, x1 - pa, y0 + t), set(kBR, x1 - pc, y1 - b);
        break;
    }
    case CornerPin::kSkew: {
        const int32_t l = OffsetD(dh, 0.02, A[0]), t = OffsetF(dw, 0.02, A[1]);
        const int32_t r = OffsetD(dh, 0.02, A[2]), b = OffsetF(dw, 0.02, A[3]);
        set(kBL, x0 - b, y1 + l), set(kTL, x0 - t, y0 + l), set(kTR, x1 - t, y0 + r), set(kBR, x1 - b, y1 + r);
        break;
    }
    }
    return q;
}

void CornerPinEffect(CornerPin member, const EffectArgs& a)
{
    int32_t x0 = 0, y0 = 0, x1 = W() - 1, y1 = H() - 1;
    if (Low(a.flag[0]) == 1)
        engine::FindDataExtentsLayer(engine::currentLayerIndex, &x0, &y0, &x1, &y1);
    const CornerQuad d = CornerPinDestination(member, a, x0, y0, x1, y1);
    Refresh();
    brush::AdjustRGBA32PreFilter(Src(), W(), H());
    engine::ClearRGBA32(Dst(), W() * 4, a.red, a.green, a.blue, 0);
    auto p = [&](int32_t c) { return IS3Point{d.x[c], d.y[c]}; };
    if (bindings::IS3PolygonWarpImage(Src(), W(), H(), W() * 4, Dst(), W(), H(), W() * 4, IS3Point{x0, y1},
                                      IS3Point{x0, y0}, IS3Point{x1, y0}, IS3Point{x1, y1}, p(kBL), p(kTL), p(kTR),
                                      p(kBR), 32, 0, 0, 2)) {
        brush::AdjustRGBA32PostFilter(Dst(), W(), H());
        Load(Dst());
    }
}

// ---------------------------------------------------------------------------------------------
// Alpha routing

namespace {
// The VRN effect and values of an alpha-routed row; premultiplied marks the P rows.
bool AlphaRoutedCall(int32_t number, const EffectArgs& a, VrnCall& call, bool& premultiplied)
{
    const float* A = a.amount;
    const double w = W(), h = H();
    premultiplied = false;
    switch (number) {
    case 73: { // Twirl
        const float a2 = A[1] < 1 ? 1.0f : A[1], a3 = A[2] < 1 ? 1.0f : A[2];
        call = VrnCall{6};
        call.Add(3, Trunc(A[0] * 7.2 - 360)), call.Add(4, Trunc(a2)), call.Add(5, Trunc(a3));
        call.Add(7, Low(a.flag[0]));
        premultiplied = true;
        return true;
    }
    case 74: // Sine Distortion
        call = VrnCall{13};
        call.Add(3, Trunc(w * 0.01 * A[0])), call.Add(4, Trunc(h * 0.01 * A[1]));
        call.Add(5, Trunc(A[2] * kThird)), call.Add(6, Trunc(A[3] * kThird));
        call.Add(7, Trunc(w * 0.01 * A[4] - 1)), call.Add(8, Trunc(h * 0.01 * A[5] - 1));
        call.Add(9, Low(a.flag[0]));
        premultiplied = true;
        return true;
    case 75: // Kaleidoscope
        call = VrnCall{49};
        call.Add(3, Trunc(w * 0.01 * A[0])), call.Add(4, Trunc(h * 0.01 * A[1]));
        call.Add(5, Trunc(A[2] * kThird)), call.Add(6, a.style1);
        premultiplied = true;
        return true;
    case 79: // Scratch
        call = VrnCall{56};
        call.Add(3, a.seed), call.Add(4, Trunc(A[0])), call.Add(5, Trunc(A[1] * 4.0)), call.Add(6, Trunc(A[2] * 3.6));
        call.Add(7, Low(a.flag[0])), call.Add(9, Low(a.flag[1]));
        return true;
    case 80: // Waves
        call = VrnCall{16};
        call.Add(3, Trunc(A[0] * 10.0)), call.Add(4, Trunc(A[1] * 5.0)), call.Add(6, Trunc(A[2] * 3.6));
        call.Add(5, Low(a.flag[0]));
        premultiplied = true;
        return true;
    case 81: // Divider
        call = VrnCall{17};
        call.Add(3, Trunc(A[0])), call.Add(4, Trunc(A[1]));
        return true;
    case 82: // Carpet
        call = VrnCall{18};
        call.Add(3, Trunc(A[0] * 5.0)), call.Add(4, Trunc(A[1] * 5.0));
        return true;
    case 83: // Glass
        call = VrnCall{39};
        call.Add(3, a.seed), call.Add(4, Trunc(A[0] * 10.0)), call.Add(5, Trunc(A[1] * 0.25));
        return true;
    case 84: // Voxel
        call = VrnCall{22};
        call.Add(3, Trunc(A[0] + 4));
        return true;
    case 85: // Zoom
        call = VrnCall{50};
        call.Add(3, Trunc(A[0] * 10.0 + 1)), call.Add(4, Trunc(A[1] * 20.0 - 1000)), call.Add(5, Trunc(A[2] * 20.0 - 1000));
        call.Add(7, Low(a.flag[0]));
        premultiplied = true;
        return true;
    case 86: // Rotate
        call = VrnCall{51};
        call.Add(3, Trunc(A[0] * 7.2 - 360)), call.Add(4, Trunc(A[1] * 10.0));
        premultiplied = true;
        return true;
    case 89: // Tilt
        call = VrnCall{54};
        call.Add(3, Trunc(A[0] * 20.0 - 1000)), call.Add(4, Trunc(A[1] * 20.0 - 1000));
        premultiplied = true;
        return true;
    case 90: // Seamless
        call = VrnCall{52};
        call.Add(3, Trunc(A[0] * 3.0));
        return true;
    default:
        return false;
    }
}
} // namespace

// The script library distorts colour only: the first pass distorts the alpha (moved into channel 0),
// the second the colours; the distorted alpha then goes back into channel 3.
void AlphaRoutedEffect(int32_t number, const EffectArgs& a)
{
    VrnCall call;
    bool premultiplied = false;
    if (!AlphaRoutedCall(number, a, call, premultiplied))
        return;
    Refresh();
    Buffer<uint8_t> plane;
    if (!plane.Allocate(engine::CanvasPixels()))
        return;
    uint8_t* alphaOnly[4] = {nullptr, nullptr, nullptr, plane.data};
    uint8_t* firstOnly[4] = {plane.data, nullptr, nullptr, nullptr};
    const uint8_t* alphaSource[4] = {nullptr, nullptr, nullptr, plane.data};
    const uint8_t* firstSource[4] = {plane.data, nullptr, nullptr, nullptr};
    bindings::IS3SplitImage(Src(), W(), H(), 4, W() * 4, alphaOnly, W());
    bindings::IS3CombineImageChannels(firstSource, W(), H(), 4, W(), Src(), W() * 4);
    if (VrnBracket(Src(), W(), H(), call, false))
        bindings::IS3SplitImage(Src(), W(), H(), 4, W() * 4, firstOnly, W());
    Refresh();
    if (premultiplied)
        brush::AdjustRGBA32PreFilter(Src(), W(), H());
    if (VrnBracket(Src(), W(), H(), call, false)) {
        bindings::IS3CombineImageChannels(alphaSource, W(), H(), 4, W(), Src(), W() * 4);
        if (premultiplied)
            brush::AdjustRGBA32PostFilter(Src(), W(), H());
        Load(Src());
    }
}

// ---------------------------------------------------------------------------------------------
// Pattern tilers

namespace {
// The modifier chain on a tile: each step its own bracket, without red/blue swap.
void ModifierChain(const EffectArgs& a, uint8_t* tile, int32_t tw, int32_t th)
{
    const float* A = a.amount;
    if (A[3] != 50) {
        VrnCall c{51};
        c.Add(3, Trunc(A[3] * 7.2 - 360)), c.Add(4, 100);
        VrnBracket(tile, tw, th, c, false);
    }
    if (A[0] > 0 || A[1] > 0) {
        VrnCall c{16};
        c.Add(3, Trunc(A[0] * 10.0)), c.Add(4, Trunc(A[1])), c.Add(6, 0), c.Add(5, 1);
        VrnBracket(tile, tw, th, c, false);
    }
    if (A[2] > 0) {
        VrnCall c{13};
        const int32_t v = Trunc(A[2] * kFifth);
        c.Add(3, v), c.Add(4, v), c.Add(5, 4), c.Add(6, 4), c.Add(7, 0), c.Add(8, 0), c.Add(9, 1);
        VrnBracket(tile, tw, th, c, false);
    }
    if (Low(a.flag[1]) == 1) {
        VrnCall c{6};
        c.Add(3, 360), c.Add(4, 3), c.Add(5, 3), c.Add(7, 1);
        VrnBracket(tile, tw, th, c, false);
    }
    if (A[4] != 50) {
        VrnCall c{54};
        // The integer quotients, then double arithmetic.
        c.Add(3, Trunc(static_cast<double>(tw / 50) * A[4] - tw)), c.Add(4, Trunc(static_cast<double>(th / 50) * A[4] - th));
        VrnBracket(tile, tw, th, c, false);
    }
    const int32_t n = Trunc((a.seed * kInv32767) * (static_cast<double>(tw) * th));
    VrnCall c{49};
    c.Add(3, tw > 0 ? n % tw : 0), c.Add(4, tw > 0 ? n / tw : 0), c.Add(5, Low(a.flag[0]) != 0 ? 2 : 1), c.Add(6, 0);
    VrnBracket(tile, tw, th, c, false);
}

// Scales the tile to max(5, trunc(baseW x A6 x 0.01)) by max(5, trunc(baseH x A6 x 0.01)) when A6 < 100;
// keeps the unscaled tile when the new one cannot be allocated or the resampling fails.
void ScaleTile(const EffectArgs& a, Buffer<uint8_t>& tile, int32_t& tw, int32_t& th, int32_t baseW, int32_t baseH)
{
    const float a6 = a.amount[5];
    if (!(a6 < 100))
        return;
    const int32_t nw = std::max(5, Trunc(static_cast<double>(baseW) * a6 * 0.01));
    const int32_t nh = std::max(5, Trunc(static_cast<double>(baseH) * a6 * 0.01));
    Buffer<uint8_t> scaled;
    if (!scaled.Allocate(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4))
        return;
    if (!bindings::IS3ResizeImageBicubic(tile.data, tw, th, tw * 4, scaled.data, nw, nh, nw * 4, 4))
        return;
    tile = std::move(scaled);
    tw = nw, th = nh;
}

void TileAndLoad(const uint8_t* tile, int32_t tw, int32_t th)
{
    if (!TileOver(Src(), W(), H(), tile, tw, th))
        return;
    FillBufferAlpha(Src(), W(), H(), 255);
    Load(Src());
}
} // namespace

void PatternizerEffect(const EffectArgs& a)
{
    Refresh();
    Buffer<uint8_t> tile;
    int32_t tw = W(), th = H();
    if (tw < 1 || th < 1 || !tile.Allocate(CanvasBytes32()))
        return;
    std::memcpy(tile.data, Src(), CanvasBytes32());
    ScaleTile(a, tile, tw, th, W(), H());
    ModifierChain(a, tile.data, tw, th);
    TileAndLoad(tile.data, tw, th);
}

void PatternExplorerEffect(const EffectArgs& a)
{
    const char* file = a.fileName ? a.fileName : "";
    if (patternExplorerPath != file && bindings::VRN_Initialize()) {
        if (bindings::VRN_LoadScriptFromFile(file)) {
            patternExplorerPicture.Reset();
            int32_t pw = 0, ph = 0;
            if (ExecuteScriptPicture(file, patternExplorerPicture, pw, ph)) {
                bindings::IS3RGBAToBGRA(patternExplorerPicture.data, pw, ph, pw * 4);
                patternExplorerWidth = pw, patternExplorerHeight = ph;
                patternExplorerPath = file;
            }
        }
        bindings::VRN_Finish();
    }
    if (!patternExplorerPicture)
        return;
    int32_t tw = patternExplorerWidth, th = patternExplorerHeight;
    Buffer<uint8_t> tile;
    if (!tile.Allocate(patternExplorerPicture.Bytes()))
        return;
    std::memcpy(tile.data, patternExplorerPicture.data, patternExplorerPicture.Bytes());
    ModifierChain(a, tile.data, tw, th);
    // Decision: the percentage of A6 applies to the cached picture's size.
    ScaleTile(a, tile, tw, th, patternExplorerWidth, patternExplorerHeight);
    TileAndLoad(tile.data, tw, th);
}

void BackgroundEffect(const EffectArgs& a)
{
    if (!a.fileName || !bindings::VRN_Initialize())
        return;
    if (bindings::VRN_LoadScriptFromFile(a.fileName)) {
        Buffer<uint8_t> picture, tile;
        int32_t pw = 0, ph = 0;
        if (ExecuteScriptPicture(a.fileName, picture, pw, ph)) {
            bindings::IS3RGBAToBGRA(picture.data, pw, ph, pw * 4);
            const int32_t tw = Trunc(pw * (a.amount[0] * 0.01)), th = Trunc(ph * (a.amount[0] * 0.01));
            if (PictureFits(tw, th) && tile.Allocate(static_cast<size_t>(tw) * static_cast<size_t>(th) * 4) &&
                bindings::IS3ResizeImageBicubic(picture.data, pw, ph, pw * 4, tile.data, tw, th, tw * 4, 4))
                TileAndLoad(tile.data, tw, th);
        }
    }
    bindings::VRN_Finish();
}

namespace {
// A canvas-sized texture covered by the tiled script picture; false when the script does not load.
bool ScriptTexture(const char* fileName, uint8_t* texture, bool swap)
{
    if (!fileName || !bindings::VRN_Initialize())
        return false;
    bool loaded = false;
    if (bindings::VRN_LoadScriptFromFile(fileName)) {
        Buffer<uint8_t> picture;
        int32_t pw = 0, ph = 0;
        if (ExecuteScriptPicture(fileName, picture, pw, ph)) {
            if (swap)
                bindings::IS3RGBAToBGRA(picture.data, pw, ph, pw * 4);
            TileOver(texture, W(), H(), picture.data, pw, ph);
            loaded = true;
        }
    }
    bindings::VRN_Finish();
    return loaded;
}
} // namespace

void TexturizeEmbossEffect(const EffectArgs& a)
{
    LayerToSource();
    Buffer<uint8_t> texture, plane;
    if (!texture.Allocate(CanvasBytes32()) || !plane.Allocate(engine::CanvasPixels()))
        return;
    std::memset(texture.data, 0, texture.Bytes());
    if (!ScriptTexture(a.fileName, texture.data, true))
        return;
    FillBufferAlpha(texture.data, W(), H(), 255);
    bindings::IS3ImageToGrayScale8Bit(texture.data, W(), H(), 4, W() * 4, plane.data, W());
    AllocSrcBuffer24();
    AllocDstBuffer24();
    const double azimuth = static_cast<float>(a.amount[0] * 3.6 * (1 / 360.0) * 6.28);
    const double elevation = static_cast<float>(a.amount[1] * 3.6 * (1 / 360.0) * 3.14);
    if (bindings::IS3EmbossRGB(plane.data, W(), H(), W(), azimuth, elevation, Trunc(a.amount[2] * 0.5),
                               IPLSrcBuffer24.data, W() * 3, IPLDstBuffer24.data, W() * 3))
        engine::LoadRGB24(IPLDstBuffer24.data, W() * 3, 1);
    FreeSrcBuffer24();
    FreeDstBuffer24();
}

void TexturizeBumpEffect(const EffectArgs& a)
{
    engine::Layer* layer = engine::CurrentWithPixels();
    if (!layer || !engine::CoversCanvas(*layer))
        return;
    Buffer<uint8_t> texture;
    Buffer<uint16_t> wide;
    if (!texture.Allocate(CanvasBytes32()) || !wide.Allocate(CanvasBytes32()))
        return;
    std::memset(texture.data, 0, texture.Bytes());
    if (!ScriptTexture(a.fileName, texture.data, false))
        return;
    VrnCall bump{27};
    bump.Add(3, Trunc(a.amount[0] * 2.559 + 1)), bump.Add(4, Trunc(a.amount[1] * 0.5 + 1));
    bump.Add(5, Trunc(a.amount[2] * 0.5 - 25));
    VrnBracket(texture.data, W(), H(), bump, false);
    FillBufferAlpha(texture.data, W(), H(), 255);
    if (mask::maskActive)
        mask::ApplyMaskToAlpha_RGBA32(texture.data);
    for (size_t i = 0; i < wide.count; ++i)
        wide[i] = engine::To16(texture[i]);
    const int32_t mode = Low(a.flag[0]) != 0 ? kTexturize2 : kTexturize;
    engine::MergeKernel(wide.data, 0, 0, W(), H(), engine::rowStride, nullptr, layer->pixels, 0, 0, engine::rowStride,
                        mode, 0, Trunc(a.amount[3] * 2.559), 1, 0);
}

} // namespace tav::imaging
