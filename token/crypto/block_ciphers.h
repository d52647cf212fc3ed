#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace token::crypto {

// 16-byte block ciphers on blocks held as four 32-bit words, word i holding
// block bytes 4i..4i+3 with the first byte least significant. Each transform
// converts to its standard's byte order internally, so the bytes written back
// are the standard's output for the bytes given.

// Twofish: 16 rounds with input and output whitening. The key-dependent
// S-boxes are computed in full at expansion, folded together with the MDS
// multiplication into four word tables.
struct TTwofishSchedule {
  std::array<std::uint32_t, 40> K{};
  std::array<std::uint32_t, 4> S{};
  std::array<std::array<std::uint32_t, 256>, 4> Tables{};
  std::uint32_t KeyBits = 0;
};

// The key is 16, 24 or 32 bytes; the caller checks.
void TwofishExpandKey(std::span<const std::uint8_t> key, TTwofishSchedule& schedule);
void TwofishEncrypt(const TTwofishSchedule& schedule, std::uint32_t block[4]);
void TwofishDecrypt(const TTwofishSchedule& schedule, std::uint32_t block[4]);

// Serpent, bitsliced: 33 round keys of four words.
struct TSerpentSchedule {
  std::array<std::array<std::uint32_t, 4>, 33> K{};
};

// A key longer than 32 bytes is cut; a shorter one is followed by one byte
// 0x01 and zeros up to 32 bytes.
void SerpentExpandKey(std::span<const std::uint8_t> key, TSerpentSchedule& schedule);
void SerpentEncrypt(std::uint32_t block[4], const TSerpentSchedule& schedule);
void SerpentDecrypt(std::uint32_t block[4], const TSerpentSchedule& schedule);

// Camellia (RFC 3713): 18 rounds for 16-byte keys, 24 for 24- and 32-byte
// keys. The decryption schedule is the encryption schedule reordered, so one
// transform serves both directions.
struct TCamelliaSchedule {
  std::array<std::uint64_t, 4> KW{};
  std::array<std::uint64_t, 24> K{};
  std::array<std::uint64_t, 6> KE{};
};

// False, with the record untouched, unless the key is 16, 24 or 32 bytes.
bool CamelliaExpandKey(std::span<const std::uint8_t> key, TCamelliaSchedule& schedule);
bool CamelliaExpandDecryptionKey(std::span<const std::uint8_t> key, TCamelliaSchedule& schedule);
// longKey: the schedule comes from a 24- or 32-byte key.
void CamelliaCrypt(std::uint32_t block[4], const TCamelliaSchedule& schedule, bool longKey);

// SEED (RFC 4269): the round keys are derived from the 16 key bytes on every
// call and taken in reverse order to decrypt.
void SEEDCrypt(std::uint32_t block[4], std::span<const std::uint8_t, 16> key, bool decrypt);

}  // namespace token::crypto
