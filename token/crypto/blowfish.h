#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace token::crypto {

// The Blowfish state of one key: the P-array and the four S-boxes.
struct TBlowfishSchedule {
  std::array<std::uint32_t, 18> P{};
  std::array<std::array<std::uint32_t, 256>, 4> S{};
};

// Loads the constant tables (the fractional hexadecimal digits of pi),
// mixes in the key (at least one byte; bytes past the 72nd have no effect)
// and expands.
void BlowfishInit(TBlowfishSchedule& schedule, std::span<const std::uint8_t> key);
// On big-endian words: the first byte of each half is the most significant.
void BlowfishEncrypt(const TBlowfishSchedule& schedule, std::uint32_t& left, std::uint32_t& right);
void BlowfishDecrypt(const TBlowfishSchedule& schedule, std::uint32_t& left, std::uint32_t& right);

}  // namespace token::crypto
