/*
 * Shared helpers for the command-line tool: a table of commands kept in order, error messages that
 * yield exit codes, argument parsing, and picture input and output through the engine. A picture
 * passes through the engine's single imported image: ReadInput fills it, then ImportedPixels
 * copies it out or ImportedPictureAsCanvas turns it into a one-layer canvas, which
 * CanvasPixelsThenClose reads and takes down. These calls share engine state, so they must run in
 * that order. tools/tavwork.cpp has internal versions of many of these helpers, and a rule changed
 * here does not change there.
 */
#include "tool_support.h"

#include "tavwork.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tavtool {

namespace {
// A static inside the function is built on first use, so commands can register from static
// initialisers in other files whatever order those run in.
std::vector<Command>& CommandTable()
{
    static std::vector<Command> table;
    return table;
}
} // namespace

// Sorts after each insertion, so the table is in order at any time; commands with equal `order`
// have no guaranteed sequence. The constant result lets a static variable's initialiser make the
// call.
bool RegisterCommand(const Command& command)
{
    auto& table = CommandTable();
    table.push_back(command);
    std::sort(table.begin(), table.end(),
              [](const Command& a, const Command& b) { return a.order < b.order; });
    return true;
}

// Returns the live table: a later RegisterCommand may move its elements, so don't keep pointers
// into it across registrations.
const std::vector<Command>& Commands()
{
    return CommandTable();
}

// `format` needs exactly one %s, which receives `detail`.
int Fail(const char* format, const char* detail)
{
    std::fprintf(stderr, "tavwork: ");
    std::fprintf(stderr, format, detail);
    std::fprintf(stderr, "\n");
    return kFailed;
}

int Bad(const std::string& message, const char* help)
{
    std::fprintf(stderr, "tavwork: %s\n\n%s", message.c_str(), help);
    return kUsage;
}

std::string Extension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return path.substr(dot);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool IsOneOf(const std::string& extension, std::initializer_list<const char*> list)
{
    const std::string e = Lower(extension);
    for (const char* item : list)
        if (e == item)
            return true;
    return false;
}

// The caller's check before WritePicture, which sends anything not listed here down the RGB path.
bool RgbaFormat(const std::string& e)
{
    return IsOneOf(e, {".png", ".tga", ".tif"});
}
bool RgbFormat(const std::string& e)
{
    return IsOneOf(e, {".bmp", ".jpg", ".gif", ".pcx", ".psd", ".emf", ".wmf"});
}

bool Readable(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

std::string FormatName(const std::string& path)
{
    unsigned char b[48] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const size_t n = f ? std::fread(b, 1, sizeof b, f) : 0;
    if (f)
        std::fclose(f);
    auto is = [&](const char* magic, size_t len, size_t at = 0) {
        return n >= at + len && std::memcmp(b + at, magic, len) == 0;
    };
    if (is("\x89PNG", 4))
        return "PNG";
    if (is("\xff\xd8\xff", 3))
        return "JPEG";
    if (is("GIF8", 4))
        return "GIF";
    if (is("BM", 2))
        return "BMP";
    if (is("II*\0", 4) || is("MM\0*", 4))
        return "TIFF";
    if (is("8BPS", 4))
        return "PSD";
    // Both marks are needed, as RIFF alone also begins other kinds of file.
    if (is("RIFF", 4) && is("WEBP", 4, 8))
        return "WebP";
    if (is(" EMF", 4, 40))
        return "EMF";
    if (is("\xd7\xcd\xc6\x9a", 4) || (n >= 4 && (b[0] == 1 || b[0] == 2) && b[1] == 0 && b[2] == 9))
        return "WMF";
    if (n > 0 && b[0] == 0x0A)
        return "PCX";
    if (n >= 18)
        return "TGA or unknown";
    return "unknown";
}

bool IsMetafile(const std::string& path)
{
    const std::string f = FormatName(path);
    return f == "EMF" || f == "WMF";
}

bool WritePicture(const std::vector<uint8_t>& rgba, int32_t w, int32_t h, const std::string& out, int32_t dpi)
{
    const std::string e = Extension(out);
    if (RgbaFormat(e))
        return TAV_WriteToFileRGBA32(rgba.data(), w, h, out.c_str(), e.c_str(), dpi) != 0;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
        std::memcpy(&rgb[3 * i], &rgba[4 * i], 3);
    return TAV_WriteToFileRGB24(rgb.data(), w, h, out.c_str(), e.c_str(), dpi) != 0;
}

// Accepts a sign but no trailing text, and leaves `out` unchanged on failure.
bool ParseInt(const char* text, int32_t* out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < -2147483647L || v > 2147483647L)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool ParseColour(const char* text, int32_t rgb[3])
{
    if (!text)
        return false;
    std::string s(text);
    for (int i = 0; i < 3; ++i) {
        const size_t comma = s.find(',');
        const std::string part = i < 2 ? s.substr(0, comma) : s;
        if ((i < 2 && comma == std::string::npos) || (i == 2 && part.find(',') != std::string::npos))
            return false;
        if (!ParseInt(part.c_str(), &rgb[i]) || rgb[i] < 0 || rgb[i] > 255)
            return false;
        if (i < 2)
            s = s.substr(comma + 1);
    }
    return true;
}

bool WantsHelp(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

// After true, the caller must release the imported image, directly or through
// ImportedPictureAsCanvas.
bool ReadInput(const std::string& in, int32_t metaWidth, int32_t metaHeight)
{
    if (!Readable(in)) {
        Fail("cannot open '%s'", in.c_str());
        return false;
    }
    const bool meta = IsMetafile(in);
    if (meta)
        TAV_CreateImage(nullptr, metaWidth, metaHeight, 64, 0);
    const bool ok = TAV_ReadFromFile(in.c_str()) == 1;
    if (meta)
        TAV_DeleteImage();
    if (!ok)
        Fail("'%s' is not a picture tavwork can read (damaged, too large, or an unknown format)", in.c_str());
    return ok;
}

std::vector<uint8_t> ImportedPixels()
{
    std::vector<uint8_t> rgba(static_cast<size_t>(TAV_GetNewRGBAWidth()) * TAV_GetNewRGBAHeight() * 4);
    TAV_GetNewRGBA32(rgba.data());
    return rgba;
}

std::string FindPatternScript(const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (name.empty())
        return "";
    // A path that exists as given wins over the pattern folders.
    if (fs::is_regular_file(name, error))
        return name;
    std::vector<fs::path> roots;
    if (const char* env = std::getenv("TAVWORK_PATTERNS"))
        roots.emplace_back(env);
    // If the link cannot be read, only the folder from TAVWORK_PATTERNS is searched. For
    // /usr/bin/tavwork the first root is /usr/share/tavwork/patterns.
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        roots.push_back(exe.parent_path() / ".." / "share" / "tavwork" / "patterns");       // installed
        roots.push_back(exe.parent_path() / ".." / ".." / "share" / "tavwork" / "patterns"); // build/<type>/
    }
    // "dots" becomes "dots.tvp"; a name that has an extension is kept.
    const std::string file = Extension(name).empty() ? name + ".tvp" : name;
    for (const fs::path& root : roots) {
        // The direct path is tried first, so "set/dots" can name a subfolder. The recursive search
        // compares bare file names, and if several folders hold the same one, the directory order
        // decides.
        if (fs::is_regular_file(root / file, error))
            return (root / file).string();
        for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file() && it->path().filename() == file)
                return it->path().string();
        // A missing or unreadable root must not end the search of the next one.
        error.clear();
    }
    return "";
}

// Uses up the imported image on both outcomes. After true, the canvas and two effect buffers stay
// open until CanvasPixelsThenClose; after false, `width` and `height` are untouched. TAV_IPLInit
// and TAV_IPLExit are left to the caller.
bool ImportedPictureAsCanvas(const std::string& in, int32_t* width, int32_t* height)
{
    const int32_t w = TAV_GetNewRGBAWidth(), h = TAV_GetNewRGBAHeight();
    if (w > 10000 || h > 10000) {
        TAV_DeleteNewRGBA();
        Fail("'%s' is larger than the 10000 x 10000 canvas", in.c_str());
        return false;
    }
    TAV_CreateImage(nullptr, w, h, 64, 0);
    TAV_CreateLayer(1, w, h);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_SetLayer(1);
    TAV_SetInNewRGBA();
    TAV_DeleteNewRGBA();
    TAV_IPLAllocSrcBuffer32(); // filled from the current layer
    TAV_IPLAllocDstBuffer32();
    *width = w, *height = h;
    return true;
}

// Copies layer 1 before anything is freed. Pass the size ImportedPictureAsCanvas returned, since
// it sets both the buffer and the row length.
std::vector<uint8_t> CanvasPixelsThenClose(int32_t width, int32_t height)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    TAV_GetRGBA32Layer(rgba.data(), width * 4, 1);
    TAV_IPLFreeSrcBuffer32();
    TAV_IPLFreeDstBuffer32();
    TAV_DeleteImage();
    return rgba;
}

} // namespace tavtool
