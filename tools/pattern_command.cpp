// tavwork pattern: renders a procedural pattern script to a picture file, or a labelled contact sheet
// of every script under a folder.
#include "tavwork.h"
#include "tool_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tavtool {
namespace {

namespace fs = std::filesystem;

// Renders pattern scripts, either one script to one picture or a whole folder to a labelled
// contact sheet. Pattern parses the command line and hands over to RenderOne or Sheet. RenderOne
// renders straight into a buffer and writes it. Sheet gets its rows from ScriptsByFolder, renders
// each script into a shared cell buffer, blends it into the sheet and notes where its name
// belongs. The names are drawn afterwards, on an engine canvas that holds the finished sheet, and
// the result is copied back before writing.
const char* const kPatternHelp =
    "usage: tavwork pattern SCRIPT OUT [--size W,H]\n"
    "       tavwork pattern --sheet DIR OUT [--cell N]\n"
    "\n"
    "Renders the pattern script SCRIPT (docs/pattern-scripts.md) at its own size, or at W x H, and\n"
    "writes it to OUT by its extension (.png, .tga and .tif keep transparency).\n"
    "With --sheet, renders every *.tvp script under DIR (each subfolder one row, cells of N x N pixels,\n"
    "default 160) with its name below it, into the contact sheet OUT.\n";

// Splits "640,480" at the first comma and requires both halves to be above 0. *w may already have
// changed when this returns false, so callers must not use the outputs then.
bool ParseSize(const char* text, int32_t* w, int32_t* h)
{
    if (!text)
        return false;
    const std::string s(text);
    const size_t comma = s.find(',');
    if (comma == std::string::npos)
        return false;
    return ParseInt(s.substr(0, comma).c_str(), w) && ParseInt(s.substr(comma + 1).c_str(), h) && *w > 0 &&
           *h > 0;
}

int RenderOne(const std::string& script, const std::string& out, int32_t w, int32_t h)
{
    // A width of 0 means no --size was given, which works because ParseSize refuses 0. Only then
    // is the script asked for its own size.
    if (w == 0 && !TAV_ReadPatternScriptSize(script.c_str(), &w, &h))
        return Fail("%s", TAV_GetLastError());
    // Multiplied in 64 bits because 50000 x 50000 is 2,500,000,000, more than an int32_t holds.
    // The check precedes the allocation, which at the limit is 400 million bytes.
    if (int64_t{w} * h > 100'000'000)
        return Fail("%s is more than the 100 million pixels a picture may have", (std::to_string(w) + " x " + std::to_string(h)).c_str());
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    Progress progress{"rendering"};
    if (!TAV_RenderPatternScriptRGBA32(script.c_str(), rgba.data(), w, h))
        return Fail("%s", TAV_GetLastError());
    progress.shown = progress.Seconds() >= 1.0;
    progress.Finish();
    if (!WritePicture(rgba, w, h, out, 96))
        return Fail("could not write '%s'", out.c_str());
    std::printf("%s -> %s, %d x %d\n", script.c_str(), out.c_str(), w, h);
    return kOk;
}

// Every script under dir, grouped by the folder it is in (folders and files in name order).
std::vector<std::vector<fs::path>> ScriptsByFolder(const fs::path& dir)
{
    std::vector<fs::path> all;
    std::error_code error;
    // With an error_code, a missing or unreadable folder ends the walk instead of throwing.
    // Scripts found up to then are kept; if there are none, Sheet reports it.
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && Lower(it->path().extension().string()) == ".tvp")
            all.push_back(it->path());
    // Directory iteration has no defined order, so sorting is what makes the sheet come out the
    // same each time.
    std::sort(all.begin(), all.end());
    std::vector<std::vector<fs::path>> rows;
    for (const fs::path& p : all) {
        // A new row starts when the folder differs from that of the previous path. Each row gets a
        // path as soon as it is made, so front() is valid here.
        if (rows.empty() || rows.back().front().parent_path() != p.parent_path())
            rows.emplace_back();
        rows.back().push_back(p);
    }
    return rows;
}

int Sheet(const std::string& dir, const std::string& out, int32_t cell)
{
    const std::vector<std::vector<fs::path>> rows = ScriptsByFolder(dir);
    if (rows.empty())
        return Fail("no *.tvp scripts under '%s'", dir.c_str());
    // The longest row sets the sheet's width; shorter rows leave white space at their right.
    size_t columns = 0;
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    constexpr int32_t kGap = 12, kLabel = 26, kHeading = 24;
    // With a cell of 160 the pitch is 172 across and 24 + 160 + 26 = 210 down, so 3 rows of up to
    // 5 scripts make a sheet of 872 x 642.
    const int32_t pitchX = cell + kGap, pitchY = kHeading + cell + kLabel;
    const int32_t w = kGap + static_cast<int32_t>(columns) * pitchX;
    const int32_t h = kGap + static_cast<int32_t>(rows.size()) * pitchY;
    if (w > 10000 || h > 10000)
        return Fail("the sheet would be larger than the 10000 x 10000 canvas (%s)", "use a smaller --cell");
    // Filled with 255, which is opaque white. The blending below writes just the three colour
    // bytes, so the alpha set here stays at 255.
    std::vector<uint8_t> sheet(static_cast<size_t>(w) * h * 4, 255);
    // One buffer serves the scripts in turn; each rendering is blended into the sheet before the
    // next begins.
    std::vector<uint8_t> picture(static_cast<size_t>(cell) * cell * 4);
    struct Label {
        int32_t x, y;
        std::string text;
    };
    // Positions are collected during rendering because text can be drawn only once the whole sheet
    // is on the canvas.
    std::vector<Label> labels;
    int failed = 0, done = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const int32_t top = kGap + static_cast<int32_t>(r) * pitchY;
        // The folder's name goes at the top of the row, in the strip of kHeading pixels above the
        // cells.
        labels.push_back({kGap, top, rows[r].front().parent_path().filename().string()});
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const fs::path& script = rows[r][c];
            const int32_t x0 = kGap + static_cast<int32_t>(c) * pitchX, y0 = top + kHeading;
            if (!TAV_RenderPatternScriptRGBA32(script.string().c_str(), picture.data(), cell, cell)) {
                std::fprintf(stderr, "tavwork: %s\n", TAV_GetLastError());
                // A script that fails leaves a white cell without a name. The rest of the sheet is
                // still made, but the command then ends with kFailed.
                ++failed;
                continue;
            }
            // Transparent parts show over a light checkerboard.
            for (int32_t y = 0; y < cell; ++y)
                for (int32_t x = 0; x < cell; ++x) {
                    const uint8_t* p = &picture[(static_cast<size_t>(y) * cell + x) * 4];
                    uint8_t* q = &sheet[(static_cast<size_t>(y0 + y) * w + x0 + x) * 4];
                    // Squares of 8 pixels, alternating between light grey and white.
                    const int32_t board = ((x / 8 + y / 8) & 1) ? 204 : 255;
                    // Weights the picture by its alpha and the board by the rest; adding 127
                    // rounds to nearest. Colour 100 with alpha 128 over 204 gives (12800 + 25908 +
                    // 127) / 255 = 152, where plain division would give 151.
                    for (int k = 0; k < 3; ++k)
                        q[k] = static_cast<uint8_t>((p[k] * p[3] + board * (255 - p[3]) + 127) / 255);
                }
            // 2 pixels below the cell, inside the kLabel strip that the row height allows for.
            labels.push_back({x0, y0 + cell + 2, script.stem().string()});
            ++done;
        }
    }
    // The labels are drawn by the engine's text operation on a canvas holding the sheet.
    TAV_IPLInit(0);
    TAV_CreateImage(nullptr, w, h, 64, 0);
    TAV_CreateLayer(1, w, h);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_SetLayer(1);
    // Rows are w * 4 bytes apart, with no padding, here and when the pixels are read back.
    TAV_LoadRGBA32(sheet.data(), w * 4, 0);
    TAV_IPLAllocSrcBuffer32();
    for (const Label& label : labels)
        TAV_IPLText(30, 30, 30, label.x, label.y, 0, 0, 0, 0, label.text.c_str(), 0);
    // Brings the sheet back with its labels. It must happen before TAV_DeleteImage, since
    // WritePicture works from this vector.
    TAV_GetRGBA32Layer(sheet.data(), w * 4, 1);
    TAV_IPLFreeSrcBuffer32();
    TAV_DeleteImage();
    TAV_IPLExit();
    if (!WritePicture(sheet, w, h, out, 96))
        return Fail("could not write '%s'", out.c_str());
    std::printf("contact sheet of %d scripts (%zu rows) -> %s, %d x %d\n", done, rows.size(), out.c_str(), w, h);
    return failed ? kFailed : kOk;
}

int Pattern(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kPatternHelp, stdout);
        return kOk;
    }
    std::vector<std::string> positional;
    // Zeros tell RenderOne to use the script's own size.
    int32_t w = 0, h = 0, cell = 160;
    bool sheet = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--size") {
            if (!ParseSize(value, &w, &h))
                return Bad("--size needs W,H with two positive whole numbers", kPatternHelp);
            ++i;
        } else if (a == "--cell") {
            // The lower limit keeps cells usable and above zero; the upper one bounds the buffer
            // that Sheet allocates per cell.
            if (!ParseInt(value, &cell) || cell < 16 || cell > 1024)
                return Bad("--cell needs a whole number from 16 to 1024", kPatternHelp);
            ++i;
        } else if (a == "--sheet") {
            // Takes no value of its own: DIR is simply the first positional argument, so the
            // option may also stand after DIR and OUT.
            sheet = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return Bad("unknown option '" + a + "'", kPatternHelp);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2)
        return Bad(sheet ? "pattern --sheet needs DIR and OUT" : "pattern needs SCRIPT and OUT", kPatternHelp);
    const std::string e = Extension(positional[1]);
    if (!RgbaFormat(e) && !RgbFormat(e))
        return Bad("cannot write '" + e + "' files; OUT may end in " + kWritable, kPatternHelp);
    if (sheet)
        return Sheet(positional[0], positional[1], cell);
    // Checked for a single script only; a folder is tested by Sheet's own search.
    if (!Readable(positional[0]))
        return Fail("cannot open '%s'", positional[0].c_str());
    return RenderOne(positional[0], positional[1], w, h);
}

const bool registered = RegisterCommand(
    {"pattern", "pattern SCRIPT OUT [...]   render a procedural pattern script (or a contact sheet)",
     kPatternHelp, Pattern, 5});

} // namespace
} // namespace tavtool
