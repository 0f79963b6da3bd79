// Shared pieces of the tavwork host's commands: messages, progress, file helpers, argument parsing,
// and the command table each command file adds itself to.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace tavtool {

inline constexpr int kOk = 0, kFailed = 1, kUsage = 2;

// One command of the host: `tavwork NAME ...`. Each command file defines one at namespace scope
// through RegisterCommand, so adding a command touches only its own file.
struct Command {
    const char* name;
    const char* summary; // one line for the overview, starting with the argument synopsis
    const char* help;    // the whole text of 'tavwork NAME --help'
    int (*run)(int argc, char** argv);
    int order; // place in the overview
};
bool RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

// Prints "tavwork: " and format (with %s = detail) on standard error; answers kFailed.
int Fail(const char* format, const char* detail);
// Prints the message and the command's help on standard error; answers kUsage.
int Bad(const std::string& message, const char* help);

// Prints a progress line once the work has taken more than a second.
struct Progress {
    const char* label;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool shown = false;

    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void Update(int done, int total)
    {
        if (!shown && Seconds() < 1.0)
            return;
        shown = true;
        std::fprintf(stderr, "\r%s: %3d%%", label, total > 0 ? done * 100 / total : 100);
        std::fflush(stderr);
    }
    void Finish()
    {
        if (shown)
            std::fprintf(stderr, "\r%s: done in %.1f s\n", label, Seconds());
    }
};

// The extension of a path including its dot ("" when it has none).
std::string Extension(const std::string& path);
std::string Lower(std::string s);
bool IsOneOf(const std::string& extension, std::initializer_list<const char*> list);
bool RgbaFormat(const std::string& e);
bool RgbFormat(const std::string& e);
inline constexpr const char* kWritable =
    ".png .tga .tif (with transparency), .bmp .jpg .gif .pcx .psd .emf .wmf";
bool Readable(const std::string& path);
// The format by the file's first bytes, for messages.
std::string FormatName(const std::string& path);
bool IsMetafile(const std::string& path);
// Writes an RGBA32 picture by the extension: RGBA formats keep alpha, the others get RGB.
bool WritePicture(const std::vector<uint8_t>& rgba, int32_t w, int32_t h, const std::string& out,
                  int32_t dpi);
// Parses a whole decimal int; false on anything else.
bool ParseInt(const char* text, int32_t* out);
// "R,G,B" with each 0..255.
bool ParseColour(const char* text, int32_t rgb[3]);
bool WantsHelp(int argc, char** argv);
// Reads IN into the imported image; metafiles render at the given size. Prints why on failure.
bool ReadInput(const std::string& in, int32_t metaWidth, int32_t metaHeight);
// The imported image's RGBA32 pixels.
std::vector<uint8_t> ImportedPixels();
// Makes the imported image the canvas: layer 1 holds it and the working buffers are allocated. Prints
// why and answers false when it is larger than a canvas may be (IN names it in the message).
bool ImportedPictureAsCanvas(const std::string& in, int32_t* width, int32_t* height);
// Layer 1 of the canvas as RGBA32; then frees the working buffers and the canvas.
std::vector<uint8_t> CanvasPixelsThenClose(int32_t width, int32_t height);
// A pattern script by path, or by name ("wood", "material/wood", "wood.tvp") from the shipped library:
// $TAVWORK_PATTERNS, then share/tavwork/patterns beside the program (installed or in the source tree).
// "" when nothing is found.
std::string FindPatternScript(const std::string& name);

} // namespace tavtool
