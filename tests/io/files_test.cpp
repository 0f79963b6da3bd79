// Image files through the exports: round trips per format, resolutions, extensions, the imported
// image, sized reads and the fitted copies.
#include "bindings/imaging_library.h"
#include "codecs/codec_internal.h"
#include "engine/buffer.h"
#include "engine/errors.h"
#include "io/files.h"
#include "io/io_test_util.h"
#include "tavwork.h"
#include "test_fixture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace tav::test {
namespace {

// Each row drives one CheckRoundTrip case. The tolerance is compared with a truncated quotient, so
// 60 lets the mean channel difference reach just under 6.1 levels, while 0 asks for identical
// bytes.
struct RoundTrip {
    const char* extension;
    int channels;   // what we hand the writer
    int tolerance;  // mean channel difference after reading back, x 10 (0 = lossless)
    bool flat;      // few colours (palette formats)
    int dpi;        // dpi the reader reports back (0 = not checked)
};

// The GIF row uses the flat picture because its palette can only give the colours back exactly
// when there are few of them. The ".BMP" and ".Jpg" rows repeat earlier formats to show that
// letter case changes neither the write nor the read.
const RoundTrip kRgb24[] = {
    {".bmp", 3, 0, false, 300}, {".png", 3, 0, false, 300}, {".jpg", 3, 60, false, 300},
    {".gif", 3, 0, true, 0},    {".pcx", 3, 0, false, 0},   {".psd", 3, 0, false, 300},
    {".BMP", 3, 0, false, 300}, {".Jpg", 3, 60, false, 300},
};
// These go through the four-channel export, so alpha is compared as well as colour. TGA has its
// dpi check switched off; ReportedForFilesAsWritten covers what is reported for it.
const RoundTrip kRgba32[] = {{".png", 4, 0, false, 300}, {".tga", 4, 0, false, 0}, {".tif", 4, 0, false, 300}};

// Writes the picture, imports it, compares it with the source, then checks that the sized reads
// deliver the same pixels. A failing ASSERT returns from this helper only, so the calling loop
// goes on with the next case. The imported image stays in the global buffer, and the caller has to
// delete it.
void CheckRoundTrip(const RoundTrip& c, int32_t width, int32_t height)
{
    SCOPED_TRACE(testing::Message() << c.extension << " " << width << " x " << height);
    const std::string path = TempPath(std::string("rt") + c.extension);
    const std::vector<uint8_t> picture = TestPicture(width, height, c.channels, c.flat);
    const int32_t written = c.channels == 3
                                ? TAV_WriteToFileRGB24(picture.data(), width, height, path.c_str(), c.extension, 300)
                                : TAV_WriteToFileRGBA32(picture.data(), width, height, path.c_str(), c.extension, 300);
    ASSERT_NE(written, 0);
    ASSERT_EQ(TAV_ReadFromFile(path.c_str()), 1);
    // The size has to be confirmed before the copy below: TAV_GetNewRGBA32 takes no buffer length,
    // so a larger imported image would run past the end of back.
    ASSERT_EQ(TAV_GetNewRGBAWidth(), width);
    ASSERT_EQ(TAV_GetNewRGBAHeight(), height);
    std::vector<uint8_t> back(static_cast<size_t>(width) * height * 4);
    TAV_GetNewRGBA32(back.data());
    int64_t total = 0;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        for (int ch = 0; ch < 3; ++ch)
            total += std::abs(int(back[4 * i + ch]) - int(picture[c.channels * i + ch]));
        // Three-channel sources have no alpha, so they must come back fully opaque. Alpha gets no
        // tolerance, not even for JPEG.
        const int wantAlpha = c.channels == 4 ? picture[4 * i + 3] : 255;
        ASSERT_EQ(back[4 * i + 3], wantAlpha) << "pixel " << i;
    }
    // Lossless formats need their own branch because the quotient below truncates: at 37 x 23
    // there are 2553 samples, and a total error of 255 would give 2550 / 2553 = 0 and pass.
    if (c.tolerance == 0) {
        EXPECT_EQ(total, 0);
    } else {
        // At 37 x 23 with tolerance 60 the largest accepted total is 15573, since 155730 / 2553
        // truncates to 60. Widening width to 64 bits first keeps the sample count from overflowing
        // an int.
        EXPECT_LE(total * 10 / (int64_t{width} * height * 3), c.tolerance);
    }
    // This needs the four-channel test picture to hold at least one alpha below 255, even when it
    // is a single pixel.
    EXPECT_EQ(TAV_IsNewRGBA32Transparent(), c.channels == 4 ? 1 : 0);
    if (c.dpi) {
        EXPECT_EQ(TAV_GetDPIFromFile(path.c_str()), c.dpi);
    }
    // The sized reads agree with the imported picture.
    std::vector<uint8_t> sized(back.size(), 0);
    // The reference is the imported picture, not the source, so the comparison can be exact for
    // JPEG too: two decodes of one file have to agree.
    ASSERT_EQ(TAV_ReadFromFileRGBA32(sized.data(), width, height, path.c_str()), 1);
    EXPECT_EQ(sized, back);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    ASSERT_EQ(TAV_ReadFromFileRGB24(rgb.data(), width, height, path.c_str()), 1);
    // The steps differ, 3 bytes per pixel against 4, so whole buffers can't be compared; each
    // pixel's three colour bytes are matched and the alpha byte is skipped.
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        ASSERT_EQ(std::memcmp(&rgb[3 * i], &back[4 * i], 3), 0);
    std::remove(path.c_str());
}

TEST(FileRoundTrip, EveryWrittenFormatReadsBack)
{
    // Odd sizes exercise row padding (BMP, PCX) and partial blocks (JPEG).
    for (const RoundTrip& c : kRgb24) {
        // At 37 pixels a 24-bit row is 111 bytes, which BMP pads to 112, and neither 37 nor 23 is
        // a multiple of the 8-pixel JPEG block. The 1 x 1 case is the smallest picture, where
        // padding or block filling makes up most of the data.
        CheckRoundTrip(c, 37, 23);
        CheckRoundTrip(c, 1, 1);
    }
    for (const RoundTrip& c : kRgba32) {
        CheckRoundTrip(c, 37, 23);
        CheckRoundTrip(c, 1, 1);
    }
    TAV_DeleteNewRGBA();
}

// Checks the writers against an independent reader. A mistake shared by our writer and our reader
// would cancel out in the round trip above, but not here.
TEST(FileRoundTrip, IdentifyReadsWhatWeWrote)
{
    if (!HaveIdentify())
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    struct Case {
        const char* extension;
        int channels;
        // An empty string marks the row that is checked by its bytes instead of by identify.
        const char* want; // "%w %h %m"
        bool resolution;  // also "%x" per inch
    };
    const Case cases[] = {
        {".bmp", 3, "37 23 BMP3", true}, {".png", 3, "37 23 PNG", true}, {".jpg", 3, "37 23 JPEG", true},
        {".gif", 3, "37 23 GIF", false}, {".pcx", 3, "37 23 PCX", false}, {".psd", 3, "37 23 PSD", true},
        {".png", 4, "37 23 PNG", true},  {".tga", 4, "37 23 TGA", false}, {".tif", 4, "37 23 TIFF", true},
        {".emf", 3, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extension << " " << c.channels);
        // The channel count is part of the name because .png appears twice, once per export, and
        // the two cases should not share a file.
        const std::string path = TempPath(std::string("id") + std::to_string(c.channels) + c.extension);
        const std::vector<uint8_t> picture = TestPicture(37, 23, c.channels, true);
        ASSERT_NE(c.channels == 3 ? TAV_WriteToFileRGB24(picture.data(), 37, 23, path.c_str(), c.extension, 300)
                                  : TAV_WriteToFileRGBA32(picture.data(), 37, 23, path.c_str(), c.extension, 300),
                  0);
        if (!*c.want) {
            // Our EMF: the magic bytes say enhanced metafile whatever the extension.
            const std::vector<uint8_t> bytes = FileBytes(path);
            // The signature occupies bytes 40 to 43, so 44 bytes is the least that makes the
            // comparison below stay in range.
            ASSERT_GE(bytes.size(), 44u);
            EXPECT_EQ(std::memcmp(&bytes[40], " EMF", 4), 0);
            continue;
        }
        EXPECT_EQ(Identify(path, "%w %h %m"), c.want);
        if (c.resolution) {
            // identify reports per centimetre for some formats; convert to per inch.
            const std::string units = Identify(path, "%U");
            const double x = std::atof(Identify(path, "%x").c_str());
            // At 118.11 pixels per centimetre this gives 118.11 x 2.54 = 299.9994. The tolerance
            // of 1 absorbs such losses from storing the resolution in metric units.
            const double perInch = units == "PixelsPerCentimeter" ? x * 2.54 : x;
            EXPECT_NEAR(perInch, 300.0, 1.0) << units;
        }
        if (c.channels == 4) {
            // Anything but False passes, so the check does not depend on the word identify uses
            // for a picture that has alpha.
            EXPECT_NE(Identify(path, "%A"), "False");
        }
        std::remove(path.c_str());
    }
}

// The path carries no extension here, so the format can only come from the extension argument.
// Matching has to be exact apart from letter case, and a refused write must not leave a file
// behind.
TEST(FileWrite, ExtensionsMatchIgnoringCaseOnly)
{
    const std::vector<uint8_t> picture = TestPicture(8, 8, 3);
    const std::string path = TempPath("ext");
    ASSERT_NE(TAV_WriteToFileRGB24(picture.data(), 8, 8, path.c_str(), ".JPG", 96), 0);
    // A JPEG stream starts with the marker bytes FF D8, so the first byte shows that ".JPG" really
    // chose that writer.
    EXPECT_EQ(FileBytes(path)[0], 0xFF);
    // The good file has to go before the loop, or the FileExists checks would find it and blame
    // the refused writes.
    std::remove(path.c_str());
    // ".tif" and ".tga" are valid for the RGBA export but not for this one. The rest are near
    // misses: a longer spelling, a missing dot, a trailing space or dot, and nothing at all.
    for (const char* bad : {".jpeg", ".tif", ".tga", "jpg", ".jpg ", "", ".png."}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(TAV_WriteToFileRGB24(picture.data(), 8, 8, path.c_str(), bad, 96), 0);
        EXPECT_FALSE(FileExists(path));
    }
    const std::vector<uint8_t> rgba = TestPicture(8, 8, 4);
    // The reverse of the list above: ".bmp", ".jpg" and ".gif" belong to the RGB export only, and
    // ".tiff" is refused although ".tif" is accepted.
    for (const char* bad : {".bmp", ".jpg", ".tiff", ".gif"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(TAV_WriteToFileRGBA32(rgba.data(), 8, 8, path.c_str(), bad, 96), 0);
        EXPECT_FALSE(FileExists(path));
    }
    // A null extension, null pixels, a zero width and a directory that does not exist each have to
    // end in a return of 0.
    EXPECT_EQ(TAV_WriteToFileRGB24(picture.data(), 8, 8, path.c_str(), nullptr, 96), 0);
    EXPECT_EQ(TAV_WriteToFileRGB24(nullptr, 8, 8, path.c_str(), ".png", 96), 0);
    EXPECT_EQ(TAV_WriteToFileRGB24(picture.data(), 0, 8, path.c_str(), ".png", 96), 0);
    EXPECT_EQ(TAV_WriteToFileRGB24(picture.data(), 8, 8, "/nonexistent-dir/x.png", ".png", 96), 0);
}

TEST(FileWrite, MetafileExtensionsBothWriteEnhancedMetafiles)
{
    // The canvas must exist before the read, because a metafile is rendered at canvas size. It is
    // exactly twice the 20 x 15 picture in each direction, so the result can be compared pixel by
    // pixel.
    TAV_CreateImage(nullptr, 40, 30, 32, 0);
    const std::vector<uint8_t> picture = TestPicture(20, 15, 3);
    for (const char* e : {".emf", ".wmf", ".WMF"}) {
        SCOPED_TRACE(e);
        const std::string path = TempPath(std::string("meta") + e);
        ASSERT_NE(TAV_WriteToFileRGB24(picture.data(), 20, 15, path.c_str(), e, 96), 0);
        const std::vector<uint8_t> bytes = FileBytes(path);
        // An enhanced metafile header with all its extensions is 108 bytes long. It opens with
        // record type 1, stored little-endian, which is why byte 0 is compared with 1 below.
        ASSERT_GE(bytes.size(), 108u);
        EXPECT_EQ(bytes[0], 1);
        EXPECT_EQ(std::memcmp(&bytes[40], " EMF", 4), 0);
        // Reading renders it at canvas size: every 2 x 2 block is one source pixel.
        ASSERT_EQ(TAV_ReadFromFile(path.c_str()), 1);
        ASSERT_EQ(TAV_GetNewRGBAWidth(), 40);
        ASSERT_EQ(TAV_GetNewRGBAHeight(), 30);
        std::vector<uint8_t> back(40 * 30 * 4);
        TAV_GetNewRGBA32(back.data());
        // Halving the canvas position with integer division finds the source pixel: canvas pixel
        // (39, 29) must equal source pixel (19, 14).
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(back[(y * 40 + x) * 4 + c], picture[((y / 2) * 20 + x / 2) * 3 + c]) << x << "," << y;
        std::remove(path.c_str());
    }
    TAV_DeleteNewRGBA();
    TAV_DeleteImage();
}

TEST(FileDpi, SnapsAndConvertsByUnit)
{
    struct Snap {
        int32_t in, out;
    };
    // A value within 1 of 96, 150, 200, 300, 450 or 600 goes to that resolution, and the others
    // become 72. The fallback is not the nearest value: 98 is only 2 away from 96 and still gives
    // 72.
    for (const Snap& s : {Snap{95, 96}, Snap{97, 96}, Snap{98, 72}, Snap{149, 150}, Snap{151, 150}, Snap{199, 200},
                          Snap{301, 300}, Snap{302, 72}, Snap{449, 450}, Snap{600, 600}, Snap{601, 600}, Snap{72, 72},
                          Snap{100, 72}, Snap{0, 72}, Snap{-5, 72}}) {
        SCOPED_TRACE(s.in);
        EXPECT_EQ(io::SnapDPI(s.in), s.out);
    }
    using namespace bindings;
    // The unit code means something different in each format: 2 is per metre for BMP, per
    // centimetre for JPEG and per inch for TIFF. Results are truncated, so 11811 x 0.0254 =
    // 299.9994 gives 299.
    EXPECT_EQ(io::DotsPerInch(kIS3BMP, 11811, 2), 299);    // 300 dpi in pixels per metre, truncated
    EXPECT_EQ(io::DotsPerInch(kIS3BMP, 118, 1), 299);      // per centimetre
    EXPECT_EQ(io::DotsPerInch(kIS3PNG, 11811, 1), 299);
    // Unit 0 gives no absolute size in PNG, nor in JPEG below, so the stored number is ignored and
    // 72 is returned.
    EXPECT_EQ(io::DotsPerInch(kIS3PNG, 11811, 0), 72);
    EXPECT_EQ(io::DotsPerInch(kIS3JPG, 300, 1), 300);
    EXPECT_EQ(io::DotsPerInch(kIS3JPG, 118, 2), 299);
    EXPECT_EQ(io::DotsPerInch(kIS3JPG, 300, 0), 72);
    EXPECT_EQ(io::DotsPerInch(kIS3TIFF, 299.7, 2), 299);
    // Here the fraction survives the conversion: 118.2 x 2.54 = 300.228, which truncates to 300,
    // whereas a whole 118 would give 299.
    EXPECT_EQ(io::DotsPerInch(kIS3PSD, 118.2, 3), 300);
    EXPECT_EQ(io::DotsPerInch(kIS3GIF, 300, 1), 72);
}

TEST(FileDpi, ReportedForFilesAsWritten)
{
    const std::vector<uint8_t> rgb = TestPicture(8, 8, 3);
    const std::vector<uint8_t> rgba = TestPicture(8, 8, 4);
    struct Case {
        const char* extension;
        bool alpha;
        int32_t dpi, want;
    };
    // These values pass through writing, reading and snapping together. A TIFF written at 299
    // reports 300, a JPEG written at 100 reports 72, and TGA and GIF report 72 although 300 was
    // asked for.
    for (const Case& c : {Case{".jpg", false, 72, 72}, Case{".jpg", false, 100, 72}, Case{".tif", true, 299, 300},
                          Case{".jpg", false, 150, 150}, Case{".png", false, 600, 600}, Case{".bmp", false, 96, 96},
                          Case{".psd", false, 450, 450}, Case{".tga", true, 300, 72}, Case{".gif", false, 300, 72}}) {
        SCOPED_TRACE(testing::Message() << c.extension << " " << c.dpi);
        const std::string path = TempPath(std::string("dpi") + c.extension);
        ASSERT_NE(c.alpha ? TAV_WriteToFileRGBA32(rgba.data(), 8, 8, path.c_str(), c.extension, c.dpi)
                          : TAV_WriteToFileRGB24(rgb.data(), 8, 8, path.c_str(), c.extension, c.dpi),
                  0);
        EXPECT_EQ(TAV_GetDPIFromFile(path.c_str()), c.want);
        std::remove(path.c_str());
    }
    // A file that can't be read gives the default of 72 rather than an error value, so callers
    // can't tell it from a file that really is 72 dpi.
    EXPECT_EQ(TAV_GetDPIFromFile("/nonexistent/file.png"), 72);
    EXPECT_EQ(TAV_GetDPIFromFile(nullptr), 72);
}

TEST(NewRGBA, BufferLifecycle)
{
    // This expects no imported image to be left over, so tests that run earlier in the same
    // process have to delete theirs.
    EXPECT_EQ(TAV_IsNewRGBA32Transparent(), 0);
    uint8_t untouched[4] = {1, 2, 3, 4};
    // With no image imported, the copy exports must return without writing to the destination.
    TAV_GetNewRGBA32(untouched);
    TAV_GetNewRGBA24(untouched);
    EXPECT_EQ(untouched[0], 1);
    io::CreateNewRGBA(3, 2);
    ASSERT_TRUE(io::NewRGBA.pixels);
    std::memset(io::NewRGBA.pixels.get(), 255, 24);
    EXPECT_EQ(TAV_IsNewRGBA32Transparent(), 0);
    // Byte 23 is the alpha of the last of the six pixels (5 x 4 + 3). A single step below 255
    // there is enough to count as transparent.
    io::NewRGBA.pixels[23] = 254;
    EXPECT_EQ(TAV_IsNewRGBA32Transparent(), 1);
    io::NewRGBA.pixels[0] = 10, io::NewRGBA.pixels[1] = 20, io::NewRGBA.pixels[2] = 30;
    uint8_t rgb[18] = {};
    TAV_GetNewRGBA24(rgb);
    EXPECT_EQ(rgb[0], 10);
    EXPECT_EQ(rgb[2], 30);
    EXPECT_EQ(rgb[3], 255);
    TAV_DeleteNewRGBA();
    // The second call runs with the buffer already gone: deleting has to be repeatable.
    TAV_DeleteNewRGBA();
    EXPECT_FALSE(io::NewRGBA.pixels);
    EXPECT_EQ(TAV_IsNewRGBA32Transparent(), 0);
    EXPECT_EQ(TAV_SetInNewRGBA(), 0);
}

// The scan reads sixteen pixels at a time and the rest one by one: one pixel short of opaque is
// found wherever it sits, in a block or in the tail, and a colour byte of 0 is not taken for it.
TEST(NewRGBA, TransparencyIsFoundAtEveryPosition)
{
    io::CreateNewRGBA(37, 3); // 111 pixels: six whole blocks and a tail of 15
    ASSERT_TRUE(io::NewRGBA.pixels);
    const size_t pixels = 37 * 3;
    for (size_t at = 0; at < pixels; ++at) {
        SCOPED_TRACE(at);
        // The whole buffer is refilled in each round, since the previous round left two colour
        // bytes at 0 and one alpha at 254.
        std::memset(io::NewRGBA.pixels.get(), 255, pixels * 4);
        // For position 5 this clears bytes 20 and 22, red and blue, while alpha byte 23 stays 255.
        // The answer must stay 0 until that alpha byte is lowered.
        io::NewRGBA.pixels[at * 4] = 0, io::NewRGBA.pixels[at * 4 + 2] = 0;
        EXPECT_EQ(TAV_IsNewRGBA32Transparent(), 0);
        io::NewRGBA.pixels[at * 4 + 3] = 254;
        EXPECT_EQ(TAV_IsNewRGBA32Transparent(), 1);
    }
    TAV_DeleteNewRGBA();
}

TEST(NewRGBA, FailedAllocationKeepsSizeAndReports)
{
    engine::SetLastError("");
    // A count of 0 makes the very next allocation fail and -1 switches the fault off. The fault is
    // armed around this single call so that no other allocation is hit.
    allocationsUntilFailure = 0;
    io::CreateNewRGBA(5, 7);
    allocationsUntilFailure = -1;
    EXPECT_FALSE(io::NewRGBA.pixels);
    // The size is set even though the pixels are missing. Code that uses the buffer therefore has
    // to test the pixel pointer; a nonzero size does not prove there is an image.
    EXPECT_EQ(TAV_GetNewRGBAWidth(), 5);
    EXPECT_EQ(TAV_GetNewRGBAHeight(), 7);
    EXPECT_STREQ(TAV_GetLastError(), "CreateNewRGBA Excpt");
    uint8_t untouched[4] = {9, 9, 9, 9};
    TAV_GetNewRGBA32(untouched);
    EXPECT_EQ(untouched[0], 9);
}

TEST(FileRead, SizedReadsRefuseOtherSizesAndLeaveTheBuffer)
{
    const std::vector<uint8_t> picture = TestPicture(10, 6, 4);
    for (const char* e : {".png", ".tif", ".tga"}) {
        SCOPED_TRACE(e);
        const std::string path = TempPath(std::string("sized") + e);
        ASSERT_NE(TAV_WriteToFileRGBA32(picture.data(), 10, 6, path.c_str(), e, 72), 0);
        std::vector<uint8_t> dst(10 * 6 * 4, 0xAB);
        // 6 x 10 and -10 x -6 both multiply to the same 60 pixels as 10 x 6, so a check on the
        // area alone would let them through. Width and height must match separately.
        for (auto [w, h] : {std::pair{6, 10}, std::pair{10, 5}, std::pair{11, 6}, std::pair{0, 0}, std::pair{-10, -6}}) {
            EXPECT_EQ(TAV_ReadFromFileRGBA32(dst.data(), w, h, path.c_str()), 0);
            EXPECT_EQ(TAV_ReadFromFileRGB24(dst.data(), w, h, path.c_str()), 0);
        }
        EXPECT_EQ(TAV_ReadFromFileRGBA32(nullptr, 10, 6, path.c_str()), 0);
        for (uint8_t b : dst)
            ASSERT_EQ(b, 0xAB);
        // Reading into the same buffer with the right size shows that the refusals above came from
        // the size and not from a bad file.
        ASSERT_EQ(TAV_ReadFromFileRGBA32(dst.data(), 10, 6, path.c_str()), 1);
        EXPECT_EQ(dst, picture);
        std::remove(path.c_str());
    }
    const std::vector<uint8_t> rgb = TestPicture(10, 6, 3);
    for (const char* e : {".bmp", ".jpg", ".gif", ".pcx", ".psd"}) {
        SCOPED_TRACE(e);
        const std::string path = TempPath(std::string("sized") + e);
        ASSERT_NE(TAV_WriteToFileRGB24(rgb.data(), 10, 6, path.c_str(), e, 72), 0);
        std::vector<uint8_t> dst(10 * 6 * 4, 0xAB);
        EXPECT_EQ(TAV_ReadFromFileRGBA32(dst.data(), 6, 10, path.c_str()), 0);
        for (uint8_t b : dst)
            ASSERT_EQ(b, 0xAB);
        // Only success is checked, not the pixels, because this picture has many colours and JPEG
        // and GIF need not return them exactly.
        EXPECT_EQ(TAV_ReadFromFileRGBA32(dst.data(), 10, 6, path.c_str()), 1);
        std::remove(path.c_str());
    }
    std::vector<uint8_t> dst(10 * 6 * 4);
    EXPECT_EQ(TAV_ReadFromFile("/nonexistent/x.png"), 0);
    EXPECT_EQ(TAV_ReadFromFile(nullptr), 0);
    EXPECT_EQ(TAV_ReadFromFile(::testing::TempDir().c_str()), 0); // a directory
    // The path has to be refused up front; a reader that tried to load the file to its end would
    // never finish.
    EXPECT_EQ(TAV_ReadFromFile("/dev/zero"), 0);                   // a device that never ends
    EXPECT_EQ(TAV_GetDPIFromFile("/dev/zero"), 72);
    EXPECT_EQ(TAV_ReadFromFileRGB24(dst.data(), 10, 6, "/nonexistent/x.png"), 0);
    EXPECT_EQ(TAV_ReadFromFileRGBA32(dst.data(), 10, 6, nullptr), 0);
}

TEST(FileFit, ThumbnailAndWebPictureBoxes)
{
    struct Case {
        int32_t w, h, mw, mh, wantW, wantH;
    };
    // The longer side becomes 100, even if that enlarges the picture, and the other side is scaled
    // and truncated: 7 x 3 gives 3 x 100 / 7 = 42. For 5000 x 2 the short side would come to 0 and
    // is held at 1. The box fields are unused here.
    for (const Case& c : {Case{50, 200, 0, 0, 25, 100}, Case{200, 200, 0, 0, 100, 100}, Case{300, 150, 0, 0, 100, 50},
                          Case{7, 3, 0, 0, 100, 42}, Case{5000, 2, 0, 0, 100, 1}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        int32_t w = 0, h = 0;
        io::ThumbnailSize(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
    }
    // The picture is shrunk to fit the box and never enlarged, so 300 x 200 stays as it is. The
    // tighter side decides: 1000 x 100 into 400 x 50 is limited by width and gives 400 x 40, while
    // 100 x 1000 is limited by height and gives 5 x 50.
    for (const Case& c : {Case{800, 600, 400, 400, 400, 300}, Case{300, 200, 400, 400, 300, 200},
                          Case{600, 800, 400, 400, 300, 400}, Case{1000, 100, 400, 50, 400, 40},
                          Case{100, 1000, 400, 50, 5, 50}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " into " << c.mw << " x " << c.mh);
        int32_t w = 0, h = 0;
        io::WebPicSize(c.w, c.h, c.mw, c.mh, &w, &h);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
    }
}

TEST(FileFit, ThumbnailAndWebPictureFiles)
{
    struct Case {
        int32_t w, h;
        bool web;
        int32_t wantW, wantH;
    };
    for (const Case& c : {Case{50, 200, false, 25, 100}, Case{200, 200, false, 100, 100},
                          Case{800, 600, true, 400, 300}, Case{300, 200, true, 300, 200}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.web ? " web" : " thumbnail"));
        const std::string src = TempPath("fit_src.png"), dst = TempPath(c.web ? "fit.jpg" : "fit.bmp");
        const std::vector<uint8_t> picture = TestPicture(c.w, c.h, 4);
        ASSERT_NE(TAV_WriteToFileRGBA32(picture.data(), c.w, c.h, src.c_str(), ".png", 72), 0);
        EXPECT_EQ(c.web ? TAV_MakeWebPic(src.c_str(), dst.c_str(), 400, 400) : TAV_MakeThumbnail(src.c_str(), dst.c_str()),
                  0);
        ASSERT_EQ(TAV_ReadFromFile(dst.c_str()), 1);
        EXPECT_EQ(TAV_GetNewRGBAWidth(), c.wantW);
        EXPECT_EQ(TAV_GetNewRGBAHeight(), c.wantH);
        // The source is written with alpha, but the BMP and JPEG copies must read back opaque.
        EXPECT_EQ(TAV_IsNewRGBA32Transparent(), 0);
        const std::vector<uint8_t> head = FileBytes(dst);
        EXPECT_EQ(head[0], c.web ? 0xFF : 'B');
        std::remove(src.c_str());
        std::remove(dst.c_str());
    }
    TAV_DeleteNewRGBA();
}

} // namespace
} // namespace tav::test

namespace tav::test {
namespace {

TEST(FileFaults, AllocationFailuresReportTheOperation)
{
    const std::vector<uint8_t> picture = TestPicture(12, 8, 4);
    const std::string src = TempPath("fault.png"), dst = TempPath("fault_out.bmp");
    ASSERT_NE(TAV_WriteToFileRGBA32(picture.data(), 12, 8, src.c_str(), ".png", 72), 0);
    struct Case {
        const char* want;
        int64_t allowed; // allocations that succeed before the failing one
        // Stored as a callable so that building the table allocates nothing from the fault
        // countdown; the operation runs later, once the countdown is armed.
        std::function<void()> call;
    };
    std::vector<uint8_t> out(64 * 64 * 4);
    const Case cases[] = {
        // The file source succeeds; the imported buffer does not.
        {"CreateNewRGBA Excpt", 1, [&] { EXPECT_EQ(TAV_ReadFromFile(src.c_str()), 0); }},
        {"MakeThumbnails Excpt", 1, [&] { EXPECT_EQ(TAV_MakeThumbnail(src.c_str(), dst.c_str()), 0); }},
        {"MakeWebPic Excpt", 1, [&] { EXPECT_EQ(TAV_MakeWebPic(src.c_str(), dst.c_str(), 5, 5), 0); }},
        {"GetResizedNewRGB24 Excpt", 0, [&] { TAV_GetResizedNewRGBA24(out.data(), 30, 20); }},
        {"WriteToFileRGB24 Excpt", 0,
         [&] { EXPECT_EQ(TAV_WriteToFileRGB24(picture.data(), 12, 8, dst.c_str(), ".gif", 72), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        // A fresh import is needed each time: the first case ends without pixels, and the resize
        // case works on the imported image. It must come before the fault is armed, or its own
        // allocations would use up the count.
        ASSERT_EQ(TAV_ReadFromFile(src.c_str()), 1);
        // Clearing the message keeps the text of the previous case from satisfying the comparison
        // when the current one reports nothing.
        TAV_SetLastError("");
        allocationsUntilFailure = c.allowed;
        c.call();
        allocationsUntilFailure = -1;
        EXPECT_STREQ(TAV_GetLastError(), c.want);
    }
    TAV_DeleteNewRGBA();
    std::remove(src.c_str());
    std::remove(dst.c_str());
}

} // namespace
} // namespace tav::test

namespace tav::test {
namespace {

// Fields other readers rely on, straight from the bytes we write.
TEST(FileWrite, HeadersCarryTheFormatFields)
{
    const std::vector<uint8_t> rgb = TestPicture(9, 4, 3, true), rgba = TestPicture(9, 4, 4);
    auto written = [&](const char* e, bool alpha) {
        const std::string path = TempPath(std::string("fields") + e);
        // EXPECT is used because the fatal ASSERT form only compiles in functions that return
        // void, and this lambda returns the bytes.
        EXPECT_NE(alpha ? TAV_WriteToFileRGBA32(rgba.data(), 9, 4, path.c_str(), e, 300)
                        : TAV_WriteToFileRGB24(rgb.data(), 9, 4, path.c_str(), e, 300),
                  0);
        std::vector<uint8_t> bytes = FileBytes(path);
        std::remove(path.c_str());
        return bytes;
    };
    using bindings::Be32;
    using bindings::Le16;
    using bindings::Le32;
    {
        SCOPED_TRACE("bmp: 24 bits, bottom-up (positive height), 11811 pixels per metre");
        const std::vector<uint8_t> b = written(".bmp", false);
        ASSERT_EQ(b.size(), 54u + 4 * 28); // rows of 27 bytes padded to 28
        const auto u16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
        // Each half is made unsigned before the shift, so an upper half of 0x8000 or more can't
        // run into the sign bit of an int.
        const auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
        EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "BM");
        EXPECT_EQ(u32(2), 54u + 4 * 28); // file size
        EXPECT_EQ(u32(10), 54u);         // pixel offset
        EXPECT_EQ(u32(14), 40u);         // info header size
        EXPECT_EQ(u32(18), 9u);
        EXPECT_EQ(u32(22), 4u);
        EXPECT_EQ(u16(26), 1); // planes
        EXPECT_EQ(u16(28), 24);
        EXPECT_EQ(u32(30), 0u); // uncompressed
        EXPECT_EQ(u32(34), 4u * 28);
        EXPECT_EQ(u32(38), 11811u); // trunc(300 x 39.3700787)
        EXPECT_EQ(u32(42), 11811u);
        // The first stored row is the bottom one, blue first, then one byte of padding.
        const uint8_t* bottomLeft = &rgb[3 * 9 * 3];
        // The source is in r, g, b order, so its third byte must be the first one stored. The
        // pointer is at byte 81, the start of row 3, which is the last of the four rows.
        EXPECT_EQ(b[54], bottomLeft[2]);
        EXPECT_EQ(b[56], bottomLeft[0]);
        EXPECT_EQ(b[54 + 27], 0);
    }
    {
        SCOPED_TRACE("gif: 256-entry global palette");
        const std::vector<uint8_t> b = written(".gif", false);
        // The top bit says a global palette is present and the low three bits hold 7, which means
        // 2^(7 + 1) = 256 entries. The mask leaves the bits in between unchecked.
        EXPECT_EQ(b[10] & 0x87, 0x87);
    }
    {
        SCOPED_TRACE("pcx: version 5, RLE, 8 bits in three planes, even bytes per line");
        const std::vector<uint8_t> b = written(".pcx", false);
        EXPECT_EQ(b[1], 5);
        EXPECT_EQ(b[2], 1);
        EXPECT_EQ(b[3], 8);
        EXPECT_EQ(b[65], 3);
        // A row has 9 pixels, so 9 bytes per plane, rounded up to the even 10.
        EXPECT_EQ(Le16(&b[66]), 10);
    }
    {
        SCOPED_TRACE("psd: 3 channels of 8 bits, RGB, resolution resource of 300 per inch");
        const std::vector<uint8_t> b = written(".psd", false);
        EXPECT_EQ(bindings::Be16(&b[12]), 3);
        EXPECT_EQ(bindings::Be16(&b[22]), 8);
        EXPECT_EQ(bindings::Be16(&b[24]), 3);
        // The offset follows from an empty colour mode section: a 26-byte header, two 4-byte
        // section lengths and the 4-byte resource signature end at 38, where the resource id
        // starts.
        EXPECT_EQ(bindings::Be16(&b[38]), 0x03ED);
        // The resolution is 16.16 fixed point, so the whole number 300 sits in the upper half.
        EXPECT_EQ(Be32(&b[46]), 300u << 16);
    }
    {
        SCOPED_TRACE("tga: true colour, 32 bits, top-left origin with 8 alpha bits, TGA 2.0 footer");
        const std::vector<uint8_t> b = written(".tga", true);
        EXPECT_EQ(b[2], 2);
        EXPECT_EQ(b[16], 32);
        // 0x20 places the origin at the top left, and the low four bits give the number of alpha
        // bits, 8.
        EXPECT_EQ(b[17], 0x28);
        ASSERT_GE(b.size(), 26u);
        // The range stops one byte short of the end: 17 characters of signature, then the zero
        // byte that is checked next.
        EXPECT_EQ(std::string(b.end() - 18, b.end() - 1), "TRUEVISION-XFILE.");
        EXPECT_EQ(b.back(), 0);
        // The first pixel stored is the top-left one, as b, g, r, a.
        EXPECT_EQ(b[18], rgba[2]);
        EXPECT_EQ(b[21], rgba[3]);
    }
    {
        SCOPED_TRACE("emf: header, one stretched bitmap, end of file");
        const std::vector<uint8_t> b = written(".emf", false);
        EXPECT_EQ(Le32(&b[0]), 1u);
        EXPECT_EQ(Le32(&b[52]), 3u); // records
        EXPECT_EQ(Le32(&b[48]), b.size());
        // The header stores its own length at offset 4, so that value is also the position of the
        // second record. Type 81 there is the stretched bitmap.
        const size_t second = Le32(&b[4]);
        EXPECT_EQ(Le32(&b[second]), 81u);
        // The end-of-file record is 20 bytes long, so its type, 14, is found 20 bytes before the
        // end of the file.
        EXPECT_EQ(Le32(&b[b.size() - 20]), 14u);
    }
}

TEST(PageExportFields, JpegHasNoChromaSubsampling)
{
    if (!HaveIdentify())
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    TAV_CreateImage(nullptr, 32, 16, 32, 0);
    TAV_CreateLayer(1, 32, 16);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_SetLayer(1);
    TAV_Clear(200, 30, 90, 255);
    const std::string path = TempPath("page444.jpg");
    TAV_SavePageToFileRGB24(path.c_str(), ".jpg", 300);
    // One factor pair per component: 1x1 for all three means the chroma planes are stored at full
    // resolution.
    EXPECT_EQ(Identify(path, "%[jpeg:sampling-factor]"), "1x1,1x1,1x1");
    EXPECT_EQ(Identify(path, "%w %h %x"), "32 16 300");
    EXPECT_EQ(Identify(path, "%Q"), "97");
    std::remove(path.c_str());
    TAV_DeleteImage();
}

} // namespace
} // namespace tav::test

namespace tav::test {
namespace {

TEST(Quantizer, ManyColoursStayCloseAndFewStayExact)
{
    struct Case {
        int32_t w, h;
        bool flat;
        int32_t dither;
        int64_t meanTimes10; // largest mean channel error x 10
    };
    for (const Case& c : {Case{64, 48, false, 0, 70}, Case{64, 48, false, 1, 80}, Case{200, 3, false, 1, 80},
                          Case{64, 48, true, 1, 0}, Case{1, 1, false, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.flat ? " flat" : "") << " dither " << c.dither);
        const std::vector<uint8_t> rgb = TestPicture(c.w, c.h, 3, c.flat);
        std::vector<uint8_t> indices(static_cast<size_t>(c.w) * c.h, 0);
        uint8_t palette[768];
        // The stride is given in bytes, so tightly packed rows need three times the width. The
        // palette has to hold 3 bytes for each of the 256 colours, hence the 768 bytes.
        ASSERT_EQ(bindings::IS3QuantizeRGBTo8Bit(rgb.data(), c.w, c.h, c.w * 3, indices.data(), 256, palette, c.dither, 20),
                  1);
        int64_t total = 0;
        for (size_t i = 0; i < indices.size(); ++i)
            for (int k = 0; k < 3; ++k)
                total += std::abs(int(palette[3 * indices[i] + k]) - int(rgb[3 * i + k]));
        // The limit is ten times the mean error per channel, truncated: at 64 x 48 there are 9216
        // samples, and 70 allows a mean of just under 7.1 levels.
        EXPECT_LE(total * 10 / static_cast<int64_t>(indices.size() * 3), c.meanTimes10);
    }
    uint8_t one[3] = {1, 2, 3}, index = 9, palette[768];
    // Each of these calls differs from a valid one in a single argument, so a return of 0 can be
    // put down to that argument.
    EXPECT_EQ(bindings::IS3QuantizeRGBTo8Bit(one, 1, 1, 2, &index, 256, palette, 1, 20), 0); // stride too short
    EXPECT_EQ(bindings::IS3QuantizeRGBTo8Bit(one, 1, 1, 3, &index, 1, palette, 1, 20), 0);   // one colour
    EXPECT_EQ(bindings::IS3QuantizeRGBTo8Bit(nullptr, 1, 1, 3, &index, 256, palette, 1, 20), 0);
}

} // namespace
} // namespace tav::test
