#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tavwork.h"

namespace {

TEST(Scanner, NoSourceManagerMeansNothingHappens)
{
    EXPECT_EQ(TAV_IsTwain(), 0);
    EXPECT_EQ(TAV_TwainSelectSource(), 0);
    EXPECT_EQ(TAV_TwainAcquire(), 0);
}

TEST(Pdf, UnreadableImagesMakeNoDocument)
{
    const std::string out = testing::TempDir() + "tavwork_empty.pdf";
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

} // namespace
