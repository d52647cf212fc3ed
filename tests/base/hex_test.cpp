#include "base/hex.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Hex, WritesUpperCaseAndReadsEither) {
  const Bytes bytes = {0x00, 0xAB, 0x7F, 0xFE};
  EXPECT_EQ(base::BytesToHex(bytes), "00AB7FFE");
  EXPECT_EQ(base::BytesToHex(bytes, base::THexCase::Lower), "00ab7ffe");
  EXPECT_EQ(base::HexToBytes("00aB7Ffe"), bytes);
  EXPECT_EQ(base::HexToBytes(""), Bytes{});
}

TEST(Hex, OddLengthsFollowTheCallersRule) {
  EXPECT_THROW(base::HexToBytes("ABC"), base::EConversion);
  EXPECT_EQ(base::HexToBytes("ABC", base::TOddHex::AppendZero), (Bytes{0xAB, 0xC0}));
  EXPECT_EQ(base::HexToBytes("ABC", base::TOddHex::PrependZero), (Bytes{0x0A, 0xBC}));
}

TEST(Hex, RefusesPairsThatAreNotHexadecimal) {
  for (const char* bad : {"0G", "G0", "  ", "0x", "A\xff"})
    EXPECT_THROW(base::HexToBytes(bad), base::EConversion) << bad;
}

}  // namespace
