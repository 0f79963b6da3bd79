#include "script/paint_recorder.h"

#include <cstdio>

#include "engine/canvas.h"

namespace tav::script {

std::FILE* paintScriptFile = nullptr;

bool OpenPaintScript()
{
    // Decision: a file still open is closed before the new one replaces it, so no handle is lost.
    // Decision: the sub-path uses this platform's separator; the start directory ends in one.
    // A fixed buffer: this runs inside a script call, where nothing may throw through the interpreter.
    char path[engine::kStartDirBytes + 32];
    std::snprintf(path, sizeof path, "%s%s", engine::startDir, "scripts/luapaint.srp");
    // The earlier file is closed before the path is created anew: both name the same file, and closing
    // it afterwards would flush its buffered records over the new one. A file that cannot be created
    // leaves no file open, so later records of the run go nowhere.
    ClosePaintScript();
    paintScriptFile = std::fopen(path, "wb");
    return paintScriptFile != nullptr;
}

void WriteLine(const char* text) noexcept
{
    if (!paintScriptFile)
        return;
    std::fputs(text ? text : "", paintScriptFile);
    std::fputs("\r\n", paintScriptFile);
}

void WriteInteger(long long value) noexcept
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    WriteLine(text);
}

void ClosePaintScript() noexcept
{
    if (paintScriptFile)
        std::fclose(paintScriptFile);
    paintScriptFile = nullptr;
}

} // namespace tav::script
