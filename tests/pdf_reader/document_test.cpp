/*
 * Loads PDF files and compares page counts, decoded page content and document values with known
 * answers. The files come from test data, from a builder whose result is then altered, and from
 * strings put together by hand with offsets noted as the text grows. LoadDocument comes first,
 * since the page tree, the trailer and object lookups all depend on it. IsRebuilt then tells
 * whether the file's own cross-reference data was used or the objects were found by searching the
 * bytes, and many cases fix which of the two must happen.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/hex.h"
#include "pdf/reader/document.h"
#include "pdf/reader/page_tree.h"
#include "pdf/reader/raw_analyser.h"
#include "platform/code_page.h"
#include "tests/pdf_reader/pdf_builder.h"
#include "tests/pdf_reader/structure_cases.h"
#include "tests/support/test_data.h"

namespace pdf::reader {
namespace {

using testing::TPdfBuilder;

std::string Fixture(std::string_view name) {
  auto bytes = test_support::ReadTestData("pdf_reader/" + std::string(name));
  return std::string(bytes.begin(), bytes.end());
}

// Every content stream of a page, decoded and joined.
std::string PageContent(TPDFDocument& document, int page) {
  TPDFDictionary* dictionary = document.PageTree().FindPage(page);
  // A missing page gives a marker text, so it cannot pass for a page with empty content.
  if (!dictionary) return "<no page>";
  // The flag asks for the object behind a reference, because /Contents is usually written as one,
  // such as "10 0 R".
  TPDFObject* contents = dictionary->GetValue("Contents", true);
  std::string text;
  if (auto* stream = As<TPDFStream>(contents)) return stream->GetDecodedData();
  if (auto* list = As<TPDFArray>(contents))
    for (int i = 0; i < list->GetCount(); ++i)
      if (auto* stream = As<TPDFStream>(list->GetResolvedItem(i))) text += stream->GetDecodedData();
  return text;
}

// Content is compared in hexadecimal because expected.txt is split at white space, which content
// streams contain themselves.
std::string Hex(const std::string& bytes) {
  return base::BytesToHex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), base::THexCase::Lower);
}

TEST(QpdfForms, EveryRewrittenFormGivesQpdfsPagesAndContent) {
  std::istringstream expected(Fixture("expected.txt"));
  std::string line;
  int checked = 0;
  while (std::getline(expected, line)) {
    // A line holds the file, the password, then "refused" or the page count, and after a count one
    // hexadecimal word for each page.
    std::istringstream fields(line);
    std::string file, password, outcome;
    fields >> file >> password >> outcome;
    // An empty field could not be read with >>, so a dash or a pair of quotes stands for the empty
    // password.
    if (password == "-" || password == "\"\"") password.clear();
    std::string trace = file;
    trace += " with password '";
    trace += password;
    SCOPED_TRACE(trace + "'");
    TPDFDocument document;
    auto result = document.LoadDocument(Fixture(file), platform::Utf8ToUtf16(password));
    ++checked;
    if (outcome == "refused") {
      EXPECT_EQ(result, TPDFDocument::kNoPassword);
      continue;
    }
    ASSERT_EQ(result, TPDFDocument::kLoaded);
    // These files are well formed, so having to rebuild one would mean that its cross-reference
    // data was misread.
    EXPECT_FALSE(document.IsRebuilt());
    int pages = std::stoi(outcome);
    ASSERT_EQ(document.PageTree().GetTotalPages(), pages);
    for (int page = 1; page <= pages; ++page) {
      std::string content;
      fields >> content;
      EXPECT_EQ(Hex(PageContent(document, page)), content) << "page " << page;
    }
    EXPECT_EQ(document.GetInfo()->GetString("Title"), "Reader fixture");
    EXPECT_EQ(document.GetXMPMetadata().substr(0, 17), "<?xpacket begin?>");
    EXPECT_EQ(document.IsLinearized(), file == "linear.pdf");
  }
  // Without a lower limit, an empty or shortened expected.txt would let the test pass with little
  // or nothing checked.
  EXPECT_GE(checked, 40);
}

TEST(QpdfForms, PasswordsAreTellApart) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(Fixture("r6.pdf"), u"owner"), TPDFDocument::kLoaded);
  EXPECT_TRUE(document.OwnerPasswordAccepted());
  EXPECT_FALSE(document.UserPasswordAccepted());
  EXPECT_FALSE(document.EmptyPasswordOpens());
  EXPECT_TRUE(document.CheckUserPassword(u"user"));
  // The owner's password opens the file but must not count as the user's.
  EXPECT_FALSE(document.CheckUserPassword(u"owner"));
  ASSERT_EQ(document.LoadDocument(Fixture("r2-empty.pdf"), u""), TPDFDocument::kLoaded);
  EXPECT_TRUE(document.EmptyPasswordOpens());
  EXPECT_EQ(document.EncryptionKind(), 1);
  // The same object loads three files in turn, so each load has to replace the state of the last:
  // the encryption kind goes from 1 back to 0.
  ASSERT_EQ(document.LoadDocument(Fixture("source.pdf"), u""), TPDFDocument::kLoaded);
  EXPECT_EQ(document.EncryptionKind(), 0);
  // Without encryption the empty password is accepted as the owner's, and any other text, such as
  // "x", is not.
  EXPECT_TRUE(document.CheckOwnerPassword(u""));
  EXPECT_FALSE(document.CheckOwnerPassword(u"x"));
}

TEST(Encryption, MissingLengthIsFortyBitsAndMissingIdIsEmpty) {
  // Checked with poppler, which reads this file as the standard says.
  for (const char16_t* password : {u"user", u"owner"}) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadDocument(Fixture("rc4-40-no-length-no-id.pdf"), password), TPDFDocument::kLoaded);
    // Forty bits are 5 bytes.
    EXPECT_EQ(document.Encryption().KeyBytes(), 5);
    EXPECT_EQ(PageContent(document, 5), "BT /F1 24 Tf 72 720 Td (Page 5 \\(of five\\)) Tj ET\n");
    EXPECT_EQ(document.GetInfo()->GetString("Title"), "Reader fixture");
  }
  TPDFDocument document;
  EXPECT_EQ(document.LoadDocument(Fixture("rc4-40-no-length-no-id.pdf"), u"wrong"), TPDFDocument::kNoPassword);
  // A key length outside 40 to 127 bits, 0 here, means a 16-byte key.
  std::string zeroLength = Fixture("r3.pdf");
  // Both texts are 12 bytes long, padded with spaces, so no object moves and the offsets in the
  // file stay right.
  zeroLength.replace(zeroLength.find("/Length 128 "), 12, "/Length 0   ");
  ASSERT_EQ(document.LoadDocument(zeroLength, u"user"), TPDFDocument::kLoaded);
  EXPECT_EQ(document.Encryption().KeyBytes(), 16);
}

TEST(QpdfForms, IncrementalUpdateShowsTheNewestContent) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(Fixture("updated.pdf"), u""), TPDFDocument::kLoaded);
  EXPECT_NE(PageContent(document, 2).find("Page 2 amended"), std::string::npos);
  // The same file with its tables gone is rebuilt; the later copy still wins.
  std::string damaged = Fixture("updated.pdf");
  // The search also hits the end of "startxref", so that keyword is spoilt along with the tables
  // and no way to them is left.
  for (std::size_t at = damaged.find("xref"); at != std::string::npos; at = damaged.find("xref", at + 4))
    damaged.replace(at, 4, "xxxx");
  ASSERT_EQ(document.LoadDocument(damaged, u""), TPDFDocument::kLoaded);
  EXPECT_TRUE(document.IsRebuilt());
  EXPECT_NE(PageContent(document, 2).find("Page 2 amended"), std::string::npos);
  EXPECT_EQ(document.PageTree().GetTotalPages(), 5);
}

TEST(QpdfForms, InheritedResourcesComeFromTheAncestor) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(Fixture("objstm.pdf"), u""), TPDFDocument::kLoaded);
  TPDFPageTree& tree = document.PageTree();
  tree.SetCurrentPage(4);
  ASSERT_EQ(tree.CurrentPageNumber(), 4);
  TPDFDictionary* resources = tree.GetPageResources();
  ASSERT_NE(resources, nullptr);
  EXPECT_NE(resources->Get<TPDFDictionary>("Font"), nullptr);
  // The page itself has no /Resources, which proves that the dictionary above was found further up
  // the tree and not copied into the page.
  EXPECT_EQ(tree.CurrentPage()->GetValue("Resources"), nullptr);
}

// One altered file. Rebuilt says whether the reader must fall back on searching for objects (true)
// or must cope with the table as it stands (false).
struct TDamage {
  const char* Name;
  std::string File;
  bool Rebuilt;
};

std::vector<TDamage> DamagedFiles() {
  // Both texts are 14 bytes long, the length that the cases below and the comparisons of the
  // loading test rely on.
  const std::vector<std::string> texts = {"BT (one) Tj ET", "BT (two) Tj ET"};
  std::vector<TDamage> cases;
  auto add = [&](const char* name, const TPdfBuilder& builder, bool rebuilt) {
    // The file is built at once, so changing a builder after this call does not alter the case.
    cases.push_back({name, builder.Build(), rebuilt});
  };
  TPdfBuilder plain = TPdfBuilder::WithPages(texts);
  add("intact", plain, false);
  // Every variant starts from a fresh copy of the intact builder, so each case has a single fault.
  TPdfBuilder shifted = plain;
  shifted.OffsetError = 10;
  add("offsets 10 bytes too large", shifted, true);
  TPdfBuilder shortLines = plain;
  // A reader that steps 20 bytes from entry to entry would drift by one more byte on each line.
  shortLines.ShortEntries = true;
  add("19-byte entry lines", shortLines, false);
  TPdfBuilder cutMarker = plain;
  cutMarker.EndMarker = "%%EO";
  cutMarker.AfterEof = "";
  add("cut-off end marker", cutMarker, false);
  TPdfBuilder garbage = plain;
  garbage.AfterEof = "\ngarbage after the end\n";
  add("garbage after %%EOF", garbage, false);
  TPdfBuilder blankLine = plain;
  blankLine.BeforeEof = "\n\n";
  add("blank line before %%EOF", blankLine, false);
  TPdfBuilder noTable = plain;
  noTable.WriteTable = false;
  add("no table at all", noTable, true);
  TPdfBuilder psHeader = plain;
  psHeader.Header = "%!PS-Adobe-3.0 PDF-1.4\n";
  add("PostScript-style header", psHeader, false);
  TPdfBuilder indirectLength = plain;
  // Object 10 is the content stream of page 1. Its length, 14, stands in object 20 and must be
  // looked up while the stream is being read.
  indirectLength.Objects[10] = "<< /Length 20 0 R >>\nstream\nBT (one) Tj ET\nendstream";
  indirectLength.Objects[20] = "14";
  add("indirect /Length", indirectLength, false);
  TPdfBuilder selfLength = plain;
  // Finding the length would mean reading this very stream first, so the reader has to break the
  // circle and find the end by other means.
  selfLength.Objects[10] = "<< /Length 10 0 R >>\nstream\nBT (one) Tj ET\nendstream";
  add("/Length refers to its own stream", selfLength, false);
  TPdfBuilder prevLoop = plain;
  // Offset 0 is the file's header, not a table.
  prevLoop.Trailer = "/Root 1 0 R /Prev 0";
  add("/Prev pointing nowhere useful", prevLoop, true);
  std::string selfPrev = plain.Build();
  // "startxref" and its line feed are 10 bytes, so this is the first digit of the table's own
  // offset.
  std::size_t startxref = selfPrev.rfind("startxref\n") + 10;
  std::string ownOffset = selfPrev.substr(startxref, selfPrev.find('\n', startxref) - startxref);
  // The text goes into the trailer, behind the objects and the start of the table, so all offsets
  // stay right and only the loop is new.
  selfPrev.insert(selfPrev.find("<<", selfPrev.rfind("trailer")) + 2, " /Prev " + ownOffset);
  cases.push_back({"/Prev naming its own section", selfPrev, true});
  std::string emptySubsection = plain.Build();
  // The table now opens with a subsection of no entries, "0 0", and the real one follows at once.
  emptySubsection.replace(emptySubsection.find("xref\n0 "), 7, "xref\n0 0\n0 ");
  cases.push_back({"empty subsection before the entries", emptySubsection, false});
  std::string hugeFirst = plain.Build();
  // The first number is the largest signed 64-bit value, so the second of the two entries would
  // overflow it. The real subsection follows and must still be read in its place.
  hugeFirst.replace(hugeFirst.find("xref\n0 "), 7,
                    "xref\n9223372036854775807 2\n0000000000 65535 f \n0000000000 65535 f \n0 ");
  cases.push_back({"subsection numbered beyond 64 bits", hugeFirst, false});
  // The junk moves every object by 300 bytes, so the stored offsets are wrong and a rebuild is
  // due. The next case puts the header far beyond the first kilobyte.
  cases.push_back({"300 bytes of junk before the header", std::string(300, 'j') + plain.Build(), true});
  cases.push_back({"2000 bytes of junk before the header", std::string(2000, 'j') + plain.Build(), true});
  return cases;
}

TEST(DamagedFiles, LoadWithTheirPagesAndContent) {
  for (const TDamage& damage : DamagedFiles()) {
    SCOPED_TRACE(damage.Name);
    TPDFDocument document;
    ASSERT_EQ(document.LoadDocument(damage.File, u""), TPDFDocument::kLoaded);
    EXPECT_EQ(document.IsRebuilt(), damage.Rebuilt);
    ASSERT_EQ(document.PageTree().GetTotalPages(), 2);
    // Only the 14 known bytes are compared, since a length worked out from endstream may take in
    // the line feed before it.
    EXPECT_EQ(PageContent(document, 1).substr(0, 14), "BT (one) Tj ET");
    EXPECT_EQ(PageContent(document, 2).substr(0, 14), "BT (two) Tj ET");
  }
}

TEST(Structure, UpdatesAndStrayTablesShowTheNewestPage) {
  for (const testing::TStructureCase& c : testing::StructureCases()) {
    SCOPED_TRACE(c.Name);
    TPDFDocument document;
    // Expectations rather than assertions are used here, so one failing case does not stop the
    // others.
    EXPECT_EQ(document.LoadDocument(c.File, u""), TPDFDocument::kLoaded);
    EXPECT_EQ(document.IsRebuilt(), c.Rebuilt);
    // With no page the rest of the case is left out, because the check of /Root below follows a
    // pointer that may then be null.
    if (document.PageTree().GetTotalPages() != 1) {
      ADD_FAILURE() << "no page";
      continue;
    }
    EXPECT_EQ(PageContent(document, 1), c.Content);
    // The catalog stays a dictionary, whatever streams follow its text.
    EXPECT_EQ(document.Trailer().GetValue("Root", true)->Kind(), TPDFKind::Dictionary);
  }
}

TEST(DamagedFiles, StreamLengthsAreMendedFromEndstream) {
  TPdfBuilder builder = TPdfBuilder::WithPages({"BT (one) Tj ET"});
  // Nine bytes end after "BT (one) ", where no endstream stands. The reader has to look for the
  // keyword and take what lies before it, 15 bytes with the line feed.
  builder.Objects[10] = "<< /Length 9 >>\nstream\nBT (one) Tj ET\nendstream";
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(builder.Build(), u""), TPDFDocument::kLoaded);
  EXPECT_EQ(PageContent(document, 1), "BT (one) Tj ET\n");
}

TEST(DamagedFiles, StreamsWithoutAFittingEndstreamEndWithTheirObject) {
  // A length of 114 is 100 more than the text, so it points past the object's end and cannot be
  // used.
  const struct {
    const char* Name;
    std::string Object;
  } cases[] = {
      {"a length too long, no endstream", "<< /Length 114 >>\nstream\nBT (one) Tj ET"},
      {"no length, no endstream", "<< >>\nstream\nBT (one) Tj ET"},
      {"a length too long, a comment after the object",
       "<< /Length 114 >>\nstream\nBT (one) Tj ET\nendstream\nendobj\n% a comment too long to be passed over\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPdfBuilder builder = TPdfBuilder::WithPages({"BT (one) Tj ET"});
    builder.Objects[10] = c.Object;
    TPDFDocument document;
    ASSERT_EQ(document.LoadDocument(builder.Build(), u""), TPDFDocument::kLoaded);
    // The content must be exactly the 14 bytes: here the line break before endstream or endobj
    // does not count as data, unlike with the short length in the test above.
    EXPECT_EQ(PageContent(document, 1), "BT (one) Tj ET");
  }
}

TEST(DamagedFiles, AnEncryptedFileCutBeforeStartxrefOpensThroughItsXRefStream) {
  // The cross-reference stream holds the only /Encrypt and /ID.
  for (const char* name : {"r4.pdf", "r6.pdf"}) {
    SCOPED_TRACE(name);
    const std::string whole = Fixture(name);
    TPDFDocument intact;
    ASSERT_EQ(intact.LoadDocument(whole, u"user"), TPDFDocument::kLoaded);
    TPDFDocument cut;
    // All objects stay in place; only the offset that leads to the cross-reference stream is gone.
    // The search has to come upon that stream and take the decryption entries from it before any
    // content can be read.
    ASSERT_EQ(cut.LoadDocument(whole.substr(0, whole.rfind("startxref")), u"user"), TPDFDocument::kLoaded);
    EXPECT_TRUE(cut.IsRebuilt());
    ASSERT_EQ(cut.PageTree().GetTotalPages(), intact.PageTree().GetTotalPages());
    EXPECT_EQ(PageContent(cut, 1), PageContent(intact, 1));
  }
}

TEST(DamagedFiles, TableNumberedFromOneIsRenumbered) {
  TPdfBuilder builder = TPdfBuilder::WithPages({"BT (one) Tj ET"});
  // The page and its content become objects 3 and 4, so the numbers run from 1 to 4 without a gap.
  builder.Objects.erase(10);
  builder.Objects[3] = "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>";
  builder.Objects[4] = "<< /Length 14 >>\nstream\nBT (one) Tj ET\nendstream";
  std::string file = builder.Build();
  std::size_t table = file.find("xref\n0 ");
  // The free entry meant for object 0 now counts as object 1. Taken literally, /Root 1 0 R would
  // name a free object, so the reader must move the numbers back by one.
  file.replace(table, 7, "xref\n1 ");
  // Each entry now stands one number too high; /Size still counts from 0.
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(file, u""), TPDFDocument::kLoaded);
  EXPECT_FALSE(document.IsRebuilt());
  EXPECT_EQ(document.PageTree().GetTotalPages(), 1);
  EXPECT_EQ(PageContent(document, 1).substr(0, 14), "BT (one) Tj ET");
}

TEST(DamagedFiles, NumbersInTheFileNeverDriveLoopsOrMemory) {
  struct TCase {
    const char* Name;
    // The number of the object whose text Body replaces.
    int Object;
    std::string Body;
  };
  const TCase cases[] = {
      {"huge /Count", 2, "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>"},
      {"/Kids cycle", 2, "<< /Type /Pages /Kids [2 0 R 3 0 R 2 0 R] /Count 3 >>"},
      {"deep nesting", 3, std::string(200000, '[')},
      {"negative /Count", 2, "<< /Type /Pages /Kids [3 0 R] /Count -3 >>"},
      {"subtree /Count beyond 64 bits", 2, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 1 >>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPdfBuilder builder = TPdfBuilder::WithPages({"BT (one) Tj ET"});
    builder.Objects[c.Object] = c.Body;
    // Object 4 is present in every case, but only the last one names it in /Kids. Its count does
    // not fit 64 bits.
    builder.Objects[4] = "<< /Type /Pages /Kids [] /Count 99999999999999999999 >>";
    TPDFDocument document;
    // The result is not checked, as a case may load or be refused. What counts is that the calls
    // return and that no more than the one real page is reported.
    document.LoadDocument(builder.Build(), u"");
    int pages = document.PageTree().GetTotalPages();
    EXPECT_LE(pages, 1);
    // Page 0 and the page after the last are both out of range and must be harmless to select.
    for (int page = 0; page <= pages + 1; ++page) document.PageTree().SetCurrentPage(page);
  }
}

TEST(DamagedFiles, ObjectNumbersFarApartCostNoMoreThanTheirEntries) {
  // 32767 one-entry subsections, each 65536 numbers after the last: about
  // 1 MB of table that must not ask for memory by the numbers it names.
  // Their offset holds object 1, so the table is rebuilt from the file.
  std::string file = TPdfBuilder::WithPages({"BT (one) Tj ET"}).Build();
  std::string spread;
  // The highest number is 32767 * 65536 = 2147418112, which still fits an int.
  for (int k = 1; k < 32768; ++k) spread += std::to_string(k * 65536) + " 1\n0000000009 00000 n \n";
  // The entries are added to the end of the table, behind its start, so startxref still leads to
  // it.
  file.insert(file.rfind("trailer"), spread);
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(file, u""), TPDFDocument::kLoaded);
  EXPECT_TRUE(document.IsRebuilt());
  EXPECT_EQ(PageContent(document, 1).substr(0, 14), "BT (one) Tj ET");
  // After the rebuild only objects found in the file exist. A number named by the table alone
  // gives a null pointer.
  EXPECT_EQ(document.LookupObject(65536, 0), nullptr);
}

TEST(DamagedFiles, TheLargestObjectNumberLeavesRoomForNewObjects) {
  TPdfBuilder builder = TPdfBuilder::WithPages({"BT (one) Tj ET"});
  // With no table the object numbers come from the search, which must accept the huge one.
  builder.WriteTable = false;
  std::string file = builder.Build();
  // This is the largest int, so taking the highest number plus one for a new object would
  // overflow.
  file.insert(file.find("trailer"), "2147483647 0 obj\n<< /Last true >>\nendobj\n");
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(file, u""), TPDFDocument::kLoaded);
  EXPECT_EQ(document.HighestObjectNumber(), 2147483647);
  // Selecting the page made its own content stream under a free number.
  TPDFStream* own = document.PageTree().ContentStreams().back();
  EXPECT_GT(own->ObjectNumber(), 0);
  // The new stream has to take an unused number below the highest one.
  EXPECT_LT(own->ObjectNumber(), 2147483647);
  EXPECT_EQ(document.LookupObject(own->ObjectNumber(), 0), own);
}

TEST(DamagedFiles, CrossReferenceStreamsWithWildNumbersEndAtTheirData) {
  // /Index claims two thousand million entries; the data holds three.
  std::string body = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  std::string file = "%PDF-1.5\n";
  long catalog = static_cast<long>(file.size());
  file += body;
  long pages = static_cast<long>(file.size());
  file += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  long xref = static_cast<long>(file.size());
  std::string rows;
  // Each row fits /W [1 2 1]: one byte of type, two of offset with the high byte first, and one of
  // generation. Offsets must therefore stay below 65536.
  auto row = [&](int type, long offset) {
    rows += static_cast<char>(type);
    rows += static_cast<char>((offset >> 8) & 0xFF);
    rows += static_cast<char>(offset & 0xFF);
    rows += '\0';
  };
  row(0, 0);
  row(1, catalog);
  row(1, pages);
  // The rows are 12 bytes, 3 entries of 4 bytes each. Reading has to stop there, whatever /Index
  // promises.
  file += "3 0 obj\n<< /Type /XRef /Size 4 /Root 1 0 R /W [1 2 1] /Index [0 2000000000] /Length " +
          std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(file, u""), TPDFDocument::kLoaded);
  EXPECT_FALSE(document.IsRebuilt());
  EXPECT_EQ(document.PageTree().GetTotalPages(), 0);
  // A count above 3 would show that entries were made up from the claimed number.
  EXPECT_LE(document.ObjectCount(), 3);
}

TEST(DamagedFiles, AnObjectStreamInsideItselfReadsAsNull) {
  std::string file = "%PDF-1.5\n";
  long catalog = static_cast<long>(file.size());
  file += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  long pages = static_cast<long>(file.size());
  file += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 /Extra 4 0 R >>\nendobj\n";
  long xref = static_cast<long>(file.size());
  std::string rows;
  // For type 1 the middle field is a file offset; for type 2 it is the number of the object
  // stream, and the last field is the index within it.
  auto row = [&](int type, long second, int third) {
    rows += static_cast<char>(type);
    rows += static_cast<char>((second >> 8) & 0xFF);
    rows += static_cast<char>(second & 0xFF);
    rows += static_cast<char>(third);
  };
  row(0, 0, 0);
  row(1, catalog, 0);
  row(1, pages, 0);
  row(1, xref, 0);
  row(2, 5, 0);  // object 4 in object stream 5
  row(2, 5, 1);  // object 5, the object stream, in itself
  file += "3 0 obj\n<< /Type /XRef /Size 6 /Root 1 0 R /W [1 2 1] /Length " + std::to_string(rows.size()) +
          " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(file, u""), TPDFDocument::kLoaded);
  // Reading object 4 needs stream 5, and reading 5 needs 5 again. The reader must end this circle
  // with a null object, not a null pointer.
  EXPECT_EQ(document.LookupObject(4, 0)->Kind(), TPDFKind::Null);
  EXPECT_EQ(document.LookupObject(5, 0)->Kind(), TPDFKind::Null);
}

TEST(Repair, FindsEveryHeaderAndTheLastTrailer) {
  const std::string file =
      "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
      "3\r\n0 obj << /Type /Page /Parent 2 0 R /Contents 5 0 R >> endobj\n"
      "5 0 obj << /Length 3 >>\nstream\nold\nendstream endobj\n"
      "trailer << /Size 1 >>\n"
      "5 0 obj << /Length 3 >>\nstream\nnew\nendstream endobj\n"
      "trailer\n<< /Size 6 /Root 1 0 R /Info << /Title (t) >> >>\n%%EOF\n";
  TPDFRawAnalyser analyser;
  analyser.Analyse(file);
  // "endobj" is no header; the broken line between 3 and its generation is.
  ASSERT_EQ(analyser.GetCount(), 5);
  const int numbers[] = {1, 2, 3, 5, 5};
  // Both copies of object 5 are listed, in file order; choosing between them is left to the
  // document.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(analyser.GetObjectNumber(i), numbers[i]) << i;
  // The location is that of the number's first digit, even when a line break follows the number.
  EXPECT_EQ(file.substr(static_cast<std::size_t>(analyser.GetLocation(2)), 3), "3\r\n");
  EXPECT_EQ(analyser.GetObjectNumber(5), -1);
  // The last trailer is the one kept, and its text ends at the first ">>", which closes /Info and
  // not the trailer itself.
  EXPECT_EQ(analyser.TrailerText(), "<< /Size 6 /Root 1 0 R /Info << /Title (t) >>");

  // The cut trailer still parses whole; of the two copies of 5, the later one counts.
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(file, u""), TPDFDocument::kLoaded);
  EXPECT_TRUE(document.IsRebuilt());
  EXPECT_EQ(document.GetInfo()->GetString("Title"), "t");
  EXPECT_EQ(PageContent(document, 1), "new");
}

TEST(DamagedFiles, MissingPageObjectsBecomeDefaultPages) {
  TPdfBuilder builder = TPdfBuilder::WithPages({"BT (one) Tj ET", "BT (two) Tj ET"});
  // Object 4 is the second page. The page tree still names it, so the page count must stay 2 with
  // a substitute in its place.
  builder.Objects.erase(4);
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(builder.Build(), u""), TPDFDocument::kLoaded);
  ASSERT_EQ(document.PageTree().GetTotalPages(), 2);
  TPDFDictionary* page = document.PageTree().FindPage(2);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetString("MediaBox"), "[ 0 0 612 792 ]");
  // The fallback of -1 tells a /Rotate entry of 0 from a missing one.
  EXPECT_EQ(page->GetInteger("Rotate", -1), 0);
  EXPECT_EQ(PageContent(document, 1).substr(0, 14), "BT (one) Tj ET");
}

TEST(DamagedFiles, UnusableFilesFailAndLeaveTheDocumentEmpty) {
  TPdfBuilder noPages = TPdfBuilder::WithPages({"x"});
  // This catalog has no /Pages, so the file parses but offers no page tree.
  noPages.Objects[1] = "<< /Type /Catalog >>";
  for (const std::string& file :
       {std::string(), std::string("%PDF-1.4\n"), std::string("%PDF-x.y\n1 0 obj\n"), noPages.Build()}) {
    TPDFDocument document;
    EXPECT_EQ(document.LoadDocument(file, u""), TPDFDocument::kFailed);
    EXPECT_EQ(document.PageTree().GetTotalPages(), 0);
    // A refused file must leave no objects behind, even where some could be read before the
    // failure.
    EXPECT_EQ(document.ObjectCount(), 0);
  }
}

TEST(HybridFiles, ObjectsFreeInTheTableComeFromTheStreamSection) {
  // Object 3, the page, lives in object stream 5; the classic table calls
  // it free and its /XRefStm section gives its place.
  std::string file = "%PDF-1.5\n";
  std::map<int, long> at;
  auto add = [&](int number, const std::string& body) {
    // The offset is noted before the object is written, for the table and for startxref's
    // neighbour /XRefStm later on.
    at[number] = static_cast<long>(file.size());
    file += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  add(4, "<< /Length 14 >>\nstream\nBT (one) Tj ET\nendstream");
  // The leading "3 0 " is the object stream's index: object 3 lies at offset 0 from /First, and
  // those 4 bytes are why /First is 4.
  std::string packed = "3 0 << /Type /Page /Parent 2 0 R /Contents 4 0 R >>";
  add(5, "<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(packed.size()) + " >>\nstream\n" + packed +
             "\nendstream");
  std::string rows;
  auto row = [&](int type, long second, int third) {
    rows += static_cast<char>(type);
    rows += static_cast<char>((second >> 8) & 0xFF);
    rows += static_cast<char>(second & 0xFF);
    rows += static_cast<char>(third);
  };
  // Type 2 with 5 and 0 means the first object inside object stream 5.
  row(2, 5, 0);
  // /Index [3 1] limits this section to one entry, for object 3; everything else comes from the
  // classic table.
  add(6, "<< /Type /XRef /Size 7 /Index [3 1] /W [1 2 1] /Length " + std::to_string(rows.size()) + " >>\nstream\n" +
             rows + "\nendstream");
  long table = static_cast<long>(file.size());
  char line[32];
  file += "xref\n0 7\n0000000000 65535 f \n";
  for (int number = 1; number <= 6; ++number) {
    bool free = number == 3;
    // Object 3 has no offset of its own in the file, so the free entry is written with 0.
    std::snprintf(line, sizeof line, "%010ld 00000 %c \n", free ? 0L : at[number], free ? 'f' : 'n');
    file += line;
  }
  file += "trailer\n<< /Size 7 /Root 1 0 R /XRefStm " + std::to_string(at[6]) + " >>\nstartxref\n" +
          std::to_string(table) + "\n%%EOF\n";
  TPDFDocument document;
  ASSERT_EQ(document.LoadDocument(file, u""), TPDFDocument::kLoaded);
  EXPECT_FALSE(document.IsRebuilt());
  ASSERT_EQ(document.PageTree().GetTotalPages(), 1);
  EXPECT_EQ(PageContent(document, 1).substr(0, 14), "BT (one) Tj ET");
  // The flag shows that the page was taken from the object stream.
  EXPECT_TRUE(document.GetIndObj(3)->Compressed);
  // The classic trailer must stay in force; the stream section's dictionary has no /Root and no
  // /XRefStm.
  EXPECT_EQ(document.Trailer().GetValue("XRefStm")->ToText(), std::to_string(at[6]));
}

TEST(BlankDocument, HasOneLetterPage) {
  TPDFDocument document;
  ASSERT_TRUE(document.CreateBlankDocument());
  EXPECT_EQ(document.PageTree().GetTotalPages(), 1);
  TPDFDictionary* page = document.PageTree().FindPage(1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetString("MediaBox"), "[ 0 0 612 792 ]");
  EXPECT_EQ(page->Get<TPDFDictionary>("Resources")->GetString("ProcSet"), "[ /PDF /Text /ImageB /ImageC /ImageI ]");
  auto* ids = document.Trailer().Get<TPDFArray>("ID");
  ASSERT_NE(ids, nullptr);
  // The file identifier's first part is a string of 16 bytes.
  EXPECT_EQ(As<TPDFString>(ids->GetItem(0))->GetValue().size(), 16u);
  EXPECT_EQ(document.GetRoot()->GetTypeName(), "Catalog");
  // /Size counts object 0 as well, so it is one more than the highest number.
  EXPECT_EQ(document.Trailer().GetInteger("Size", 0), document.HighestObjectNumber() + 1);

  document.SetInfoString("Title", "first");
  document.SetInfoString("Title", "second");
  TPDFDictionary* info = document.GetInfo();
  EXPECT_EQ(info->GetString("Title"), "second");
  // Setting a title twice replaces the value and does not add a second entry.
  EXPECT_EQ(info->GetCount(), 1);
  // A stream stands in for the text here, so the next call has to replace a value that is not a
  // string.
  info->SetValue("Keywords", document.Structure().NewStream("old"));
  document.SetInfoString("Keywords", "new");
  EXPECT_EQ(info->GetString("Keywords"), "new");
}

}  // namespace
}  // namespace pdf::reader
