#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "invoice_recognition/image/image_file.h"
#include "invoice_recognition/image/mimage.h"
#include "invoice_recognition/preprocess.h"
#include "invoice_recognition/recognizer.h"
#include "tests/invoice_recognition/reference_pages.h"
#include "tests/support/test_data.h"

namespace {

using namespace invoice_recognition;

MImage Gray(int width, int height, std::uint8_t value) {
  MImage image;
  image.Create(8, width, height);
  for (int y = 0; y < height; ++y) std::fill(image.Row(y), image.Row(y) + width, value);
  return image;
}

TEST(MImage, CreateOnTheSameSizeKeepsBufferAndResolution) {
  MImage image;
  ASSERT_TRUE(image.Create(8, 10, 4, 200));
  image.Row(1)[3] = 9;
  const std::uint8_t* buffer = image.Data();
  ASSERT_TRUE(image.Create(8, 10, 4, 300));
  EXPECT_EQ(image.Data(), buffer);
  EXPECT_EQ(image.XDpi(), 200);
  EXPECT_EQ(image.Row(1)[3], 0);
  EXPECT_EQ(image.Stride(), 12);
  for (int bits : {0, 4, 16, 32}) EXPECT_FALSE(image.Create(bits, 10, 4)) << bits;
  EXPECT_TRUE(image.Empty());
  EXPECT_FALSE(image.Create(8, -3, 4));
  EXPECT_FALSE(image.Create(8, 1 << 20, 1 << 12));
}

TEST(MImage, CropClipsToTheImageAndRefusesInvertedRectangles) {
  MImage source = Gray(20, 20, 7), crop;
  ASSERT_TRUE(Crop(source, crop, -5, -5, 10, 10));
  EXPECT_EQ(crop.Width(), 10);
  EXPECT_EQ(crop.Height(), 10);
  EXPECT_FALSE(Crop(source, crop, 10, 0, 5, 10));
  EXPECT_TRUE(crop.Empty());
  // A 1-bit crop is copied bit by bit from any column.
  MImage bits;
  bits.Create(1, 20, 2);
  bits.SetBlack(13, 1, true);
  ASSERT_TRUE(Crop(bits, crop, 11, 0, 20, 2));
  EXPECT_TRUE(crop.Black(2, 1));
  EXPECT_EQ(CountBlack(crop, 0, 0, 9, 2), 1);
}

TEST(MImage, LoadFromMemoryEnlargesNarrowPagesOnce) {
  for (const auto& [width, expected] : std::initializer_list<std::pair<int, int>>{
           {1240, 2480}, {1650, 3300}, {1651, 2476}, {2499, 3748}, {2500, 2500}}) {
    MImage page = Gray(width, 3, 200), gray;
    ASSERT_TRUE(LoadFromMemory(page.Rows(), width, 3, 8, gray)) << width;
    EXPECT_EQ(gray.Width(), expected) << width;
  }
}

TEST(MImage, EnlargingKeepsTheEdgesInRange) {
  MImage row;
  row.Create(8, 2, 1);
  row.Row(0)[0] = 0;
  row.Row(0)[1] = 255;
  MImage enlarged;
  ASSERT_TRUE(Resample(row, enlarged, 2.0, 2.0));
  ASSERT_EQ(enlarged.Width(), 4);
  // Bilinear: the outer pixels keep the edge values, the inner ones blend.
  EXPECT_EQ(enlarged.Row(0)[0], 0);
  EXPECT_EQ(enlarged.Row(0)[3], 255);
  EXPECT_GT(enlarged.Row(0)[2], enlarged.Row(0)[1]);
}

TEST(MImage, DarkTestAveragesWithoutOverflow) {
  EXPECT_FALSE(IsDarkBackground(Gray(2480, 3508, 255)));
  EXPECT_TRUE(IsDarkBackground(Gray(40, 30, 79)));
  EXPECT_FALSE(IsDarkBackground(Gray(40, 30, 80)));
  // A dark page is inverted on the way in.
  MImage dark = Gray(2600, 2, 20), gray;
  ASSERT_TRUE(LoadFromMemory(dark.Rows(), 2600, 2, 8, gray));
  EXPECT_EQ(gray.Row(1)[100], 235);
}

TEST(MImage, SmallSlopeShearsRowsInTwoStrips) {
  MImage page;
  ASSERT_TRUE(page.Create(1, 2480, 3508));
  page.SetBlack(100, 10, true);
  page.SetBlack(100, 2000, true);
  Rotate(page, 0.0003);  // every 3333 rows one column
  EXPECT_EQ(CountBlack(page, 0, 0, page.Width(), page.Height()), 2);
  EXPECT_TRUE(page.Black(100, 2000));
  EXPECT_TRUE(page.Black(99, 10));
  MImage same;
  same.Create(1, 20, 20);
  same.SetBlack(3, 3, true);
  Rotate(same, 0.0000009);
  EXPECT_TRUE(same.Black(3, 3));
}

TEST(MImage, DilationGrowsInkInsideTheBoxRowsOnly) {
  MImage page;
  page.Create(1, 64, 10);
  page.SetBlack(20, 9, true);
  page.SetBlack(20, 2, true);
  DilateInBox(page, Box{10, 8, 40, 40});  // rows limited to the image
  EXPECT_TRUE(page.Black(19, 8) && page.Black(21, 9));
  EXPECT_FALSE(page.Black(19, 2));
  EXPECT_EQ(CountBlack(page, 0, 0, 64, 10), 1 + 6);
}

// Enlargements computed at build time by a numpy reference of the bilinear
// rule with 11-bit weights: every pixel agrees, both edges included.
TEST(MImage, EnlargingAgreesWithTheReferenceOnEveryPixel) {
  reference_pages::ForEachCase("resample", [&](const std::string& stem) {
    const auto gray = reference_pages::Image(stem + "_gray.bmp");
    const auto want = reference_pages::Image(stem + "_expected.bmp");
    const std::string factor = reference_pages::Text(stem + ".txt");
    ASSERT_TRUE(gray && want && !factor.empty()) << stem;
    const double f = std::stod(factor);
    MImage enlarged;
    ASSERT_TRUE(Resample(*gray, enlarged, f, f)) << stem;
    ASSERT_EQ(enlarged.Width(), want->Width()) << stem;
    ASSERT_EQ(enlarged.Height(), want->Height()) << stem;
    int wrong = 0;
    for (int y = 0; y < want->Height(); ++y)
      for (int x = 0; x < want->Width(); ++x) wrong += enlarged.Row(y)[x] != want->Row(y)[x] ? 1 : 0;
    EXPECT_EQ(wrong, 0) << stem;
  });
}

// Shear rotations of 8- and 1-bit pages computed by the reference: every
// pixel agrees, uncovered ones black at 8 bits and white at 1 bit.
TEST(MImage, RotationAgreesWithTheReferenceOnEveryPixel) {
  reference_pages::ForEachCase("rotate", [&](const std::string& stem) {
    const auto gray = reference_pages::Image(stem + "_gray.bmp");
    const auto want = reference_pages::Image(stem + "_expected.bmp");
    std::istringstream settings(reference_pages::Text(stem + ".txt"));
    int bits = 0;
    double slope = 0;
    ASSERT_TRUE(gray && want && settings >> bits >> slope) << stem;
    MImage image;
    if (bits == 8)
      image.CopyFrom(*gray);
    else
      image = reference_pages::Bits(*gray);
    Rotate(image, slope);
    ASSERT_EQ(image.BitsPerPixel(), bits) << stem;
    int wrong = 0;
    for (int y = 0; y < want->Height(); ++y)
      for (int x = 0; x < want->Width(); ++x) {
        const int got = bits == 8 ? image.Row(y)[x] : image.Black(x, y) ? 0 : 255;
        wrong += got != want->Row(y)[x] ? 1 : 0;
      }
    EXPECT_EQ(wrong, 0) << stem << " slope " << slope;
  });
}

// The QR code's search window and its erasure (right edge trimmed, white in
// the binary page, the paper's level above it in the gray page) as the
// reference finds and paints them.
TEST(QrRegion, SearchAndErasureAgreeWithTheReference) {
  reference_pages::ForEachCase("qr", [&](const std::string& stem) {
    const auto page = reference_pages::Image(stem + "_page.bmp");
    const auto paper = reference_pages::Image(stem + "_gray.bmp");
    const auto pageErased = reference_pages::Image(stem + "_page_erased.bmp");
    const auto paperErased = reference_pages::Image(stem + "_gray_erased.bmp");
    std::istringstream found(reference_pages::Text(stem + ".txt"));
    int wantFound = 0;
    Box want;
    ASSERT_TRUE(page && paper && pageErased && paperErased &&
                found >> wantFound >> want.left >> want.top >> want.right >> want.bottom)
        << stem;
    MImage binary = reference_pages::Bits(*page);
    MImage gray;
    gray.CopyFrom(*paper);
    Box region;
    EXPECT_EQ(FindQrRegion(binary, region), wantFound == 1) << stem;
    EXPECT_EQ(region, want) << stem;
    if (wantFound) EraseQrRegion(gray, binary, region);
    int wrong = 0;
    for (int y = 0; y < gray.Height(); ++y)
      for (int x = 0; x < gray.Width(); ++x)
        wrong += (binary.Black(x, y) != (pageErased->Row(y)[x] == 0) || gray.Row(y)[x] != paperErased->Row(y)[x]);
    EXPECT_EQ(wrong, 0) << stem;
  });
}

// A square of cells like a code's: a black frame of one cell and random
// cells inside, on a page with a light speckle of single black pixels.
MImage CodeLikePage(int left, int top, int side, int cell, unsigned seed) {
  MImage page;
  page.Create(1, 2800, 1660);
  std::mt19937 random(seed);
  for (int y = 0; y < page.Height(); y += 7)
    for (int x = static_cast<int>(random() % 97); x < page.Width(); x += 97) page.SetBlack(x, y, true);
  const int cells = side / cell;
  for (int cy = 0; cy < cells; ++cy)
    for (int cx = 0; cx < cells; ++cx) {
      const bool frame = cx == 0 || cy == 0 || cx == cells - 1 || cy == cells - 1;
      if (!frame && random() % 2 == 0) continue;
      for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) page.SetBlack(left + cx * cell + x, top + cy * cell + y, true);
    }
  return page;
}

// The corner search finds codes of every size, and the region is grown
// over the whole code, not into the speckle, and no further than 800 pixels.
TEST(QrRegion, FindsAndCoversCodesOfEverySize) {
  struct TCase {
    int left, top, side, cell;
    bool window;  // found by the 230-pixel window
  } cases[] = {
      {150, 120, 666, 18, true},   // larger than the window and the search corner
      {200, 90, 264, 8, true},     // what the window was made for
      {60, 40, 99, 3, false},      // too sparse for the window
      {100, 100, 1000, 20, true},  // larger than any code
  };
  for (const TCase& c : cases) {
    const MImage page = CodeLikePage(c.left, c.top, c.side, c.cell, static_cast<unsigned>(c.side));
    Box region;
    ASSERT_EQ(FindQrRegion(page, region), c.window) << c.side;
    if (!c.window) {
      ASSERT_TRUE(FindSmallQrRegion(page, region)) << c.side;
    }
    const Box code{c.left, c.top, c.left + c.side, c.top + c.side};
    EXPECT_TRUE(region.left < code.right && region.right > code.left && region.top < code.bottom &&
                region.bottom > code.top)
        << c.side;
    // The code and the window, and nothing beyond them.
    const Box hull{std::min(code.left, region.left), std::min(code.top, region.top), std::max(code.right, region.right),
                   std::max(code.bottom, region.bottom)};
    const Box grown = GrowToInk(page, region);
    if (c.side <= 800) {
      EXPECT_EQ(grown, hull) << c.side;
    } else {
      EXPECT_EQ(grown.right - grown.left, 800);
      EXPECT_EQ(grown.bottom - grown.top, 800);
      EXPECT_TRUE(grown.left >= hull.left && grown.top >= hull.top && grown.right <= hull.right &&
                  grown.bottom <= hull.bottom);
    }
  }
  // Speckle alone is no code.
  MImage blank = CodeLikePage(0, 0, 0, 1, 7);
  Box region;
  EXPECT_FALSE(FindQrRegion(blank, region));
  EXPECT_FALSE(FindSmallQrRegion(blank, region));
}

TEST(ImageFile, ReadsWhatPillowWrote) {
  for (const char* name : {"gray.bmp", "bilevel.bmp", "rgb.bmp"}) {
    const auto bytes = test_support::ReadTestData(std::string("../fuzz/seeds/invoice_recognition_bmp/") + name);
    const auto image = DecodeBmp(bytes);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->Width(), 12) << name;
    EXPECT_EQ(image->Height(), 9) << name;
    MImage gray;
    if (image->BitsPerPixel() == 24)
      ConvertToGray(*image, gray);
    else if (image->BitsPerPixel() == 1)
      ExpandBits(*image, gray);
    else
      gray.CopyFrom(*image);
    // Pillow's 1-bit palette has black at index 0: stored bits are taken as
    // they are, so that page comes out inverted.
    const bool inverted = image->BitsPerPixel() == 1;
    EXPECT_EQ(gray.Row(3)[3], inverted ? 255 : 0) << name;
    EXPECT_EQ(gray.Row(4)[3], inverted ? 0 : 255) << name;
  }
  const std::vector<std::uint8_t> truncated(30, 'B');
  EXPECT_FALSE(DecodeBmp(truncated));
}

TEST(ImageFile, BmpWriterRoundTripsEachDepth) {
  for (int bits : {1, 8, 24}) {
    MImage image;
    image.Create(bits, 13, 5);
    image.Row(2)[1] = 0xA5;
    const auto back = DecodeBmp(EncodeBmp(image));
    ASSERT_TRUE(back) << bits;
    EXPECT_EQ(back->BitsPerPixel(), bits);
    EXPECT_EQ(back->Row(2)[1], 0xA5) << bits;
    EXPECT_EQ(back->Row(1)[1], 0) << bits;
  }
}

}  // namespace
