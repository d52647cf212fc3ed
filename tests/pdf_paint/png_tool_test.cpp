/*
 * Holds the PNG writer and the JPEG encoder against outside programs. The encoded bytes go to a
 * temporary folder, pngcheck or djpeg is run on them through a pipe, and the tests compare its
 * exit status, listing or decoded pixels. Bitmaps store a pixel as blue, green, red while the
 * decoded data is red, green, blue, so expected values appear in reverse order. Both programs must
 * be found on the path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pdf/paint/flate.h"
#include "pdf/paint/jpeg_image.h"
#include "pdf/paint/png_reader.h"
#include "pdf/paint/png_writer.h"
#include "platform/file.h"
#include "tests/support/test_data.h"

namespace pdf::paint {
namespace {

TPixelImage Gradient(int w, int h) {
  TPixelImage image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(10 * x), p[1] = static_cast<std::uint8_t>(20 * y), p[2] = 200;  // B G R
    }
  return image;
}

// pngcheck's verdict on the bytes, and its verbose listing.
std::string PngCheck(const std::vector<std::uint8_t>& png, int& status) {
  test_support::TTempFolder folder;
  platform::WriteFileBytes(folder / "out.png", png);
  // Error output is joined to the listing, so that a failed expectation prints the tool's
  // complaint too.
  std::string command = "pngcheck -v '" + (folder / "out.png").string() + "' 2>&1";
  std::string listing;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) listing += buffer;
  // A pipe that did not open gives -1, which fails the callers' check for 0 just as a bad verdict
  // does.
  status = pipe ? pclose(pipe) : -1;
  return listing;
}

TEST(PngWriter, PassesPngCheckWithResolutionAndAlpha) {
  TPixelImage image = Gradient(4, 4);
  TPixelImage mask(2, 2);
  // A pixel takes three bytes, so index 3 is the first byte of column 1. The mask thus reads 10,
  // 20 above 30, 40.
  mask.Row(0)[0] = 10, mask.Row(0)[3] = 20, mask.Row(1)[0] = 30, mask.Row(1)[3] = 40;
  TPNGWriter writer(image.View());
  writer.SetResolution(96);
  writer.SetAlphaMask(mask.View(), false);
  // The 300 equal bytes are filler; the listing is only searched for the chunk's name.
  writer.SetICCProfile(std::vector<std::uint8_t>(300, 7));
  std::vector<std::uint8_t> png = writer.Save();
  int status = 0;
  std::string listing = PngCheck(png, status);
  EXPECT_EQ(status, 0) << listing;
  EXPECT_NE(listing.find("4 x 4 image, 32-bit RGB+alpha"), std::string::npos) << listing;
  // 96 dots per inch are 96 / 0.0254 = 3779.5 per metre, rounded to 3780.
  EXPECT_NE(listing.find("3780x3780 pixels/meter"), std::string::npos) << listing;
  EXPECT_NE(listing.find("iCCP"), std::string::npos) << listing;

  // Mask columns 0, 0, 0, 1 for image columns 0..3 (x·1 div 3), and rows alike.
  TPNGReader reader;
  reader.Read(png);
  std::vector<std::uint8_t> alpha = FlateDecompress(reader.AlphaData, 1 << 20);
  ASSERT_EQ(alpha.size(), 16u);
  EXPECT_EQ(std::vector<std::uint8_t>(alpha.begin(), alpha.begin() + 4), (std::vector<std::uint8_t>{10, 10, 10, 20}));
  EXPECT_EQ(std::vector<std::uint8_t>(alpha.begin() + 12, alpha.end()), (std::vector<std::uint8_t>{30, 30, 30, 40}));
  std::vector<std::uint8_t> color = FlateDecompress(reader.ColorData, 1 << 20);
  ASSERT_EQ(color.size(), 48u);
  // Pixel (1, 1) has index 1 * 4 + 1 = 5. Gradient gave it blue 10, green 20 and red 200.
  EXPECT_EQ(color[3 * 5 + 0], 200);  // pixel (1, 1): red, green, blue
  EXPECT_EQ(color[3 * 5 + 1], 20);
  EXPECT_EQ(color[3 * 5 + 2], 10);
}

TEST(PngWriter, WithoutResolutionWritesOnePixelPerMetre) {
  TPixelImage image = Gradient(1, 1);
  TPNGWriter writer(image.View());
  int status = 0;
  std::string listing = PngCheck(writer.Save(), status);
  EXPECT_EQ(status, 0) << listing;
  EXPECT_NE(listing.find("1x1 pixels/meter"), std::string::npos) << listing;
  EXPECT_NE(listing.find("24-bit RGB"), std::string::npos) << listing;
}

// djpeg's decoding of a file, read from its binary PPM output.
std::vector<std::uint8_t> Djpeg(const std::filesystem::path& file, int& width, int& height) {
  std::string command = "djpeg -pnm '" + file.string() + "'";
  std::vector<std::uint8_t> rgb;
  FILE* pipe = popen(command.c_str(), "r");
  // Width and height stay as the caller set them, so a caller that starts from 0 sees the failure
  // in its size check.
  if (!pipe) return rgb;
  char magic[3] = {};
  int maxValue = 0;
  if (std::fscanf(pipe, "%2s %d %d %d", magic, &width, &height, &maxValue) == 4) {
    // One white-space byte parts the header from the samples. Left unread, it would shift every
    // sample by one.
    std::fgetc(pipe);
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // A short read gives no pixels at all rather than a picture with a zero-filled tail.
    if (std::fread(rgb.data(), 1, rgb.size(), pipe) != rgb.size()) rgb.clear();
  }
  pclose(pipe);
  return rgb;
}

TEST(JpegImage, EncodesWhatDjpegReadsBack) {
  TPixelImage source(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint8_t* p = source.Row(y) + 3 * x;
      p[0] = 40, p[1] = 120, p[2] = 200;  // B G R
    }
  TPDFJPEGImage image;
  image.AssignBitmap(source.View());
  test_support::TTempFolder folder;
  platform::WriteFileBytes(folder / "out.jpg", image.SaveToBytes());
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb = Djpeg(folder / "out.jpg", width, height);
  ASSERT_EQ(width, 16);
  ASSERT_EQ(height, 8);
  ASSERT_FALSE(rgb.empty());
  // JPEG is lossy even for a single flat colour, hence the tolerance of 3.
  EXPECT_NEAR(rgb[0], 200, 3);
  EXPECT_NEAR(rgb[1], 120, 3);
  EXPECT_NEAR(rgb[2], 40, 3);
}

}  // namespace
}  // namespace pdf::paint
