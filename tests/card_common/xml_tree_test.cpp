/*
 * Checks the lenient XML reader: how text becomes a tree, how nodes are found by name or path, and
 * what remains of damaged input. The tree object is itself the root node, so top-level elements
 * are its children and several may stand side by side. Each ParseText replaces what the tree held
 * before.
 */
#include "card_common/xml_tree.h"

#include <gtest/gtest.h>

namespace {

using namespace card_common;

TEST(XMLTree, ReadsTheDeclarationAndElements) {
  TXMLTree tree;
  tree.ParseText("<?xml version=\"1.0\" encoding=\"gbk\"?><a>1</a>");
  EXPECT_EQ(tree.Name(), "root");
  EXPECT_EQ(tree.Encoding(), "GBK");
  EXPECT_EQ(tree.Version(), "1.0");
  ASSERT_EQ(tree.ChildCount(), 1);
  EXPECT_EQ(tree.Child(0).Name(), "a");
  EXPECT_EQ(tree.Child(0).Value(), "1");
  // Neither the root nor the declaration counts as an element.
  EXPECT_EQ(tree.ElementCount(), 1);
}

TEST(XMLTree, AttributesEmptyElementsAndText) {
  TXMLTree tree;
  tree.ParseText("<a><b x=\"1\" y = \"2\"/>text</a>\r\n<c\r\n x=\"1\">\t v \t</c>");
  TXMLNode* a = tree.FindByPath("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Value(), "text");
  ASSERT_EQ(a->ChildCount(), 1);
  const TXMLNode& b = a->Child(0);
  EXPECT_EQ(b.Name(), "b");
  ASSERT_EQ(b.Attributes().size(), 2u);
  EXPECT_EQ(b.FindAttribute("y")->Value, "2");
  EXPECT_EQ(b.ChildCount(), 0);
  TXMLNode* c = tree.FindChild("c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->FindAttribute("x")->Value, "1");
  EXPECT_EQ(c->Value(), "v");
  // The attribute belongs to c; the lookup on the root does not search its children.
  EXPECT_EQ(tree.FindAttribute("x"), nullptr);
}

TEST(XMLTree, CDataKeepsItsTextWithMarkedBreaks) {
  TXMLTree tree;
  tree.ParseText("<a><![CDATA[p\tq]]></a><b><![cdata[x\r\ny <z>]]></b>");
  // A tab becomes a backslash, a t and a space. Below, CR and LF together become a single \n mark,
  // also followed by a space, and <z> stays text.
  EXPECT_EQ(tree.Child(0).Value(), "p\\t q");
  EXPECT_TRUE(tree.Child(0).CData());
  EXPECT_EQ(tree.Child(1).Value(), "x\\n y <z>");
}

TEST(XMLTree, PathsByNameAndIndex) {
  TXMLTree tree;
  tree.ParseText("<TaxDisk><QKRecords><R><Command>12</Command></R><R><Command>34</Command></R></QKRecords></TaxDisk>");
  // N_I_ followed by a number picks a child by its index from 0, so N_I_1 is the second R.
  ASSERT_NE(tree.FindByPath("TaxDisk.QKRecords.N_I_1.Command"), nullptr);
  EXPECT_EQ(tree.FindByPath("TaxDisk.QKRecords.N_I_1.Command")->Value(), "34");
  EXPECT_EQ(tree.FindByPath(""), &tree);
  // Index 2 is past the two records; a negative, non-numeric or empty index finds nothing either.
  // Names are case-sensitive.
  for (const char* missing : {"TaxDisk.QKRecords.N_I_2", "TaxDisk.QKRecords.N_I_-1", "TaxDisk.QKRecords.N_I_x",
                              "TaxDisk.QKRecords.N_I_", "TaxDisk.Nothing", "taxdisk"})
    EXPECT_EQ(tree.FindByPath(missing), nullptr) << missing;
  TXMLTree one;
  one.ParseText("<a><b/></a>");
  EXPECT_EQ(one.FindByPath("a.N_I_1"), nullptr);
  EXPECT_NE(one.FindByPath("a.N_I_0"), nullptr);
}

TEST(XMLTree, LenientWithDamagedText) {
  TXMLTree tree;
  // Stray closing tags and unterminated tags parse without failing; a comment
  // reads as an opening tag.
  tree.ParseText("</x></y><a>1<!-- note --><b>2</b></a></a></a><c");
  ASSERT_NE(tree.FindByPath("a.!--.b"), nullptr);
  EXPECT_EQ(tree.FindByPath("a.!--.b")->Value(), "2");
  EXPECT_EQ(tree.FindByPath("a")->Value(), "1");
  tree.ParseText("");
  EXPECT_EQ(tree.ChildCount(), 0);
  tree.ParseText("<![CDATA[never closed");
  EXPECT_EQ(tree.ChildCount(), 0);

  // Deep nesting neither overflows while parsing nor while freeing.
  std::string deep;
  // One recursive call per level would risk exhausting the stack at this depth. The next ParseText
  // has to free the whole chain.
  for (int i = 0; i < 200000; ++i) deep += "<n>";
  tree.ParseText(deep);
  EXPECT_EQ(tree.ElementCount(), 200000);
  tree.ParseText("<a/>");
  EXPECT_EQ(tree.ChildCount(), 1);
}

}  // namespace
