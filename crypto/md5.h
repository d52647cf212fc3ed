#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace crypto {

// MD5 (RFC 1321), fed in pieces.
class TMd5 {
 public:
  static constexpr std::size_t kDigestSize = 16;
  using TDigest = std::array<std::uint8_t, kDigestSize>;

  void Update(std::span<const std::uint8_t> data);
  // The digest of everything fed so far; the object starts afresh afterwards.
  TDigest Final();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 4> FState{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  std::array<std::uint8_t, 64> FBuffer{};
  std::size_t FBuffered = 0;
  std::uint64_t FLength = 0;
};

TMd5::TDigest Md5(std::span<const std::uint8_t> data);

}  // namespace crypto
