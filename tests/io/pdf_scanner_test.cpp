#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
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
    const std::string dir = tav::test::ScratchPath("nosane");
    ::mkdir(dir.c_str(), 0700);
    std::fclose(std::fopen((dir + "/dll.conf").c_str(), "w"));
    setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
    EXPECT_EQ(TAV_IsTwain(), 0);
    EXPECT_EQ(TAV_TwainSelectSource(), 0);
    EXPECT_EQ(TAV_TwainAcquire(), 0);
}

TEST(Pdf, UnreadableImagesMakeNoDocument)
{
    const std::string out = tav::test::ScratchPath("empty.pdf");
    std::remove(out.c_str());
    EXPECT_EQ(TAV_I2PDF_Reset(), 1);
    EXPECT_EQ(TAV_I2PDF_AddImage("/nonexistent/picture.png"), 1);
    EXPECT_EQ(TAV_I2PDF_AddImage(nullptr), 0);
    EXPECT_EQ(TAV_I2PDF_MakePDF(out.c_str()), 1); // the final reset's result
    std::FILE* f = std::fopen(out.c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f)
        std::fclose(f);
}

TEST(Pdf, PagesCarryImagesAndSlideShowTransitions)
{
    const std::string bmp = tav::test::ScratchPath("page.bmp");
    const std::string out = tav::test::ScratchPath("pages.pdf");
    std::vector<uint8_t> rgb(8 * 4 * 3, 200);
    for (bool slideShow : {false, true}) {
        SCOPED_TRACE(slideShow);
        ASSERT_NE(TAV_WriteToFileRGB24(rgb.data(), 8, 4, bmp.c_str(), ".bmp", 96), 0);
        TAV_I2PDF_Reset();
        TAV_I2PDF_AddImage(bmp.c_str());
        TAV_I2PDF_AddImage(bmp.c_str());
        EXPECT_EQ(slideShow ? TAV_I2PDF_MakePDFSlideshow(out.c_str()) : TAV_I2PDF_MakePDF(out.c_str()), 1);
        std::ifstream in(out, std::ios::binary);
        const std::string pdf{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
        EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
        // 8 + 2 x 20 border pixels at 96 dpi: 36 points wide.
        EXPECT_NE(pdf.find("/MediaBox [0 0 36.000 33.000]"), std::string::npos);
        EXPECT_NE(pdf.find("0.769 0.769 0.769 rg"), std::string::npos);
        EXPECT_EQ(pdf.find("/Trans") != std::string::npos, slideShow);
        // The listed images are deleted once converted.
        std::FILE* f = std::fopen(bmp.c_str(), "rb");
        EXPECT_EQ(f, nullptr);
        if (f)
            std::fclose(f);
    }
    std::remove(out.c_str());
}

} // namespace
