// Blend buffer.
#include "brush/blend_buffer.h"
#include "tavwork.h"

using namespace tav::brush;

extern "C" {

// Flat C entry points that feed the brush blend buffer. The copy and mix families differ only in
// where their pixels come from: a pointer given by the caller, or a plane looked up at call time
// for the surface, a layer slot, the history or the trace. All of them end in the same two brush
// routines, so a change there reaches every source.
void TAV_DoCopyBlendBuffer(int32_t x, int32_t y, const void* plane, int32_t amount, int32_t keepColour)
{
    // The cast adds no check: plane has to point at 16-bit values laid out as the brush code
    // expects.
    DoCopyBlendBuffer(x, y, static_cast<const uint16_t*>(plane), amount, keepColour);
}

void TAV_CopyBlendBufferSurface(int32_t x, int32_t y, int32_t amount, int32_t keepColour)
{
    DoCopyBlendBuffer(x, y, SurfacePlane(), amount, keepColour);
}

void TAV_CopyBlendBufferLayer(int32_t slot, int32_t x, int32_t y, int32_t amount)
{
    // Only the surface and raw-pointer copies let the caller choose keepColour; the layer, history
    // and trace copies fix it at 0.
    DoCopyBlendBuffer(x, y, LayerPlane(slot), amount, 0);
}

void TAV_CopyBlendBufferHistory(int32_t x, int32_t y, int32_t amount)
{
    DoCopyBlendBuffer(x, y, HistoryPlane(), amount, 0);
}

void TAV_CopyBlendBufferUnderLayer(int32_t x, int32_t y, int32_t amount)
{
    DoCopyBlendBuffer(x, y, HistoryPlane(), amount, 0);
}

void TAV_CopyBlendBufferTrace(int32_t x, int32_t y, int32_t amount)
{
    DoCopyBlendBuffer(x, y, TracePlane(), amount, 0);
}

void TAV_DoMixBlendBuffer(int32_t x, int32_t y, const void* plane, int32_t amount)
{
    DoMixBlendBuffer(x, y, static_cast<const uint16_t*>(plane), amount);
}

void TAV_MixBlendBufferSurface(int32_t x, int32_t y, int32_t amount)
{
    DoMixBlendBuffer(x, y, SurfacePlane(), amount);
}

void TAV_MixBlendBufferLayer(int32_t slot, int32_t x, int32_t y, int32_t amount)
{
    DoMixBlendBuffer(x, y, LayerPlane(slot), amount);
}

void TAV_MixBlendBufferHistory(int32_t x, int32_t y, int32_t amount)
{
    DoMixBlendBuffer(x, y, HistoryPlane(), amount);
}

void TAV_MixBlendBufferUnderLayer(int32_t x, int32_t y, int32_t amount)
{
    DoMixBlendBuffer(x, y, HistoryPlane(), amount);
}

void TAV_MixBlendBufferTrace(int32_t x, int32_t y, int32_t amount)
{
    DoMixBlendBuffer(x, y, TracePlane(), amount);
}

void TAV_DoCopyBlendBufferMask(int32_t x, int32_t y, int32_t amount)
{
    DoCopyBlendBufferMask(x, y, amount);
}

void TAV_DoColorBlendBuffer(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t ignored, int32_t amount)
{
    (void)ignored;
    // The sixth argument is dropped, so amount is the seventh value the caller passes, not the
    // sixth.
    DoColorBlendBuffer(x, y, r, g, b, amount);
}

void TAV_FilterBlendBuffer(int32_t mode, int32_t value)
{
    FilterBlendBuffer(mode, value);
}

void TAV_ClearBlendBuffer(void)
{
    ClearBlendBuffer();
}

void TAV_FillBlendBuffer(int32_t first, int32_t second, int32_t third, int32_t value)
{
    (void)first, (void)second, (void)third;
    // Only the last argument has an effect; the first three are accepted to keep the exported
    // signature.
    FillBlendBuffer(value);
}

} // extern "C"
