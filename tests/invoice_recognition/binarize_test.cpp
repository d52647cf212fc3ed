#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "invoice_recognition/image/binarize.h"
#include "tests/invoice_recognition/reference_pages.h"

namespace {

using namespace invoice_recognition;

MImage Page(int width, int height, std::uint8_t paper) {
  MImage image;
  image.Create(8, width, height);
  for (int y = 0; y < height; ++y) std::fill(image.Row(y), image.Row(y) + width, paper);
  return image;
}

void Square(MImage& image, int x0, int y0, int side, std::uint8_t ink) {
  for (int y = y0; y < y0 + side; ++y) std::fill(image.Row(y) + x0, image.Row(y) + x0 + side, ink);
}

TEST(Binarize, EveryMethodFindsAStrokeOnPaper) {
  for (int method : {3, 6, 7, 8}) {
    MImage gray = Page(120, 90, 225), binary;
    for (int y = 30; y < 60; ++y) std::fill(gray.Row(y) + 40, gray.Row(y) + 46, std::uint8_t{30});
    ASSERT_TRUE(Binarize(binary, gray, method)) << method;
    EXPECT_TRUE(binary.Black(42, 45)) << method;
    EXPECT_FALSE(binary.Black(10, 10)) << method;
    EXPECT_GT(CountBlack(binary, 40, 30, 46, 60), 150) << method;
    EXPECT_LT(CountBlack(binary, 0, 0, 120, 90), 260) << method;
  }
  MImage gray = Page(200, 100, 230), page;
  Square(gray, 90, 40, 8, 20);
  page.Create(1, 200, 100);
  ThresholdPage(gray, page);
  EXPECT_EQ(CountBlack(page, 90, 40, 98, 48), 64);
  EXPECT_EQ(CountBlack(page, 0, 0, 200, 100), 64);
}

TEST(Binarize, RefusesUnknownMethodsAndDepths) {
  MImage gray = Page(16, 16, 100), binary;
  for (int method : {0, 4, 5, 9}) EXPECT_FALSE(Binarize(binary, gray, method)) << method;
  MImage bits;
  bits.Create(1, 16, 16);
  EXPECT_FALSE(Binarize(binary, bits, 6));
  EXPECT_FALSE(Binarize(binary, MImage(), 6));
}

TEST(Binarize, SmallCropsSplitAtMidGray) {
  for (int method : {3, 6}) {
    MImage gray = Page(7, 20, 127), binary;
    gray.Row(5)[2] = 128;
    ASSERT_TRUE(Binarize(binary, gray, method));
    EXPECT_TRUE(binary.Black(0, 0)) << method;
    EXPECT_FALSE(binary.Black(2, 5)) << method;
  }
}

TEST(Binarize, BlockMethodWithoutContrastSplitsAt128AndKeepsBorderRowsWhite) {
  for (const auto& [level, black] : std::initializer_list<std::pair<int, bool>>{{120, true}, {130, false}}) {
    MImage gray = Page(40, 24, static_cast<std::uint8_t>(level)), binary;
    ASSERT_TRUE(Binarize(binary, gray, 6));
    EXPECT_EQ(binary.Black(20, 12), black) << level;
    EXPECT_FALSE(binary.Black(20, 0));
    EXPECT_FALSE(binary.Black(20, 23));
  }
}

TEST(Binarize, NiblackLeavesTheLastRowAndColumnWhite) {
  MImage gray = Page(40, 30, 10), binary;
  Square(gray, 0, 0, 15, 250);
  ASSERT_TRUE(Binarize(binary, gray, 3));
  EXPECT_EQ(CountBlack(binary, 0, 29, 40, 30), 0);
  EXPECT_EQ(CountBlack(binary, 39, 0, 40, 30), 0);
}

TEST(ThresholdPage, NarrowPagesUseTheMeanAndBlackAreasStayWhite) {
  MImage narrow = Page(11, 60, 200), binary;
  narrow.Row(3)[4] = 150;  // below the page mean
  binary.Create(1, 11, 60);
  EXPECT_EQ(ThresholdPage(narrow, binary), 0);
  EXPECT_EQ(CountBlack(binary, 0, 0, 11, 60), 1);
  MImage black = Page(100, 100, 5), none;
  none.Create(1, 100, 100);
  ThresholdPage(black, none);
  EXPECT_EQ(CountBlack(none, 0, 0, 100, 100), 0);
  MImage empty;
  EXPECT_EQ(ThresholdPage(empty, none), -1);
}

// Pages binarised at build time by a numpy reference written from the same
// rules: every pixel agrees, edges and window or block sizes included.
void ExpectReferencePixels(const std::string& kind, const std::function<int(const MImage&, MImage&)>& binarise) {
  reference_pages::ForEachCase(kind, [&](const std::string& stem) {
    const auto gray = reference_pages::Image(stem + "_gray.bmp");
    const auto expected = reference_pages::Image(stem + "_expected.bmp");
    ASSERT_TRUE(gray && expected) << stem;
    MImage binary;
    EXPECT_EQ(binarise(*gray, binary), 0) << stem;
    ASSERT_EQ(binary.Width(), gray->Width()) << stem;
    int wrong = 0;
    for (int y = 0; y < gray->Height(); ++y)
      for (int x = 0; x < gray->Width(); ++x) wrong += binary.Black(x, y) != (expected->Row(y)[x] == 0) ? 1 : 0;
    EXPECT_EQ(wrong, 0) << stem << " " << gray->Width() << "x" << gray->Height();
  });
}

TEST(ThresholdPage, AgreesWithTheReferenceOnEveryPixel) {
  ExpectReferencePixels("threshold", [](const MImage& gray, MImage& binary) {
    binary.Create(1, gray.Width(), gray.Height());
    return ThresholdPage(gray, binary);
  });
}

TEST(Binarize, EachMethodAgreesWithTheReferenceOnEveryPixel) {
  for (const auto& kindAndMethod : {std::pair{"niblack", 3}, {"block", 6}, {"otsu", 7}, {"gatos", 8}}) {
    const int method = kindAndMethod.second;
    ExpectReferencePixels(kindAndMethod.first, [method](const MImage& gray, MImage& binary) {
      return Binarize(binary, gray, method) ? 0 : 1;
    });
  }
}

}  // namespace
