// Text through FreeType: the logical font is matched to a font file, each glyph rendered to 8-bit
// coverage and blended into the image.
#include "imageops/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>

namespace tav::imageops {

namespace {

// Largest character height laid out; beyond it one glyph would outgrow the largest canvas.
constexpr int32_t kMaxEmPixels = 4096;

FT_Library library = nullptr;
// The face of the last call, kept because text is usually drawn many times in one font.
FT_Face cachedFace = nullptr;
char cachedPath[1024] = {};
int32_t cachedIndex = -1;

FT_Face OpenFace(const char* path, int32_t index) noexcept
{
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return nullptr;
    }
    if (cachedFace && cachedIndex == index && std::strcmp(cachedPath, path) == 0)
        return cachedFace;
    if (cachedFace) {
        FT_Done_Face(cachedFace);
        cachedFace = nullptr;
    }
    if (FT_New_Face(library, path, index, &cachedFace) != 0) {
        cachedFace = nullptr;
        return nullptr;
    }
    const size_t length = strnlen(path, sizeof cachedPath - 1);
    std::memcpy(cachedPath, path, length);
    cachedPath[length] = '\0';
    cachedIndex = index;
    return cachedFace;
}

// Character height in pixels for the record's height: < 0 is the character height itself; > 0 is
// the cell height ascent + descent, converted with the face's Windows metrics (usWinAscent +
// usWinDescent, else the horizontal header's ascender - descender), rounded to the nearest pixel.
int32_t EmPixels(FT_Face face, int32_t height) noexcept
{
    int64_t em = kDefaultEmPixels;
    if (height < 0) {
        em = -int64_t{height};
    } else if (height > 0) {
        int64_t cell = int64_t{face->ascender} - face->descender;
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && int64_t{os2->usWinAscent} + os2->usWinDescent > 0)
            cell = int64_t{os2->usWinAscent} + os2->usWinDescent;
        em = cell > 0 ? (int64_t{height} * face->units_per_EM + cell / 2) / cell : height;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(em, 1, kMaxEmPixels));
}

// Next code point of a UTF-8 text; a byte that starts no valid sequence is taken as Latin-1.
uint32_t NextCodePoint(const unsigned char*& s) noexcept
{
    const uint32_t b0 = *s;
    int32_t extra = b0 >= 0xF0 && b0 <= 0xF4 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 && b0 < 0xE0 ? 1 : 0;
    if (b0 < 0x80 || extra == 0 || b0 > 0xF4) {
        ++s;
        return b0;
    }
    uint32_t cp = b0 & (0x3F >> extra);
    for (int32_t k = 1; k <= extra; ++k) {
        if ((s[k] & 0xC0) != 0x80) {
            ++s;
            return b0;
        }
        cp = cp << 6 | (s[k] & 0x3F);
    }
    // Overlong forms and surrogates are not valid sequences.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp < 0xE000)) {
        ++s;
        return b0;
    }
    s += extra + 1;
    return cp;
}

struct Target {
    uint8_t* pixels;
    int32_t stride;
    int32_t left, top, right, bottom; // clip, right and bottom exclusive
    uint8_t value[4];                 // the bytes every channel moves toward
};

// out = (old x (255 - c) + v x c) / 255; c = 255 gives v, c = 0 keeps old.
constexpr uint8_t Toward(uint32_t old, uint32_t v, uint32_t c) noexcept
{
    return static_cast<uint8_t>((old * (255 - c) + v * c) / 255);
}
static_assert(Toward(17, 200, 255) == 200 && Toward(17, 200, 0) == 17 && Toward(0, 255, 128) == 128);

void BlendSpan(const Target& t, int32_t y, int32_t x0, int32_t x1, uint32_t coverage) noexcept
{
    if (y < t.top || y >= t.bottom || coverage == 0)
        return;
    x0 = std::max(x0, t.left);
    x1 = std::min(x1, t.right);
    uint8_t* p = t.pixels + static_cast<size_t>(y) * static_cast<size_t>(t.stride);
    for (int32_t x = x0; x < x1; ++x)
        for (int32_t k = 0; k < 4; ++k)
            p[4 * x + k] = Toward(p[4 * x + k], t.value[k], coverage);
}

void BlendGlyph(const Target& t, const FT_Bitmap& bitmap, int64_t originX, int64_t originY) noexcept
{
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return;
    const int64_t rows = bitmap.rows, columns = bitmap.width;
    const int64_t yStart = std::max<int64_t>(0, t.top - originY), yEnd = std::min<int64_t>(rows, t.bottom - originY);
    const int64_t xStart = std::max<int64_t>(0, t.left - originX), xEnd = std::min<int64_t>(columns, t.right - originX);
    for (int64_t gy = yStart; gy < yEnd; ++gy) {
        const unsigned char* row = bitmap.buffer + gy * bitmap.pitch;
        uint8_t* p = t.pixels + static_cast<size_t>(originY + gy) * static_cast<size_t>(t.stride);
        for (int64_t gx = xStart; gx < xEnd; ++gx) {
            uint32_t c = mono ? ((row[gx >> 3] >> (7 - (gx & 7))) & 1) * 255u : row[gx];
            if (!mono && bitmap.num_grays != 256 && bitmap.num_grays > 1)
                c = c * 255u / (bitmap.num_grays - 1u);
            if (c == 0)
                continue;
            uint8_t* q = p + 4 * (originX + gx);
            for (int32_t k = 0; k < 4; ++k)
                q[k] = Toward(q[k], t.value[k], c);
        }
    }
}

// Underline and strike-out bars of one line from x0 to x1 (pixels) at their font positions.
void DrawBars(const Target& t, FT_Face face, const platform::LogFont& font, int64_t baseline, int32_t x0,
              int32_t x1) noexcept
{
    if (x1 <= x0)
        return;
    const FT_Fixed yScale = face->size->metrics.y_scale;
    const int32_t em = face->size->metrics.y_ppem;
    auto bar = [&](int64_t top, int64_t thickness) {
        for (int64_t y = top; y < top + std::max<int64_t>(1, thickness); ++y)
            if (y >= INT32_MIN && y <= INT32_MAX)
                BlendSpan(t, static_cast<int32_t>(y), x0, x1, 255);
    };
    if (font.underline) {
        const int64_t position = FT_MulFix(face->underline_position, yScale) >> 6;   // negative: below
        const int64_t thickness = (FT_MulFix(face->underline_thickness, yScale) + 32) >> 6;
        bar(baseline - position, thickness);
    }
    if (font.strikeOut) {
        int64_t position = em / 4, thickness = std::max(1, em / 14);
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
            position = FT_MulFix(os2->yStrikeoutPosition, yScale) >> 6;
            thickness = (FT_MulFix(os2->yStrikeoutSize, yScale) + 32) >> 6;
        }
        bar(baseline - position, thickness);
    }
}

} // namespace

int32_t DrawSmoothTextOnRGBA2(uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                              const char* text, const platform::LogFont* font, int32_t mode,
                              const TextRect& rect, int32_t, int32_t, uint32_t colour)
{
    if (!pixels || !text || !font || width <= 0 || height <= 0 || int64_t{stride} < int64_t{width} * 4)
        return 0;
    char path[1024];
    int32_t faceIndex = 0;
    bool embolden = false;
    double slant = 0;
    if (!platform::FindFontFile(font->faceName, font->weight, font->italic != 0, path, sizeof path, faceIndex,
                                embolden, slant))
        return 0;
    FT_Face face = OpenFace(path, faceIndex);
    if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(EmPixels(face, font->height))) != 0)
        return 0;
    // An italic asked of an upright face is slanted by x' = x + slant y (16.16 fixed point); the
    // cached face keeps its transform, so an upright call sets the identity back.
    const FT_Fixed xy = static_cast<FT_Fixed>(std::clamp(slant, -1.0, 1.0) * 0x10000);
    FT_Matrix shear{0x10000, xy, 0, 0x10000};
    FT_Set_Transform(face, &shear, nullptr);

    Target t{pixels, stride, std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width),
             std::min(rect.bottom, height), {}};
    for (int32_t k = 0; k < 4; ++k)
        t.value[k] = static_cast<uint8_t>(colour >> (8 * k));
    if (mode == kTextPremultiplied)
        for (int32_t k = 0; k < 3; ++k)
            t.value[k] = static_cast<uint8_t>(t.value[k] * uint32_t{t.value[3]} / 255);

    const FT_Size_Metrics& metrics = face->size->metrics;
    const int64_t ascender = (metrics.ascender + 63) >> 6;
    const int64_t lineHeight = std::max<int64_t>(1, (metrics.height + 32) >> 6);
    const bool kerning = FT_HAS_KERNING(face);
    const bool visible = t.left < t.right && t.top < t.bottom;

    int64_t baseline = int64_t{rect.top} + ascender;
    int64_t penX = int64_t{rect.left} * 64; // 26.6 fixed point
    FT_UInt previous = 0;
    auto endLine = [&] {
        const int64_t end = (penX + 32) >> 6;
        DrawBars(t, face, *font, baseline, rect.left, static_cast<int32_t>(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX)));
    };
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s;) {
        const uint32_t cp = NextCodePoint(s);
        if (cp == '\r')
            continue;
        if (cp == '\n') {
            if (visible)
                endLine();
            penX = int64_t{rect.left} * 64;
            baseline += lineHeight;
            previous = 0;
            continue;
        }
        // Past the right edge or below the bottom nothing more of this line can show; keep scanning
        // for the next line.
        if (!visible || (penX >> 6) >= t.right || baseline - ascender >= t.bottom)
            continue;
        const FT_UInt glyph = FT_Get_Char_Index(face, cp);
        if (kerning && previous && glyph) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0)
                penX += delta.x;
        }
        previous = glyph;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0)
            continue;
        if (embolden)
            FT_GlyphSlot_Embolden(face->glyph);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        BlendGlyph(t, slot->bitmap, ((penX + 32) >> 6) + slot->bitmap_left, baseline - slot->bitmap_top);
        penX += slot->advance.x;
    }
    if (visible)
        endLine();
    return 1;
}

void ReleaseTextFonts() noexcept
{
    if (cachedFace)
        FT_Done_Face(cachedFace);
    cachedFace = nullptr;
    cachedIndex = -1;
    cachedPath[0] = '\0';
    if (library)
        FT_Done_FreeType(library);
    library = nullptr;
}

} // namespace tav::imageops
