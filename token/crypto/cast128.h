#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace token::crypto {

// CAST-128 (RFC 2144): the 16 masking keys Km and the 16 rotation keys Kr
// (5 bits each) of one key; one schedule for both directions.
struct TCAST128Schedule {
  std::array<std::uint32_t, 16> Km{};
  std::array<std::uint32_t, 16> Kr{};
  // 16 rounds; 12 for keys of 80 bits or fewer (RFC 2144 section 2.5).
  std::int32_t Rounds = 16;
};

// The cipher class passes 16 key bytes. A shorter key (5 to 15 bytes) is
// padded with zero bytes as RFC 2144 describes, so that the standard's
// 40- and 80-bit vectors can be reproduced; longer keys are cut to 16 bytes.
void CAST128ExpandKey(std::span<const std::uint8_t> key, TCAST128Schedule& schedule);
// On the two block words, each holding 4 block bytes with the first byte
// least significant; the standard's big-endian halves are formed inside.
void CAST128Encrypt(std::uint32_t& left, std::uint32_t& right, const TCAST128Schedule& schedule);
void CAST128Decrypt(std::uint32_t& left, std::uint32_t& right, const TCAST128Schedule& schedule);

}  // namespace token::crypto
