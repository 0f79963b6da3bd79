// Fuzz target: script texts through the Lua filter host on a 16 x 12 canvas, with a 64 MB budget and
// a quarter of a second per run. The script is read from a file, as the host reads it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tavwork.h"

namespace {
std::string scriptPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("TAVWORK_LUA_MEMORY_MB", "64", 1);
    ::setenv("TAVWORK_LUA_TIMEOUT", "0.25", 1);
    ::unsetenv("DISPLAY");
    const std::string dir = "/tmp/tavwork_fuzz_lua_" + std::to_string(::getpid()) + "/";
    std::system(("mkdir -p " + dir + "scripts").c_str());
    scriptPath = dir + "script.lua";
    TAV_SetStartDir(dir.c_str());
    TAV_CreateImage(nullptr, 16, 12, 8, 0);
    TAV_CreateLayer(1, 16, 12);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_SetLayer(1);
    TAV_EnableMask(1);
    TAV_Clear(200, 100, 50, 255);
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(scriptPath.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    TAV_LuaFilterRun(scriptPath.c_str(), 500, 1000, 0, 250, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0);
    return 0;
}
