#include "bindings/imaging_library.h"
#include "platform/font.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace tav;
using namespace tav::bindings;

constexpr int kW = 64, kH = 48;

struct Image {
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kW) * kH * 4, 0);
    uint8_t* data() { return px.data(); }
    uint8_t alpha(int x, int y) const { return px[(size_t(y) * kW + x) * 4 + 3]; }
    // Ink bounding box (alpha > 0); left > right when there is no ink.
    void Ink(int& left, int& top, int& right, int& bottom) const
    {
        left = kW, top = kH, right = -1, bottom = -1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (alpha(x, y))
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
    }
    int InkCount() const
    {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                n += alpha(x, y) != 0;
        return n;
    }
};

int32_t Draw(Image& image, const char* text, const platform::LogFont& font, IS3Rect rect,
             uint32_t colour = 0xFFFFFFFF, int32_t mode = kTextStraight)
{
    return IS40_DrawSmoothTextOnRGBA2(image.data(), kW, kH, kW * 4, text, &font, mode, rect, 0, 0, colour);
}

TEST(Is3Text, DefaultFontIsFound)
{
    char path[1024];
    int32_t index = -1;
    bool bold = true;
    double slanted = 1;
    ASSERT_TRUE(platform::FindFontFile("", 0, false, path, sizeof path, index, bold, slanted));
    EXPECT_EQ(slanted, 0.0);
    EXPECT_GT(std::strlen(path), 0u);
    EXPECT_GE(index, 0);
    // An unknown face still matches some font file.
    ASSERT_TRUE(platform::FindFontFile("No Such Face 1234", 700, true, path, sizeof path, index, bold, slanted));
    EXPECT_FALSE(platform::FindFontFile("", 0, false, path, 0, index, bold, slanted));
    // An upright file for an italic request comes with the slant to give it.
    ASSERT_TRUE(platform::FindFontFile("Noto Sans Mono", 400, true, path, sizeof path, index, bold, slanted));
    if (std::strstr(path, "NotoSansMono-Regular")) {
        EXPECT_NEAR(slanted, 0.2, 1e-9);
    }
}

TEST(Is3Text, StaysInsideTheRectangleAndTheImage)
{
    const platform::LogFont font;
    struct Case {
        IS3Rect rect;
        bool ink;
    };
    const Case cases[] = {
        {{10, 5, kW, kH}, true},  {{10, 5, 20, 15}, true},       {{-3, -4, kW, kH}, true},
        {{1000, 5, 2000, kH}, false}, {{-1000, 5, kW, kH}, false}, {{5, 5, 5, kH}, false},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, false},
        {{20, 40, kW, kH}, true}, // the line runs off the bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << " - " << c.rect.right << ","
                                        << c.rect.bottom);
        Image image;
        EXPECT_EQ(Draw(image, "Hamburg", font, c.rect), 1);
        int left, top, right, bottom;
        image.Ink(left, top, right, bottom);
        EXPECT_EQ(right >= 0, c.ink);
        if (right >= 0) {
            EXPECT_GE(left, std::max(c.rect.left, 0));
            EXPECT_GE(top, std::max(c.rect.top, 0));
            EXPECT_LT(right, std::min(c.rect.right, kW));
            EXPECT_LT(bottom, std::min(c.rect.bottom, kH));
        }
    }
}

TEST(Is3Text, CoverageMovesEveryChannelTowardTheColour)
{
    const platform::LogFont font;
    // colour red 200, green 100, blue 50, alpha 128 over (10, 20, 30, 40).
    for (int32_t mode : {kTextStraight, kTextPremultiplied, 7}) {
        SCOPED_TRACE(mode);
        Image image;
        for (size_t i = 0; i < image.px.size(); i += 4)
            image.px[i] = 10, image.px[i + 1] = 20, image.px[i + 2] = 30, image.px[i + 3] = 40;
        ASSERT_EQ(Draw(image, "H", font, {4, 4, kW, kH}, 200 | 100 << 8 | 50 << 16 | 128u << 24, mode), 1);
        const bool premultiplied = mode == kTextPremultiplied;
        const uint8_t old[4] = {10, 20, 30, 40};
        // A stem of H is fully covered: the pixel is the colour, premultiplied by 128 / 255 in mode 4.
        const uint8_t want[4] = {uint8_t(premultiplied ? 200 * 128 / 255 : 200),
                                 uint8_t(premultiplied ? 100 * 128 / 255 : 100),
                                 uint8_t(premultiplied ? 50 * 128 / 255 : 50), 128};
        int full = 0, partial = 0;
        for (size_t i = 0; i < image.px.size(); i += 4) {
            const uint8_t* p = &image.px[i];
            if (std::memcmp(p, want, 4) == 0) {
                ++full;
                continue;
            }
            if (p[3] == 40 && p[0] == 10)
                continue; // untouched
            ++partial;
            // Each channel lies between its old value and the colour's.
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(p[k] >= std::min(want[k], old[k]) && p[k] <= std::max(want[k], old[k])) << k;
        }
        EXPECT_GT(full, 10);
        EXPECT_GT(partial, 0);
    }
}

TEST(Is3Text, LinesUnderlineAndWeight)
{
    platform::LogFont font;
    Image one, two;
    ASSERT_EQ(Draw(one, "Hi", font, {3, 2, kW, kH}), 1);
    ASSERT_EQ(Draw(two, "Hi\r\nHi", font, {3, 2, kW, kH}), 1);
    int l1, t1, r1, b1, l2, t2, r2, b2;
    one.Ink(l1, t1, r1, b1);
    two.Ink(l2, t2, r2, b2);
    // The second line is the first moved down by one line height (the default 16-pixel font's ~19).
    const int lineHeight = b2 - b1;
    EXPECT_GE(lineHeight, 17);
    EXPECT_LE(lineHeight, 22);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
    ASSERT_GT(t1 + lineHeight, b1); // the lines do not touch
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t want = y <= b1 ? one.alpha(x, y) : y - lineHeight >= 0 ? one.alpha(x, y - lineHeight) : 0;
            ASSERT_EQ(two.alpha(x, y), want) << x << "," << y;
        }

    // An underline adds a full row spanning the text below the baseline.
    font.underline = 1;
    Image underlined;
    ASSERT_EQ(Draw(underlined, "Hi", font, {3, 2, kW, kH}), 1);
    int ul, ut, ur, ub;
    underlined.Ink(ul, ut, ur, ub);
    EXPECT_GT(ub, b1);
    for (int x = 3; x < r1; ++x)
        EXPECT_EQ(underlined.alpha(x, ub), 255) << x;

    // Bold puts more ink down than normal weight.
    platform::LogFont bold;
    bold.weight = 700;
    Image thick;
    ASSERT_EQ(Draw(thick, "Hi", bold, {3, 2, kW, kH}), 1);
    EXPECT_GT(thick.InkCount(), one.InkCount());

    // Italic leans right: the top of a stem starts further right than its foot. An upright call
    // after it is upright again.
    auto lean = [](const platform::LogFont& f) {
        Image image;
        EXPECT_EQ(Draw(image, "l", f, {10, 0, kW, kH}), 1);
        int l, t, r, b;
        image.Ink(l, t, r, b);
        auto leftmost = [&](int y) {
            for (int x = 0; x < kW; ++x)
                if (image.alpha(x, y) > 128)
                    return x;
            return -1;
        };
        return leftmost(t + 1) - leftmost(b - 1);
    };
    platform::LogFont italic;
    italic.italic = 1;
    EXPECT_GE(lean(italic), 2);
    EXPECT_EQ(lean(platform::LogFont{}), 0);
    // A face without an italic of its own (if installed) is slanted.
    std::strcpy(italic.faceName, "Noto Sans Mono");
    EXPECT_GE(lean(italic), 2);
}

TEST(Is3Text, HeightsFollowTheLogicalFont)
{
    auto capHeight = [](int32_t height) {
        platform::LogFont font;
        font.height = height;
        Image image;
        EXPECT_EQ(Draw(image, "H", font, {0, 0, kW, kH}), 1);
        int l, t, r, b;
        image.Ink(l, t, r, b);
        return b - t + 1;
    };
    const int byDefault = capHeight(0);
    EXPECT_EQ(byDefault, capHeight(-kDefaultEmPixels));
    EXPECT_NEAR(capHeight(-32), 2 * byDefault, 2);
    // A positive height is the cell (ascent + descent), so the letters come out smaller.
    EXPECT_LT(capHeight(16), byDefault);
    // The largest heights are limited and still laid out (their letters start below this image).
    platform::LogFont huge;
    huge.height = INT32_MIN;
    Image image;
    EXPECT_EQ(Draw(image, "H", huge, {-500, -3000, kW, kH}), 1);
    EXPECT_GT(image.InkCount(), 0);
}

TEST(Is3Text, Utf8AndLatin1Bytes)
{
    const platform::LogFont font;
    Image utf8, latin1, invalid;
    ASSERT_EQ(Draw(utf8, "\xC3\xA9", font, {2, 2, kW, kH}), 1); // U+00E9 in UTF-8
    ASSERT_EQ(Draw(latin1, "\xE9", font, {2, 2, kW, kH}), 1);   // the same letter as a Latin-1 byte
    EXPECT_EQ(utf8.px, latin1.px);
    EXPECT_GT(utf8.InkCount(), 0);
    // Truncated and overlong sequences fall back to bytes without reading past the text.
    EXPECT_EQ(Draw(invalid, "\xE2\x82", font, {2, 2, kW, kH}), 1);
    EXPECT_EQ(Draw(invalid, "\xC0\xAF\xF4\x90\x80\x80", font, {2, 2, kW, kH}), 1);
}

TEST(Is3Text, BadArguments)
{
    const platform::LogFont font;
    Image image;
    const IS3Rect rect{0, 0, kW, kH};
    EXPECT_EQ(IS40_DrawSmoothTextOnRGBA2(nullptr, kW, kH, kW * 4, "x", &font, 1, rect, 0, 0, ~0u), 0);
    EXPECT_EQ(IS40_DrawSmoothTextOnRGBA2(image.data(), kW, kH, kW * 4, nullptr, &font, 1, rect, 0, 0, ~0u), 0);
    EXPECT_EQ(IS40_DrawSmoothTextOnRGBA2(image.data(), kW, kH, kW * 4, "x", nullptr, 1, rect, 0, 0, ~0u), 0);
    EXPECT_EQ(IS40_DrawSmoothTextOnRGBA2(image.data(), kW, kH, kW * 4 - 1, "x", &font, 1, rect, 0, 0, ~0u), 0);
    EXPECT_EQ(IS40_DrawSmoothTextOnRGBA2(image.data(), 0, kH, 0, "x", &font, 1, rect, 0, 0, ~0u), 0);
    EXPECT_EQ(image.InkCount(), 0);
    // An unterminated face name is read only up to its 32 bytes.
    platform::LogFont odd;
    std::memset(odd.faceName, 'A', sizeof odd.faceName);
    EXPECT_EQ(IS40_DrawSmoothTextOnRGBA2(image.data(), kW, kH, kW * 4, "x", &odd, 1, rect, 0, 0, ~0u), 1);
    ReleaseTextFonts();
    EXPECT_EQ(IS40_DrawSmoothTextOnRGBA2(image.data(), kW, kH, kW * 4, "", &font, 1, rect, 0, 0, ~0u), 1);
}

} // namespace
