#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace token::crypto {

// CAST-128 (RFC 2144): the 16 masking keys Km and the 16 rotation keys Kr
// (5 bits each) of one 16-byte key; one schedule for both directions. Only
// full-length keys reach it, so the 12-round variant for keys of 80 bits or
// fewer never arises.
struct TCAST128Schedule {
  std::array<std::uint32_t, 16> Km{};
  std::array<std::uint32_t, 16> Kr{};
};

void CAST128ExpandKey(std::span<const std::uint8_t, 16> key, TCAST128Schedule& schedule);
// On the two block words, each holding 4 block bytes with the first byte
// least significant; the standard's big-endian halves are formed inside.
void CAST128Encrypt(std::uint32_t& left, std::uint32_t& right, const TCAST128Schedule& schedule);
void CAST128Decrypt(std::uint32_t& left, std::uint32_t& right, const TCAST128Schedule& schedule);

}  // namespace token::crypto
