// Pattern scripts: the parser on any bytes, and the renderer on whatever parses (held to a small
// picture so each run stays fast; the work limit still applies to the size the script asks for).
#include "patterns/pattern_script.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tav::patterns;
    Script script;
    Reason reason;
    // No folder: embedded image names are checked but never opened.
    if (!ParseScript(reinterpret_cast<const char*>(data), size, "", script, reason))
        return 0;
    const int32_t w = script.width < 48 ? script.width : 48, h = script.height < 32 ? script.height : 32;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    RenderScript(script, w, h, pixels.data(), (size & 1) ? ByteOrder::RGBA : ByteOrder::BGRA, reason);
    return 0;
}
