/*
 * Checks how a loaded document finds its pages, prepares the selected one for writing and reports
 * optional-content states. Document tests put object bodies into a TPdfBuilder, and Load turns
 * them into a file and opens it. The page tree is then queried through a reference into that
 * document, so the document has to stay in scope as long as the tree is used. The writer test
 * needs no file and works on a painter alone.
 */
#include <gtest/gtest.h>

#include "pdf/reader/document.h"
#include "pdf/reader/page_tree.h"
#include "tests/pdf_reader/pdf_builder.h"

namespace pdf::reader {
namespace {

using testing::TPdfBuilder;

// A failed load is recorded without ending the test, so the caller still goes on with the document
// it passed in.
TPDFDocument& Load(TPDFDocument& document, const TPdfBuilder& builder) {
  EXPECT_EQ(document.LoadDocument(builder.Build(), u""), TPDFDocument::kLoaded);
  return document;
}

// A missing or non-name entry gives an empty string, so a comparison with the expected marker
// fails instead of dereferencing null.
std::string MarkerOf(TPDFStream* stream) {
  auto* marker = As<TPDFName>(stream->Dictionary().GetValue("LC"));
  return marker ? marker->GetValue() : "";
}

TEST(PageSelection, AppendsOneOwnStreamAndWritesThroughIt) {
  TPDFDocument document;
  Load(document, TPdfBuilder::WithPages({"BT (one) Tj ET", "BT (two) Tj ET"}));
  TPDFPageTree& tree = document.PageTree();
  // Nothing has selected a page yet, so loading itself must choose page 1. Its single /Contents
  // reference has become an array of two: the page's stream and the marked one.
  ASSERT_EQ(tree.CurrentPageNumber(), 1);
  ASSERT_EQ(tree.ContentStreams().size(), 2u);
  EXPECT_EQ(MarkerOf(tree.ContentStreams()[1]), "iKVO");
  EXPECT_EQ(tree.CurrentPage()->Get<TPDFArray>("Contents")->GetCount(), 2);
  tree.SetCurrentPage(1);
  EXPECT_EQ(tree.ContentStreams().size(), 2u);
  // 0 and 7 lie outside the two pages and must leave the selection at 1.
  tree.SetCurrentPage(0);
  tree.SetCurrentPage(7);
  EXPECT_EQ(tree.CurrentPageNumber(), 1);

  tree.Writer().AppendText("0 0 m 10 10 l S", true);
  tree.Writer().Flush();
  EXPECT_EQ(tree.ContentStreams()[1]->GetDecodedData(), "0 0 m 10 10 l S\n");
  tree.SetCurrentPage(2);
  tree.SetCurrentPage(1);
  // Coming back to page 1 loads the text from its marked stream, and loading adds a blank and a
  // newline: "...S\n" becomes "...S\n \n". The count stays at 2 because the marked stream is used
  // again.
  EXPECT_EQ(tree.Writer().GetText(), "0 0 m 10 10 l S\n \n");
  EXPECT_EQ(tree.ContentStreams().size(), 2u);

  // A full own stream gets a fresh one after it.
  tree.ContentStreams()[1]->SetData(std::string(600000, ' '), false);
  // Page 1 is already current, so selecting it again must still look at its streams afresh.
  tree.SetCurrentPage(1);
  ASSERT_EQ(tree.ContentStreams().size(), 3u);
  EXPECT_EQ(MarkerOf(tree.ContentStreams()[2]), "iKVO");
}

TEST(PageSelection, BrokenContentsAreReplacedByEmptyStreams) {
  TPdfBuilder builder = TPdfBuilder::WithPages({"x"});
  // Object 10 is a real stream, 99 doesn't exist and 5 is a plain number. Each bad entry keeps its
  // place as an empty stream, and the marked one follows: 1 + 2 + 1 = 4.
  builder.Objects[3] = "<< /Type /Page /Parent 2 0 R /Contents [10 0 R 99 0 R 5] >>";
  TPDFDocument document;
  Load(document, builder);
  TPDFPageTree& tree = document.PageTree();
  ASSERT_EQ(tree.ContentStreams().size(), 4u);
  EXPECT_EQ(tree.ContentStreams()[0]->GetDecodedData(), "x");
  EXPECT_EQ(tree.ContentStreams()[1]->RawData(), "");
  EXPECT_EQ(MarkerOf(tree.ContentStreams()[3]), "iKVO");
  // The repair is stored in the page itself: the entry that was the number 5 now resolves to a
  // stream.
  EXPECT_EQ(tree.CurrentPage()->Get<TPDFArray>("Contents")->GetResolvedItem(2)->Kind(), TPDFKind::Stream);
}

TEST(PageSelection, AnnotationsAndMissingResources) {
  TPdfBuilder builder = TPdfBuilder::WithPages({"x"});
  builder.Objects[3] = "<< /Type /Page /Parent 2 0 R /Annots [20 0 R] /Resources 5 >>";
  builder.Objects[20] = "<< /Type /Annot /Subtype /Text >>";
  TPDFDocument document;
  Load(document, builder);
  TPDFPageTree& tree = document.PageTree();
  ASSERT_EQ(tree.Annots().GetCount(), 1);
  EXPECT_EQ(tree.Annots().GetAnnotation(0)->GetString("Subtype"), "Text");
  TPDFDictionary* resources = tree.GetPageResources();
  ASSERT_NE(resources, nullptr);
  // Comparing pointers shows that the new dictionary replaced the 5 in the page, so entries added
  // to it belong to the page.
  EXPECT_EQ(tree.CurrentPage()->Get<TPDFDictionary>("Resources"), resources);
}

TEST(PageTreeWalk, FindsPagesThroughSubtreesAndSkipsByCount) {
  TPdfBuilder builder;
  builder.Objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  builder.Objects[2] = "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 4 >>";
  builder.Objects[3] = "<< /Kids [6 0 R 7 0 R] /Count 2 >>";  // no /Type, but /Kids
  builder.Objects[4] = "<< /Type /Annot >>";
  builder.Objects[5] = "<< /Type /Pages /Kids [8 0 R 9 0 R] /Count 2 >>";
  for (int page : {6, 7, 8})
    builder.Objects[page] = "<< /Type /Page /Name /P" + std::to_string(page) + " /Contents 10 0 R >>";
  builder.Objects[9] = "<< /Name /P9 /Contents 10 0 R >>";  // neither /Type nor /Kids: a page
  builder.Objects[10] = "<< /Length 0 >>\nstream\n\nendstream";
  TPDFDocument document;
  Load(document, builder);
  TPDFPageTree& tree = document.PageTree();
  ASSERT_EQ(tree.GetTotalPages(), 4);
  const char* names[] = {"P6", "P7", "P8", "P9"};
  // For page 3, the first subtree accounts for two pages and the annotation for none, which leads
  // to the first kid of object 5, named P8.
  for (int page = 1; page <= 4; ++page) EXPECT_EQ(tree.FindPage(page)->GetString("Name"), names[page - 1]);
  EXPECT_EQ(tree.FindPage(5), nullptr);
  EXPECT_EQ(tree.FindPage(0), nullptr);
}

TEST(PageTreeWalk, SharedNodesAreCountedOnceAndBoundedByTheKidsPresent) {
  // Forty /Pages nodes, each listing the next one twice: 2^40 paths to the
  // one page, but only 80 /Kids slots in the file.
  TPdfBuilder builder;
  builder.Objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  constexpr int kLevels = 40;
  // Nodes 2 to 41 each name their successor twice, and node 41 names the page, object 42.
  for (int node = 2; node < 2 + kLevels; ++node) {
    std::string kid = std::to_string(node + 1) + " 0 R ";
    std::string body = "<< /Type /Pages /Count 2000000000 /Kids [";
    body += kid;
    body += kid;
    builder.Objects[node] = body + "] >>";
  }
  builder.Objects[2 + kLevels] = "<< /Type /Page >>";
  TPDFDocument document;
  Load(document, builder);
  TPDFPageTree& tree = document.PageTree();
  EXPECT_EQ(tree.GetTotalPages(), 2 * kLevels);
  EXPECT_EQ(tree.FindPage(1), tree.FindPage(2));
  // Two null results would also compare equal, so the page must be shown to exist.
  EXPECT_NE(tree.FindPage(1), nullptr);
}

TEST(PageTreeWalk, ResourcesAreInheritedFromAnyAncestor) {
  TPdfBuilder builder;
  builder.Objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  // Only the root holds /Resources, so the search from page 4 has to climb two /Parent links.
  builder.Objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F9 5 0 R >> >> >>";
  builder.Objects[3] = "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 >>";
  builder.Objects[4] = "<< /Type /Page /Parent 3 0 R >>";
  builder.Objects[5] = "<< /Type /Font >>";
  TPDFDocument document;
  Load(document, builder);
  TPDFDictionary* resources = document.PageTree().GetPageResources();
  ASSERT_NE(resources, nullptr);
  EXPECT_NE(resources->Get<TPDFDictionary>("Font")->GetValue("F9"), nullptr);
}

TEST(ContentWriter, KeepsTextWithTrailingBlankAndNewline) {
  TPDFPainter writer;
  writer.LoadText("q 1 0 0 1 0 0 cm");
  EXPECT_EQ(writer.GetText(), "q 1 0 0 1 0 0 cm \n");
  writer.LoadText("");
  EXPECT_EQ(writer.GetText(), "\n");
  EXPECT_EQ(writer.AppendNumber("w ", 12.5), "w 12.5 ");
  int flushes = 0;
  writer.OnFlush = [&] { ++flushes; };
  // The suspended Flush calls nothing and isn't made up for later, so two calls count as one.
  writer.SuspendCount = 1;
  writer.Flush();
  writer.SuspendCount = 0;
  writer.Flush();
  EXPECT_EQ(flushes, 1);
  // A size of 0 is selected as 1, and the scaled size is 1/16 instead of zero.
  writer.SetFont(&writer, "F1", 0);
  EXPECT_EQ(writer.FontSelection(), "/F1 1 Tf");
  EXPECT_DOUBLE_EQ(writer.ScaledFontSize(), 0.0625);
}

// Defaults is raw text placed inside /OCProperties; the two numbers are the expected Visible
// values of objects 5 and 6.
struct TOcgCase {
  const char* Name;
  std::string Defaults;
  int Group5;
  int Group6;
};

TEST(OptionalContent, VisibilityFollowsDefaultsAndUsage) {
  const TOcgCase cases[] = {
      {"base off, 5 on", "/D << /BaseState /OFF /ON [5 0 R] >>", 1, 0},
      {"6 off", "/D << /OFF [6 0 R] >>", 1, 0},
      {"no defaults", "", 0, 0},
      // The usage entry lists group A (5) only: B (6) keeps its state, and
      // A follows its own view state.
      {"usage", "/D << /AS [<< /Event /View /Category [/View] /OCGs [5 0 R] >>] >>", 0, 1},
  };
  for (const TOcgCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPdfBuilder builder = TPdfBuilder::WithPages({"x"});
    // The 7 in /OCGs is no reference. It still takes a place in the list, as a hidden state with a
    // null group.
    builder.Objects[1] =
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R 7] " + c.Defaults + " >> >>";
    builder.Objects[5] = "<< /Type /OCG /Name (A) /Usage << /View << /ViewState /OFF >> >> >>";
    builder.Objects[6] = "<< /Type /OCG /Name (B) >>";
    TPDFDocument document;
    Load(document, builder);
    TPDFOCGStateList states;
    document.GetOCGStates(states);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].Visible, c.Group5);
    EXPECT_EQ(states[1].Visible, c.Group6);
    EXPECT_EQ(states[2].Group, nullptr);
    EXPECT_EQ(states[2].Visible, 0);
    // The first two /D dictionaries are written without /AS, yet the array must be there once the
    // states have been read.
    auto* defaults = document.GetRoot()->Get<TPDFDictionary>("OCProperties")->Get<TPDFDictionary>("D");
    if (defaults) {
      EXPECT_NE(defaults->Get<TPDFArray>("AS"), nullptr);
    }
  }
}

}  // namespace
}  // namespace pdf::reader
