// Dabs.
#include "brush/dab.h"
#include "tavwork.h"

extern "C" {

// Forwards single dab drawing, coloured or mask, to the brush code with unchanged arguments.
void TAV_DrawDabGrit(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b)
{
    tav::brush::DrawDabGrit(x, y, r, g, b);
}

void TAV_DrawDabGritMask(int32_t x, int32_t y)
{
    tav::brush::DrawDabGritMask(x, y);
}

} // extern "C"
