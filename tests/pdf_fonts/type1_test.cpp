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
  EXPECT_FALSE(font.DrawGlyph(0, 0, "GID:7", {}, &canvas));
  EXPECT_TRUE(canvas.Points.empty());
}

}  // namespace
}  // namespace pdf::fonts
