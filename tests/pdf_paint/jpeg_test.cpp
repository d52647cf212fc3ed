#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pdf/paint/jpeg_image.h"
#include "platform/file.h"
#include "tests/support/test_data.h"

namespace pdf::paint {
namespace {

// A binary PGM or PPM file (djpeg's output): width, height and RGB samples.
struct TPpm {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgb;
};

TPpm ReadPnm(FILE* file) {
  TPpm ppm;
  char magic[3] = {};
  int maxValue = 0;
  if (std::fscanf(file, "%2s %d %d %d", magic, &ppm.Width, &ppm.Height, &maxValue) == 4) {
    std::fgetc(file);
    int channels = std::string(magic) == "P5" ? 1 : 3;
    ppm.Rgb.resize(static_cast<std::size_t>(ppm.Width) * ppm.Height * channels);
    if (std::fread(ppm.Rgb.data(), 1, ppm.Rgb.size(), file) != ppm.Rgb.size()) ppm.Rgb.clear();
    if (channels == 1) {
      std::vector<std::uint8_t> rgb;
      for (std::uint8_t v : ppm.Rgb) rgb.insert(rgb.end(), {v, v, v});
      ppm.Rgb = rgb;
    }
  }
  return ppm;
}

TPpm StoredDjpeg(const std::filesystem::path& file) {
  TPpm ppm;
  if (FILE* f = std::fopen(file.string().c_str(), "rb")) {
    ppm = ReadPnm(f);
    std::fclose(f);
  }
  return ppm;
}

std::vector<std::uint8_t> AsRgb(const TPixelImage& image) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const std::uint8_t* p = image.Row(y) + 3 * x;
      rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
  return rgb;
}

TEST(JpegImage, DecodesExactlyLikeDjpeg) {
  for (const char* name : {"rgb_baseline.jpg", "rgb_progressive.jpg", "gray.jpg"}) {
    std::filesystem::path file = test_support::TestData(std::string("pdf_paint/") + name);
    TPDFJPEGImage image;
    image.LoadFromBytes(*platform::ReadFileBytes(file));
    std::filesystem::path stored = file;
    TPpm expected = StoredDjpeg(stored.replace_extension(".ppm"));
    ASSERT_FALSE(expected.Rgb.empty()) << name;
    EXPECT_EQ(image.Width(), expected.Width) << name;
    EXPECT_EQ(image.Height(), expected.Height) << name;
    EXPECT_EQ(AsRgb(image.Bitmap()), expected.Rgb) << name;
  }
  TPDFJPEGImage progressive;
  progressive.LoadFromBytes(test_support::ReadTestData("pdf_paint/rgb_progressive.jpg"));
  EXPECT_TRUE(progressive.Progressive());
}

TEST(JpegImage, CmykFollowsTheInvertedFlag) {
  TPDFJPEGImage image;
  image.LoadFromBytes(test_support::ReadTestData("pdf_paint/cmyk_full.jpg"));
  TPDFSimpleColorManager manager;
  TColor black = manager.RGBToColor(manager.CMYKToRGB({1, 1, 1, 1}));
  const std::uint8_t* p = image.Bitmap().Row(3) + 9;
  EXPECT_EQ(static_cast<TColor>(p[2] | p[1] << 8 | p[0] << 16), black);
  image.SetInverted();
  image.SetInverted();
  EXPECT_EQ(image.DecodeCount(), 2);  // the second call decodes nothing
  p = image.Bitmap().Row(3) + 9;
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 255);
}

TEST(JpegImage, DamagedOrEmptyDataDrawsWhatItCan) {
  std::vector<std::uint8_t> bytes = test_support::ReadTestData("pdf_paint/rgb_baseline.jpg");
  TPDFJPEGImage cut;
  cut.LoadFromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 60));
  EXPECT_EQ(cut.Bitmap().Width(), 23);
  TPDFJPEGImage garbage;
  garbage.LoadFromBytes({0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3});
  EXPECT_EQ(garbage.Bitmap().Width(), 0);
  TPDFJPEGImage empty;
  empty.LoadFromBytes({});
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.Width(), 0);
}

}  // namespace
}  // namespace pdf::paint
