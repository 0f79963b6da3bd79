// Files written by another program (ImageMagick's convert) in the variants real files come in;
// our readers must agree with ImageMagick's own decoding of the same file. Skipped without it.
// (ImageMagick 6 writes TGA rows top first while the header says bottom first, so TGA is not
// among them; our own TGA files and stb_image cover it.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "io/io_test_util.h"
#include "tavwork.h"

namespace tav::test {
namespace {

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

bool RunCommand(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST(ForeignFiles, ReadAsTheirWriterReadsThem)
{
    if (!HaveConvert())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    constexpr int32_t w = 45, h = 31;
    const std::string source = TempPath("foreign_src.png");
    const std::vector<uint8_t> picture = TestPicture(w, h, 4);
    ASSERT_NE(TAV_WriteToFileRGBA32(picture.data(), w, h, source.c_str(), ".png", 72), 0);
    struct Case {
        const char* options; // convert options before the output name
        const char* output;  // output name with its format prefix
        int maxDifference;   // largest channel difference from ImageMagick's decoding
        bool opaque;         // the file carries no alpha
    };
    const Case cases[] = {
        {"-alpha off", "BMP3:x.bmp", 0, true},
        {"-alpha off -type Palette -compress RLE", "BMP3:x.bmp", 0, true},
        {"-alpha off -colors 16 -compress RLE", "BMP3:x.bmp", 0, true},
        {"-alpha off -type Palette -colors 2", "BMP3:x.bmp", 0, true},
        {"", "BMP:x.bmp", 0, false},
        {"-alpha off -define bmp:subtype=RGB565", "BMP:x.bmp", 0, true},
        {"-depth 16", "PNG64:x.png", 0, false},
        {"-colorspace Gray", "PNG:x.png", 0, false},
        {"-alpha off -type Palette", "PNG8:x.png", 0, true},
        {"-interlace PNG", "PNG:x.png", 0, false},
        {"-alpha off -quality 90", "JPEG:x.jpg", 2, true},
        {"-alpha off -interlace JPEG", "JPEG:x.jpg", 2, true},
        {"-alpha off -colorspace Gray", "JPEG:x.jpg", 2, true},
        {"-alpha off -colorspace CMYK", "JPEG:x.jpg", 3, true},
        {"-compress zip", "TIFF:x.tif", 0, false},
        {"-compress none -alpha off", "TIFF:x.tif", 0, true},
        {"-depth 16 -compress lzw", "TIFF:x.tif", 1, false},
        {"-interlace plane -alpha off", "TIFF:x.tif", 0, true},
        {"-interlace plane", "TIFF:x.tif", 0, false},
        {"-interlace plane -depth 16", "TIFF:x.tif", 1, false},
        {"-colorspace Gray -depth 16", "TIFF:x.tif", 1, false},
        {"-define tiff:tile-geometry=16x16 -alpha off", "TIFF:x.tif", 0, true},
        {"-alpha off -type Palette", "TIFF:x.tif", 1, true}, // 16-bit palette entries narrowed by libtiff
        {"-alpha off -compress jpeg -quality 95", "TIFF:x.tif", 4, true},
        {"-alpha off", "GIF:x.gif", 0, true},
        {"-alpha off -interlace GIF", "GIF:x.gif", 0, true},
        {"-alpha off", "PCX:x.pcx", 0, true},
        {"-alpha off -type Palette", "PCX:x.pcx", 0, true},
        {"-alpha off", "PSD:x.psd", 0, true},
        // A PSD's merged image with transparency is read as matted against white; ImageMagick's
        // writer does not matte, so that variant is not compared here.
        {"-alpha off -compress RLE", "PSD:x.psd", 0, true},
        {"-define webp:lossless=true", "WEBP:x.webp", 0, false},
        {"-quality 80", "WEBP:x.webp", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << " " << c.output);
        const std::string output = c.output;
        const std::string format = output.substr(0, output.find(':'));
        const std::string file = TempPath("foreign_" + output.substr(output.find(':') + 1));
        const std::string raw = TempPath("foreign.rgba");
        ASSERT_TRUE(RunCommand("convert '" + source + "' " + c.options + " " + format + ":'" + file + "'"));
        ASSERT_TRUE(RunCommand("convert '" + file + "[0]' -depth 8 RGBA:'" + raw + "'"));
        const std::vector<uint8_t> want = FileBytes(raw);
        ASSERT_EQ(want.size(), static_cast<size_t>(w) * h * 4);
        std::vector<uint8_t> got(want.size());
        ASSERT_EQ(TAV_ReadFromFileRGBA32(got.data(), w, h, file.c_str()), 1);
        int worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            // Colour under full transparency carries no information.
            if (i % 4 != 3 && want[i - i % 4 + 3] == 0 && got[i - i % 4 + 3] == 0)
                continue;
            const int d = std::abs(int(got[i]) - int(want[i]));
            if (d > worst)
                worst = d, at = i;
        }
        EXPECT_LE(worst, c.maxDifference) << "at pixel " << at / 4 << " channel " << at % 4 << ": ours "
                                           << int(got[at]) << ", theirs " << int(want[at]);
        if (c.opaque) {
            for (size_t i = 3; i < got.size(); i += 4)
                ASSERT_EQ(got[i], 255);
        }
        std::remove(file.c_str());
        std::remove(raw.c_str());
    }
    std::remove(source.c_str());
}

} // namespace
} // namespace tav::test
