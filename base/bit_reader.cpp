#include "base/bit_reader.h"

namespace base {

unsigned TBitReader::Bit() {
  if (AtEnd()) throw EOutOfData("bit data ends early");
  return BitAt(FBit++);
}

std::uint32_t TBitReader::Bits(unsigned count) {
  if (count > 32) throw EOverflow("more than 32 bits at once");
  if (count > BitsLeft()) throw EOutOfData("bit data ends early");
  std::uint32_t value = 0;
  for (unsigned i = 0; i < count; ++i) value = value << 1 | BitAt(FBit++);
  return value;
}

std::uint32_t TBitReader::BitsOr(unsigned count, unsigned padBit) {
  if (count > 32) throw EOverflow("more than 32 bits at once");
  std::uint32_t value = 0;
  for (unsigned i = 0; i < count; ++i, ++FBit) value = value << 1 | (FBit < TotalBits() ? BitAt(FBit) : (padBit & 1u));
  return value;
}

std::uint32_t TBitReader::Peek(unsigned count) const {
  if (count > 32) throw EOverflow("more than 32 bits at once");
  std::uint32_t value = 0;
  for (unsigned i = 0; i < count; ++i) {
    std::size_t index = FBit + i;
    value = value << 1 | (index < TotalBits() ? BitAt(index) : 0u);
  }
  return value;
}

void TBitReader::SkipBits(std::size_t count) {
  if (count > BitsLeft()) throw EOutOfData("bit data ends early");
  FBit += count;
}

}  // namespace base
