#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace crypto {

// SHA-256 and SHA-224 (FIPS 180-4), fed in pieces.
class TSha256 {
 public:
  static constexpr std::size_t BlockSize = 64;
  static constexpr std::size_t DigestSize = 32;

  TSha256();
  void Reset();
  void Update(std::span<const std::uint8_t> data);
  // Ends the message and starts a new one.
  std::array<std::uint8_t, DigestSize> Final();

 protected:
  explicit TSha256(const std::array<std::uint32_t, 8>& initial);

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> FInitial;
  std::array<std::uint32_t, 8> FState{};
  std::array<std::uint8_t, BlockSize> FBuffer{};
  std::size_t FBuffered = 0;
  std::uint64_t FLength = 0;
};

class TSha224 : private TSha256 {
 public:
  static constexpr std::size_t DigestSize = 28;
  using TSha256::BlockSize;
  using TSha256::Reset;
  using TSha256::Update;

  TSha224();
  std::array<std::uint8_t, DigestSize> Final();
};

std::array<std::uint8_t, TSha256::DigestSize> Sha256(std::span<const std::uint8_t> data);
std::array<std::uint8_t, TSha224::DigestSize> Sha224(std::span<const std::uint8_t> data);

}  // namespace crypto
