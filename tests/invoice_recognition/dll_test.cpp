// The shipped Scanwort.dll, loaded and called as a host does.
#include <gtest/gtest.h>

#include "invoice_recognition/image/image_file.h"
#include "platform/module.h"
#include "tests/invoice_recognition/recognition_harness.h"
#include "tests/support/test_data.h"

namespace {

using namespace recognition_tests;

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
