#include "script/lua_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "brush/brush_state.h"
#include "brush/texture.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/merge.h"
#include "engine/pixels.h"
#include "imaging/colour.h"
#include "imaging/ipl_buffers.h"
#include "mask/mask.h"
#include "platform/platform.h"
#include "script/lua_sandbox.h"
#include "script/paint_recorder.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// Lua raises errors with longjmp: the C functions registered below keep no object with a destructor
// alive, and they read their arguments with the non-raising lua_to* calls.

namespace tav::script {

bool singleBuffer = false;

namespace {

using imaging::kInv255;
// 1 / 65535, which maps a 16-bit mask value to 0 .. 1.
constexpr double kInv65535 = 0.000015259021896696422;

int32_t W() noexcept { return engine::canvasWidth; }
int32_t H() noexcept { return engine::canvasHeight; }
// Callers test both buffers for null before using them.
uint8_t* Source() noexcept { return imaging::CanvasSized(imaging::IPLSrcBuffer32, 4); }
uint8_t* Destination() noexcept { return imaging::CanvasSized(imaging::IPLDstBuffer32, 4); }

double Number(lua_State* L, int index) noexcept { return lua_tonumber(L, index); }

// A pixel coordinate: trunc toward zero; false for values no pixel can have.
bool Coordinate(lua_State* L, int index, int32_t limit, int32_t& out) noexcept
{
    const double d = Number(L, index);
    // The range is tested before the cast, because converting an out-of-range double to an integer
    // is undefined. The negated form also rejects NaN. With limit 100, -0.5 gives 0 and 99.9 gives
    // 99, while -1 and 100 are refused.
    if (!(d > -1.0 && d < static_cast<double>(limit)))
        return false;
    out = static_cast<int32_t>(d);
    return true;
}

// The pixel (x, y) of arguments 1 and 2 in the buffer, or null outside the canvas.
uint8_t* PixelAt(lua_State* L, uint8_t* buffer) noexcept
{
    int32_t x, y;
    if (!buffer || !Coordinate(L, 1, W(), x) || !Coordinate(L, 2, H(), y))
        return nullptr;
    // Four bytes per pixel, rows without gaps: on a canvas 640 wide, (10, 2) lies at byte (2 x 640
    // + 10) x 4 = 5160. The size_t cast keeps the product from overflowing 32 bits.
    return buffer + (static_cast<size_t>(y) * W() + x) * 4;
}
// With singleBuffer set, a script reads back its own writes at once; otherwise it sees the source
// as it was at the start or after the last flush or merge.
uint8_t* ReadPixel(lua_State* L) noexcept { return PixelAt(L, singleBuffer ? Destination() : Source()); }
uint8_t* WritePixel(lua_State* L) noexcept { return PixelAt(L, Destination()); }

// trunc(v x 255) clamped to 0 .. 255.
uint8_t ToByte(double v) noexcept
{
    const double scaled = v * 255.0;
    // The negated comparison sends NaN to 0 as well. 0.5 scales to 127.5 and gives 127; 1.0 and
    // above give 255.
    return !(scaled > 0.0) ? 0 : scaled >= 255.0 ? 255 : static_cast<uint8_t>(static_cast<int32_t>(scaled));
}

// NaN fails v > 0.0 and so becomes 0.
double Clamp01(double v) noexcept { return !(v > 0.0) ? 0.0 : v > 1.0 ? 1.0 : v; }

// trunc(a) as a signed 32-bit integer (the low 32 bits; 0 for values beyond 64 bits).
int32_t ToInt32(double d) noexcept
{
    // Keeps the cast to int64_t defined; NaN fails the test too and gives 0.
    if (!(d > -9.2e18 && d < 9.2e18))
        return 0;
    // Going through unsigned types drops the high bits, so a script may pass unsigned values:
    // 4294967295 becomes -1 and 4294967297 becomes 1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d))));
}

// Pushes the values in order and returns their number, which Lua takes as the count of results
// when a registered function returns it.
int Push(lua_State* L, std::initializer_list<double> values)
{
    for (double v : values)
        lua_pushnumber(L, v);
    return static_cast<int>(values.size());
}

// ---- Pixels ---------------------------------------------------------------------------------------

int GetValue(lua_State* L)
{
    const uint8_t* p = ReadPixel(L);
    // The plain mean of the three colour channels, without weights: bytes 255, 0, 0 give about
    // 0.333.
    return Push(L, {p ? (p[0] * kInv255 + p[1] * kInv255 + p[2] * kInv255) * 0.3333333333333333 : 0.0});
}
int SetValue(lua_State* L)
{
    // Alpha keeps its value, so only the colour turns grey.
    if (uint8_t* p = WritePixel(L))
        p[0] = p[1] = p[2] = ToByte(Number(L, 3));
    return 0;
}
int GetRGB(lua_State* L)
{
    const uint8_t* p = ReadPixel(L);
    return p ? Push(L, {p[0] * kInv255, p[1] * kInv255, p[2] * kInv255}) : Push(L, {0, 0, 0});
}
int SetRGB(lua_State* L)
{
    if (uint8_t* p = WritePixel(L)) {
        p[0] = ToByte(Number(L, 3));
        p[1] = ToByte(Number(L, 4));
        p[2] = ToByte(Number(L, 5));
    }
    return 0;
}
int GetAlpha(lua_State* L)
{
    const uint8_t* p = ReadPixel(L);
    return Push(L, {p ? p[3] * kInv255 : 0.0});
}
int SetAlpha(lua_State* L)
{
    if (uint8_t* p = WritePixel(L))
        p[3] = ToByte(Number(L, 3));
    return 0;
}
int GetRGBA(lua_State* L)
{
    const uint8_t* p = ReadPixel(L);
    return p ? Push(L, {p[0] * kInv255, p[1] * kInv255, p[2] * kInv255, p[3] * kInv255}) : Push(L, {0, 0, 0, 0});
}
int SetRGBA(lua_State* L)
{
    // Arguments 3 to 6 are red, green, blue and alpha; a missing one reads as 0.
    if (uint8_t* p = WritePixel(L))
        for (int c = 0; c < 4; ++c)
            p[c] = ToByte(Number(L, 3 + c));
    return 0;
}

// The read pixel's colour bytes; black outside the canvas.
void ReadBytes(lua_State* L, int32_t& r, int32_t& g, int32_t& b) noexcept
{
    const uint8_t* p = ReadPixel(L);
    r = p ? p[0] : 0;
    g = p ? p[1] : 0;
    b = p ? p[2] : 0;
}
void WriteBytes(lua_State* L, int32_t r, int32_t g, int32_t b) noexcept
{
    // The casts keep only the low 8 bits, so callers have to pass values in 0 .. 255: 256 would be
    // stored as 0.
    if (uint8_t* p = WritePixel(L)) {
        p[0] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(b);
    }
}
double Hue(lua_State* L, int index) noexcept
{
    const double h = Number(L, index);
    // The hue is clamped, not wrapped around: 360 gives 359, and -10 or NaN gives 0.
    return !(h > 0.0) ? 0.0 : h > 359.0 ? 359.0 : h;
}

int GetHSV(lua_State* L)
{
    int32_t r, g, b;
    // Outside the canvas this yields black, so the script gets the conversion of black and not an
    // error.
    ReadBytes(L, r, g, b);
    double h, s, v;
    imaging::RGBToHSV(r, g, b, h, s, v);
    return Push(L, {h, s, v});
}
int SetHSV(lua_State* L)
{
    int32_t r, g, b;
    imaging::HSVToRGB(Hue(L, 3), Clamp01(Number(L, 4)), Clamp01(Number(L, 5)), r, g, b);
    WriteBytes(L, r, g, b);
    return 0;
}
int GetHSL(lua_State* L)
{
    int32_t r, g, b;
    ReadBytes(L, r, g, b);
    double h, s, l;
    imaging::RGBToHSL(r, g, b, h, s, l);
    return Push(L, {h, s, l});
}
int SetHSL(lua_State* L)
{
    int32_t r, g, b;
    imaging::HSLToRGB(Hue(L, 3), Clamp01(Number(L, 4)), Clamp01(Number(L, 5)), r, g, b);
    WriteBytes(L, r, g, b);
    return 0;
}
int GetLab(lua_State* L)
{
    int32_t r, g, b;
    ReadBytes(L, r, g, b);
    double x, y, z, lightness, a, bb;
    // There is no direct conversion in this direction, so the colour goes through XYZ.
    imaging::RGBToXYZ(r, g, b, x, y, z);
    imaging::XYZToLab(x, y, z, lightness, a, bb);
    return Push(L, {lightness, a, bb});
}
int SetLab(lua_State* L)
{
    int32_t r, g, b;
    imaging::LabToRGB(Number(L, 3), Number(L, 4), Number(L, 5), r, g, b);
    WriteBytes(L, r, g, b);
    return 0;
}
int GetCMYK(lua_State* L)
{
    int32_t r, g, b;
    ReadBytes(L, r, g, b);
    double c, m, y, k;
    // CMYToCMYK takes ink amounts, hence the complement: a red byte of 255 means cyan 0.
    imaging::CMYToCMYK(1 - r * kInv255, 1 - g * kInv255, 1 - b * kInv255, c, m, y, k);
    return Push(L, {c, m, y, k});
}
int SetCMYK(lua_State* L)
{
    int32_t r, g, b;
    imaging::CMYKToRGB(Number(L, 3), Number(L, 4), Number(L, 5), Number(L, 6), r, g, b);
    WriteBytes(L, r, g, b);
    return 0;
}

// ---- Mask and colours -----------------------------------------------------------------------------

uint16_t* MaskAt(lua_State* L) noexcept
{
    // Without a mask plane the result is null, so get_mask answers 0 and set_mask does nothing;
    // neither creates a mask. The plane has one 16-bit value per pixel, so there is no factor 4 as
    // in PixelAt.
    uint16_t* plane = mask::MaskIfPresent();
    int32_t x, y;
    if (!plane || !Coordinate(L, 1, W(), x) || !Coordinate(L, 2, H(), y))
        return nullptr;
    return plane + static_cast<size_t>(y) * W() + x;
}
int GetMask(lua_State* L)
{
    const uint16_t* m = MaskAt(L);
    return Push(L, {m ? *m * kInv65535 : 0.0});
}
int SetMask(lua_State* L)
{
    // Decision: values outside 0 .. 1 are clamped before trunc(v x 65535).
    if (uint16_t* m = MaskAt(L))
        *m = static_cast<uint16_t>(static_cast<int32_t>(Clamp01(Number(L, 3)) * 65535.0));
    return 0;
}
int PushColour(lua_State* L, const uint16_t* colour)
{
    // Only the high byte of each 16-bit component counts, which gives scripts the same 1/255 steps
    // as pixel values: 0x80FF becomes 128 / 255, about 0.502.
    return Push(L, {(colour[0] >> 8) * kInv255, (colour[1] >> 8) * kInv255, (colour[2] >> 8) * kInv255});
}
int GetColor(lua_State* L) { return PushColour(L, brush::brushState.brushColor); }
// The bank is a template argument because the function table needs a plain function pointer for
// each bank.
template <int kBank>
int GetBankColor(lua_State* L)
{
    return PushColour(L, brush::brushState.colorBanks[kBank]);
}

// ---- Commits ---------------------------------------------------------------------------------------

int Flush(lua_State*)
{
    uint8_t* s = Source();
    uint8_t* d = Destination();
    engine::Layer* layer = engine::CurrentWithPixels();
    if (!s || !d)
        return 0;
    // The buffer is canvas-sized: a layer of another size is loaded only as far as the buffer reaches.
    if (layer)
        engine::LoadRGBA32Layer(d, W() * 4, engine::currentLayerIndex, 0, 0, std::min(layer->width, W()),
                                std::min(layer->height, H()), 1);
    std::memcpy(s, d, engine::CanvasPixels() * 4);
    return 0;
}
int Merge(lua_State* L)
{
    uint8_t* s = Source();
    uint8_t* d = Destination();
    engine::Layer* layer = engine::CurrentWithPixels();
    // MergeRGBA32IntoLayer is given no size, so the layer must cover the canvas before its pixels
    // are handed over.
    if (!s || !d || !layer || !engine::CoversCanvas(*layer))
        return 0;
    // opacity = trunc(opacity) x 255, and the merge saturates at 255: 1 or more merges fully, anything
    // below 1 merges with 0. Deciding on the real keeps a huge argument from overflowing the product.
    const int32_t mode = ToInt32(Number(L, 1));
    const int32_t opacity = Number(L, 2) >= 1.0 ? 255 : 0;
    // This changes the destination in place and must come before the merge, so that mask and
    // texture limit what reaches the layer. Reading the layer back afterwards lets later reads see
    // the merged result.
    brush::AdjustRGBA32ByMaskAndTexture(d, W(), H());
    engine::MergeRGBA32IntoLayer(d, layer->pixels, mode, 0, opacity, layer->lockAlpha);
    engine::GetRGBA32Layer(s, W() * 4, engine::currentLayerIndex);
    return 0;
}
int SingleBuffer(lua_State* L)
{
    // Lua's truth rules apply: nil, false or a missing argument turns the mode off, while the
    // number 0 turns it on.
    singleBuffer = lua_toboolean(L, 1) != 0;
    return 0;
}
// Does nothing, but has to be registered, because calling an undefined global would stop the
// script with an error.
int Progress(lua_State*) { return 0; }

// Text of an argument: strings and numbers in Lua's form; anything else has none.
const char* Text(lua_State* L, int index) noexcept
{
    // The type is tested first since lua_tostring gives null for other types. The returned text
    // belongs to Lua and is valid only while the argument stays on the stack.
    const int type = lua_type(L, index);
    // Decision: an argument that is neither a string nor a number is written as an empty text.
    return type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, index) : "";
}
int MessageBox(lua_State* L)
{
    platform::ShowMessageBox(Text(L, 1), Text(L, 2));
    return 0;
}
int IsEscape(lua_State* L) { return Push(L, {platform::EscapePressedSinceLastQuery() ? 1.0 : 0.0}); }
int OutputDebugString(lua_State* L)
{
    platform::DebugOutput(Text(L, 1));
    return 0;
}

// ---- Bits -------------------------------------------------------------------------------------------

int BitNot(lua_State* L) { return Push(L, {static_cast<double>(~ToInt32(Number(L, 1)))}); }
// Operands pass through ToInt32 and results are signed, so bit_and(0xFFFFFFFF, 0xF0000000) returns
// -268435456.
int BitAnd(lua_State* L) { return Push(L, {static_cast<double>(ToInt32(Number(L, 1)) & ToInt32(Number(L, 2)))}); }
int BitOr(lua_State* L) { return Push(L, {static_cast<double>(ToInt32(Number(L, 1)) | ToInt32(Number(L, 2)))}); }
int BitXor(lua_State* L) { return Push(L, {static_cast<double>(ToInt32(Number(L, 1)) ^ ToInt32(Number(L, 2)))}); }
int BitShiftRight(lua_State* L)
{
    // The shift keeps the sign: -8 shifted by 1 gives -4. The count is taken modulo 32, because a
    // shift by 32 or more is undefined in C++; 33 shifts by 1.
    return Push(L, {static_cast<double>(ToInt32(Number(L, 1)) >> (ToInt32(Number(L, 2)) & 31))});
}
int BitShiftLeft(lua_State* L)
{
    // Shifted as unsigned so that bits may move into the sign position: 1 shifted by 31 gives
    // -2147483648.
    const uint32_t shifted = static_cast<uint32_t>(ToInt32(Number(L, 1))) << (ToInt32(Number(L, 2)) & 31);
    return Push(L, {static_cast<double>(static_cast<int32_t>(shifted))});
}

// ---- Paint script -------------------------------------------------------------------------------------

void Lines(std::initializer_list<const char*> lines) noexcept
{
    for (const char* line : lines)
        WriteLine(line);
}
// Arguments first .. first + count - 1 as one line each, in Lua's text.
void ArgumentLines(lua_State* L, int first, int count) noexcept
{
    // A missing argument still produces an empty line. The number of lines per record therefore
    // stays fixed, which matters in a format that has one value per line.
    for (int i = 0; i < count; ++i)
        WriteLine(Text(L, first + i));
}
// trunc(v x 255), written as a decimal integer (no clamping).
void ColourLine(lua_State* L, int index) noexcept
{
    const double v = Number(L, index) * 255.0;
    // Values above 1 pass through, so 2.0 is written as 510. The range test keeps the cast
    // defined, and NaN or a huge value is written as 0.
    WriteInteger(v > -9.2e18 && v < 9.2e18 ? static_cast<long long>(v) : 0);
}

int PaintOpen(lua_State* L)
{
    const char* seed = Text(L, 1);
    if (!OpenPaintScript())
        return 0;
    Lines({"1554", "Description", "1", " ", "RandomSeed", seed});
    return 0;
}
int PaintClose(lua_State*)
{
    // The end record is written only here. A file that the script leaves open is closed by
    // LuaFilterRun without it.
    if (paintScriptFile) {
        WriteLine("ScriptEnd");
        ClosePaintScript();
    }
    return 0;
}
int PaintStrokeStart(lua_State* L)
{
    WriteLine("DrawStart");
    ArgumentLines(L, 1, 2);
    // Each SmoothPlot2 record has five values. The fourth is 1 only in the record written here and
    // the fifth is 1 only in the one from PaintStrokeStop; PaintStrokePos writes 0 for both.
    Lines({"-1", "SmoothPlot2", "0", "0", "0", "1", "0"});
    return 0;
}
int PaintStrokePos(lua_State* L)
{
    WriteLine("SmoothPlot2");
    ArgumentLines(L, 1, 3);
    Lines({"0", "0"});
    return 0;
}
int PaintStrokeStop(lua_State*)
{
    Lines({"SmoothPlot2", "0", "0", "0", "0", "1", "DrawStop", "1"});
    return 0;
}
// Writes a keyword and then exactly kCount argument lines, however many arguments the script
// passed: paint_dab(10, 20) yields "Dab", "10", "20" and an empty line.
template <int kCount>
int Record(lua_State* L, const char* keyword)
{
    WriteLine(keyword);
    ArgumentLines(L, 1, kCount);
    return 0;
}
int PaintSelectBrush(lua_State* L) { return Record<3>(L, "SelectBrush"); }
int PaintBrushSize(lua_State* L) { return Record<1>(L, "SetBrushSize"); }
int PaintBrushDensity(lua_State* L) { return Record<1>(L, "SetBrushDensity"); }
int PaintBrushOpacity(lua_State* L) { return Record<1>(L, "SetBrushOpacity"); }
int PaintLine(lua_State* L) { return Record<4>(L, "Line2"); }
int PaintSpline(lua_State* L) { return Record<8>(L, "Spline"); }
int PaintDab(lua_State* L) { return Record<3>(L, "Dab"); }
int PaintFilter(lua_State* L) { return Record<20>(L, "Filter"); }
int PaintBrushColor(lua_State* L)
{
    WriteLine("SetColor");
    for (int i = 1; i <= 3; ++i)
        ColourLine(L, i);
    return 0;
}
int PaintSetColorBanks(lua_State* L)
{
    // Argument 1 is copied as text; the next twelve are colour components scaled to 255 by
    // ColourLine.
    WriteLine("SetColorBanks");
    WriteLine(Text(L, 1));
    for (int i = 2; i <= 13; ++i)
        ColourLine(L, i);
    return 0;
}

// The names are what scripts call, so renaming one breaks existing scripts. The list has no
// terminating null entry, because LuaFilterRun walks it with a range-based loop and not with a
// luaL function.
const luaL_Reg kFunctions[] = {
    {"get_value", GetValue}, {"set_value", SetValue}, {"get_rgb", GetRGB}, {"set_rgb", SetRGB},
    {"get_alpha", GetAlpha}, {"set_alpha", SetAlpha}, {"get_rgba", GetRGBA}, {"set_rgba", SetRGBA},
    {"get_hsv", GetHSV}, {"set_hsv", SetHSV}, {"get_hsl", GetHSL}, {"set_hsl", SetHSL},
    {"get_lab", GetLab}, {"set_lab", SetLab}, {"get_cmyk", GetCMYK}, {"set_cmyk", SetCMYK},
    {"get_mask", GetMask}, {"set_mask", SetMask}, {"get_color", GetColor},
    {"get_color1", GetBankColor<0>}, {"get_color2", GetBankColor<1>}, {"get_color3", GetBankColor<2>},
    {"get_color4", GetBankColor<3>}, {"flush", Flush}, {"merge", Merge}, {"single_buffer", SingleBuffer},
    {"progress", Progress}, {"message_box", MessageBox}, {"is_escape", IsEscape}, {"bit_not", BitNot},
    {"bit_and", BitAnd}, {"bit_or", BitOr}, {"bit_xor", BitXor}, {"bit_shfr", BitShiftRight},
    {"bit_shfl", BitShiftLeft}, {"paint_open", PaintOpen}, {"paint_close", PaintClose},
    {"paint_stroke_start", PaintStrokeStart}, {"paint_stroke_stop", PaintStrokeStop},
    {"paint_stroke_pos", PaintStrokePos}, {"paint_select_brush", PaintSelectBrush},
    {"paint_brush_size", PaintBrushSize}, {"paint_brush_density", PaintBrushDensity},
    {"paint_brush_opacity", PaintBrushOpacity}, {"paint_brush_color", PaintBrushColor},
    {"paint_set_color_banks", PaintSetColorBanks}, {"paint_line", PaintLine}, {"paint_spline", PaintSpline},
    {"paint_dab", PaintDab}, {"paint_filter", PaintFilter}, {"output_debug_string", OutputDebugString},
};
// The number has to be changed together with the table; it catches an entry dropped or added by
// accident.
static_assert(sizeof kFunctions / sizeof kFunctions[0] == 51);

struct ModeConstant {
    const char* name;
    int32_t value;
};
// Each becomes a global whose value a script passes as the first argument of merge. A name missing
// here would be nil in the script, which Number reads as 0, the value of MERGE_NORMAL.
const ModeConstant kModeConstants[] = {
    {"MERGE_NORMAL", 0}, {"MERGE_MULTIPLY", 1}, {"MERGE_SCREEN", 2}, {"MERGE_DARKEN", 3}, {"MERGE_LIGHTEN", 4},
    {"MERGE_DIFFERENCE", 5}, {"MERGE_NEGATION", 6}, {"MERGE_EXCLUSIO", 7}, {"MERGE_OVERLAY", 8},
    {"MERGE_HARD_LIGHT", 9}, {"MERGE_SOFT_LIGHT", 10}, {"MERGE_DODGE", 11}, {"MERGE_BURN", 12},
    {"MERGE_REFLECT", 13}, {"MERGE_GLOW", 14}, {"MERGE_ADD", 15}, {"MERGE_SUBTRACT", 16},
    {"MERGE_TEXTURIZE", 17}, {"MERGE_TEXTURIZE2", 18}, {"MERGE_TEXTURIZE3", 19}};

void SetNumber(lua_State* L, const char* name, double value)
{
    lua_pushnumber(L, value);
    lua_setglobal(L, name);
}

void SetGlobals(lua_State* L, const int32_t (&sliders)[6], int32_t style1, int32_t style2, const int32_t (&flags)[6])
{
    SetNumber(L, "width", W());
    SetNumber(L, "height", H());
    SetNumber(L, "bound_x0", 0);
    SetNumber(L, "bound_y0", 0);
    // The bounds are inclusive: a width of 640 gives bound_x1 = 639.
    SetNumber(L, "bound_x1", W() - 1);
    SetNumber(L, "bound_y1", H() - 1);
    char name[16];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "sliderVal%d", i + 1);
        // Sliders arrive in thousandths, so sliders[0] = 500 becomes sliderVal1 = 0.5.
        SetNumber(L, name, sliders[i] * 0.001);
        std::snprintf(name, sizeof name, "flagVal%d", i + 1);
        // Only the low byte of a flag counts, so 256 reads as false. A real boolean is pushed
        // because the number 0 would be true in Lua.
        lua_pushboolean(L, (flags[i] & 0xFF) != 0);
        lua_setglobal(L, name);
    }
    // Styles count from 0 in the program and from 1 in scripts.
    SetNumber(L, "styleVal1", style1 + 1.0);
    SetNumber(L, "styleVal2", style2 + 1.0);
    for (const ModeConstant& c : kModeConstants)
        SetNumber(L, c.name, c.value);
}

const char* const kErrorCaption = "Lua Script Error";

struct RunArguments {
    const int32_t (&sliders)[6];
    int32_t style1, style2;
    const int32_t (&flags)[6];
    ScriptFile& script;
    const char* path;
};

// Opens the libraries, registers the script interface, loads the chunk and calls it, all inside one
// protected call, so that no error (not even running out of memory while the libraries open) can
// reach Lua's panic exit, which would end the host.
int OpenAndRun(lua_State* L)
{
    const auto& run = *static_cast<const RunArguments*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    OpenSandboxLibraries(L);
    for (const luaL_Reg& f : kFunctions)
        lua_register(L, f.name, f.func);
    SetGlobals(L, run.sliders, run.style1, run.style2, run.flags);
    LoadScriptFile(L, run.script, run.path);
    lua_call(L, 0, 1);
    return 0;
}

// The run's one message box.
void ShowFailure(const char* text) { platform::ShowMessageBox(text, kErrorCaption); }

} // namespace

void LuaFilterRun(const char* path, const int32_t (&sliders)[6], int32_t style1, int32_t style2,
                  const int32_t (&flags)[6])
{
    uint8_t* s = Source();
    uint8_t* d = Destination();
    if (!s || !d || !path)
        return;
    std::memcpy(d, s, engine::CanvasPixels() * 4);
    singleBuffer = false;
    char text[2048];
    ScriptFile script;
    if (!OpenScriptFile(path, script, text, sizeof text)) {
        ShowFailure(text);
    } else {
        SandboxLimits limits = LimitsFromEnvironment();
        limits.watchEscape = platform::BeginKeyWatch();
        if (lua_State* L = NewSandbox(limits)) {
            RunArguments run{sliders, style1, style2, flags, script, path};
            if (lua_cpcall(L, OpenAndRun, &run) != 0) {
                FailureText(L, text, sizeof text);
                ShowFailure(text);
            } else {
                engine::LoadCanvasRGBA32(Destination(), 1);
            }
            CloseSandbox(L);
        } else {
            ShowFailure("not enough memory");
        }
        platform::EndKeyWatch();
        CloseScriptFile(script);
    }
    if (singleBuffer && Source() && Destination())
        std::memcpy(Source(), Destination(), engine::CanvasPixels() * 4);
    ClosePaintScript();
}

} // namespace tav::script
