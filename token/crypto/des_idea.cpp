/*
 * Runs DES, triple DES and IDEA on one block held as two 32-bit words. A key is first expanded
 * into a schedule, and the schedule alone decides between encryption and decryption, so the crypt
 * functions take no direction. The DES calls go through RunStages to the shared stage routine,
 * while IDEA is computed here in 16-bit arithmetic.
 */
#include "token/crypto/des_idea.h"

namespace token::crypto {
namespace {

void RunStages(std::uint32_t& l, std::uint32_t& r, std::span<const ::crypto::TDesStage> stages) {
  std::array<std::uint8_t, 8> block;
  StoreBlockWords(l, r, block.data());
  ::crypto::DesCryptStages(stages, block);
  LoadBlockWords(block.data(), l, r);
}

constexpr std::uint32_t IDEAModulus = 65537;

// Multiplication modulo 65537 with 0 standing for 65536.
std::uint16_t IDEAMul(std::uint32_t a, std::uint32_t b) {
  // Operands must not exceed 65536. A product of 65536 modulo 65537 becomes 0 again in the cast:
  // IDEAMul(0, 1) is 0, and IDEAMul(0, 2) is 131072 % 65537 = 65535.
  if (a == 0) a = 65536;
  if (b == 0) b = 65536;
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(a) * b % IDEAModulus);
}

// By Fermat's theorem x to the power 65535 is its inverse modulo the prime 65537; the loop gets it
// by squaring and multiplying.
std::uint16_t IDEAInverse(std::uint16_t x) {
  if (x <= 1) return x;  // 0 (65536) and 1 are their own inverses
  std::uint64_t result = 1, base = x;
  for (std::uint32_t exponent = IDEAModulus - 2; exponent; exponent >>= 1) {
    if (exponent & 1) result = result * base % IDEAModulus;
    base = base * base % IDEAModulus;
  }
  return static_cast<std::uint16_t>(result);
}

// Inverse for addition modulo 65536; 0 stays 0 because the cast drops the 17th bit.
std::uint16_t Negate(std::uint16_t x) { return static_cast<std::uint16_t>(0x10000 - x); }

}  // namespace

void DESExpandKey(std::span<const std::uint8_t, 8> key, TDESSchedule& schedule) {
  schedule = {::crypto::TDesKey(key), ::crypto::TDesDirection::Encrypt};
}

void DESExpandDecryptionKey(std::span<const std::uint8_t, 8> key, TDESSchedule& schedule) {
  schedule = {::crypto::TDesKey(key), ::crypto::TDesDirection::Decrypt};
}

void DESCrypt(std::uint32_t& l, std::uint32_t& r, const TDESSchedule& schedule) {
  const ::crypto::TDesStage stage{&schedule.Key, schedule.Direction};
  RunStages(l, r, std::span(&stage, 1));
}

void TripleDESCrypt(std::uint32_t& l, std::uint32_t& r, const TDESSchedule& first, const TDESSchedule& second,
                    const TDESSchedule& third) {
  const ::crypto::TDesStage stages[3] = {
      {&first.Key, first.Direction}, {&second.Key, second.Direction}, {&third.Key, third.Direction}};
  RunStages(l, r, stages);
}

void IDEAExpandKey(std::span<const std::uint8_t, 16> key, TIDEASchedule& schedule) {
  for (std::size_t i = 0; i < 52; ++i) {
    // Start of subkey i in the unrotated key, which stands in for rotating it: subkey 8 starts at
    // bit 25, and subkey 15 at 25 + 112 = 137, which wraps to bit 9.
    const std::size_t bit = (i / 8) * 25 % 128 + (i % 8) * 16;
    std::uint32_t word = 0;
    for (int b = 0; b < 16; ++b) {
      const std::size_t at = (bit + static_cast<std::size_t>(b)) % 128;
      word = (word << 1) | ((key[at / 8] >> (7 - at % 8)) & 1);
    }
    schedule[i] = static_cast<std::uint16_t>(word);
  }
}

void IDEAInvertKey(const TIDEASchedule& z, TIDEASchedule& decryption) {
  TIDEASchedule d{};
  for (int round = 0; round < 9; ++round) {
    const int from = 6 * (8 - round);  // the output transform of the forward cipher comes first
    // Each round exchanges the middle words and the output transform undoes the last exchange, so
    // the additive subkeys change places in all groups but the outer two.
    const bool outer = round == 0 || round == 8;
    d[6 * round] = IDEAInverse(z[from]);
    d[6 * round + 1] = Negate(z[from + (outer ? 1 : 2)]);
    d[6 * round + 2] = Negate(z[from + (outer ? 2 : 1)]);
    d[6 * round + 3] = IDEAInverse(z[from + 3]);
    if (round < 8) {
      // These two belong to the preceding forward round: d[4] and d[5] are z[46] and z[47].
      d[6 * round + 4] = z[from - 2];
      d[6 * round + 5] = z[from - 1];
    }
  }
  decryption = d;  // the two records may be one
}

void IDEACrypt(std::uint32_t& l, std::uint32_t& r, const TIDEASchedule& k) {
  std::uint8_t block[8];
  StoreBlockWords(l, r, block);
  std::uint16_t x[4];
  for (int i = 0; i < 4; ++i) x[i] = static_cast<std::uint16_t>((block[2 * i] << 8) | block[2 * i + 1]);
  for (int round = 0; round < 8; ++round) {
    const std::uint16_t* z = &k[6 * static_cast<std::size_t>(round)];
    const std::uint16_t a = IDEAMul(x[0], z[0]);
    const auto b = static_cast<std::uint16_t>(x[1] + z[1]);
    const auto c = static_cast<std::uint16_t>(x[2] + z[2]);
    const std::uint16_t d = IDEAMul(x[3], z[3]);
    // The new words keep a ^ c and b ^ d as x[0] ^ x[1] and x[2] ^ x[3], so decryption can
    // recompute t1 and t2 and cancel them.
    const std::uint16_t t1 = IDEAMul(a ^ c, z[4]);
    const std::uint16_t t2 = IDEAMul(static_cast<std::uint16_t>(t1 + (b ^ d)), z[5]);
    const auto t3 = static_cast<std::uint16_t>(t1 + t2);
    x[0] = a ^ t2;
    x[1] = c ^ t2;  // the middle words change places
    x[2] = b ^ t3;
    x[3] = d ^ t3;
  }
  // Taking x[2] before x[1] undoes the exchange made by the eighth round.
  const std::uint16_t y[4] = {IDEAMul(x[0], k[48]), static_cast<std::uint16_t>(x[2] + k[49]),
                              static_cast<std::uint16_t>(x[1] + k[50]), IDEAMul(x[3], k[51])};
  for (int i = 0; i < 4; ++i) {
    block[2 * i] = static_cast<std::uint8_t>(y[i] >> 8);
    block[2 * i + 1] = static_cast<std::uint8_t>(y[i]);
  }
  LoadBlockWords(block, l, r);
}

}  // namespace token::crypto
