// Pixel loads, reads, fills, conversions and run-length lines.
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "exports/guard.h"
#include "tavwork.h"
#include "undo/undo.h"

using namespace tav;
using namespace tav::engine;

namespace {

// Forwards pixel conversions, run-length coding, layer transfers and single-pixel reads to the
// engine, after casting untyped host pointers with In for sources and Out for destinations. Calls
// without a slot either act through engine functions that take none or derive the slot from the
// shared currentLayer. Single-pixel colour reads first pick a pixel source, such as a layer's
// canvas area or the undo back colour, and then return the result through Packed. Only a few calls
// run under Guarded.
inline const uint8_t* In(const void* p) { return static_cast<const uint8_t*>(p); }
inline uint8_t* Out(void* p) { return static_cast<uint8_t*>(p); }
// Keeps all 32 bits, so a value with its top bit set comes out negative: 0xFF0000FF is returned as
// -16776961. Callers must treat the result as a bit pattern, not as a quantity.
inline int32_t Packed(uint32_t value) { return static_cast<int32_t>(value); }

// Canvas-area pixels of a layer as bytes, null when it has none or does not cover the canvas.
inline const uint8_t* AreaOf(Layer* layer) { return reinterpret_cast<const uint8_t*>(CanvasArea(layer)); }

} // namespace

extern "C" {

// ---- Conversions between host buffers ----

void TAV_RGBA64RectToRGBA32(const void* source, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t sourcePitchPixels, int32_t, void* destination)
{
    // The unnamed seventh argument is dropped but keeps destination in eighth place for callers.
    // The source pitch is given in pixels, so an unpadded 640-pixel row is 640 here, not 5120
    // bytes.
    RGBA64RectToRGBA32(In(source), x, y, width, height, sourcePitchPixels, Out(destination));
}

// Despite RGBA24 in the name, this runs the RGB24 conversion, so the destination needs three bytes
// a pixel.
void TAV_RGBA64RectToRGBA24(const void* source, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t sourcePitchPixels, int32_t, void* destination)
{
    RGBA64RectToRGB24(In(source), x, y, width, height, sourcePitchPixels, Out(destination));
}

// Decision: x and y move neither pointer; both address the first pixel of the rectangle.
void TAV_GetRGBA32FromRGBA64Rect(void* destination, int32_t destinationPitch, const void* source, int32_t sourcePitch,
                                 int32_t, int32_t, int32_t width, int32_t height)
{
    GetRGBA32FromRGBA64Rect(Out(destination), destinationPitch, In(source), sourcePitch, width, height);
}

// As in the RGBA32 form, the two unnamed arguments are ignored; to convert an inner rectangle the
// caller must offset both pointers before the call.
void TAV_GetRGB24FromRGBA64Rect(void* destination, int32_t destinationPitch, const void* source, int32_t sourcePitch,
                                int32_t, int32_t, int32_t width, int32_t height)
{
    GetRGB24FromRGBA64Rect(Out(destination), destinationPitch, In(source), sourcePitch, width, height);
}

// Reaches the same function as the Rect form, but here width and height come before source, so the
// two argument lists are not interchangeable.
void TAV_GetRGBA32FromRGBA64(void* destination, int32_t destinationPitch, int32_t width, int32_t height,
                             const void* source, int32_t sourcePitch)
{
    GetRGBA32FromRGBA64Rect(Out(destination), destinationPitch, In(source), sourcePitch, width, height);
}

// With no size arguments, the area is the canvas size at the time of the call, and both buffers
// must cover it.
void TAV_GetRGB24FromRGBA64(void* destination, int32_t destinationPitch, const void* source, int32_t sourcePitch)
{
    GetRGB24FromRGBA64Rect(Out(destination), destinationPitch, In(source), sourcePitch, canvasWidth, canvasHeight);
}

// No pitch is passed here or in the next three conversions, so padded rows cannot be described; a
// caller that has them can convert one row at a time with height 1.
void TAV_RGBAlphaToRGB(void* destination, int32_t width, int32_t height, const void* source)
{
    RGBAlphaToRGB(Out(destination), width, height, In(source));
}

void TAV_RGBToRGBAlpha(void* destination, int32_t width, int32_t height, const void* source)
{
    RGBToRGBAlpha(Out(destination), width, height, In(source));
}

void TAV_RGBToRGBA(void* destination, int32_t width, int32_t height, const void* source)
{
    RGBToRGBA(Out(destination), width, height, In(source));
}

void TAV_RGBAToRGB(void* destination, int32_t width, int32_t height, const void* source)
{
    RGBAToRGB(Out(destination), width, height, In(source));
}

void TAV_SetPixelRGB24(void* buffer, int32_t pitch, int32_t x, int32_t y, int32_t red16, int32_t green16,
                       int32_t blue16)
{
    SetPixelRGB24(Out(buffer), pitch, x, y, red16, green16, blue16);
}

void TAV_ClearRGBA64(void* buffer, int32_t pitch, int32_t r, int32_t g, int32_t b, int32_t a)
{
    ClearRGBA64(Out(buffer), pitch, r, g, b, a);
}

// Takes a pitch but no width or height, whereas TAV_ClearRGBA32Buf takes the size and no pitch;
// the extent cleared here is not the caller's to choose.
void TAV_ClearRGBA32(void* buffer, int32_t pitch, int32_t r, int32_t g, int32_t b, int32_t a)
{
    ClearRGBA32(Out(buffer), pitch, r, g, b, a);
}

void TAV_ClearRGBA32Buf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t a)
{
    ClearRGBA32Buf(Out(buffer), width, height, r, g, b, a);
}

// ---- Run-length lines ----

int32_t TAV_RLECompressRGBA64ToRGBA32(const void* source, void* destination, int32_t pixelCount)
{
    // The result is narrowed to int32_t for the C interface. No destination capacity is passed, so
    // the caller must allow for a line that does not compress.
    return static_cast<int32_t>(RLECompressRGBA64ToRGBA32(In(source), Out(destination), pixelCount));
}

void TAV_RLEUncompressRGBA32ToRGBA64(const void* source, void* destination, int32_t pixelCount)
{
    RLEUncompressRGBA32ToRGBA64(In(source), Out(destination), pixelCount);
}

// The count is in single values, not in pixels as for the RGBA64 line above.
int32_t TAV_RLECompressG16ToG8(const void* source, void* destination, int32_t valueCount)
{
    return static_cast<int32_t>(RLECompressG16ToG8(In(source), Out(destination), valueCount));
}

void TAV_RLEUncompressG8ToG16(const void* source, void* destination, int32_t valueCount)
{
    RLEUncompressG8ToG16(In(source), Out(destination), valueCount);
}

// ---- Layer reads ----

void TAV_GetRGBA64LayerRect(void* destination, int32_t pitch, int32_t slot, int32_t x, int32_t y, int32_t width,
                            int32_t height)
{
    GetRGBA64LayerRect(static_cast<uint16_t*>(destination), pitch, slot, x, y, width, height);
}

void TAV_GetRGBA64Layer(void* destination, int32_t pitch, int32_t slot) { GetRGBA64Layer(Out(destination), pitch, slot); }

int32_t TAV_GetRGBA32Layer(void* destination, int32_t pitch, int32_t slot)
{
    return GetRGBA32Layer(Out(destination), pitch, slot);
}

// Decision: as the slot form, this returns the height (0 without a current layer).
int32_t TAV_GetRGBA32(void* destination, int32_t pitch)
{
    // Subtracting the array start turns the pointer into a slot number: currentLayer equal to
    // layers + 3 gives 3. This holds only while currentLayer points into layers, and the null test
    // must come first because the subtraction means nothing for null.
    return currentLayer ? GetRGBA32Layer(Out(destination), pitch, static_cast<int32_t>(currentLayer - layers)) : 0;
}

void TAV_GetRGB24Layer(void* destination, int32_t pitch, int32_t slot) { GetRGB24Layer(Out(destination), pitch, slot); }

void TAV_GetRGB24(void* destination, int32_t pitch)
{
    // Without a current layer the destination is left untouched, and the void return gives the
    // caller no sign of it.
    if (currentLayer)
        GetRGB24Layer(Out(destination), pitch, static_cast<int32_t>(currentLayer - layers));
}

void TAV_GetRGB24FromAlpha(void* destination, int32_t pitch) { GetRGB24FromAlpha(Out(destination), pitch); }

int32_t TAV_GetRGBA32LayerLineRLE(void* destination, int32_t slot, int32_t row)
{
    return GetRGBA32LayerLineRLE(Out(destination), slot, row);
}

// The unnamed second argument is accepted only to keep the later ones in position; its value has
// no effect.
int32_t TAV_GetRGBA32LayerCompressed(void* output, int32_t, int32_t argA, int32_t slot, int32_t argB)
{
    return Guarded("GetRGBA32Layer", [&] { return GetRGBA32LayerCompressed(output, argA, slot, argB); });
}

// ---- Layer writes ----

void TAV_SetRGBA64Layer(const void* source, int32_t pitch, int32_t slot) { SetRGBA64Layer(In(source), pitch, slot); }

void TAV_PutRGBA32LayerLineRLE(const void* source, int32_t slot, int32_t row)
{
    PutRGBA32LayerLineRLE(In(source), slot, row);
}

void TAV_LoadRGBA32Layer(const void* source, int32_t pitch, int32_t slot, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t withSelection)
{
    LoadRGBA32Layer(In(source), pitch, slot, x, y, width, height, withSelection);
}

void TAV_LoadRGBA32(const void* source, int32_t pitch, int32_t withSelection)
{
    LoadRGBA32(In(source), pitch, withSelection);
}

// Always passes 1 for withSelection; a caller that needs 0 must use TAV_LoadRGBA32Layer, which
// takes the same arguments plus that flag.
void TAV_LoadRGBA32Into(const void* source, int32_t pitch, int32_t slot, int32_t x, int32_t y, int32_t width,
                        int32_t height)
{
    LoadRGBA32Layer(In(source), pitch, slot, x, y, width, height, 1);
}

void TAV_LoadRGBA32LayerCompressed(const void* input, int32_t, int32_t argA, int32_t slot)
{
    Guarded("LoadRGBA32LayerCompressed", [&] { LoadRGBA32LayerCompressed(input, argA, slot); });
}

void TAV_LoadRGB24(const void* source, int32_t pitch, int32_t withSelection)
{
    LoadRGB24(In(source), pitch, withSelection);
}

void TAV_LoadRGB24ToAlpha(const void* source, int32_t pitch, int32_t withSelection)
{
    LoadRGB24ToAlpha(In(source), pitch, withSelection);
}

void TAV_Load(const void* source, int32_t pitch, int32_t width, int32_t height)
{
    Load(In(source), pitch, width, height);
}

void TAV_Clear(int32_t r, int32_t g, int32_t b, int32_t a) { Clear(r, g, b, a); }

void TAV_ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a) { ClearMasked(r, g, b, a); }

void TAV_ClearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a) { ClearMaskedAlpha(r, g, b, a); }

// ---- Single-pixel reads ----

int32_t TAV_GetRed64(int32_t x, int32_t y) { return GetChannel64(x, y, 0); }
// The last argument is the channel index: red 0, green 1, blue 2, alpha 3.
int32_t TAV_GetGreen64(int32_t x, int32_t y) { return GetChannel64(x, y, 1); }
int32_t TAV_GetBlue64(int32_t x, int32_t y) { return GetChannel64(x, y, 2); }
int32_t TAV_GetAlpha64(int32_t x, int32_t y) { return GetChannel64(x, y, 3); }

// Neither width nor pitch goes with the buffer, so its row length must already agree with the one
// RGBAAt works with.
int32_t TAV_GetRGBAAt(int32_t x, int32_t y, const void* buffer) { return Packed(RGBAAt(x, y, In(buffer))); }
int32_t TAV_GetColorAt(int32_t x, int32_t y, const void* buffer) { return Packed(ColorAt(x, y, In(buffer))); }

// AreaOf gives null when the layer has no pixels or does not cover the canvas. That null is passed
// straight on, so RGBAAt and ColorAt have to accept it.
int32_t TAV_GetRGBAAtSurface(int32_t x, int32_t y) { return Packed(RGBAAt(x, y, AreaOf(currentLayer))); }
int32_t TAV_GetColorAtSurface(int32_t x, int32_t y) { return Packed(ColorAt(x, y, AreaOf(currentLayer))); }

int32_t TAV_GetRGBAAtUnderLayer(int32_t x, int32_t y)
{
    // The pixels come from the undo module's back colour buffer rather than from a layer, so
    // AreaOf and its coverage test play no part.
    return Packed(RGBAAt(x, y, reinterpret_cast<const uint8_t*>(undo::BackColour())));
}
int32_t TAV_GetColorAtUnderLayer(int32_t x, int32_t y)
{
    return Packed(ColorAt(x, y, reinterpret_cast<const uint8_t*>(undo::BackColour())));
}

// FilledSlot turns the slot number into a layer pointer before AreaOf looks for its pixels, so the
// slot is not used as a raw index here.
int32_t TAV_GetRGBAAtLayer(int32_t x, int32_t y, int32_t slot) { return Packed(RGBAAt(x, y, AreaOf(FilledSlot(slot)))); }
int32_t TAV_GetColorAtLayer(int32_t x, int32_t y, int32_t slot)
{
    return Packed(ColorAt(x, y, AreaOf(FilledSlot(slot))));
}

int32_t TAV_GetRGBAAtTrace(int32_t x, int32_t y) { return Packed(RGBAAt(x, y, AreaOf(traceLayer))); }
int32_t TAV_GetColorAtTrace(int32_t x, int32_t y) { return Packed(ColorAt(x, y, AreaOf(traceLayer))); }

int32_t TAV_GetColorAtHistory(int32_t x, int32_t y) { return Packed(ColorAt(x, y, HistoryColour())); }

int32_t TAV_GetColorAtMerged(int32_t x, int32_t y)
{
    // The only single-pixel read that runs under Guarded; the others take their pixel from a
    // buffer that already exists.
    return Guarded("TAV_GetColorAtMerged", [&] { return Packed(ColorAtMerged(x, y)); });
}

} // extern "C"
