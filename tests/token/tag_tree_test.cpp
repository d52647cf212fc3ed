/*
 * Checks the ASN.1 tree, the header parser and the DER encoders against short hex inputs whose
 * octets can be counted by hand. A root tag acts as a container: a load adds the elements it reads
 * as children, and the accessors then walk down by index. To get back just the loaded elements, a
 * test clears EmitHeader on the root or encodes a child. The parser cases drive TASN1Parser
 * directly through callbacks, without a tree.
 */
#include "token/asn1/tag_tree.h"

#include <gtest/gtest.h>

#include <sstream>

#include "token/asn1/asn1_parser.h"
#include "token/asn1/base_error.h"
#include "token/asn1/der_encoding.h"
#include "tests/support/vector_file.h"

namespace token::asn1 {
namespace {

using test_support::Hex;
using test_support::Unhex;

// An indefinite element has EncodedSize 2, its header alone, and ContentLength 0. The end octets
// 00 00 close it and are not kept as children, and neither is the stray pair. Encoding writes the
// closing pair again but not the stray one, so the output is the input less its last two octets.
TEST(TagTree, LoadsIndefiniteAndDefiniteForms) {
  TASN1ConstrainedTag root;
  ASSERT_TRUE(root.LoadFromBuffer(Unhex("3080020105000030000000")));  // stray 00 00 at the end
  ASSERT_EQ(root.GetCount(), 2);
  const TASN1ConstrainedTag& indefinite = *root.GetConstrained(0);
  EXPECT_TRUE(indefinite.Indefinite);
  EXPECT_EQ(indefinite.EncodedSize, 2);
  EXPECT_EQ(indefinite.ContentLength, 0);
  ASSERT_EQ(indefinite.GetCount(), 1);
  EXPECT_EQ(Hex(indefinite.GetSimple(0)->GetContent()), "05");
  EXPECT_EQ(indefinite.GetField(0)->Level, 2);
  EXPECT_FALSE(root.GetConstrained(1)->Indefinite);
  EXPECT_EQ(root.GetConstrained(1)->GetCount(), 0);
  root.EmitHeader = false;  // the root is a container, not an element
  EXPECT_EQ(Hex(root.Encode()), "308002010500003000");
}

// Missing end octets are no failure: the first load succeeds and leaves the element open. The
// second load puts its BOOLEAN there, not under the root, and 00 00 closes the element.
TEST(TagTree, OpenElementReceivesTheNextLoad) {
  TASN1ConstrainedTag root;
  ASSERT_TRUE(root.LoadFromBuffer(Unhex("3080020105")));
  ASSERT_TRUE(root.LoadFromBuffer(Unhex("0101ff0000")));
  ASSERT_EQ(root.GetCount(), 1);
  EXPECT_EQ(root.GetConstrained(0)->GetCount(), 2);
}

TEST(TagTree, StoresPrimitiveContentsAsRead) {
  TASN1ConstrainedTag root;
  ASSERT_TRUE(root.LoadFromBuffer(Unhex("0200030205a0")));
  EXPECT_EQ(Hex(root.GetSimple(0)->GetContent()), "00");
  const TASN1SimpleTag& bits = *root.GetSimple(1);
  EXPECT_EQ(Hex(bits.GetContent()), "05a0");
  EXPECT_EQ(bits.HeaderOffset, 2);
  EXPECT_EQ(bits.EncodedSize, 4);
  EXPECT_TRUE(TASN1ConstrainedTag().LoadFromBuffer(std::span<const std::uint8_t>()));
}

TEST(TagTree, OffsetsSelectTheInputBytesAtEveryLevel) {
  // Offsets count from the start of the whole input, not of the parent. The inner sequence starts
  // at 2 and takes 2 + 10 = 12 octets, the octet string follows 2 + 2 + 3 + 2 = 9 octets, and the
  // last element starts at 2 + 12 + 2 = 16.
  const auto input = Unhex(
      "3010"
      "300a"
      "0201"
      "07"
      "a005"
      "0403"
      "616263"
      "0500"
      "0400");
  TASN1ConstrainedTag root;
  ASSERT_TRUE(root.LoadFromBuffer(input));
  const TASN1ConstrainedTag& outer = *root.GetConstrained(0);
  const TASN1ConstrainedTag& inner = *outer.GetConstrained(0);
  const TASN1CustomTag& octets = *inner.GetConstrained(1)->GetField(0);
  EXPECT_EQ(inner.HeaderOffset, 2);
  EXPECT_EQ(inner.EncodedSize, 12);
  EXPECT_EQ(octets.HeaderOffset, 9);
  EXPECT_EQ(octets.EncodedSize, 5);
  EXPECT_EQ(outer.GetField(2)->HeaderOffset, 16);
  EXPECT_EQ(Hex(outer.Encode()), Hex(input));
}

TEST(TagTree, DepthIsLimitedAlsoThroughIndefiniteNesting) {
  for (const char* opening : {"3082", "3080"}) {
    // 300 nested SEQUENCEs around an INTEGER.
    std::vector<std::uint8_t> input;
    // Indefinite headers can be laid out front to back, with the closing pairs after the INTEGER.
    // A definite header needs the size of what it holds, so that form is built from the inside
    // outwards.
    if (std::string(opening) == "3080") {
      for (int i = 0; i < 300; ++i) input.insert(input.end(), {0x30, 0x80});
      input.insert(input.end(), {0x02, 0x01, 0x01});
      for (int i = 0; i < 300; ++i) input.insert(input.end(), {0x00, 0x00});
    } else {
      input = {0x02, 0x01, 0x01};
      for (int i = 0; i < 300; ++i) {
        const auto wrapped = EncodeASN1Sequence({input});
        input = wrapped;
      }
    }
    TASN1ConstrainedTag root;
    // The load's own result is not tested; what counts is that the tree stops at the limit and
    // says so. Read in full it would be 301 steps deep.
    root.LoadFromBuffer(input);
    const TASN1CustomTag* node = &root;
    int depth = 0;
    while (node->AsConstrained() && node->AsConstrained()->GetCount() > 0) {
      node = node->AsConstrained()->GetField(0);
      ++depth;
    }
    EXPECT_LE(depth, MaxTreeDepth) << opening;
    EXPECT_FALSE(root.IsComplete()) << opening;
  }
}

TEST(TagTree, ElementCutShortKeepsWhatWasReadAndIsMarked) {
  TASN1ConstrainedTag root;
  EXPECT_FALSE(root.LoadFromBuffer(Unhex("300602010502")));
  ASSERT_EQ(root.GetCount(), 1);
  EXPECT_TRUE(root.GetField(0)->Incomplete);
  EXPECT_EQ(root.GetConstrained(0)->GetCount(), 1);
  EXPECT_FALSE(root.IsComplete());
  // Cleared, the same root reads a whole element as whole.
  root.Clear();
  EXPECT_TRUE(root.LoadFromBuffer(Unhex("3003020105")));
  EXPECT_TRUE(root.IsComplete());
  // A fault inside a nested element leaves the outer load successful but
  // the tree incomplete.
  TASN1ConstrainedTag nested;
  // The outer header is well formed and its four octets are present, but 04 80 gives a primitive
  // an indefinite length. A caller that needs the entire structure must ask IsComplete as well.
  EXPECT_TRUE(
      nested.LoadFromBuffer(Unhex("3004"
                                  "0480"
                                  "0000")));
  EXPECT_FALSE(nested.IsComplete());
}

TEST(TagTree, HighTagNumbersKeepTheirNumber) {
  TASN1ConstrainedTag root;
  // 9f announces a tag number in the next octet, here 0x22. Its low five bits are 2, so folding it
  // into one octet would give 82, the same as the neighbour's tag.
  ASSERT_TRUE(
      root.LoadFromBuffer(Unhex("9f2201aa"
                                "8201bb")));
  ASSERT_EQ(root.GetCount(), 2);
  EXPECT_NE(root.GetField(0)->TagByte, root.GetField(1)->TagByte);
  EXPECT_EQ(root.GetField(0)->HighTagNumber, 0x22u);
  root.EmitHeader = false;
  EXPECT_EQ(Hex(root.Encode()), "9f2201aa8201bb");
}

TEST(TagTree, ReadFirstElementStopsAfterIt) {
  const auto input = Unhex("300602010102010200112233445566778899");
  TASN1ConstrainedTag root;
  EXPECT_EQ(root.ReadFirstElement(input), 8);
  EXPECT_EQ(root.GetCount(), 1);
  TASN1ConstrainedTag primitive;
  EXPECT_EQ(primitive.ReadFirstElement(Unhex("0401ff0401ee")), 3);
  TASN1ConstrainedTag indefinite;
  // The end octets count as part of the element: 2 + 3 + 2 = 7, with ff ff left over.
  EXPECT_EQ(indefinite.ReadFirstElement(Unhex("30800201010000ffff")), 7);
  std::vector<std::uint8_t> huge(static_cast<std::size_t>(MaxBufferLoad) + 1);
  EXPECT_EQ(TASN1ConstrainedTag().ReadFirstElement(huge), -1);
  EXPECT_FALSE(TASN1ConstrainedTag().LoadFromBuffer(huge));
}

TEST(TagTree, SizeQueriesAndJoins) {
  TASN1ConstrainedTag root;
  ASSERT_TRUE(
      root.LoadFromBuffer(Unhex("2408"
                                "0402aabb"
                                "0402ccdd")));
  const TASN1ConstrainedTag& pieces = *root.GetConstrained(0);
  std::int32_t size = 0;
  // A null buffer with size 0 is a size query: the result is false, yet size comes back as the 4
  // octets needed. The next call passes that size with a real buffer.
  EXPECT_FALSE(pieces.JoinChildContents(nullptr, size));
  EXPECT_EQ(size, 4);
  std::uint8_t joined[4];
  EXPECT_TRUE(pieces.JoinChildContents(joined, size));
  EXPECT_EQ(Hex({joined, joined + 4}), "aabbccdd");
  // The root's single child is itself constructed. The call is refused and leaves size at 7, which
  // tells a refusal from the answer to a size query.
  size = 7;
  EXPECT_FALSE(root.JoinChildContents(joined, size));
  EXPECT_EQ(size, 7);

  size = 0;
  EXPECT_FALSE(pieces.SaveToBuffer(nullptr, size));
  EXPECT_EQ(size, 10);
  std::vector<std::uint8_t> out(10);
  EXPECT_TRUE(pieces.SaveToBuffer(out.data(), size));
  EXPECT_EQ(Hex(out), "24080402aabb0402ccdd");
}

TEST(TagTree, WritesLengthsAndChunks) {
  TASN1SimpleTag node;
  node.TagByte = 0x04;
  node.SetContent(std::vector<std::uint8_t>(128, 1));
  const auto short128 = node.Encode();
  EXPECT_EQ(Hex({short128.begin(), short128.begin() + 3}), "048180");
  node.SetContent(std::vector<std::uint8_t>(256, 1));
  const auto long256 = node.Encode();
  EXPECT_EQ(Hex({long256.begin(), long256.begin() + 4}), "04820100");

  TASN1SimpleTag chunked;
  chunked.TagByte = 0x24;
  // Five octets leave as pieces of 3 and 2, each with its own 04 header, inside an indefinite 24
  // 80 closed by 00 00.
  chunked.ChunkSize = 3;
  chunked.SetContent(Unhex("0102030405"));
  std::ostringstream stream;
  chunked.SaveToStream(stream);
  const std::string written = stream.str();
  EXPECT_EQ(Hex({written.begin(), written.end()}),
            "248004030102030402040500"
            "00");
}

TEST(TagTree, StreamLoadsUseStreamPositions) {
  const auto bytes = Unhex(
      "ffff"
      "3003020107");
  std::istringstream stream(std::string(bytes.begin(), bytes.end()));
  stream.seekg(2);
  TASN1ConstrainedTag root;
  ASSERT_TRUE(root.LoadFromStream(stream, 0));
  EXPECT_EQ(root.GetField(0)->HeaderOffset, 2);
  EXPECT_EQ(root.GetConstrained(0)->GetField(0)->HeaderOffset, 4);
}

TEST(TagTree, IntegerAndBooleanHelpers) {
  TASN1SimpleTag node;
  const struct {
    const char* Content;
    // Reading keeps the low 32 bits and knows no sign: 0102030405 loses its first octet, and ff is
    // 255.
    std::uint32_t Value;
  } reads[] = {{"00ffffffff", 0xFFFFFFFF}, {"0102030405", 0x02030405}, {"ff", 255}, {"", 0}};
  for (const auto& read : reads) {
    node.SetContent(Unhex(read.Content));
    EXPECT_EQ(static_cast<std::uint32_t>(ReadASN1Integer(node)), read.Value) << read.Content;
  }
  // Values are written as unsigned. The bits of -1 are ffffffff and get a leading 00 so as not to
  // read as negative, as does 128; 7f and 01000000 have a clear top bit and need none.
  const struct {
    std::int32_t Value;
    const char* Content;
  } writes[] = {{-1, "00ffffffff"}, {0, "00"}, {128, "0080"}, {0x7F, "7f"}, {0x01000000, "01000000"}};
  for (const auto& write : writes) {
    WriteASN1Integer(node, write.Value);
    EXPECT_EQ(Hex(node.GetContent()), write.Content) << write.Value;
    EXPECT_EQ(node.TagByte, 2);
  }
  WriteASN1UnsignedBytes(node, Unhex("0080"));
  EXPECT_EQ(Hex(node.GetContent()), "0080");
  WriteASN1UnsignedBytes(node, Unhex("80"));
  EXPECT_EQ(Hex(node.GetContent()), "0080");
  WriteASN1Boolean(node, true);
  EXPECT_TRUE(ReadASN1Boolean(node));
  node.SetContent(Unhex("01"));
  EXPECT_FALSE(ReadASN1Boolean(node));
}

TEST(TagTree, DecodesSingleValues) {
  const auto garbage = Unhex("0480");
  // Tag 0 marks a failed decode in both functions, but here the content is the whole input, while
  // DecodeASN1SingleElement returns none. Look at Tag before using Content.
  EXPECT_EQ(DecodeASN1Primitive(garbage).Tag, 0);
  EXPECT_EQ(DecodeASN1Primitive(garbage).Content, garbage);
  const auto sequence = DecodeASN1Primitive(Unhex("3003020101"));
  EXPECT_EQ(sequence.Tag, 0x30);
  EXPECT_EQ(Hex(sequence.Content), "020101");
  EXPECT_EQ(DecodeASN1SingleElement(Unhex("04010104010204")).Tag, 0);
  EXPECT_TRUE(DecodeASN1SingleElement(Unhex("04010104010204")).Content.empty());
  EXPECT_EQ(Hex(DecodeASN1SingleElement(Unhex("040101")).Content), "01");
  EXPECT_EQ(Hex(EncodeASN1Primitive(0x04, Unhex("0102"))), "04020102");
}

// The reader's own failures, each with its text.
TEST(Asn1Parser, RefusesMalformedHeaders) {
  // In order: a primitive of indefinite length, end octets with a nonzero length, nine length
  // octets, a BIT STRING without its unused-bits octet, contents cut short, and a length of
  // 0x7fffffff with two octets behind it. Texts are compared exactly, including the capital S in
  // the second.
  const struct {
    const char* Input;
    const char* Message;
  } cases[] = {
      {"0480", "Invalid ASN1 sequence"},
      {"0001", "Invalid ASN1 Sequence"},
      {"0489000000000000000000", "Block size too large"},
      {"03000500", "Invalid size"},
      {"030200", "Invalid ASN1 sequence"},
      {"04847fffffff0000", "Invalid size"},
  };
  for (const auto& c : cases) {
    const auto input = Unhex(c.Input);
    // Both callbacks advance this one position, so skipped and read octets stay in step. It never
    // passes the end, which keeps the subtraction below from wrapping.
    std::size_t at = 0;
    TASN1Parser parser;
    parser.InputLimit = static_cast<std::int64_t>(input.size());
    parser.OnReadData = [&](std::uint8_t* buffer, std::int32_t count) {
      const auto take = std::min<std::size_t>(static_cast<std::size_t>(count), input.size() - at);
      std::copy_n(input.data() + at, take, buffer);
      at += take;
      return static_cast<std::int32_t>(take);
    };
    parser.OnSkipData = [&](std::int64_t count) {
      const auto take = std::min<std::size_t>(static_cast<std::size_t>(count), input.size() - at);
      at += take;
      return static_cast<std::int64_t>(take);
    };
    parser.OnElement = [](const TASN1Element&) {};
    try {
      parser.Parse();
      ADD_FAILURE() << c.Input << " parsed";
    } catch (const EBaseError& error) {
      EXPECT_STREQ(error.what(), c.Message) << c.Input;
    }
  }
}

TEST(DerEncoding, MatchesTheShortestForms) {
  const struct {
    std::uint32_t Length;
    const char* Octets;
  } lengths[] = {{127, "7f"}, {128, "8180"}, {255, "81ff"}, {256, "820100"}, {65535, "82ffff"}, {65536, "83010000"}};
  for (const auto& l : lengths) EXPECT_EQ(Hex(EncodeASN1Length(l.Length)), l.Octets) << l.Length;
  // One of the two leading zeros stays, because 80 alone would be a negative INTEGER. Empty input
  // still yields one zero octet.
  EXPECT_EQ(Hex(EncodeASN1IntegerBytes(Unhex("000080"))), "02020080");
  EXPECT_EQ(Hex(EncodeASN1IntegerBytes({})), "020100");
  EXPECT_EQ(Hex(EncodeASN1Unsigned(0x01000000)), "020401000000");
  EXPECT_EQ(Hex(EncodeASN1BitString({})), "030100");
  EXPECT_EQ(Hex(EncodeASN1Boolean(false)), "010100");
  EXPECT_EQ(Hex(EncodeASN1Set({Unhex("0500"), GetEncodedNull()})), "310405000500");
  EXPECT_EQ(Hex(EncodeASN1Header(0x04, 0x123456789)), "04850123456789");
  EXPECT_EQ(Hex(EncodeASN1PrintableString("CN")), "1302434e");
}

}  // namespace
}  // namespace token::asn1
