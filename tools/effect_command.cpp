// tavwork effect: runs one named effect on a picture.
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

// Runs one effect, chosen by its exact name, on a picture and saves the result. Effect first turns
// the command line into sliders, styles, flags, a colour and an optional file, and rejects unknown
// names and extensions before it reads the picture. The imported picture then becomes a canvas,
// the effect runs on it, and the pixels are copied out as the canvas is closed. Writing comes
// last, from that copy, after the engine has been shut down.
const char* const kEffectHelp =
    "usage: tavwork effect NAME IN OUT [--slider1..6 V] [--style1 V] [--style2 V] [--flag1..6]\n"
    "                                  [--color R,G,B] [--file F] [--seed N] [--dpi N]\n"
    "\n"
    "Runs the named effect (exact name, e.g. \"Gaussian Blur\"; 'tavwork effect --list' lists them)\n"
    "on IN and writes the result to OUT by its extension, as convert does.\n"
    "--file names the effect's file: a Lua script, a bump picture, or a pattern script by path or by\n"
    "its name in the shipped library (\"Backgrounds Material\" --file wood).\n";

// Compares byte by byte against the built-in list, so upper and lower case and spaces must match.
// Checking here lets a misspelt name be reported as a usage mistake before the picture is read.
bool KnownEffect(const std::string& name)
{
    for (const char* e : tavtool::kEffectNames)
        if (name == e)
            return true;
    return false;
}

int Effect(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kEffectHelp, stdout);
        return kOk;
    }
    // Recognised only as the sole argument. Next to other arguments, --list ends up in the
    // unknown-option branch below.
    if (argc == 3 && std::strcmp(argv[2], "--list") == 0) {
        for (const char* e : tavtool::kEffectNames)
            std::printf("%s\n", e);
        return kOk;
    }
    std::vector<std::string> positional;
    // What is not given stays 0, except the seed, which starts at 1, and dpi, where a negative
    // value means "use the input's own".
    int32_t sliders[6] = {}, flags[6] = {}, style[2] = {}, colour[3] = {0, 0, 0}, seed = 1, dpi = -1;
    std::string file;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Null when the option is the last word on the command line.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Reads the option's value, prints the usage error itself and, on success, steps i over
        // the value. Callers therefore just return kUsage on false and must not advance i again.
        auto number = [&](int32_t* out, const char* what) {
            if (!ParseInt(value, out)) {
                Bad(std::string(what) + " needs a whole number", kEffectHelp);
                return false;
            }
            ++i;
            return true;
        };
        // rfind at position 0 is a starts-with test, and the length check allows exactly one digit
        // after it. "--slider3" has 9 characters, and its '3' selects sliders[2].
        if (a.rfind("--slider", 0) == 0 && a.size() == 9 && a[8] >= '1' && a[8] <= '6') {
            if (!number(&sliders[a[8] - '1'], a.c_str()))
                return kUsage;
        } else if (a.rfind("--style", 0) == 0 && a.size() == 8 && (a[7] == '1' || a[7] == '2')) {
            if (!number(&style[a[7] - '1'], a.c_str()))
                return kUsage;
        } else if (a.rfind("--flag", 0) == 0 && a.size() == 7 && a[6] >= '1' && a[6] <= '6') {
            // A flag is set by its presence and takes no value, so i stays where it is.
            flags[a[6] - '1'] = 1;
        } else if (a == "--color" || a == "--colour") {
            if (!ParseColour(value, colour))
                return Bad(a + " needs R,G,B with each 0 to 255", kEffectHelp);
            ++i;
        } else if (a == "--file") {
            if (!value)
                return Bad("--file needs a file name", kEffectHelp);
            file = FindPatternScript(value);
            // The lookup happens during parsing, so an unknown file ends the run before the
            // picture is read.
            if (file.empty())
                return Fail("no file or shipped pattern script is called '%s'", value);
            ++i;
        } else if (a == "--seed") {
            if (!number(&seed, "--seed"))
                return kUsage;
        } else if (a == "--dpi") {
            if (!number(&dpi, "--dpi"))
                return kUsage;
        } else if (a.size() > 1 && a[0] == '-') {
            return Bad("unknown option '" + a + "'", kEffectHelp);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 3)
        return Bad("effect needs NAME, IN and OUT", kEffectHelp);
    const std::string& name = positional[0];
    if (!KnownEffect(name))
        return Bad("no effect is called '" + name + "' ('tavwork effect --list' lists them)", kEffectHelp);
    const std::string e = Extension(positional[2]);
    if (!RgbaFormat(e) && !RgbFormat(e))
        return Bad("cannot write '" + e + "' files; OUT may end in " + kWritable, kEffectHelp);
    if (!ReadInput(positional[1], 1024, 768))
        return kFailed;
    if (dpi < 0)
        dpi = TAV_GetDPIFromFile(positional[1].c_str());
    TAV_IPLInit(0);
    int32_t w = 0, h = 0;
    if (!ImportedPictureAsCanvas(positional[1], &w, &h)) {
        // TAV_IPLInit has already run, so this early exit needs its own TAV_IPLExit.
        TAV_IPLExit();
        return kFailed;
    }
    Progress progress{name.c_str()};
    // Cleared so that a message found after the run comes from this run and not from the import.
    TAV_SetLastError("");
    // With no --file the effect gets a null pointer instead of an empty path.
    const int32_t ran =
        TAV_IPLImageProcess(0, name.c_str(), seed, sliders[0], sliders[1], sliders[2], sliders[3], sliders[4],
                            sliders[5], style[0], style[1], flags[0], flags[1], flags[2], flags[3], flags[4],
                            flags[5], colour[0], colour[1], colour[2], file.empty() ? nullptr : file.c_str());
    // Shows progress only for runs of a second or more; it has to be set before Finish.
    progress.shown = progress.Seconds() >= 1.0;
    progress.Finish();
    // Copies the pixels and closes the canvas before ran is tested, so a failed effect takes the
    // same clean-up path as a successful one.
    const std::vector<uint8_t> rgba = CanvasPixelsThenClose(w, h);
    TAV_IPLExit();
    if (!ran)
        return Fail("the effect could not run (%s)", TAV_GetLastError());
    // A refused script leaves the picture unchanged; say why.
    if (std::strncmp(TAV_GetLastError(), "Pattern script ", 15) == 0)
        std::fprintf(stderr, "tavwork: %s\n", TAV_GetLastError());
    // A refused pattern script has only printed its message by now: the unchanged picture is still
    // written and the command ends with kOk.
    if (!WritePicture(rgba, w, h, positional[2], dpi))
        return Fail("could not write '%s'", positional[2].c_str());
    std::printf("%s: %s -> %s, %d x %d\n", name.c_str(), positional[1].c_str(), positional[2].c_str(), w, h);
    return kOk;
}

const bool registered = RegisterCommand(
    {"effect", "effect NAME IN OUT [...]   run a named effect on a picture", kEffectHelp, Effect, 4});

} // namespace
} // namespace tavtool
