// Page export: the streamed files hold the flattened canvas, the right way up, in every format.
#include "bindings/imaging_library.h"
#include "codecs/codec_internal.h"
#include "engine/canvas.h"
#include "engine/merge.h"
#include "io/files.h"
#include "io/io_test_util.h"
#include "tavwork.h"
#include "test_fixture.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace tav::test {
namespace {

// Builds a canvas with two layers and compares exports with Reference, the engine's own merge of
// it. The tests therefore check the path from merged rows to file and back, not the blending
// itself.
class PageExport : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // Background: rows get darker downwards, columns redder to the right; layer 2 half covers it.
        std::vector<uint16_t> background(kCanvasWidth * kCanvasHeight * 4), top(background.size(), 0);
        // Channels are 16 bits wide. The red ramp fits up to x = 65 and the green one up to y =
        // 50; beyond that the casts wrap around, which matters if the canvas constants grow.
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth; ++x) {
                uint16_t* p = &background[(y * kCanvasWidth + x) * 4];
                p[0] = static_cast<uint16_t>(x * 1000), p[1] = static_cast<uint16_t>(65535 - y * 1300), p[2] = 0x8000;
                p[3] = 0xFF00;
                // The upper layer fills only the left half of the top third, so a picture turned
                // upside down or mirrored differs from the reference. Elsewhere it stays zero,
                // alpha included.
                if (x < kCanvasWidth / 2 && y < kCanvasHeight / 3) {
                    uint16_t* q = &top[(y * kCanvasWidth + x) * 4];
                    q[0] = 0, q[1] = 0, q[2] = 0xFF00, q[3] = 0x8000;
                }
            }
        TAV_CreateLayer(1, kCanvasWidth, kCanvasHeight);
        TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
        TAV_SetLayerData(background.data(), 1);
        TAV_CreateLayer(2, kCanvasWidth, kCanvasHeight);
        TAV_SetLayerOptions(2, 1, 0, 100, "Multiply");
        TAV_SetLayerData(top.data(), 2);
        TAV_SetLayer(2);
    }

    // The whole canvas flattened at once, as 8-bit channels.
    std::vector<uint8_t> Reference(int channels)
    {
        // Merges everything in a single call and keeps the high byte of each channel without
        // rounding, so 0x8000 becomes 128 and the opaque 0xFF00 becomes 255. With 3 channels the
        // alpha is left out.
        std::vector<uint16_t> all(kCanvasWidth * kCanvasHeight * 4, 0);
        engine::MergeRect(all.data(), 0, 0, kCanvasWidth, kCanvasHeight);
        std::vector<uint8_t> out(kCanvasWidth * kCanvasHeight * channels);
        for (size_t i = 0; i < static_cast<size_t>(kCanvasWidth) * kCanvasHeight; ++i)
            for (int c = 0; c < channels; ++c)
                out[i * channels + c] = static_cast<uint8_t>(all[i * 4 + c] >> 8);
        return out;
    }
};

// Saves, reads back and compares each format. Only JPEG is allowed a difference, since it is
// lossy. TGA's header has no field for resolution, so the 300 dpi asked for comes back as 72.
TEST_F(PageExport, EveryFormatHoldsTheFlattenedCanvasUpright)
{
    struct Case {
        const char* extension;
        bool rgba;
        int tolerance; // largest channel difference (JPEG)
        int32_t wantDpi;
    };
    for (const Case& c : {Case{".bmp", false, 0, 300}, Case{".png", false, 0, 300}, Case{".jpg", false, 24, 300},
                          Case{".PNG", true, 0, 300}, Case{".tga", true, 0, 72}, Case{".tif", true, 0, 300}}) {
        SCOPED_TRACE(testing::Message() << c.extension << (c.rgba ? " 32" : " 24"));
        const std::string path = TempPath(std::string("page") + c.extension);
        // The page export answers 0 even when it has written the file, so success shows only in
        // reading the file back.
        EXPECT_EQ(c.rgba ? TAV_SavePageToFileRGB32(path.c_str(), c.extension, 300)
                         : TAV_SavePageToFileRGB24(path.c_str(), c.extension, 300),
                  0);
        const int channels = c.rgba ? 4 : 3;
        const std::vector<uint8_t> want = Reference(channels);
        std::vector<uint8_t> got(want.size());
        ASSERT_EQ(c.rgba ? TAV_ReadFromFileRGBA32(got.data(), kCanvasWidth, kCanvasHeight, path.c_str())
                         : TAV_ReadFromFileRGB24(got.data(), kCanvasWidth, kCanvasHeight, path.c_str()),
                  1);
        int worst = 0;
        for (size_t i = 0; i < want.size(); ++i)
            worst = std::max(worst, std::abs(int(want[i]) - int(got[i])));
        EXPECT_LE(worst, c.tolerance);
        EXPECT_EQ(TAV_GetDPIFromFile(path.c_str()), c.wantDpi);
        std::remove(path.c_str());
    }
}

// The two exports accept different sets: .tga and .tif are taken by the 32-bit one but not by the
// 24-bit one, while .bmp and .jpg are the other way round.
TEST_F(PageExport, OtherExtensionsWriteNothing)
{
    const std::string path = TempPath("page.none");
    for (const char* e : std::initializer_list<const char*>{".tga", ".tif", ".gif", ".jpeg", nullptr})
        EXPECT_EQ(TAV_SavePageToFileRGB24(path.c_str(), e, 96), 0);
    for (const char* e : std::initializer_list<const char*>{".bmp", ".jpg", ".tiff", nullptr})
        EXPECT_EQ(TAV_SavePageToFileRGB32(path.c_str(), e, 96), 0);
    // The return value is 0 on success as well, so this is the check that counts. All the attempts
    // above share one path, which is why a single look after both loops is enough.
    EXPECT_FALSE(FileExists(path));
    // A null path and a folder that does not exist must be survived too.
    EXPECT_EQ(TAV_SavePageToFileRGB24(nullptr, ".png", 96), 0);
    EXPECT_EQ(TAV_SavePageToFileRGB24("/nonexistent-dir/p.png", ".png", 96), 0);
}

TEST_F(PageExport, HugeResolutionsSaturate)
{
    // 2147483647 dpi x 39.3700787 is far past int32: the per-metre fields hold 2^31 - 1.
    auto pngPhys = [](const std::vector<uint8_t>& b) -> uint32_t {
        // Starts after the 8-byte signature and looks for the chunk type; the horizontal density
        // is the first data word, right behind it. The bound keeps the type and both density words
        // inside the file. A missing chunk gives 0, which cannot match the expected value.
        for (size_t i = 8; i + 12 <= b.size(); ++i)
            if (std::memcmp(&b[i], "pHYs", 4) == 0)
                return bindings::Be32(&b[i + 4]);
        return 0;
    };
    for (const char* e : {".bmp", ".png"}) {
        SCOPED_TRACE(e);
        const std::string path = TempPath(std::string("page_huge") + e);
        TAV_SavePageToFileRGB24(path.c_str(), e, INT32_MAX);
        const std::vector<uint8_t> b = FileBytes(path);
        std::remove(path.c_str());
        // A BMP's two headers take 14 + 40 = 54 bytes, so this guards the read at offset 38, the
        // horizontal pixels per metre.
        ASSERT_GT(b.size(), 54u);
        EXPECT_EQ(e[1] == 'b' ? bindings::Le32(&b[38]) : pngPhys(b), 2147483647u);
    }
    // The single-picture export is a separate entry point and must saturate in the same way.
    // Unlike the page export, it reports success with a nonzero value.
    const std::string path = TempPath("page_huge_single.bmp");
    const std::vector<uint8_t> rgb = TestPicture(3, 2, 3);
    ASSERT_NE(TAV_WriteToFileRGB24(rgb.data(), 3, 2, path.c_str(), ".bmp", INT32_MAX), 0);
    const std::vector<uint8_t> b = FileBytes(path);
    std::remove(path.c_str());
    ASSERT_GT(b.size(), 54u);
    EXPECT_EQ(bindings::Le32(&b[38]), 2147483647u);
}

// A plain TEST instead of the fixture, whose SetUp would create layers. The null picture of 0 x 0
// leaves nothing to flatten, so no file may appear.
TEST(PageExportNoCanvas, WritesNothing)
{
    TAV_CreateImage(nullptr, 0, 0, 32, 0);
    const std::string path = TempPath("page_nocanvas.png");
    EXPECT_EQ(TAV_SavePageToFileRGB24(path.c_str(), ".png", 96), 0);
    EXPECT_FALSE(FileExists(path));
    TAV_DeleteImage();
}

// Drives the row writers directly, without a canvas. The order is fixed: open the destination,
// start the writer, hand over rows, destroy the writer, then close the destination.
TEST(RowWriters, LeaveTheCallersRowsUntouchedAndCountRows)
{
    // libtiff's predictor rewrites the row it is handed; ours is a copy.
    const std::vector<uint8_t> picture = TestPicture(16, 4, 4);
    const std::vector<uint8_t> copy = picture;
    const std::string path = TempPath("rows.tif");
    bindings::IS3Dest* dest = bindings::IS40_OpenFileDest(path.c_str(), 0);
    bindings::IS40LineWriter* w = bindings::IS40_InitWriteTIFFLines(dest, 16, 4, 32, 72, 72, 2);
    ASSERT_NE(w, nullptr);
    // A row is 16 pixels of 4 bytes, so rows start 64 bytes apart.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(bindings::IS40_WriteNextTIFFLine(w, picture.data() + y * 64), 1);
    EXPECT_EQ(bindings::IS40_WriteNextTIFFLine(w, picture.data()), 0); // one row too many
    // The refused extra row does not spoil the file: finishing still reports success, because all
    // 4 declared rows had arrived.
    EXPECT_EQ(bindings::IS40_DestroyWriteTIFFLines(w), 1);
    EXPECT_EQ(bindings::IS40_CloseDest(dest), 1);
    // The picture is compared after the writer has finished, so a change made at any stage would
    // show. Reading the file back then proves that the rows were stored correctly.
    EXPECT_EQ(picture, copy);
    std::vector<uint8_t> back(picture.size());
    ASSERT_EQ(TAV_ReadFromFileRGBA32(back.data(), 16, 4, path.c_str()), 1);
    EXPECT_EQ(back, picture);
    // A file left short reports failure but still releases its codec.
    dest = bindings::IS40_OpenFileDest(path.c_str(), 0);
    w = bindings::IS40_InitWritePNGLines(dest, 16, 4, 64, 8, 6, 0, 0, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(bindings::IS40_WriteNextPNGLine(w, picture.data()), 1);
    // One of 4 declared rows was written, hence 0. The destination is still open after that and
    // has to be closed on its own.
    EXPECT_EQ(bindings::IS40_DestroyWritePNGLines(w), 0);
    bindings::IS40_CloseDest(dest);
    std::remove(path.c_str());
}

} // namespace
} // namespace tav::test
