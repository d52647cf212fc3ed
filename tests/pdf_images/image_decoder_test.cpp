#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/work_budget.h"
#include "pdf/images/image_decoder.h"
#include "pdf/images/jbig2_decoder.h"
#include "pdf/reader/object.h"
#include "pdf/reader/structure.h"
#include "tests/support/test_data.h"

namespace pdf::images {
namespace {

std::string ReadText(const std::string& name) {
  std::vector<std::uint8_t> bytes = test_support::ReadTestData("pdf_images/images/" + name);
  return std::string(bytes.begin(), bytes.end());
}

struct TPpm {
  int Width = 0, Height = 0;
  std::string Pixels;  // red, green, blue
};

TPpm ReadPpm(const std::string& name) {
  std::string text = ReadText(name);
  TPpm ppm;
  int maximum = 0;
  int consumed = 0;
  std::sscanf(text.c_str(), "P6 %d %d %d%n", &ppm.Width, &ppm.Height, &maximum, &consumed);
  ppm.Pixels = text.substr(static_cast<std::size_t>(consumed) + 1);
  return ppm;
}

reader::TPDFStream* MakeStream(reader::TPDFStructure& structure, const std::string& name) {
  auto* dictionary = reader::As<reader::TPDFDictionary>(structure.ParseObject(ReadText(name + ".dict")));
  EXPECT_NE(dictionary, nullptr) << name;
  reader::TPDFStream* stream = structure.NewStream();
  stream->SetDictionary(dictionary);
  stream->SetRawData(ReadText(name + ".bin"));
  return stream;
}

// Each case was drawn by pdftoppm (four device pixels per image pixel, the
// block centres kept) over a white page, black fill for stencil masks; the
// decoded pixels, laid over white by their coverage, must match.
TEST(ImageDecoder, MatchesPdftoppm) {
  const char* cases[] = {
      "gray8",       "gray1_decode",      "gray2",          "gray4_flate", "rgb8_flate",     "rgb16",
      "rgb4_ahx_rl", "indexed2_clamped",  "indexed8_gray",  "stencil",     "stencil_decode", "smask",
      "mask_image",  "smask_one_pixel",   "mask_stretched", "separation8", "dct_separation", "color_key",
      "ccitt_g4",    "ccitt_g4_blackis1", "ccitt_g3_mask",  "jbig2_mmr",   "jbig2_decode",   "jpx_lossless",
      "rgb8_decode", "indexed8_decode",   "dct_rgb_decode"};
  for (const char* name : cases) {
    SCOPED_TRACE(name);
    reader::TPDFStructure structure;
    reader::TPDFStream* stream = MakeStream(structure, name);
    std::vector<std::uint8_t> maskBytes;
    if (ReadText(std::string(name) + ".dict").find("MASK") != std::string::npos) {
      reader::TPDFStream* mask = MakeStream(structure, std::string(name) + ".mask");
      bool soft = ReadText(std::string(name) + ".dict").find("/SMask") != std::string::npos;
      stream->Dictionary().SetValue(soft ? "SMask" : "Mask", mask);
    }
    TPDFImageDecoder decoder;
    decoder.SetKeepBitmap(true);
    decoder.LoadImageObject(*stream);
    ASSERT_TRUE(decoder.Decoded());
    TPpm expected = ReadPpm(std::string(name) + ".ppm");
    TComposedImage composed = decoder.ComposeForDrawing(0);
    const paint::TPixelImage& pixels = composed.Pixels;
    ASSERT_EQ(pixels.Width(), expected.Width);
    ASSERT_EQ(pixels.Height(), expected.Height);
    const std::vector<std::uint8_t>& coverage = composed.Coverage;
    int worst = 0;
    for (int y = 0; y < expected.Height; ++y) {
      for (int x = 0; x < expected.Width; ++x) {
        int alpha = coverage.empty() ? 255 : coverage[static_cast<std::size_t>(y) * expected.Width + x];
        for (int c = 0; c < 3; ++c) {
          int ours = pixels.Row(y)[x * 3 + 2 - c];
          int laid = (ours * alpha + 255 * (255 - alpha) + 127) / 255;
          int theirs =
              static_cast<std::uint8_t>(expected.Pixels[(static_cast<std::size_t>(y) * expected.Width + x) * 3 + c]);
          worst = std::max(worst, std::abs(laid - theirs));
        }
      }
    }
    EXPECT_LE(worst, 1);
  }
}

// Scanners write one-bit soft masks finer than any page shows; one above the
// limit for colour images is averaged down to the mask limit, not refused.
TEST(ImageDecoder, AveragesAMaskTooFineToHold) {
  constexpr int kMaskWidth = 16384, kMaskHeight = 8200;
  static_assert(std::uint64_t{kMaskWidth} * kMaskHeight > TPDFImageDecoder::kMaxPixels);
  reader::TPDFStructure structure;
  reader::TPDFStream* mask = structure.NewStream();
  mask->SetDictionary(reader::As<reader::TPDFDictionary>(
      structure.ParseObject("<< /Width 16384 /Height 8200 /ColorSpace /DeviceGray /BitsPerComponent 1 >>")));
  // opaque in the left quarter only
  std::string bits(static_cast<std::size_t>(kMaskWidth / 8) * kMaskHeight, '\0');
  for (int y = 0; y < kMaskHeight; ++y) std::memset(&bits[static_cast<std::size_t>(y) * (kMaskWidth / 8)], 0xFF, 512);
  mask->SetRawData(bits);
  reader::TPDFStream* image = structure.NewStream();
  image->SetDictionary(reader::As<reader::TPDFDictionary>(
      structure.ParseObject("<< /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>")));
  image->SetRawData(std::string("\xFF\0\0\0\0\xFF", 6));
  image->Dictionary().SetValue("SMask", mask);
  TPDFImageDecoder decoder;
  decoder.SetKeepBitmap(true);
  decoder.LoadImageObject(*image);
  ASSERT_TRUE(decoder.Decoded());
  TComposedImage composed = decoder.ComposeForDrawing(0);
  const int width = composed.Pixels.Width(), height = composed.Pixels.Height();
  EXPECT_LE(std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height),
            TPDFImageDecoder::kMaxMaskPixels);
  ASSERT_GT(width, kMaskWidth / 16);
  ASSERT_EQ(composed.Coverage.size(), static_cast<std::size_t>(width) * height);
  const std::size_t lastRow = static_cast<std::size_t>(height - 1) * width;
  EXPECT_EQ(composed.Coverage[lastRow], 255);
  EXPECT_EQ(composed.Coverage[lastRow + width / 4 - 1], 255);
  EXPECT_EQ(composed.Coverage[lastRow + width / 4 + 1], 0);
  EXPECT_EQ(composed.Pixels.Row(0)[2], 255);  // the red left pixel, stretched
}

// Fax rows are as wide as /Columns: far more columns than /Width make a
// buffer past the pixel limit (on 32 bits its size wrapped), which is an
// error of this image alone.
TEST(ImageDecoder, FaxColumnsBeyondThePixelLimitFailTheImage) {
  reader::TPDFStructure structure;
  reader::TPDFStream* image = structure.NewStream();
  image->SetDictionary(reader::As<reader::TPDFDictionary>(
      structure.ParseObject("<< /Width 8 /Height 40000 /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                            "/DecodeParms << /K -1 /Columns 1048576 >> >>")));
  static_assert(std::uint64_t{1048576} * 40000 > TPDFImageDecoder::kMaxPixels);
  image->SetRawData(std::string(64, '\xAA'));
  TPDFImageDecoder decoder;
  EXPECT_NO_THROW(decoder.LoadImageObject(*image));
  EXPECT_TRUE(decoder.AllocFailed());
  EXPECT_FALSE(decoder.Decoded());
}

// Rows past a short stream read as zeros; the rows wholly past it are
// converted once and copied, a row cut by the end keeps what it holds.
TEST(ImageDecoder, RowsPastShortDataReadAsZeros) {
  reader::TPDFStructure structure;
  reader::TPDFStream* image = structure.NewStream();
  image->SetDictionary(reader::As<reader::TPDFDictionary>(
      structure.ParseObject("<< /Width 2 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0] >>")));
  image->SetRawData(std::string("\x0A\x14\x1E", 3));
  TPDFImageDecoder decoder;
  decoder.SetKeepBitmap(true);
  decoder.LoadImageObject(*image);
  ASSERT_TRUE(decoder.Decoded());
  TComposedImage composed = decoder.ComposeForDrawing(0);
  const paint::TPixelImage& pixels = composed.Pixels;
  const int expected[4][2] = {{245, 235}, {225, 255}, {255, 255}, {255, 255}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(pixels.Row(y)[3 * x + c], expected[y][x]) << x << "," << y;
}

// Decodes an image under budgets of half and a little more than `units`:
// the first must end the page, the second decode and leave its work charged.
void ExpectChargedAtLeast(const std::function<reader::TPDFStream*(reader::TPDFStructure&)>& make, std::uint64_t units,
                          std::uint64_t margin) {
  for (const std::uint64_t size : {units / 2, units + margin}) {
    SCOPED_TRACE(size);
    reader::TPDFStructure structure;
    reader::TPDFStream* stream = make(structure);
    base::TWorkBudget budget(size);
    TPDFImageDecoder decoder;
    decoder.SetWorkBudget(&budget);
    const bool fits = size > units;
    try {
      decoder.LoadImageObject(*stream);
    } catch (const base::EWorkBudgetSpent&) {
    }
    EXPECT_EQ(budget.Spent(), !fits);
    EXPECT_EQ(decoder.Decoded(), fits);
    if (fits) {
      EXPECT_GE(budget.Used(), units);
    }
  }
}

// A JBIG2 image's work comes out of the page's budget: an image whose work
// is more than the page has left ends the page, and one that fits decodes
// and leaves its work charged.
TEST(ImageDecoder, Jbig2WorkComesOutOfThePageBudget) {
  const std::string data = ReadText("jbig2_decode.bin");
  TPDFJBIG2Decoder alone;
  ASSERT_TRUE(alone.Decode(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size())));
  const std::uint64_t pageUnits = alone.WorkDone() / TPDFImageDecoder::kPixelsPerUnit;
  ASSERT_GE(pageUnits, 4u);
  ExpectChargedAtLeast([](reader::TPDFStructure& structure) { return MakeStream(structure, "jbig2_decode"); },
                       pageUnits, 1000);
}

// A JPEG costs the pixels of its own header, which may be far more than the
// image dictionary claims, and that is charged before it is decoded.
TEST(ImageDecoder, JpegPixelsComeOutOfThePageBudget) {
  const std::vector<std::uint8_t> jpeg = test_support::ReadTestData("pdf_paint/cmyk_flat_tall.jpg");
  ExpectChargedAtLeast(
      [&](reader::TPDFStructure& structure) {
        reader::TPDFStream* stream = structure.NewStream();
        stream->SetDictionary(reader::As<reader::TPDFDictionary>(structure.ParseObject(
            "<< /Width 1 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0] "
            "/Filter /DCTDecode >>")));
        stream->SetRawData(std::string(jpeg.begin(), jpeg.end()));
        return stream;
      },
      8 * 4096 / TPDFImageDecoder::kPixelsPerUnit, 100);
}

}  // namespace
}  // namespace pdf::images
