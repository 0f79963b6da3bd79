// Paint layer and alpha utilities.
#include "brush/paint_layer.h"
#include "exports/guard.h"
#include "tavwork.h"

using namespace tav;
using namespace tav::brush;

extern "C" {

// Forwards paint layer and alpha operations to the brush namespace, by layer slot or on a caller's
// own buffer. Only the paint layer alpha blur runs under Guarded; the rest are plain calls.
void TAV_CreatePaintLayer(int32_t opacityPercent, const char* modeName) { CreatePaintLayer(opacityPercent, modeName); }
void TAV_ClearPaintLayer(void) { ClearPaintLayer(); }
void TAV_ClearPaintLayer_old(void) { ClearPaintLayerOld(); }
void TAV_MergePaintLayer(int32_t slot) { MergePaintLayer(slot); }
void TAV_DeletePaintLayer(void) { DeletePaintLayer(); }
void TAV_SetAlphaLayerOpacity(int32_t percent) { SetAlphaLayerOpacity(percent); }

void TAV_BlurPaintLayerAlpha(void)
{
    Guarded("BlurPaintLayerAlpha", [] { BlurPaintLayerAlpha(); });
}

void TAV_SetLayerAlpha(int32_t slot, int32_t value) { SetLayerAlpha(slot, value); }
void TAV_NormalizeLayerAlpha(int32_t slot) { NormalizeLayerAlpha(slot); }
void TAV_InvertAlpha(int32_t slot) { InvertAlpha(slot); }
// Works on a caller's buffer instead of a slot. No dimensions are passed, so the buffer must
// already match the size the callee works with.
void TAV_InvertAlpha_RGBA32(void* buffer) { InvertAlphaRGBA32(static_cast<uint8_t*>(buffer)); }

void TAV_SetAlphaFromRGBAImageColor(void* buffer, int32_t r, int32_t g, int32_t b)
{
    SetAlphaFromRGBAImageColor(static_cast<uint8_t*>(buffer), r, g, b);
}

} // extern "C"
