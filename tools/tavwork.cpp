// tavwork: command-line host of the engine. Uses only the public header and the shared library.
//
//   tavwork demo [OUT]                 paint a picture through the engine and save it
//   tavwork convert IN OUT [--dpi N]   read any picture the engine reads, write it by OUT's extension
//   tavwork info FILE                  size, resolution and transparency of a picture
//   tavwork effect NAME IN OUT [...]   run one named effect on a picture
//
// Exit codes: 0 done, 1 the work failed (unreadable file, failed write), 2 bad command line.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effect_names.h"
#include "tavwork.h"

namespace {

constexpr int kOk = 0, kFailed = 1, kUsage = 2;

// ---- Messages and progress -------------------------------------------------------------------------

const char* const kDemoHelp =
    "usage: tavwork demo [OUT]\n"
    "\n"
    "Paints a picture through the engine: a white background and layers in several blend\n"
    "modes, brush strokes along curves (soft round, grit, mix modes), a selection, a filter,\n"
    "an undo and a redo; then streams the page into OUT (default tavwork-demo.png).\n"
    "OUT may end in .png, .bmp or .jpg (24-bit) or .tga or .tif (32-bit).\n";
const char* const kConvertHelp =
    "usage: tavwork convert IN OUT [--dpi N] [--size W,H]\n"
    "\n"
    "Reads IN (BMP, PNG, JPEG, TIFF, GIF, PCX, PSD, TGA, WebP, EMF, WMF) and writes OUT by its\n"
    "extension: .png, .tga and .tif keep transparency; .bmp, .jpg, .gif, .pcx, .psd, .emf and\n"
    ".wmf are written without it. --dpi sets the resolution written (default: IN's own).\n"
    "--size sets the size a metafile is rendered at (default 1024,768).\n";
const char* const kInfoHelp =
    "usage: tavwork info FILE\n"
    "\n"
    "Prints the format, size, resolution (dots per inch) and whether any pixel is transparent.\n";
const char* const kEffectHelp =
    "usage: tavwork effect NAME IN OUT [--slider1..6 V] [--style1 V] [--style2 V] [--flag1..6]\n"
    "                                  [--color R,G,B] [--file F] [--seed N] [--dpi N]\n"
    "\n"
    "Runs the named effect (exact name, e.g. \"Gaussian Blur\"; 'tavwork effect --list' lists them)\n"
    "on IN and writes the result to OUT by its extension, as convert does.\n";

void Usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: tavwork COMMAND [ARGS]\n"
                 "\n"
                 "commands:\n"
                 "  demo [OUT]                 paint a picture through the engine and save it\n"
                 "  convert IN OUT [--dpi N]   convert a picture by OUT's extension\n"
                 "  info FILE                  size, resolution and transparency of a picture\n"
                 "  effect NAME IN OUT [...]   run a named effect on a picture\n"
                 "\n"
                 "'tavwork COMMAND --help' describes a command.\n");
}

// `format` is used as a printf format and must hold exactly one %s, so user text belongs in
// `detail`, never in `format`. The return value lets a command end with "return Fail(...)".
int Fail(const char* format, const char* detail)
{
    std::fprintf(stderr, "tavwork: ");
    std::fprintf(stderr, format, detail);
    std::fprintf(stderr, "\n");
    return kFailed;
}

// The message is printed through %s, so option and file names joined into it may contain percent
// signs.
int Bad(const std::string& message, const char* help)
{
    std::fprintf(stderr, "tavwork: %s\n\n%s", message.c_str(), help);
    return kUsage;
}

// Prints a progress line once the work has taken more than a second.
struct Progress {
    // Only the pointer is kept, so the text must outlive the object; Effect passes a name held in
    // its argument list.
    const char* label;
    // The clock starts when the object is built, so the commands create it after checking their
    // arguments, just before the work.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool shown = false;

    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Once one line has been shown, later calls print at once. The carriage return writes each
    // line over the one before. Integer division cuts the figure, so 6 of 16 gives 37%, and a
    // total of 0 counts as 100%.
    void Update(int done, int total)
    {
        if (!shown && Seconds() < 1.0)
            return;
        shown = true;
        std::fprintf(stderr, "\r%s: %3d%%", label, total > 0 ? done * 100 / total : 100);
        std::fflush(stderr);
    }
    // Prints only if `shown` was set, so a quick run leaves no progress text. The closing line is
    // longer than the percentage line and covers it completely.
    void Finish()
    {
        if (shown)
            std::fprintf(stderr, "\r%s: done in %.1f s\n", label, Seconds());
    }
};

// ---- Files -------------------------------------------------------------------------------------------

// The extension of a path including its dot ("" when it has none).
std::string Extension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.d/file" has no extension, while
    // "a.d/x.tar.gz" gives ".gz".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return path.substr(dot);
}

// Changes only A to Z and ignores the locale, so the bytes of a UTF-8 name pass through untouched.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Only `extension` is lowered, so list entries must be lower case and include the dot: ".PNG" then
// matches ".png".
bool IsOneOf(const std::string& extension, std::initializer_list<const char*> list)
{
    const std::string e = Lower(extension);
    for (const char* item : list)
        if (e == item)
            return true;
    return false;
}

// Together with RgbFormat this decides what convert and effect can write; an extension in neither
// list, such as ".jpeg", is refused. kWritable repeats both lists as text for the messages, so the
// three must change together.
bool RgbaFormat(const std::string& e) { return IsOneOf(e, {".png", ".tga", ".tif"}); }
bool RgbFormat(const std::string& e) { return IsOneOf(e, {".bmp", ".jpg", ".gif", ".pcx", ".psd", ".emf", ".wmf"}); }

const char* const kWritable = ".png .tga .tif (with transparency), .bmp .jpg .gif .pcx .psd .emf .wmf";

// Lets ReadInput tell a file that cannot be opened from one that is no picture; nothing is read
// here.
bool Readable(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

// The format by the file's first bytes, for messages.
std::string FormatName(const std::string& path)
{
    // The furthest signature tested is EMF's, at bytes 40 to 43, so 48 bytes are enough. A file
    // that cannot be opened leaves n at 0 and ends as "unknown".
    unsigned char b[48] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const size_t n = f ? std::fread(b, 1, sizeof b, f) : 0;
    if (f)
        std::fclose(f);
    // The test on n keeps a short file from matching against the zero fill. The explicit length
    // lets a signature contain a zero byte, as the TIFF ones do.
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
    // RIFF is a container that other formats such as WAV use too, so the type at byte 8 has to
    // match as well.
    if (is("RIFF", 4) && is("WEBP", 4, 8))
        return "WebP";
    if (is(" EMF", 4, 40))
        return "EMF";
    // Accepts the signature of a placeable metafile, or a plain header: type 1 or 2 followed by a
    // header size of 9 words.
    if (is("\xd7\xcd\xc6\x9a", 4) || (n >= 4 && (b[0] == 1 || b[0] == 2) && b[1] == 0 && b[2] == 9))
        return "WMF";
    // A single byte is weak evidence, so PCX comes after the longer signatures. TGA has no
    // signature at its start, so a file long enough for its 18-byte header can only be reported as
    // a possibility.
    if (n > 0 && b[0] == 0x0A)
        return "PCX";
    if (n >= 18)
        return "TGA or unknown";
    return "unknown";
}

// Goes by content, so a metafile with a misleading extension is still recognised. A file that
// cannot be opened counts as no metafile.
bool IsMetafile(const std::string& path)
{
    const std::string f = FormatName(path);
    return f == "EMF" || f == "WMF";
}

// Writes an RGBA32 picture by the extension: RGBA formats keep alpha, the others get RGB.
bool WritePicture(const std::vector<uint8_t>& rgba, int32_t w, int32_t h, const std::string& out, int32_t dpi)
{
    // Whatever is not an RGBA format is written as RGB, so callers check RgbFormat beforehand. The
    // engine receives the extension as typed, not lowered.
    const std::string e = Extension(out);
    if (RgbaFormat(e))
        return TAV_WriteToFileRGBA32(rgba.data(), w, h, out.c_str(), e.c_str(), dpi) != 0;
    // The cast comes first so that the product is computed in size_t: 30000 x 30000 x 3 is 2.7
    // billion, more than a 32-bit int holds.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    // Takes the first three bytes of each pixel and skips alpha, so pixel 2 moves from offset 8 to
    // offset 6. Nothing is blended: a transparent pixel shows its stored colour.
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
        std::memcpy(&rgb[3 * i], &rgba[4 * i], 3);
    return TAV_WriteToFileRGB24(rgb.data(), w, h, out.c_str(), e.c_str(), dpi) != 0;
}

// Parses a whole decimal int; false on anything else.
bool ParseInt(const char* text, int32_t* out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // `end` must have reached the terminator, so "12px" fails. The lower bound also refuses
    // -2147483648. `out` is written only on success, so a default in it survives a failed parse.
    if (*end != '\0' || v < -2147483647L || v > 2147483647L)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// "R,G,B" with each 0..255.
bool ParseColour(const char* text, int32_t rgb[3])
{
    if (!text)
        return false;
    std::string s(text);
    // Cuts one part off the front per turn: "10,20,30" gives "10" and leaves "20,30", then gives
    // "20" and leaves "30", which is taken whole. A missing comma fails in the first two turns, an
    // extra one in the last.
    for (int i = 0; i < 3; ++i) {
        const size_t comma = s.find(',');
        const std::string part = i < 2 ? s.substr(0, comma) : s;
        if ((i < 2 && comma == std::string::npos) || (i == 2 && part.find(',') != std::string::npos))
            return false;
        // Values are stored as they are parsed, so after a false result `rgb` may be partly
        // overwritten and must not be used.
        if (!ParseInt(part.c_str(), &rgb[i]) || rgb[i] < 0 || rgb[i] > 255)
            return false;
        if (i < 2)
            s = s.substr(comma + 1);
    }
    return true;
}

// Starts behind the program and command names. The commands call this first, so --help anywhere on
// the line wins over errors in the other arguments.
bool WantsHelp(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

// Reads IN into the imported image; metafiles render at the given size. Prints why on failure.
bool ReadInput(const std::string& in, int32_t metaWidth, int32_t metaHeight)
{
    // On success the engine holds the imported image and the caller has to release it with
    // TAV_DeleteNewRGBA. On failure the message is already printed, so callers just return
    // kFailed.
    if (!Readable(in)) {
        Fail("cannot open '%s'", in.c_str());
        return false;
    }
    const bool meta = IsMetafile(in);
    // A metafile holds drawing commands rather than a fixed grid of pixels, so a canvas of the
    // wanted size is set up around the read. For other formats the two sizes are ignored.
    if (meta)
        TAV_CreateImage(nullptr, metaWidth, metaHeight, 64, 0);
    const bool ok = TAV_ReadFromFile(in.c_str()) == 1;
    // The temporary canvas goes whether or not the read worked. The imported image is separate
    // from it, and the callers go on using it afterwards.
    if (meta)
        TAV_DeleteImage();
    if (!ok)
        Fail("'%s' is not a picture tavwork can read (damaged, too large, or an unknown format)", in.c_str());
    return ok;
}

// Copies the imported image out at four bytes per pixel. Call it between a successful ReadInput
// and TAV_DeleteNewRGBA, because both the size and the pixels come from the engine's imported
// image.
std::vector<uint8_t> ImportedPixels()
{
    std::vector<uint8_t> rgba(static_cast<size_t>(TAV_GetNewRGBAWidth()) * TAV_GetNewRGBAHeight() * 4);
    TAV_GetNewRGBA32(rgba.data());
    return rgba;
}

// ---- convert / info ----------------------------------------------------------------------------------

int Convert(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kConvertHelp, stdout);
        return kOk;
    }
    std::vector<std::string> files;
    // A dpi of -1 means the option was not given; --dpi accepts only 1 to 100000, so the two
    // cannot be confused.
    int32_t dpi = -1, size[3] = {1024, 768, 0};
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dpi") {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], &dpi) || dpi < 1 || dpi > 100000)
                return Bad("--dpi needs a whole number from 1 to 100000", kConvertHelp);
            ++i;
        } else if (a == "--size") {
            std::string s = i + 1 < argc ? argv[i + 1] : "";
            // "800,600" becomes 800 and 600. With no value after --size the string is empty and
            // the missing comma reports it; "1,2,3" fails because "2,3" is not a whole number.
            const size_t comma = s.find(',');
            if (comma == std::string::npos || !ParseInt(s.substr(0, comma).c_str(), &size[0]) ||
                !ParseInt(s.substr(comma + 1).c_str(), &size[1]) || size[0] < 1 || size[1] < 1 || size[0] > 10000 ||
                size[1] > 10000)
                return Bad("--size needs W,H from 1 to 10000", kConvertHelp);
            ++i;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not come here; it is taken as a file name.
            return Bad("unknown option '" + a + "'", kConvertHelp);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2)
        return Bad("convert needs IN and OUT", kConvertHelp);
    // The output type is checked before IN is read, so a mistyped extension costs no decoding and
    // counts as a bad command line.
    const std::string e = Extension(files[1]);
    if (!RgbaFormat(e) && !RgbFormat(e))
        return Bad("cannot write '" + e + "' files; OUT may end in " + kWritable, kConvertHelp);
    Progress progress{"converting"};
    if (!ReadInput(files[0], size[0], size[1]))
        return kFailed;
    progress.Update(1, 2);
    if (dpi < 0)
        dpi = TAV_GetDPIFromFile(files[0].c_str());
    // The size is kept in locals because the closing message needs it after the imported image has
    // been released.
    const int32_t w = TAV_GetNewRGBAWidth(), h = TAV_GetNewRGBAHeight();
    const bool ok = WritePicture(ImportedPixels(), w, h, files[1], dpi);
    // Released before `ok` is looked at, so a failed write frees the image too.
    TAV_DeleteNewRGBA();
    progress.Update(2, 2);
    progress.Finish();
    if (!ok)
        return Fail("could not write '%s'", files[1].c_str());
    std::printf("%s -> %s: %d x %d, %d dpi\n", files[0].c_str(), files[1].c_str(), w, h, dpi);
    return kOk;
}

int Info(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kInfoHelp, stdout);
        return kOk;
    }
    if (argc != 3)
        return Bad("info needs exactly one FILE", kInfoHelp);
    const std::string path = argv[2];
    if (!ReadInput(path, 1024, 768))
        return kFailed;
    // Size and transparency are asked of the imported image, so this has to run before
    // TAV_DeleteNewRGBA. Format and resolution are read from the file again.
    std::printf("%s: %s, %d x %d pixels, %d dpi, %s\n", path.c_str(), FormatName(path).c_str(), TAV_GetNewRGBAWidth(),
                TAV_GetNewRGBAHeight(), TAV_GetDPIFromFile(path.c_str()),
                TAV_IsNewRGBA32Transparent() ? "has transparency" : "opaque");
    TAV_DeleteNewRGBA();
    return kOk;
}

// ---- effect --------------------------------------------------------------------------------------------

bool KnownEffect(const std::string& name)
{
    // The whole name must match, including case, so "gaussian blur" does not find "Gaussian Blur".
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
    if (argc == 3 && std::strcmp(argv[2], "--list") == 0) {
        for (const char* e : tavtool::kEffectNames)
            std::printf("%s\n", e);
        return kOk;
    }
    std::vector<std::string> positional;
    // What the command line leaves out reaches the engine as 0, except the seed, which starts at
    // 1. A negative dpi is replaced by IN's own resolution further down.
    int32_t sliders[6] = {}, flags[6] = {}, style[2] = {}, colour[3] = {0, 0, 0}, seed = 1, dpi = -1;
    std::string file;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Reads the following argument and moves i past it, so a negative value such as "-5" is
        // not mistaken for an option. On failure the message is already printed and the caller
        // only returns kUsage.
        auto number = [&](int32_t* out, const char* what) {
            if (!ParseInt(value, out)) {
                Bad(std::string(what) + " needs a whole number", kEffectHelp);
                return false;
            }
            ++i;
            return true;
        };
        // Prefix and exact length together allow one digit: "--slider3" has it at index 8 and
        // fills sliders[2], while "--slider12" ends as an unknown option.
        if (a.rfind("--slider", 0) == 0 && a.size() == 9 && a[8] >= '1' && a[8] <= '6') {
            if (!number(&sliders[a[8] - '1'], a.c_str()))
                return kUsage;
        } else if (a.rfind("--style", 0) == 0 && a.size() == 8 && (a[7] == '1' || a[7] == '2')) {
            if (!number(&style[a[7] - '1'], a.c_str()))
                return kUsage;
        } else if (a.rfind("--flag", 0) == 0 && a.size() == 7 && a[6] >= '1' && a[6] <= '6') {
            // A flag takes no value; its presence alone sets it, so i does not move.
            flags[a[6] - '1'] = 1;
        } else if (a == "--color" || a == "--colour") {
            if (!ParseColour(value, colour))
                return Bad(a + " needs R,G,B with each 0 to 255", kEffectHelp);
            ++i;
        } else if (a == "--file") {
            if (!value)
                return Bad("--file needs a file name", kEffectHelp);
            file = value;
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
    // A name with spaces has to arrive as one quoted argument, otherwise its words are counted as
    // extra positionals.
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
    const int32_t w = TAV_GetNewRGBAWidth(), h = TAV_GetNewRGBAHeight();
    // Tested before the canvas exists, so the imported image is the one thing to release on this
    // way out.
    if (w > 10000 || h > 10000) {
        TAV_DeleteNewRGBA();
        return Fail("'%s' is larger than the 10000 x 10000 canvas", positional[1].c_str());
    }
    // The order matters: the layer needs a canvas, it must be current before TAV_SetInNewRGBA puts
    // the picture into it, and the imported image can go only after that. The effect's source
    // buffer takes its pixels from the current layer, so it is allocated last, along with the
    // destination buffer.
    TAV_IPLInit(0);
    TAV_CreateImage(nullptr, w, h, 64, 0);
    TAV_CreateLayer(1, w, h);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_SetLayer(1);
    TAV_SetInNewRGBA();
    TAV_DeleteNewRGBA();
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    Progress progress{name.c_str()};
    // The arguments are positional: effect name, seed, six sliders, two styles, six flags, three
    // colour parts and the file, which is null when --file was not given.
    const int32_t ran = TAV_IPLImageProcess(0, name.c_str(), seed, sliders[0], sliders[1], sliders[2], sliders[3],
                                            sliders[4], sliders[5], style[0], style[1], flags[0], flags[1], flags[2],
                                            flags[3], flags[4], flags[5], colour[0], colour[1], colour[2],
                                            file.empty() ? nullptr : file.c_str());
    // The effect is one blocking call with no chance to call Update, so `shown` is set by hand to
    // make Finish report runs of a second or more.
    progress.shown = progress.Seconds() >= 1.0;
    progress.Finish();
    // The result is copied out of layer 1 before the canvas is deleted, with w * 4 bytes per row.
    // `ran` is tested only after the teardown, so a failed effect releases the buffers and the
    // canvas as well.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    TAV_GetRGBA32Layer(rgba.data(), w * 4, 1);
    TAV_IPLFreeSrcBuffer32();
    TAV_IPLFreeDstBuffer32();
    TAV_DeleteImage();
    TAV_IPLExit();
    if (!ran)
        return Fail("the effect could not run (%s)", TAV_GetLastError());
    if (!WritePicture(rgba, w, h, positional[2], dpi))
        return Fail("could not write '%s'", positional[2].c_str());
    std::printf("%s: %s -> %s, %d x %d\n", name.c_str(), positional[1].c_str(), positional[2].c_str(), w, h);
    return kOk;
}

// ---- demo ----------------------------------------------------------------------------------------------

constexpr int32_t kDemoWidth = 1024, kDemoHeight = 768;
constexpr double kPi = 3.14159265358979323846;

// Dabs along a curve point(t), t from 0 to 1, about `spacing` pixels apart; colour(t) gives 8-bit RGB.
template <class Point, class Colour>
int Stroke(Point&& point, Colour&& colour, double spacing)
{
    double x = 0, y = 0;
    point(0.0, &x, &y);
    int dabs = 0;
    // Starting at a full spacing makes the first step, which covers no distance, place a dab at
    // the very start of the curve.
    double travelled = spacing;
    // Walks the curve in 4000 short chords and adds up their lengths, so dabs are spaced by
    // distance and not by t. At most one dab falls on each step, so a curve whose chords are
    // longer than `spacing` gets wider gaps.
    for (int step = 0; step <= 4000; ++step) {
        const double t = step / 4000.0;
        double nx = 0, ny = 0;
        point(t, &nx, &ny);
        travelled += std::hypot(nx - x, ny - y);
        x = nx, y = ny;
        if (travelled < spacing)
            continue;
        // The distance beyond `spacing` is dropped, not carried over, so gaps are equal to or
        // slightly larger than asked, by less than one chord.
        travelled = 0;
        int32_t r = 0, g = 0, b = 0;
        colour(t, &r, &g, &b);
        // Positions are cut to whole pixels, and the 8-bit colours move into the upper byte of 16
        // bits: 200 becomes 51200.
        TAV_DrawDabGrit(static_cast<int32_t>(x), static_cast<int32_t>(y), r << 8, g << 8, b << 8);
        TAV_DecDrawingLength();
        ++dabs;
    }
    return dabs;
}

// Tool settings: a round brush of the given size and softness, optionally with grit.
void Brush(int32_t size, int32_t softness, int32_t gritCell, int32_t density, int32_t opacity)
{
    // These settings live in the engine and stay until the next call, so each group of strokes
    // calls Brush before it paints. The mix mode is set separately.
    TAV_SetSize(size);
    TAV_SetDensity(density);
    TAV_SetAlpha(opacity);
    TAV_SetTool(1.0f, gritCell, 150, 180, softness, 0, 40, 0, 0, 0, 0, 0, 0, "", "", 0);
}

int Demo(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kDemoHelp, stdout);
        return kOk;
    }
    if (argc > 3)
        return Bad("demo takes at most one OUT", kDemoHelp);
    const std::string out = argc > 2 ? argv[2] : "tavwork-demo.png";
    const std::string e = Extension(out);
    // This list is shorter than convert's because the page is saved through the engine's page
    // export and not through WritePicture. The two flags also choose which export call is used at
    // the end.
    const bool rgb24 = IsOneOf(e, {".png", ".bmp", ".jpg"});
    const bool rgb32 = IsOneOf(e, {".tga", ".tif"});
    if (!rgb24 && !rgb32)
        return Bad("the demo page can be saved as .png, .bmp, .jpg, .tga or .tif, not '" + e + "'", kDemoHelp);

    const int32_t w = kDemoWidth, h = kDemoHeight;
    // Progress is counted out of 16: the strokes report 1 to 5, 6 to 9 and 11 to 14, the filter
    // reports 10, and the end reports 16.
    Progress progress{"painting"};
    int totalDabs = 0;
    TAV_IPLInit(0);
    TAV_CreateImage(nullptr, w, h, 256, 0);
    TAV_SetUndoLevels(20);
    TAV_SetUndoMB(256);
    // A fixed seed gives the engine's random numbers the same start on each run.
    TAV_SetRandomSeed(20261222);
    std::printf("canvas %d x %d\n", w, h);

    // Layer 1: white background.
    TAV_CreateLayer(1, w, h);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_SetLayer(1);
    TAV_Clear(255, 255, 255, 255);
    std::printf("layer 1: white background (Normal)\n");

    // Layer 2 (Normal): soft round strokes along sine waves, painted into the paint layer and merged.
    TAV_CreateLayer(2, w, h);
    TAV_SetLayerOptions(2, 1, 0, 100, "Normal");
    TAV_SetLayer(2);
    Brush(48, 255, 0, 256, 70);
    // The strokes collect in a paint layer, which is merged into layer 2 and then deleted. The
    // undo step is saved after the merge, so all five strokes form one step.
    TAV_CreatePaintLayer(100, "Normal");
    // The waves run from x = 60 to 964, with centre lines at y = 120 to 600 and 1.5 to 2.7
    // periods. Red rises from 40 to 240 along each stroke while blue falls from 220 to 40.
    for (int k = 0; k < 5; ++k) {
        totalDabs += Stroke(
            [&](double t, double* x, double* y) {
                *x = 60 + t * (w - 120);
                *y = 120 + k * 120 + 50 * std::sin(t * 2 * kPi * (1.5 + 0.3 * k));
            },
            [&](double t, int32_t* r, int32_t* g, int32_t* b) {
                *r = static_cast<int32_t>(40 + 200 * t), *g = 60 + 35 * k, *b = static_cast<int32_t>(220 - 180 * t);
            },
            6);
        progress.Update(k + 1, 16);
    }
    TAV_MergePaintLayer(2);
    TAV_DeletePaintLayer();
    TAV_SaveUndoBuffer(1, 0);
    std::printf("layer 2: 5 soft round strokes along sine waves through the paint layer (Normal)\n");

    // Layer 3 (Multiply, 85%): grit strokes along circles, drawn straight into the layer.
    TAV_CreateLayer(3, w, h);
    TAV_SetLayerOptions(3, 1, 0, 85, "Multiply");
    TAV_SetLayer(3);
    Brush(40, 128, 3, 200, 90);
    // The radii grow from 90 to 165, and the height is scaled by 0.8, so the last ellipse spans x
    // = 655 to 985 and y = 248 to 512, inside the page.
    for (int k = 0; k < 4; ++k) {
        const double cx = 220 + k * 200, cy = 380, radius = 90 + 25 * k;
        totalDabs += Stroke(
            [&](double t, double* x, double* y) {
                *x = cx + radius * std::cos(2 * kPi * t), *y = cy + radius * 0.8 * std::sin(2 * kPi * t);
            },
            [&](double, int32_t* r, int32_t* g, int32_t* b) { *r = 230 - 40 * k, *g = 120 + 30 * k, *b = 40; },
            5);
        progress.Update(6 + k, 16);
    }
    TAV_SaveUndoBuffer(1, 0);
    std::printf("layer 3: 4 grit strokes along ellipses (Multiply, 85%%)\n");

    // One filter on layer 3.
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    // Hue shift trunc(A1 x 3.6 - 180) with A1 = slider x 0.1: 833 turns hues by 119 degrees;
    // 500 keeps saturation and lightness.
    const int32_t filtered = TAV_IPLImageProcess(0, "Adjust HSL", 1, 833, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, nullptr);
    TAV_IPLFreeSrcBuffer32();
    TAV_IPLFreeDstBuffer32();
    TAV_SaveUndoBuffer(1, 0);
    std::printf("layer 3: filter \"Adjust HSL\" (hue turned by 119 degrees) %s\n", filtered ? "applied" : "not applied");
    progress.Update(10, 16);

    // Layer 4 (Screen): a selection, then strokes in two mix modes that only land inside it.
    TAV_CreateLayer(4, w, h);
    TAV_SetLayerOptions(4, 1, 0, 100, "Screen");
    TAV_SetLayer(4);
    // One 16-bit value per pixel, row by row: 65535 selects and 0 protects.
    std::vector<uint16_t> mask(static_cast<size_t>(w) * h, 0);
    // Centre (512, 384) and half axes 327.68 and 230.4, which is why the message reports 655 x
    // 460.
    const double ex = w * 0.5, ey = h * 0.5, ea = w * 0.32, eb = h * 0.3;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double dx = (x - ex) / ea, dy = (y - ey) / eb;
            if (dx * dx + dy * dy <= 1.0)
                mask[static_cast<size_t>(y) * w + x] = 65535;
        }
    TAV_SetMaskData16(mask.data());
    TAV_EnableMask(1);
    std::printf("selection: an ellipse of %d x %d in the middle\n", static_cast<int>(2 * ea), static_cast<int>(2 * eb));
    Brush(36, 200, 0, 256, 80);
    const int32_t mixModes[2] = {32 + 0, 32 + 15}; // Normal mix, Add mix
    // Even strokes use Normal mix and odd ones Add. They swing to 1.2 times the ellipse's half
    // width and run from y = 80 to 688, so parts fall outside the selection; those dabs are still
    // counted in totalDabs.
    for (int k = 0; k < 4; ++k) {
        TAV_SetMixMode(mixModes[k % 2], 160);
        totalDabs += Stroke(
            [&](double t, double* x, double* y) {
                *x = ex + ea * 1.2 * std::sin(2 * kPi * t * (k + 1)), *y = 80 + t * (h - 160);
            },
            [&](double t, int32_t* r, int32_t* g, int32_t* b) {
                *r = 30, *g = static_cast<int32_t>(80 + 120 * t), *b = 90 + 40 * k;
            },
            5);
        progress.Update(11 + k, 16);
    }
    // Without this the dark stroke on layer 2 below would also be held inside the ellipse.
    TAV_EnableMask(0);
    TAV_SaveUndoBuffer(1, 1);
    std::printf("layer 4: 4 strokes in Normal and Add mix modes inside the selection (Screen)\n");

    // Undo and redo: one more stroke on layer 2, taken back, and put back again.
    TAV_SetLayer(2);
    Brush(20, 64, 0, 256, 100);
    // The last stroke on layer 4 left the mix mode at 32 + 15 with 160, so Normal mix is set again
    // for the dark stroke.
    TAV_SetMixMode(32, 255);
    totalDabs += Stroke(
        [&](double t, double* x, double* y) { *x = 80 + t * (w - 160), *y = h - 60 - 30 * std::sin(kPi * t); },
        [&](double, int32_t* r, int32_t* g, int32_t* b) { *r = 20, *g = 20, *b = 20; }, 4);
    TAV_SaveUndoBuffer(1, 0);
    // The count is taken before the undo, and the redo check must stand between TAV_Undo and
    // TAV_Redo, while there is a step to put back. After the redo the stroke is part of the saved
    // page.
    const int32_t undoBefore = TAV_GetUndoCount();
    TAV_Undo();
    const int32_t canRedo = TAV_CanRedo();
    TAV_Redo();
    std::printf("undo/redo: a dark stroke on layer 2 recorded (%d steps), undone (redo possible: %s), redone (%d steps)\n",
                undoBefore, canRedo ? "yes" : "no", TAV_GetUndoCount());
    progress.Update(16, 16);
    progress.Finish();
    std::printf("%d dabs painted on %d layers\n", totalDabs, TAV_GetLayerCount());

    if (rgb24)
        TAV_SavePageToFileRGB24(out.c_str(), e.c_str(), 96);
    else
        TAV_SavePageToFileRGB32(out.c_str(), e.c_str(), 96);
    TAV_DeleteImage();
    TAV_IPLExit();

    // The page export reports nothing; read the file back to know it is there and whole.
    if (TAV_ReadFromFile(out.c_str()) != 1 || TAV_GetNewRGBAWidth() != w || TAV_GetNewRGBAHeight() != h) {
        TAV_DeleteNewRGBA();
        return Fail("the page could not be written to '%s'", out.c_str());
    }
    TAV_DeleteNewRGBA();
    std::printf("saved the page (streamed row by row) to %s: %d x %d, 96 dpi\n", out.c_str(), w, h);
    return kOk;
}

} // namespace

// Declared outside the unnamed namespace because its definition is in another file; inside, it
// would name a different, internal function and fail to link.
int LuaCommand(int argc, char** argv); // lua_command.cpp

// Hands the full argv to the command, whose own arguments therefore start at index 2, and returns
// its result as the exit code.
int main(int argc, char** argv)
{
    if (argc < 2) {
        Usage(stderr);
        return kUsage;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        // Help for an unknown topic falls through to the general usage and still returns 0, since
        // help was asked for. The same text goes to stderr with code 2 when the command is missing
        // or unknown.
        if (argc > 2) {
            const std::string what = argv[2];
            const char* help = what == "demo"      ? kDemoHelp
                               : what == "convert" ? kConvertHelp
                               : what == "info"    ? kInfoHelp
                               : what == "effect"  ? kEffectHelp
                                                   : nullptr;
            if (help) {
                std::fputs(help, stdout);
                return kOk;
            }
        }
        Usage(stdout);
        return kOk;
    }
    if (command == "demo")
        return Demo(argc, argv);
    if (command == "convert")
        return Convert(argc, argv);
    if (command == "info")
        return Info(argc, argv);
    if (command == "effect")
        return Effect(argc, argv);
    if (command == "lua")
        return LuaCommand(argc, argv);
    std::fprintf(stderr, "tavwork: unknown command '%s'\n\n", command.c_str());
    Usage(stderr);
    return kUsage;
}
