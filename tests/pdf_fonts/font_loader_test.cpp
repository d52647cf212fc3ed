/*
 * Builds PDF font dictionaries in memory, loads them through TPDFFontCollection and checks the
 * resulting record: widths, glyph names, code maps, Unicode texts and the kind of rasterizer. A
 * resolver supplies the indirect objects, a fake set of installed fonts supplies families and
 * outlines, and canvases count or measure what a glyph draws. A test first fills the objects and
 * fonts, then creates the collection on their addresses, and sets LoadFontPrograms before loading
 * when it needs a font program. After each load or selection it reads CurrentFont(), which the
 * next one changes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "pdf/fonts/font_collection.h"
#include "pdf/fonts/truetype_rasterizer.h"
#include "pdf/fonts/type1_decoder.h"
#include "pdf/fonts/type3_rasterizer.h"
#include "pdf/paint/graphic.h"
#include "pdf/render/text_layout.h"
#include "tests/support/test_data.h"

namespace pdf::fonts {
namespace {

using O = TFontObject;
using TEntries = std::map<std::string, TFontObjectPtr>;

// These short makers let the dictionaries in the tests read almost like PDF source.
TFontObjectPtr N(double v) { return O::MakeNumber(v); }
TFontObjectPtr Name(const char* n) { return O::MakeName(n); }
TFontObjectPtr Ref(int n) { return O::MakeReference(n); }
TFontObjectPtr Dict(TEntries e) { return O::MakeDictionary(std::move(e)); }
TFontObjectPtr Array(std::vector<TFontObjectPtr> items) { return O::MakeArray(std::move(items)); }

// The bytes come back as a string because that is what the tests pass to MakeStream; it may
// contain zero bytes, so its size counts and not a terminator.
std::string Fixture(const char* name) {
  const auto bytes = test_support::ReadTestData(std::string("pdf_fonts/") + name);
  return std::string(bytes.begin(), bytes.end());
}

// Stands for the document's object table. The collection gets its address, so the tests declare it
// first and it is destroyed last.
class TObjects : public TFontObjectResolver {
 public:
  std::map<int, TFontObjectPtr> Objects;
  int Resolved = 0;
  TFontObjectPtr Resolve(int n) override {
    ++Resolved;
    auto it = Objects.find(n);
    // A number without an object resolves to null, much as PDF treats a reference to a missing
    // object.
    return it == Objects.end() ? nullptr : it->second;
  }
};

// Installed fonts on font files: the families a system would list, the
// file's bytes, and outlines drawn from the file.
class TFileFonts : public TInstalledFonts {
 public:
  // Families by Windows character set number, in the order in which the system would list them;
  // the order matters, since the first may serve as the fallback.
  std::map<int, std::vector<std::string>> FamiliesBySet;
  // Maps a family to the path of its font file. A family left out has no bytes to offer and can be
  // drawn through GlyphOutline alone.
  std::map<std::string, std::string> Files;
  // Keeps the family and character of each outline request in order, so a test can tell which
  // characters were asked for and from which font.
  std::vector<std::pair<std::string, std::uint32_t>> OutlineRequests;
  // Indexing the map creates an empty list for an unknown set, so the returned reference is valid
  // in that case too.
  const std::vector<std::string>& Families(int charSet) override { return FamiliesBySet[charSet]; }
  std::vector<std::uint8_t> FontData(const TInstalledFontRequest& font, std::uint32_t& bias) override {
    bias = 0;
    auto it = Files.find(font.Family);
    // Empty data tells the caller that the family has no file to read; the Chinese fonts below
    // depend on this to be drawn by outline.
    if (it == Files.end()) return {};
    std::ifstream in(it->second, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Any character gets the same two-segment shape, so tests learn from the recorded requests, and
  // not from the drawing, which glyph was chosen.
  std::vector<TOutlineContour> GlyphOutline(const TInstalledFontRequest& font, std::uint32_t character) override {
    OutlineRequests.emplace_back(font.Family, character);
    return {TOutlineContour{
        0, 0, {TOutlineSegment{false, 0, 0, 0, 0, 500, 0}, TOutlineSegment{false, 0, 0, 0, 0, 500, 500}}}};
  }
};

// Counts drawing calls instead of rendering. Moves shows the number of contours begun, and
// Segments adds up lines and both kinds of curves, so a test need not know which kind a font
// format uses. Assigning {} resets the counts between glyphs.
class TCountingCanvas : public TPDFGenericCanvas {
 public:
  int Moves = 0, Segments = 0, Fills = 0;
  void NewPath() override {}
  void MoveTo(double, double) override { ++Moves; }
  void LineTo(double, double) override { ++Segments; }
  void CurveTo(double, double, double, double, double, double) override { ++Segments; }
  void QuadCurveTo(double, double, double, double) override { ++Segments; }
  void ClosePath() override {}
  void StrokePath() override {}
  void FillPath() override { ++Fills; }
  void FillAndStrokePath() override {}
  void DrawGraphic(const pdf::paint::TGraphic&, double, double, double, double, double, double) override {}
};

TEST(FontCollection, FontsSelectedByReferenceLoadOnceInAnyOrder) {
  TObjects objects;
  objects.Objects[30] = Dict({{"Type", Name("Font")}, {"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}});
  objects.Objects[7] = Dict({{"Type", Name("Font")}, {"Subtype", Name("Type1")}, {"BaseFont", Name("Courier")}});
  TPDFFontCollection fonts(&objects, nullptr);
  // The ids alternate and do not rise, so a record must be found by its id and not by the order of
  // loading.
  for (int id : {30, 7, 30, 7, 30}) {
    fonts.SelectFontResource(id);
    ASSERT_NE(fonts.CurrentFont(), nullptr);
    EXPECT_EQ(fonts.CurrentFont()->Id, id);
  }
  // Five selections of two fonts leave two records; loading again on each selection would leave
  // five.
  EXPECT_EQ(fonts.Fonts().size(), 2u);
  // The loop ended on 30, so Helvetica is still current here.
  EXPECT_EQ(fonts.CurrentFont()->Widths['A'], 667);
  fonts.SelectFontById(7);
  EXPECT_EQ(fonts.CurrentFont()->Widths['A'], 600);
  fonts.SelectFontById(99);
  // Selecting an id that was never loaded leaves the current font in place.
  EXPECT_EQ(fonts.CurrentFont()->Id, 7);
}

TEST(FontCollection, Type0SharesItsDescendantsRecordAndCannotLoop) {
  TObjects objects;
  objects.Objects[5] =
      Dict({{"Subtype", Name("Type0")}, {"Encoding", Name("Identity-H")}, {"DescendantFonts", Array({Ref(6)})}});
  // /W uses both of its forms: 1 [500 600] gives widths to CIDs 1 and 2, and 10 20 700 gives one
  // width to CIDs 10 to 20.
  objects.Objects[6] = Dict(
      {{"Subtype", Name("CIDFontType2")},
       {"BaseFont", Name("ABCDEF+Foo")},
       {"CIDSystemInfo",
        Dict({{"Registry", O::MakeString("Adobe")}, {"Ordering", O::MakeString("Identity")}, {"Supplement", N(0)}})},
       {"W", Array({N(1), Array({N(500), N(600)}), N(10), N(20), N(700)})},
       {"DW", N(900)}});
  // Object 8 names itself as its descendant, so a loader that follows it without a guard would
  // never return.
  objects.Objects[8] = Dict({{"Subtype", Name("Type0")}, {"DescendantFonts", Array({Ref(8)})}});
  objects.Objects[9] = Dict({{"Subtype", Name("Type0")}});
  TPDFFontCollection fonts(&objects, nullptr);
  fonts.SelectFontResource(5);
  ASSERT_EQ(fonts.Fonts().size(), 1u);
  const TPDFFontCollectionData& font = *fonts.CurrentFont();
  EXPECT_TRUE(font.Composite);
  // The record carries the id of the Type0 font but the subtype and widths of its descendant,
  // since the page refers to the first and the glyphs come from the second.
  EXPECT_EQ(font.Id, 5);
  EXPECT_EQ(font.Subtype, "CIDFontType2");
  EXPECT_EQ(font.CIDSystemInfo, "Adobe-Identity-0");
  ASSERT_TRUE(font.CIDWidths);
  EXPECT_EQ(font.CIDWidths->Find(1), 500);
  EXPECT_EQ(font.CIDWidths->Find(2), 600);
  EXPECT_EQ(font.CIDWidths->Find(15), 700);
  // A CID outside /W gives no value; /DW is kept apart in Default, so a caller can tell a stated
  // width from the default one.
  EXPECT_FALSE(font.CIDWidths->Find(3));
  EXPECT_EQ(font.CIDWidths->Default, 900);
  TPDFCodeList codes;
  // The length is given because the text starts with a zero byte. Identity-H reads two bytes per
  // code: 00 41 becomes 0x41, and the single byte left at the end gives no code.
  fonts.TextToCodes(std::string_view("\x00\x41\x42", 3), codes);
  EXPECT_EQ(codes, (TPDFCodeList{{0x41, 2}}));
  // A Type0 font that is its own descendant, or has none, adds nothing and
  // leaves the record of the other font alone.
  fonts.SelectFontResource(8);
  fonts.SelectFontResource(9);
  EXPECT_EQ(fonts.Fonts().size(), 1u);
  EXPECT_EQ(fonts.CurrentFont()->Id, 5);
  EXPECT_TRUE(fonts.CurrentFont()->Subtype == "CIDFontType2");
}

TEST(FontCollection, WidthsOfSimpleAndStandardFonts) {
  TObjects objects;
  TPDFFontCollection fonts(&objects, nullptr);
  fonts.LoadFont(Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Arial,Bold")}}));
  // The name leads to the metrics of a standard font, so the ascent and widths are there without a
  // descriptor or /Widths.
  EXPECT_EQ(fonts.CurrentFont()->Ascent, 718);
  EXPECT_EQ(fonts.CurrentFont()->Widths['A'], 722);  // Helvetica-Bold
  // .notdef through /Differences takes the glyph, not the base encoding's advance.
  fonts.LoadFont(Dict({{"Subtype", Name("Type1")},
                       {"BaseFont", Name("Times-Roman")},
                       {"Encoding", Dict({{"Differences", Array({N(32), Name(".notdef"), N(65), Name("zzz")})}})}}));
  EXPECT_EQ(fonts.CurrentFont()->GlyphNames[32], ".notdef");
  EXPECT_EQ(fonts.CurrentFont()->Widths[32], 250);  // Times-Roman's space
  EXPECT_EQ(fonts.CurrentFont()->Widths[65], 750);  // a glyph the font lacks
  EXPECT_EQ(fonts.CurrentFont()->Widths[0], 750);   // no glyph in the base encoding either
  fonts.LoadFont(Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Symbol")}}));
  EXPECT_EQ(fonts.CurrentFont()->GlyphNames['a'], "U+03B1");
  EXPECT_EQ(fonts.CurrentFont()->Widths['a'], 631);
  // The array has three entries from code 65 on, although /LastChar claims 300. Code 67 holds a
  // name and gets 0, codes 64 and 68 lie outside the array and get /MissingWidth, and a range past
  // 255 must not write beyond the table.
  fonts.LoadFont(
      Dict({{"Subtype", Name("TrueType")},
            {"BaseFont", Name("Foo")},
            {"FirstChar", N(65)},
            {"LastChar", N(300)},
            {"Widths", Array({N(100), N(200.5), Name("x")})},
            {"FontDescriptor",
             Dict({{"MissingWidth", N(42)}, {"Ascent", N(-200)}, {"Descent", N(800)}, {"CapHeight", N(700)}})}}));
  const TPDFFontCollectionData& font = *fonts.CurrentFont();
  EXPECT_EQ(font.Widths[64], 42);
  EXPECT_EQ(font.Widths[65], 100);
  EXPECT_EQ(font.Widths[66], 200.5);
  EXPECT_EQ(font.Widths[67], 0);
  EXPECT_EQ(font.Widths[68], 42);
  // Neither value is kept as written: the descent of 800 comes back as -800, and the negative
  // ascent is replaced by 900.
  EXPECT_EQ(font.Ascent, 900);
  EXPECT_EQ(font.Descent, -800);
}

// /W ranges stay ranges: a thousand entries over the whole CID space cost a
// thousand pieces at most, not sixty-five million widths; later entries win.
TEST(FontCollection, WidthRangesStayRanges) {
  std::vector<TFontObjectPtr> items;
  // Entry i covers the CIDs from i up with width 500 + i and asks for an end of 1e9, which has to
  // be cut to 65535.
  for (int i = 0; i < 1000; ++i) {
    items.push_back(N(i));
    items.push_back(N(1e9));
    items.push_back(N(500 + i));
  }
  items.push_back(N(70));
  // This later entry gives 70 the width 1 and 72 the width 3; the name in the middle is not a
  // number, so 71 keeps 571 from the ranges.
  items.push_back(Array({N(1), Name("x"), N(3)}));
  auto same = [](const TFontObjectPtr& o) { return o; };
  const TCIDWidths widths = TPDFFontCollection::ParseCIDWidths(Array(items), 1000, same);
  // Each range overrides the rest of the one before, so the thousand ranges leave a thousand
  // pieces, and the array can add three at most.
  EXPECT_LE(widths.Widths.Size(), 1003u);
  const std::pair<std::uint32_t, int> expected[] = {{0, 500}, {69, 569},   {70, 1},      {71, 571},
                                                    {72, 3},  {999, 1499}, {65535, 1499}};
  for (const auto& [cid, width] : expected) EXPECT_EQ(widths.Find(cid), width) << cid;
  EXPECT_FALSE(widths.Find(65536));
}

TEST(FontCollection, HeiseiWidthsComeBuiltInAndYieldToTheFontsOwn) {
  TObjects objects;
  objects.Objects[2] = Dict({{"Subtype", Name("CIDFontType0")},
                             {"BaseFont", Name("HeiseiKakuGo-W5")},
                             {"W", Array({N(34), Array({N(111)})})}});
  objects.Objects[1] =
      Dict({{"Subtype", Name("Type0")}, {"Encoding", Name("UniJIS-UCS2-H")}, {"DescendantFonts", Array({Ref(2)})}});
  TPDFFontCollection fonts(&objects, nullptr);
  fonts.SelectFontResource(1);
  const auto& widths = *fonts.CurrentFont()->CIDWidths;
  // /W gives a width to 34 alone, so 278 and 500 come from the built-in table. The font's own
  // entries are laid over that table and do not replace it.
  EXPECT_EQ(widths.Find(32), 278);
  EXPECT_EQ(widths.Find(34), 111);
  EXPECT_EQ(widths.Find(0xFB01), 500);
}

TEST(FontCollection, EmbeddedProgramsOfEachKindDraw) {
  const std::string pfa = Fixture("seed.pfa");
  // The clear text ends after the word "eexec" and the one line break behind it, hence 5 + 1.
  // Length1 and Length2 split the file here, and a wrong split would put the start of the
  // encrypted part in the wrong place.
  const std::size_t clear = pfa.find("eexec") + 6;
  TObjects objects;
  objects.Objects[11] = O::MakeStream(
      {{"Length1", N(double(clear))}, {"Length2", N(double(pfa.size() - clear))}, {"Length3", N(0)}}, pfa);
  objects.Objects[12] = O::MakeStream({}, Fixture("nimbus-subset.otf"));
  objects.Objects[13] = O::MakeStream({}, Fixture("dejavu-subset.ttf"));
  TPDFFontCollection fonts(&objects, nullptr);
  // Embedded programs are read during LoadFont, so this has to be set before it. Tests that look
  // at dictionary data alone leave it off.
  fonts.LoadFontPrograms = true;
  int reads = 0;
  // Streams reached through a reference have a positive number; direct ones are not counted.
  fonts.OnBeforeStreamRead = [&](const TFontObject&, int reference) { reads += reference > 0; };
  TCountingCanvas canvas;

  fonts.LoadFont(Dict(
      {{"Subtype", Name("Type1")}, {"BaseFont", Name("Seed")}, {"FontDescriptor", Dict({{"FontFile", Ref(11)}})}}));
  ASSERT_NE(fonts.CurrentFont()->Rasterizer, nullptr);
  EXPECT_EQ(fonts.CurrentFont()->GlyphNames[65], "A");  // the program's own encoding
  EXPECT_EQ(fonts.CurrentFont()->GlyphNames[194], "acute");
  EXPECT_TRUE(fonts.CurrentFont()->Rasterizer->DrawGlyph(0, 0, "Aacute", {}, &canvas));
  // Aacute is put together from two other glyphs, so its outline starts two contours.
  EXPECT_EQ(canvas.Moves, 2);  // the base square and the accent

  fonts.LoadFont(Dict({{"Subtype", Name("Type1")},
                       {"BaseFont", Name("Nimbus")},
                       {"Encoding", Name("WinAnsiEncoding")},
                       {"FontDescriptor", Dict({{"FontFile3", Ref(12)}})}}));
  EXPECT_EQ(fonts.CurrentFont()->GlyphNames[0xC5], "Aring");
  // The counts would otherwise still include the Type 1 glyph.
  canvas = {};
  EXPECT_TRUE(fonts.CurrentFont()->Rasterizer->DrawGlyph(0, 0, "Aring", {}, &canvas));
  EXPECT_GE(canvas.Moves, 2);

  fonts.LoadFont(Dict({{"Subtype", Name("TrueType")},
                       {"BaseFont", Name("DejaVu")},
                       {"Encoding", Dict({{"Differences", Array({N(65), Name("eacute")})}})},
                       {"FontDescriptor", Dict({{"FontFile2", Ref(13)}, {"Flags", N(4)}})}}));
  const TPDFFontCollectionData& symbolic = *fonts.CurrentFont();
  // Flag 4 marks the font as symbolic, so the glyph is picked by its code, and the name from
  // /Differences is left to supply the text.
  EXPECT_EQ(symbolic.GlyphNames[65], "CID:65");
  EXPECT_EQ(fonts.GetUnicodeText(65), u"é");
  canvas = {};
  symbolic.Rasterizer->DrawGlyph(0, 0, "CID:65", {}, &canvas);
  EXPECT_GT(canvas.Segments, 0);
  // Three font programs sit behind references, and each is read once.
  EXPECT_EQ(reads, 3);
}

// A TrueType font flagged non-symbolic whose only cmap is (3,0) draws each
// code through that cmap, as pdftoppm and mutool do, while its encoding and
// /Differences still give the Unicode texts. The glyphs are those that
// fontTools finds for the same characters through the original's (3,1).
TEST(FontCollection, NonSymbolicFontWithOnlyTheSymbolCmapDrawsByCode) {
  TObjects objects;
  objects.Objects[14] = O::MakeStream({}, Fixture("symbol-cmap-only.ttf"));
  TPDFFontCollection fonts(&objects, nullptr);
  fonts.LoadFontPrograms = true;
  fonts.LoadFont(Dict({{"Subtype", Name("TrueType")},
                       {"BaseFont", Name("DejaVu")},
                       {"Encoding", Dict({{"BaseEncoding", Name("WinAnsiEncoding")},
                                          {"Differences", Array({N(38), Name("percent")})}})},
                       {"FontDescriptor", Dict({{"FontFile2", Ref(14)}, {"Flags", N(32)}})}}));
  const TPDFFontCollectionData& font = *fonts.CurrentFont();
  auto* truetype = dynamic_cast<TPDFTrueTypeRasterizer2*>(font.Rasterizer.get());
  ASSERT_NE(truetype, nullptr);
  // Glyph is the index expected in the subset, where 0 is the missing glyph; Text is what the
  // encoding says, whether or not the glyph exists.
  const struct {
    int Code, Glyph;
    std::u16string Text;
  } cases[] = {{'A', 2, u"A"}, {0xE9, 5, u"é"}, {'%', 1, u"%"}, {'&', 0, u"%"}, {'B', 0, u"B"}};
  // The '&' case separates the two paths. /Differences renames code 38 to percent, so its text is
  // "%", yet the cmap has no code 38 and the glyph is 0; drawing by name would have given glyph 1.
  // 'B' likewise has a text but no glyph.
  for (const auto& c : cases) {
    EXPECT_EQ(truetype->ChooseGlyph(font.GlyphNames[c.Code]), c.Glyph) << c.Code;
    EXPECT_EQ(fonts.GetUnicodeText(c.Code), c.Text) << c.Code;
  }
}

// A copy of an sfnt file with one table directory entry's offset (or one
// byte) changed.
std::string WithTableOffset(std::string font, const char* tag, std::uint32_t offset) {
  // An sfnt file stores its table count big-endian in bytes 4 and 5. The casts keep a signed char
  // of 0x80 or more from spreading its sign into the result.
  const int count = static_cast<std::uint8_t>(font[4]) << 8 | static_cast<std::uint8_t>(font[5]);
  for (int i = 0; i < count; ++i) {
    // The directory starts at byte 12 with 16 bytes per entry: tag, checksum, offset and length,
    // four bytes each. The offset is therefore 8 bytes into the entry.
    const std::size_t at = 12 + 16 * static_cast<std::size_t>(i);
    if (font.compare(at, 4, tag) != 0) continue;
    // Writes the offset with its high byte first: 0x10000 becomes 00 01 00 00.
    for (int k = 0; k < 4; ++k) font[at + 8 + k] = static_cast<char>(offset >> (24 - 8 * k));
  }
  return font;
}

// The program's format comes from its first bytes, whatever key holds it; a
// program that fails to read counts as absent, so that (with no installed
// fonts here) the font has no glyph source, and a usable program under
// another key serves instead.
TEST(FontCollection, EmbeddedProgramFormatFromItsBytes) {
  const std::string ttf = Fixture("dejavu-subset.ttf"), otf = Fixture("nimbus-subset.otf"), pfa = Fixture("seed.pfa");
  // Takes the CFF table out of the OpenType file to get the same program without its wrapper; the
  // string is a copy, so it does not depend on the parser.
  TPDFTrueTypeParser sfnt;
  sfnt.LoadFromText({reinterpret_cast<const std::uint8_t*>(otf.data()), otf.size()});
  ASSERT_TRUE(sfnt.TableData("CFF "));
  const std::string bareCFF(reinterpret_cast<const char*>(sfnt.TableData("CFF ")->data()),
                            sfnt.TableData("CFF ")->size());
  std::string badMagic = ttf;
  // The magic number lies 12 bytes into the head table, which starts at byte 252 of this fixture.
  // Flipping one bit is enough to spoil it, but the position must be adjusted if the fixture is
  // built anew.
  badMagic[252 + 12] ^= 1;  // head's magic number
  // The expected kind of rasterizer. OpenType files with CFF outlines count as PostScript, since
  // the outlines and not the wrapper decide.
  enum TKind { kNone, kTrueType, kPostScript };
  struct TCase {
    const char* Name;
    const char* Subtype;
    std::vector<std::pair<const char*, std::string>> Files;
    TKind Expected;
    const char* Glyph;  // drawn with segments when a program is expected
  } cases[] = {
      {"TrueType under FontFile3", "Type1", {{"FontFile3", ttf}}, kTrueType, "A"},
      {"bare CFF under FontFile", "Type1", {{"FontFile", bareCFF}}, kPostScript, "A"},
      {"bare CFF under FontFile2", "TrueType", {{"FontFile2", bareCFF}}, kPostScript, "A"},
      {"OpenType under FontFile2", "TrueType", {{"FontFile2", otf}}, kPostScript, "A"},
      {"Type 1 under FontFile2", "TrueType", {{"FontFile2", pfa}}, kPostScript, "A"},
      {"collection", "TrueType", {{"FontFile2", Fixture("collection.ttc")}}, kTrueType, "A"},
      {"empty FontFile3", "Type1", {{"FontFile3", ""}}, kNone, nullptr},
      {"undecodable FontFile3", "Type1", {{"FontFile3", "\x01\x00\x04\x04garbage"}}, kNone, nullptr},
      {"empty FontFile3 beside a Type 1 program", "Type1", {{"FontFile3", ""}, {"FontFile", pfa}}, kPostScript, "A"},
      {"head without its magic number", "TrueType", {{"FontFile2", badMagic}}, kNone, nullptr},
      {"glyf beyond the file", "TrueType", {{"FontFile2", WithTableOffset(ttf, "glyf", 0x10000)}}, kNone, nullptr},
  };
  for (const TCase& c : cases) {
    TObjects objects;
    TEntries descriptor;
    int number = 20;
    // Each program becomes its own object, numbered from 20, and the descriptor refers to it under
    // the key being tested.
    for (const auto& [key, data] : c.Files) {
      objects.Objects[number] = O::MakeStream({}, data);
      descriptor[key] = Ref(number++);
    }
    TPDFFontCollection fonts(&objects, nullptr);
    fonts.LoadFontPrograms = true;
    fonts.LoadFont(Dict({{"Subtype", Name(c.Subtype)},
                         {"BaseFont", Name("Embedded")},
                         {"Encoding", Name("WinAnsiEncoding")},
                         {"FontDescriptor", Dict(descriptor)}}));
    TPDFFontRasterizer* rasterizer = fonts.CurrentFont()->Rasterizer.get();
    // The kind is read from the rasterizer's dynamic type; a rasterizer of some other class would
    // show up as kNone and fail the cases that expect a program.
    const TKind kind = !rasterizer                                          ? kNone
                       : dynamic_cast<TPDFTrueTypeRasterizer2*>(rasterizer) ? kTrueType
                       : dynamic_cast<TPDFType1Decoder*>(rasterizer)        ? kPostScript
                                                                            : kNone;
    EXPECT_EQ(kind, c.Expected) << c.Name;
    // Stops before drawing when no program is expected, or when the check above has just failed
    // and there is nothing to call.
    if (!c.Glyph || !rasterizer) continue;
    TCountingCanvas canvas;
    rasterizer->DrawGlyph(0, 0, c.Glyph, {}, &canvas);
    // A glyph that is found but empty would also return normally, so the segments prove that
    // outlines were read.
    EXPECT_GT(canvas.Segments, 0) << c.Name;
  }
}

// A font with a descriptor and no /Widths: the embedded program's advances
// (hsbw of the Type 1 program, hmtx of the TrueType one, as fontTools reads
// them), or the standard metrics of a standard font; codes the program lacks
// keep /MissingWidth.
TEST(FontCollection, FontsWithoutWidthsTakeTheirProgramsAdvances) {
  const std::string pfa = Fixture("seed.pfa");
  const std::size_t clear = pfa.find("eexec") + 6;
  TObjects objects;
  objects.Objects[11] = O::MakeStream(
      {{"Length1", N(double(clear))}, {"Length2", N(double(pfa.size() - clear))}, {"Length3", N(0)}}, pfa);
  objects.Objects[13] = O::MakeStream({}, Fixture("dejavu-subset.ttf"));
  TPDFFontCollection fonts(&objects, nullptr);
  fonts.LoadFontPrograms = true;
  fonts.LoadFont(Dict({{"Subtype", Name("Type1")},
                       {"BaseFont", Name("Seed")},
                       {"FontDescriptor", Dict({{"FontFile", Ref(11)}, {"MissingWidth", N(250)}})}}));
  EXPECT_EQ(fonts.CurrentFont()->Widths[65], 600);
  EXPECT_EQ(fonts.CurrentFont()->Widths[194], 500);
  // The program has no glyph for code 66, so the descriptor's 250 applies and not a width of 0.
  EXPECT_EQ(fonts.CurrentFont()->Widths[66], 250);
  fonts.LoadFont(Dict({{"Subtype", Name("TrueType")},
                       {"BaseFont", Name("DejaVu")},
                       {"Encoding", Name("WinAnsiEncoding")},
                       {"FontDescriptor", Dict({{"FontFile2", Ref(13)}, {"Flags", N(32)}})}}));
  // Advances are scaled from the font's 2048 units to thousandths: 1401 * 1000 / 2048 is about
  // 684.1, and 1260 gives about 615.2.
  EXPECT_EQ(fonts.CurrentFont()->Widths[65], 684);    // 1401 of 2048
  EXPECT_EQ(fonts.CurrentFont()->Widths[0xE9], 615);  // eacute, 1260
  EXPECT_EQ(fonts.CurrentFont()->Widths[37], 950);
  fonts.LoadFont(Dict({{"Subtype", Name("Type1")},
                       {"BaseFont", Name("Helvetica-Bold")},
                       {"FontDescriptor", Dict({{"Flags", N(32)}})}}));
  // A descriptor without a program or /Widths does not keep the standard metrics from being used.
  EXPECT_EQ(fonts.CurrentFont()->Widths[65], 722);
  EXPECT_EQ(fonts.CurrentFont()->Widths[32], 278);
}

// ZapfDingbats without a program draws with the built-in dingbats font; a
// /Differences that names the dingbats themselves moves both their glyphs
// and their widths to the new codes.
TEST(FontCollection, DingbatNamesThroughDifferences) {
  TObjects objects;
  TPDFFontCollection fonts(&objects, nullptr);
  fonts.LoadFontPrograms = true;
  // Codes 1 and 2 have no glyph in the font's own encoding, so what is found there must come from
  // /Differences.
  fonts.LoadFont(Dict({{"Subtype", Name("Type1")},
                       {"BaseFont", Name("ZapfDingbats")},
                       {"Encoding", Dict({{"Differences", Array({N(1), Name("a109"), Name("a112")})}})}}));
  const TPDFFontCollectionData& font = *fonts.CurrentFont();
  EXPECT_EQ(font.Widths[1], 626);   // a109, at 171 in the font's own encoding
  EXPECT_EQ(font.Widths[2], 776);   // a112, at 168
  EXPECT_EQ(font.Widths[33], 974);  // a1 stays at its own code
  // The new code is an addition: a109 remains at 171 with the same width.
  EXPECT_EQ(font.Widths[171], 626);
  auto* dingbats = dynamic_cast<TPDFTrueTypeRasterizer2*>(font.Rasterizer.get());
  ASSERT_NE(dingbats, nullptr);
  EXPECT_GT(dingbats->ChooseGlyph(font.GlyphNames[1]), 0);
  // The name from /Differences and the name stored for code 171 must lead to one glyph, however
  // the encoding spells the latter.
  EXPECT_EQ(dingbats->ChooseGlyph("a109"), dingbats->ChooseGlyph(font.GlyphNames[171]));
  EXPECT_NE(dingbats->ChooseGlyph("a109"), dingbats->ChooseGlyph("a112"));
  TCountingCanvas canvas;
  EXPECT_TRUE(font.Rasterizer->DrawGlyph(0, 0, "a109", {}, &canvas));
  EXPECT_GT(canvas.Segments, 0);
  // Other TrueType fonts do not read dingbat names.
  TPDFTrueTypeRasterizer2 other;
  const std::string ttf = Fixture("dejavu-subset.ttf");
  other.LoadFontData({reinterpret_cast<const std::uint8_t*>(ttf.data()), ttf.size()});
  // Without this limit, a name such as a109 could pick an unrelated glyph in an ordinary font.
  EXPECT_EQ(other.ChooseGlyph("a109"), 0);
}

// Records the extremes of the points that end each segment.
class TBoxCanvas : public TPDFGenericCanvas {
 public:
  // The bounds start inverted, so the first point replaces all four.
  double Left = 1e9, Bottom = 1e9, Right = -1e9, Top = -1e9;
  void NewPath() override {}
  void MoveTo(double x, double y) override { Add(x, y); }
  void LineTo(double x, double y) override { Add(x, y); }
  // Control points are left out because they can lie off the curve. The box is therefore exact
  // just for outlines that have end points at their extremes.
  void CurveTo(double, double, double, double, double x, double y) override { Add(x, y); }
  void QuadCurveTo(double, double, double x, double y) override { Add(x, y); }
  void ClosePath() override {}
  void StrokePath() override {}
  void FillPath() override {}
  void FillAndStrokePath() override {}
  void DrawGraphic(const pdf::paint::TGraphic&, double, double, double, double, double, double) override {}

 private:
  void Add(double x, double y) {
    Left = std::min(Left, x), Right = std::max(Right, x), Bottom = std::min(Bottom, y), Top = std::max(Top, y);
  }
};

// ZapfDingbats without a program: every code of the font's own encoding
// names its glyph and draws it, and each glyph has the width and fills the
// box that the font's published metrics give it.
TEST(FontCollection, DingbatsDrawEveryGlyphInItsStandardBox) {
  TObjects objects;
  TPDFFontCollection fonts(&objects, nullptr);
  fonts.LoadFontPrograms = true;
  fonts.LoadFont(Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("ZapfDingbats")}}));
  const TPDFFontCollectionData& font = *fonts.CurrentFont();
  auto* dingbats = dynamic_cast<TPDFTrueTypeRasterizer2*>(font.Rasterizer.get());
  ASSERT_NE(dingbats, nullptr);
  int named = 0;
  for (std::size_t code = 0; code < 256; ++code) {
    // Codes without a glyph are skipped, so the count below shows how many the encoding really
    // fills.
    if (font.GlyphNames[code] == ".notdef") continue;
    ++named;
    EXPECT_GT(dingbats->ChooseGlyph(font.GlyphNames[code]), 0) << code;
    EXPECT_GT(font.Widths[code], 0) << code;
  }
  // This agrees with the glyph count of the built-in font, which has one more for .notdef.
  EXPECT_EQ(named, 202);
  struct TCase {
    int Code;
    const char* Name;
    double Width;
    std::array<double, 4> Box;  // llx lly urx ury
  } cases[] = {
      {33, "a1", 974, {35, 72, 939, 621}},    {43, "a12", 939, {35, 134, 904, 559}},
      {128, "a89", 390, {35, -14, 356, 705}}, {141, "a96", 334, {35, 0, 299, 692}},
      {212, "a160", 894, {35, 58, 860, 634}}, {254, "a191", 918, {34, 99, 884, 593}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(font.GlyphNames[c.Code], c.Name);
    EXPECT_EQ(font.Widths[c.Code], c.Width) << c.Name;
    TBoxCanvas canvas;
    // The empty matrix leaves the outline unscaled, so the canvas sees the same thousandths in
    // which the boxes are given.
    EXPECT_TRUE(font.Rasterizer->DrawGlyph(0, 0, c.Name, {}, &canvas));
    EXPECT_NEAR(canvas.Left, c.Box[0], 2) << c.Name;
    EXPECT_NEAR(canvas.Bottom, c.Box[1], 2) << c.Name;
    EXPECT_NEAR(canvas.Right, c.Box[2], 2) << c.Name;
    EXPECT_NEAR(canvas.Top, c.Box[3], 2) << c.Name;
  }
  EXPECT_EQ(fonts.GetUnicodeText(33), u"\u2701");
}

TEST(FontCollection, Type3ProceduresAndFontMatrix) {
  TObjects objects;
  // The triangle makes one move and two lines, and h closes it without a segment. The rectangle
  // that follows adds no path, but its f still reaches the canvas, hence two fills.
  objects.Objects[21] = O::MakeStream({}, "100 0 d0 0 0 m 100 0 l 100 100 l h f 0 0 10 10 re f");
  TPDFFontCollection fonts(&objects, nullptr);
  fonts.LoadFontPrograms = true;
  fonts.LoadFont(Dict({{"Subtype", Name("Type3")},
                       {"FontMatrix", Array({N(0.001), N(0), N(0), N(0.001), N(0), N(0)})},
                       {"CharProcs", Dict({{"tri", Ref(21)}, {"direct", O::MakeStream({}, "0 0 m")}})},
                       {"Encoding", Dict({{"Differences", Array({N(65), Name("tri")})}})}}));
  auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(fonts.CurrentFont()->Rasterizer.get());
  ASSERT_NE(type3, nullptr);
  EXPECT_EQ(type3->FontMatrix().a, 0.001);
  EXPECT_EQ(fonts.CurrentFont()->GlyphNames[65], "tri");
  // Procedure names are matched by exact case, so "Tri" does not find "tri".
  EXPECT_EQ(type3->GetCharProc("Tri"), "");
  // A stream placed directly in /CharProcs is not accepted; PDF requires streams to be indirect
  // objects.
  EXPECT_EQ(type3->GetCharProc("direct"), "");
  TCountingCanvas canvas;
  EXPECT_TRUE(type3->DrawGlyph(0, 0, "tri", {}, &canvas));
  EXPECT_EQ(canvas.Moves, 1);
  EXPECT_EQ(canvas.Segments, 2);  // "re" is not drawn
  EXPECT_EQ(canvas.Fills, 2);
  // The result tells the caller that no procedure has this name, as distinct from a procedure that
  // draws nothing.
  EXPECT_FALSE(type3->DrawGlyph(0, 0, "none", {}, &canvas));
}

// A glyph procedure's inline images go to the canvas through the glyph's
// matrix, each decoded on the first draw; a second image in one procedure
// neither hides the first nor sends the reading back to it.
TEST(FontCollection, Type3InlineImagesDrawThroughTheGlyphMatrix) {
  // Records where each image lands and its encoded bytes, which makes it possible to compare the
  // pictures of separate draws.
  class TImageCanvas : public TCountingCanvas {
   public:
    std::vector<std::vector<double>> Corners;
    std::vector<std::vector<std::uint8_t>> Pictures;
    void DrawGraphic(const pdf::paint::TGraphic& graphic, double x1, double y1, double x2, double y2, double x3,
                     double y3) override {
      Corners.push_back({x1, y1, x2, y2, x3, y3});
      Pictures.push_back(graphic.SaveToBytes());
    }
  };
  TObjects objects;
  // The first image is 2 by 1 pixels with samples 10 and F0, the second a single pixel of 80. They
  // differ so that a mix-up between them can be seen.
  objects.Objects[21] =
      O::MakeStream({}, std::string("10 0 0 0 10 10 d1 q 8 0 0 4 1 2 cm BI /W 2 /H 1 /BPC 8 /CS /G ID "
                                    "\x10\xF0 EI Q q 2 0 0 2 20 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID "
                                    "\x80 EI Q 0 0 m 5 0 l 5 5 l h f"));
  TPDFFontCollection fonts(&objects, nullptr);
  fonts.LoadFontPrograms = true;
  fonts.LoadFont(Dict({{"Subtype", Name("Type3")},
                       {"FontMatrix", Array({N(0.1), N(0), N(0), N(0.1), N(0), N(0)})},
                       {"CharProcs", Dict({{"img", Ref(21)}})}}));
  auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(fonts.CurrentFont()->Rasterizer.get());
  ASSERT_NE(type3, nullptr);
  TImageCanvas canvas;
  // The matrix flips y and adds 50. The first image spans (1, 2) to (9, 6) in the glyph, so its
  // top left corner (1, 6) arrives at (1, 44). Corners come as top left, top right, bottom left.
  // The second cm builds on the first: x scale 2 * 8 = 16, x offset 20 * 8 + 1 = 161. The second
  // draw adds 100 to x.
  for (double x : {0.0, 100.0}) EXPECT_TRUE(type3->DrawGlyph(x, 0, "img", {1, 0, 0, -1, 0, 50}, &canvas));
  // The unit squares through cm and the flipping text matrix; this small
  // interpreter knows no q and Q, so the second cm adds to the first.
  EXPECT_EQ(canvas.Corners, (std::vector<std::vector<double>>{{1, 44, 9, 44, 1, 48},
                                                              {161, 40, 177, 40, 161, 48},
                                                              {101, 44, 109, 44, 101, 48},
                                                              {261, 40, 277, 40, 261, 48}}));
  ASSERT_EQ(canvas.Pictures.size(), 4u);
  EXPECT_FALSE(canvas.Pictures[0].empty());
  EXPECT_NE(canvas.Pictures[0], canvas.Pictures[1]);
  // Pictures come in drawing order, two per glyph, so 0 and 2 are the first image of each draw and
  // must match although it was decoded on the first one.
  EXPECT_EQ(canvas.Pictures[0], canvas.Pictures[2]);
  EXPECT_EQ(canvas.Pictures[1], canvas.Pictures[3]);
  EXPECT_EQ(canvas.Fills, 2);  // the path after the images still draws
}

// An inline image in a glyph procedure is stepped over by its own keys, also
// when its samples hold "EI" and operators.
TEST(FontCollection, Type3SkipsInlineImageData) {
  TObjects objects;
  // The image needs 3 * 2 = 6 bytes, which are exactly "EI f f". Searching for the first EI would
  // end the image at once and run the two f operators, giving three fills instead of one.
  objects.Objects[22] = O::MakeStream({}, "0 0 d0 BI /W 3 /H 2 /CS /G /BPC 8 ID EI f f EI 0 0 m 1 0 l f");
  TPDFFontCollection fonts(&objects, nullptr);
  fonts.LoadFontPrograms = true;
  fonts.LoadFont(Dict({{"Subtype", Name("Type3")},
                       {"CharProcs", Dict({{"img", Ref(22)}})},
                       {"Encoding", Dict({{"Differences", Array({N(65), Name("img")})}})}}));
  auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(fonts.CurrentFont()->Rasterizer.get());
  ASSERT_NE(type3, nullptr);
  TCountingCanvas canvas;
  EXPECT_TRUE(type3->DrawGlyph(0, 0, "img", {}, &canvas));
  EXPECT_EQ(canvas.Segments, 1);
  EXPECT_EQ(canvas.Fills, 1);
}

// The invoice fonts: non-embedded STSong-Light with UniGB-UCS2-H and SimSun
// with GBK-EUC-H draw with an installed Chinese font, character by character.
TEST(FontCollection, ChineseInvoiceFontsUseAnInstalledFont) {
  TObjects objects;
  objects.Objects[41] = Dict({{"Subtype", Name("Type0")},
                              {"BaseFont", Name("STSong-Light-UniGB-UCS2-H")},
                              {"Encoding", Name("UniGB-UCS2-H")},
                              {"DescendantFonts", Array({Ref(42)})}});
  objects.Objects[42] =
      Dict({{"Subtype", Name("CIDFontType0")},
            {"BaseFont", Name("STSong-Light")},
            {"CIDSystemInfo",
             Dict({{"Registry", O::MakeString("Adobe")}, {"Ordering", O::MakeString("GB1")}, {"Supplement", N(2)}})},
            {"FontDescriptor", Dict({{"Flags", N(6)}})}});
  objects.Objects[43] =
      Dict({{"Subtype", Name("Type0")}, {"Encoding", Name("GBK-EUC-H")}, {"DescendantFonts", Array({Ref(44)})}});
  objects.Objects[44] =
      Dict({{"Subtype", Name("CIDFontType2")},
            {"BaseFont", Name("SimSun")},
            {"CIDSystemInfo",
             Dict({{"Registry", O::MakeString("Adobe")}, {"Ordering", O::MakeString("GB1")}, {"Supplement", N(2)}})}});
  TFileFonts installed;
  // The second entry is SimSun under the name a Chinese system gives it; the first serves as the
  // fallback for families that are not installed.
  installed.FamiliesBySet[134] = {"AR PL SungtiL GB", "\xCB\xCE\xCC\xE5"};
  TPDFFontCollection fonts(&objects, &installed);
  fonts.LoadFontPrograms = true;

  fonts.SelectFontResource(43);
  const TPDFFontCollectionData& simsun = *fonts.CurrentFont();
  auto* rasterizer = dynamic_cast<TPDFSimpleTrueTypeRasterizer*>(simsun.Rasterizer.get());
  ASSERT_NE(rasterizer, nullptr);
  // The name is passed on in the spelling of the installed list, since that is the one the system
  // will recognise.
  EXPECT_EQ(rasterizer->Font().Family, "\xCB\xCE\xCC\xE5");
  EXPECT_EQ(rasterizer->Font().CharSet, 134);
  TPDFCodeList codes;
  // The literal is split because a hex escape takes as many digits as follow, and "A" would be
  // read as part of \xD0.
  fonts.TextToCodes(
      "\xD6\xD0"
      "A",
      codes);
  // GBK-EUC-H mixes lengths: D6 D0 is one two-byte code and 41 a single byte, so each code has to
  // carry its length to be mapped.
  ASSERT_EQ(codes, (TPDFCodeList{{0xD6D0, 2}, {0x41, 1}}));
  // A character takes two steps: the encoding CMap turns the code and its length into a CID, and
  // the font's CodeMap turns the CID into Unicode, which an installed font needs.
  const std::int64_t cid = fonts.MapCode(simsun.EncodingCMapIndex, codes[0].Value, codes[0].Length);
  ASSERT_NE(simsun.CodeMap, nullptr);
  EXPECT_EQ(LookupWordPair(*simsun.CodeMap, static_cast<std::uint32_t>(cid)), 0x4E2D);

  fonts.SelectFontResource(41);
  const TPDFFontCollectionData& song = *fonts.CurrentFont();
  rasterizer = dynamic_cast<TPDFSimpleTrueTypeRasterizer*>(song.Rasterizer.get());
  ASSERT_NE(rasterizer, nullptr);
  EXPECT_EQ(rasterizer->Font().Family, "AR PL SungtiL GB");  // no MS Mincho for GB: the set's first family
  TCountingCanvas canvas;
  // With this rasterizer the number after "GID:" is the character to request, here 20013 or
  // 0x4E2D; a plain glyph name draws nothing.
  EXPECT_TRUE(rasterizer->DrawGlyph(0, 0, "GID:20013", {}, &canvas));
  EXPECT_FALSE(rasterizer->DrawGlyph(0, 0, "A", {}, &canvas));
  ASSERT_FALSE(installed.OutlineRequests.empty());
  EXPECT_EQ(installed.OutlineRequests.back().second, 20013u);
  EXPECT_EQ(fonts.GetUnicodeText(0x4E2D), u"中");  // no ToUnicode: the code of a CID font with a collection
}

// Glyph choice for fonts that stand in or map their CIDs: a non-embedded
// Identity CIDFontType2 draws the characters of its /ToUnicode; a
// CIDFontType0 with a bare CFF program applies /CIDToGIDMap (a CID-keyed
// one does not); a symbolic installed font named through /Differences finds
// "degree" by its post name, not by the (3,1) subtable, which fontTools
// reads as mapping U+00B0 to the letter A.
TEST(FontCollection, GlyphChoiceOfStandInsAndMappedCids) {
  TObjects objects;
  // Two codes are mapped, 0x0101 to S and 0x0102 to the hyphen, values far enough from the codes
  // that drawing by the raw code would be noticed.
  objects.Objects[61] = O::MakeStream({},
                                      "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                      "2 beginbfchar <0101> <0053> <0102> <002D> endbfchar");
  objects.Objects[60] = Dict(
      {{"Subtype", Name("CIDFontType2")},
       {"BaseFont", Name("SimHei")},
       {"CIDSystemInfo",
        Dict({{"Registry", O::MakeString("Adobe")}, {"Ordering", O::MakeString("Identity")}, {"Supplement", N(0)}})},
       {"FontDescriptor", Dict({{"Flags", N(32)}})}});
  objects.Objects[62] = O::MakeStream({}, Fixture("nimbus-subset.otf"));
  // The map holds one big-endian pair of bytes per CID, so CID 0 goes to glyph 0 and CID 1 to
  // glyph 2. The length is explicit because of the zero bytes.
  objects.Objects[63] = O::MakeStream({}, std::string("\x00\x00\x00\x02", 4));
  objects.Objects[64] = O::MakeStream({}, Fixture("cid-keyed.cff"));
  TFileFonts installed;
  // SimHei is not listed and has no file, so its text goes through GlyphOutline, whereas Symbol
  // can be read from its file.
  installed.FamiliesBySet[1] = {"Symbol"};
  installed.Files["Symbol"] = test_support::TestData("pdf_fonts/symbol-names.ttf").string();
  TPDFFontCollection fonts(&objects, &installed);
  fonts.LoadFontPrograms = true;

  fonts.LoadFont(Dict({{"Subtype", Name("Type0")},
                       {"Encoding", Name("Identity-H")},
                       {"ToUnicode", Ref(61)},
                       {"DescendantFonts", Array({Ref(60)})}}));
  pdf::render::TTextPlacement placement;
  TCountingCanvas canvas;
  // The hex string splits into 0101, 0101 and 0102, which /ToUnicode turns into two S and a
  // hyphen.
  const std::string_view shown[] = {"<010101010102>"};
  pdf::render::LayOutText(fonts, placement, shown, &canvas, nullptr);
  std::u32string drawn;
  for (const auto& request : installed.OutlineRequests) drawn += static_cast<char32_t>(request.second);
  EXPECT_EQ(drawn, U"SS-");

  // The two programs run through the same dictionary, so the difference in CodeMap can come just
  // from the kind of CFF data.
  for (int program : {62, 64}) {
    fonts.LoadFont(
        Dict({{"Subtype", Name("Type0")},
              {"Encoding", Name("Identity-H")},
              {"DescendantFonts", Array({Dict({{"Subtype", Name("CIDFontType0")},
                                               {"CIDToGIDMap", Ref(63)},
                                               {"CIDSystemInfo", Dict({{"Registry", O::MakeString("Adobe")}})},
                                               {"FontDescriptor", Dict({{"FontFile3", Ref(program)}})}})})}}));
    const TPDFFontCollectionData& font = *fonts.CurrentFont();
    ASSERT_NE(font.Rasterizer, nullptr) << program;
    if (program == 62) {
      ASSERT_NE(font.CodeMap, nullptr);
      EXPECT_EQ(LookupWordPair(*font.CodeMap, 1), 2);
    } else {
      // In a CID-keyed program the CIDs choose the glyphs themselves, and applying the map as well
      // would shift them.
      EXPECT_EQ(font.CodeMap, nullptr);
    }
  }

  fonts.LoadFont(Dict({{"Subtype", Name("TrueType")},
                       {"BaseFont", Name("Symbol")},
                       {"Encoding", Dict({{"Differences", Array({N(65), Name("degree")})}})},
                       {"FontDescriptor", Dict({{"Flags", N(4)}})}}));
  // The cast succeeds because the installed family has a file that is read as TrueType; without
  // one the font would be drawn by outline requests.
  auto* symbol = dynamic_cast<TPDFTrueTypeRasterizer2*>(fonts.CurrentFont()->Rasterizer.get());
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(fonts.CurrentFont()->GlyphNames[65], "degree");
  EXPECT_EQ(symbol->ChooseGlyph("degree"), 1);
  // The letter still resolves to its own glyph, so "degree" and A remain distinct.
  EXPECT_EQ(symbol->ChooseGlyph("A"), 2);
}

// The right edge of what is drawn.
class TExtentCanvas : public TCountingCanvas {
 public:
  double Right = 0;
  void MoveTo(double x, double) override { Right = std::max(Right, x); }
  void LineTo(double x, double) override { Right = std::max(Right, x); }
  void QuadCurveTo(double, double, double x, double) override { Right = std::max(Right, x); }
};

// An installed font standing in for a font whose widths are narrower than
// its own glyphs draws them condensed to those widths; where the widths are
// wider, the glyph keeps its shape. DejaVu's A is 684 wide (fontTools).
TEST(FontCollection, StandInGlyphsCondenseToNarrowerWidths) {
  TObjects objects;
  TFileFonts installed;
  installed.FamiliesBySet[1] = {"DejaVu Sans"};
  installed.Files["DejaVu Sans"] = test_support::TestData("pdf_fonts/dejavu-subset.ttf").string();
  TPDFFontCollection fonts(&objects, &installed);
  fonts.LoadFontPrograms = true;
  double rights[2] = {};
  for (int i = 0; i < 2; ++i) {
    // The first pass gives the A a width of 342, half of the installed glyph's 684, and the second
    // 1368, twice as much.
    fonts.LoadFont(Dict({{"Subtype", Name("TrueType")},
                         {"BaseFont", Name("DejaVu Sans")},
                         {"FirstChar", N(65)},
                         {"LastChar", N(65)},
                         {"Widths", Array({N(i == 0 ? 342 : 1368)})}}));
    ASSERT_EQ(fonts.CurrentFont()->SubstituteAdvances[65], 684);
    pdf::render::TTextPlacement placement;
    // At size 1000 one canvas unit is a thousandth of the em, so the edges can be compared with
    // widths directly.
    placement.FontSize = 1000;
    TExtentCanvas canvas;
    const std::string_view shown[] = {"(A)"};
    pdf::render::LayOutText(fonts, placement, shown, &canvas, nullptr);
    rights[i] = canvas.Right;
  }
  EXPECT_GT(rights[1], 600);
  // 342 / 684 halves the first glyph, while the second keeps its full shape because widening is
  // not done; scaling in both directions would make the ratio four.
  EXPECT_NEAR(rights[0], rights[1] / 2, 1);
}

TEST(FontCollection, ToUnicodeOfACompositeFontAndCidToGidMap) {
  TObjects objects;
  objects.Objects[51] = O::MakeStream({},
                                      "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                      "1 beginbfchar <0003> <4E2D> endbfchar");
  // Three byte pairs map CID 0 to glyph 0, CID 1 to 7 and CID 2 to 9.
  objects.Objects[52] = O::MakeStream({}, std::string("\x00\x00\x00\x07\x00\x09", 6));
  objects.Objects[50] = Dict({{"Subtype", Name("CIDFontType2")},
                              {"CIDToGIDMap", Ref(52)},
                              {"CIDSystemInfo", Dict({{"Registry", O::MakeString("Adobe")}})}});
  TPDFFontCollection fonts(&objects, nullptr);
  // LoadFontPrograms is off here: /ToUnicode and /CIDToGIDMap are read all the same, as they
  // describe codes and not outlines.
  fonts.LoadFont(Dict({{"Subtype", Name("Type0")},
                       {"Encoding", Name("Identity-H")},
                       {"ToUnicode", Ref(51)},
                       {"DescendantFonts", Array({Ref(50)})}}));
  const TPDFFontCollectionData& font = *fonts.CurrentFont();
  EXPECT_EQ(fonts.GetUnicodeText(3), u"中");
  // Code 4 is missing from the CMap and gives an empty text; the code itself is not passed off as
  // a character.
  EXPECT_EQ(fonts.GetUnicodeText(4), u"");
  ASSERT_NE(font.CodeMap, nullptr);
  EXPECT_EQ(LookupWordPair(*font.CodeMap, 2), 9);
  EXPECT_EQ(font.EncodingCMapName, "Identity-H");
}

}  // namespace
}  // namespace pdf::fonts
