/*
 * Checks the PNG reader on small images: a scan that only notes where chunks lie, a full decode of
 * an interlaced picture, and input whose first chunk is no complete header. The reader hands back
 * colour and alpha as two separate Flate streams, so the decode test inflates both before it
 * compares samples.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pdf/paint/flate.h"
#include "pdf/paint/png_reader.h"
#include "pdf/paint/png_writer.h"
#include "platform/file.h"
#include "tests/support/test_data.h"

namespace pdf::paint {
namespace {

TEST(PngReader, ScanFindsPaletteAndFirstData) {
  std::vector<std::uint8_t> png = test_support::ReadTestData("pdf_paint/palette2.png");
  TPNGReader reader;
  reader.ScanOnly = true;
  reader.Read(png);
  EXPECT_EQ(reader.PaletteEntries, 2);
  // pngcheck gives the offsets of the chunk types: PLTE at 0x25, IDAT at 0x37.
  EXPECT_EQ(reader.PalettePosition, 0x25u + 4);
  // The palette position is that of the chunk's data, 0x29, just past its type. This one is the
  // position of the chunk's length field, 0x33, four bytes before the type.
  EXPECT_EQ(reader.FirstDataPosition, 0x37u - 4);
  EXPECT_EQ(reader.TransparencyPosition, 0u);
  EXPECT_TRUE(reader.ImageData.empty());
}

TEST(PngReader, DecodesInterlacedFiltersLikePillow) {
  TPNGReader reader;
  reader.Read(test_support::ReadTestData("pdf_paint/rgba_interlaced.png"));
  EXPECT_EQ(reader.DpiX, 96);  // pHYs 100, 200 with unit 0
  EXPECT_EQ(reader.DpiY, 192);
  std::vector<std::uint8_t> color = FlateDecompress(reader.ColorData, 1 << 20);
  std::vector<std::uint8_t> alpha = FlateDecompress(reader.AlphaData, 1 << 20);
  // The image is 5 by 3 pixels: 15 pixels of three colour bytes, and one alpha byte for each.
  ASSERT_EQ(color.size(), 45u);
  ASSERT_EQ(alpha.size(), 15u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const std::uint8_t* p = &color[3 * (5 * y + x)];
      EXPECT_EQ(p[0], x * 50);
      EXPECT_EQ(p[1], y * 100);
      EXPECT_EQ(p[2], (x + y) * 30);
      EXPECT_EQ(alpha[5 * y + x], 255 - x * 40);
    }
}

TEST(PngReader, IgnoresStreamsThatDoNotStartWithHeader) {
  std::vector<std::uint8_t> png = test_support::ReadTestData("pdf_paint/palette2.png");
  png[12] = 'X';  // IHDR's type
  TPNGReader reader;
  reader.Read(png);
  EXPECT_EQ(reader.Width, 0u);
  EXPECT_EQ(reader.PaletteEntries, 0);
  // Twenty bytes end after the signature (8), the chunk's length and type (8) and the width (4).
  // The width is there to be read, yet must not be taken from a header that breaks off.
  std::vector<std::uint8_t> cut(png.begin(), png.begin() + 20);
  TPNGReader shortReader;
  shortReader.Read(cut);
  EXPECT_EQ(shortReader.Width, 0u);
}

}  // namespace
}  // namespace pdf::paint
