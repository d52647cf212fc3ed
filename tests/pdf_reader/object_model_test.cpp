#include <gtest/gtest.h>

#include "pdf/reader/number_text.h"
#include "pdf/reader/structure.h"

namespace pdf::reader {
namespace {

TEST(Tokenizer, ReadsEachKindAsWritten) {
  struct TCase {
    const char* Input;
    const char* Written;
  };
  const TCase cases[] = {
      {"<< /A 1 /A 2 /B (x) >>", "<<\n/A 2\n/B (x)\n>>\n"},
      {"[1 0 R 2 0 R]", "[ 1 0 R 2 0 R ]"},
      {"[1 0]", "[ 1 0 ]"},
      {"1 0 obj", "1"},
      {"-1 0 R", "-1 0 R"},
      {"1.5 0 R", "1.5"},
      {"7 0.9 R", "7 0 R"},
      {"+5", "5"},
      {"+.5", "0.5"},
      {"-.5", "-0.5"},
      {"3.", "3"},
      {"12345678901", "12345678901"},
      {"(a\\053\\9\\q)", "(a+9q)"},
      {"(x\\\ny)", "(xy)"},
      {"(a\r\nb\rc)", "(a\\nb\\nc)"},
      {"(\\0612)", "(12)"},
      {"(nested (paren) \\) ok)", "(nested \\(paren\\) \\) ok)"},
      {"<48 65 6c>", "<48656C>"},
      {"<4>", "<40>"},
      {"/A#42", "/AB"},
      {"/a}", "/a"},
      {"/", "/"},
      {"/sp#20ace", "/sp#20ace"},
      {"true", "true"},
      {"false]", "false"},
      {"null", "null"},
      {"% comment\n 7", "7"},
      {"[/a/b{", "[ /a /b ]"},
  };
  for (const TCase& c : cases) {
    TPDFStructure structure;
    EXPECT_EQ(structure.ParseObject(c.Input)->ToText(), c.Written) << c.Input;
  }
}

TEST(Tokenizer, UnreadableInputIsNull) {
  for (const char* input : {"", "(unbalanced", "truex", "R", "obj", ">>", "{"}) {
    TPDFStructure structure;
    EXPECT_EQ(structure.ParseObject(input)->Kind(), TPDFKind::Null) << input;
  }
}

TEST(Tokenizer, DeepNestingReadsAsNullWithoutExhaustingTheStack) {
  TPDFStructure structure;
  std::string deep(100000, '[');
  EXPECT_EQ(structure.ParseObject(deep)->Kind(), TPDFKind::Null);
  std::string dictionaries;
  for (int i = 0; i < 50000; ++i) dictionaries += "<</A ";
  EXPECT_EQ(structure.ParseObject(dictionaries)->Kind(), TPDFKind::Null);
  EXPECT_EQ(structure.ParseObject("[[[[1]]]]")->ToText(), "[ [ [ [ 1 ] ] ] ]");
}

TEST(Tokenizer, ReportsWhereItStopped) {
  TPDFStructure structure;
  std::size_t consumed = 0;
  auto* object = structure.ParseObjectAt("  12 0 R endobj", consumed);
  ASSERT_EQ(object->Kind(), TPDFKind::IndRef);
  EXPECT_EQ(consumed, 8u);
  structure.ParseObjectAt("<</Length 5>>stream\r\n", consumed);
  EXPECT_EQ(consumed, 13u);
}

TEST(Tokenizer, DictionaryKeepsFirstPositionOfRepeatedKey) {
  TPDFStructure structure;
  auto* dictionary = As<TPDFDictionary>(structure.ParseObject("<</A 1 /B 3 /A 2>>"));
  ASSERT_NE(dictionary, nullptr);
  ASSERT_EQ(dictionary->GetCount(), 2);
  EXPECT_EQ(dictionary->GetEntry(0).first->GetValue(), "A");
  EXPECT_EQ(dictionary->GetInteger("A", 0), 2);
}

TEST(ContentLiteral, DecodesEscapesAndKeepsBareCarriageReturn) {
  EXPECT_EQ(TPDFStructure::DecodeLiteralString("(a\\(b\\)\\\\\\n\\101\r\\\r\nz\\x)"), "a(b)\\\nA\rzx");
  EXPECT_EQ(TPDFStructure::DecodeHexString("<4a6B7>"), "Jkp");
  EXPECT_EQ(TPDFStructure::DecodeHexString("<GG41>"), std::string("\0A", 2));
  EXPECT_EQ(TPDFStructure::DecodeHexString("4142"), "");
}

TEST(Dictionary, LargeDictionariesFindEveryKeyAndFollowRenames) {
  TPDFStructure structure;
  auto* dictionary = structure.NewDictionary();
  for (int i = 0; i < 1000; ++i) dictionary->SetValue("K" + std::to_string(i), structure.NewNumeric(i));
  dictionary->SetValue("K500", structure.NewNumeric(-1));
  EXPECT_EQ(dictionary->GetCount(), 1000);
  EXPECT_EQ(dictionary->GetInteger("K999", 0), 999);
  EXPECT_EQ(dictionary->GetInteger("K500", 0), -1);
  dictionary->RemoveEntry("K0");
  EXPECT_EQ(dictionary->IndexOfKey("K1"), 0);
  dictionary->GetEntry(0).first->SetValue("Renamed");
  EXPECT_EQ(dictionary->GetInteger("Renamed", 0), 1);
  EXPECT_EQ(dictionary->GetValue("K1"), nullptr);
}

TEST(Dictionary, SelfIsNeverStoredAndAccessorsConvert) {
  TPDFStructure structure;
  auto* dictionary = As<TPDFDictionary>(structure.ParseObject("<</N /Name /S (str) /A [1 2] /X 2.5 /Type /Page>>"));
  ASSERT_NE(dictionary, nullptr);
  dictionary->SetValue("Self", dictionary);
  EXPECT_EQ(dictionary->GetValue("Self"), nullptr);
  EXPECT_EQ(dictionary->GetString("N"), "Name");
  EXPECT_EQ(dictionary->GetString("S"), "str");
  EXPECT_EQ(dictionary->GetString("A"), "[ 1 2 ]");
  EXPECT_EQ(dictionary->GetString("X"), "");
  EXPECT_EQ(dictionary->GetInteger("X", 7), 2);
  EXPECT_EQ(dictionary->GetTypeName(), "Page");
}

TEST(Release, FreesOnlyWhatNothingHolds) {
  TPDFStructure structure;
  auto* shared = structure.GetCommonName("Type");
  std::size_t before = structure.ObjectCount();
  structure.ReleaseObject(shared);
  EXPECT_EQ(structure.ObjectCount(), before);
  EXPECT_EQ(structure.GetCommonName("Type"), shared);

  auto* array = structure.NewArray();
  auto* held = structure.NewNumeric(1);
  array->Add(held);
  structure.ReleaseObject(held);
  EXPECT_EQ(array->GetItem(0), held);
  before = structure.ObjectCount();
  structure.ReleaseObject(array);
  EXPECT_EQ(structure.ObjectCount(), before - 1);
  structure.ReleaseObject(held);
  EXPECT_EQ(structure.ObjectCount(), before - 2);

  auto* stream = structure.NewStream("data");
  structure.ReleaseObject(&stream->Dictionary());
  EXPECT_EQ(stream->Dictionary().GetInteger("Length", 0), 4);
}

TEST(Walks, ContainersHoldingThemselvesStayBounded) {
  TPDFStructure structure;
  auto* array = structure.NewArray();
  auto* dictionary = structure.NewDictionary();
  array->Add(structure.NewIndRef(4, 0));
  array->Add(array);
  array->Add(dictionary);
  dictionary->SetValue("A", array);
  array->OffsetObjectNumbers(1);
  EXPECT_EQ(As<TPDFIndRef>(array->GetItem(0))->RefNumber(), 5);
  EXPECT_FALSE(array->ToText().empty());
  EXPECT_FALSE(dictionary->ToText().empty());
  dictionary->ReleaseTree();
  array->ReleaseTree();
  EXPECT_TRUE(array->HasChild(dictionary));
  // Trees that nothing else holds are freed by their release.
  std::size_t before = structure.ObjectCount();
  auto* tree = As<TPDFDictionary>(structure.ParseObject("<</A [1 2] /B <</C 3>>>>"));
  tree->ReleaseTree();
  EXPECT_LT(structure.ObjectCount(), before + 9);
  auto* list = As<TPDFArray>(structure.ParseObject("[[1] [2]]"));
  list->ReleaseTree();
}

TEST(Release, ManyReleasesStayCheap) {
  TPDFStructure structure;
  std::vector<TPDFObject*> objects;
  objects.reserve(200000);
  for (int i = 0; i < 200000; ++i) objects.push_back(structure.NewNumeric(i));
  for (auto* object : objects) structure.ReleaseObject(object);
  EXPECT_EQ(structure.ObjectCount(), 0u);
}

TEST(Numbers, FormatsAndParsesPdfNumbers) {
  EXPECT_EQ(FloatToPDFNumber(0.5, 0), "0");
  EXPECT_EQ(FloatToPDFNumber(1.5, 0), "2");
  EXPECT_EQ(FloatToPDFNumber(2.5, 0), "2");
  EXPECT_EQ(FloatToPDFNumber(1.5, 4), "1.5");
  EXPECT_EQ(FloatToPDFNumber(2, 4), "2");
  EXPECT_EQ(FloatToPDFNumber(-0.5, 4), "-0.5");
  EXPECT_EQ(FloatToPDFNumber(0.00004, 4), "0");
  EXPECT_EQ(FloatToPDFNumber(1.25, 1), "1.2");
  EXPECT_EQ(FloatToPDFNumber(-0.0012, 4), "-0.0012");
  EXPECT_EQ(FloatToPDFNumber(1e15, 4), "1000000000000000");
  EXPECT_DOUBLE_EQ(ParsePDFNumber("1.1234567891"), 1.123456789);
  EXPECT_EQ(ParsePDFNumber("1-2"), 0);
  EXPECT_EQ(ParsePDFNumber("-.5"), -0.5);
  EXPECT_EQ(ParsePDFNumber("+7"), 7);
  EXPECT_EQ(ParsePDFNumber("1.2.3"), 0);
  EXPECT_EQ(IntToZeroPaddedText(42, 10), "0000000042");
  EXPECT_EQ(IntToZeroPaddedText(-1, 3), "000");
  EXPECT_EQ(TextToIntDef("$1F", 0), 31);
  EXPECT_EQ(TextToIntDef("99999999999", -1), -1);
  EXPECT_THROW(TextToInt("x"), std::invalid_argument);
}

}  // namespace
}  // namespace pdf::reader
