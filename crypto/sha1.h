#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace crypto {

// SHA-1 (FIPS 180-4), fed in pieces.
class TSha1 {
 public:
  static constexpr std::size_t kDigestSize = 20;
  using TDigest = std::array<std::uint8_t, kDigestSize>;

  void Update(std::span<const std::uint8_t> data);
  // The digest of everything fed so far; the object starts afresh afterwards.
  TDigest Final();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 5> FState{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::array<std::uint8_t, 64> FBuffer{};
  std::size_t FBuffered = 0;
  std::uint64_t FLength = 0;
};

TSha1::TDigest Sha1(std::span<const std::uint8_t> data);

}  // namespace crypto
