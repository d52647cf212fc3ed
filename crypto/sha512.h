#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace crypto {

// SHA-512 and SHA-384 (FIPS 180-4), fed in pieces.
class TSha512 {
 public:
  static constexpr std::size_t BlockSize = 128;
  static constexpr std::size_t DigestSize = 64;

  TSha512();
  void Reset();
  void Update(std::span<const std::uint8_t> data);
  // Ends the message and starts a new one.
  std::array<std::uint8_t, DigestSize> Final();

 protected:
  explicit TSha512(const std::array<std::uint64_t, 8>& initial);

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint64_t, 8> FInitial;
  std::array<std::uint64_t, 8> FState{};
  std::array<std::uint8_t, BlockSize> FBuffer{};
  std::size_t FBuffered = 0;
  std::uint64_t FLength = 0;  // bytes; messages stay far below 2^61 bytes
};

class TSha384 : private TSha512 {
 public:
  static constexpr std::size_t DigestSize = 48;
  using TSha512::BlockSize;
  using TSha512::Reset;
  using TSha512::Update;

  TSha384();
  std::array<std::uint8_t, DigestSize> Final();
};

std::array<std::uint8_t, TSha512::DigestSize> Sha512(std::span<const std::uint8_t> data);
std::array<std::uint8_t, TSha384::DigestSize> Sha384(std::span<const std::uint8_t> data);

}  // namespace crypto
