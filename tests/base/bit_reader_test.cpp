#include "base/bit_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(BitReader, ReadsMostSignificantBitFirst) {
  const std::uint8_t data[] = {0b10110010, 0xFF, 0x01};
  base::TBitReader in(data);
  EXPECT_EQ(in.Bit(), 1u);
  EXPECT_EQ(in.Bits(3), 0b011u);
  EXPECT_EQ(in.Peek(8), 0b00101111u);
  EXPECT_EQ(in.Bits(12), 0b001011111111u);
  in.AlignToByte();
  EXPECT_EQ(in.BytePosition(), 2u);
  EXPECT_EQ(in.Bits(8), 1u);
  EXPECT_TRUE(in.AtEnd());
}

TEST(BitReader, StopsAtTheEndUnlessPadded) {
  const std::uint8_t data[] = {0xA0};
  base::TBitReader in(data);
  EXPECT_THROW(in.Bits(9), base::EOutOfData);
  EXPECT_EQ(in.BitPosition(), 0u);
  EXPECT_EQ(in.BitsOr(12, 1), 0xA0Fu);
  EXPECT_THROW(in.Bit(), base::EOutOfData);
  EXPECT_EQ(in.Peek(4), 0u);
}

}  // namespace
