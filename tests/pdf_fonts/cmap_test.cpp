#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "base/error.h"
#include "pdf/fonts/cmap_list.h"
#include "pdf/fonts/inflate.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "tests/support/test_data.h"

namespace pdf::fonts {
namespace {

TEST(ByteBuffer, ReadsAndSearchesWithinBounds) {
  TPDFByteBuffer buffer;
  buffer.SetText("abcdefghij");
  buffer.SetPosition(7);
  EXPECT_EQ(buffer.ReadText(10), "hij");
  EXPECT_EQ(buffer.Position(), 10);
  EXPECT_EQ(buffer.IndexOfByte('a'), -1);
  buffer.SetPosition(11);
  EXPECT_EQ(buffer.Position(), 10);
  buffer.SetPosition(0);
  EXPECT_EQ(buffer.IndexOfAny("xj"), 9);
  EXPECT_EQ(buffer.IndexOfOther("abc"), 3);
  EXPECT_EQ(buffer.ReadText(-3), "");
  buffer.SetPosition(7);
  EXPECT_EQ(buffer.ReadBytes(10), (std::vector<std::uint8_t>{'h', 'i', 'j'}));
  EXPECT_EQ(buffer.Position(), 10);
  EXPECT_TRUE(buffer.ReadBytes(1).empty());

  buffer.SetText(std::string(1500, ' ') + "x");
  EXPECT_EQ(buffer.IndexOfAny("x%"), 1500);
  EXPECT_EQ(buffer.IndexOfOther(" "), 1500);
}

TEST(CMapParser, ReadsTheBlocksOfEachKind) {
  auto map = ParseCMapText(
      "/CMapType 2 def begincmap 1 begincodespacerange <00> <FF> endcodespacerange\n"
      "% a comment\n2 beginbfchar <0041> <0061> % between entries\n <42> <0062> endbfchar\n"
      "1 beginbfrange <20> <22> [<0020> <0021> <0022>] <30> <31> <0040> endbfrange endcmap");
  EXPECT_EQ(map->MapCode(0x41), 0x61);
  EXPECT_EQ(map->MapCode(0x21), 0x21);
  EXPECT_TRUE(map->SingleByte);
  ASSERT_FALSE(map->Sections().empty());
  EXPECT_EQ(map->Sections()[0].InputSize, 2);
  EXPECT_EQ(map->Sections()[0].Target(0), std::string("\x00\x61", 2));
  ASSERT_EQ(map->CodespaceRanges().size(), 1u);
  EXPECT_EQ(map->CodespaceRanges()[0].ByteCount, 1);

  auto cids = ParseCMapText("/CMapType 1 def begincmap 1 begincidrange <8140> <817e> 633 endcidrange endcmap");
  EXPECT_EQ(cids->MapCode(0x8141), 634);
  EXPECT_EQ(cids->MapCode(0x8180), -1);
  EXPECT_FALSE(cids->SingleByte);

  auto untyped = ParseCMapText("begincmap 1 begincidrange <00> <ff> 1 endcidrange endcmap");
  EXPECT_EQ(untyped->MapCode(5), -1);
}

TEST(CMapParser, FirstRangeWinsWhereRangesOverlap) {
  auto map = ParseCMapText(
      "/CMapType 1 def begincmap 3 begincidrange <0010> <0020> 100 <0000> <00ff> 1000 <0018> <0030> 500"
      " endcidrange endcmap");
  EXPECT_EQ(map->MapCode(0x15), 105);
  EXPECT_EQ(map->MapCode(0x05), 1005);
  EXPECT_EQ(map->MapCode(0x25), 1037);
  EXPECT_EQ(map->MapCode(0x100), -1);
}

TEST(CMapParser, RejectsANameInANumberPositionAndBoundsHugeRanges) {
  EXPECT_THROW(ParseCMapText("begincmap 1 begincidrange /a <10> 3 endcidrange endcmap"), base::EConversion);
  auto huge = ParseCMapText("/CMapType 2 def begincmap 1 beginbfrange <00000000> <FFFFFFFF> <0000> endbfrange endcmap");
  EXPECT_EQ(huge->MapCode(0xFFFFFFF0u), 0xFFFFFFF0u);
  std::size_t stored = 0;
  for (const auto& section : huge->Sections()) stored += section.Codes.size();
  EXPECT_LE(stored, 1u << 20);
  // Text that ends without a line break still ends cleanly.
  EXPECT_NO_THROW(ParseCMapText("begincmap endcmap"));
}

// Tokens in number positions that are no numbers skip their entry; only a
// token that is neither a hex string nor a decimal integer loses the CMap.
TEST(CMapParser, SkipsEntriesWhoseTokensAreNoNumbers) {
  struct TCase {
    const char* Entries;
    std::uint32_t Code;
    std::int64_t Cid;
  };
  const TCase cases[] = {
      {"<10> <1g> 5 <10> <10> 7", 0x10, 7},                // not a hex number
      {"<10> <10> -5 <10> <10> 7", 0x10, 7},               // negative
      {"<10> <0010> 5 <10> <10> 7", 0x10, 7},              // lengths differ
      {"<8000000000000000> <8000000000000000> 5", 0, -1},  // beyond 63 bits
      {"<00000000000000000020> <00000000000000000020> 9", 0x20, 9},
      {"<20> <20> 9223372036854775807", 0x20, 0xFFFFFFFF},  // the low 32 bits
  };
  for (const TCase& c : cases) {
    const std::string text =
        std::string("/CMapType 1 def begincmap 2 begincidrange ") + c.Entries + " endcidrange endcmap";
    std::unique_ptr<TPDFCharacterMap> map;
    ASSERT_NO_THROW(map = ParseCMapText(text)) << c.Entries;
    EXPECT_EQ(map->MapCode(c.Code), c.Cid) << c.Entries;
  }
  EXPECT_THROW(ParseCMapText("begincmap 1 begincodespacerange <00> endcmap endcodespacerange"), base::EConversion);
  auto skipped = ParseCMapText("begincmap 2 begincodespacerange <00> -1 <8140> <FEFE> endcodespacerange endcmap");
  ASSERT_EQ(skipped->CodespaceRanges().size(), 1u);
  EXPECT_EQ(skipped->CodespaceRanges()[0].ByteCount, 2);
}

// Two- and four-byte targets count up from the destination; other lengths
// keep the destination's leading bytes. One-byte codes get two-byte targets.
TEST(CMapParser, SizesTargetsByTheCodeLength) {
  auto map = ParseCMapText(
      "/CMapType 2 def begincmap 4 beginbfrange <000001> <000002> <0041> <01> <02> 65 <0101> <0102> <D83DDE00>"
      " <00000001> <00000002> <0030> endbfrange 1 beginbfchar <20> <0022> endbfchar endcmap");
  std::map<int, std::vector<std::string>> targets;
  for (const auto& section : map->Sections())
    for (std::size_t i = 0; i < section.Codes.size(); ++i) targets[section.InputSize].push_back(section.Target(i));
  using namespace std::string_literals;
  EXPECT_EQ(targets[3], (std::vector{"\x00\x41\x00"s, "\x00\x41\x00"s}));
  EXPECT_EQ(targets[1], (std::vector{"\x00\x41"s, "\x00\x42"s, "\x00\x22"s}));
  EXPECT_EQ(targets[2], (std::vector{"\xDE\x00"s, "\xDE\x01"s}));
  EXPECT_EQ(targets[4], (std::vector{"\x00\x00\x00\x30"s, "\x00\x00\x00\x31"s}));
  EXPECT_EQ(map->MapCode(0x0102), 0xD83DDE01);
}

// Later intervals win where they overlap earlier ones and split them.
TEST(CodeIntervals, LaterAssignmentsSplitEarlierOnes) {
  TCodeIntervals<int> intervals;
  intervals.Assign(10, 20, 1);
  intervals.Assign(15, 16, 2);  // inside: splits 10-20 in three
  intervals.Assign(5, 11, 3);   // over the left end
  intervals.Assign(19, 30, 4);  // over the right end
  intervals.Assign(40, 39, 5);  // empty: ignored
  const std::pair<std::uint64_t, int> expected[] = {{4, 0},  {5, 3},  {11, 3}, {12, 1}, {14, 1}, {15, 2},
                                                    {16, 2}, {17, 1}, {18, 1}, {19, 4}, {30, 4}, {31, 0}};
  for (const auto& [code, value] : expected) {
    const int* found = intervals.Find(code);
    EXPECT_EQ(found ? *found : 0, value) << code;
  }
  EXPECT_EQ(intervals.Size(), 5u);
  // Nested intervals, each around the last: one piece each side a level, not a piece a pair.
  TCodeIntervals<int> nested;
  for (int i = 0; i < 2000; ++i) nested.Assign(100000 - i, 100000 + i, i);
  EXPECT_EQ(nested.Size(), 1u);
  TCodeIntervals<int> inner;
  for (int i = 1999; i >= 0; --i) inner.Assign(100000 - i, 100000 + i, i);
  EXPECT_EQ(inner.Size(), 3999u);
  EXPECT_EQ(*inner.Find(100000 + 1234), 1234);
}

// Hostile orders that once took minutes: ranges given from the highest code
// down, and ranges nested inside each other. Both load whole and answer
// as the first covering range says.
TEST(CMapParser, DescendingAndNestedRangesLoadWhole) {
  std::string descending = "/CMapType 2 def begincmap 200 beginbfrange";
  for (int k = 199; k >= 0; --k) {
    char entry[48];
    std::snprintf(entry, sizeof entry, " <%04X> <%04X> <%04X>", k * 300, k * 300 + 299, 0x1000 + k);
    descending += entry;
  }
  auto map = ParseCMapText(descending + " endbfrange endcmap");
  ASSERT_EQ(map->Sections().size(), 1u);
  const auto& codes = map->Sections()[0].Codes;
  EXPECT_EQ(codes.size(), 60000u);
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  EXPECT_EQ(map->Sections()[0].Target(301), std::string("\x10\x02", 2));
  EXPECT_EQ(map->MapCode(59999), 0x1000 + 199 + 299);

  std::string nested = "/CMapType 1 def begincmap 2000 begincidrange";
  for (int i = 0; i < 2000; ++i) {
    char entry[48];
    std::snprintf(entry, sizeof entry, " <%04X> <%04X> %d", 30000 - i, 30000 + i, 10 * i);
    nested += entry;
  }
  auto cids = ParseCMapText(nested + " endcidrange endcmap");
  EXPECT_EQ(cids->MapCode(30000), 0);
  EXPECT_EQ(cids->MapCode(30000 + 1500), 15000 + 3000);  // range 1500 starts at 28500
  EXPECT_EQ(cids->MapCode(30000 - 1999), 19990);
  EXPECT_EQ(cids->MapCode(30000 + 2000), -1);
}

// Codes are split by the codespace ranges, one to four bytes, and matched by
// length and value: the one-byte <20> is not the two-byte <0020>.
TEST(CMapParser, CodesFollowTheCodespaceRanges) {
  TPDFCMapList list;
  const int index = list.AddCMapText(
      "utf8-like",
      "/CMapType 1 def begincmap 4 begincodespacerange <00> <7F> <C280> <DFBF> <E08080> <EFBFBF> <F0808080>"
      " <F48FBFBF> endcodespacerange 5 begincidchar <20> 1 <0020> 2 <C3A9> 3 <E4B8AD> 4 <F09F9880> 5 endcidchar"
      " endcmap");
  ASSERT_GE(index, 0);
  TPDFCodeList codes;
  ASSERT_TRUE(list.SplitCodesByCMap(index, "\x20\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3\xA9\xE4\xB8", codes));
  // An incomplete last code keeps its bytes where codes of that length exist.
  EXPECT_EQ(codes, (TPDFCodeList{{0x20, 1}, {0xE4B8AD, 3}, {0xF09F9880, 4}, {0xC3A9, 2}, {0xE4B8, 2}}));
  const std::pair<TPDFCode, std::int64_t> mapped[] = {{{0x20, 1}, 1},     {{0x20, 2}, 2},       {{0xC3A9, 2}, 3},
                                                      {{0xE4B8AD, 3}, 4}, {{0xF09F9880, 4}, 5}, {{0xE4B8AD, 4}, -1},
                                                      {{0xC3A9, 1}, -1}};
  for (const auto& [code, cid] : mapped)
    EXPECT_EQ(list.MapCode(index, code.Value, code.Length), cid) << std::hex << code.Value << " " << code.Length;
  // A code outside every range takes the length of the range its first byte
  // fits, else the shortest.
  ASSERT_TRUE(list.SplitCodesByCMap(index, "\xC2\x41\x80\xC1", codes));
  EXPECT_EQ(codes, (TPDFCodeList{{0xC241, 2}, {0x80, 1}, {0xC1, 1}}));

  // Codespace ranges written in decimal or with five bytes give no lengths:
  // the codes split as in a CMap without ranges.
  const int odd = list.AddCMapText("odd",
                                   "begincmap 2 begincodespacerange 0 255 <0000000000> <FFFFFFFFFF> "
                                   "endcodespacerange endcmap");
  ASSERT_TRUE(list.SplitCodesByCMap(odd, "ABC", codes));
  EXPECT_EQ(codes, (TPDFCodeList{{0x4142, 2}}));

  // A CMap without a codespace of its own takes its parent's: its two-byte
  // <0041> does not answer the one-byte code 0x41, which the parent maps.
  const int uhc = list.LoadPredefinedCMap("KSCms-UHC-H");
  const int child = list.AddCMapText(
      "uhc-child",
      "/CMapType 1 def begincmap /KSCms-UHC-H usecmap 1 begincidrange <0000> <00ff> 0 endcidrange endcmap");
  ASSERT_TRUE(list.SplitCodesByCMap(child, "\x01\x41\xB0\xA1", codes));
  EXPECT_EQ(codes, (TPDFCodeList{{0x01, 1}, {0x41, 1}, {0xB0A1, 2}}));
  EXPECT_EQ(list.MapCode(child, 0x01, 1), -1);
  EXPECT_EQ(list.MapCode(child, 0x41, 1), list.MapCode(uhc, 0x41, 1));
  EXPECT_NE(list.MapCode(child, 0x41, 1), 0x41);
  EXPECT_EQ(list.MapCode(child, 0x41, 2), 0x41);

  // The published UTF-8 and UTF-16 CMaps of the Chinese collection give 中 one CID.
  const int utf8 = list.LoadPredefinedCMap("UniGB-UTF8-H"), utf16 = list.LoadPredefinedCMap("UniGB-UTF16-H");
  ASSERT_TRUE(list.SplitCodesByCMap(utf8, "A\xE4\xB8\xAD", codes));
  ASSERT_EQ(codes, (TPDFCodeList{{0x41, 1}, {0xE4B8AD, 3}}));
  EXPECT_EQ(list.MapCode(utf8, codes[1].Value, codes[1].Length), 4559);
  EXPECT_EQ(list.MapCode(utf8, 0x41, 1), 34);
  ASSERT_TRUE(list.SplitCodesByCMap(utf16, "\xD8\x40\xDC\x0B\x4E\x2D", codes));
  EXPECT_EQ(codes, (TPDFCodeList{{0xD840DC0B, 4}, {0x4E2D, 2}}));
  EXPECT_EQ(list.MapCode(utf16, 0x4E2D, 2), 4559);
}

TEST(CMapParser, MarksOneByteCodesAlsoInSkippedEntries) {
  EXPECT_TRUE(ParseCMapText("begincmap 1 beginbfrange <20> <0022> <0041> endbfrange endcmap")->SingleByte);
  EXPECT_TRUE(ParseCMapText("begincmap 1 begincidrange <20> <22> [1 2 3] endcidrange endcmap")->SingleByte);
  EXPECT_FALSE(ParseCMapText("begincmap 1 beginbfchar <0020> <0041> endbfchar endcmap")->SingleByte);
}

TEST(PredefinedCMaps, EveryOneParses) {
  ASSERT_EQ(PredefinedCMapNames().size(), 165u);
  TPDFCMapList list;
  for (std::string_view name : PredefinedCMapNames()) EXPECT_GE(list.LoadPredefinedCMap(std::string(name)), 0) << name;
  EXPECT_EQ(list.LoadPredefinedCMap("NoSuchCMap"), -1);
}

// A CMap writes vertically by its own /WMode, as pdftoppm and mutool draw
// it; the name decides only where no /WMode is stated (in the text or, for
// an embedded CMap, its stream), and a usecmap's does not carry over. The
// published CMaps state theirs, which agrees with their names, "V" (the
// vertical form of "H") included.
TEST(PredefinedCMaps, WritingModeFromWModeBeforeTheName) {
  TPDFCMapList list;
  for (std::string_view name : PredefinedCMapNames()) {
    const std::string text(name);
    EXPECT_EQ(list.IsVertical(list.LoadPredefinedCMap(text), text), name.ends_with("-V") || name == "V") << name;
  }
  const struct {
    const char* Name;
    const char* Text;
    int StreamMode;
    bool Vertical;
  } cases[] = {
      {"Custom", "/WMode 1 def begincmap endcmap", -1, true},
      {"Custom-V", "/WMode 0 def begincmap endcmap", -1, false},
      {"Plain-V", "begincmap endcmap", -1, true},
      {"Plain", "begincmap endcmap", 1, true},
      {"Stated", "/WMode 0 def begincmap endcmap", 1, false},
      {"Ext", "/Identity-V usecmap begincmap endcmap", -1, false},
  };
  for (const auto& c : cases) {
    const int index = list.AddCMapText(c.Name, c.Text);
    ASSERT_GE(index, 0) << c.Name;
    list.StateWritingMode(index, c.StreamMode);
    EXPECT_EQ(list.IsVertical(index, c.Name), c.Vertical) << c.Name;
  }
  EXPECT_FALSE(list.IsVertical(-1, ""));
}

TEST(PredefinedCMaps, LoadOnceAndFollowUseCMapOneLevel) {
  TPDFCMapList list;
  const int first = list.LoadPredefinedCMap("UniGB-UCS2-H");
  const std::size_t count = list.Count();
  EXPECT_EQ(list.LoadPredefinedCMap("UniGB-UCS2-H"), first);
  EXPECT_EQ(list.Count(), count);
  // 中 is CID 4559 horizontally; the vertical CMap maps only rotated forms
  // itself and falls back to its parent for the rest.
  EXPECT_EQ(list.MapCode(first, 0x4E2D), 4559);
  const int vertical = list.LoadPredefinedCMap("UniGB-UCS2-V");
  EXPECT_EQ(list.MapCode(vertical, 0x4E2D), 4559);
  EXPECT_NE(list.MapCode(vertical, 0x3001), list.MapCode(first, 0x3001));
}

TEST(PredefinedCMaps, GbkSplitsOneAndTwoByteCodesAlsoVertically) {
  TPDFCMapList list;
  for (const char* name : {"GBK-EUC-H", "GBK-EUC-V"}) {
    const int index = list.LoadPredefinedCMap(name);
    TPDFCodeList codes;
    ASSERT_TRUE(list.SplitCodesByCMap(index,
                                      "A\xD6\xD0"
                                      "B\xB9",
                                      codes));
    EXPECT_EQ(codes, (TPDFCodeList{{0x41, 1}, {0xD6D0, 2}, {0x42, 1}, {0xB9, 1}})) << name;
  }
  TPDFCodeList codes;
  EXPECT_FALSE(list.SplitCodesByCMap(-1, "AB", codes));
  EXPECT_TRUE(codes.empty());
  const int identity = list.LoadPredefinedCMap("Identity-H");
  ASSERT_TRUE(list.SplitCodesByCMap(identity, std::string_view("\x00\x41\x42", 3), codes));
  EXPECT_EQ(codes, (TPDFCodeList{{0x0041, 2}}));
  EXPECT_EQ(list.MapCode(identity, 0x1234), 0x1234);
}

// Every two-byte GBK code through GBK-EUC-H and the GB1 table must give
// what Python's gbk codec gives. The collection has one CID for a vertical
// presentation form and its horizontal character, and reads that CID as the
// horizontal one; two punctuation marks differ between the two tables.
TEST(PredefinedCMaps, GbkThroughCidToUnicodeAgreesWithPythonsCodec) {
  const auto fixture = test_support::ReadTestData("pdf_fonts/gbk-unicode.z");
  const std::string pairs = InflateData(fixture);
  TPDFCMapList list;
  const int index = list.LoadPredefinedCMap("GBK-EUC-H");
  const auto& table = GetCIDToUnicodeTable(936);
  std::map<unsigned, std::pair<unsigned, unsigned>> differences;
  std::size_t compared = 0;
  for (std::size_t i = 0; i + 3 < pairs.size(); i += 4) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<std::uint8_t>(pairs[i + k])); };
    const unsigned code = byte(0) << 8 | byte(1), expected = byte(2) << 8 | byte(3);
    const std::int64_t cid = list.MapCode(index, code);
    const unsigned got = cid < 0 ? 0 : LookupWordPair(table, static_cast<std::uint32_t>(cid));
    ++compared;
    if (got != expected) differences[code] = {expected, got};
  }
  EXPECT_GT(compared, 21000u);
  // The two tables differ on purpose only for these two punctuation marks.
  const std::map<unsigned, std::pair<unsigned, unsigned>> known{{0xA1A4, {0x00B7, 0x30FB}}, {0xA1AA, {0x2014, 0x2015}}};
  auto isVerticalForm = [](unsigned u) { return u >= 0xFE30 && u <= 0xFE4F; };
  for (const auto& [code, values] : differences)
    EXPECT_TRUE(known.contains(code) || isVerticalForm(values.first))
        << std::hex << code << " python " << values.first << " ours " << values.second;
}

TEST(CidToUnicode, TablesOfTheFourCollections) {
  const auto& gb1 = GetCIDToUnicodeTable(936);
  EXPECT_EQ(LookupWordPair(gb1, 1), 0x20);
  EXPECT_EQ(LookupWordPair(gb1, 34), 0x41);
  EXPECT_EQ(LookupWordPair(gb1, 7716), 0x20);
  EXPECT_EQ(gb1.GetCount(), 65534);
  EXPECT_EQ(GetCIDToUnicodeTable(932).GetCount(), 23058);
  EXPECT_EQ(GetCIDToUnicodeTable(949).GetCount(), 18352);
  EXPECT_EQ(GetCIDToUnicodeTable(950).GetCount(), 19088);
  EXPECT_THROW(GetCIDToUnicodeTable(1252), std::invalid_argument);
}

}  // namespace
}  // namespace pdf::fonts
