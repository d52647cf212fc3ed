#include "card_common/hex_helpers.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace card_common;

TEST(HexHelpers, ConvertBothWaysAndReversed) {
  const Bytes bytes = {0x00, 0x0A, 0xFF};
  EXPECT_EQ(BytesToHex(bytes), "000AFF");
  EXPECT_EQ(BytesToHex(bytes, true), "FF0A00");
  EXPECT_EQ(BytesToHex({}), "");
  EXPECT_EQ(HexToBytes("ABC"), (Bytes{0xAB, 0xC0}));
  EXPECT_EQ(HexToBytes("ABC", true), (Bytes{0xBC, 0x0A}));
  EXPECT_EQ(HexToBytes("a1B2"), (Bytes{0xA1, 0xB2}));
  EXPECT_EQ(HexToBytes(""), Bytes{});
  EXPECT_EQ(HexByteCount("ABC"), 2u);
  EXPECT_EQ(HexByteCount(""), 0u);
  EXPECT_THROW(HexToBytes("A G0"), base::EConversion);
}

TEST(HexHelpers, ObjectIdentifiers) {
  EXPECT_EQ(OidTextToHex("1.2.840.113549"), "2A864886F70D");
  EXPECT_EQ(OidTextToHex("1.2.840.113549.2.5."), "2A864886F70D0205");
  EXPECT_EQ(OidTextToHex("2.5.4.3"), "550403");
  for (const char* bad : {"1.2", "", "x.2.3", "1..3", "1.2.a"}) EXPECT_EQ(OidTextToHex(bad), "") << bad;
  EXPECT_EQ(OidBytesToText(HexToBytes("2A864886F70D")), "1.2.840.113549");
  EXPECT_EQ(OidBytesToText({}), "");
}

TEST(HexHelpers, ByteAndListHelpers) {
  EXPECT_EQ(CompareBytes(Bytes{1, 0x80}, Bytes{1, 0x7F}), 1);
  EXPECT_EQ(CompareBytes(Bytes{1, 2}, Bytes{1, 3}), -1);
  EXPECT_EQ(CompareBytes(Bytes{1, 2}, Bytes{1, 2}), 0);
  EXPECT_EQ(ReverseCopy(Bytes{1, 2, 3}), (Bytes{3, 2, 1}));
  EXPECT_EQ(IndexOfValue({"a=x", "y", "b=ABC", "c=abc"}, "abc"), 2);
  EXPECT_EQ(IndexOfValue({"a=x"}, "y"), -1);
  EXPECT_EQ(RotateLeft32(0x80000001u, 1), 0x00000003u);
  EXPECT_EQ(RotateLeft32(0x12345678u, 36), 0x23456781u);
}

TEST(HexHelpers, RandomBytesStayInTheirRange) {
  const Bytes bytes = RandomBytesInRange(4096, 1, 255);
  ASSERT_EQ(bytes.size(), 4096u);
  for (std::uint8_t b : bytes) ASSERT_NE(b, 0);
  const Bytes low = RandomBytesInRange(4096, 0, 254);
  for (std::uint8_t b : low) ASSERT_NE(b, 255);
}

}  // namespace
