// Lua filter scripts.
#include "exports/guard.h"
#include "script/lua_host.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Runs a Lua filter script under Guarded, after packing the flat C arguments into two arrays of
// six.
void TAV_LuaFilterRun(const char* path, int32_t slider1, int32_t slider2, int32_t slider3, int32_t slider4,
                      int32_t slider5, int32_t slider6, int32_t style1, int32_t style2, int32_t flag1, int32_t flag2,
                      int32_t flag3, int32_t flag4, int32_t flag5, int32_t flag6)
{
    // Index 0 holds slider1. Both arrays live on this stack frame, so the host must not keep
    // pointers to them after the call.
    const int32_t sliders[6] = {slider1, slider2, slider3, slider4, slider5, slider6};
    const int32_t flags[6] = {flag1, flag2, flag3, flag4, flag5, flag6};
    Guarded("LuaFilterRun", [&] { script::LuaFilterRun(path, sliders, style1, style2, flags); });
}

} // extern "C"
