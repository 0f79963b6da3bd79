// The "tavpattern 1" text format: lines of a keyword and its values. The whole grammar and every
// parameter are described in docs/pattern-scripts.md; this file refuses anything else with the line
// and the reason, so a mistyped name never silently does something different.
#include "codecs/image_files.h"
#include "patterns/pattern_script.h"
#include "platform/platform.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace tav::patterns {

namespace {

// Bounds the fixed array in Words, so splitting a line needs no allocation. SplitWords refuses a
// longer line instead of cutting it, because a dropped word could change what the line means.
constexpr int32_t kMaxTokens = 40;

// Bit of each generator in the masks of the parameter table.
constexpr uint32_t Bit(Generator g) noexcept
{
    // The enum value is the shift count, so it has to stay below 32 for the generator to fit in
    // these masks.
    return 1u << static_cast<uint32_t>(g);
}
constexpr uint32_t kNoise = Bit(Generator::Value) | Bit(Generator::Gradient) | Bit(Generator::Cellular);

struct GeneratorName {
    const char* name;
    Generator kind;
};
// This table is used in two ways. FindGenerator searches it by name, while the messages in
// SourceParam and LayerLine index it with the enum value. The row order therefore has to follow
// the order of Generator, or a refusal would name the wrong generator.
constexpr GeneratorName kGenerators[] = {
    {"value", Generator::Value},     {"gradient", Generator::Gradient}, {"cellular", Generator::Cellular},
    {"linear", Generator::Linear},   {"radial", Generator::Radial},     {"angular", Generator::Angular},
    {"checker", Generator::Checker}, {"stripes", Generator::Stripes},   {"bricks", Generator::Bricks},
    {"dots", Generator::Dots},       {"waves", Generator::Waves},       {"rings", Generator::Rings},
    {"marble", Generator::Marble},   {"plasma", Generator::Plasma},     {"constant", Generator::Constant},
    {"image", Generator::Image},
};

// Numeric parameters: name, the generators that take it, the accepted range, and the field.
struct NumberParam {
    const char* name;
    // A set of Bit() values. SourceParam tests it against the bit of the source it is filling, so
    // a known name on the wrong generator is refused rather than stored in a field of no use
    // there.
    uint32_t generators;
    // Both ends are accepted. For a whole-number row they are converted to int64_t before the
    // check, so they should be integers that a float holds exactly.
    float low, high;
    // A row sets one of these two member pointers and leaves the other null. SourceParam tests
    // this one first and takes a null here to mean that the value goes through Whole into the
    // int32_t field.
    float Source::*real;
    int32_t Source::*whole;
};
constexpr uint32_t kScaled = kNoise | Bit(Generator::Checker) | Bit(Generator::Stripes) | Bit(Generator::Dots) |
                             Bit(Generator::Waves) | Bit(Generator::Rings) | Bit(Generator::Marble) |
                             Bit(Generator::Plasma) | Bit(Generator::Image);
constexpr uint32_t kOctaved = kNoise | Bit(Generator::Marble) | Bit(Generator::Rings) | Bit(Generator::Plasma);
constexpr uint32_t kCentred = Bit(Generator::Radial) | Bit(Generator::Angular) | Bit(Generator::Rings);
constexpr uint32_t kAngled = Bit(Generator::Linear) | Bit(Generator::Angular) | Bit(Generator::Stripes) |
                             Bit(Generator::Waves) | Bit(Generator::Marble);
// The position of a row is also its bit in layerGiven, which is how a repeated parameter is
// noticed. Rows may be added or moved freely as long as their number stays below kGivenMode. A
// name may stand here once only, since the search stops at the first match.
constexpr NumberParam kNumbers[] = {
    {"scale", kScaled, 0.01f, 65536.0f, &Source::scale, nullptr},
    {"octaves", kOctaved, 1, kMaxOctaves, nullptr, &Source::octaves},
    {"gain", kOctaved, 0.0f, 1.0f, &Source::gain, nullptr},
    {"lacunarity", kOctaved, 1.0f, 4.0f, &Source::lacunarity, nullptr},
    {"jitter", Bit(Generator::Cellular) | Bit(Generator::Dots), 0.0f, 1.0f, &Source::jitter, nullptr},
    {"angle", kAngled, -3600.0f, 3600.0f, &Source::angle, nullptr},
    {"radius", Bit(Generator::Radial) | Bit(Generator::Dots), 0.001f, 10.0f, &Source::radius, nullptr},
    {"repeat", Bit(Generator::Linear) | Bit(Generator::Radial) | Bit(Generator::Angular), 1.0f, 1024.0f,
     &Source::repeat, nullptr},
    {"width", Bit(Generator::Stripes), 0.0f, 1.0f, &Source::width, nullptr},
    {"softness", Bit(Generator::Stripes) | Bit(Generator::Dots), 0.0f, 1.0f, &Source::softness, nullptr},
    {"columns", Bit(Generator::Bricks), 1, 1024, nullptr, &Source::columns},
    {"rows", Bit(Generator::Bricks), 1, 1024, nullptr, &Source::rows},
    {"mortar", Bit(Generator::Bricks), 0.0f, 0.9f, &Source::mortar, nullptr},
    {"bevel", Bit(Generator::Bricks), 0.0f, 1.0f, &Source::bevel, nullptr},
    {"offset", Bit(Generator::Bricks), 0.0f, 1.0f, &Source::offset, nullptr},
    {"vary", Bit(Generator::Bricks) | Bit(Generator::Dots), 0.0f, 1.0f, &Source::vary, nullptr},
    {"count", Bit(Generator::Waves), 1, 16, nullptr, &Source::count},
    {"spread", Bit(Generator::Waves), 0.0f, 1.0f, &Source::spread, nullptr},
    {"turbulence", Bit(Generator::Rings) | Bit(Generator::Marble), 0.0f, 16.0f, &Source::turbulence, nullptr},
    {"noisescale", Bit(Generator::Rings) | Bit(Generator::Marble), 0.01f, 4096.0f, &Source::noiseScale, nullptr},
    {"stretch", Bit(Generator::Rings), 0.05f, 20.0f, &Source::stretch, nullptr},
};

// The words are views into the script text or the line being split, not copies. They are good only
// while that text lives and until the next SplitWords call, so whatever a Script keeps has to be
// copied out, as HeaderLine does with the name.
struct Words {
    std::string_view w[kMaxTokens];
    int32_t n = 0;
};

// Parsing state of one file.
struct Parser {
    Script& script;
    Reason& reason;
    // Folder for embedded images. It may be null or empty, in which case a script without image
    // files still parses and a 'file' line is refused.
    const char* baseDir;
    // Counted from 1 while lines are read. Zero means that the fault belongs to the script as a
    // whole, and Fail then leaves out the "line N: " prefix.
    int32_t line = 0;
    // Separate from layerGiven because 'seed' may stand once in the header and once more in each
    // layer.
    uint32_t given = 0; // header keywords seen (bit per keyword)
    // Cleared by ParseScript at each 'layer' line. A warp keeps its own mask, so its 'scale' does
    // not collide with the 'scale' of the layer it bends.
    uint64_t layerGiven = 0; // parameters seen in the current layer (bit per table row, then specials)

    // Writes the reason and returns false in every case, so a caller can refuse with a single
    // return statement. The format attribute counts the hidden this pointer as argument 1, hence 2
    // and 3. A second call overwrites the first reason, so callers must pass a failure on without
    // reporting it again.
    bool Fail(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)))
    {
        char message[kReasonBytes - 24]; // leaves room for "line N: "
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        if (line > 0)
            std::snprintf(reason.text, kReasonBytes, "line %d: %s", line, message);
        else
            std::snprintf(reason.text, kReasonBytes, "%s", message);
        // The constant result lets a bool function end in "return p.Fail(...)", and lets checks be
        // chained with && so that the first refusal stops the rest.
        return false;
    }
};

// Prints a token for a message, cut to 40 bytes.
struct Quoted {
    // Room for 40 bytes, the three dots and the final zero, 44 in all. The copy is needed because
    // a string_view has no terminating zero and %s expects one. A temporary Quoted lives until the
    // end of the full expression, long enough for the Fail call it is passed to.
    char text[48];
    explicit Quoted(std::string_view s) noexcept
    {
        const size_t n = s.size() < 40 ? s.size() : 40;
        std::memcpy(text, s.data(), n);
        std::strcpy(text + n, s.size() > 40 ? "..." : "");
    }
};

// Checks the whole text before any line is split, so later code can work byte by byte. On failure
// badAt is the offset of the first byte of the bad sequence, not of the continuation byte that
// broke it; on success it is left untouched.
bool ValidUtf8(const unsigned char* s, size_t size, size_t* badAt) noexcept
{
    size_t i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            // Control characters other than tab, newline and carriage return are refused although
            // they are valid UTF-8. That includes the zero byte, which matters later: an image
            // path goes out through c_str() and would otherwise end early.
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
                *badAt = i;
                return false;
            }
            ++i;
            continue;
        }
        int32_t extra = 0;
        uint32_t code = 0;
        // The lead byte tells how many continuation bytes follow and gives the top bits of the
        // code point. A stray continuation byte such as 0x80, or a lead byte from 0xF8 up, matches
        // none of the three patterns and is refused.
        if ((c & 0xE0) == 0xC0)
            extra = 1, code = c & 0x1Fu;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, code = c & 0x0Fu;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, code = c & 0x07u;
        else {
            *badAt = i;
            return false;
        }
        // The last continuation byte sits at i + extra and must lie inside the text. Testing this
        // first keeps the loop below from reading past the end when the text stops in the middle
        // of a character.
        if (i + static_cast<size_t>(extra) >= size) {
            *badAt = i;
            return false;
        }
        for (int32_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                *badAt = i;
                return false;
            }
            // Each continuation byte adds six bits. For C3 A9 the lead gives 3, and (3 << 6) |
            // 0x29 is 0xE9.
            code = (code << 6) | (s[i + k] & 0x3Fu);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
        const uint32_t least = extra == 1 ? 0x80u : extra == 2 ? 0x800u : 0x10000u;
        // The smallest value allowed depends on the length. C0 80 decodes to 0, which is below
        // 0x80 and so counts as overlong, although its bit patterns passed the tests above.
        if (code < least || code > 0x10FFFFu || (code >= 0xD800u && code <= 0xDFFFu)) {
            *badAt = i;
            return false;
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Splits a line into words: blanks separate, "double quotes" keep blanks inside one word, and '#'
// starts a comment when it begins the line or is followed by a blank or the end of the line
// (so "#8a5a30" is a colour, "# note" a comment).
bool SplitWords(Parser& p, std::string_view text, Words& words) noexcept
{
    size_t i = 0;
    words.n = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A carriage return counts as a blank, so files with CR LF line ends parse the same as
        // those with LF alone.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // This is reached only at the start of a word, so a '#' inside one, as in a#b, stays part
        // of it. The test comes before the word limit, so a comment may follow a line that already
        // has 40 words.
        if (c == '#' && (words.n == 0 || i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\t' ||
                         text[i + 1] == '\r'))
            break;
        if (words.n == kMaxTokens)
            return p.Fail("more than %d words on one line", kMaxTokens);
        if (c == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos)
                return p.Fail("a quoted text is not closed");
            // The quotes are left out of the word, and "" gives an empty word that still counts.
            // There is no escape character, so a quoted text cannot contain a double quote.
            words.w[words.n++] = text.substr(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\r')
            ++j;
        words.w[words.n++] = text.substr(i, j - i);
        i = j;
    }
    return true;
}

bool ParseNumber(std::string_view s, float* out) noexcept
{
    if (s.empty())
        return false;
    const char* first = s.data();
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over here.
    if (*first == '+')
        ++first;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(first, s.data() + s.size(), value, std::chars_format::fixed);
    // The whole word must be consumed, so "0.5x" is refused, and so is "1e3", since the fixed
    // format stops at the 'e'. from_chars also reads "nan" and "inf": the first is caught because
    // NaN differs from itself, the second by the bounds.
    if (error != std::errc() || end != s.data() + s.size() || !(value == value) || value > 3.0e38f ||
        value < -3.0e38f)
        return false;
    *out = value;
    return true;
}

bool Number(Parser& p, std::string_view s, const char* what, float low, float high, float* out) noexcept
{
    // ParseNumber stores the value before the range test, so an out-of-range number does reach the
    // field. Callers have to treat false as the end of the parse, not as a sign that the field
    // kept its old value.
    if (!ParseNumber(s, out))
        return p.Fail("%s needs a number, not '%s'", what, Quoted(s).text);
    if (*out < low || *out > high)
        return p.Fail("%s must be %g to %g (got %g)", what, static_cast<double>(low), static_cast<double>(high),
                      static_cast<double>(*out));
    return true;
}

bool Whole(Parser& p, std::string_view s, const char* what, int64_t low, int64_t high, int64_t* out) noexcept
{
    int64_t value = 0;
    const char* first = s.data();
    if (!s.empty() && *first == '+')
        ++first;
    // Parsing in 64 bits lets a seed use the full unsigned 32-bit range and lets the range message
    // show what was written. A number too large even for int64_t comes back as an error and is
    // reported as not being a whole number. Unlike Number, this leaves the output alone on
    // failure.
    const auto [end, error] = std::from_chars(first, s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size())
        return p.Fail("%s needs a whole number, not '%s'", what, Quoted(s).text);
    if (value < low || value > high)
        return p.Fail("%s must be %lld to %lld (got %lld)", what, static_cast<long long>(low),
                      static_cast<long long>(high), static_cast<long long>(value));
    *out = value;
    return true;
}

bool YesNo(Parser& p, std::string_view s, const char* what, bool* out) noexcept
{
    if (s == "yes" || s == "on")
        *out = true;
    else if (s == "no" || s == "off")
        *out = false;
    else
        return p.Fail("%s takes yes or no, not '%s'", what, Quoted(s).text);
    return true;
}

int32_t HexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// #rgb, #rrggbb or #rrggbbaa into 0 .. 1 floats.
bool Colour(Parser& p, std::string_view s, float rgba[4]) noexcept
{
    const size_t n = s.size();
    if ((n != 4 && n != 7 && n != 9) || s[0] != '#')
        return p.Fail("'%s' is not a colour (#rgb, #rrggbb or #rrggbbaa)", Quoted(s).text);
    // Every digit is checked before any is converted, so HexDigit cannot put its -1 into the
    // arithmetic below.
    for (size_t i = 1; i < n; ++i)
        if (HexDigit(s[i]) < 0)
            return p.Fail("'%s' is not a colour (#rgb, #rrggbb or #rrggbbaa)", Quoted(s).text);
    // Alpha starts at 255, so the two forms without alpha digits give an opaque colour.
    int32_t bytes[4] = {255, 255, 255, 255};
    // In the short form a digit stands for itself doubled, which is a multiplication by 17: '8'
    // becomes 136, or 0x88. In the long forms channel c begins at 1 + 2 * c, so green is read from
    // s[3] and s[4].
    for (int32_t c = 0; c < (n == 9 ? 4 : 3); ++c)
        bytes[c] = n == 4 ? HexDigit(s[1 + c]) * 17 : HexDigit(s[1 + 2 * c]) * 16 + HexDigit(s[2 + 2 * c]);
    for (int32_t c = 0; c < 4; ++c)
        rgba[c] = static_cast<float>(bytes[c]) * (1.0f / 255.0f);
    return true;
}

template <class E> struct Named {
    const char* name;
    E value;
};

// The value named by s in the table; `choices` words the refusal.
template <class E, size_t N>
bool Pick(Parser& p, std::string_view s, const char* choices, const Named<E> (&table)[N], E* out) noexcept
{
    // Names are compared exactly and with regard to case. On a miss the output keeps its value,
    // and `choices` has to be a phrase that reads well before ", not '...'".
    for (const Named<E>& n : table)
        if (s == n.name) {
            *out = n.value;
            return true;
        }
    return p.Fail("%s, not '%s'", choices, Quoted(s).text);
}

bool Count(Parser& p, const Words& words, int32_t want, const char* usage) noexcept
{
    // The wanted number includes the keyword itself, so a keyword with one value passes 2. Callers
    // run this before they touch words.w[1], because entries past n may still hold words from an
    // earlier line.
    if (words.n != want)
        return p.Fail("'%s' takes %s", Quoted(words.w[0]).text, usage);
    return true;
}

// Resolves an embedded image name against the script's folder and reads it.
// Decision: the name must stay inside the script's folder tree (no absolute path, no ".." part),
// so a script handed to the engine cannot make it read files elsewhere; and the picture is small
// (at most kMaxEmbeddedSide a side), checked by the readers before they decode.
bool ReadEmbeddedImage(Parser& p, std::string_view name, Source& source) noexcept
{
    if (name.empty() || name.size() > 255)
        return p.Fail("an image file name must be 1 to 255 bytes");
    // A second character ':' catches names that begin with a drive letter, which would leave the
    // folder without a leading slash.
    if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return p.Fail("image '%s': the name must be relative to the script's folder", Quoted(name).text);
    std::string relative(name);
    // Both kinds of slash become '/', so the search for ".." below has one separator to look for
    // and the name works on platforms where a backslash does not divide folders.
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    size_t start = 0;
    // Whole parts are compared, so "a..b.png" is accepted and "x/../b.png" is not. The <= lets a
    // name that ends in a slash yield one last empty part and then leave through the break.
    while (start <= relative.size()) {
        const size_t slash = relative.find('/', start);
        const std::string_view part(relative.data() + start,
                                    (slash == std::string::npos ? relative.size() : slash) - start);
        if (part == "..")
            return p.Fail("image '%s': the name may not leave the script's folder ('..')", Quoted(name).text);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (!p.baseDir || !*p.baseDir)
        return p.Fail("image '%s': this script has no folder to find images in", Quoted(name).text);
    std::string path;
    // The function is noexcept, so a failed allocation while joining the path has to be caught
    // here and turned into a refusal.
    try {
        path = std::string(p.baseDir) + "/" + relative;
    } catch (...) {
        return p.Fail("out of memory");
    }
    // The limit is a variable of the codecs, so it is lowered around this one read and put back on
    // both the success and the failure path. The smaller value wins, so a stricter limit set by
    // the host stays in force. No return may be added between here and the line that restores it.
    const int64_t savedLimit = codecs::imagePixelLimit;
    const int64_t small = int64_t{kMaxEmbeddedSide} * kMaxEmbeddedSide;
    codecs::imagePixelLimit = savedLimit < small ? savedLimit : small;
    int32_t w = 0, h = 0;
    uint8_t* pixels = nullptr;
    if (codecs::FileSource* in = codecs::OpenFileSource(path.c_str())) {
        pixels = codecs::ReadImageToRGBA(in, &w, &h);
        codecs::CloseSource(in);
    }
    codecs::imagePixelLimit = savedLimit;
    if (!pixels)
        return p.Fail("image '%s' cannot be read (missing, damaged, or more than %d x %d pixels)",
                      Quoted(name).text, kMaxEmbeddedSide, kMaxEmbeddedSide);
    // The codec limit is an area, so a long narrow picture can pass it and still be too wide; the
    // sides are tested here for that reason. Only then is the script's own buffer allocated.
    bool ok = w > 0 && h > 0 && w <= kMaxEmbeddedSide && h <= kMaxEmbeddedSide &&
              source.image.Allocate(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (ok) {
        std::memcpy(source.image.data, pixels, source.image.count);
        source.imageWidth = w, source.imageHeight = h;
    }
    // The reader's pixels are freed whether or not the copy was made, which is why the failure is
    // reported after this line and not before it.
    platform::GlobalFree(pixels);
    if (!ok)
        return p.Fail("image '%s' is larger than %d x %d pixels or memory ran out", Quoted(name).text,
                      kMaxEmbeddedSide, kMaxEmbeddedSide);
    return true;
}

// Bits of layerGiven beyond the number table.
enum Special : uint32_t {
    // These share one 64-bit mask with the rows of kNumbers, so they start above the last row and
    // must stay below 64. The assertion after the enum guards the lower side only.
    kGivenMode = 40, kGivenFeature, kGivenMirror, kGivenCenter, kGivenColor, kGivenFile, kGivenSeed, kGivenBlend,
    kGivenOpacity, kGivenLevels, kGivenInvert, kGivenWarp
};
static_assert(std::size(kNumbers) < kGivenMode);

bool Once(Parser& p, uint64_t& given, uint32_t bit, std::string_view key) noexcept
{
    // Marks the key as seen before its value is parsed. That order does no harm, because a bad
    // value ends the whole parse. The shift is done in 64 bits since bits from 40 up would not fit
    // in an int.
    if (given & (uint64_t{1} << bit))
        return p.Fail("'%s' is given twice in this layer", Quoted(key).text);
    given |= uint64_t{1} << bit;
    return true;
}

// One "key value" of a generator. Used for layer lines (one key and its values) and for the pairs of
// a warp line. `values` points at the words after the key.
bool SourceParam(Parser& p, Source& s, std::string_view key, const std::string_view* values, int32_t count,
                 uint64_t& given, bool* known) noexcept
{
    *known = true;
    // `known` separates two kinds of false. When it stays true, the key was recognised and a
    // reason has already been written, so the caller just passes the failure on. When it is false,
    // nothing was written and the caller words the refusal, which differs between a layer and a
    // warp.
    const uint32_t me = Bit(s.kind);
    const auto single = [&]() {
        if (count != 1)
            return p.Fail("'%s' takes one value", Quoted(key).text);
        return true;
    };
    const auto refuse = [&]() {
        return p.Fail("a %s layer has no parameter '%s'", kGenerators[static_cast<int32_t>(s.kind)].name,
                      Quoted(key).text);
    };
    for (size_t i = 0; i < std::size(kNumbers); ++i) {
        const NumberParam& n = kNumbers[i];
        if (key != n.name)
            continue;
        // The generator is tested before the number of values and before repetition, so a
        // misplaced parameter is reported as misplaced even when its value is wrong too.
        if (!(n.generators & me))
            return refuse();
        if (!single() || !Once(p, given, static_cast<uint32_t>(i), key))
            return false;
        // n.real is a pointer to a member, so s.*n.real is the matching field of this particular
        // source. The same row thus serves the layer's source and its warp.
        if (n.real)
            return Number(p, values[0], n.name, n.low, n.high, &(s.*n.real));
        int64_t v = 0;
        if (!Whole(p, values[0], n.name, static_cast<int64_t>(n.low), static_cast<int64_t>(n.high), &v))
            return false;
        s.*n.whole = static_cast<int32_t>(v);
        return true;
    }
    if (key == "seed") {
        int64_t v = 0;
        if (!single() || !Once(p, given, kGivenSeed, key) || !Whole(p, values[0], "seed", 0, 4294967295LL, &v))
            return false;
        // A flag is kept beside the number because 0 is a valid seed and could not by itself mean
        // that none was given. Any generator accepts this key, so no mask is tested.
        s.seed = static_cast<uint32_t>(v), s.seeded = true;
        return true;
    }
    if (key == "mode") {
        if (!(me & kNoise))
            return refuse();
        static constexpr Named<Fractal> kModes[] = {
            {"fbm", Fractal::Fbm}, {"ridged", Fractal::Ridged}, {"turbulence", Fractal::Turbulence}};
        return single() && Once(p, given, kGivenMode, key) &&
               Pick(p, values[0], "mode is fbm, ridged or turbulence", kModes, &s.fractal);
    }
    if (key == "feature") {
        if (s.kind != Generator::Cellular)
            return refuse();
        static constexpr Named<Feature> kFeatures[] = {
            {"f1", Feature::F1}, {"f2", Feature::F2}, {"edge", Feature::Edge}, {"cell", Feature::Cell}};
        return single() && Once(p, given, kGivenFeature, key) &&
               Pick(p, values[0], "feature is f1, f2, edge or cell", kFeatures, &s.feature);
    }
    if (key == "mirror") {
        if (!(me & (Bit(Generator::Linear) | Bit(Generator::Radial) | Bit(Generator::Angular) | Bit(Generator::Rings))))
            return refuse();
        return single() && Once(p, given, kGivenMirror, key) && YesNo(p, values[0], "mirror", &s.mirror);
    }
    if (key == "center") {
        if (!(me & kCentred))
            return refuse();
        // Two values are needed here, while a warp passes its parameters one value at a time. The
        // two cannot meet: a warp is always noise, and noise is not in kCentred, so it is refused
        // above.
        if (count != 2)
            return p.Fail("'center' takes two numbers (x and y, 0 to 1 across the picture)");
        return Once(p, given, kGivenCenter, key) && Number(p, values[0], "center x", -10.0f, 10.0f, &s.centerX) &&
               Number(p, values[1], "center y", -10.0f, 10.0f, &s.centerY);
    }
    if (key == "color" || key == "colour") {
        if (s.kind != Generator::Constant)
            return refuse();
        return single() && Once(p, given, kGivenColor, key) && Colour(p, values[0], s.colour);
    }
    if (key == "file") {
        if (s.kind != Generator::Image)
            return refuse();
        return single() && Once(p, given, kGivenFile, key) && ReadEmbeddedImage(p, values[0], s);
    }
    *known = false;
    // Returns false without writing a reason; the caller must look at `known` and supply one.
    return false;
}

bool FindGenerator(Parser& p, std::string_view name, Generator* out) noexcept
{
    for (const GeneratorName& g : kGenerators)
        if (name == g.name) {
            *out = g.kind;
            return true;
        }
    return p.Fail("'%s' is not a generator (value, gradient, cellular, linear, radial, angular, checker, "
                  "stripes, bricks, dots, waves, rings, marble, plasma, constant, image)",
                  Quoted(name).text);
}

bool WarpLine(Parser& p, Layer& layer, const Words& words) noexcept
{
    if (words.n < 2)
        return p.Fail("'warp' takes a noise generator, 'amount A' and its parameters");
    Source& warp = layer.warp;
    // Starts from default values, so nothing left in the warp mixes with the parameters of this
    // line.
    warp = Source{};
    if (!FindGenerator(p, words.w[1], &warp.kind))
        return false;
    if (!(Bit(warp.kind) & kNoise))
        return p.Fail("a warp is value, gradient or cellular noise, not '%s'", Quoted(words.w[1]).text);
    // The keyword and the generator make two words and each pair adds two more, so a complete line
    // has an even count: "warp gradient amount 0.1 scale 4" has 6. This also makes the read of
    // words.w[i + 1] below stay within the line.
    if (words.n % 2 != 0)
        return p.Fail("'warp %s' is followed by pairs of a name and a value", Quoted(words.w[1]).text);
    uint64_t given = 0;
    bool amount = false;
    for (int32_t i = 2; i < words.n; i += 2) {
        // The amount belongs to the layer and not to the noise source, so it is handled here with
        // its own repeat flag instead of going through SourceParam.
        if (words.w[i] == "amount") {
            if (amount)
                return p.Fail("'amount' is given twice in this warp");
            amount = true;
            if (!Number(p, words.w[i + 1], "amount", 0.0f, 4.0f, &layer.warpAmount))
                return false;
            continue;
        }
        bool known = false;
        if (!SourceParam(p, warp, words.w[i], &words.w[i + 1], 1, given, &known)) {
            if (!known)
                return p.Fail("a warp has no parameter '%s'", Quoted(words.w[i]).text);
            return false;
        }
    }
    if (!amount)
        return p.Fail("a warp needs 'amount' (how far it moves the layer, in picture widths)");
    // Set last, once the generator, the pairs and the amount have been accepted. CheckLayer and
    // FillHeader look at the warp only when this is true.
    layer.warped = true;
    return true;
}

bool RampLine(Parser& p, Layer& layer, const Words& words) noexcept
{
    // The keyword plus whole pairs gives an odd count, and at least one pair is required.
    if (words.n < 3 || words.n % 2 != 1)
        return p.Fail("'ramp' takes pairs of a position (0 to 1) and a colour");
    for (int32_t i = 1; i < words.n; i += 2) {
        // Stops are appended, and 'ramp' is not guarded by Once, so a long ramp can go on over
        // several lines. One line holds at most 19 pairs, as 40 words is the limit. The test must
        // come before the slot is taken, or the reference would point past the array.
        if (layer.rampStops == kMaxRampStops)
            return p.Fail("a ramp has at most %d colours", kMaxRampStops);
        RampStop& stop = layer.ramp[layer.rampStops];
        if (!Number(p, words.w[i], "a ramp position", 0.0f, 1.0f, &stop.position) || !Colour(p, words.w[i + 1], stop.rgba))
            return false;
        // Equal positions are allowed, which gives a sharp change of colour. The comparison also
        // runs across lines, because the previous stop may come from an earlier 'ramp' line.
        if (layer.rampStops > 0 && stop.position < layer.ramp[layer.rampStops - 1].position)
            return p.Fail("ramp positions must not decrease (%g after %g)", static_cast<double>(stop.position),
                          static_cast<double>(layer.ramp[layer.rampStops - 1].position));
        ++layer.rampStops;
    }
    return true;
}

bool BlendName(Parser& p, std::string_view s, Blend* out) noexcept
{
    static constexpr Named<Blend> kBlends[] = {
        {"normal", Blend::Normal},       {"multiply", Blend::Multiply}, {"screen", Blend::Screen},
        {"overlay", Blend::Overlay},     {"softlight", Blend::SoftLight}, {"add", Blend::Add},
        {"subtract", Blend::Subtract},   {"darken", Blend::Darken},     {"lighten", Blend::Lighten},
        {"difference", Blend::Difference},
    };
    return Pick(p, s,
                "the blend mode is normal, multiply, screen, overlay, softlight, add, subtract, darken, lighten "
                "or difference",
                kBlends, out);
}

bool LayerLine(Parser& p, Layer& layer, const Words& words) noexcept
{
    // Keys that belong to the layer as a whole are tried first, and what remains is offered to the
    // generator through SourceParam. A key handled here therefore hides a parameter of the same
    // name in kNumbers.
    const std::string_view key = words.w[0];
    if (key == "ramp")
        return RampLine(p, layer, words);
    if (key == "warp")
        return Once(p, p.layerGiven, kGivenWarp, key) && WarpLine(p, layer, words);
    if (key == "blend")
        return Count(p, words, 2, "one blend mode") && Once(p, p.layerGiven, kGivenBlend, key) &&
               BlendName(p, words.w[1], &layer.blend);
    if (key == "opacity")
        return Count(p, words, 2, "one number, 0 to 1") && Once(p, p.layerGiven, kGivenOpacity, key) &&
               Number(p, words.w[1], "opacity", 0.0f, 1.0f, &layer.opacity);
    if (key == "invert")
        return Count(p, words, 2, "yes or no") && Once(p, p.layerGiven, kGivenInvert, key) &&
               YesNo(p, words.w[1], "invert", &layer.invert);
    if (key == "levels") {
        if (!Count(p, words, 3, "two numbers (the values that become 0 and 1)") ||
            !Once(p, p.layerGiven, kGivenLevels, key) ||
            !Number(p, words.w[1], "levels low", -1.0f, 2.0f, &layer.levelsLow) ||
            !Number(p, words.w[2], "levels high", -1.0f, 2.0f, &layer.levelsHigh))
            return false;
        // Together the two tests mean that the values are less than 0.001 apart. Low may be
        // greater than high, so "levels 1 0" is accepted while "levels 0.5 0.5" is refused.
        if (layer.levelsHigh - layer.levelsLow < 0.001f && layer.levelsLow - layer.levelsHigh < 0.001f)
            return p.Fail("levels needs two different values");
        return true;
    }
    bool known = false;
    // With a key that stands alone the count is 0 and the pointer leads to an unused or old word.
    // That is why SourceParam checks the count before it reads a value.
    if (SourceParam(p, layer.source, key, &words.w[1], words.n - 1, p.layerGiven, &known))
        return true;
    if (known)
        return false;
    // A header keyword after the first layer is a likely slip, so it gets a message that says
    // where it belongs. 'seed' is not listed because it is a valid layer parameter and never
    // arrives here.
    if (key == "size" || key == "tile" || key == "background" || key == "name" || key == "group")
        return p.Fail("'%s' belongs before the first layer", Quoted(key).text);
    return p.Fail("'%s' is not a parameter of a %s layer", Quoted(key).text,
                  kGenerators[static_cast<int32_t>(layer.source.kind)].name);
}

bool HeaderLine(Parser& p, const Words& words) noexcept
{
    Script& s = p.script;
    const std::string_view key = words.w[0];
    static constexpr const char* kKeys[] = {"size", "tile", "seed", "background", "name", "group"};
    uint32_t bit = 0;
    // The position in kKeys becomes the bit in p.given, so the search result serves both to
    // recognise the keyword and to catch its repetition.
    while (bit < std::size(kKeys) && key != kKeys[bit])
        ++bit;
    if (bit == std::size(kKeys))
        return p.Fail("'%s' is not a keyword here (size, tile, seed, background, name, group, layer)",
                      Quoted(key).text);
    if (p.given & (1u << bit))
        return p.Fail("'%s' is given twice", Quoted(key).text);
    p.given |= 1u << bit;
    if (key == "size") {
        int64_t w = 0, h = 0;
        if (!Count(p, words, 3, "a width and a height in pixels") ||
            !Whole(p, words.w[1], "width", 1, kMaxSide, &w) || !Whole(p, words.w[2], "height", 1, kMaxSide, &h))
            return false;
        // Each side is already limited to kMaxSide, and the product is taken in 64 bits. Only
        // after this check are the sides narrowed and stored, so a non-zero width later means that
        // an accepted 'size' has been seen.
        if (w * h > kMaxPixels)
            return p.Fail("%lld x %lld pixels is more than the %lld million a picture may have",
                          static_cast<long long>(w), static_cast<long long>(h),
                          static_cast<long long>(kMaxPixels / 1000000));
        s.width = static_cast<int32_t>(w), s.height = static_cast<int32_t>(h);
        return true;
    }
    if (key == "tile")
        return Count(p, words, 2, "yes or no") && YesNo(p, words.w[1], "tile", &s.tile);
    if (key == "seed") {
        int64_t v = 0;
        if (!Count(p, words, 2, "one whole number") || !Whole(p, words.w[1], "seed", 0, 4294967295LL, &v))
            return false;
        s.seed = static_cast<uint32_t>(v);
        return true;
    }
    if (key == "background")
        return Count(p, words, 2, "one colour") && Colour(p, words.w[1], s.background);
    if (key == "name") {
        if (!Count(p, words, 2, "one text (in double quotes when it has blanks)"))
            return false;
        // The comparison is >= because the array also has to hold the final zero. The limit is in
        // bytes, so text with characters outside ASCII may have fewer letters.
        if (words.w[1].size() >= sizeof s.name)
            return p.Fail("a name has at most %d bytes", static_cast<int32_t>(sizeof s.name) - 1);
        std::memcpy(s.name, words.w[1].data(), words.w[1].size());
        s.name[words.w[1].size()] = '\0';
        return true;
    }
    // group
    static constexpr const char* kGroups[] = {"material", "nature", "surface", "other", "utility"};
    if (!Count(p, words, 2, "material, nature, surface, other or utility"))
        return false;
    for (size_t g = 0; g < std::size(kGroups); ++g)
        if (words.w[1] == kGroups[g]) {
            // The enum value is the position plus one: "material" is 1 and "utility" is 5. The
            // order of kGroups and the values of Group have to be changed together.
            s.group = static_cast<Group>(g + 1);
            return true;
        }
    return p.Fail("group is material, nature, surface, other or utility, not '%s'", Quoted(words.w[1]).text);
}

// The finest lattice a source asks for, in cells across the picture.
float FinestCells(const Source& s) noexcept
{
    // Bricks count their lattice in columns and rows, so 8 columns and 24 rows start from 24.
    // Rings and marble mix a pattern with noise, and the finer of the two scales decides.
    float cells = s.kind == Generator::Bricks ? static_cast<float>(s.columns > s.rows ? s.columns : s.rows) : s.scale;
    if (s.kind == Generator::Rings || s.kind == Generator::Marble)
        cells = s.noiseScale > cells ? s.noiseScale : cells;
    // Each octave after the first multiplies the cell count by the lacunarity. A scale of 4 with 5
    // octaves and a lacunarity of 2 ends at 4 * 16 = 64 cells.
    for (int32_t k = 1; k < s.octaves; ++k)
        cells *= s.lacunarity;
    return cells;
}

bool CheckLayer(Parser& p, const Layer& layer) noexcept
{
    // Points the messages at the 'layer' line. These checks wait until the whole text is read
    // because they depend on several parameters together, and those may come in any order within a
    // layer.
    p.line = layer.line;
    const Source& s = layer.source;
    if (s.kind == Generator::Image && !s.image)
        return p.Fail("an image layer needs 'file'");
    // A constant has no value to shape or colour; an image has one only through a ramp.
    const bool shaped = layer.invert || layer.levelsLow != 0.0f || layer.levelsHigh != 1.0f;
    if (s.kind == Generator::Constant && (shaped || layer.rampStops > 0))
        return p.Fail("a constant layer takes no ramp, levels or invert (give its colour with 'color')");
    if (s.kind == Generator::Image && shaped && layer.rampStops == 0)
        return p.Fail("levels and invert shape an image layer only together with a ramp");
    // The warp has a lattice of its own and must meet the same limit. The null entry keeps an
    // unused warp, with whatever values it holds, out of the check.
    for (const Source* source : {&layer.source, layer.warped ? &layer.warp : nullptr}) {
        if (!source)
            continue;
        const float cells = FinestCells(*source);
        if (cells > kMaxCellsAcross)
            return p.Fail("the finest octave would have %.0f cells across the picture; at most %.0f",
                          static_cast<double>(cells), static_cast<double>(kMaxCellsAcross));
    }
    return true;
}

bool LooksLikeScript(const char* text, size_t size) noexcept
{
    std::string_view all(text, size);
    // A UTF-8 byte order mark is skipped, as in ParseScript, so both agree on where the text
    // begins. substr with a length past the end is cut short, so very small inputs are fine.
    if (all.substr(0, 3) == "\xEF\xBB\xBF")
        all.remove_prefix(3);
    return all.substr(0, 10) == "tavpattern";
}

uint32_t Fnv1a(const unsigned char* bytes, size_t size) noexcept
{
    uint32_t h = 2166136261u;
    // The product wraps modulo 2 to the power 32, which unsigned arithmetic defines. The result
    // depends on the exact bytes, so a changed comment or line end gives another checksum.
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 16777619u;
    return h;
}

} // namespace

bool ParseScript(const char* text, size_t size, const char* baseDir, Script& script, Reason& reason) noexcept
{
    // The result is cleared first, so nothing from an earlier parse remains. After a refusal the
    // script may still be partly filled, so callers must go by the return value and not by its
    // contents.
    script = Script{};
    reason.text[0] = '\0';
    reason.script = false;
    Parser p{script, reason, baseDir};
    if (!text)
        return p.Fail("no script text");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // Recorded before any check that can refuse, so a faulty script is still told apart from a
    // file of another kind.
    reason.script = LooksLikeScript(text, size);
    if (size > kMaxScriptBytes)
        return p.Fail("the file has %zu bytes; a script has at most %zu", size, kMaxScriptBytes);
    size_t badAt = 0;
    if (!ValidUtf8(bytes, size, &badAt)) {
        p.line = 1;
        // The line counter has not started yet, so the line of the bad byte is found by counting
        // the newlines before it. The offset in the message counts from the start of the file,
        // including a byte order mark.
        for (size_t i = 0; i < badAt; ++i)
            p.line += bytes[i] == '\n';
        return p.Fail("not UTF-8 text (byte 0x%02X at offset %zu)", bytes[badAt], badAt);
    }
    script.fileBytes = size;
    // Taken over the bytes as given, before the byte order mark is removed, so it describes the
    // same content that fileBytes measures.
    script.checksum = Fnv1a(bytes, size);
    std::string_view all(text, size);
    if (all.substr(0, 3) == "\xEF\xBB\xBF")
        all.remove_prefix(3);

    Words words;
    // Null while the header is being read; this pointer alone decides whether a line goes to
    // HeaderLine or LayerLine. From the first 'layer' line on there is no way back to the header.
    Layer* layer = nullptr;
    size_t at = 0;
    // The <= makes an empty text pass through once as an empty first line, which is then refused
    // for lacking 'tavpattern 1'. The same applies to the empty line after a final newline, which
    // does no harm.
    while (at <= all.size()) {
        const size_t end = all.find('\n', at);
        const std::string_view lineText = all.substr(at, (end == std::string_view::npos ? all.size() : end) - at);
        ++p.line;
        if (lineText.size() > kMaxLineBytes)
            return p.Fail("the line is longer than %zu bytes", kMaxLineBytes);
        if (!SplitWords(p, lineText, words))
            return false;
        // The format line has to be the very first one: a blank line or a comment before it is
        // refused. Later lines without words are simply skipped.
        if (p.line == 1) {
            if (words.n == 0 || words.w[0] != "tavpattern")
                return p.Fail("the first line must be 'tavpattern 1' (this is not a pattern script)");
            int64_t version = 0;
            if (words.n != 2 || !Whole(p, words.w[1], "the version", 0, INT32_MAX, &version))
                return p.Fail("the first line must be 'tavpattern 1'");
            if (version != kFormatVersion)
                return p.Fail("format version %lld is not supported (this engine reads version %d)",
                              static_cast<long long>(version), kFormatVersion);
            script.version = static_cast<int32_t>(version);
        } else if (words.n > 0) {
            if (words.w[0] == "layer") {
                if (!Count(p, words, 2, "one generator name"))
                    return false;
                if (script.width == 0)
                    return p.Fail("'size' must come before the first layer");
                if (static_cast<int32_t>(script.layers.size()) == kMaxLayers)
                    return p.Fail("a script has at most %d layers", kMaxLayers);
                Generator kind{};
                if (!FindGenerator(p, words.w[1], &kind))
                    return false;
                try {
                    // Growing the vector may move the layers, so `layer` is fetched again from
                    // back() after this and the old pointer is not used. The exception is caught
                    // because this function is noexcept.
                    script.layers.emplace_back();
                } catch (...) {
                    return p.Fail("out of memory");
                }
                layer = &script.layers.back();
                // The kind must be set before the next line is read, since SourceParam uses it to
                // decide which parameters are accepted.
                layer->source.kind = kind;
                // An image is shown once across the picture unless the script says otherwise.
                if (kind == Generator::Image)
                    layer->source.scale = 1.0f;
                layer->line = p.line;
                p.layerGiven = 0;
            } else if (!(layer ? LayerLine(p, *layer, words) : HeaderLine(p, words))) {
                return false;
            }
        }
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    if (script.version == 0)
        return p.Fail("the file is empty (the first line must be 'tavpattern 1')");
    // What follows concerns the script as a whole, so the line is cleared. CheckLayer sets it
    // again for each layer, which is why it is cleared a second time before the work limit.
    p.line = 0;
    if (script.width == 0)
        return p.Fail("the script has no 'size'");
    if (script.layers.empty())
        return p.Fail("the script has no layer");
    for (const Layer& l : script.layers)
        if (!CheckLayer(p, l))
            return false;
    p.line = 0;
    // Estimated last, after the size and each layer have passed their own limits, because the cost
    // depends on all of them. Many layers that are each acceptable can together be too much.
    const int64_t work = RenderWork(script, script.width, script.height);
    if (work > kMaxWork)
        return p.Fail("rendering would take about %lld million samples; the limit is %lld million",
                      static_cast<long long>(work / 1000000), static_cast<long long>(kMaxWork / 1000000));
    return true;
}

bool LoadScriptFile(const char* fileName, Script& script, Reason& reason) noexcept
{
    script = Script{};
    reason.script = false;
    if (!fileName || !*fileName) {
        std::snprintf(reason.text, kReasonBytes, "no file name");
        return false;
    }
    // Binary mode keeps the bytes as they are on disk, so offsets, size and checksum do not depend
    // on line end conversion.
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f) {
        std::snprintf(reason.text, kReasonBytes, "cannot open the file");
        return false;
    }
    // One byte more than allowed tells an over-long file apart.
    Buffer<char> text;
    if (!text.Allocate(kMaxScriptBytes + 1)) {
        std::fclose(f);
        std::snprintf(reason.text, kReasonBytes, "out of memory");
        return false;
    }
    const size_t size = std::fread(text.data, 1, kMaxScriptBytes + 1, f);
    // A short count from fread can mean the end of the file or an error, and only ferror tells
    // them apart. It has to be asked before the file is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        std::snprintf(reason.text, kReasonBytes, "the file cannot be read");
        return false;
    }
    if (size > kMaxScriptBytes) {
        // ParseScript is not reached on this path, so the script flag is set here as well.
        reason.script = LooksLikeScript(text.data, size);
        std::snprintf(reason.text, kReasonBytes, "the file has more than %zu bytes, the most a script may have",
                      kMaxScriptBytes);
        return false;
    }
    std::string dir;
    try {
        dir = fileName;
        const size_t slash = dir.find_last_of("/\\");
        // "a/b.txt" gives "a", "/b.txt" gives "/" and a bare "b.txt" gives ".". The last case
        // matters because ReadEmbeddedImage takes an empty folder to mean that there is none.
        dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash == 0 ? 1 : slash);
    } catch (...) {
        std::snprintf(reason.text, kReasonBytes, "out of memory");
        return false;
    }
    return ParseScript(text.data, size, dir.c_str(), script, reason);
}

void FillHeader(const Script& s, int32_t* header) noexcept
{
    // The caller provides room for kHeaderValues integers. Clearing them all first makes any slot
    // not filled below read as 0.
    std::memset(header, 0, sizeof(int32_t) * kHeaderValues);
    int32_t octaves = 0;
    // A warp is noise computed in addition to the layer's own source, so a layer of 4 octaves with
    // a warp of 2 counts as 6.
    for (const Layer& l : s.layers)
        octaves += l.source.octaves + (l.warped ? l.warp.octaves : 0);
    header[0] = s.version;
    header[1] = static_cast<int32_t>(s.layers.size());
    header[2] = s.tile ? 1 : 0;
    // The unsigned seed is carried in a signed slot with its bits kept, so 4294967295 appears as
    // -1. A reader has to convert it back to unsigned; the same holds for the checksum.
    header[3] = static_cast<int32_t>(s.seed);
    header[4] = s.width;
    header[5] = s.height;
    header[6] = static_cast<int32_t>(s.group);
    header[7] = octaves;
    const int64_t work = RenderWork(s, s.width, s.height);
    // Whole millions, rounded down, so a small picture with less than a million samples reports 0.
    header[8] = static_cast<int32_t>(work / 1000000);
    header[9] = static_cast<int32_t>(s.fileBytes);
    header[10] = static_cast<int32_t>(s.checksum);
}

} // namespace tav::patterns
