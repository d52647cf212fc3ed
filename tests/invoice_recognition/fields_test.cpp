#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <regex>

#include "invoice_recognition/engines/cipher_line_check.h"
#include "invoice_recognition/engines/gray_core_engine.h"
#include "invoice_recognition/fields/cipher_text_check.h"
#include "invoice_recognition/fields/invoice_template.h"
#include "invoice_recognition/fields/result_writer.h"
#include "invoice_recognition/module_folder.h"
#include "invoice_recognition/preprocess.h"
#include "platform/file.h"
#include "tests/invoice_recognition/recognition_harness.h"
#include "tests/invoice_recognition/reference_pages.h"
#include "tests/support/test_data.h"

namespace {

// Copies a text into a fixed field of the QR record, cut to fit.
template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

using namespace invoice_recognition;

TEST(InvoiceTemplate, LimitsRightEdgesToNarrowPages) {
  const InvoiceTemplate narrow = BuildInvoiceTemplate(2000);
  for (int i : {0, 2, 3, 8}) EXPECT_EQ(narrow.fields[static_cast<std::size_t>(i)].outerRect.right, 1999) << i;
  EXPECT_EQ(narrow.fields[2].innerRect.right, 2408);  // not limited
  const InvoiceTemplate wide = BuildInvoiceTemplate(3000);
  EXPECT_EQ(wide.fields[0].innerRect, (Box{1648, 384, 2475, 590}));
  EXPECT_EQ(wide.fields[8].outerRect.right, 2617);
  EXPECT_EQ(wide.status, -1);
  ASSERT_EQ(wide.fields.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(wide.fields[i].fieldType, static_cast<int>(i));
    EXPECT_TRUE(wide.fields[i].chars.empty());
  }
  EXPECT_EQ(wide.fields[3].allowedLengths, std::vector<int>{8});
}

TEST(ParseQrText, TakesTheFieldsBetweenCommas) {
  QrInvoiceInfo qr;
  EXPECT_TRUE(ParseQrText("01,10,1234567890,87654321,1000.00,20240131,12345,ABCD", qr));
  EXPECT_STREQ(qr.code, "1234567890");
  EXPECT_STREQ(qr.number, "87654321");
  EXPECT_STREQ(qr.amount, "1000.00");
  EXPECT_STREQ(qr.date, "20240131");
  QrInvoiceInfo twelve;
  EXPECT_TRUE(ParseQrText("01,04,123456789012,87654321,10.00,20240131,1,2", twelve));
  EXPECT_STREQ(twelve.code, "1234567890");
  QrInvoiceInfo few;
  EXPECT_FALSE(ParseQrText("01,10,1234567890,87654321", few));
  EXPECT_STREQ(few.code, "1234567890");
  EXPECT_STREQ(few.number, "");
  QrInvoiceInfo none;
  EXPECT_FALSE(ParseQrText("0110,123456789012345678901", none));
  EXPECT_STREQ(none.code, "");
}

InvoiceTemplate WithChars(std::size_t field, const std::string& text) {
  InvoiceTemplate invoice = BuildInvoiceTemplate(2800);
  for (char c : text) {
    CharResult r;
    r.code[0] = static_cast<std::uint8_t>(c);
    invoice.fields[field].chars.push_back(r);
  }
  return invoice;
}

std::string Slot(const std::vector<char16_t>& buffer, std::size_t first) {
  std::string text;
  for (std::size_t i = first; buffer[i] != 0; ++i) text.push_back(static_cast<char>(buffer[i]));
  return text;
}

TEST(WriteResult, PrefersTheQrValuesByItsRules) {
  struct TCase {
    std::size_t field;
    std::string read, qrCode, qrNumber, qrDate, qrAmount;
    std::size_t slot;
    std::string expected;
  };
  const TCase cases[] = {
      {1, "123456789", "9876543210", "", "", "", 0, "9876543210"},   // short code: the QR's
      {1, "7234567890", "1234567890", "", "", "", 0, "1234567890"},  // only the first wrong
      {1, "7934567890", "1234567890", "", "", "", 0, "7934567890"},  // two differ: kept
      {2, "11111111", "", "22222222", "", "", 16, "22222222"},
      {3, "999999", "", "", "20240131", "", 32, "240131"},
      {7, "1234567.89", "", "", "", "100.0", 128, "100.0"},
      {7, "12.34", "", "", "", "1.0", 128, "12.34"},  // three characters are ignored
      {9, "55.00", "", "", "", "1000.00", 112, "55.00"},
  };
  for (const TCase& c : cases) {
    QrInvoiceInfo qr;
    CopyText(qr.code, c.qrCode);
    CopyText(qr.number, c.qrNumber);
    CopyText(qr.date, c.qrDate);
    CopyText(qr.amount, c.qrAmount);
    std::vector<char16_t> buffer(kResultLength + 1, 0);
    WriteResult(WithChars(c.field, c.read), qr, buffer.data());
    EXPECT_EQ(Slot(buffer, c.slot), c.expected) << c.read;
  }
}

TEST(WriteResult, CutsValuesToTheirSlots) {
  std::vector<char16_t> buffer(kResultLength + 1, 0);
  WriteResult(WithChars(0, std::string(1100, '7')), QrInvoiceInfo{}, buffer.data());
  EXPECT_EQ(Slot(buffer, 176).size(), 1023u);
  EXPECT_EQ(buffer[kStatusIndex], 0);
  std::vector<char16_t> code(kResultLength + 1, 0);
  WriteResult(WithChars(1, std::string(20, '1')), QrInvoiceInfo{}, code.data());
  EXPECT_EQ(Slot(code, 0).size(), 15u);
}

// Cipher texts as the test-page tool printed them.
std::vector<std::string> PrintedCipherTexts(const char* page) {
  return {recognition_tests::ExpectedSlots(recognition_tests::Page(std::string(page) + ".json")).at("cipher")};
}

TEST(CipherText, PassesPrintedTextsAndCatchesOneWrongSymbol) {
  for (const char* page : {"status0", "status1", "noisy", "skewed"}) {
    const std::string text = PrintedCipherTexts(page)[0];
    ASSERT_TRUE(text.size() == 84 || text.size() == 108) << page;
    EXPECT_TRUE(CheckCipherText(text)) << page;
    std::string wrong = text;
    wrong[10] = wrong[10] == '3' ? '4' : '3';
    EXPECT_FALSE(CheckCipherText(wrong)) << page;
    std::string failedRead = text;
    failedRead[5] = '\r';
    EXPECT_FALSE(CheckCipherText(failedRead)) << page;
  }
  EXPECT_FALSE(CheckCipherText(std::string(83, '0')));
}

// 108-symbol texts with the flag bit set, made by the reference script: the
// nibble checksum decides, not the byte sum.
TEST(CipherText, AFlaggedTextGoesByTheNibbleChecksum) {
  std::istringstream lines(reference_pages::Text("cipher_texts.txt"));
  int passing = 0, failing = 0;
  for (std::string verdict, text; lines >> verdict >> text;) {
    ASSERT_EQ(text.size(), 108u);
    EXPECT_TRUE(FlagBit(text)) << text;
    EXPECT_EQ(CheckCipherText(text), verdict == "pass") << verdict << " " << text;
    (verdict == "pass" ? passing : failing) += 1;
  }
  EXPECT_GT(passing, 0);
  EXPECT_GT(failing, 0);
}

TEST(CipherLines, TheOutsideCheckerJudgesEachLine) {
  const std::string text = PrintedCipherTexts("status2")[0];
  ASSERT_EQ(text.size(), 112u);
  EXPECT_TRUE(CheckCipherLines(text, test_support::BinaryFolder()));
  std::string third = text;
  third[2 * 28 + 5] = third[2 * 28 + 5] == '1' ? '2' : '1';
  EXPECT_FALSE(CheckCipherLines(third, test_support::BinaryFolder()));
  EXPECT_FALSE(CheckCipherLines(text.substr(0, 100), test_support::BinaryFolder()));
  test_support::TTempFolder empty;
  EXPECT_FALSE(CheckCipherLines(text, empty.Path()));
}

TEST(ModuleFolder, AFolderLeavingNoRoomForTheNameCountsAsMissing) {
  const std::string name = "Vossberg.lib";
  // 259 characters with the separator and the name fit; one more does not.
  const std::filesystem::path fits(std::string(259 - 1 - name.size(), 'f'));
  const std::filesystem::path tooLong(std::string(259 - name.size(), 'f'));
  ASSERT_TRUE(FolderFile(fits, name).has_value());
  EXPECT_EQ(FolderFile(fits, name)->native().size(), 259u);
  EXPECT_FALSE(FolderFile(tooLong, name).has_value());
  EXPECT_FALSE(FolderFile({}, name).has_value());
}

TEST(GrayEngine, ReportsAMissingDictionaryAndStaysEmpty) {
  test_support::TTempFolder empty;
  CGrayCoreEngine engine;
  std::string message;
  const bool ready = engine.Init(empty.Path(), message);
  EXPECT_FALSE(ready);
  EXPECT_FALSE(engine.Ready());
  // This run has the engine library, so the dictionary is what is missing.
  EXPECT_EQ(message, "打开字典文件失败!");
  MImage gray;
  gray.Create(8, 10, 10);
  CharResult record;
  EXPECT_FALSE(engine.Recognize(gray, 0, 0, 5, 5, record.code, record.scores));
  engine.UnInit();
}

}  // namespace
