// Readers on files made by hand: BMP variants, PCX planes, WMF through libwmf.
#include "bindings/imaging_library.h"
#include "codecs/codec_internal.h"
#include "io/io_test_util.h"
#include "platform/platform.h"
#include "tavwork.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace tav::test {
namespace {

using namespace tav::bindings;

// A bitmap file: header fields as given, then palette and pixel bytes.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                         const std::vector<uint8_t>& extra, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> f(54 + extra.size() + pixels.size());
    std::copy(extra.begin(), extra.end(), f.begin() + 54);
    std::copy(pixels.begin(), pixels.end(), f.begin() + 54 + static_cast<long>(extra.size()));
    f[0] = 'B', f[1] = 'M';
    PutLe32(&f[10], static_cast<uint32_t>(54 + extra.size()));
    PutLe32(&f[14], 40);
    PutLe32(&f[18], static_cast<uint32_t>(width));
    PutLe32(&f[22], static_cast<uint32_t>(height));
    PutLe16(&f[26], 1);
    PutLe16(&f[28], bits);
    PutLe32(&f[30], compression);
    PutLe32(&f[38], 3780); // 96 dpi
    PutLe32(&f[42], 3780);
    PutLe32(&f[2], static_cast<uint32_t>(f.size()));
    return f;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& file, int32_t* w, int32_t* h)
{
    IS3Source* s = IS3OpenMemorySource(file.data(), file.size());
    uint8_t* p = IS3ReadImageToRGBA(s, w, h);
    IS3CloseSource(s);
    std::vector<uint8_t> out;
    if (p)
        out.assign(p, p + static_cast<size_t>(*w) * *h * 4);
    platform::GlobalFree(p);
    return out;
}

std::vector<uint8_t> Palette4(std::initializer_list<uint32_t> rgb)
{
    std::vector<uint8_t> p;
    for (uint32_t c : rgb)
        p.insert(p.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0}); // b, g, r, 0
    return p;
}

TEST(BmpReader, VariantsDecodeToTheSamePicture)
{
    // Every variant encodes this 3 x 2 picture (top row first): red green blue / white black red.
    const uint8_t want[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                            255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255};
    const std::vector<uint8_t> palette = Palette4({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000});
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    // 24-bit bottom-up, rows padded to 4 bytes.
    cases.push_back({"24", Bmp(3, 2, 24, 0, {}, {255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0,
                                                  0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0})});
    // 24-bit top-down (negative height).
    cases.push_back({"24 top-down", Bmp(3, -2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,
                                                            255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0})});
    // 8-bit palette.
    cases.push_back({"8", Bmp(3, 2, 8, 0, palette, {3, 4, 0, 0, 0, 1, 2, 0})});
    // 4-bit palette: two pixels per byte, high nibble first.
    cases.push_back({"4", Bmp(3, 2, 4, 0, palette, {0x34, 0x00, 0, 0, 0x01, 0x20, 0, 0})});
    // RLE8: bottom row "3 4 0" as literal run, end of line, top row 0 1 2 as encoded runs, end of bitmap.
    cases.push_back({"rle8", Bmp(3, 2, 8, 1, palette, {0, 3, 3, 4, 0, 0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 1})});
    // RLE4: encoded run of alternating nibbles, literal run.
    cases.push_back({"rle4", Bmp(3, 2, 4, 2, palette, {2, 0x34, 1, 0x00, 0, 0, 0, 3, 0x01, 0x20, 0, 1})});
    // 16-bit 5-6-5 bit fields.
    {
        std::vector<uint8_t> masks(12);
        PutLe32(&masks[0], 0xF800), PutLe32(&masks[4], 0x07E0), PutLe32(&masks[8], 0x001F);
        cases.push_back({"565", Bmp(3, 2, 16, 3, masks, {0xFF, 0xFF, 0, 0, 0x00, 0xF8, 0, 0,
                                                          0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0})});
    }
    // 32-bit with an alpha mask (bit fields with alpha).
    {
        std::vector<uint8_t> masks(16);
        PutLe32(&masks[0], 0x00FF0000), PutLe32(&masks[4], 0x0000FF00), PutLe32(&masks[8], 0x000000FF);
        PutLe32(&masks[12], 0xFF000000);
        cases.push_back({"32 alpha", Bmp(3, 2, 32, 6, masks, {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 255,
                                                              0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255})});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> got = Decode(c.file, &w, &h);
        ASSERT_EQ(w, 3);
        ASSERT_EQ(h, 2);
        EXPECT_EQ(std::memcmp(got.data(), want, sizeof want), 0);
        IS3Source* s = IS3OpenMemorySource(c.file.data(), c.file.size());
        IS3Dims dims;
        ASSERT_EQ(IS3GetBMPDims(s, &dims), 1);
        EXPECT_EQ(dims.xResolution, 3780);
        EXPECT_EQ(dims.unit, 2);
        IS3CloseSource(s);
    }
}

TEST(BmpReader, RleRunsPastTheEdgeStayInside)
{
    const std::vector<uint8_t> palette = Palette4({0x0000FF, 0x00FF00});
    // A run of 255 pixels on a 3-pixel row is cut at the row's end; a delta far outside ends the
    // picture; a literal run longer than the data refuses the file. Pixels no run reaches take index 0.
    struct Case {
        std::vector<uint8_t> rle;
        bool decodes;
        uint8_t bottomGreen; // green byte of the bottom row
    };
    const Case cases[] = {{{255, 1, 0, 1}, true, 255}, {{0, 2, 200, 200, 0, 1}, true, 0}, {{0, 200, 1, 1}, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rle.size());
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> got = Decode(Bmp(3, 2, 8, 1, palette, c.rle), &w, &h);
        if (!c.decodes) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(w, 3);
        ASSERT_EQ(h, 2);
        for (int32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(got[4 * x + 1], 0) << x; // top row: index 0 (blue)
            EXPECT_EQ(got[4 * x + 2], 255) << x;
            EXPECT_EQ(got[12 + 4 * x + 1], c.bottomGreen) << x;
            EXPECT_EQ(got[12 + 4 * x + 3], 255) << x;
        }
    }
}

TEST(WmfReader, RendersThroughLibwmf)
{
    // Window origin and extent, a solid red brush, a rectangle covering the window, end of file.
    // Sizes of records are in 16-bit words.
    const std::vector<uint16_t> records = {
        5, 0, 0x020B, 0, 0,            // SETWINDOWORG y, x
        5, 0, 0x020C, 100, 100,        // SETWINDOWEXT y, x
        7, 0, 0x02FC, 0, 0x00FF, 0, 0, // CREATEBRUSHINDIRECT solid, colour 0x000000FF (red), hatch
        4, 0, 0x012D, 0,               // SELECTOBJECT 0
        7, 0, 0x041B, 100, 100, 0, 0,  // RECTANGLE bottom, right, top, left
        3, 0, 0x0000,                  // EOF
    };
    std::vector<uint8_t> file = PlaceableWmf(100, 100, records);
    int32_t w = 0, h = 0;
    uint8_t* rgb = IS3ReadMetafileMemory(file.data(), file.size(), &w, &h, 40, 40, 0x00FF00);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 40);
    const uint8_t* centre = rgb + (20 * 40 + 20) * 3;
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 0);
    platform::GlobalFree(rgb);
    // A smaller red square in the middle of the frame: the frame, not the square, fills the picture.
    for (size_t i = 0; i + 14 <= file.size(); i += 2)
        if (Le16(&file[i]) == 7 && Le16(&file[i + 4]) == 0x041B) {
            PutLe16(&file[i + 6], 70), PutLe16(&file[i + 8], 70), PutLe16(&file[i + 10], 30), PutLe16(&file[i + 12], 30);
            break;
        }
    rgb = IS3ReadMetafileMemory(file.data(), file.size(), &w, &h, 40, 40, 0x00FF00);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 3 * 255); // the white page at the corner
    EXPECT_EQ(rgb[(20 * 40 + 20) * 3 + 1], 0);     // the square (red fill or its black pen) in the middle
    platform::GlobalFree(rgb);
    // Cut short, it is refused or rendered; either way safely.
    for (size_t cut : {size_t{10}, size_t{30}, file.size() - 6}) {
        uint8_t* part = IS3ReadMetafileMemory(file.data(), cut, &w, &h, 40, 40, 0);
        platform::GlobalFree(part);
    }
}

TEST(WmfReader, FilesThatWouldKeepThePlayerBusyAreRefused)
{
    // Tiny frames without a window extent: libwmf's default one-point pen becomes thousands of
    // pixels wide and one ellipse would take minutes. Each is refused before that call runs.
    size_t refused = 0;
    TAV_CreateImage(nullptr, 64, 48, 16, 0); // files are read at the canvas size
    for (const auto& e : std::filesystem::directory_iterator(std::string(TAV_TEST_DATA_DIR) + "/crashers")) {
        if (e.path().filename().string().rfind("wmf-tiny-frame-thick-pen-", 0) != 0)
            continue;
        SCOPED_TRACE(e.path().string());
        const std::vector<uint8_t> bytes = FileBytes(e.path().string());
        int32_t w = 0, h = 0;
        EXPECT_EQ(IS3ReadMetafileMemory(bytes.data(), bytes.size(), &w, &h, 64, 48, 0), nullptr);
        EXPECT_EQ(TAV_ReadFromFile(e.path().c_str()), 0);
        ++refused;
    }
    TAV_DeleteImage();
    EXPECT_EQ(refused, 10u);
    // The same ellipse in a frame of its own size costs little and is drawn.
    const std::vector<uint16_t> ellipse = {7, 0, 0x0418, 70, 40, 30, 30, 3, 0, 0};
    int32_t w = 0, h = 0;
    for (int16_t bottom : {100, 1}) {
        SCOPED_TRACE(bottom);
        const std::vector<uint8_t> file = PlaceableWmf(100, bottom, ellipse);
        uint8_t* rgb = IS3ReadMetafileMemory(file.data(), file.size(), &w, &h, 64, 48, 0);
        EXPECT_EQ(rgb != nullptr, bottom == 100);
        platform::GlobalFree(rgb);
    }
}

TEST(WmfReader, RecordCountIsBounded)
{
    // SetWindowOrg records, then EOF: 2^18 records are read, one more is refused.
    for (size_t count : {size_t{1} << 18, (size_t{1} << 18) + 1}) {
        SCOPED_TRACE(count);
        std::vector<uint16_t> records;
        records.reserve(count * 5 + 3);
        for (size_t i = 1; i < count; ++i)
            records.insert(records.end(), {5, 0, 0x020B, 0, 0});
        records.insert(records.end(), {3, 0, 0x0000});
        const std::vector<uint8_t> file = PlaceableWmf(100, 100, records);
        int32_t w = 0, h = 0;
        uint8_t* rgb = IS3ReadMetafileMemory(file.data(), file.size(), &w, &h, 8, 8, 0);
        EXPECT_EQ(rgb != nullptr, count == size_t{1} << 18);
        platform::GlobalFree(rgb);
    }
}

} // namespace
} // namespace tav::test

namespace tav::test {
namespace {

// An EMF of header bounds (0, 0)-(3, 1), a record the walker skips, one BITBLT of a 2 x 2 bitmap
// at (2, 0) and EMR_EOF, rendered at 8 x 4: the bitmap lands on the right half, scaled by 2.
TEST(EmfReader, PlacesBitBltByTheHeaderBounds)
{
    std::vector<uint8_t> f(108, 0);
    PutLe32(&f[0], 1);
    PutLe32(&f[4], 108);
    PutLe32(&f[16], 3); // bounds right
    PutLe32(&f[20], 1); // bounds bottom
    std::memcpy(&f[40], " EMF", 4);
    auto record = [&](uint32_t type, std::vector<uint8_t> body) {
        std::vector<uint8_t> r(8);
        PutLe32(&r[0], type);
        PutLe32(&r[4], static_cast<uint32_t>(8 + body.size()));
        r.insert(r.end(), body.begin(), body.end());
        f.insert(f.end(), r.begin(), r.end());
    };
    record(18, {1, 0, 0, 0}); // SETBKMODE: skipped
    // BITBLT body (offsets from the record start minus 8): bounds, x, y, cx, cy, rop, xSrc, ySrc,
    // transform, colour, usage, bitmap info offset and size, bits offset and size; then the DIB.
    std::vector<uint8_t> b(92, 0);
    PutLe32(&b[16], 2);  // xDest
    PutLe32(&b[24], 2);  // cxDest
    PutLe32(&b[28], 2);  // cyDest
    PutLe32(&b[32], 0x00CC0020);
    PutLe32(&b[76], 100);        // info at record offset 100
    PutLe32(&b[80], 40);
    PutLe32(&b[84], 140);        // bits at record offset 140
    PutLe32(&b[88], 16);
    std::vector<uint8_t> info(40, 0);
    PutLe32(&info[0], 40);
    PutLe32(&info[4], 2);
    PutLe32(&info[8], 2);
    PutLe16(&info[12], 1);
    PutLe16(&info[14], 24);
    b.insert(b.end(), info.begin(), info.end());
    // Bottom row: blue, white; top row: red, green (b, g, r order, rows padded to 8 bytes).
    const std::vector<uint8_t> bits = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
    b.insert(b.end(), bits.begin(), bits.end());
    record(76, b);
    record(14, {0, 0, 0, 0, 16, 0, 0, 0, 20, 0, 0, 0});
    int32_t w = 0, h = 0;
    uint8_t* rgb = IS3ReadMetafileMemory(f.data(), f.size(), &w, &h, 8, 4, 0x00102030);
    ASSERT_NE(rgb, nullptr);
    auto at = [&](int x, int y) {
        const uint8_t* p = rgb + (y * 8 + x) * 3;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    EXPECT_EQ(at(0, 0), 0x302010); // background, as 0x00BBGGRR
    EXPECT_EQ(at(3, 3), 0x302010);
    EXPECT_EQ(at(4, 0), 0xFF0000);
    EXPECT_EQ(at(7, 1), 0x00FF00);
    EXPECT_EQ(at(5, 2), 0x0000FF);
    EXPECT_EQ(at(6, 3), 0xFFFFFF);
    platform::GlobalFree(rgb);
}

} // namespace
} // namespace tav::test
