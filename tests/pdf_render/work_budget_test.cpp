// Hostile pages against the page's work budget: each file (made by
// tests/data/pdf_render/hostile/make_hostile.py) paints a red square first;
// the test says whether the page ends with the budget's error, keeping what
// it drew, or draws in full.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/paint/memory_stream.h"
#include "pdf/reader/document.h"
#include "pdf/render/render_error.h"
#include "pdf/render/renderer.h"
#include "pdf/render/standard_extensions.h"
#include "pdf/render/text_layout.h"
#include "pdf/render/toolkit.h"
#include "tests/pdf_render/pdf_maker.h"
#include "tests/support/test_data.h"

namespace pdf::render {
namespace {

constexpr const char* kBudgetError = "Rendering exception: the page needs more work than it may take";

std::string Hostile(const char* name) {
  const std::vector<std::uint8_t> bytes = test_support::ReadTestData(std::string("pdf_render/hostile/") + name);
  return {bytes.begin(), bytes.end()};
}

struct TOutcome {
  std::string Error;
  bool BudgetSpent = false;
  std::uint64_t Used = 0;
  paint::TColor RedSquare = 0, BlueSquare = 0;
  paint::TColor GlyphBox = 0;  // where a Type 3 glyph shown at (60, 60) paints
};

// At 72 dpi one pixel is one unit; rows run from the top.
TOutcome RenderWithEverything(const std::string& file) {
  reader::TPDFDocument document;
  EXPECT_EQ(document.LoadDocument(file, u""), reader::TPDFDocument::kLoaded);
  TPDFRenderer renderer;
  renderer.Resolution = 72;
  renderer.Page = document.PageTree().FindPage(1);
  renderer.UseExtensions(StandardExtensions());
  renderer.RenderPage();
  TOutcome out;
  out.Error = renderer.ErrorText();
  out.BudgetSpent = renderer.Budget().Spent();
  out.Used = renderer.Budget().Used();
  out.RedSquare = renderer.Bitmap().Pixel(25, 100 - 25);
  out.BlueSquare = renderer.Bitmap().Pixel(75, 100 - 75);
  out.GlyphBox = renderer.Bitmap().Pixel(70, 100 - 65);
  return out;
}

TEST(WorkBudget, WorkThatMultipliesEndsThePageOnItsBudget) {
  // Twenty forms each drawing the next twice; twenty Type 3 fonts whose
  // glyph shows two glyphs of the next: a million interpretations each.
  for (const char* name : {"nested_forms.pdf", "type3_chain.pdf"}) {
    SCOPED_TRACE(name);
    const TOutcome r = RenderWithEverything(Hostile(name));
    EXPECT_TRUE(r.BudgetSpent);
    EXPECT_EQ(r.Used, TPDFRenderer::kPageWorkBudget);
    EXPECT_EQ(r.Error.rfind(kBudgetError, 0), 0u) << r.Error;
    EXPECT_EQ(r.RedSquare, 0x0000FFu);   // drawn before the budget ran out
    EXPECT_EQ(r.BlueSquare, 0xFFFFFFu);  // the page stopped there
  }
}

TEST(WorkBudget, DataThatInflatesEndsThePageOnItsBudget) {
  // 565 bytes that inflate twice to 255 MB of blanks, drawn 64 times as a
  // form and as a form's one-pixel inline image; and large tiling cells
  // each filled with two patterns of the next level; and an image whose
  // tint transform runs 10,000 steps a pixel; and 100,000 draws of an image.
  for (const char* name :
       {"form_bomb.pdf", "inline_bomb.pdf", "pattern_fanout.pdf", "devicen_image.pdf", "many_images.pdf"}) {
    SCOPED_TRACE(name);
    const TOutcome r = RenderWithEverything(Hostile(name));
    EXPECT_TRUE(r.BudgetSpent);
    EXPECT_EQ(r.Error.rfind(kBudgetError, 0), 0u) << r.Error;
    EXPECT_EQ(r.RedSquare, 0x0000FFu);
    EXPECT_EQ(r.BlueSquare, 0xFFFFFFu);
  }
  // The same blanks as 64 parts of the page's contents: the page ends while
  // its contents load, before anything is drawn.
  const TOutcome r = RenderWithEverything(Hostile("contents_bomb.pdf"));
  EXPECT_TRUE(r.BudgetSpent);
  EXPECT_EQ(r.Error, kBudgetError);
  EXPECT_EQ(r.RedSquare, 0xFFFFFFu);
}

TEST(WorkBudget, AColourSpaceBasedOnItselfEndsThePage) {
  // [/Indexed 5 0 R ...] and [/Pattern 5 0 R] as object 5 (a stack overflow
  // before): the page keeps what it drew before the space was set.
  for (const char* name : {"indexed_self.pdf", "pattern_space_self.pdf"}) {
    SCOPED_TRACE(name);
    const TOutcome r = RenderWithEverything(Hostile(name));
    EXPECT_FALSE(r.BudgetSpent);
    EXPECT_EQ(r.Error.rfind("Rendering exception: data nests too deeply", 0), 0u) << r.Error;
    EXPECT_EQ(r.RedSquare, 0x0000FFu);
    EXPECT_EQ(r.BlueSquare, 0xFFFFFFu);
  }
}

TEST(WorkBudget, ALongStringIsPaintedInParts) {
  // 100,000 glyphs in one place: one path of them all took minutes to fill.
  const TOutcome r = RenderWithEverything(Hostile("long_text.pdf"));
  EXPECT_EQ(r.Error, "");
  EXPECT_FALSE(r.BudgetSpent);
  EXPECT_GE(r.Used, 100000 / TTextPlacement::kGlyphsPerPaint * TPDFRenderer::kPaintingCost);
  EXPECT_EQ(r.BlueSquare, 0xFF0000u);
}

TEST(WorkBudget, ContentAlreadyRunningIsNotEnteredAgain) {
  // Two forms that draw each other, and a Type 3 glyph showing its own
  // font: each is drawn once, without an error, far below the budget.
  for (const char* name : {"recursive_forms.pdf", "type3_self.pdf"}) {
    SCOPED_TRACE(name);
    const TOutcome r = RenderWithEverything(Hostile(name));
    EXPECT_EQ(r.Error, "");
    EXPECT_FALSE(r.BudgetSpent);
    EXPECT_LT(r.Used, TPDFRenderer::kPageWorkBudget / 1000);
    EXPECT_EQ(r.RedSquare, 0x0000FFu);
  }
  EXPECT_EQ(RenderWithEverything(Hostile("recursive_forms.pdf")).BlueSquare, 0xFF0000u);
  // the glyph's own box, in the fill colour it was shown with
  EXPECT_EQ(RenderWithEverything(Hostile("type3_self.pdf")).GlyphBox, 0x0000FFu);
}

TEST(WorkBudget, StrayWordsAndABrokenInlineJpegLeaveThePageDrawn) {
  // Two million unknown words, and a JPEG segment length past the content.
  for (const char* name : {"unknown_tokens.pdf", "dct_inline.pdf"}) {
    SCOPED_TRACE(name);
    const TOutcome r = RenderWithEverything(Hostile(name));
    EXPECT_FALSE(r.BudgetSpent);
    EXPECT_EQ(r.RedSquare, 0x0000FFu);
    EXPECT_EQ(r.BlueSquare, 0xFF0000u);
  }
}

// What the page's annotation pass sees of the painter: the clip regions
// that q entries still hold once every Q has popped its own.
class TClipCounter : public TXObjectHandler {
 public:
  std::size_t Regions = 0;
  void DrawXObject(TPDFRenderer&, TInterpretation&, std::string_view) override {}
  void DrawInlineImage(TPDFRenderer&, TInterpretation&, const images::TPDFInlineImage&) override {}
  void DrawAnnotation(TPDFRenderer& renderer, reader::TPDFDictionary&) override {
    Regions = renderer.Painter().SavedClipRegions();
  }
};

TEST(WorkBudget, SavedClipsGoWhenTheirQPopsThem) {
  testing_support::TOnePage page;
  for (int i = 0; i < 2000; ++i) page.Content += "q 0 0 " + std::to_string(10 + i % 50) + " 50 re W n 0 0 5 5 re f Q\n";
  page.Content += "q 0 0 60 60 re W n";  // one left open
  const int annotation = page.Add("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>");
  page.PageEntries += " /Annots [" + std::to_string(annotation) + " 0 R]";
  reader::TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(page.Build(), u""), reader::TPDFDocument::kLoaded);
  TPDFRenderer renderer;
  TClipCounter counter;
  renderer.Resolution = 72;
  renderer.Page = document.PageTree().FindPage(1);
  renderer.XObjects = &counter;
  renderer.RenderPage();
  EXPECT_EQ(renderer.ErrorText(), "");
  EXPECT_LE(counter.Regions, 2u);
}

// The library object tells a page without a bitmap for want of memory (or
// over the size cap) from one whose content failed, and the next page
// renders as usual.
TEST(WorkBudget, APageWithoutMemoryForItsBitmapSaysSo) {
  testing_support::TPdfMaker maker;
  maker.Add("<< /Type /Catalog /Pages 2 0 R >>");
  maker.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  maker.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] /Contents 5 0 R >>");
  maker.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R >>");
  maker.AddStream("<< >>", "1 0 0 rg 10 10 30 30 re f");
  TPDFToolkitCore toolkit;
  toolkit.Extensions = StandardExtensions();
  ASSERT_EQ(toolkit.OpenStream(maker.Build(1), u""), 1);
  paint::TMemoryStream stream;
  EXPECT_EQ(toolkit.RenderPageImage(200, 1, stream), 0);
  EXPECT_TRUE(toolkit.LastRenderOutOfMemory());
  EXPECT_EQ(stream.Size(), 0u);
  paint::TMemoryStream second;
  EXPECT_EQ(toolkit.RenderPageImage(200, 2, second), 1);
  EXPECT_FALSE(toolkit.LastRenderOutOfMemory());
  EXPECT_GT(second.Size(), 0u);
  EXPECT_GT(toolkit.LastRenderWork(), 0u);
}

}  // namespace
}  // namespace pdf::render
