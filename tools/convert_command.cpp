// tavwork convert: reads any picture the engine reads and writes it by the output's extension.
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

// Decodes one picture and writes it again in the format chosen by the output's extension. Convert
// settles the whole command line first, OUT's extension included, so a usage mistake ends the run
// before a picture is decoded. ReadInput then leaves the picture in the engine's import buffer,
// from which the size and the pixels are taken until TAV_DeleteNewRGBA releases it. The command
// reaches main through the table entry made by RegisterCommand at the end.
const char* const kConvertHelp =
    "usage: tavwork convert IN OUT [--dpi N] [--size W,H]\n"
    "\n"
    "Reads IN (BMP, PNG, JPEG, TIFF, GIF, PCX, PSD, TGA, WebP, EMF, WMF) and writes OUT by its\n"
    "extension: .png, .tga and .tif keep transparency; .bmp, .jpg, .gif, .pcx, .psd, .emf and\n"
    ".wmf are written without it. --dpi sets the resolution written (default: IN's own).\n"
    "--size sets the size a metafile is rendered at (default 1024,768).\n";

int Convert(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kConvertHelp, stdout);
        return kOk;
    }
    std::vector<std::string> files;
    // -1 marks the resolution as not given. The range check on --dpi cannot let that value
    // through, so the test for dpi < 0 further down is unambiguous.
    int32_t dpi = -1, size[3] = {1024, 768, 0};
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dpi") {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], &dpi) || dpi < 1 || dpi > 100000)
                return Bad("--dpi needs a whole number from 1 to 100000", kConvertHelp);
            ++i;
        } else if (a == "--size") {
            std::string s = i + 1 < argc ? argv[i + 1] : "";
            const size_t comma = s.find(',');
            // For "640,480" the comma is at index 3, and the halves "640" and "480" go to size[0]
            // and size[1]. The npos test has to come first: npos + 1 wraps to 0, so without a
            // comma the second half would be the whole text.
            if (comma == std::string::npos || !ParseInt(s.substr(0, comma).c_str(), &size[0]) ||
                !ParseInt(s.substr(comma + 1).c_str(), &size[1]) || size[0] < 1 || size[1] < 1 ||
                size[0] > 10000 || size[1] > 10000)
                return Bad("--size needs W,H from 1 to 10000", kConvertHelp);
            ++i;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short for this branch and is taken as a file name.
            return Bad("unknown option '" + a + "'", kConvertHelp);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2)
        return Bad("convert needs IN and OUT", kConvertHelp);
    const std::string e = Extension(files[1]);
    if (!RgbaFormat(e) && !RgbFormat(e))
        return Bad("cannot write '" + e + "' files; OUT may end in " + kWritable, kConvertHelp);
    Progress progress{"converting"};
    if (!ReadInput(files[0], size[0], size[1]))
        return kFailed;
    progress.Update(1, 2);
    if (dpi < 0)
        dpi = TAV_GetDPIFromFile(files[0].c_str());
    const int32_t w = TAV_GetNewRGBAWidth(), h = TAV_GetNewRGBAHeight();
    const bool ok = WritePicture(ImportedPixels(), w, h, files[1], dpi);
    // Released before ok is looked at, so a failed write frees the import buffer too. The size was
    // copied to w and h beforehand because the closing message still needs it.
    TAV_DeleteNewRGBA();
    progress.Update(2, 2);
    progress.Finish();
    if (!ok)
        return Fail("could not write '%s'", files[1].c_str());
    std::printf("%s -> %s: %d x %d, %d dpi\n", files[0].c_str(), files[1].c_str(), w, h, dpi);
    return kOk;
}

const bool registered = RegisterCommand(
    {"convert", "convert IN OUT [--dpi N]   convert a picture by OUT's extension", kConvertHelp, Convert, 2});

} // namespace
} // namespace tavtool
