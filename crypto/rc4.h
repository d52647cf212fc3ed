#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace crypto {

// RC4 key stream. The indices and the permutation persist, so successive
// calls continue one stream.
class TRc4 {
 public:
  // Throws std::invalid_argument for an empty key or one above 256 bytes.
  explicit TRc4(std::span<const std::uint8_t> key);

  // out = in XOR the next in.size() key-stream bytes; in and out may be the
  // same buffer. out must be at least as long as in.
  void Apply(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
  void Skip(std::size_t count);

  std::uint8_t I() const { return FI; }
  std::uint8_t J() const { return FJ; }
  const std::array<std::uint8_t, 256>& Permutation() const { return FS; }

 private:
  std::uint8_t NextByte();

  std::uint8_t FI = 0;
  std::uint8_t FJ = 0;
  std::array<std::uint8_t, 256> FS{};
};

}  // namespace crypto
