/*
 * Checks the JPEG 2000 bitmap class against an independent decoder, OpenJPEG's command line tool,
 * so a mistake shared by our own writer and reader cannot hide. Two tests run the tool through the
 * shell into a temporary folder, parse the PNM file it writes and compare that sample by sample
 * with our pixels. This needs opj_decompress on the path and a POSIX-style shell, or the exit
 * status assertion fails. The last test needs no tool and feeds in data that must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/images/jpeg2000_bitmap.h"
#include "tests/support/test_data.h"

namespace pdf::images {
namespace {

// A lossless JP2 written here is read back by OpenJPEG's own opj_decompress.
TEST(Jpeg2000Bitmap, LosslessSaveDecodesExactlyWithOpjDecompress) {
  const int width = 23, height = 11;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  // The i / 7 term shifts the sequence every seven bytes, so neighbouring rows and channels differ
  // and a swapped channel or row offset shows up. Byte 10 is 370 + 1 = 371, stored as 115.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 0xFF);
  std::vector<std::uint8_t> file = TJpeg2000Bitmap::SaveJp2(width, height, 3, pixels, true);
  ASSERT_FALSE(file.empty());
  test_support::TTempFolder folder;
  {
    std::ofstream out(folder / "saved.jp2", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  std::string command = "opj_decompress -quiet -i \"" + (folder / "saved.jp2").string() + "\" -o \"" +
                        (folder / "saved.ppm").string() + "\" > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(folder / "saved.ppm", std::ios::binary);
  std::string ppm{std::istreambuf_iterator<char>(in), {}};
  // the header may hold comment lines
  std::string header;
  std::size_t at = 0;
  int fields = 0;
  // Fields are recounted over the whole header after each line, so the split into lines does not
  // matter: "P6", "23 11", "255" gives 1, 3, then 4. The loop must stop right there, because the
  // binary samples that follow may hold newline or '#' bytes.
  while (fields < 4 && at < ppm.size()) {
    std::size_t end = ppm.find('\n', at);
    std::string line = ppm.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] == '#') continue;
    header += line + " ";
    fields = 0;
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] != ' ' && (i == 0 || header[i - 1] == ' ')) ++fields;
  }
  int w = 0, h = 0, maximum = 0;
  std::sscanf(header.c_str(), "P6 %d %d %d", &w, &h, &maximum);
  const int consumed = static_cast<int>(at) - 1;
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  const std::string rgb = ppm.substr(static_cast<std::size_t>(consumed) + 1);
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width) * height * 3);
  int wrong = 0;
  // PPM stores red first and our pixels blue first, hence 2 - c: red, c = 0, is byte 2 of the
  // pixel. The fourth byte has no counterpart in the PPM and is not compared.
  for (int p = 0; p < width * height; ++p)
    for (int c = 0; c < 3; ++c) wrong += static_cast<std::uint8_t>(rgb[p * 3 + c]) != pixels[p * 4 + 2 - c];
  EXPECT_EQ(wrong, 0);
  // and our loader reads it back the same way
  TJpeg2000Bitmap image;
  ASSERT_TRUE(image.Load(file));
  EXPECT_EQ(image.Width(), width);
  // One spot check, the green byte of x = 5, y = 3: offset (3 * 23 + 5) * 4 + 1 = 297.
  EXPECT_EQ(image.Row(3)[5 * 4 + 1], pixels[(3 * width + 5) * 4 + 1]);
}

// Five components are neither colour nor CMYK: the image is the gray of the
// first, which opj_decompress writes as its PGM.
TEST(Jpeg2000Bitmap, FiveComponentsReadAsGrayFromTheFirst) {
  std::vector<std::uint8_t> file = test_support::ReadTestData("pdf_images/jpx/five_components.j2k");
  test_support::TTempFolder folder;
  std::string command = "opj_decompress -quiet -i \"" +
                        test_support::TestData("pdf_images/jpx/five_components.j2k").string() + "\" -o \"" +
                        (folder / "first.pgm").string() + "\" > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(folder / "first.pgm", std::ios::binary);
  std::string pgm{std::istreambuf_iterator<char>(in), {}};
  // "P5", a comment line, then the size and the largest value
  std::string header;
  std::size_t at = 0;
  // Comment lines are skipped without adding to the count, so the third newline kept is the one
  // after the largest value, and at then points to the first sample.
  while (at < pgm.size() && std::count(header.begin(), header.end(), '\n') < 3) {
    std::size_t end = pgm.find('\n', at);
    if (pgm[at] != '#') header += pgm.substr(at, end - at + 1);
    at = end + 1;
  }
  int width = 0, height = 0, maximum = 0;
  std::sscanf(header.c_str(), "P5 %d %d %d", &width, &height, &maximum);
  const std::string gray = pgm.substr(at);
  TJpeg2000Bitmap image;
  ASSERT_TRUE(image.Load(file));
  ASSERT_EQ(image.Width(), width);
  ASSERT_EQ(image.Height(), height);
  ASSERT_EQ(gray.size(), static_cast<std::size_t>(width) * height);
  int wrong = 0;
  // Blue, green and red must each equal the tool's gray sample.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) wrong += image.Row(y)[x * 4 + c] != static_cast<std::uint8_t>(gray[y * width + x]);
  EXPECT_EQ(wrong, 0);
}

TEST(Jpeg2000Bitmap, RefusesOtherData) {
  TJpeg2000Bitmap image;
  std::vector<std::uint8_t> data = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
  try {
    image.LoadOrThrow(data);
    FAIL();
  } catch (const EJpeg2000Error& error) {
    EXPECT_STREQ(error.what(), "Unknown JPEG 2000 file type");
  }
  // A codestream's opening SOC and SIZ markers, cut after the first byte of the two-byte SIZ
  // length.
  std::vector<std::uint8_t> cut = {0xFF, 0x4F, 0xFF, 0x51, 0x00};
  EXPECT_FALSE(image.Load(cut));
}

}  // namespace
}  // namespace pdf::images
