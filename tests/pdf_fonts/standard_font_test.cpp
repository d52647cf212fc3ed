/*
 * Initialises the built-in PDF fonts by name and checks the widths, metrics, dictionary entries
 * and Unicode map that result. Widths are read by subtracting the font's first code from a
 * character code. The map works the other way round: it takes a Unicode value and gives the
 * character code.
 */
#include <gtest/gtest.h>

#include "pdf/fonts/standard_font.h"

namespace pdf::fonts {
namespace {

TEST(StandardFont, HelveticaWithWinAnsiWidthsAndMetrics) {
  reader::TPDFStructure structure;
  TPDFFont font(structure, "TovelF1");
  font.InitStandardFont("Helvetica", 5);
  EXPECT_EQ(font.FirstChar(), 24);
  EXPECT_EQ(font.LastChar(), 255);
  // Both ends count: 255 - 24 + 1 = 232. Code c sits at index c - 24, so the space (32) is entry
  // 8.
  ASSERT_EQ(font.Widths().size(), 232u);
  EXPECT_EQ(font.Widths()[32 - 24], 278);
  EXPECT_EQ(font.Widths()[160 - 24], 278);
  EXPECT_EQ(font.Widths()[0], 0);
  EXPECT_EQ(font.Widths()['A' - 24], 667);
  EXPECT_EQ(font.Widths()[128 - 24], 556);  // Euro
  EXPECT_EQ(font.Ascent(), 718);
  EXPECT_EQ(font.Descent(), -207);
  EXPECT_EQ(font.FontBox()[0], -166);
  EXPECT_EQ(font.FontBox()[1], 931);
  EXPECT_EQ(font.Dictionary()->GetString("Encoding"), "WinAnsiEncoding");
  EXPECT_EQ(font.Dictionary()->GetString("BaseFont"), "Helvetica");
  EXPECT_EQ(font.UnicodeMap().MapCode(0x20AC), 128);
  EXPECT_EQ(font.UnicodeMap().MapCode('A'), 'A');
  EXPECT_TRUE(font.HasObject());
}

TEST(StandardFont, SymbolAndDingbatsMapTheirCodes) {
  reader::TPDFStructure structure;
  TPDFFont symbol(structure, "S");
  symbol.InitStandardFont("Symbol", 13);
  EXPECT_EQ(symbol.Dictionary()->GetValue("Encoding"), nullptr);
  EXPECT_EQ(symbol.UnicodeMap().MapCode(0x03B1), 'a');
  // 223 entries starting at code 32 end at 254, so the index base is 32 here, not 24.
  EXPECT_EQ(symbol.Widths().size(), 223u);
  EXPECT_EQ(symbol.Widths()['a' - 32], 631);
  TPDFFont dingbats(structure, "D");
  dingbats.InitStandardFont("ZapfDingbats", 14);
  for (int code : {32, 100, 254}) EXPECT_EQ(dingbats.UnicodeMap().MapCode(code), code);
  EXPECT_EQ(dingbats.Widths()[33 - 32], 974);
  const auto macRoman = TPDFFont::FillStandardWidths(1, 9);
  EXPECT_EQ(macRoman[202 - 24], 250);  // MacRoman's space at 202, Times-Roman
}

}  // namespace
}  // namespace pdf::fonts
