#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "pdf/images/image_decoder.h"
#include "pdf/images/inline_image.h"
#include "pdf/reader/object.h"
#include "pdf/reader/structure.h"

namespace pdf::images {
namespace {

using namespace std::string_literals;

// Deflate in stored blocks: the bytes stand in the stream as they are, so
// an "EI" among them looks like an end until the data is inflated.
std::string StoredDeflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 0);
  out.resize(size);
  return out;
}

struct TCase {
  const char* Name;
  std::string Text;  // the content after BI
  std::string Data;  // expected data
  std::string Rest;  // the content from the position on
};

TEST(InlineImage, FindsTheEndOfItsData) {
  const std::string sixteen = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10"s;
  const std::string flate = StoredDeflate(std::string(20, 'a') + " EI Q 1 0 0 1 0 0 cm " + std::string(40, 'b'));
  const std::string jpeg = "\xFF\xD8\xFF\xFE\x00\x0F EI Q 0 0 m l\xFF\xDA\x00\x02\x12\xFF\x00 EI \xFF\xD0\x34\xFF\xD9"s;
  const TCase cases[] = {
      // unfiltered: the search starts at the size the samples need
      {"samples", "/W 4 /H 4 /CS /G /BPC 8 ID " + sixteen + " EI Q", sixteen + " ", "EI Q"},
      {"samples holding EI", "/W 2 /H 2 /CS /G /BPC 8 ID EI\n\nEI Q", "EI\n\n", "EI Q"},
      // one-bit RGB rows are ceil(3 x 3 / 8) = 2 bytes, not 3
      {"packed RGB rows",
       "/W 3 /H 2 /CS /RGB /BPC 1 ID EI\x00\x00"
       "EI Q"s,
       "EI\x00\x00"s, "EI Q"},
      {"image mask is one bit",
       "/W 16 /H 1 /IM true ID EI"
       "EI Q",
       "EI", "EI Q"},
      // other filters: an EI with white space and text after it
      {"EI before binary bytes",
       "/F /LZW ID \x80"
       "EI \x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A EI Q 1 0 0 1 0 0 cm"s,
       "\x80"
       "EI \x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A "s,
       "EI Q 1 0 0 1 0 0 cm"},
      {"EI near the end", "/F /LZW ID \x80\x81 EI Q"s, "\x80\x81 "s, "EI Q"},
      {"EI at the end", "/F /LZW ID \x80\x81 EI"s, "\x80\x81 "s, "EI"},
      // Flate data is inflated up to each candidate until it is long enough
      {"flate", "/W 81 /H 1 /CS /G /BPC 8 /F /Fl ID " + flate + "\nEI Q", flate + "\n", "EI Q"},
      // JPEG markers are walked; the position passes EI
      {"jpeg", "/W 1 /H 1 /F /DCT ID " + jpeg + "\nEI Q", jpeg, " Q"},
      {"ascii85", "/F [/A85 /Fl] ID 9jqo EI ^B~>\nEI Q", "9jqo EI ^B~>", " Q"},
      // a segment length that runs past the content ends the marker walk,
      // and the data ends at the next EI with text after it
      {"jpeg length past the end", "/W 1 /H 1 /F /DCT ID \xFF\xD8\xFF\xE0\xFF\xF0JFIF EI Q"s,
       "\xFF\xD8\xFF\xE0\xFF\xF0JFIF "s, "EI Q"},
      {"jpeg scan length past the end", "/W 1 /H 1 /F /DCT ID \xFF\xD8\xFF\xDA\x00\x40\x01 EI Q"s,
       "\xFF\xD8\xFF\xDA\x00\x40\x01 "s, "EI Q"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::size_t position = 0;
    TPDFInlineImage image;
    ASSERT_TRUE(ParseInlineImage(c.Text, position, image, nullptr));
    EXPECT_EQ(image.Data, c.Data);
    EXPECT_EQ(c.Text.substr(image.DataStart, image.DataEnd - image.DataStart), c.Data);
    EXPECT_EQ(c.Text.substr(position), c.Rest);
  }
}

TEST(InlineImage, FailsWithoutIdOrEnd) {
  for (const std::string& text : {"/W 1 /H 1 /CS /G /BPC 8"s, "/W 1 /H 1 /CS /G /BPC 8 ID \x01\x02\x03"s,
                                  "/F /LZW ID \x80"
                                  "EI\x80\x81"s}) {
    std::size_t position = 0;
    TPDFInlineImage image;
    EXPECT_FALSE(ParseInlineImage(text, position, image, nullptr)) << text;
  }
}

// Callers that step over images land just after EI, or at the end of the
// content when the image has no end.
TEST(InlineImage, SkipLeavesThePositionAfterEI) {
  const struct {
    std::string Text, Rest;
    bool Found;
  } cases[] = {{"/W 2 /H 2 /CS /G /BPC 8 ID EI\n\nEI Q"s, " Q", true},
               {"/W 1 /H 1 /F /DCT ID \xFF\xD8\xFF\xD9 EI Q"s, " Q", true},
               {"/F /LZW ID \x80"
                "EI\x80\x81"s,
                "", false}};
  for (const auto& c : cases) {
    std::size_t position = 0;
    TPDFInlineImage image;
    EXPECT_EQ(SkipInlineImage(c.Text, position, image, nullptr), c.Found) << c.Text;
    EXPECT_EQ(c.Text.substr(position), c.Rest) << c.Text;
  }
}

TEST(InlineImage, ReadsKeysAndAbbreviations) {
  std::string text = "/W 8 /H 2 /BPC 1 /IM true /D [1 0] /F /CCF /DP << /K -1 /Columns 8 >> ID \x01 EI";
  std::size_t position = 0;
  TPDFInlineImage image;
  ASSERT_TRUE(ParseInlineImage(text, position, image, nullptr));
  EXPECT_EQ(image.Width, 8);
  EXPECT_EQ(image.Height, 2);
  EXPECT_TRUE(image.ImageMask);
  EXPECT_EQ(image.ColorSpace, "/DeviceGray");
  EXPECT_EQ(image.Decode, "[ 1 0 ]");
  EXPECT_EQ(image.Filter, "/CCITTFaxDecode");
  EXPECT_EQ(image.DecodeParms, "[ << /K -1 /Columns 8 >> ]");
  text = "/CS [/I /RGB 1 <FF0000 00FF00>] /F [/AHx /Fl] ID 00> EI";
  position = 0;
  ASSERT_TRUE(ParseInlineImage(text, position, image, nullptr));
  EXPECT_EQ(image.ColorSpace, "[ /Indexed /DeviceRGB 1 <FF0000 00FF00> ]");
  EXPECT_EQ(image.Filter, "[ /ASCIIHexDecode /FlateDecode ]");
}

// A named Indexed space from the resources becomes a colour-space text
// whose lookup is a literal string, "/" and ")" bytes included, and the
// decoder shows its colours.
TEST(InlineImage, NamedIndexedSpaceFromTheResources) {
  reader::TPDFStructure structure;
  auto* resources = reader::As<reader::TPDFDictionary>(
      structure.ParseObject("<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <2F29FF 00FF00>] >> >>"));
  ASSERT_NE(resources, nullptr);
  std::string text = "/W 2 /H 1 /CS /CS0 /BPC 8 ID \x00\x01 EI"s;
  std::size_t position = 0;
  TPDFInlineImage image;
  ASSERT_TRUE(ParseInlineImage(text, position, image, resources));
  EXPECT_EQ(image.ColorSpace.rfind("[ /Indexed /DeviceRGB 1 (", 0), 0u) << image.ColorSpace;
  EXPECT_EQ(image.ColorSpaceName, "CS0");
  TPDFImageDecoder decoder;
  decoder.SetKeepBitmap(true);
  decoder.LoadInlineImage(image);
  TComposedImage composed = decoder.ComposeForDrawing(0);
  ASSERT_EQ(composed.Pixels.Width(), 2);
  const std::uint8_t* row = composed.Pixels.Row(0);
  EXPECT_EQ(std::vector<int>(row, row + 6), (std::vector<int>{0xFF, 0x29, 0x2F, 0x00, 0xFF, 0x00}));

  position = 0;
  ASSERT_TRUE(ParseInlineImage(text, position, image, nullptr));
  EXPECT_EQ(image.ColorSpace, "");
}

// A named space counts its own components for the size unfiltered data needs.
TEST(InlineImage, NamedSpaceGivesTheExpectedSize) {
  reader::TPDFStructure structure;
  auto* resources =
      reader::As<reader::TPDFDictionary>(structure.ParseObject("<< /ColorSpace << /CS1 [/ICCBased 5 0 R] >> >>"));
  reader::TPDFStream* profile = structure.NewStream();
  profile->SetDictionary(reader::As<reader::TPDFDictionary>(structure.ParseObject("<< /N 3 >>")));
  reader::TPDFArray* space = structure.NewArray();
  space->Add(structure.NewName("ICCBased"));
  space->Add(profile);
  resources->Get<reader::TPDFDictionary>("ColorSpace")->SetValue("CS1", space);
  std::string text =
      "/W 2 /H 1 /CS /CS1 /BPC 8 ID \x01\x02"
      "EI\x05\x06 EI Q"s;
  std::size_t position = 0;
  TPDFInlineImage image;
  ASSERT_TRUE(ParseInlineImage(text, position, image, resources));
  EXPECT_EQ(image.Data,
            "\x01\x02"
            "EI\x05\x06 "s);
  EXPECT_EQ(image.ColorSpaceName, "CS1");
}

}  // namespace
}  // namespace pdf::images
