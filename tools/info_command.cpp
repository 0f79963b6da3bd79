// tavwork info: format, size, resolution and transparency of a picture.
#include "effect_names.h"
#include "tavwork.h"
#include "tool_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tavtool {
namespace {

// Decodes one picture, prints a single line about it and drops the pixels again. Size and
// transparency come from the import buffer that ReadInput fills, while the format name and the
// resolution are looked up by path.
const char* const kInfoHelp =
    "usage: tavwork info FILE\n"
    "\n"
    "Prints the format, size, resolution (dots per inch) and whether any pixel is transparent.\n";

int Info(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kInfoHelp, stdout);
        return kOk;
    }
    // The program name, the command name and one FILE make 3.
    if (argc != 3)
        return Bad("info needs exactly one FILE", kInfoHelp);
    const std::string path = argv[2];
    if (!ReadInput(path, 1024, 768))
        return kFailed;
    std::printf("%s: %s, %d x %d pixels, %d dpi, %s\n", path.c_str(), FormatName(path).c_str(),
                TAV_GetNewRGBAWidth(), TAV_GetNewRGBAHeight(), TAV_GetDPIFromFile(path.c_str()),
                TAV_IsNewRGBA32Transparent() ? "has transparency" : "opaque");
    // Must follow the printf, whose width, height and transparency arguments are still read from
    // this buffer.
    TAV_DeleteNewRGBA();
    return kOk;
}

const bool registered =
    RegisterCommand({"info", "info FILE                  size, resolution and transparency of a picture",
                     kInfoHelp, Info, 3});

} // namespace
} // namespace tavtool
