// Imaging-library layer: anti-aliased text on RGBA32 images.
#pragma once

#include <cstdint>

#include "platform/font.h"

namespace tav::imageops {

// A rectangle in image pixels; right and bottom are exclusive.
struct TextRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Text drawing modes.
inline constexpr int32_t kTextStraight = 1;      // the image holds straight (unpremultiplied) colour
inline constexpr int32_t kTextPremultiplied = 4; // the image holds colour premultiplied by alpha

// Decision: a logical font of height 0 gets the character height of 12 points at 96 dots per inch,
// the usual size of a desktop's default font.
inline constexpr int32_t kDefaultEmPixels = 16;

// Draws text with the logical font into an RGBA32 image (rows `stride` bytes apart), the first
// line's top at rect.top and its first character at rect.left; "\n" starts a new line one line
// height lower at rect.left ("\r" is ignored). Nothing is drawn outside rect or the image. The
// text is UTF-8; a byte that does not begin a valid sequence stands for itself (Latin-1).
// colour is packed red + 256 green + 65536 blue + 2^24 alpha. Each pixel of glyph coverage
// c (0 .. 255) moves every channel toward the colour:
//   out = (old x (255 - c) + v x c) / 255, truncated,
// where v is the colour's byte (alpha: its alpha byte). In kTextPremultiplied mode the colour's
// red, green and blue are first premultiplied by its alpha (v = byte x alpha / 255), which makes
// the step the "over" operator of premultiplied images; any other mode is kTextStraight.
// The options are the caller's flags and are not needed here. Returns 1 when the font was found
// and the text laid out (also when nothing fell inside rect), 0 for bad arguments or no font.
// Decision: the text is laid out horizontally at the font's natural width: the record's escapement,
// orientation and width are not applied, and an italic or bold request takes the font file's own
// italic or bold face (only when there is none is the regular face slanted or thickened). UTF-8
// with a Latin-1 fallback reads both the host's ANSI texts and Unicode texts.
int32_t DrawSmoothTextOnRGBA2(uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                              const char* text, const platform::LogFont* font, int32_t mode,
                              const TextRect& rect, int32_t option1, int32_t option2, uint32_t colour);

// Releases the cached font face and the font engine (they are otherwise kept for the process).
void ReleaseTextFonts() noexcept;

} // namespace tav::imageops
