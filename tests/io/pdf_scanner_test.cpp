/*
 * Checks the scanner calls without a device and the conversion of a list of pictures into a PDF,
 * with and without slide show transitions. The PDF calls share one list inside the library: a test
 * resets it, adds paths, then makes the document. A successful conversion deletes the listed
 * pictures and empties the list, so tests that convert again must create and add them anew. The
 * failure tests work in a scratch folder and require the opposite: a result of 0, the pictures
 * kept and no temporary file left behind.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tavwork.h"
#include "test_fixture.h"

namespace {

TEST(Scanner, NoSourceManagerMeansNothingHappens)
{
    // SANE with no backend configured lists no device.
    tav::test::UseSaneConfig("");
    EXPECT_EQ(TAV_IsTwain(), 0);
    EXPECT_EQ(TAV_TwainSelectSource(), 0);
    EXPECT_EQ(TAV_TwainAcquire(), 0);
}

// Adding only records the path, so a missing picture is accepted with 1 and is noticed when the
// document is made. A null path is turned down at once.
TEST(Pdf, UnreadableImagesMakeNoDocument)
{
    const std::string out = tav::test::ScratchPath("empty.pdf");
    // Removes the result of an earlier run, so that a file found at the end could only come from
    // this one.
    std::remove(out.c_str());
    EXPECT_EQ(TAV_I2PDF_Reset(), 1);
    EXPECT_EQ(TAV_I2PDF_AddImage("/nonexistent/picture.png"), 1);
    EXPECT_EQ(TAV_I2PDF_AddImage(nullptr), 0);
    EXPECT_EQ(TAV_I2PDF_MakePDF(out.c_str()), 0); // no document was written
    std::FILE* f = std::fopen(out.c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f)
        std::fclose(f);
}

// The same bitmap is listed twice and must give two pages, so it may be deleted only after both
// are converted. With the border a page is 48 x 44 pixels; at 96 dpi that makes 48 * 72 / 96 = 36
// by 44 * 72 / 96 = 33 points.
TEST(Pdf, PagesCarryImagesAndSlideShowTransitions)
{
    const std::string bmp = tav::test::ScratchPath("page.bmp");
    const std::string out = tav::test::ScratchPath("pages.pdf");
    std::vector<uint8_t> rgb(8 * 4 * 3, 200);
    for (bool slideShow : {false, true}) {
        SCOPED_TRACE(slideShow);
        // Written again in each pass because the conversion deletes it.
        ASSERT_NE(TAV_WriteToFileRGB24(rgb.data(), 8, 4, bmp.c_str(), ".bmp", 96), 0);
        TAV_I2PDF_Reset();
        TAV_I2PDF_AddImage(bmp.c_str());
        TAV_I2PDF_AddImage(bmp.c_str());
        EXPECT_EQ(slideShow ? TAV_I2PDF_MakePDFSlideshow(out.c_str()) : TAV_I2PDF_MakePDF(out.c_str()), 1);
        std::ifstream in(out, std::ios::binary);
        const std::string pdf{std::istreambuf_iterator<char>(in), {}};
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
        EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
        // 8 + 2 x 20 border pixels at 96 dpi: 36 points wide.
        EXPECT_NE(pdf.find("/MediaBox [0 0 36.000 33.000]"), std::string::npos);
        // 0.769 is 196 / 255, a grey fill. The picture's own value of 200 would be 0.784, so the
        // two cannot be confused.
        EXPECT_NE(pdf.find("0.769 0.769 0.769 rg"), std::string::npos);
        // Compares both ways: the transition must be present in the slide show and absent from the
        // plain document.
        EXPECT_EQ(pdf.find("/Trans") != std::string::npos, slideShow);
        // The listed images are deleted once converted.
        std::FILE* f = std::fopen(bmp.c_str(), "rb");
        EXPECT_EQ(f, nullptr);
        if (f)
            std::fclose(f);
    }
    std::remove(out.c_str());
}

// A scratch folder holding one source picture, for the failing conversions.
class PdfFailure : public ::testing::Test {
protected:
    // Must stay declared before source, which is built from it; members are initialised in order
    // of declaration.
    std::filesystem::path dir = tav::test::ScratchPath("pdf-failure");
    std::string source = (dir / "page.bmp").string();
    void SetUp() override
    {
        // Clears what an interrupted run may have left, since leftovers would upset the checks on
        // the folder's content.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Noise, so the compressed page is about as large as the picture.
        std::vector<uint8_t> rgb(64 * 64 * 3);
        uint32_t state = 12345;
        for (uint8_t& v : rgb)
            v = static_cast<uint8_t>((state = state * 214013 + 2531011) >> 16);
        ASSERT_NE(TAV_WriteToFileRGB24(rgb.data(), 64, 64, source.c_str(), ".bmp", 96), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The source still there and no temporary file left beside any target in the folder.
    void ExpectSourceKeptAndNoLeftovers() const
    {
        // Temporary files are recognised by their name prefix. The listing does not descend into
        // subfolders.
        EXPECT_TRUE(std::filesystem::is_regular_file(source));
        for (const auto& e : std::filesystem::directory_iterator(dir))
            EXPECT_NE(e.path().filename().string().rfind(".tavwork-", 0), 0u) << e.path();
    }
};

// The targets fail at different points: a missing parent, a parent that is a regular file, a
// folder with and without a trailing slash, an empty name, and a name of 304 characters where
// Linux file systems usually allow 255. /dev/full can be opened, but writing to it reports a full
// disk.
TEST_F(PdfFailure, NoDocumentMeansZeroNoFileAndEverySourceKept)
{
    std::ofstream(dir / "plain") << "a regular file";
    const std::string longName = (dir / (std::string(300, 'n') + ".pdf")).string();
    const std::string cases[] = {(dir / "missing" / "x.pdf").string(), (dir / "plain" / "x.pdf").string(),
                                 dir.string(), dir.string() + "/", "", longName, "/dev/full"};
    for (const std::string& target : cases) {
        for (bool slideShow : {false, true}) {
            SCOPED_TRACE(testing::Message() << '"' << target << "\" slide show " << slideShow);
            // Starts each attempt with exactly one listed picture, whatever the failed conversion
            // before it did to the list.
            TAV_I2PDF_Reset();
            ASSERT_EQ(TAV_I2PDF_AddImage(source.c_str()), 1);
            EXPECT_EQ(slideShow ? TAV_I2PDF_MakePDFSlideshow(target.c_str()) : TAV_I2PDF_MakePDF(target.c_str()), 0);
            ExpectSourceKeptAndNoLeftovers();
        }
    }
    // The targets that already existed must not have been replaced: the folder is still a folder
    // and, below, /dev/full still a character device.
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // The error code form is needed because the other overload of exists throws when the name is
    // too long to look up.
    std::error_code tooLong;
    EXPECT_FALSE(std::filesystem::exists(longName, tooLong));
    struct stat device;
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    TAV_I2PDF_AddImage(source.c_str());
    EXPECT_EQ(TAV_I2PDF_MakePDF(nullptr), 0);
    EXPECT_EQ(TAV_I2PDF_MakePDFSlideshow(nullptr), 0);
    ExpectSourceKeptAndNoLeftovers();
}

TEST_F(PdfFailure, EmptyListAndSecondCallAfterTheResetWriteNothing)
{
    const std::string target = (dir / "out.pdf").string();
    TAV_I2PDF_Reset();
    EXPECT_EQ(TAV_I2PDF_MakePDF(target.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
    TAV_I2PDF_AddImage(source.c_str());
    EXPECT_EQ(TAV_I2PDF_MakePDF(target.c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(target));
    EXPECT_FALSE(std::filesystem::exists(source)); // deleted once the document is in place
    // Removed so that the last check speaks for the second call alone.
    std::filesystem::remove(target);
    // The list was reset by the first conversion.
    EXPECT_EQ(TAV_I2PDF_MakePDFSlideshow(target.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(PdfFailure, FileSizeLimitKeepsTheOldDocumentAndTheSources)
{
    const std::string target = (dir / "limited.pdf").string();
    std::ofstream(target) << "the earlier document";
    // The limit is set in a child process, since it would otherwise hold for the rest of the test
    // run, and an unprivileged process cannot raise a hard limit again.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Past the limit writes fail with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes is well below the picture's 64 * 64 * 3 = 12288 bytes of noise, so writing
        // the document must hit the limit partway. This depends on the noise from SetUp: a flat
        // picture could compress to less.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TAV_I2PDF_Reset();
        TAV_I2PDF_AddImage(source.c_str());
        ::_exit(TAV_I2PDF_MakePDF(target.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended by itself; one killed by a signal
    // fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The failed conversion must leave the existing document as it was, not cut short or
    // overwritten.
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the earlier document");
    ExpectSourceKeptAndNoLeftovers();
}

} // namespace
