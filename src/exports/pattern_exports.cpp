// Procedural pattern scripts for hosts that show or render them on their own (a library browser,
// the host tool); the engine's own paths reach scripts through the procedural-script layer.
#include "exports/guard.h"
#include "patterns/pattern_script.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

int32_t TAV_ReadPatternScriptSize(const char* fileName, int32_t* width, int32_t* height)
{
    return Guarded("ReadPatternScriptSize", [&] { return patterns::ReadScriptSize(fileName, width, height); });
}

int32_t TAV_RenderPatternScriptRGBA32(const char* fileName, void* rgba, int32_t width, int32_t height)
{
    return Guarded("RenderPatternScript",
                   [&] { return patterns::RenderScriptFile(fileName, static_cast<uint8_t*>(rgba), width, height); });
}

} // extern "C"
