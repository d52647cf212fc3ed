/*
 * Checks shrinking by block averages and reading BMP files, both against numbers worked out by
 * hand. Pixels are three bytes in the order blue, green, red, and row 0 is the top one. The
 * average multiplies a block's sum by a 16-bit reciprocal, so a result can be one below the true
 * mean.
 */
#include "pdf_viewer/page_bitmap.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "tests/support/test_data.h"

namespace pdf_viewer {
namespace {

// Blue holds the column and green the row, so a pixel tells where it came from. Both would wrap
// past 255.
TPageBitmap Gradient(int width, int height) {
  TPageBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bitmap.Row(y)[3 * x] = static_cast<std::uint8_t>(x);
      bitmap.Row(y)[3 * x + 1] = static_cast<std::uint8_t>(y);
      bitmap.Row(y)[3 * x + 2] = 255;
    }
  return bitmap;
}

TEST(StretchBitmapSmooth, AveragesBlocksWithTheSixteenBitReciprocal) {
  const TPageBitmap target = StretchBitmapSmooth(Gradient(4, 4), 2, 2);
  // The reciprocal of 4 pixels is 65535 / 4 = 16383. Red: 1020 * 16383 >> 16 = 254; blue on the
  // right: 10 * 16383 >> 16 = 2.
  ASSERT_EQ(target.Width(), 2);
  // Columns 0-1 and 2-3: blue 0.5 and 2.5, green likewise; red 255 -> 254.
  const std::uint8_t expected[2][2][3] = {{{0, 0, 254}, {2, 0, 254}}, {{0, 2, 254}, {2, 2, 254}}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(target.Row(y)[3 * x + c], expected[y][x][c]) << x << "," << y << "," << c;
}

TEST(StretchBitmapSmooth, ColumnBoundariesFollowTheRatio) {
  // 5 -> 2: ratio 2.5, b1 = Trunc(2.5) = 2, so columns 0-1 and 2-4.
  TPageBitmap source(5, 1);
  const std::uint8_t blue[] = {10, 20, 30, 60, 90};
  for (int x = 0; x < 5; ++x) source.Row(0)[3 * x] = blue[x];
  const TPageBitmap target = StretchBitmapSmooth(source, 2, 1);
  // Gives 14, where the true mean is 15; the next block gives 59 instead of 60.
  EXPECT_EQ(target.Row(0)[0], (30 * (65535 / 2)) >> 16);
  EXPECT_EQ(target.Row(0)[3], (180 * (65535 / 3)) >> 16);
}

// Above 65535 pixels the integer reciprocal is 0 and would turn the block black, so such blocks
// need another way to their mean.
TEST(StretchBitmapSmooth, HugeBlocksKeepTheirColour) {
  TPageBitmap source(300, 300);
  for (int y = 0; y < 300; ++y) std::fill(source.Row(y), source.Row(y) + 900, 200);
  const TPageBitmap target = StretchBitmapSmooth(source, 1, 1);  // 90000 pixels a block
  EXPECT_EQ(target.Row(0)[0], 200);
}

TEST(StretchBitmapSmooth, SameSizeCopiesAndZeroSizeIsEmpty) {
  const TPageBitmap source = Gradient(7, 3);
  const TPageBitmap copy = StretchBitmapSmooth(source, 7, 3);
  // Whole strides are compared, padding included. Red stays 255 here, so a copy must not pass
  // through the averaging.
  EXPECT_EQ(std::vector<std::uint8_t>(copy.Pixels(), copy.Pixels() + copy.Stride() * 3),
            std::vector<std::uint8_t>(source.Pixels(), source.Pixels() + source.Stride() * 3));
  EXPECT_TRUE(StretchBitmapSmooth(source, 0, 3).Empty());
  EXPECT_TRUE(StretchBitmapSmooth(source, 3, 0).Empty());
  const TPageBitmap larger = StretchBitmapSmooth(source, 14, 6);
  // Enlarging repeats source pixels: the last one, (13, 5), comes from (6, 2).
  EXPECT_EQ(larger.Row(5)[3 * 13], source.Row(2)[3 * 6]);
}

TEST(LoadBmp, ReadsWhatPilWrote) {
  // gradient.bmp: 5 x 3, 24-bit, bottom-up; pixel (x, y) = RGB(40x, 100y, 7).
  const TPageBitmap bitmap = LoadBmp(test_support::ReadTestData("pdf_viewer/gradient.bmp"));
  ASSERT_EQ(bitmap.Width(), 5);
  ASSERT_EQ(bitmap.Height(), 3);
  // Row 0 must be the top although the file stores the bottom row first, and each 15-byte row is
  // padded to 16 in the file.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(bitmap.Row(y)[3 * x], 7);
      EXPECT_EQ(bitmap.Row(y)[3 * x + 1], 100 * y);
      EXPECT_EQ(bitmap.Row(y)[3 * x + 2], 40 * x);
    }
}

TEST(LoadBmp, RejectsWhatIsNoTwentyFourBitBitmap) {
  std::vector<std::uint8_t> bmp = test_support::ReadTestData("pdf_viewer/gradient.bmp");
  EXPECT_THROW(LoadBmp(std::span(bmp).first(bmp.size() - 1)), base::EOutOfData);
  // Ten bytes don't even hold the 14-byte file header.
  EXPECT_ANY_THROW(LoadBmp(std::span(bmp).first(10)));
  std::vector<std::uint8_t> eightBit = bmp;
  // Byte 28 is the low byte of the header's bits per pixel.
  eightBit[28] = 8;
  EXPECT_ANY_THROW(LoadBmp(eightBit));
  std::vector<std::uint8_t> notBmp = bmp;
  notBmp[0] = 'X';
  EXPECT_ANY_THROW(LoadBmp(notBmp));
}

}  // namespace
}  // namespace pdf_viewer
