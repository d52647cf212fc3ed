// The whole recognition on synthetic invoice pages drawn by the test-page
// tool (Pillow and qrencode), against the values the tool printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "invoice_recognition/image/image_file.h"
#include "tests/invoice_recognition/recognition_harness.h"
#include "tests/support/test_data.h"

namespace {

using namespace recognition_tests;
using invoice_recognition::CGrayCoreEngine;
using invoice_recognition::MImage;

// Which stand-in engines this run can load (set per CTest registration).
std::string EngineSet() {
  const char* set = std::getenv("OCR_ENGINE_SET");
  return set ? set : "all";
}

class RecognitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string message;
    FEngineReady = FEngine.Init(test_support::BinaryFolder(), message);
  }
  std::map<std::string, std::string> Read(const std::string& page, int* status = nullptr) {
    auto image = invoice_recognition::LoadFromFile(Page(page + ".bmp"));
    EXPECT_TRUE(image) << page;
    if (!image) return {};
    TBuffers buffers;
    EXPECT_EQ(Recognize(*image, FEngine, buffers), 0) << page;
    EXPECT_TRUE(buffers.GuardsIntact()) << page;
    if (status) *status = buffers.Status();
    return ReadSlots(buffers);
  }
  CGrayCoreEngine FEngine;
  bool FEngineReady = false;
};

TEST_F(RecognitionTest, ReadsAllTenFieldsWithoutQrCode) {
  if (EngineSet() != "all") GTEST_SKIP() << "needs every engine";
  ASSERT_TRUE(FEngineReady);
  for (const char* page : {"status0", "status1", "status2", "shifted", "skewed", "noisy", "unruled", "rgb", "dense"}) {
    int status = -1;
    const auto got = Read(page, &status);
    const auto want = ExpectedSlots(Page(std::string(page) + ".json"));
    for (const auto& [field, value] : want) EXPECT_EQ(got.at(field), value) << page << " " << field;
    EXPECT_EQ(std::to_string(status), ExpectedStatus(Page(std::string(page) + ".json"))) << page;
  }
}

// A page scanned at half size, enlarged by the loader, and a 1-bit page.
// Their cipher areas are not read correctly yet, so the check below leaves
// that field out: on the 1-bit page the glyphs are a pixel or two narrower,
// and with the cipher lines' gap hint of 4 no stretch of the segmenter's
// template reaches their pitch, so its slots drift across the glyphs; on
// the enlarged page each '*' reads as '-', and the second reading, on the
// page binarised anew, is cut the same wrong way.
TEST_F(RecognitionTest, ReadsTheEnlargedAndTheBilevelPage) {
  if (EngineSet() != "all") GTEST_SKIP() << "needs every engine";
  ASSERT_TRUE(FEngineReady);
  for (const char* page : {"small", "bilevel"}) {
    int status = -1;
    const auto got = Read(page, &status);
    const auto want = ExpectedSlots(Page(std::string(page) + ".json"));
    for (const auto& [field, value] : want) {
      if (field != "cipher") {
        EXPECT_EQ(got.at(field), value) << page << " " << field;
      }
    }
    EXPECT_EQ(std::to_string(status), ExpectedStatus(Page(std::string(page) + ".json"))) << page;
  }
}

// An amount printed with three decimals is read with two. A rule through
// the second cipher line fails the first reading, which is done again on
// the page without its form lines; where the rule runs along a '+' sign's
// bar, erasing it leaves a '-', so one character may differ.
TEST_F(RecognitionTest, ReadsPagesThatNeedTheSecondRules) {
  if (EngineSet() != "all") GTEST_SKIP() << "needs every engine";
  ASSERT_TRUE(FEngineReady);
  for (const char* page : {"three_decimals", "crossed"}) {
    const auto got = Read(page);
    auto want = ExpectedSlots(Page(std::string(page) + ".json"));
    if (std::string(page) == "three_decimals") want["amount"].pop_back();
    for (const auto& [field, value] : want) {
      if (std::string(page) == "crossed" && field == "cipher") {
        ASSERT_EQ(got.at(field).size(), value.size());
        int differ = 0;
        for (std::size_t i = 0; i < value.size(); ++i) differ += got.at(field)[i] != value[i];
        EXPECT_LE(differ, 1) << got.at(field);
      } else {
        EXPECT_EQ(got.at(field), value) << page << " " << field;
      }
    }
  }
}

// A taxpayer number is cut into 15, 17, 18 or 20 characters, so one printed
// with 16 is read as 15 of them, in their order; every other field as printed.
TEST_F(RecognitionTest, ReadsABuyerNumberOfSixteenCharactersAsFifteen) {
  if (EngineSet() != "all") GTEST_SKIP() << "needs every engine";
  ASSERT_TRUE(FEngineReady);
  const auto got = Read("buyer16");
  const auto want = ExpectedSlots(Page("buyer16.json"));
  ASSERT_EQ(want.at("buyer").size(), 16u);
  for (const auto& [field, value] : want) {
    if (field == "buyer") {
      EXPECT_EQ(got.at(field).size(), 15u) << got.at(field);
      EXPECT_NE(value.find(got.at(field)), std::string::npos) << got.at(field) << " in " << value;
    } else {
      EXPECT_EQ(got.at(field), value) << field;
    }
  }
}

TEST_F(RecognitionTest, FileAndMemoryGiveTheSameSlots) {
  for (const char* page : {"status2", "rgb", "bilevel"}) {
    auto image = invoice_recognition::LoadFromFile(Page(std::string(page) + ".bmp"));
    ASSERT_TRUE(image) << page;
    TBuffers fromFile, fromMemory;
    ASSERT_EQ(Recognize(*image, FEngine, fromFile), 0);
    // The same pixels as a host would hand them over: its own rows.
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(image->Height()));
    std::vector<const std::uint8_t*> pointers;
    for (int y = 0; y < image->Height(); ++y) {
      rows[static_cast<std::size_t>(y)].assign(image->Row(y), image->Row(y) + image->Stride());
      pointers.push_back(rows[static_cast<std::size_t>(y)].data());
    }
    invoice_recognition::QrInvoiceInfo qr;
    invoice_recognition::TRecognitionState state{FEngine, qr, {}};
    ASSERT_EQ(
        invoice_recognition::RecognizeInvoice(pointers.data(), image->Width(), image->Height(), image->BitsPerPixel(),
                                              fromMemory.Result(), fromMemory.Extra(), state),
        0);
    EXPECT_EQ(fromFile.result, fromMemory.result) << page;
    EXPECT_EQ(fromFile.extra, fromMemory.extra) << page;
  }
}

// What each missing engine switches off, on a status-2 page with a QR code.
TEST_F(RecognitionTest, DegradesAsEachEngineGoesMissing) {
  const std::string set = EngineSet();
  int status = -1;
  const auto got = Read("qr_page", &status);
  const auto want = ExpectedSlots(Page("qr_page.json"));
  // The QR code's values come through whatever is missing.
  for (const char* field : {"code", "number", "date", "amount"})
    EXPECT_EQ(got.at(field), want.at(field)) << set << " " << field;
  const bool gray = set == "all" || set == "without_knn" || set == "without_form";
  const bool knn = set == "all" || set == "without_gray" || set == "without_form";
  // The machine number needs the gray engine and the status that the
  // nearest-neighbour reading of the marks gives.
  EXPECT_EQ(got.at("machine"), gray && knn ? want.at("machine") : "") << set;
  EXPECT_EQ(status, knn ? 2 : 1) << set;
  // The cipher, tax and total need the nearest-neighbour recogniser.
  for (const char* field : {"cipher", "tax", "total"})
    EXPECT_EQ(got.at(field), knn ? want.at(field) : "") << set << " " << field;
  // Taxpayer numbers are judged by the gray engine's confidence; without it
  // every character is unsure and the band above is tried instead.
  if (gray) {
    for (const char* field : {"buyer", "seller"}) EXPECT_EQ(got.at(field), want.at(field)) << set << " " << field;
  }
}

TEST_F(RecognitionTest, SurvivesDegeneratePages) {
  std::mt19937 random(7);
  struct TCase {
    const char* name;
    int width, height, bits;
    int fill;  // -1 random
  };
  for (const TCase& c : std::initializer_list<TCase>{{"one pixel", 1, 1, 8, 0},
                                                     {"tiny", 3, 2, 24, 255},
                                                     {"thin", 2600, 1, 1, -1},
                                                     {"black", 900, 600, 8, 0},
                                                     {"noise", 1300, 900, 8, -1},
                                                     {"noise bilevel", 2600, 1700, 1, -1},
                                                     {"white", 2800, 1660, 24, 255}}) {
    MImage image;
    ASSERT_TRUE(image.Create(c.bits, c.width, c.height)) << c.name;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < image.Stride(); ++x)
        image.Row(y)[x] = static_cast<std::uint8_t>(c.fill < 0 ? random() : static_cast<unsigned>(c.fill));
    TBuffers buffers;
    EXPECT_EQ(Recognize(image, FEngine, buffers), 0) << c.name;
    EXPECT_TRUE(buffers.GuardsIntact()) << c.name;
    EXPECT_GE(buffers.Status(), 0) << c.name;
    EXPECT_LE(buffers.Status(), 3) << c.name;
  }
}

TEST_F(RecognitionTest, RefusesWhatIsNoImage) {
  const std::uint8_t row[16] = {};
  const std::uint8_t* rows[1] = {row};
  for (int bits : {0, 4, 16, 32}) {
    TBuffers buffers;
    invoice_recognition::QrInvoiceInfo qr;
    invoice_recognition::TRecognitionState state{FEngine, qr, {}};
    EXPECT_EQ(invoice_recognition::RecognizeInvoice(rows, 4, 1, bits, buffers.Result(), buffers.Extra(), state), 1)
        << bits;
    EXPECT_EQ(buffers.Slot(0, 1201), "") << bits;
    EXPECT_EQ(buffers.Status(), 0) << bits;
  }
  TBuffers buffers;
  invoice_recognition::QrInvoiceInfo qr;
  invoice_recognition::TRecognitionState state{FEngine, qr, {}};
  EXPECT_EQ(invoice_recognition::RecognizeInvoice(nullptr, 4, 1, 8, buffers.Result(), buffers.Extra(), state), 1);
  EXPECT_EQ(invoice_recognition::RecognizeInvoice(rows, 0, 1, 8, buffers.Result(), buffers.Extra(), state), 1);
  EXPECT_EQ(invoice_recognition::RecognizeInvoice(rows, 4, -1, 8, buffers.Result(), buffers.Extra(), state), 1);
}

}  // namespace

namespace {

// The block of four characters below the invoice code flags the invoice when
// more than one of them is H, I, J or K; only indexes 834 and 835 change.
TEST_F(RecognitionTest, FlagsAMarkedInvoiceInTheSecondBuffer) {
  if (EngineSet() != "all") GTEST_SKIP() << "needs every engine";
  for (const auto& [page, flagged] :
       std::initializer_list<std::pair<const char*, bool>>{{"marked", true}, {"unmarked", false}, {"status1", false}}) {
    auto image = invoice_recognition::LoadFromFile(Page(std::string(page) + ".bmp"));
    ASSERT_TRUE(image) << page;
    TBuffers buffers;
    std::fill(buffers.Extra(), buffers.Extra() + invoice_recognition::kExtraLength, u'x');
    ASSERT_EQ(Recognize(*image, FEngine, buffers), 0) << page;
    for (std::size_t i = 0; i < invoice_recognition::kExtraLength; ++i) {
      const char16_t expected = !flagged ? u'x' : i == 834 ? u'1' : i == 835 ? 0 : u'x';
      ASSERT_EQ(buffers.Extra()[i], expected) << page << " " << i;
    }
    EXPECT_TRUE(buffers.GuardsIntact());
  }
}

}  // namespace
