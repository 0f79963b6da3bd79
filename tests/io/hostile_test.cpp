// Hostile files: cut short, with absurd or zero sizes, or corrupt. Every read answers 0 and
// leaves no picture; ASan keeps watch over the rest.
#include "bindings/imaging_library.h"
#include "codecs/codec_internal.h"
#include "io/files.h"
#include "io/io_test_util.h"
#include "platform/platform.h"
#include "tavwork.h"

#include <cstring>
#include <gtest/gtest.h>
#include <webp/encode.h>
#include <zlib.h>

namespace tav::test {
namespace {

using namespace tav::bindings;

// Produces a valid file through our own writer, returns its bytes and removes it from disk.
// Exactly 3 channels takes the 24-bit export and anything else the 32-bit one, so callers pass 3
// or 4. A failed write is recorded with EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::vector<uint8_t> WrittenFile(const char* extension, int channels, int32_t w = 64, int32_t h = 48)
{
    const std::string path = TempPath(std::string("src") + extension);
    const std::vector<uint8_t> picture = TestPicture(w, h, channels);
    const int32_t ok = channels == 3 ? TAV_WriteToFileRGB24(picture.data(), w, h, path.c_str(), extension, 96)
                                     : TAV_WriteToFileRGBA32(picture.data(), w, h, path.c_str(), extension, 96);
    EXPECT_NE(ok, 0) << extension;
    std::vector<uint8_t> bytes = FileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// Calls libwebp's encoder directly instead of WrittenFile. The stride is 64 * 4 = 256 bytes, and
// the encoder's buffer is copied into the vector before WebPFree releases it.
std::vector<uint8_t> WebpFile()
{
    const std::vector<uint8_t> picture = TestPicture(64, 48, 4);
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessRGBA(picture.data(), 64, 48, 64 * 4, &out);
    std::vector<uint8_t> bytes(out, out + n);
    WebPFree(out);
    return bytes;
}

// Reads bytes through a memory source, and through the export from a file; both must agree.
bool Decodes(const std::vector<uint8_t>& bytes, int32_t* w = nullptr, int32_t* h = nullptr)
{
    IS3Source* s = IS3OpenMemorySource(bytes.data(), bytes.size());
    int32_t ww = 0, hh = 0;
    uint8_t* pixels = IS3ReadImageToRGBA(s, &ww, &hh);
    IS3CloseSource(s);
    // The pixels belong to the caller and are released separately from the source, which is
    // already closed here.
    platform::GlobalFree(pixels);
    const std::string path = TempPath("hostile");
    WriteBytes(path, bytes);
    // Drops the picture of an earlier read first, so that whatever NewRGBA holds after a refusal
    // can only come from this read.
    TAV_DeleteNewRGBA();
    const int32_t read = TAV_ReadFromFile(path.c_str());
    std::remove(path.c_str());
    EXPECT_EQ(read == 1, pixels != nullptr);
    if (read == 0) {
        EXPECT_FALSE(io::NewRGBA.pixels);
    }
    if (w)
        *w = ww;
    if (h)
        *h = hh;
    return pixels != nullptr;
}

// Cuts one file of each format at fixed offsets and at a half and three quarters of its length.
// The fixed cuts reach 60 bytes, so each file must be at least that long or the iterator range
// below would run past its end.
TEST(HostileFiles, TruncatedFilesAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"bmp", WrittenFile(".bmp", 3)}, {"png", WrittenFile(".png", 4)}, {"jpg", WrittenFile(".jpg", 3)},
        {"gif", WrittenFile(".gif", 3)}, {"pcx", WrittenFile(".pcx", 3)}, {"psd", WrittenFile(".psd", 3)},
        {"tga", WrittenFile(".tga", 4)}, {"tif", WrittenFile(".tif", 4)}, {"webp", WebpFile()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole file has to decode first; otherwise refusing its parts would prove nothing.
        ASSERT_TRUE(Decodes(c.bytes));
        for (size_t cut : {size_t{0}, size_t{1}, size_t{8}, size_t{20}, size_t{60}, c.bytes.size() / 2,
                           c.bytes.size() * 3 / 4}) {
            SCOPED_TRACE(testing::Message() << "cut at " << cut);
            const std::vector<uint8_t> part(c.bytes.begin(), c.bytes.begin() + static_cast<long>(cut));
            EXPECT_FALSE(Decodes(part));
        }
    }
    TAV_DeleteNewRGBA();
}

// The buffer stays whole and only the length passed in shrinks, so the reader must go by that
// length. The last cut drops just the final 32-bit word, and even that must be refused.
TEST(HostileFiles, TruncatedMetafileIsRefused)
{
    const std::vector<uint8_t> emf = WrittenFile(".emf", 3, 20, 10);
    int32_t w = 0, h = 0;
    uint8_t* whole = IS3ReadMetafileMemory(emf.data(), emf.size(), &w, &h, 20, 10, 0);
    ASSERT_NE(whole, nullptr);
    platform::GlobalFree(whole);
    for (size_t cut : {size_t{0}, size_t{40}, size_t{120}, emf.size() / 2, emf.size() - 4}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(IS3ReadMetafileMemory(emf.data(), cut, &w, &h, 20, 10, 0), nullptr);
    }
}

// Recomputes a chunk's checksum after its data was edited. The CRC covers the type and data but
// not the length, hence length + 4 bytes from offset 4. For an IHDR at 8 with 13 data bytes it
// runs over 17 bytes from 12 and is stored at 29. The length field itself must be intact.
void PatchPngChunkCrc(std::vector<uint8_t>& png, size_t chunkStart)
{
    const uint32_t length = Be32(&png[chunkStart]);
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[chunkStart + 4], length + 4));
    PutBe32(&png[chunkStart + 8 + length], crc);
}

// Each case starts from a valid 4 x 4 file and overwrites just its size fields, so the rest of the
// header stays well formed and the size is what the reader has to object to.
TEST(HostileFiles, HugeAndZeroSizesAreRefusedBeforeAllocating)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    const std::vector<uint8_t> bmp = WrittenFile(".bmp", 3, 4, 4);
    for (auto [w, h] : {std::pair{100000u, 100000u}, std::pair{0u, 4u}, std::pair{4u, 0u},
                        std::pair{0x7FFFFFFFu, 0x80000000u}}) {
        std::vector<uint8_t> b = bmp;
        // Width and height are 32-bit fields at 18 and 22. 100000 x 100000 is 10^10 pixels, past
        // 32 bits, and 0x80000000 read as a signed height is the one value whose negation does not
        // fit.
        PutLe32(&b[18], w);
        PutLe32(&b[22], h);
        cases.push_back({"bmp", b});
    }
    const std::vector<uint8_t> png = WrittenFile(".png", 3, 4, 4);
    for (auto [w, h] : {std::pair{200000u, 200000u}, std::pair{0u, 4u}, std::pair{0x7FFFFFFFu, 1u}}) {
        std::vector<uint8_t> b = png;
        // IHDR data begins at 16, after the 8-byte signature, the length and the type.
        PutBe32(&b[16], w);
        PutBe32(&b[20], h);
        // Without a matching checksum the file could be refused for its CRC and the size would go
        // untested.
        PatchPngChunkCrc(b, 8);
        cases.push_back({"png", b});
    }
    const std::vector<uint8_t> pcx = WrittenFile(".pcx", 3, 4, 4);
    {
        std::vector<uint8_t> b = pcx;
        // Offsets 8 and 10 hold the last column and row, not a size: counted from 0, 65535 means
        // 65536 pixels.
        PutLe16(&b[8], 65535);
        PutLe16(&b[10], 65535);
        cases.push_back({"pcx", b});
        b = pcx;
        PutLe16(&b[4], 10); // xmin past xmax
        cases.push_back({"pcx", b});
    }
    const std::vector<uint8_t> psd = WrittenFile(".psd", 3, 4, 4);
    {
        std::vector<uint8_t> b = psd;
        // Height comes before width here. 30000 is the largest side the format allows, so each
        // field is legal alone, but together they claim 900 million pixels.
        PutBe32(&b[14], 30000);
        PutBe32(&b[18], 30000);
        cases.push_back({"psd", b});
    }
    const std::vector<uint8_t> tga = WrittenFile(".tga", 4, 4, 4);
    {
        std::vector<uint8_t> b = tga;
        PutLe16(&b[12], 65535);
        PutLe16(&b[14], 65535);
        cases.push_back({"tga", b});
    }
    const std::vector<uint8_t> gif = WrittenFile(".gif", 3, 4, 4);
    {
        std::vector<uint8_t> b = gif;
        PutLe16(&b[6], 0);
        PutLe16(&b[8], 0);
        // Frame of 0 x 0 too: the image descriptor follows the 256-entry palette.
        const size_t desc = 13 + 768;
        // The header is 13 bytes and the palette 256 * 3 = 768, so the descriptor should start at
        // 781. Checking its 0x2C marker stops the test if the writer's layout changes, before the
        // wrong bytes are patched.
        ASSERT_EQ(b[desc], 0x2C);
        // The frame's width and height follow the marker byte and two 16-bit offsets, hence 5 and
        // 7.
        PutLe16(&b[desc + 5], 0);
        PutLe16(&b[desc + 7], 0);
        cases.push_back({"gif", b});
    }
    const std::vector<uint8_t> jpg = WrittenFile(".jpg", 3, 4, 4);
    {
        // The SOF0 marker holds u16 height and width.
        std::vector<uint8_t> b = jpg;
        // The bound keeps the last byte written, i + 8, inside the file. If no marker were found,
        // the file would stay valid and the refusal expected below would fail, so a missed patch
        // does not go unnoticed.
        for (size_t i = 2; i + 9 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                PutBe16(&b[i + 5], 60000);
                PutBe16(&b[i + 7], 60000);
                break;
            }
        cases.push_back({"jpg", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Decodes(c.bytes));
    }
}

// The limit is inclusive: 37 * 23 = 851 pixels are refused at 850 and accepted at 851. The limit
// is a global, so it is saved and restored; EXPECT rather than ASSERT makes sure the restoring
// line is reached.
TEST(HostileFiles, PixelLimitApplies)
{
    const std::vector<uint8_t> png = WrittenFile(".png", 3, 37, 23);
    const int64_t saved = imagePixelLimit;
    imagePixelLimit = 37 * 23 - 1;
    EXPECT_FALSE(Decodes(png));
    imagePixelLimit = 37 * 23;
    EXPECT_TRUE(Decodes(png));
    imagePixelLimit = saved;
    TAV_DeleteNewRGBA();
}

TEST(HostileFiles, GarbageIsNotAPicture)
{
    std::vector<uint8_t> noise(4096);
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    uint32_t state = 12345;
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>((state = state * 214013u + 2531011u) >> 16);
    for (const char* magic : {"BM", "\x89PNG\r\n\x1a\n", "\xff\xd8\xff", "GIF89a", "II*", "8BPS", "\x0a\x05\x01\x08"}) {
        SCOPED_TRACE(magic);
        std::vector<uint8_t> b = noise;
        // Copies the terminating zero too: a little-endian TIFF starts with "II*" and a zero byte,
        // which the string literal supplies.
        std::memcpy(b.data(), magic, std::strlen(magic) + 1);
        Decodes(b); // any answer is fine; no crash, no leak, no read out of bounds
    }
    // An empty file has no first byte to recognise a format by.
    EXPECT_FALSE(Decodes({}));
}

} // namespace
} // namespace tav::test
