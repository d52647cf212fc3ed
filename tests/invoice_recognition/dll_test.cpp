// The shipped Scanwort.dll, loaded and called as a host does.
#include <gtest/gtest.h>

#include <sstream>

#include "invoice_recognition/image/image_file.h"
#include "platform/file.h"
#include "platform/module.h"
#include "tests/invoice_recognition/recognition_harness.h"
#include "tests/support/test_data.h"

namespace {

using namespace recognition_tests;

// A page of the QR page tool, made at build time: its file and the fields
// of its code's text.
struct TQrPage {
  std::filesystem::path file;
  std::vector<std::string> fields;
};

TQrPage QrPage(const std::string& name) {
  const auto folder = test_support::BinaryFolder() / "qr_pages";
  std::istringstream row(platform::ReadFileText(folder / (name + ".tsv")).value_or(""));
  TQrPage page;
  std::string column;
  std::getline(row, column, '\t');
  page.file = folder / column;
  for (int i = 0; i < 7; ++i) std::getline(row, column, '\t');
  std::getline(row, column);
  std::stringstream text(column);
  for (std::string field; std::getline(text, field, ',');) page.fields.push_back(field);
  return page;
}

using TInit = int __stdcall();
using TRecognizeFile = int __stdcall(const wchar_t*, int, wchar_t*, wchar_t*);
using TRecognizeMemory = int __stdcall(const unsigned char* const*, int, int, int, int, wchar_t*, wchar_t*);

class ScanwortDll : public ::testing::Test {
 protected:
  void SetUp() override {
    FLibrary = platform::TModule::Load(test_support::BinaryFolder() / "Scanwort.dll");
    ASSERT_TRUE(FLibrary);
    FInit = FLibrary.Symbol<TInit>("VAT_Init");
    FUnInit = FLibrary.Symbol<TInit>("VAT_UnInit");
    FFile = FLibrary.Symbol<TRecognizeFile>("VAT_RecognizeImage");
    FMemory = FLibrary.Symbol<TRecognizeMemory>("VAT_RecognizeImageMemory");
    ASSERT_TRUE(FInit && FUnInit && FFile && FMemory);
    ASSERT_EQ(FInit(), 0);
  }
  void TearDown() override {
    if (FUnInit) {
      EXPECT_EQ(FUnInit(), 0);
    }
  }
  int FromFile(const std::filesystem::path& path, TBuffers& buffers) {
    return FFile(path.wstring().c_str(), 0, reinterpret_cast<wchar_t*>(buffers.Result()),
                 reinterpret_cast<wchar_t*>(buffers.Extra()));
  }
  platform::TModule FLibrary;
  TInit* FInit = nullptr;
  TInit* FUnInit = nullptr;
  TRecognizeFile* FFile = nullptr;
  TRecognizeMemory* FMemory = nullptr;
};

TEST_F(ScanwortDll, ReadsAllTenFieldsFromFileAndMemory) {
  for (const char* page : {"status0", "status1", "status2", "shifted", "skewed", "noisy", "rgb"}) {
    TBuffers fromFile, fromMemory;
    ASSERT_EQ(FromFile(Page(std::string(page) + ".bmp"), fromFile), 0) << page;
    const auto got = ReadSlots(fromFile);
    for (const auto& [field, value] : ExpectedSlots(Page(std::string(page) + ".json")))
      EXPECT_EQ(got.at(field), value) << page << " " << field;
    EXPECT_EQ(std::to_string(fromFile.Status()), ExpectedStatus(Page(std::string(page) + ".json"))) << page;

    auto image = invoice_recognition::LoadFromFile(Page(std::string(page) + ".bmp"));
    ASSERT_TRUE(image);
    ASSERT_EQ(FMemory(image->Rows(), image->Width(), image->Height(), image->BitsPerPixel(), 0,
                      reinterpret_cast<wchar_t*>(fromMemory.Result()), reinterpret_cast<wchar_t*>(fromMemory.Extra())),
              0);
    EXPECT_EQ(fromFile.result, fromMemory.result) << page;
    EXPECT_TRUE(fromFile.GuardsIntact() && fromMemory.GuardsIntact()) << page;
  }
}

TEST_F(ScanwortDll, ReadsPngLikeBmp) {
  TBuffers png, bmp;
  ASSERT_EQ(FromFile(Page("qr_page_png.png"), png), 0);
  ASSERT_EQ(FromFile(Page("qr_page.bmp"), bmp), 0);
  EXPECT_EQ(png.result, bmp.result);
  EXPECT_EQ(ReadSlots(png).at("code"), ExpectedSlots(Page("qr_page.json")).at("code"));
}

// Codes of every module size from 3 to 9 pixels, at 150, 200 and 300 dpi,
// across the corner and at its far end, turned by up to 3 degrees, blurred,
// noisy on grey paper in grey ink, in JPEG files down to quality 30, with
// print a few pixels away, and one of 2046 characters: the four values come
// back.
TEST_F(ScanwortDll, ReadsTheQrValuesOfEveryScan) {
  for (const char* name : {"qr_m3", "qr_m4", "qr_m5", "qr_m6", "qr_m7", "qr_m8", "qr_m9", "qr_blurred", "qr_noisy",
                           "qr_jpeg", "qr_far", "qr_grey", "qr_jpeg30", "qr_print", "qr_text2046"}) {
    const TQrPage page = QrPage(name);
    ASSERT_GE(page.fields.size(), 6u) << name;
    TBuffers buffers;
    ASSERT_EQ(FromFile(page.file, buffers), 0) << name;
    const auto got = ReadSlots(buffers);
    EXPECT_EQ(got.at("code"), page.fields[2]) << name;
    EXPECT_EQ(got.at("number"), page.fields[3]) << name;
    EXPECT_EQ(got.at("amount"), page.fields[4]) << name;
    EXPECT_EQ(got.at("date"), page.fields[5].substr(2)) << name;
    EXPECT_TRUE(buffers.GuardsIntact()) << name;
  }
}

// A dense corner that is no code, and a text of 2047 characters, which
// with its zero is not shorter than the decoder's 2048 bytes: the
// recognition still succeeds, with no QR value in any slot.
TEST_F(ScanwortDll, StoresNoQrValueWithoutAReadableText) {
  for (const char* name : {"qr_none", "qr_text2047"}) {
    TBuffers buffers;
    ASSERT_EQ(FromFile(QrPage(name).file, buffers), 0) << name;
    const auto got = ReadSlots(buffers);
    for (const char* slot : {"code", "number", "amount", "date"}) EXPECT_EQ(got.at(slot), "") << name << " " << slot;
    EXPECT_TRUE(buffers.GuardsIntact()) << name;
  }
}

TEST_F(ScanwortDll, RefusesMissingFilesAndBadMemory) {
  TBuffers buffers;
  EXPECT_EQ(FromFile(Page("no_such_page.bmp"), buffers), 1);
  EXPECT_EQ(
      FFile(nullptr, 0, reinterpret_cast<wchar_t*>(buffers.Result()), reinterpret_cast<wchar_t*>(buffers.Extra())), 1);
  const unsigned char row[64] = {};
  const unsigned char* rows[1] = {row};
  EXPECT_EQ(FMemory(rows, 8, 1, 32, 0, reinterpret_cast<wchar_t*>(buffers.Result()),
                    reinterpret_cast<wchar_t*>(buffers.Extra())),
            1);
  EXPECT_EQ(FMemory(nullptr, 8, 1, 8, 0, reinterpret_cast<wchar_t*>(buffers.Result()),
                    reinterpret_cast<wchar_t*>(buffers.Extra())),
            1);
  EXPECT_EQ(buffers.Slot(0, 1201), "");
  EXPECT_TRUE(buffers.GuardsIntact());
}

}  // namespace

namespace {

// GDI+ writes what it reads back: each depth, through the product's layer.
TEST(GdiplusFiles, SaveAndLoadEachDepth) {
  test_support::TTempFolder folder;
  for (int bits : {1, 8, 24}) {
    invoice_recognition::MImage image;
    ASSERT_TRUE(image.Create(bits, 40, 9));
    image.Row(4)[2] = 0xC3;
    const auto path = folder / ("image" + std::to_string(bits) + ".tif");
    ASSERT_TRUE(invoice_recognition::SaveWithGdiplus(image, path)) << bits;
    const auto back = invoice_recognition::LoadFromFile(path);
    ASSERT_TRUE(back) << bits;
    EXPECT_EQ(back->BitsPerPixel(), bits);
    EXPECT_EQ(back->Width(), 40);
    // A 1-bit file comes back as stored, with GDI+'s palette: inverted.
    EXPECT_EQ(back->Row(4)[2], bits == 1 ? 0x3C : 0xC3) << bits;
  }
  invoice_recognition::MImage gray;
  gray.Create(8, 4, 4);
  EXPECT_FALSE(invoice_recognition::SaveWithGdiplus(gray, folder / "image.png"));
}

}  // namespace
