#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "crypto/des.h"

namespace token::crypto {

// DES, triple DES and IDEA on 8-byte blocks held as two 32-bit words L and
// R, L holding block bytes 0..3 and R bytes 4..7, the first byte least
// significant. The transforms convert to the standard's byte order
// internally, so the bytes written back are the standard's output.

inline void LoadBlockWords(const std::uint8_t* block, std::uint32_t& l, std::uint32_t& r) {
  l = r = 0;
  for (int i = 3; i >= 0; --i) {
    l = (l << 8) | block[i];
    r = (r << 8) | block[4 + i];
  }
}

inline void StoreBlockWords(std::uint32_t l, std::uint32_t r, std::uint8_t* block) {
  for (int i = 0; i < 4; ++i) {
    block[i] = static_cast<std::uint8_t>(l >> (8 * i));
    block[4 + i] = static_cast<std::uint8_t>(r >> (8 * i));
  }
}

// A DES key's round subkeys, prepared for one direction.
struct TDESSchedule {
  ::crypto::TDesKey Key;
  ::crypto::TDesDirection Direction = ::crypto::TDesDirection::Encrypt;
};

void DESExpandKey(std::span<const std::uint8_t, 8> key, TDESSchedule& schedule);
void DESExpandDecryptionKey(std::span<const std::uint8_t, 8> key, TDESSchedule& schedule);
// Encrypts or decrypts according to the schedule.
void DESCrypt(std::uint32_t& l, std::uint32_t& r, const TDESSchedule& schedule);
// One initial permutation, 16 rounds with each schedule in turn, one final
// permutation: E(K1), D(K2), E(K3) encrypts, D(K3), E(K2), D(K1) decrypts.
void TripleDESCrypt(std::uint32_t& l, std::uint32_t& r, const TDESSchedule& first, const TDESSchedule& second,
                    const TDESSchedule& third);

// IDEA: 52 16-bit subkeys, for encryption or, inverted, for decryption.
using TIDEASchedule = std::array<std::uint16_t, 52>;

// The 16 key bytes as eight big-endian words, rotated left by 25 bits for
// each further group of eight subkeys.
void IDEAExpandKey(std::span<const std::uint8_t, 16> key, TIDEASchedule& schedule);
// Encryption subkeys to decryption subkeys: multiplicative inverses modulo
// 65537 and additive inverses, in reverse round order.
void IDEAInvertKey(const TIDEASchedule& z, TIDEASchedule& decryption);
// Encrypts or decrypts according to the subkeys.
void IDEACrypt(std::uint32_t& l, std::uint32_t& r, const TIDEASchedule& k);

}  // namespace token::crypto
