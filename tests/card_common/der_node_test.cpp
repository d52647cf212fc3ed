#include "card_common/der_node.h"

#include <gtest/gtest.h>

#include "card_common/hex_helpers.h"

namespace {

using namespace card_common;

TEST(DerNode, WritesAKeySequence) {
  TDerNode key;
  const std::string modulus = "C5" + std::string(254, '1');
  key.AddChild().SetIntegerHex(modulus);
  key.AddChild().SetIntegerHex("010001");
  EXPECT_EQ(key.Tag, 16u);
  EXPECT_EQ(key.ToHex(), "308188028180" + modulus + "0203010001");
  EXPECT_EQ(key.Child(0).Data()[0], 0xC5);

  TDerNode null;
  null.AddChild().Tag = 5;
  EXPECT_EQ(null.ToHex(), "30020500");

  TDerNode tagged;
  tagged.TagClass = 2;
  tagged.Tag = 40;
  tagged.SetOctetsHex("AB");
  EXPECT_EQ(tagged.ToHex(), "9F2801AB");
}

TEST(DerNode, ReadsDefiniteAndIndefiniteForms) {
  TDerNode node;
  const std::string text =
      "3080"
      "0603"
      "2A8648"
      "2480"
      "0401AA"
      "0000"
      "0000";
  EXPECT_EQ(node.FromHex(text), text.size() / 2);
  ASSERT_EQ(node.ChildCount(), 2);
  EXPECT_TRUE(node.IsIndefinite());
  EXPECT_EQ(node.Child(0).DataOidText(), "1.2.840");
  EXPECT_EQ(node.Child(1).Child(0).DataHex(), "AA");
  // Writing back keeps the length forms that were read.
  EXPECT_EQ(node.ToHex(), text);

  TDerNode primitive;
  primitive.FromHex("0480AABB0000");
  EXPECT_EQ(primitive.DataHex(), "AABB");

  TDerNode longForm;
  longForm.FromHex(
      "04820003"
      "010203");
  EXPECT_EQ(longForm.DataHex(), "010203");
}

TEST(DerNode, MalformedDataIsReportedNotReadPastItsEnd) {
  const std::pair<const char*, const char*> cases[] = {
      {"0485000000000001", "Value too long"},
      {"020101FF", "Error: parsed 3 of 4 bytes"},
  };
  for (const auto& [hex, message] : cases) {
    TDerNode node;
    try {
      node.FromHex(hex);
      ADD_FAILURE() << hex;
    } catch (const EASN1Error& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
  for (const char* hex : {"3005020101", "0410AB", "3080020101", "0480AABB00", "1F", "30"}) {
    TDerNode node;
    EXPECT_THROW(node.FromHex(hex), EASN1Error) << hex;
  }
}

TEST(DerNode, DeepNestingIsRefusedAndDeepTreesFreeWithoutRecursion) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "3080";
  TDerNode node;
  EXPECT_THROW(node.FromHex(deep), EASN1Error);

  auto root = std::make_unique<TDerNode>();
  TDerNode* at = root.get();
  for (int i = 0; i < 200000; ++i) at = &at->AddChild();
  root.reset();
}

}  // namespace
