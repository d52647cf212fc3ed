/*
 * Runs PDF text operands through LayOutText and checks where glyphs land and which text matrix
 * comes back. Each test loads a font from hand-built PDF objects, sets a TTextPlacement and passes
 * the operands as raw strings. Positions are caught by one of three recorders: a canvas for
 * outlines, a callback for Type 3 glyphs, or a rasterizer put in place of the font's own. The
 * returned matrix shows the total advance, in e for horizontal text and in f for vertical text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pdf/render/text_layout.h"
#include "tests/support/test_data.h"

namespace pdf::render {
namespace {

using fonts::TFontObject;
using fonts::TFontObjectPtr;
using O = TFontObject;

// Keeps only the start of each contour. The seed's glyph A gives one such point, so the number of
// points equals the number of glyphs drawn.
class TMoves : public paint::TPDFGenericCanvas {
 public:
  std::vector<paint::TPDFPoint> Points;
  void NewPath() override {}
  void MoveTo(double x, double y) override { Points.push_back({x, y}); }
  void LineTo(double, double) override {}
  void CurveTo(double, double, double, double, double, double) override {}
  void QuadCurveTo(double, double, double, double) override {}
  void ClosePath() override {}
  void StrokePath() override {}
  void FillPath() override {}
  void FillAndStrokePath() override {}
  void DrawGraphic(const paint::TGraphic&, double, double, double, double, double, double) override {}
};

// Resolves references from a map that the test fills. An object must be stored before the LoadFont
// call that refers to it, since an unknown number gives null.
class TNoObjects : public fonts::TFontObjectResolver {
 public:
  std::map<int, TFontObjectPtr> Objects;
  TFontObjectPtr Resolve(int n) override { return Objects.contains(n) ? Objects[n] : nullptr; }
};

// The seed Type 1 program: glyph A starts its outline at (60, 20) and is
// 600 wide by /Widths.
class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto bytes = test_support::ReadTestData("pdf_fonts/seed.pfa");
    const std::string pfa(bytes.begin(), bytes.end());
    // Skips the five letters of eexec and the one character after them, so that Length1 ends
    // exactly where the encrypted part begins.
    const std::size_t clear = pfa.find("eexec") + 6;
    objects.Objects[1] = O::MakeStream(
        {{"Length1", O::MakeNumber(double(clear))}, {"Length2", O::MakeNumber(double(pfa.size() - clear))}}, pfa);
    fonts.LoadFontPrograms = true;
    // Differences names code 66 "A" as well, so (AB) draws the same outline twice, and any
    // difference between the two points comes from the layout alone.
    fonts.LoadFont(O::MakeDictionary(
        {{"Subtype", O::MakeName("Type1")},
         {"FirstChar", O::MakeNumber(65)},
         {"LastChar", O::MakeNumber(66)},
         {"Widths", O::MakeArray({O::MakeNumber(600), O::MakeNumber(600)})},
         {"Encoding", O::MakeDictionary({{"Differences", O::MakeArray({O::MakeNumber(66), O::MakeName("A")})}})},
         {"FontDescriptor", O::MakeDictionary({{"FontFile", O::MakeReference(1)}})}}));
    placement.FontSize = 10;
  }
  // Points is cleared first, so indexes start at 0 for each call. The advanced matrix is only
  // returned, not stored in placement, so a second call starts from the same origin as the first.
  paint::TPDFMatrix Show(std::vector<std::string_view> items) {
    canvas.Points.clear();
    return LayOutText(fonts, placement, items, &canvas, nullptr);
  }
  // Declared before fonts, which resolves references through this pointer: members are destroyed
  // in reverse order, so the resolver outlives the collection.
  TNoObjects objects;
  fonts::TPDFFontCollection fonts{&objects, nullptr};
  TTextPlacement placement;
  TMoves canvas;
};

TEST_F(TextLayout, PlacesGlyphsAndAdvancesTheTextMatrix) {
  const paint::TPDFMatrix after = Show({"(AB)"});
  ASSERT_EQ(canvas.Points.size(), 2u);
  // Outline units are thousandths of the font size: 60 / 1000 × 10 = 0.6. The second glyph starts
  // after an advance of 600 / 1000 × 10 = 6, hence 6.6, and two advances make 12.
  EXPECT_DOUBLE_EQ(canvas.Points[0].x, 0.6);
  EXPECT_DOUBLE_EQ(canvas.Points[0].y, 0.2);
  EXPECT_DOUBLE_EQ(canvas.Points[1].x, 6.6);
  EXPECT_DOUBLE_EQ(after.e, 12);
}

TEST_F(TextLayout, HorizontalScalingAppliesOnce) {
  // A percentage that acts on x only: the advance of 12 becomes 6 and 6.6 becomes 3.3, while y
  // stays 0.2. Applied twice, it would give 3 and 1.65.
  placement.HorizontalScaling = 50;
  const paint::TPDFMatrix after = Show({"(AB)"});
  EXPECT_DOUBLE_EQ(after.e, 6);
  EXPECT_DOUBLE_EQ(canvas.Points[1].x, 3.3);
  EXPECT_DOUBLE_EQ(canvas.Points[1].y, 0.2);
}

TEST_F(TextLayout, AdjustmentsSpacingRiseAndMirroring) {
  // A bare number between strings is subtracted in thousandths of the font size, so 1000 moves the
  // pen back by 10 and the second glyph starts at -3.4.
  Show({"(A)", "1000", "(B)"});
  EXPECT_DOUBLE_EQ(canvas.Points[1].x, 0.6 + 6 - 10);  // one em further left
  placement.CharSpacing = 1;
  placement.WordSpacing = 5;
  placement.Rise = 2;
  const paint::TPDFMatrix after = Show({"(A A)"});
  // Character spacing follows each of the three codes, the space included, and word spacing is
  // added once: 12 + 3 + 5 = 20.
  EXPECT_DOUBLE_EQ(after.e, 2 * 6 + 3 * 1 + 5);  // the space (code 32) has no width of its own here
  EXPECT_DOUBLE_EQ(canvas.Points[0].y, 2.2);
  // A negative size turns the glyphs, and they advance the way they face,
  // while spacing and rise stay in text space, as pdftoppm and mutool draw it.
  placement = {};
  placement.FontSize = -10;
  placement.CharSpacing = 1;
  placement.Rise = 2;
  const paint::TPDFMatrix mirrored = Show({"(AB)"});
  ASSERT_EQ(canvas.Points.size(), 2u);
  EXPECT_DOUBLE_EQ(canvas.Points[0].x, -0.6);
  EXPECT_DOUBLE_EQ(canvas.Points[0].y, 2 - 0.2);
  // The advance of 6 turns negative with the size but the spacing of 1 does not, so the pen is at
  // -5 when the mirrored outline adds its -0.6.
  EXPECT_DOUBLE_EQ(canvas.Points[1].x, -6 + 1 - 0.6);
  EXPECT_DOUBLE_EQ(mirrored.e, 2 * (-6 + 1));
}

TEST_F(TextLayout, NothingWithoutAFontOrSize) {
  // With size 0 nothing is drawn and the text matrix comes back as it was given, so e keeps its 5.
  placement.FontSize = 0;
  placement.TextMatrix = {1, 0, 0, 1, 5, 5};
  EXPECT_DOUBLE_EQ(Show({"(A)"}).e, 5);
  EXPECT_TRUE(canvas.Points.empty());
  // Holds no font at all, so there is none to show text with. The size is set back to 10 so that
  // the missing font is the only cause left.
  fonts::TPDFFontCollection empty(&objects, nullptr);
  placement.FontSize = 10;
  EXPECT_DOUBLE_EQ(LayOutText(empty, placement, std::vector<std::string_view>{"(A)"}, &canvas, nullptr).e, 5);
}

TEST(TextLayoutFonts, Type3AdvancesGoThroughTheFontMatrix) {
  TNoObjects objects;
  fonts::TPDFFontCollection fonts(&objects, nullptr);
  fonts.LoadFontPrograms = true;
  objects.Objects[3] = O::MakeStream({}, "0 0 m 1 0 l f");
  fonts.LoadFont(O::MakeDictionary(
      {{"Subtype", O::MakeName("Type3")},
       {"FontMatrix", O::MakeArray({O::MakeNumber(0.01), O::MakeNumber(0), O::MakeNumber(0), O::MakeNumber(0.01),
                                    O::MakeNumber(0), O::MakeNumber(0)})},
       {"CharProcs", O::MakeDictionary({{"g", O::MakeReference(3)}})},
       {"FirstChar", O::MakeNumber(65)},
       {"LastChar", O::MakeNumber(65)},
       {"Widths", O::MakeArray({O::MakeNumber(50)})},
       {"Encoding", O::MakeDictionary({{"Differences", O::MakeArray({O::MakeNumber(65), O::MakeName("g")})}})}}));
  TTextPlacement placement;
  placement.FontSize = 10;
  std::vector<paint::TPDFMatrix> glyphs;
  // No canvas is needed here: Type 3 glyphs go to the callback, with the glyph's name and its full
  // matrix.
  const auto after = LayOutText(fonts, placement, std::vector<std::string_view>{"(AA)", "-500", "(A)"}, nullptr,
                                [&](const std::string& name, const paint::TPDFMatrix& m) {
                                  EXPECT_EQ(name, "g");
                                  glyphs.push_back(m);
                                });
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_DOUBLE_EQ(glyphs[0].a, 0.1);  // glyph space through the font matrix and the size
  EXPECT_DOUBLE_EQ(glyphs[1].e, 5);    // 50 glyph units at 0.01 × 10
  // Two advances of 5 and the adjustment: 500 / 1000 × 10 = 5. The adjustment skips the font
  // matrix, which would have made it 50.
  EXPECT_DOUBLE_EQ(glyphs[2].e, 15);   // plus half an em of adjustment
  EXPECT_DOUBLE_EQ(after.e, 20);
}

TEST(TextLayoutFonts, VerticalTextStacksDownAndCarriesOn) {
  TNoObjects objects;
  fonts::TPDFFontCollection fonts(&objects, nullptr);
  objects.Objects[2] =
      O::MakeDictionary({{"Subtype", O::MakeName("CIDFontType0")},
                         {"CIDSystemInfo", O::MakeDictionary({{"Registry", O::MakeString("Adobe")}})}});
  fonts.LoadFont(O::MakeDictionary({{"Subtype", O::MakeName("Type0")},
                                    {"Encoding", O::MakeName("Identity-V")},
                                    {"DescendantFonts", O::MakeArray({O::MakeReference(2)})}}));
  TTextPlacement placement;
  placement.FontSize = 10;
  // Identity encodings read two bytes per code, so these eight hex digits are codes 1 and 2. Each
  // steps down by 1000 / 1000 × 10 = 10.
  const auto after = LayOutText(fonts, placement, std::vector<std::string_view>{"<00010002>"}, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(after.e, 0);
  EXPECT_DOUBLE_EQ(after.f, -20);  // two glyphs of the default -1000
}

// Where each glyph of a font is drawn, in glyph units.
class TPlaces : public fonts::TPDFFontRasterizer {
 public:
  // Not owned. Two fonts' recorders share one vector, so a test clears it between runs.
  std::vector<std::pair<double, double>>* Places;
  std::vector<std::string> Glyphs;
  explicit TPlaces(std::vector<std::pair<double, double>>* places) : Places(places) {}
  bool DrawGlyph(double x, double y, const std::string& glyph, const paint::TPDFMatrix&,
                 paint::TPDFGenericCanvas*) override {
    Places->emplace_back(x, y);
    Glyphs.push_back(glyph);
    return true;
  }
  // A scale of 1 leaves the recorded offsets in thousandths of the font size, the unit in which
  // the tests state them.
  double GetFontScale() const override { return 1; }
};

// Character spacing moves vertical text along its advance (a positive Tc
// shortens the downward step, as the text-space formula has it) and leaves
// the centring on the glyph's own width; word spacing applies to the
// one-byte code 32 only, never to the two-byte code 0x0020.
TEST(TextLayoutFonts, SpacingOfVerticalAndTwoByteText) {
  TNoObjects objects;
  fonts::TPDFFontCollection fonts(&objects, nullptr);
  objects.Objects[2] =
      O::MakeDictionary({{"Subtype", O::MakeName("CIDFontType0")},
                         {"CIDSystemInfo", O::MakeDictionary({{"Registry", O::MakeString("Adobe")}})},
                         {"W", O::MakeArray({O::MakeNumber(1), O::MakeNumber(40), O::MakeNumber(600)})}});
  std::vector<std::pair<double, double>> places;
  for (const char* encoding : {"Identity-V", "Identity-H"}) {
    fonts.LoadFont(O::MakeDictionary({{"Subtype", O::MakeName("Type0")},
                                      {"Encoding", O::MakeName(encoding)},
                                      {"DescendantFonts", O::MakeArray({O::MakeReference(2)})}}));
    // LoadFont leaves the new font current, so each recorder goes into the font loaded just above.
    fonts.CurrentFont()->Rasterizer = std::make_unique<TPlaces>(&places);
  }
  TTextPlacement placement;
  placement.FontSize = 10;
  placement.CharSpacing = 1;
  placement.WordSpacing = 5;
  // Fonts are kept in loading order: 0 is Identity-V, 1 is Identity-H.
  fonts.SelectRecord(fonts.Fonts()[0].get());
  auto after = LayOutText(fonts, placement, std::vector<std::string_view>{"<00010020>"}, nullptr, nullptr);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_DOUBLE_EQ(places[0].first, -300);    // half of 600, Tc left out
  EXPECT_DOUBLE_EQ(places[1].second, -1780);  // -880, then -1000 + 100 for Tc
  // Each step is -10 + 1 = -9. Had the two-byte code 0x0020 taken word spacing, the total would be
  // -13.
  EXPECT_DOUBLE_EQ(after.f, -18);
  places.clear();
  fonts.SelectRecord(fonts.Fonts()[1].get());
  after = LayOutText(fonts, placement, std::vector<std::string_view>{"<00200001>"}, nullptr, nullptr);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_DOUBLE_EQ(places[1].first, 700);  // 600 + 100 for Tc, no Tw
  // Two steps of 6 + 1. CID 32 has the width 600 too, as the W array covers CIDs 1 to 40.
  EXPECT_DOUBLE_EQ(after.e, 14);
}

// A code that the font's encoding CMap does not map shows CID 0.
TEST(TextLayoutFonts, UnmappedCodesShowTheMissingGlyph) {
  TNoObjects objects;
  // The codespace admits all two-byte codes but only 0001 has a CID, so 0002 is a valid code
  // without a mapping.
  objects.Objects[3] = O::MakeStream({{"CMapName", O::MakeName("Sparse")}},
                                     "/CMapType 1 def begincmap 1 begincodespacerange <0000> <FFFF> "
                                     "endcodespacerange 1 begincidchar <0001> 5 endcidchar endcmap");
  objects.Objects[2] =
      O::MakeDictionary({{"Subtype", O::MakeName("CIDFontType0")},
                         {"CIDSystemInfo", O::MakeDictionary({{"Registry", O::MakeString("Adobe")}})}});
  fonts::TPDFFontCollection fonts(&objects, nullptr);
  fonts.LoadFont(O::MakeDictionary({{"Subtype", O::MakeName("Type0")},
                                    {"Encoding", O::MakeReference(3)},
                                    {"DescendantFonts", O::MakeArray({O::MakeReference(2)})}}));
  std::vector<std::pair<double, double>> places;
  auto recorder = std::make_unique<TPlaces>(&places);
  // Taken before the move, which empties the unique_ptr. The font owns the recorder from then on,
  // so this pointer is good only while the font keeps it.
  TPlaces* glyphs = recorder.get();
  fonts.CurrentFont()->Rasterizer = std::move(recorder);
  TTextPlacement placement;
  LayOutText(fonts, placement, std::vector<std::string_view>{"<00010002>"}, nullptr, nullptr);
  // The unmapped code is still drawn, as CID 0, rather than skipped, so two codes give two glyphs.
  EXPECT_EQ(glyphs->Glyphs, (std::vector<std::string>{"GID:5", "GID:0"}));
}

}  // namespace
}  // namespace pdf::render
