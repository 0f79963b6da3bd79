// The font chooser, text, shapes, gradients, pan, warps, the RGB24 blur and the photo pop.
#include "exports/guard.h"
#include "imaging/drawing.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Exposes font choice, text, shapes, gradients, panning, warps, a blur and the photo pop as flat C
// calls. Each one runs its imaging routine under Guarded inside a lambda that captures by
// reference, which works because the body finishes before the export returns. Only the font
// chooser and the photo pop return a value, and that value is 0 if they throw.
int32_t TAV_ChooseFont(void)
{
    return Guarded("ChooseFont", [] { return imaging::ChooseFont(); });
}
void TAV_IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t, int32_t, int32_t, int32_t,
                 const char* text, int32_t premultiplied)
{
    // The four unnamed integers between y and text are dropped, so changing them has no effect on
    // the drawn text.
    Guarded("IPLText", [&] { imaging::IPLText(red, green, blue, x, y, text, premultiplied); });
}
void TAV_IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      int32_t opacityPercent)
{
    // The corners pass through in the order given; nothing here sorts them or limits
    // opacityPercent.
    Guarded("IPLRectangle", [&] { imaging::IPLRectangle(red, green, blue, x0, y0, x1, y1, opacityPercent); });
}
void TAV_IPLEllipse(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    int32_t opacityPercent)
{
    Guarded("IPLEllipse", [&] { imaging::IPLEllipse(red, green, blue, x0, y0, x1, y1, opacityPercent); });
}
void TAV_IPLGradient(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t r3, int32_t g3,
                     int32_t b3, int32_t r4, int32_t g4, int32_t b4, int32_t colourCount, int32_t x0, int32_t y0,
                     int32_t x1, int32_t y1, const char* kindName)
{
    // Flattens four colours into triples, so colour n starts at index 3 * (n - 1): the third fills
    // entries 6 to 8. All twelve values are passed whatever colourCount says, so callers must
    // supply fillers for unused colours.
    const int32_t rgb[12] = {r1, g1, b1, r2, g2, b2, r3, g3, b3, r4, g4, b4};
    Guarded("IPLGradient", [&] { imaging::IPLGradient(rgb, colourCount, x0, y0, x1, y1, kindName); });
}
void TAV_IPLPan(int32_t dx, int32_t dy, int32_t edgeMode, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                int32_t useSelection)
{
    Guarded("IPLPan", [&] { imaging::IPLPan(dx, dy, edgeMode, red, green, blue, alpha, useSelection); });
}
void TAV_WarpPointToPoint(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
{
    Guarded("WarpPointToPoint", [&] { imaging::WarpPointToPoint(fromX, fromY, toX, toY); });
}
void TAV_IPLDisplacementBummp(const char* scriptName, double amount, int32_t backgroundColor)
{
    Guarded("IPLDisplacementBump", [&] { imaging::IPLDisplacementBump(scriptName, amount, backgroundColor); });
}
void TAV_BlurMoreBufferRGB24(void* buffer, int32_t width, int32_t height, int32_t radiusValue, int32_t amountPercent)
{
    Guarded("BlurMoreBuffer", [&] {
        // Works on the caller's own buffer, which is passed on as writable bytes; its width and
        // height have to match the memory behind it.
        imaging::BlurMoreBufferRGB24(static_cast<uint8_t*>(buffer), width, height, radiusValue, amountPercent);
    });
}
int32_t TAV_IPLPhotoPop(int32_t strength, double saturationAmount, int32_t extraContrast)
{
    // An exception yields 0 here, so check the error text before reading 0 as an ordinary result.
    return Guarded("IPLPhotoPop", [&] { return imaging::IPLPhotoPop(strength, saturationAmount, extraContrast); });
}

} // extern "C"
