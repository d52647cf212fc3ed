#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/images/image_decoder.h"
#include "pdf/reader/object.h"
#include "pdf/reader/structure.h"
#include "tests/support/test_data.h"

namespace pdf::images {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Image and Kind form the fixture's file name, while K, Width and Height go into the stream's
// dictionary. They must agree with the strip: K is negative for Group 4, 0 for one-dimensional
// rows and positive for mixed rows.
struct TFaxCase {
  const char* Image;
  const char* Kind;
  int K;
  int Width;
  int Height;
};

// One test picks its case by index, so a new row belongs at the end.
constexpr TFaxCase kCases[] = {{"w13", "g4", -1, 13, 9},        {"w13", "g3_1d", 0, 13, 9},
                               {"w13", "g3_2d", 1, 13, 9},      {"checker", "g4", -1, 64, 32},
                               {"checker", "g3_2d", 1, 64, 32}, {"noise", "g3_1d", 0, 300, 120}};

std::unique_ptr<TPDFImageDecoder> LoadFax(reader::TPDFStructure& structure, const TFaxCase& c, std::string data,
                                          bool keepEncoded, TImageServices* services = nullptr) {
  // Columns repeats the width because the fax filter would otherwise assume 1728 pixels per row.
  // For w13 with g4 this gives /Width 13, /Height 9, /K -1 and /Columns 13.
  std::string dictionary = "<< /Width " + std::to_string(c.Width) + " /Height " + std::to_string(c.Height) +
                           " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K " +
                           std::to_string(c.K) + " /Columns " + std::to_string(c.Width) + " >> >>";
  reader::TPDFStream* stream = structure.NewStream();
  stream->SetDictionary(reader::As<reader::TPDFDictionary>(structure.ParseObject(dictionary)));
  stream->SetRawData(std::move(data));
  auto decoder = std::make_unique<TPDFImageDecoder>(nullptr, services);
  // Has to be set before loading, since LoadImageObject is the call that processes the data.
  decoder->SetKeepEncoded(keepEncoded);
  decoder->LoadImageObject(*stream);
  return decoder;
}

std::string FaxData(const TFaxCase& c) {
  TBytes bytes = test_support::ReadTestData(std::string("pdf_images/fax/") + c.Image + "_" + c.Kind + ".fax");
  return std::string(bytes.begin(), bytes.end());
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

// Kept fax data is wrapped as a TIFF that libtiff, through Python's imaging
// library, reads back as the picture the data was made from.
TEST(FaxRoute, KeptDataIsATiffThatLibtiffReads) {
  for (const TFaxCase& c : kCases) {
    SCOPED_TRACE(std::string(c.Image) + "_" + c.Kind);
    reader::TPDFStructure structure;
    auto decoder = LoadFax(structure, c, FaxData(c), true);
    ASSERT_TRUE(decoder->Decoded());
    ASSERT_EQ(decoder->EncodedKind(), TEncodedKind::Tiff);
    test_support::TTempFolder folder;
    {
      // The inner block closes the stream, so the whole file is on disk before Python opens it.
      std::ofstream out(folder / "kept.tif", std::ios::binary);
      const TBytes& tiff = decoder->Encoded();
      out.write(reinterpret_cast<const char*>(tiff.data()), static_cast<std::streamsize>(tiff.size()));
    }
    // The paths travel as quoted arguments, not inside the script. Converting to mode 1 makes the
    // .pbm a one-bit picture like the fixture, and an exception in Python gives a nonzero exit
    // status.
    std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "Image.open(sys.argv[1]).convert('1').save(sys.argv[2])\" \"" +
        (folder / "kept.tif").string() + "\" \"" + (folder / "kept.pbm").string() + "\" > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TBytes expected = test_support::ReadTestData(std::string("pdf_images/fax/") + c.Image + ".pbm");
    // Compares header and rows byte for byte, so a wrong size fails as well as a wrong pixel.
    EXPECT_EQ(FileText(folder / "kept.pbm"), std::string(expected.begin(), expected.end()));
  }
}

// Stands in for the system's imaging library: records what it was handed.
class TRecordingServices : public TImageServices {
 public:
  // Copies the bytes, because a span does not own what it points to.
  TBytes TranscodeToPng(std::span<const std::uint8_t> encoded) override {
    Transcoded.emplace_back(encoded.begin(), encoded.end());
    return Answer;
  }
  bool ApplyICCProfile(paint::TPixelImage&, std::span<const std::uint8_t> profile) override {
    Profiles.emplace_back(profile.begin(), profile.end());
    return true;
  }
  TBytes Answer;
  std::vector<TBytes> Transcoded;
  std::vector<TBytes> Profiles;
};

// Data that our decoder refuses goes, as the same TIFF, to the imaging
// library, whose PNG is what is drawn; data that decodes never goes there.
TEST(FaxRoute, RefusedDataGoesToTheImagingLibraryAsTiff) {
  const TFaxCase& c = kCases[3];
  std::string cut = FaxData(c).substr(0, 40);
  reader::TPDFStructure structure;
  // This load has no services and keeps its data, which gives the reference TIFF for the same 40
  // bytes.
  TBytes tiff = LoadFax(structure, c, cut, true)->Encoded();
  TRecordingServices services;
  // Four bytes are no complete PNG; they only need to come back unchanged.
  services.Answer = {0x89, 'P', 'N', 'G'};
  auto decoder = LoadFax(structure, c, cut, false, &services);
  ASSERT_EQ(services.Transcoded.size(), 1u);
  EXPECT_EQ(services.Transcoded[0], tiff);
  EXPECT_TRUE(decoder->Decoded());
  EXPECT_EQ(decoder->EncodedKind(), TEncodedKind::Png);
  EXPECT_EQ(decoder->Encoded(), services.Answer);

  // Forgets the first load's call, so the check below sees only the intact strip.
  services.Transcoded.clear();
  decoder = LoadFax(structure, c, FaxData(c), false, &services);
  EXPECT_TRUE(services.Transcoded.empty());
  EXPECT_EQ(decoder->Pixels().Width(), c.Width);
}

// An ICCBased image hands its profile to the imaging library.
TEST(FaxRoute, IccProfileGoesToTheImagingLibrary) {
  reader::TPDFStructure structure;
  reader::TPDFStream* profile = structure.NewStream();
  profile->SetDictionary(reader::As<reader::TPDFDictionary>(structure.ParseObject("<< /N 3 >>")));
  profile->SetRawData("profile bytes");
  reader::TPDFStream* image = structure.NewStream();
  image->SetDictionary(
      reader::As<reader::TPDFDictionary>(structure.ParseObject("<< /Width 1 /Height 1 /BitsPerComponent 8 >>")));
  reader::TPDFArray* space = structure.NewArray();
  // The array is built by hand because it has to hold the profile stream object itself.
  space->Add(structure.NewName("ICCBased"));
  space->Add(profile);
  image->Dictionary().SetValue("ColorSpace", space);
  // One pixel of three 8-bit components, matching /N 3, takes exactly 3 bytes.
  image->SetRawData(std::string("\x10\x20\x30", 3));
  TRecordingServices services;
  TPDFImageDecoder decoder(nullptr, &services);
  decoder.LoadImageObject(*image);
  EXPECT_EQ(decoder.ColorSpace(), "DeviceRGB");
  ASSERT_EQ(services.Profiles.size(), 1u);
  EXPECT_EQ(std::string(services.Profiles[0].begin(), services.Profiles[0].end()), "profile bytes");
}

}  // namespace
}  // namespace pdf::images
