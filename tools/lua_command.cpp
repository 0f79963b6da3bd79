// tavwork lua SCRIPT IN OUT [...]: runs a Lua filter script on a picture.
#include "tavwork.h"
#include "tool_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace tavtool {
namespace {

// Runs a Lua filter script on a picture and saves the result. TAV_LuaFilterRun's result is not
// used here; success is judged from the messages the run prints. CaughtStderr therefore diverts
// standard error into a temporary file during the run, Release puts it back and passes the text
// on, and FailureOf looks in that text for the error box. The canvas is closed before the verdict
// is acted on, and OUT is written only when no failure was found.
const char* const kLuaHelp =
    "usage: tavwork lua SCRIPT IN OUT [--slider1..6 V] [--style1 V] [--style2 V] [--flag1..6]\n"
    "                                 [--timeout S]\n"
    "\n"
    "Runs the Lua filter script SCRIPT on the picture IN and writes the result to OUT by its\n"
    "extension (.png, .tga, .tif keep transparency; .bmp, .jpg, .gif, .pcx, .psd, .emf, .wmf).\n"
    "Sliders are in thousandths (1000 gives the script 1.0), styles count from 0, flags are set\n"
    "by naming them. --timeout ends a script that runs longer than S seconds. The script's\n"
    "message boxes are printed; when it fails, tavwork prints its error and exits with 1.\n"
    "Example scripts are installed in share/tavwork/lua/.\n";

// The library prints each message box on standard error. The run's output is caught in a file so the
// failure, always the run's last box, can be told apart; everything caught is passed on unchanged.
struct CaughtStderr {
    // tmpfile gives a file that disappears when it is closed. If none can be created, the pointer
    // is null and standard error is left as it was.
    std::FILE* file = std::tmpfile();
    int saved = -1;

    CaughtStderr()
    {
        // Sends out what is already buffered, so that earlier messages do not end up in the caught
        // text.
        std::fflush(stderr);
        if (file) {
            // Descriptor 2 is about to be pointed at the file; this copy is the way back to the
            // original.
            saved = ::dup(2);
            ::dup2(::fileno(file), 2);
        }
    }
    // Restores standard error, prints what was caught and returns it.
    std::string Release()
    {
        std::string text;
        // Also true after a first Release, which sets file to null, so a second call does nothing
        // and returns no text.
        if (!file)
            return text;
        // Must come before descriptor 2 is switched back, or text still in the buffer would miss
        // the file.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        // The redirected output moved the file position they share to the end, so reading has to
        // start over from the beginning.
        std::rewind(file);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
        file = nullptr;
        // Standard error is the original again, so this reaches the user instead of the file.
        std::fputs(text.c_str(), stderr);
        return text;
    }
};

// The text of the run's failure box ("Lua Script Error: ..."), or "" when the script succeeded.
std::string FailureOf(const std::string& caught)
{
    const std::string caption = "Lua Script Error: ";
    // Takes the last caption that starts a line, so the same words in the middle of a message do
    // not count. In "Note: hi\nLua Script Error: x\n" the line break is at 8, so at becomes 9, and
    // skipping the 18 characters of the caption leaves "x".
    size_t at = caught.rfind("\n" + caption);
    // With no line break before it, the caption counts only if the text begins with it.
    at = at == std::string::npos ? (caught.rfind(caption, 0) == 0 ? 0 : std::string::npos) : at + 1;
    if (at == std::string::npos)
        return "";
    std::string text = caught.substr(at + caption.size());
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

int LuaCommand(int argc, char** argv)
{
    // Help is looked for in the whole command line first, so it is shown even when other arguments
    // are wrong.
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kLuaHelp, stdout);
            return kOk;
        }
    std::vector<std::string> positional;
    int32_t sliders[6] = {}, flags[6] = {}, style[2] = {};
    std::string timeout;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a.rfind("--slider", 0) == 0 && a.size() == 9 && a[8] >= '1' && a[8] <= '6') {
            if (!ParseInt(value, &sliders[a[8] - '1']))
                return Bad(a + " needs a whole number", kLuaHelp);
            ++i;
        } else if (a.rfind("--style", 0) == 0 && a.size() == 8 && (a[7] == '1' || a[7] == '2')) {
            if (!ParseInt(value, &style[a[7] - '1']))
                return Bad(a + " needs a whole number", kLuaHelp);
            ++i;
        } else if (a.rfind("--flag", 0) == 0 && a.size() == 7 && a[6] >= '1' && a[6] <= '6') {
            flags[a[6] - '1'] = 1;
        } else if (a == "--timeout") {
            char* end = nullptr;
            const double seconds = value ? std::strtod(value, &end) : 0;
            // The null test comes first because end is not set without a value. "5s" is refused
            // since parsing stops at the 's', and writing !(seconds > 0) instead of seconds <= 0
            // also refuses NaN.
            if (!value || *end != '\0' || !(seconds > 0))
                return Bad("--timeout needs a number of seconds above 0", kLuaHelp);
            // Kept as text, because it is passed on through an environment variable.
            timeout = value;
            ++i;
        } else if (a.size() > 1 && a[0] == '-') {
            return Bad("unknown option '" + a + "'", kLuaHelp);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 3)
        return Bad("lua needs SCRIPT, IN and OUT", kLuaHelp);
    const std::string &script = positional[0], &in = positional[1], &out = positional[2];
    const std::string e = Extension(out);
    if (!RgbaFormat(e) && !RgbFormat(e))
        return Bad("cannot write '" + e + "' files; OUT may end in " + kWritable, kLuaHelp);
    if (!Readable(script))
        return Fail("cannot open the script '%s'", script.c_str());
    if (!ReadInput(in, 1024, 768))
        return kFailed;
    int32_t w = 0, h = 0;
    if (!ImportedPictureAsCanvas(in, &w, &h))
        return kFailed;
    // Replaces a value already in the environment. Without --timeout the variable is left as the
    // caller set it.
    if (!timeout.empty())
        ::setenv("TAVWORK_LUA_TIMEOUT", timeout.c_str(), 1);
    // Created directly before the run and released directly after it, so the import's own messages
    // are not caught.
    CaughtStderr caught;
    TAV_LuaFilterRun(script.c_str(), sliders[0], sliders[1], sliders[2], sliders[3], sliders[4], sliders[5],
                     style[0], style[1], flags[0], flags[1], flags[2], flags[3], flags[4], flags[5]);
    // Release runs before the search, so standard error is back in place for the Fail messages
    // below.
    const std::string failure = FailureOf(caught.Release());
    const std::vector<uint8_t> rgba = CanvasPixelsThenClose(w, h);
    if (!failure.empty())
        return Fail("the script failed: %s", failure.c_str());
    if (!WritePicture(rgba, w, h, out, 96))
        return Fail("could not write '%s'", out.c_str());
    std::printf("%s: %s -> %s, %d x %d\n", script.c_str(), in.c_str(), out.c_str(), w, h);
    return kOk;
}

const bool registered = RegisterCommand(
    {"lua", "lua SCRIPT IN OUT [...]    run a Lua filter script on a picture", kLuaHelp, LuaCommand, 6});

} // namespace
} // namespace tavtool
