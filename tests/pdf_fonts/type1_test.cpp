#include <gtest/gtest.h>

#include "pdf/fonts/type1_decoder.h"
#include "tests/support/test_data.h"

namespace pdf::fonts {
namespace {

std::string SeedProgram() {
  const auto bytes = test_support::ReadTestData("pdf_fonts/seed.pfa");
  return std::string(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Type1Decoder, SubroutinesAndAccentsDecodeIntoCommands) {
  TPDFType1Decoder font;
  ASSERT_TRUE(font.LoadType1File(Bytes(SeedProgram())));
  EXPECT_EQ(font.GlyphNames(), (std::vector<std::string>{"A", "acute", "Aacute"}));
  TGlyphCommands commands;
  ASSERT_TRUE(font.GetGlyphCommands("A", commands));
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands[0].Op, TGlyphOp::Hsbw);
  EXPECT_EQ(commands[1].Op, TGlyphOp::RMoveTo);
  EXPECT_EQ(commands[2].Op, TGlyphOp::RLineTo);  // from subroutine 0
  EXPECT_EQ(commands[2].Values, (std::vector<double>{100, 0}));
  ASSERT_TRUE(font.GetGlyphCommands("Aacute", commands));
  const auto seac =
      std::find_if(commands.begin(), commands.end(), [](const TGlyphCommand& c) { return c.Op == TGlyphOp::Seac; });
  ASSERT_NE(seac, commands.end());
  EXPECT_EQ(seac->Values, (std::vector<double>{0, 100, 200}));
  EXPECT_FALSE(font.GetGlyphCommands("missing", commands));
  TGlyphNames encoding;
  font.CopyBuiltInEncoding(encoding);
  EXPECT_EQ(encoding[65], "A");
  EXPECT_EQ(encoding[66], ".notdef");
}

TEST(Type1Decoder, FontFileSplitByLengthsAlsoWithAHexadecimalPart) {
  const std::string program = SeedProgram();
  const std::size_t clear = program.find("eexec") + 6;
  std::string hex = program.substr(0, clear);
  static const char kDigits[] = "0123456789abcdef";
  for (std::size_t i = clear; i < program.size(); ++i) {
    hex += kDigits[static_cast<std::uint8_t>(program[i]) >> 4];
    hex += kDigits[program[i] & 0xF];
    if ((i - clear) % 32 == 31) hex += '\n';
  }
  for (const std::string& data : {program, hex}) {
    TPDFType1Decoder font;
    EXPECT_TRUE(font.LoadFontFileStream(Bytes(data), static_cast<std::int64_t>(clear),
                                        static_cast<std::int64_t>(data.size() - clear), 0));
    font.ParseClearText();
    ASSERT_TRUE(font.ParsePrivate());
    EXPECT_EQ(font.GlyphNames().size(), 3u);
  }
  TPDFType1Decoder empty;
  EXPECT_FALSE(empty.LoadFontFileStream(Bytes(program), 0, 10, 0));
}

std::string Encrypt(std::uint16_t key, std::string_view plain) {
  std::string out;
  for (char c : plain) {
    const auto cipher = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (key >> 8));
    key = static_cast<std::uint16_t>((cipher + key) * 52845u + 22719u);
    out += static_cast<char>(cipher);
  }
  return out;
}

std::string CharString(std::string_view code) { return Encrypt(4330, std::string(4, '\0') + std::string(code)); }

std::string Entry(std::string_view head, const std::string& charString) {
  return std::string(head) + " " + std::to_string(charString.size()) + " -| " + charString + " |-\n";
}

// A second Subrs array, as fonts for two printer resolutions carry, leaves
// the first one in force.
TEST(Type1Decoder, FirstOfTwoSubroutineArraysIsUsed) {
  const std::string lineTo = CharString("\xEF\x8B\x05\x0B");  // 100 0 rlineto return
  const std::string nothing = CharString("\x0B");             // return
  const std::string glyph = CharString("\x8B\xF8\x88\x0D\x8B\x8B\x15\x8B\x0A\x0E");
  std::string privatePart =
      "dup /Private 8 dict dup begin /-|{string currentfile exch readstring pop}executeonly def\n"
      "/|-{noaccess def}executeonly def /lenIV 4 def\n/Subrs 1 array\n" +
      Entry("dup 0", lineTo) + "noaccess put\n/Subrs 1 array\n" + Entry("dup 0", nothing) +
      "noaccess put\nend\n/CharStrings 1 dict dup begin\n" + Entry("/A", glyph) + "end\n";
  const std::string program =
      "%!PS-AdobeFont-1.0: Two\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
      "/Encoding StandardEncoding def\ncurrentfile eexec\n" +
      Encrypt(55665, "abcd" + privatePart);
  TPDFType1Decoder font;
  ASSERT_TRUE(font.LoadType1File(Bytes(program)));
  TGlyphCommands commands;
  ASSERT_TRUE(font.GetGlyphCommands("A", commands));
  const auto line =
      std::find_if(commands.begin(), commands.end(), [](const TGlyphCommand& c) { return c.Op == TGlyphOp::RLineTo; });
  ASSERT_NE(line, commands.end());
  EXPECT_EQ(line->Values, (std::vector<double>{100, 0}));
}

// lenIV -1: the charstrings are stored as they are, without encryption.
TEST(Type1Decoder, NegativeLenIVMeansPlainCharStrings) {
  const std::string glyph = "\x8B\xF8\x88\x0D\x8B\x8B\x15\xEF\x8B\x05\x0E";  // hsbw rmoveto 100 0 rlineto
  const std::string privatePart =
      "dup /Private 8 dict dup begin /-|{string currentfile exch readstring pop}executeonly def\n"
      "/|-{noaccess def}executeonly def /lenIV -1 def\n/CharStrings 1 dict dup begin\n" +
      Entry("/A", glyph) + "end\n";
  const std::string program =
      "%!PS-AdobeFont-1.0: Plain\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
      "/Encoding StandardEncoding def\ncurrentfile eexec\n" +
      Encrypt(55665, "abcd" + privatePart);
  TPDFType1Decoder font;
  ASSERT_TRUE(font.LoadType1File(Bytes(program)));
  TGlyphCommands commands;
  ASSERT_TRUE(font.GetGlyphCommands("A", commands));
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands[0].Op, TGlyphOp::Hsbw);
  EXPECT_EQ(commands[0].Values, (std::vector<double>{0, 500}));
  EXPECT_EQ(commands[2].Op, TGlyphOp::RLineTo);
}

class TPointCanvas : public paint::TPDFGenericCanvas {
 public:
  std::vector<std::pair<double, double>> Points;
  void NewPath() override {}
  void MoveTo(double x, double y) override { Points.emplace_back(x, y); }
  void LineTo(double x, double y) override { Points.emplace_back(x, y); }
  void CurveTo(double, double, double, double, double, double) override {}
  void QuadCurveTo(double, double, double, double) override {}
  void ClosePath() override {}
  void StrokePath() override {}
  void FillPath() override {}
  void FillAndStrokePath() override {}
  void DrawGraphic(const paint::TGraphic&, double, double, double, double, double, double) override {}
};

// The whole FontMatrix shapes the outline; the offset stays in the units
// that callers divide by GetFontScale.
TEST(Type1Decoder, OutlinesGoThroughTheWholeFontMatrix) {
  // hsbw 0 500, rmoveto 0 100, rlineto 100 0
  const std::string glyph = CharString("\x8B\xF8\x88\x0D\x8B\xEF\x15\xEF\x8B\x05\x0E");
  const std::string privatePart =
      "dup /Private 8 dict dup begin /-|{string currentfile exch readstring pop}executeonly def\n"
      "/|-{noaccess def}executeonly def /lenIV 4 def\n/CharStrings 1 dict dup begin\n" +
      Entry("/A", glyph) + "end\n";
  struct TCase {
    const char* Matrix;
    double Scale;
    std::vector<std::pair<double, double>> Points;  // drawn at offset (10, 0)
  } cases[] = {
      {"[0.001 0 0 0.001 0 0]", 1, {{10, 100}, {110, 100}}},
      {"[0.001 0 0.001 0.001 0 0]", 1, {{110, 100}, {210, 100}}},   // slanted
      {"[0.0005 0 0 0.002 0 0]", 0.5, {{10, 200}, {60, 200}}},      // narrow and tall
      {"[0.001 0 0 -0.001 0.01 0]", 1, {{20, -100}, {120, -100}}},  // flipped and moved
  };
  for (const TCase& c : cases) {
    const std::string program = std::string("%!PS-AdobeFont-1.0: M\n/FontMatrix ") + c.Matrix +
                                " readonly def\n/Encoding StandardEncoding def\ncurrentfile eexec\n" +
                                Encrypt(55665, "abcd" + privatePart);
    TPDFType1Decoder font;
    ASSERT_TRUE(font.LoadType1File(Bytes(program))) << c.Matrix;
    EXPECT_EQ(font.GetFontScale(), c.Scale) << c.Matrix;
    TPointCanvas canvas;
    EXPECT_TRUE(font.DrawGlyph(10 / c.Scale, 0, "A", {}, &canvas)) << c.Matrix;
    ASSERT_EQ(canvas.Points.size(), c.Points.size()) << c.Matrix;
    for (std::size_t i = 0; i < c.Points.size(); ++i) {
      EXPECT_NEAR(canvas.Points[i].first, c.Points[i].first, 1e-9) << c.Matrix;
      EXPECT_NEAR(canvas.Points[i].second, c.Points[i].second, 1e-9) << c.Matrix;
    }
  }
}

// The cid-keyed fixture with a /FontMatrix (DICT operand bytes) added to its
// first Font DICT. The Font DICT INDEX ends the file: two DICTs of 11 bytes
// with offsets of 4 bytes.
std::vector<std::uint8_t> WithFontDictMatrix(std::vector<std::uint8_t> bytes, std::vector<std::uint8_t> matrix) {
  const std::size_t at = bytes.size() - 37;
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + 3),
            (std::vector<std::uint8_t>{0, 2, 4}));
  std::vector<std::uint8_t> first(bytes.begin() + at + 15, bytes.begin() + at + 26);
  const std::vector<std::uint8_t> second(bytes.begin() + at + 26, bytes.end());
  first.insert(first.end(), matrix.begin(), matrix.end());
  first.push_back(0x0C);
  first.push_back(0x07);
  bytes.resize(at);
  const std::uint32_t offsets[] = {1, static_cast<std::uint32_t>(1 + first.size()),
                                   static_cast<std::uint32_t>(1 + first.size() + second.size())};
  for (std::uint8_t b : {0, 2, 4}) bytes.push_back(b);
  for (std::uint32_t o : offsets)
    for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(o >> shift));
  bytes.insert(bytes.end(), first.begin(), first.end());
  bytes.insert(bytes.end(), second.begin(), second.end());
  return bytes;
}

// A Font DICT's FontMatrix sizes the glyphs of that Font DICT only: one that
// holds the glyph scale replaces the Top DICT's default 0.001, one of unit
// scale is completed by it.
TEST(CFFDecoder, FontDictMatrixAppliesToItsGlyphs) {
  const auto fixture = test_support::ReadTestData("pdf_fonts/cid-keyed.cff");
  struct TCase {
    const char* Matrix;
    std::vector<std::uint8_t> Operands;
    double Size;
  } cases[] = {
      {"[0.002 0 0 0.002 0 0]", {0x1E, 0x0A, 0x00, 0x2F, 0x8B, 0x8B, 0x1E, 0x0A, 0x00, 0x2F, 0x8B, 0x8B}, 2},
      {"[0.0005 0 0 0.0005 0 0]",
       {0x1E, 0x0A, 0x00, 0x05, 0xFF, 0x8B, 0x8B, 0x1E, 0x0A, 0x00, 0x05, 0xFF, 0x8B, 0x8B},
       0.5},
      {"[1 0 0 1 0 0]", {0x8C, 0x8B, 0x8B, 0x8C, 0x8B, 0x8B}, 1},
  };
  for (const TCase& c : cases) {
    TPDFType1Decoder font;
    ASSERT_TRUE(font.LoadCFF(WithFontDictMatrix(fixture, c.Operands))) << c.Matrix;
    TPointCanvas canvas;
    EXPECT_TRUE(font.DrawGlyph(5, 0, "GID:34", {}, &canvas)) << c.Matrix;  // Font DICT 0
    const double k = c.Size;
    EXPECT_EQ(canvas.Points,
              (std::vector<std::pair<double, double>>{
                  {5 + 10 * k, 20 * k}, {5 + 110 * k, 20 * k}, {5 + 110 * k, 120 * k}, {5 + 10 * k, 120 * k}}))
        << c.Matrix;
    // Its width operand, 500 over a nominalWidthX of 0, is in the same units.
    EXPECT_EQ(font.GlyphAdvance("GID:34"), 500 * k) << c.Matrix;
    canvas.Points.clear();
    EXPECT_TRUE(font.DrawGlyph(0, 0, "GID:2", {}, &canvas));  // Font DICT 1 has no matrix of its own
    EXPECT_EQ(canvas.Points.front(), (std::pair<double, double>{50, 50})) << c.Matrix;
  }
}

// A CID-keyed CFF whose glyphs call local subroutines of their own Font
// DICT; outlines as fontTools reads them.
TEST(CFFDecoder, CidKeyedGlyphsByCidAndTheirFontDictsSubroutines) {
  const auto bytes = test_support::ReadTestData("pdf_fonts/cid-keyed.cff");
  TPDFType1Decoder font;
  ASSERT_TRUE(font.LoadCFF(bytes));
  EXPECT_TRUE(font.IsCIDKeyed());
  EXPECT_EQ(font.GlyphNames(), (std::vector<std::string>{"CID:0", "CID:34", "CID:35"}));
  TPointCanvas canvas;
  EXPECT_TRUE(font.DrawGlyph(0, 0, "GID:34", {}, &canvas));
  EXPECT_EQ(canvas.Points, (std::vector<std::pair<double, double>>{{10, 20}, {110, 20}, {110, 120}, {10, 120}}));
  canvas.Points.clear();
  EXPECT_TRUE(font.DrawGlyph(0, 0, "GID:2", {}, &canvas));  // no CID 2: the charstring at position 2
  EXPECT_EQ(canvas.Points.front(), (std::pair<double, double>{50, 50}));
  canvas.Points.clear();
  // Neither CID 7 nor a charstring at 7: glyph 0, whose outline is empty.
  EXPECT_TRUE(font.DrawGlyph(0, 0, "GID:7", {}, &canvas));
  EXPECT_TRUE(canvas.Points.empty());
}

// Coordinates computed by the arithmetic, stack and storage operators, which
// fontTools does not run: each glyph draws one line from (100, 100).
TEST(CFFDecoder, Type2ArithmeticComputesCoordinates) {
  TPDFType1Decoder font;
  ASSERT_TRUE(font.LoadCFF(test_support::ReadTestData("pdf_fonts/type2-arithmetic.otf")));
  const std::pair<const char*, std::pair<double, double>> cases[] = {
      {"a", {12, 14}},      // add, sub
      {"b", {42, 3}},       // mul, div
      {"c", {-5, 8}},       // neg, abs
      {"d", {7, 18}},       // sqrt, dup
      {"e", {4, 3}},        // exch
      {"f", {5, 13}},       // index
      {"g", {3, 1}},        // roll, drop
      {"h", {22, 11}},      // put, get
      {"i", {0, 1}},        // and, or
      {"j", {1, 1}},        // not, eq
      {"k", {10, 40}},      // ifelse both ways
      {"l", {0, 0}},        // division by 0, root of a negative number
      {"m", {999.999, 0}},  // results keep six decimals
      {"n", {12, 14}},      // an undefined escape operator leaves the operands
  };
  for (const auto& [glyph, delta] : cases) {
    TPointCanvas canvas;
    EXPECT_TRUE(font.DrawGlyph(0, 0, glyph, {}, &canvas)) << glyph;
    ASSERT_EQ(canvas.Points.size(), 2u) << glyph;
    EXPECT_EQ(canvas.Points[0], (std::pair<double, double>{100, 100})) << glyph;
    EXPECT_NEAR(canvas.Points[1].first, 100 + delta.first, 1e-9) << glyph;
    EXPECT_NEAR(canvas.Points[1].second, 100 + delta.second, 1e-9) << glyph;
  }
}

std::string Type1Program(const std::string& privatePart) {
  return "%!PS-AdobeFont-1.0: Test\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
         "/Encoding StandardEncoding def\ncurrentfile eexec\n" +
         Encrypt(55665, "abcd" + privatePart);
}

const char kPrivateStart[] =
    "dup /Private 8 dict dup begin /-|{string currentfile exch readstring pop}executeonly def\n"
    "/|-{noaccess def}executeonly def\n";

// Ways of writing the private part that other readers take: the glyph A is
// found in each. "nan" and "inf" are names, not numbers, so that neither a
// byte count nor lenIV comes from them.
TEST(Type1Decoder, PrivatePartsWrittenInOtherWays) {
  const std::string a = CharString("\x8B\xF8\x88\x0D\x8B\x8B\x15\xEF\x8B\x05\x0E");
  struct TCase {
    const char* Name;
    std::string Private;
  } cases[] = {
      {"dup/CharStrings without a blank",
       std::string(kPrivateStart) + "/lenIV 4 def\nend\ndup/CharStrings 1 dict dup begin\n" + Entry("/A", a) + "end\n"},
      {"a count of nan before the glyph", std::string(kPrivateStart) + "/CharStrings 2 dict dup begin\n/B nan -| " + a +
                                              " |-\n" + Entry("/A", a) + "end\n"},
      {"lenIV inf keeps 4",
       std::string(kPrivateStart) + "/lenIV inf def\n/CharStrings 1 dict dup begin\n" + Entry("/A", a) + "end\n"},
  };
  for (const TCase& c : cases) {
    TPDFType1Decoder font;
    ASSERT_TRUE(font.LoadType1File(Bytes(Type1Program(c.Private)))) << c.Name;
    TGlyphCommands commands;
    ASSERT_TRUE(font.GetGlyphCommands("A", commands)) << c.Name;
    ASSERT_GE(commands.size(), 4u) << c.Name;
    EXPECT_EQ(commands[0].Values, (std::vector<double>{0, 500})) << c.Name;
    EXPECT_EQ(commands[2].Op, TGlyphOp::RLineTo) << c.Name;
    EXPECT_EQ(commands[2].Values, (std::vector<double>{100, 0})) << c.Name;
  }
}

// Subroutines that each call the next one four times would interpret some
// 4^19 charstrings for one glyph: the glyph ends when its budget of bytes
// is spent, with nothing drawn, and the next glyph has a budget of its own.
TEST(Type1Decoder, GlyphEndsWhenItsBudgetIsSpent) {
  std::string subrs = "/Subrs 20 array\n";
  for (int k = 0; k < 20; ++k) {
    std::string code;
    for (int call = 0; call < 4 && k < 19; ++call) code += std::string{static_cast<char>(139 + k + 1), '\x0A'};
    if (k == 19) code = "\xEF\x8B\x05";  // 100 0 rlineto
    subrs += Entry("dup " + std::to_string(k), CharString(code + "\x0B"));
  }
  const std::string a = CharString("\x8B\xF8\x88\x0D\x8B\x8B\x15\x8B\x0A\x0E");  // calls subroutine 0
  const std::string b = CharString("\x8B\xF8\x88\x0D\x8B\x8B\x15\xEF\x8B\x05\x0E");
  const std::string program =
      Type1Program(std::string(kPrivateStart) + subrs + "noaccess put\n/CharStrings 2 dict dup begin\n" +
                   Entry("/A", a) + Entry("/B", b) + "end\n");
  TPDFType1Decoder font;
  ASSERT_TRUE(font.LoadType1File(Bytes(program)));
  TGlyphCommands commands;
  EXPECT_FALSE(font.GetGlyphCommands("A", commands));
  EXPECT_EQ(font.LastGlyphError(), TPDFType1Decoder::TGlyphError::BudgetSpent);
  EXPECT_TRUE(commands.empty());
  TPointCanvas canvas;
  EXPECT_FALSE(font.DrawGlyph(0, 0, "A", {}, &canvas));
  EXPECT_TRUE(canvas.Points.empty());
  EXPECT_TRUE(font.GetGlyphCommands("B", commands));
  EXPECT_EQ(font.LastGlyphError(), TPDFType1Decoder::TGlyphError::None);
}

// A bare CFF font of one Top DICT, no strings or global subroutines, the
// given local subroutines and charstrings (.notdef first) and the
// predefined charset.
std::vector<std::uint8_t> BareCFF(const std::vector<std::string>& charStrings, const std::vector<std::string>& subrs) {
  auto index = [](const std::vector<std::string>& items) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(items.size() >> 8),
                                  static_cast<std::uint8_t>(items.size())};
    if (items.empty()) return out;
    out.push_back(4);
    std::uint32_t offset = 1;
    auto put = [&](std::uint32_t v) {
      for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    put(offset);
    for (const std::string& item : items) put(offset += static_cast<std::uint32_t>(item.size()));
    for (const std::string& item : items) out.insert(out.end(), item.begin(), item.end());
    return out;
  };
  auto number = [](std::int32_t v) {  // the five-byte form, so that the layout is known in advance
    return std::string{'\x1D', static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const std::vector<std::uint8_t> header{1, 0, 4, 4};
  const std::vector<std::uint8_t> names = index({"T"}), strings = index({}), globals = index({});
  const std::size_t topSize = 3 * 5 + 2;  // CharStrings offset 17, Private size offset 18
  const std::size_t topIndexSize = 2 + 1 + 8 + topSize;
  const std::size_t charStringsAt = header.size() + names.size() + topIndexSize + strings.size() + globals.size();
  const std::vector<std::uint8_t> charStringIndex = index(charStrings);
  const std::string privateDict = number(6) + "\x13";  // Subrs right behind the 6-byte Private DICT
  const std::size_t privateAt = charStringsAt + charStringIndex.size();
  const std::string top = number(static_cast<std::int32_t>(charStringsAt)) + "\x11" +
                          number(static_cast<std::int32_t>(privateDict.size())) +
                          number(static_cast<std::int32_t>(privateAt)) + "\x12";
  std::vector<std::uint8_t> out = header;
  for (const auto* part : {&names}) out.insert(out.end(), part->begin(), part->end());
  const std::vector<std::uint8_t> topIndex = index({top});
  EXPECT_EQ(topIndex.size(), topIndexSize);
  for (const auto* part : {&topIndex, &strings, &globals, &charStringIndex})
    out.insert(out.end(), part->begin(), part->end());
  out.insert(out.end(), privateDict.begin(), privateDict.end());
  const std::vector<std::uint8_t> subrIndex = index(subrs);
  out.insert(out.end(), subrIndex.begin(), subrIndex.end());
  return out;
}

// Type 2 glyphs that end in error draw nothing: one whose subroutines call
// each other four times a level, one that pushes more operands than the
// stack holds. The same font's plain glyph draws.
TEST(CFFDecoder, GlyphsEndWithTheirError) {
  std::vector<std::string> subrs;
  for (int k = 0; k < 11; ++k) {
    std::string code;
    for (int call = 0; call < 4 && k < 10; ++call) code += std::string{static_cast<char>(139 + k + 1 - 107), '\x0A'};
    subrs.push_back(k < 10 ? code + "\x0B" : "\xEF\x8B\x05\x0B");  // the last: 100 0 rlineto
  }
  const std::string plain = "\x8B\x8B\x15\xEF\x8B\x05\x0E";  // 0 0 rmoveto 100 0 rlineto endchar
  const std::string calls = std::string("\x8B\x8B\x15") + static_cast<char>(139 - 107) + "\x0A\x0E";
  const std::string pushes = std::string(600, '\x8B') + "\x0E";
  const auto cff = BareCFF({"\x0E", plain, calls, pushes}, subrs);
  TPDFType1Decoder font;
  ASSERT_TRUE(font.LoadCFF(cff));
  ASSERT_EQ(font.GlyphNames().size(), 4u);
  const std::pair<const char*, TPDFType1Decoder::TGlyphError> cases[] = {
      {"GID:1", TPDFType1Decoder::TGlyphError::None},
      {"GID:2", TPDFType1Decoder::TGlyphError::BudgetSpent},
      {"GID:3", TPDFType1Decoder::TGlyphError::StackOverflow},
  };
  for (const auto& [glyph, error] : cases) {
    TGlyphCommands commands;
    EXPECT_EQ(font.GetGlyphCommands(glyph, commands), error == TPDFType1Decoder::TGlyphError::None) << glyph;
    EXPECT_EQ(font.LastGlyphError(), error) << glyph;
    TPointCanvas canvas;
    font.DrawGlyph(0, 0, glyph, {}, &canvas);
    EXPECT_EQ(canvas.Points.size(), error == TPDFType1Decoder::TGlyphError::None ? 2u : 0u) << glyph;
  }
}

}  // namespace
}  // namespace pdf::fonts
