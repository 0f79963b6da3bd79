// Lua filter scripts over the working buffers: pixel, colour-model, mask, merge and paint-script calls.
#pragma once

#include <cstdint>

namespace tav::script {

// Reads come from the destination instead of the source while set; cleared by every run.
extern bool singleBuffer;

void LuaFilterRun(const char* path, const int32_t (&sliders)[6], int32_t style1, int32_t style2,
                  const int32_t (&flags)[6]);

} // namespace tav::script
