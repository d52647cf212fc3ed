/*
 * Checks the table lookups and small parsers behind PDF text: encodings, glyph names, standard
 * widths, ToUnicode CMaps and the choice of substitute fonts. The table tests fill one name array
 * from an encoding number and then hand it to the width lookup, so a width check also depends on
 * the names set just before it. The ToUnicode tests go from CMap text to ranges and then to the
 * text of single codes. The functions that take a number return 0 or an empty string for input
 * they do not know.
 */
#include <gtest/gtest.h>

#include "pdf/fonts/encodings.h"
#include "pdf/fonts/font_substitution.h"
#include "pdf/fonts/to_unicode.h"
#include "pdf/fonts/truetype_rasterizer.h"

namespace pdf::fonts {
namespace {

TEST(Encodings, NamesOfTheSimpleFontEncodings) {
  TGlyphNames names;
  // These codes pin the special cases of WinAnsiEncoding: the unused code 129 shows a bullet, 160
  // repeats space and 173 repeats hyphen, while 31 lies below the printable range and has no
  // glyph.
  BuildEncodingNames(2, names);
  EXPECT_EQ(names[39], "quotesingle");
  EXPECT_EQ(names[128], "Euro");
  EXPECT_EQ(names[129], "bullet");
  EXPECT_EQ(names[31], ".notdef");
  EXPECT_EQ(names[160], "space");
  EXPECT_EQ(names[173], "hyphen");
  // The same array is filled again, so code 128 must go back from Euro to .notdef; an entry left
  // over from the last encoding would fail here.
  BuildEncodingNames(0, names);
  EXPECT_EQ(names[39], "quoteright");
  EXPECT_EQ(names[128], ".notdef");
  EXPECT_EQ(names[251], "germandbls");
  BuildEncodingNames(1, names);
  EXPECT_EQ(names[202], "space");
  EXPECT_EQ(names[219], "currency");
  BuildEncodingNames(3, names);
  EXPECT_EQ(names[144], "quoteright");
  EXPECT_EQ(names[160], "Euro");
  BuildEncodingNames(4, names);
  EXPECT_EQ(names[190], "AEsmall");
  EXPECT_EQ(names[33], ".notdef");
  BuildEncodingNames(5, names);
  EXPECT_EQ(names[97], "alpha");
  EXPECT_EQ(names[160], "Euro");
  EXPECT_EQ(names[0], "");
}

TEST(Encodings, DifferencesGlyphListAndWinAnsi) {
  TGlyphNames names;
  BuildEncodingNames(0, names);
  // A number sets the current code and each name takes it and moves on by one: space gets 32,
  // exclam 33, A 65, last 255. The name "beyond" would land on 256, outside the array, and has to
  // be dropped.
  ApplyDifferences(names, {std::int64_t{32}, std::string("space"), std::string("exclam"), std::int64_t{65},
                           std::string("A"), std::int64_t{255}, std::string("last"), std::string("beyond")});
  EXPECT_EQ(names[33], "exclam");
  EXPECT_EQ(names[65], "A");
  EXPECT_EQ(names[255], "last");
  EXPECT_EQ(GlyphNameToUnicode("AE"), 0xC6);
  EXPECT_EQ(GlyphNameToUnicode("ae"), 0xE6);
  // Zero means that the name has no entry. That includes the "uni4E2D" form, so a caller that
  // wants such names read must do it elsewhere.
  EXPECT_EQ(GlyphNameToUnicode("zzz"), 0);
  EXPECT_EQ(GlyphNameToUnicode(""), 0);
  EXPECT_EQ(GlyphNameToUnicode("uni4E2D"), 0);
  EXPECT_EQ(GlyphNameToUnicode("zcaron"), 0x17E);
  EXPECT_EQ(UnicodeToWinAnsi(0x20AC), 128);
  // The fi ligature has no WinAnsi code, so 0 again stands for no result.
  EXPECT_EQ(UnicodeToWinAnsi(0xFB01), 0);
  // Indices start at 1, which leaves 0 free to say that a name is not in the Latin set.
  EXPECT_EQ(LatinGlyphIndex("A"), 1);
  EXPECT_EQ(LatinGlyphIndex("alpha"), 0);
  // PDFDocEncoding has the bullet at 0x80 and the Euro at 0xA0, whereas encoding 2 has the Euro at
  // 128, so the two tables cannot stand in for each other.
  EXPECT_EQ(PDFDocToUnicode(0x80), 0x2022);
  EXPECT_EQ(PDFDocToUnicode(0xA0), 0x20AC);
}

// Widths against the printed AFM values.
TEST(Encodings, StandardWidthsAndMetrics) {
  TGlyphNames names;
  BuildEncodingNames(2, names);
  TWidths widths{};
  GetStandardWidths(5, names, widths);
  EXPECT_EQ(widths['A'], 667);
  EXPECT_EQ(widths[' '], 278);
  EXPECT_EQ(widths[128], 556);  // Euro
  // A name unknown to the font gets the width 750, not 0 and not the width left from the previous
  // call.
  names[1] = "notaglyph";
  GetStandardWidths(9, names, widths);
  EXPECT_EQ(widths[1], 750);
  EXPECT_EQ(widths['W'], 944);
  GetStandardWidths(1, names, widths);
  // In a fixed-pitch font even the narrow i takes 600.
  EXPECT_EQ(widths['i'], 600);
  // Symbol's glyphs are named by their Unicode value and still find their widths.
  BuildSymbolUnicodeNames(5, names);
  // Two numberings meet here: 5 above is an encoding number, as for BuildEncodingNames, while 13
  // is a font number, as StandardFontMatch returns them.
  GetStandardWidths(13, names, widths);
  EXPECT_EQ(names[97], "U+03B1");
  EXPECT_EQ(widths[97], 631);
  EXPECT_EQ(widths[32], 250);
  TWidths dingbats{};
  // The array still holds Symbol's names, none of which is a dingbat's, yet code 33 gets 974:
  // without a dingbat name the code decides the width.
  GetStandardWidths(14, names, dingbats);
  EXPECT_EQ(dingbats[33], 974);
  EXPECT_EQ(dingbats[31], 0);
  EXPECT_EQ(StandardFontMetrics(5).Ascent, 718);
  EXPECT_EQ(StandardFontMetrics(5).Descent, -207);
  EXPECT_EQ(StandardFontMetrics(13).Ascent, StandardFontMetrics(12).Ascent);
}

// The built-in dingbats font holds the 202 dingbats and .notdef, each under
// its own name and its Unicode value.
TEST(Encodings, DingbatsFontNamesEachDingbat) {
  TPDFTrueTypeRasterizer2 font;
  const std::string data = GetDingbatsFontData();
  // The span points into the string, so the bytes are held in a named variable that outlives the
  // font's use of them.
  font.LoadFontData(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  EXPECT_EQ(font.Parser().GetGlyphCount(), 203);
  EXPECT_NE(font.ChooseGlyph("a1"), 0);  // code 33, the scissors dingbat
  EXPECT_EQ(font.ChooseGlyph("a1"), font.ChooseGlyph("U+2701"));
  // Comparing with a second glyph rules out a lookup that returns the same nonzero index for any
  // name.
  EXPECT_NE(font.ChooseGlyph("a1"), font.ChooseGlyph("a2"));
}

TEST(ToUnicode, SectionsRangesAndArrays) {
  bool oneByte = false;
  // One text mixes the forms: a range counting up from one value, so 0x41 is 0x21 past 0x20 and
  // gives U+0041; a range with an array, one text per code; and single codes, where <00660069> is
  // two UTF-16 units.
  const TPDFCMap entries = ParseToUnicodeRanges(
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "2 beginbfrange <20> <7E> <0020> <01> <02> [<0041> <0042>] endbfrange\n"
      "2 beginbfchar <10> <00660069> <11> <4E2D> endbfchar\n"
      "1 beginbfrange <0000> <1FFFF> <0041> endbfrange 1 beginbfchar <12> <0043> endbfchar",
      oneByte);
  EXPECT_TRUE(oneByte);
  EXPECT_EQ(ToUnicodeText(entries, 0x41), u"A");
  EXPECT_EQ(ToUnicodeText(entries, 1), u"A");
  EXPECT_EQ(ToUnicodeText(entries, 2), u"B");
  EXPECT_EQ(ToUnicodeText(entries, 0x10), u"fi");
  EXPECT_EQ(ToUnicodeText(entries, 0x11), u"中");
  EXPECT_EQ(ToUnicodeText(entries, 0x12), u"C");  // after a range beyond 65535 was dropped
  // 0x7F is one past the range that ends at 0x7E, and an unmapped code gives an empty text.
  EXPECT_EQ(ToUnicodeText(entries, 0x7F), u"");
  TUnicodeTexts texts;
  texts.fill(u"?");
  // Mapped codes replace the text already there and the others keep it, so 0xF0 still holds the
  // question mark.
  const TUnicodeTexts applied = ApplyToUnicodeRanges(entries, texts);
  EXPECT_EQ(applied[0x42], u"B");
  EXPECT_EQ(applied[0xF0], u"?");
  const TPDFCMap ligatures = ParseToUnicodeRanges(
      "begincodespacerange <0000> <FFFF> endcodespacerange beginbfrange <0010> <0011> <00660069> endbfrange", oneByte);
  // The flag was true from the first parse, so the parser must also clear it for two-byte codes.
  EXPECT_FALSE(oneByte);
  // With a target of several units the last one counts up: 0x10 gives 0066 0069, and 0x11 gives
  // 0066 006A.
  EXPECT_EQ(ToUnicodeText(ligatures, 0x11), u"fj");
  // Without a codespace range the entries are ignored and the result is empty.
  EXPECT_TRUE(ParseToUnicodeRanges("beginbfchar <01> <0041> endbfchar", oneByte).empty());
  // An array shorter than its range ends at "]": the entries after it are read as entries.
  const TPDFCMap shortArray = ParseToUnicodeRanges(
      "begincodespacerange <00> <FF> endcodespacerange beginbfrange <01> <05> [<0041> <0042>] <10> <11> <0043>"
      " endbfrange",
      oneByte);
  EXPECT_EQ(ToUnicodeText(shortArray, 2), u"B");
  EXPECT_EQ(ToUnicodeText(shortArray, 3), u"");
  // 0x11 is the second code of the range that starts at 0x10, so U+0043 becomes U+0044. This shows
  // that reading went on after the short array.
  EXPECT_EQ(ToUnicodeText(shortArray, 0x11), u"D");
}

TEST(Substitution, StandardNamesAndInstalledFamilies) {
  EXPECT_EQ(StandardFontMatch("Arial"), 5);
  EXPECT_EQ(StandardFontMatch("Arial,Bold"), 6);
  EXPECT_EQ(StandardFontMatch("Times-Roman"), 9);
  EXPECT_EQ(StandardFontMatch("Foo"), 0);
  const std::vector<std::string> families{"Arial", "Courier New", "Times New Roman"};
  struct TCase {
    const char* Name;
    int Flags;
    const char* Family;
    bool Bold, Italic;
  } cases[] = {
      {"ABCDEF+Arial-BoldMT", 0, "Arial", true, false},
      {"TimesNewRoman-Bold", 0, "Times New Roman", true, false},
      {"TimesNewRomanPS-BoldItalicMT", 0, "Arial", false, false},
      {"Unknown", kFixedPitch | kSerif, "Times New Roman", false, false},
      {"Unknown", kFixedPitch, "Courier", false, false},
      {"Unknown", kItalic, "Arial", false, true},
      {"CourierNew,Italic", 0, "Courier New", false, true},
  };
  // The subset prefix "ABCDEF+" is dropped before matching, and a comma or hyphen sets off the
  // style. A name that matches no family falls back by its flags: fixed pitch with serif gives
  // Times New Roman, fixed pitch alone gives Courier even though the list has just Courier New,
  // and the italic flag carries over to Arial.
  for (const TCase& c : cases) {
    const TInstalledFontRequest font = SubstituteInstalledFont(c.Name, c.Flags, families);
    EXPECT_EQ(font.Family, c.Family) << c.Name;
    EXPECT_EQ(font.Bold, c.Bold) << c.Name;
    EXPECT_EQ(font.Italic, c.Italic) << c.Name;
  }
}

TEST(Substitution, ChineseInvoiceFontsFindTheirCharsetAndFamily) {
  EXPECT_EQ(ChooseCMapCharset("GBK-EUC-H", "").CharSet, 134);
  EXPECT_EQ(ChooseCMapCharset("GBK-EUC-H", "").CodePage, 936);
  EXPECT_EQ(ChooseCMapCharset("UniGB-UCS2-H", "Adobe-GB1-2").CodePage, 936);
  EXPECT_EQ(ChooseCMapCharset("UniJIS-UCS2-H", "").CharSet, 128);
  // Identity-H says nothing about the language, so the character collection decides; with
  // Adobe-Identity neither does, and the code page stays 0.
  EXPECT_EQ(ChooseCMapCharset("Identity-H", "Adobe-Korea1-2").CodePage, 949);
  EXPECT_EQ(ChooseCMapCharset("Identity-H", "Adobe-Identity-0").CodePage, 0);
  int charSet = 134;
  EXPECT_EQ(ChooseCJKFamily(TCJKFamilyTable::TrueType, "SimSun", "", 0, charSet), "SimSun");
  EXPECT_EQ(ChooseCJKFamily(TCJKFamilyTable::TrueType, "\xCB\xCE\xCC\xE5", "", 0, charSet), "SimSun");
  EXPECT_EQ(ChooseCJKFamily(TCJKFamilyTable::Type1, "STSong-Light", "", 0, charSet), "MS Mincho");
  EXPECT_EQ(ChooseCJKFamily(TCJKFamilyTable::TrueType, "Foo", "", 0, charSet), "Foo");
  EXPECT_EQ(ChooseCJKFamily(TCJKFamilyTable::TrueType, "MS-Mincho", "", 0, charSet), "MS Mincho");
  // The character set is passed by reference and rewritten to match the chosen family, from 134 to
  // 128. The calls share this variable, so their order matters.
  EXPECT_EQ(charSet, 128);
  // SimSun as a Chinese system lists it, and the first family of the set when it is missing.
  EXPECT_EQ(SelectCJKFont("SimSun", 134, "SimSun", {"AR PL SungtiL GB", "\xCB\xCE\xCC\xE5"}).Family,
            "\xCB\xCE\xCC\xE5");
  EXPECT_EQ(SelectCJKFont("SimSun", 134, "SimSun", {"AR PL SungtiL GB"}).Family, "AR PL SungtiL GB");
  EXPECT_TRUE(SelectCJKFont("X,Bold", 134, "MS Mincho", {"simsun"}).Bold);
}

}  // namespace
}  // namespace pdf::fonts
