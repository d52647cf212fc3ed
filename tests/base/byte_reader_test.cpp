#include "base/byte_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteReader, ReadsBothByteOrders) {
  const std::uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02, 0x03};
  base::TByteReader in(data);
  EXPECT_EQ(in.U16(), 0x1234);
  EXPECT_EQ(in.U16LE(), 0x7856);
  EXPECT_EQ(in.U32(), 0x9ABCDEF0u);
  EXPECT_EQ(in.U24(), 0x010203u);
  EXPECT_TRUE(in.AtEnd());
  in.Seek(0);
  EXPECT_EQ(in.U32LE(), 0x78563412u);
  EXPECT_EQ(in.S8(), static_cast<std::int8_t>(0x9A));
}

TEST(ByteReader, NeverReadsPastTheEnd) {
  const std::uint8_t data[] = {1, 2, 3};
  base::TByteReader in(data);
  EXPECT_THROW(in.U32(), base::EOutOfData);
  EXPECT_EQ(in.Position(), 0u) << "a failed read consumes nothing";
  EXPECT_THROW(in.Bytes(4), base::EOutOfData);
  EXPECT_THROW(in.Seek(4), base::EOutOfData);
  auto sub = in.Sub(2);
  EXPECT_EQ(sub.Remaining(), 2u);
  EXPECT_THROW(sub.U24(), base::EOutOfData);
  EXPECT_EQ(in.U8(), 3);
  EXPECT_THROW(in.Peek(), base::EOutOfData);
  EXPECT_THROW(in.Skip(static_cast<std::size_t>(-1)), base::EOutOfData);
}

}  // namespace
