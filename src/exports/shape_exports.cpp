// Brush shapes.
#include "brush/shape.h"
#include "exports/guard.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Sets the brush shape by name through either of two brush functions, each run under Guarded.
void TAV_SetBrushShape(const char* name, int32_t param)
{
    Guarded("SetBrushShape", [&] { brush::SetBrushShape(name, param); });
}

void TAV_SetBrushShape_ORIGINAL(const char* name, int32_t param)
{
    // Uses the same label as TAV_SetBrushShape, so the label alone does not tell the two apart.
    Guarded("SetBrushShape", [&] { brush::SetBrushShapeOriginal(name, param); });
}

} // extern "C"
