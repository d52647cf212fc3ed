#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace crypto {

// MD2 (RFC 1319), fed in pieces.
class TMd2 {
 public:
  static constexpr std::size_t kDigestSize = 16;
  using TDigest = std::array<std::uint8_t, kDigestSize>;

  void Update(std::span<const std::uint8_t> data);
  // The digest of everything fed so far; the object starts afresh afterwards.
  TDigest Final();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint8_t, 48> FState{};
  std::array<std::uint8_t, 16> FChecksum{};
  std::array<std::uint8_t, 16> FBuffer{};
  std::size_t FBuffered = 0;
};

TMd2::TDigest Md2(std::span<const std::uint8_t> data);

}  // namespace crypto
