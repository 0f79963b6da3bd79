// The fuzz seed corpus in tests/data/fuzz/<target>/ and any crash reproducers in
// tests/data/crashers/: every file goes through every reader here, so a fixed crash stays fixed.
// DISABLED_WriteFuzzSeeds rebuilds the seeds from our own writers:
//   tavwork_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzSeeds'
#include "bindings/imaging_library.h"
#include "codecs/codec_internal.h"
#include "io/io_test_util.h"
#include "platform/platform.h"
#include "tavwork.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <webp/encode.h>

namespace tav::test {
namespace {

namespace fs = std::filesystem;
using namespace tav::bindings;

// The results are ignored: the test is that no reader crashes or hangs on bytes meant for another
// format. A returned buffer goes to GlobalFree without a null test, so GlobalFree must accept what
// a decoder returns when it refuses the input.
void EveryReader(const std::vector<uint8_t>& b)
{
    using Decoder = uint8_t* (*)(const uint8_t*, size_t, int32_t*, int32_t*) noexcept;
    // The eight decoders fit one function pointer type. Since noexcept is part of that type, a
    // decoder that drops it no longer compiles here.
    for (Decoder d : {DecodeBMP, DecodePCX, DecodePNG, DecodeJPG, DecodeTIFF, DecodeGIF, DecodeWEBP, DecodeStb}) {
        int32_t w = 0, h = 0;
        platform::GlobalFree(d(b.data(), b.size(), &w, &h));
    }
    // Metafiles hold drawing records, so the renderers are also given an output size; 32 x 24
    // keeps the picture small.
    platform::GlobalFree(RenderEMF(b.data(), b.size(), 32, 24, 0));
    platform::GlobalFree(RenderWMF(b.data(), b.size(), 32, 24, 0));
    // One struct is reused for the five header readers because its values are not compared with
    // anything.
    IS3Dims dims;
    BMPDims(b.data(), b.size(), &dims);
    PNGDims(b.data(), b.size(), &dims);
    JPGDims(b.data(), b.size(), &dims);
    TIFFDims(b.data(), b.size(), 0, &dims);
    PSDDims(b.data(), b.size(), &dims);
}

TEST(FuzzCorpus, SeedsDecodeAndCrashersStayFixed)
{
    const fs::path data = TAV_TEST_DATA_DIR;
    size_t seeds = 0, decoded = 0;
    imagePixelLimit = 4'000'000;
    for (const char* dir : {"fuzz", "crashers"}) {
        if (!fs::exists(data / dir))
            continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(data / dir)) {
            // Script texts (pattern scripts, Lua filters) are not pictures; their own tests run them.
            if (!e.is_regular_file() || e.path().parent_path().filename() == "pattern" ||
                e.path().extension() == ".lua")
                continue;
            SCOPED_TRACE(e.path().string());
            const std::vector<uint8_t> bytes = FileBytes(e.path().string());
            EveryReader(bytes);
            // Each picture seed is a good file of its kind: the general read path decodes it (metafiles
            // through the renderer). The run-length target's seeds are streams, not pictures.
            if (std::string(dir) == "fuzz" && e.path().parent_path().filename() != "rle") {
                ++seeds;
                IS3Source* s = IS3OpenMemorySource(bytes.data(), bytes.size());
                int32_t w = 0, h = 0;
                uint8_t* p = IS3ReadImageToRGBA(s, &w, &h);
                IS3CloseSource(s);
                if (!p)
                    p = IS3ReadMetafileMemory(bytes.data(), bytes.size(), &w, &h, 32, 24, 0);
                EXPECT_NE(p, nullptr);
                decoded += p != nullptr;
                platform::GlobalFree(p);
            }
        }
    }
    EXPECT_GT(seeds, 0u);
    EXPECT_EQ(decoded, seeds);
}

// Writes one seed file through an export.
void Seed(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(dir);
    WriteBytes((dir / name).string(), bytes);
}

// Goes through a temporary file because the exports write to a path, then returns its bytes and
// deletes it. The extension serves both as the end of the file name and as the format argument;
// channels picks the 24-bit or the 32-bit export.
std::vector<uint8_t> Written(const char* extension, int channels, int32_t w, int32_t h, bool flat = false)
{
    const std::string path = TempPath(std::string("seed") + extension);
    const std::vector<uint8_t> picture = TestPicture(w, h, channels, flat);
    if (channels == 3)
        TAV_WriteToFileRGB24(picture.data(), w, h, path.c_str(), extension, 300);
    else
        TAV_WriteToFileRGBA32(picture.data(), w, h, path.c_str(), extension, 300);
    std::vector<uint8_t> bytes = FileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

TEST(FuzzCorpus, DISABLED_WriteFuzzSeeds)
{
    const fs::path root = fs::path(TAV_TEST_DATA_DIR) / "fuzz";
    Seed(root / "bmp", "rgb24.bmp", Written(".bmp", 3, 7, 5));
    Seed(root / "pcx", "rgb24.pcx", Written(".pcx", 3, 7, 5));
    Seed(root / "png", "rgb24.png", Written(".png", 3, 7, 5));
    Seed(root / "png", "rgba32.png", Written(".png", 4, 7, 5));
    Seed(root / "jpg", "rgb24.jpg", Written(".jpg", 3, 17, 9));
    Seed(root / "tiff", "rgba32.tif", Written(".tif", 4, 7, 5));
    Seed(root / "gif", "few.gif", Written(".gif", 3, 16, 16, true));
    Seed(root / "gif", "many.gif", Written(".gif", 3, 16, 16));
    Seed(root / "stb", "rgb24.psd", Written(".psd", 3, 7, 5));
    Seed(root / "stb", "rgba32.tga", Written(".tga", 4, 7, 5));
    Seed(root / "emf", "rgb24.emf", Written(".emf", 3, 7, 5));
    {
        const std::vector<uint8_t> picture = TestPicture(7, 5, 4);
        uint8_t* out = nullptr;
        size_t n = WebPEncodeLosslessRGBA(picture.data(), 7, 5, 28, &out);
        Seed(root / "webp", "lossless.webp", std::vector<uint8_t>(out, out + n));
        WebPFree(out);
        n = WebPEncodeRGBA(picture.data(), 7, 5, 28, 80, &out);
        Seed(root / "webp", "lossy.webp", std::vector<uint8_t>(out, out + n));
        WebPFree(out);
    }
    {
        // A placeable WMF: window 100 x 100, a solid brush, a rectangle and an ellipse.
        const std::vector<uint16_t> records = {5, 0, 0x020B, 0, 0,  5, 0, 0x020C, 100, 100, 7, 0, 0x02FC, 0, 0x00FF, 0,
                                               0, 4, 0, 0x012D, 0, 7, 0, 0x041B, 90, 90, 10, 10, 7, 0, 0x0418, 70, 70,
                                               30, 30, 3, 0, 0x0000};
        const std::vector<uint8_t> file = PlaceableWmf(100, 100, records);
        Seed(root / "wmf", "shapes.wmf", file);
    }
    // The general read path starts from one of each.
    for (const char* dir : {"bmp", "pcx", "png", "jpg", "tiff", "gif", "stb", "webp"})
        for (const fs::directory_entry& e : fs::directory_iterator(root / dir))
            fs::copy_file(e.path(), root / "read" / e.path().filename(), fs::copy_options::overwrite_existing);
}

} // namespace
} // namespace tav::test
