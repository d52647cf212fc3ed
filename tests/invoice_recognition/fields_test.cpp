#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <regex>

#include "invoice_recognition/debug_images.h"
#include "invoice_recognition/engines/cipher_line_check.h"
#include "invoice_recognition/engines/gray_core_engine.h"
#include "invoice_recognition/fields/cipher_text_check.h"
#include "invoice_recognition/fields/field_location.h"
#include "invoice_recognition/fields/invoice_template.h"
#include "invoice_recognition/fields/ocr_node.h"
#include "invoice_recognition/fields/rect_refinement.h"
#include "invoice_recognition/fields/result_writer.h"
#include "invoice_recognition/module_folder.h"
#include "invoice_recognition/preprocess.h"
#include "invoice_recognition/recognizer.h"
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

TEST(CipherLines, BandsAreSevenRowsAndTheWindowWide) {
  // Four lines of ink exactly one band high and one window wide at one
  // fifth scale: a band counted a row or a column too large would also
  // hold all of it one row or column earlier, and win there first.
  constexpr int kWindow = 123;
  MImage smeared;
  smeared.Create(1, 300, 80);
  for (int line = 0; line < 4; ++line)
    for (int y = 10 + 10 * line; y < 17 + 10 * line; ++y)
      for (int x = 100; x < 100 + kWindow; ++x) smeared.SetBlack(x, y, true);
  const IntegralImage integral = IntegralOf(std::move(smeared));
  MImage gray, binary;
  gray.Create(8, 1500, 400);
  binary.Create(1, 1500, 400);
  CGrayCoreEngine engine;
  InvoiceTemplate invoice = BuildInvoiceTemplate(1500);
  OcrField field;
  field.innerRect = Box{450, 40, 1250, 300};
  TNodeContext context{engine, gray, binary, integral, invoice};
  LocateCipherLines(context, field, kWindow);
  for (int line = 0; line < 4; ++line)
    EXPECT_EQ(invoice.cipherLines[static_cast<std::size_t>(line)],
              (Box{5 * 100 - 5, 5 * (10 + 10 * line) - 5, 5 * (100 + kWindow) + 10, 5 * (17 + 10 * line) + 5}))
        << line;
}

// A character record as the recognisers leave it: a code, a box and scores
// that make it sure or unsure.
CharResult Char(char code, int left = 0, int right = 0, bool sure = true) {
  CharResult r;
  r.code[0] = static_cast<std::uint8_t>(code);
  r.left = left;
  r.right = right;
  r.scores[0] = sure ? 0 : 90;
  r.scores[1] = 100;
  return r;
}

std::string Codes(const std::vector<CharResult>& chars) {
  std::string text;
  for (const CharResult& c : chars) text.push_back(static_cast<char>(c.code[0]));
  return text;
}

TEST(DateRules, DigitsArePickedByTheSigns) {
  // Each box 20 wide from left 20 * i; a box the rule cuts is read as the
  // digit its left edge names (100: '1', 110: '7').
  const auto read = [](const Box& b) { return Char(b.left == 100 ? '1' : b.left == 110 ? '7' : '?', b.left, b.right); };
  struct TCase {
    const char* read;  // the characters read in the boxes, in order
    const char* date;
  } cases[] = {
      {"26Y05M17D", "260517"},
      {"26Z5M17D", "260517"},  // the month's first digit joined to its sign: the joined box gives '0'
      {"26Y5M17D", "2617"},    // the month sign two after the year's and no joined sign: no month
      {"26Y05MxD", "260517"},  // one box for both digits of the day: cut in two and read again
      {"26Y05M17", "260517"},  // no day sign: the two after the month's
      {"26Y05", "26"},         // no month sign: the year only
      {"2Y05M17D", "0517"},    // too little before the year sign: no year
  };
  for (const TCase& c : cases) {
    std::vector<CharResult> list;
    for (int i = 0; c.read[i]; ++i) list.push_back(Char(c.read[i], 20 * i, 20 * i + 20));
    if (std::string(c.read) == "26Y05MxD") list[6] = Char('x', 100, 120);
    std::vector<CharResult> chars;
    AssembleDate(list, 20, read, chars);
    EXPECT_EQ(Codes(chars), c.date) << c.read;
    if (std::string(c.read) == "26Z5M17D") {
      EXPECT_EQ(chars[2].left, chars[2].right - 20) << "the '0' is a character wide";
    }
  }
  for (const auto& [date, valid] : std::vector<std::pair<std::string, bool>>{{"260517", true},
                                                                             {"291231", true},
                                                                             {"360517", false},
                                                                             {"261317", false},
                                                                             {"262017", false},
                                                                             {"260540", false},
                                                                             {"26051", false},
                                                                             {"2605170", false},
                                                                             {"26O517", false}}) {
    std::vector<CharResult> chars;
    for (char c : date) chars.push_back(Char(c));
    EXPECT_EQ(CheckDate(chars), valid) << date;
  }
}

TEST(DateRules, WideJoinedAndDoubleDigitBoxesAreCut) {
  // One box from left 100, characters 20 wide; what the box reads as a
  // whole is `whole`, any part of it reads as its left edge's last digit.
  const auto code = [](const std::vector<CharResult>& list) {
    std::string text;
    for (const CharResult& c : list) text += c.code[0] == 0x0A0D ? '!' : static_cast<char>(c.code[0]);
    return text;
  };
  struct TCase {
    int width;
    std::uint16_t whole;
    const char* list;
  } cases[] = {
      {71, 'Z', "0Z"},   // wider than 70: the digit at its left, then the sign
      {70, 'Z', "Z"},    // 70 is not wider
      {37, '5', "08"},   // wider than 1.8 characters: both halves, at 100 and 118
      {36, '5', "5"},    // 1.8 characters is not wider
      {71, 'Y', "Y"},    // a wide sign of another kind stays whole
      {71, 0x0A0D, "!"}  // a failed reading is kept as it is
  };
  for (const TCase& c : cases) {
    const Box box{100, 10, 100 + c.width, 50};
    const auto read = [&](const Box& b) {
      CharResult r = Char('0', b.left, b.right);
      r.code[0] = b == box ? c.whole : static_cast<std::uint16_t>('0' + b.left % 10);
      return r;
    };
    const std::vector<CharResult> list = ReadDateBoxes({box}, 20, read);
    EXPECT_EQ(code(list), c.list) << c.width;
    if (std::string(c.list) == "0Z") {
      EXPECT_EQ(list[0].right, 120) << "the digit is one character wide";
      EXPECT_EQ(list[1].left, 120) << "the sign starts after it";
    }
    if (std::string(c.list) == "08") {
      EXPECT_EQ(list[0].right, 118);
      EXPECT_EQ(list[1].left, 118);
    }
  }
}

TEST(AmountRules, PointsDecimalsAndTheLastDigit) {
  // Characters 20 wide at a pitch of 30, rows 10 to 40; a box read again
  // reads as `again`.
  struct TCase {
    int fieldType;
    const char* read;
    const char* tidy;
    char again = '7';
    std::function<void(std::vector<CharResult>&)> shape = nullptr;
  } cases[] = {
      {7, "..12.34", "12.34"},  // of two points the first goes; a leading point that is no minus sign goes
      {7, ".12.34", "-12.34", '7', [](auto& c) { c[0].top = 20, c[0].bottom = 26; }},  // a flat point is a minus
      {7, "1234.", "1234"},                                                            // a trailing point goes
      {7, "12.345", "12.34"},                                                          // two decimals are kept
      {7, "12.3", "12.37"},      // one decimal: the digit after it is looked for
      {7, "12.3", "12.3", '$'},  // and kept only when it reads as a digit
      {7, "1.234.56", "1.23"},   // the first point's two digits end it
      {7, "12.3.45", "3.45"},    // else all up to the second-to-last point goes
      {8, "12.34", "12.37", '7', [](auto& c) { c.back().right = c.back().left + 5; }},  // the tax's narrow last digit
      {7, "12.34", "12.34", '7', [](auto& c) { c.back().right = c.back().left + 5; }},  // is read again in tax only
      {7, ".", ""},
  };
  for (const TCase& c : cases) {
    OcrField field;
    field.fieldType = c.fieldType;
    field.charWidth = 20;
    for (int i = 0; c.read[i]; ++i) {
      CharResult r = Char(c.read[i], 30 * i, 30 * i + 20);
      r.top = 10;
      r.bottom = 40;
      field.chars.push_back(r);
    }
    if (c.shape) c.shape(field.chars);
    std::vector<Box> reads;
    const auto read = [&](const Box& b) {
      reads.push_back(b);
      return Char(c.again, b.left, b.right);
    };
    TidyAmount(field, 1000, read, [](int, int right, int, int) { return right - 3; });
    EXPECT_EQ(Codes(field.chars), c.tidy) << c.read << " " << c.fieldType;
    if (std::string(c.read) == "12.3" && c.again == '7') {
      // After the last digit (right 110): from 7 further on, a character and 4 wide, onto the ink.
      ASSERT_EQ(reads.size(), 1u);
      EXPECT_EQ(reads[0], (Box{117, 10, 117 + 24 - 3, 40}));
    }
    if (!field.chars.empty()) {
      EXPECT_EQ(field.innerRect.right, field.chars.back().right) << c.read;
    }
  }
}

TEST(AmountRules, TheCurrencySignMarksAndGapsWhenReading) {
  // One box a character, left to right as the segmentation gives them, 20
  // wide at a pitch of 30; '_' widens the gap before the next box to 30,
  // '?' is a failed reading.
  struct TCase {
    const char* printed;
    const char* read;
  } cases[] = {
      {"$123_45", "123.45"},  // all up to the currency sign goes; a wide gap is a point
      {"X$12$34", "1234"},    // a second sign in the second half is skipped
      {"$1$234", "234"},      // one in the first half starts the amount again
      {"$1#2)3", "123"},      // marks are skipped
      {"12_3", "12.3"},       // no sign: every box counts
      {"?$12", "12"},         // a failed reading before the sign is passed over
  };
  for (const TCase& c : cases) {
    std::vector<Box> boxes;
    std::map<int, char> codes;
    int left = 0;
    for (const char* p = c.printed; *p; ++p) {
      if (*p == '_') {
        left += 20;
        continue;
      }
      boxes.push_back(Box{left, 10, left + 20, 40});
      codes[left] = *p;
      left += 30;
    }
    const auto read = [&](const Box& b) {
      CharResult r = Char(codes.at(b.left), b.left, b.right);
      if (codes.at(b.left) == '?') r.code[0] = 0x0A0D;
      return r;
    };
    std::vector<CharResult> chars;
    CollectAmount(boxes, 20, read, chars);
    EXPECT_EQ(Codes(chars), c.read) << c.printed;
  }
}

TEST(TaxIdRules, AnUnexpectedLengthLosesOnlyUnsureCharacters) {
  struct TCase {
    std::string unsure;  // 'u' for an unsure character, '.' for a sure one
    std::size_t kept;
    bool keepsTheEnd;
  } cases[] = {
      {std::string(15, '.') + "u", 15, false},    {"u" + std::string(15, '.'), 15, true},
      {std::string(15, '.') + "uuuu", 15, false}, {std::string(19, '.'), 19, false},
      {std::string(16, '.'), 16, false},          {std::string(7, '.') + "u" + std::string(8, '.'), 16, false},
      {std::string(17, '.') + "uu", 19, false},  // sure characters both beyond 15 and in the first four
      {std::string(15, '.') + "uu", 17, false},  // 17, 18 and 20 characters are lengths of their own
      {std::string(15, '.') + "uuu", 18, false},  {std::string(15, '.') + "uuuuu", 20, false},
      {std::string(14, '.') + "u", 15, false},
  };
  for (const TCase& c : cases) {
    OcrField field;
    for (std::size_t i = 0; i < c.unsure.size(); ++i)
      field.chars.push_back(Char(static_cast<char>('A' + i), static_cast<int>(i), 0, c.unsure[i] == '.'));
    TrimTaxId(field);
    ASSERT_EQ(field.chars.size(), c.kept) << c.unsure;
    const char first = c.keepsTheEnd ? static_cast<char>('A' + c.unsure.size() - 15) : 'A';
    EXPECT_EQ(static_cast<char>(field.chars.front().code[0]), first) << c.unsure;
  }
}

TEST(TaxIdRules, TheSecondReadingStandsOnlyWithATaxpayerNumbersLength) {
  // The first reading from the field's own band, the second from the band
  // above; 'u' an unsure character, '.' a sure one.
  struct TCase {
    std::string first, second;
    bool again;          // whether the band above is read
    std::size_t length;  // of the reading that stands, after trimming
    bool secondStands;
  } cases[] = {
      {std::string(4, '.') + std::string(11, 'u'), std::string(17, '.'), true, 17, true},
      {std::string(5, '.') + std::string(10, 'u'), std::string(17, '.'), false, 15, false},  // 10 unsure: no retry
      {std::string(18, 'u'), std::string(16, '.'), true, 18, false},  // 16 is no length: the first stays
      {std::string(18, 'u'), std::string(19, '.'), true, 18, false},
      {std::string(18, 'u'), std::string(15, 'u'), true, 15, true},   // even when no surer
      {std::string(16, 'u'), std::string(16, '.'), true, 15, false},  // the first is then trimmed
      {std::string(4, '.') + std::string(11, 'u'), "", true, 15, false},
  };
  for (const TCase& c : cases) {
    OcrField field;
    field.innerRect = Box{100, 200, 900, 240};
    field.charWidth = 22;
    int reads = 0;
    bool shifted = false;
    const auto readOnce = [&](OcrField& f) {
      const std::string& unsure = reads++ == 0 ? c.first : c.second;
      // The first reading narrows its field's hints; the second starts from the field as it came.
      if (reads == 2) {
        EXPECT_EQ(f.charWidth, 22) << c.first;
      }
      f.charWidth = 30;
      f.chars.clear();
      for (std::size_t i = 0; i < unsure.size(); ++i)
        f.chars.push_back(Char(reads == 1 ? 'F' : 'S', static_cast<int>(i), 0, unsure[i] == '.'));
    };
    const auto shiftUp = [&](OcrField& f) {
      shifted = true;
      EXPECT_EQ(f.innerRect, (Box{100, 200, 900, 240}));
      f.innerRect = Box{100, 160, 900, 200};
    };
    ReadTaxNumber(field, readOnce, shiftUp);
    EXPECT_EQ(shifted, c.again) << c.first << " " << c.second;
    EXPECT_EQ(reads, c.again ? 2 : 1) << c.first;
    ASSERT_EQ(field.chars.size(), c.length) << c.first << " " << c.second;
    EXPECT_EQ(static_cast<char>(field.chars[0].code[0]), c.secondStands ? 'S' : 'F') << c.first << " " << c.second;
    EXPECT_EQ(field.innerRect.top, c.secondStands ? 160 : 200) << "the whole record is replaced";
  }
}

TEST(DateRules, ADateThatFailsItsCheckIsReadOnceMoreAfterTheSecondBinarisation) {
  struct TCase {
    const char* first;
    const char* second;
    const char* stands;
  } cases[] = {
      {"260517", "", "260517"},        // a date: no second reading
      {"261317", "260317", "260317"},  // month 13
      {"261317", "26131", "26131"},    // the second reading stands even if no date either
      {"", "260101", "260101"},
  };
  for (const TCase& c : cases) {
    OcrField field;
    std::vector<std::string> steps;
    const auto read = [&] {
      steps.push_back("read");
      EXPECT_TRUE(field.chars.empty()) << "each reading starts empty";
      for (const char* p = steps.size() == 1 ? c.first : c.second; *p; ++p) field.chars.push_back(Char(*p));
    };
    ReadCheckedDate(field, read, [&](int method) { steps.push_back("binarise " + std::to_string(method)); });
    EXPECT_EQ(Codes(field.chars), c.stands) << c.first;
    const std::vector<std::string> once{"read"}, twice{"read", "binarise 8", "read"};
    EXPECT_EQ(steps, *c.second ? twice : once) << c.first;
  }
}

TEST(CodeRules, NiblackUnderNineComponentsAndTheConfidenceFilterFromEleven) {
  // The first binarisation finds `first` components, the second `second`.
  for (const auto& [first, second, methods, kept] :
       std::vector<std::tuple<std::size_t, std::size_t, std::string, std::size_t>>{
           {9, 4, "6", 9}, {8, 20, "63", 20}, {8, 2, "63", 2}, {0, 0, "63", 0}}) {
    std::string called;
    int analysed = 0;
    const auto boxes = BinariseCodeArea([&](int method) { called += std::to_string(method); },
                                        [&, first = first, second = second] {
                                          return std::vector<Box>(analysed++ == 0 ? first : second, Box{1, 2, 3, 4});
                                        });
    EXPECT_EQ(called, methods) << first;
    EXPECT_EQ(boxes.size(), kept) << first;
  }
  // Candidate i read with the confidence 1 - s0 / 100 where s0 is its scores[i].
  for (const auto& [scores, kept] : std::vector<std::pair<std::vector<int>, std::string>>{
           {{90, 90, 90, 90, 90, 90, 90, 90, 90, 90}, "0123456789"},    // 10: not filtered
           {{10, 90, 10, 10, 50, 10, 51, 10, 10, 10, 90}, "02345789"},  // 11: only the sure, in order
           {{90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90}, ""}}) {   // none sure
    std::vector<Box> candidates;
    for (std::size_t i = 0; i < scores.size(); ++i) candidates.push_back(Box{static_cast<int>(10 * i), 0, 0, 0});
    const auto read = [&, &scores = scores](const Box& b) {
      CharResult r = Char('0');
      r.scores[0] = static_cast<std::uint16_t>(scores[static_cast<std::size_t>(b.left / 10)]);
      return r;
    };
    std::string got;
    for (const Box& b : KeepSureCodeCandidates(candidates, read)) got.push_back(static_cast<char>('0' + b.left / 10));
    EXPECT_EQ(got, kept) << scores.size();
  }
}

TEST(CipherAreaState, TheMarksAndTallBoxesOfTheMachineLine) {
  // nA, nE: the marks of the machine number's line; tall: its tall boxes;
  // above: the marks of the band above, or none when it must not be read.
  struct TCase {
    TMarkCount first;
    int tall;
    std::optional<TMarkCount> above;
    bool marked;
  } cases[] = {
      {{2, 1}, 3, std::nullopt, true},       {{2, 2}, 12, std::nullopt, false},
      {{0, 2}, 12, std::nullopt, false},     {{1, 1}, 20, std::nullopt, false},
      {{0, 0}, 4, std::nullopt, false},      {{0, 0}, 12, std::nullopt, true},
      {{0, 0}, 10, std::nullopt, false},     {{0, 0}, 14, std::nullopt, false},
      {{0, 0}, 11, TMarkCount{2, 0}, true},  // the band above decides
      {{1, 1}, 13, TMarkCount{2, 1}, true},  {{0, 0}, 11, TMarkCount{1, 0}, false},
      {{0, 0}, 13, TMarkCount{2, 2}, false}, {{0, 0}, 11, TMarkCount{0, 3}, false},
      {{0, 0}, 13, TMarkCount{0, 0}, false},  // also when its recogniser could not open
  };
  for (const TCase& c : cases) {
    bool readAbove = false;
    const bool marked = JudgeMarks(c.first, c.tall, [&] {
      readAbove = true;
      return c.above.value_or(TMarkCount{});
    });
    const std::string label =
        std::to_string(c.first.nA) + "/" + std::to_string(c.first.nE) + " tall " + std::to_string(c.tall);
    EXPECT_EQ(marked, c.marked) << label;
    EXPECT_EQ(readAbove, c.above.has_value()) << label;
  }
}

// What a debug image's file says of itself: size, bits a pixel and, for a
// TIFF file, its compression and horizontal resolution.
struct TImageHeader {
  int width = 0, height = 0, bits = 0, compression = -1, dpi = 0;
  bool operator==(const TImageHeader&) const = default;
};

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | (at + i < b.size() ? b[at + i] : 0);
  return value;
}

std::optional<TImageHeader> ReadBmpHeader(const std::filesystem::path& path) {
  const auto b = platform::ReadFileBytes(path);
  if (!b || b->size() < 54 || (*b)[0] != 'B' || (*b)[1] != 'M') return std::nullopt;
  const int height = static_cast<std::int32_t>(Le(*b, 22, 4));
  return TImageHeader{static_cast<int>(Le(*b, 18, 4)), std::abs(height), static_cast<int>(Le(*b, 28, 2)),
                      static_cast<int>(Le(*b, 30, 4)), 0};
}

#ifdef _WIN32
// GDI+ writes the TIFF file, so it is there only on Windows.
std::optional<TImageHeader> ReadTiffHeader(const std::filesystem::path& path) {
  const auto b = platform::ReadFileBytes(path);
  if (!b || b->size() < 8 || (*b)[0] != 'I' || (*b)[1] != 'I') return std::nullopt;
  TImageHeader header;
  const std::size_t ifd = Le(*b, 4, 4);
  for (std::uint32_t i = 0, n = Le(*b, ifd, 2); i < n; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    const std::uint32_t tag = Le(*b, entry, 2), type = Le(*b, entry + 2, 2);
    const std::uint32_t value = type == 3 ? Le(*b, entry + 8, 2) : Le(*b, entry + 8, 4);
    if (tag == 256) header.width = static_cast<int>(value);
    if (tag == 257) header.height = static_cast<int>(value);
    if (tag == 258) header.bits = static_cast<int>(value);
    if (tag == 259) header.compression = static_cast<int>(value);
    if (tag == 282 && Le(*b, value + 4, 4) != 0) header.dpi = static_cast<int>(Le(*b, value, 4) / Le(*b, value + 4, 4));
  }
  return header;
}
#endif

TEST(DebugImages, EachFileHasItsFormatAndItsRectanglesSize) {
  test_support::TTempFolder folder;
  MImage binary;
  binary.Create(1, 400, 300);
  for (int y = 20; y < 280; y += 3)
    for (int x = 10; x < 390; x += 2) binary.SetBlack(x, y, true);
  ASSERT_TRUE(platform::WriteFileText(folder / "temp2.tif", "stale"));
  SaveDebugImages(binary, folder.Path());
  EXPECT_FALSE(platform::FileExists(folder / "temp2.tif"));
  EXPECT_EQ(ReadBmpHeader(folder / "aaa.bmp"), (TImageHeader{400, 300, 8, 0, 0}));
#ifdef _WIN32
  EXPECT_EQ(ReadTiffHeader(folder / "temp1.tif"), (TImageHeader{400, 300, 8, 1, 300}));
#endif

  InvoiceTemplate invoice = BuildInvoiceTemplate(400);
  invoice.cipherLines = {Box{0, 0, 50, 20}, Box{10, 30, 70, 44}, Box{5, 50, 5, 60}, Box{380, 290, 450, 330}};
  for (int i = 0; i < 10; ++i)
    invoice.fields[static_cast<std::size_t>(i)].innerRect = Box{30 * i, 20, 30 * i + 11 + i, 40 + i};
  SaveFieldImages(invoice, binary, folder.Path());
  const std::map<std::string, std::optional<TImageHeader>> want = {
      {"aaa00.bmp", TImageHeader{50, 20, 1, 0, 0}},
      {"aaa01.bmp", TImageHeader{60, 14, 1, 0, 0}},
      {"aaa02.bmp", std::nullopt},                   // no area: no file
      {"aaa03.bmp", TImageHeader{20, 10, 1, 0, 0}},  // cut to the page
  };
  for (const auto& [name, header] : want) EXPECT_EQ(ReadBmpHeader(folder / name), header) << name;
  for (int i = 1; i < 10; ++i) {
    const std::u16string& name = invoice.fields[static_cast<std::size_t>(i)].bitmapName;
    EXPECT_EQ(ReadBmpHeader(folder / std::string(name.begin(), name.end())), (TImageHeader{11 + i, 20 + i, 1, 0, 0}))
        << i;
  }
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
#ifdef _WIN32
  EXPECT_EQ(files, 2 + 3 + 9) << "the cipher area's own record gets no file";
#else
  EXPECT_EQ(files, 1 + 3 + 9) << "the cipher area's own record gets no file";
#endif
}

TEST(DebugImages, AFolderThatCannotBeWrittenChangesNoResult) {
  auto page = LoadFromFile(recognition_tests::Page("status2.bmp"));
  ASSERT_TRUE(page);
  test_support::TTempFolder writable;
  ASSERT_TRUE(platform::WriteFileText(writable / "file", "not a folder"));
  std::vector<std::vector<char16_t>> results;
  for (const std::filesystem::path& folder : {writable.Path(), writable / "file" / "below"}) {
    CGrayCoreEngine engine;
    std::string message;
    engine.Init(test_support::BinaryFolder(), message);
    QrInvoiceInfo qr;
    TRecognitionState state{engine, qr, folder};
    std::vector<char16_t> result(kResultLength, 0), extra(kExtraLength, 0);
    EXPECT_EQ(RecognizeInvoice(page->Rows(), page->Width(), page->Height(), page->BitsPerPixel(), result.data(),
                               extra.data(), state),
              0);
    results.push_back(result);
  }
  EXPECT_TRUE(platform::FileExists(writable / "aaa1.bmp"));
  EXPECT_EQ(results[0], results[1]);
}

// The engine's start fails with the message of the piece that is missing;
// each run of the tests offers a different set of engines.
TEST(CipherLines, TheSecondReadingTakesTheRowsOfTheSecondTallComponentFound) {
  // Components are listed in the order their first rows are met: the one
  // that starts at row 11 comes second, though four lie left of it.
  MImage binary;
  binary.Create(1, 400, 100);
  const int tops[] = {12, 10, 14, 16, 11, 13};
  for (int i = 0; i < 6; ++i)
    for (int y = tops[i]; y < tops[i] + 20; ++y)
      for (int x = 20 + 40 * i; x < 30 + 40 * i; ++x) binary.SetBlack(x, y, true);
  for (int y = 60; y < 70; ++y)  // short components do not count
    for (int x = 20; x < 380; x += 20) binary.SetBlack(x, y, true), binary.SetBlack(x + 1, y, true);
  std::array<Box, 4> lines{Box{0, 0, 400, 40}, Box{0, 50, 400, 80}, Box{0, 0, 180, 40}, Box{0, 0, 0, 0}};
  AdjustLineBands(binary, lines);
  EXPECT_EQ(lines[0], (Box{0, 11, 400, 31}));
  EXPECT_EQ(lines[1], (Box{0, 50, 400, 80})) << "no tall components";
  EXPECT_EQ(lines[2], (Box{0, 0, 180, 40})) << "five tall components";
}

TEST(CipherLines, BoxesStickingOutOfTheFittedLineAreCut) {
  // Boxes 20 wide at a pitch of 30 in rows 100-130 (height 30), but for the
  // cases' changes.
  const auto line = [](std::initializer_list<std::pair<int, Box>> changed) {
    std::vector<Box> boxes;
    for (int i = 0; i < 8; ++i) boxes.push_back(Box{30 * i, 100, 30 * i + 20, 130});
    for (const auto& [i, box] : changed) boxes[static_cast<std::size_t>(i)] = box;
    return boxes;
  };
  struct TCase {
    const char* what;
    std::vector<Box> boxes, aligned;
  } cases[] = {
      {"a box reaching up and one reaching down are cut to the line",
       line({{2, Box{60, 80, 80, 130}}, {5, Box{150, 100, 170, 150}}}),
       line({{2, Box{60, 100, 80, 130}}, {5, Box{150, 100, 170, 130}}})},
      {"within four pixels nothing moves", line({{2, Box{60, 96, 80, 130}}}), line({{2, Box{60, 96, 80, 130}}})},
      {"a line steeper than 0.1 is not trusted",
       [] {
         std::vector<Box> b;
         for (int i = 0; i < 8; ++i) b.push_back(Box{30 * i, 100 + 5 * i, 30 * i + 20, 130 + 5 * i});
         b[3].top -= 20;
         return b;
       }(),
       [] {
         std::vector<Box> b;
         for (int i = 0; i < 8; ++i) b.push_back(Box{30 * i, 100 + 5 * i, 30 * i + 20, 130 + 5 * i});
         b[3].top -= 20;
         return b;
       }()},
      {"no height shared by two boxes: nothing to fit",
       [] {
         std::vector<Box> b;
         for (int i = 0; i < 6; ++i) b.push_back(Box{30 * i, 100 - 12 * i, 30 * i + 20, 130});
         return b;
       }(),
       [] {
         std::vector<Box> b;
         for (int i = 0; i < 6; ++i) b.push_back(Box{30 * i, 100 - 12 * i, 30 * i + 20, 130});
         return b;
       }()},
  };
  for (TCase& c : cases) {
    AlignBoxesToLine(c.boxes);
    EXPECT_EQ(c.boxes, c.aligned) << c.what;
  }
}

TEST(GrayEngine, InitDegradesWithTheMessageOfWhatIsMissing) {
  const char* set = std::getenv("OCR_ENGINE_SET");
  const std::string engines = set ? set : "all";
  test_support::TTempFolder damaged;
  ASSERT_TRUE(platform::WriteFileText(damaged / "Vossberg.lib", "not a dictionary"));
  const std::map<std::string, std::string> expected = {
      {"without_gray", "LoadLibrary()失败"}, {"bare", "LoadLibrary()失败"}, {"without_end", "获取接口指针失败!"}};
  CGrayCoreEngine engine;
  std::string message;
  if (const auto it = expected.find(engines); it != expected.end()) {
    EXPECT_FALSE(engine.Init(test_support::BinaryFolder(), message));
    EXPECT_EQ(message, it->second);
  } else {
    EXPECT_FALSE(engine.Init(damaged.Path(), message));
    EXPECT_EQ(message, "初始化灰度核心失败!");
  }
  EXPECT_FALSE(engine.Ready());
  engine.UnInit();  // nothing is left to release
  EXPECT_FALSE(engine.Ready());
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
