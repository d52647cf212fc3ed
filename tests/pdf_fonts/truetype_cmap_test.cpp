#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/fonts/encodings.h"
#include "pdf/fonts/truetype_rasterizer.h"
#include "tests/support/test_data.h"

namespace pdf::fonts {
namespace {

using TBytes = std::vector<std::uint8_t>;

void Put16(TBytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void Put32(TBytes& out, std::uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

struct TSubtable {
  std::uint16_t Platform, Encoding;
  TBytes Body;  // from the format field on
};

// Format 0: the glyph of each of the 256 codes.
TBytes ByteTable(std::uint16_t language, const std::vector<std::pair<int, int>>& map) {
  TBytes glyphs(256, 0);
  for (auto [code, glyph] : map) glyphs[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(glyph);
  TBytes out;
  Put16(out, 0);
  Put16(out, 262);
  Put16(out, language);
  out.insert(out.end(), glyphs.begin(), glyphs.end());
  return out;
}

// Format 6 over codes 0 to 255.
TBytes TrimmedTable(std::uint16_t language, const std::vector<std::pair<int, int>>& map) {
  std::vector<std::uint16_t> glyphs(256, 0);
  for (auto [code, glyph] : map) glyphs[static_cast<std::size_t>(code)] = static_cast<std::uint16_t>(glyph);
  TBytes out;
  Put16(out, 6);
  Put16(out, 10 + 2 * 256);
  Put16(out, language);
  Put16(out, 0);
  Put16(out, 256);
  for (auto g : glyphs) Put16(out, g);
  return out;
}

// Format 4 with one delta segment per code, and the closing 0xFFFF segment.
TBytes SegmentTable(const std::vector<std::pair<int, int>>& map) {
  const std::size_t segments = map.size() + 1;
  TBytes out;
  Put16(out, 4);
  Put16(out, static_cast<std::uint32_t>(16 + 8 * segments));
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(2 * segments));
  Put16(out, 0), Put16(out, 0), Put16(out, 0);
  for (auto [code, glyph] : map) Put16(out, static_cast<std::uint32_t>(code));
  Put16(out, 0xFFFF);
  Put16(out, 0);
  for (auto [code, glyph] : map) Put16(out, static_cast<std::uint32_t>(code));
  Put16(out, 0xFFFF);
  for (auto [code, glyph] : map) Put16(out, static_cast<std::uint32_t>((glyph - code) & 0xFFFF));
  Put16(out, 1);
  for (std::size_t i = 0; i < segments; ++i) Put16(out, 0);
  return out;
}

// Format 12: groups of (first code, last code, first glyph).
TBytes GroupTable(const std::vector<std::array<std::uint32_t, 3>>& groups) {
  TBytes out;
  Put16(out, 12);
  Put16(out, 0);
  Put32(out, static_cast<std::uint32_t>(16 + 12 * groups.size()));
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(groups.size()));
  for (const auto& g : groups)
    for (auto v : g) Put32(out, v);
  return out;
}

// An sfnt file of a maxp and a cmap table: enough to choose glyphs.
TBytes Font(const std::vector<TSubtable>& subtables) {
  TBytes maxp;
  Put32(maxp, 0x00005000);
  Put16(maxp, 200);
  TBytes cmap;
  Put16(cmap, 0);
  Put16(cmap, static_cast<std::uint32_t>(subtables.size()));
  std::uint32_t offset = 4 + 8 * static_cast<std::uint32_t>(subtables.size());
  for (const TSubtable& s : subtables) {
    Put16(cmap, s.Platform);
    Put16(cmap, s.Encoding);
    Put32(cmap, offset);
    offset += static_cast<std::uint32_t>(s.Body.size());
  }
  for (const TSubtable& s : subtables) cmap.insert(cmap.end(), s.Body.begin(), s.Body.end());
  TBytes out;
  Put32(out, 0x00010000);
  Put16(out, 2), Put16(out, 32), Put16(out, 1), Put16(out, 0);
  const std::uint32_t first = 12 + 2 * 16;
  out.insert(out.end(), {'c', 'm', 'a', 'p'});
  Put32(out, 0), Put32(out, first + static_cast<std::uint32_t>(maxp.size())),
      Put32(out, static_cast<std::uint32_t>(cmap.size()));
  out.insert(out.end(), {'m', 'a', 'x', 'p'});
  Put32(out, 0), Put32(out, first), Put32(out, static_cast<std::uint32_t>(maxp.size()));
  out.insert(out.end(), maxp.begin(), maxp.end());
  out.insert(out.end(), cmap.begin(), cmap.end());
  return out;
}

struct TChoiceCase {
  const char* Name;
  std::vector<TSubtable> Subtables;
  int Flags;
  std::string Glyph;
  int Expected;
};

// Code 0xD8 is Oslash in Unicode, 0xAF in Mac Roman; 0x41 is A.
TEST(TrueTypeGlyphChoice, FindsGlyphsThroughEveryKindOfSubtable) {
  const TChoiceCase cases[] = {
      {"segmented coverage", {{3, 1, GroupTable({{0x41, 0x43, 10}, {0x1F600, 0x1F601, 90}})}}, 0, "C", 12},
      {"segmented coverage by value", {{3, 1, GroupTable({{0x41, 0x43, 10}})}}, 0, "U+0042", 11},
      {"unicode platform only", {{0, 3, SegmentTable({{0xD8, 33}})}}, 0, "Oslash", 33},
      {"unicode platform, symbolic", {{0, 0, ByteTable(0, {{0x41, 7}})}}, 4, "CID:65", 7},
      {"name spelling its character", {{3, 1, SegmentTable({{0x41, 5}})}}, 0, "uni0041", 5},
      {"short spelling", {{3, 1, SegmentTable({{0x41, 5}})}}, 0, "u0041", 5},
      {"language-independent Mac table",
       {{1, 0, TrimmedTable(0, {{0xAF, 40}})}, {1, 0, TrimmedTable(19, {{0xAF, 41}})}},
       0,
       "Oslash",
       40},
      {"later of two Mac tables",
       {{1, 0, ByteTable(0, {{0xAF, 40}})}, {1, 0, ByteTable(0, {{0xAF, 42}})}},
       0,
       "Oslash",
       42},
  };
  for (const TChoiceCase& c : cases) {
    TPDFTrueTypeRasterizer2 font;
    const TBytes bytes = Font(c.Subtables);
    font.LoadFontData(bytes);
    font.SetSymbolic(c.Flags);
    EXPECT_EQ(font.ChooseGlyph(c.Glyph), c.Expected) << c.Name;
  }
}

TEST(GlyphNames, SpelledNamesGiveTheirCharacter) {
  EXPECT_EQ(SpelledGlyphNameToUnicode("uni4E2D"), 0x4E2D);
  EXPECT_EQ(SpelledGlyphNameToUnicode("u00E9"), 0xE9);
  EXPECT_EQ(SpelledGlyphNameToUnicode("u1F600"), 0);   // beyond 16 bits
  EXPECT_EQ(SpelledGlyphNameToUnicode("uniD800"), 0);  // a surrogate
  EXPECT_EQ(SpelledGlyphNameToUnicode("uni4e2d"), 0);  // digits are upper case
  EXPECT_EQ(SpelledGlyphNameToUnicode("uni"), 0);
  EXPECT_EQ(SpelledGlyphNameToUnicode("union"), 0);
}

// Names of variants and ligatures that the glyph list lacks reach a
// TrueType font's Unicode cmap through their first component, as pdftoppm
// and mutool draw /Differences names "H.sc" and "a_b" with H and a.
TEST(GlyphNames, VariantsAndLigaturesStandForTheirFirstComponent) {
  const std::pair<const char*, std::uint16_t> cases[] = {
      {"H.sc", 'H'},  {"a_b", 'a'}, {"f_f_i", 'f'}, {"uni0048.alt", 'H'}, {"u0061_u0062", 'a'}, {"uni4E2D", 0x4E2D},
      {".notdef", 0}, {"_a", 0},    {"g3", 0},      {"cid5.sc", 0},
  };
  for (const auto& [name, character] : cases) EXPECT_EQ(GlyphNameComponentToUnicode(name), character) << name;
  TPDFTrueTypeRasterizer2 font;
  const auto bytes = test_support::ReadTestData("pdf_fonts/dejavu-subset.ttf");
  font.LoadFontData(bytes);
  EXPECT_EQ(font.ChooseGlyph("A.sc"), font.ChooseGlyph("A"));
  EXPECT_NE(font.ChooseGlyph("A"), 0);
}

// The outline's points, as a canvas receives them.
class TPointCanvas : public TPDFGenericCanvas {
 public:
  std::vector<std::pair<double, double>> Points;
  void NewPath() override {}
  void MoveTo(double x, double y) override { Points.emplace_back(x, y); }
  void LineTo(double x, double y) override { Points.emplace_back(x, y); }
  void CurveTo(double, double, double, double, double x, double y) override { Points.emplace_back(x, y); }
  void QuadCurveTo(double, double, double x, double y) override { Points.emplace_back(x, y); }
  void ClosePath() override {}
  void StrokePath() override {}
  void FillPath() override {}
  void FillAndStrokePath() override {}
  void DrawGraphic(const pdf::paint::TGraphic&, double, double, double, double, double, double) override {}
};

// A glyph's origin lies left of its xMin by its hmtx side bearing, for a
// composite glyph as for a simple one (pdftoppm and mutool place both so):
// the composite eacute whose bearing is 100 units above its xMin draws 100
// units (of 2048) further right than in the font it was made from.
TEST(TrueTypeGlyphs, CompositeGlyphsSitByTheirSideBearing) {
  std::vector<std::pair<double, double>> drawn[2];
  const char* files[] = {"pdf_fonts/dejavu-subset.ttf", "pdf_fonts/composite-bearing.ttf"};
  for (int i = 0; i < 2; ++i) {
    TPDFTrueTypeRasterizer2 font;
    font.LoadFontData(test_support::ReadTestData(files[i]));
    TPointCanvas canvas;
    ASSERT_TRUE(font.DrawGlyph(0, 0, "eacute", {}, &canvas));
    drawn[i] = canvas.Points;
  }
  ASSERT_FALSE(drawn[0].empty());
  ASSERT_EQ(drawn[0].size(), drawn[1].size());
  for (std::size_t k = 0; k < drawn[0].size(); ++k) {
    EXPECT_NEAR(drawn[1][k].first, drawn[0][k].first + 100 * 1000.0 / 2048, 1e-6) << k;
    EXPECT_NEAR(drawn[1][k].second, drawn[0][k].second, 1e-6) << k;
  }
}

// Format 4 segments that all cover codes 0 to 0xFFFE, segment k adding k to
// the code: 400 of them would expand to 26 million entries. Each code maps
// once, through the first segment that covers it.
TEST(TrueTypeCmap, OverlappingSegmentsMapEachCodeOnce) {
  const std::uint32_t segments = 401;  // and the closing 0xFFFF segment
  TBytes table;
  Put16(table, 4);
  Put16(table, 16 + 8 * segments);
  Put16(table, 0);
  Put16(table, 2 * segments);
  Put16(table, 0), Put16(table, 0), Put16(table, 0);
  for (std::uint32_t k = 0; k < segments; ++k) Put16(table, k + 1 < segments ? 0xFFFE : 0xFFFF);
  Put16(table, 0);
  for (std::uint32_t k = 0; k < segments; ++k) Put16(table, k + 1 < segments ? 0 : 0xFFFF);
  for (std::uint32_t k = 0; k < segments; ++k) Put16(table, k + 1 < segments ? k + 1 : 1);
  for (std::uint32_t k = 0; k < segments; ++k) Put16(table, 0);
  TPDFTrueTypeRasterizer2 font;
  font.LoadFontData(Font({{3, 1, table}}));
  const TPDFTTEncodingRecord* unicode = font.Parser().Subtable(font.Parser().FindSubtable(3, 1));
  ASSERT_NE(unicode, nullptr);
  EXPECT_EQ(unicode->Codes.size(), 0xFFFFu);
  EXPECT_EQ(unicode->GlyphOfCode(0x41), 0x42);
  EXPECT_EQ(unicode->GlyphOfCode(0xFFFE), 0xFFFF);
}

// A format 4 segment that reaches its glyphs through idRangeOffset, as the
// published format has it: glyph array entries 7, 0 and 9 for codes 0x41 to
// 0x43 with idDelta 5. The glyph ids run to the end of the cmap table
// whatever the subtable's length field says (pdftoppm and mutool read them
// so), as the lengths of large fonts wrap at 16 bits.
TEST(TrueTypeCmap, GlyphIdsOfRangeOffsetsReachTheTablesEnd) {
  for (const std::uint32_t length : {0u, 16u, 16u + 8 * 2, 16u + 8 * 2 + 6, 0xFFFFu}) {
    TBytes table;
    Put16(table, 4);
    Put16(table, length);
    Put16(table, 0);
    Put16(table, 2 * 2);
    Put16(table, 0), Put16(table, 0), Put16(table, 0);
    Put16(table, 0x43), Put16(table, 0xFFFF);  // ends
    Put16(table, 0);
    Put16(table, 0x41), Put16(table, 0xFFFF);  // starts
    Put16(table, 5), Put16(table, 1);          // deltas
    Put16(table, 4), Put16(table, 0);          // range offsets: the first leads to the array's start
    Put16(table, 7), Put16(table, 0), Put16(table, 9);
    TPDFTrueTypeRasterizer2 font;
    font.LoadFontData(Font({{3, 1, table}}));
    const TPDFTTEncodingRecord* unicode = font.Parser().Subtable(font.Parser().FindSubtable(3, 1));
    ASSERT_NE(unicode, nullptr) << length;
    EXPECT_EQ(unicode->GlyphOfCode(0x41), 12) << length;
    EXPECT_EQ(unicode->GlyphOfCode(0x42), 0) << length;
    EXPECT_EQ(unicode->GlyphOfCode(0x43), 14) << length;
  }
}

// Thousands of encoding records that all name one subtable of every 16-bit
// code expand to a bounded number of entries: the first records keep theirs,
// the rest stay empty.
TEST(TrueTypeCmap, RepeatedRecordsExpandWithinABound) {
  std::vector<TSubtable> subtables(3000, TSubtable{3, 1, GroupTable({{0, 0xFFFF, 1}})});
  subtables.front().Platform = 0;
  TPDFTrueTypeRasterizer2 font;
  font.LoadFontData(Font(subtables));
  std::size_t entries = 0;
  for (int i = 0; i < 3000; ++i) entries += font.Parser().Subtable(i)->Codes.size();
  EXPECT_LE(entries, 17u * 65536);  // the bound, and the record that crossed it
  EXPECT_EQ(font.Parser().Subtable(0)->GlyphOfCode(0x41), 0x42);
  EXPECT_TRUE(font.Parser().Subtable(2999)->Codes.empty());
}

}  // namespace
}  // namespace pdf::fonts
