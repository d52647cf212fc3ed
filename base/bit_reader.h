#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error.h"

namespace base {

// Reads bits most significant first. Bits() raises EOutOfData past the end;
// codecs whose standard pads with zero or one bits use BitsOr() instead.
class TBitReader {
 public:
  TBitReader() = default;
  explicit TBitReader(std::span<const std::uint8_t> data) : FData(data) {}

  unsigned Bit();
  // Up to 32 bits, the first read in the most significant position.
  std::uint32_t Bits(unsigned count);
  // As Bits(), but bits beyond the end read as padBit.
  std::uint32_t BitsOr(unsigned count, unsigned padBit);
  // The next count bits without consuming them, padded with zeros past the end.
  std::uint32_t Peek(unsigned count) const;
  void SkipBits(std::size_t count);
  void AlignToByte() { FBit = (FBit + 7) & ~std::size_t{7}; }

  std::size_t BitPosition() const { return FBit; }
  std::size_t BytePosition() const { return (FBit + 7) / 8; }
  std::size_t BitsLeft() const { return FBit >= TotalBits() ? 0 : TotalBits() - FBit; }
  bool AtEnd() const { return FBit >= TotalBits(); }

 private:
  std::size_t TotalBits() const { return FData.size() * 8; }
  unsigned BitAt(std::size_t index) const { return FData[index / 8] >> (7 - index % 8) & 1u; }

  std::span<const std::uint8_t> FData;
  std::size_t FBit = 0;
};

}  // namespace base
