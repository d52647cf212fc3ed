#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace crypto {

// AES (FIPS 197) on blocks held as four 32-bit words, word i holding block
// bytes 4i..4i+3 with the first byte least significant. Round keys follow the
// same byte order, in the order of the standard's w[i].
constexpr std::size_t AesBlockSize = 16;
constexpr int AesMaxRounds = 14;
constexpr std::size_t AesMaxScheduleWords = 4 * (AesMaxRounds + 1);

// Returns the number of rounds for a key of that many bytes (10, 12, 14), or 0.
int AesRoundsForKey(std::size_t keyBytes);

// Expands a 16-, 24- or 32-byte key into 4 * (rounds + 1) words (a 24-byte
// key writes 54 words: the last step of the expansion runs past the rounds).
// The caller checks the key length.
void AesExpandKeyWords(std::span<const std::uint8_t> key, std::uint32_t* schedule);

// Turns an encryption schedule into one for the equivalent inverse cipher:
// InvMixColumns on round keys 1 to rounds - 1, keys 0 and rounds kept.
void AesPrepareDecryptionWords(std::uint32_t* schedule, int rounds);

void AesEncryptWords(std::uint32_t block[4], const std::uint32_t* schedule, int rounds);
// Takes a schedule prepared by AesPrepareDecryptionWords and starts from its
// last round key.
void AesDecryptWords(std::uint32_t block[4], const std::uint32_t* schedule, int rounds);

// One key, expanded once for both directions.
class TAes {
 public:
  // Throws std::invalid_argument unless the key is 16, 24 or 32 bytes.
  explicit TAes(std::span<const std::uint8_t> key);

  int Rounds() const { return FRounds; }
  void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  // Cipher-block chaining over whole blocks, in place; the vector is updated
  // so that successive calls continue one chain. Throws std::invalid_argument
  // when the data is not a whole number of blocks.
  void CbcEncrypt(std::array<std::uint8_t, AesBlockSize>& iv, std::span<std::uint8_t> data) const;
  void CbcDecrypt(std::array<std::uint8_t, AesBlockSize>& iv, std::span<std::uint8_t> data) const;

 private:
  int FRounds = 0;
  std::array<std::uint32_t, AesMaxScheduleWords> FEncrypt{};
  std::array<std::uint32_t, AesMaxScheduleWords> FDecrypt{};
};

// Fixed-size schedules and transforms, one set per key length: the record
// sizes of the standard's w[i] (a 24-byte key's expansion writes two words
// past the 52 its rounds use).
using TAesSchedule128 = std::array<std::uint32_t, 44>;
using TAesSchedule192 = std::array<std::uint32_t, 54>;
using TAesSchedule256 = std::array<std::uint32_t, 60>;

void AESExpandKey128(std::span<const std::uint8_t, 16> key, TAesSchedule128& schedule);
void AESExpandKey192(std::span<const std::uint8_t, 24> key, TAesSchedule192& schedule);
void AESExpandKey256(std::span<const std::uint8_t, 32> key, TAesSchedule256& schedule);
// Encryption schedule to decryption schedule, in place.
void AESPrepareDecryption128(TAesSchedule128& schedule);
void AESPrepareDecryption192(TAesSchedule192& schedule);
void AESPrepareDecryption256(TAesSchedule256& schedule);
void AESEncrypt128(std::uint32_t block[4], const TAesSchedule128& schedule);
void AESEncrypt192(std::uint32_t block[4], const TAesSchedule192& schedule);
void AESEncrypt256(std::uint32_t block[4], const TAesSchedule256& schedule);
void AESDecrypt128(std::uint32_t block[4], const TAesSchedule128& schedule);
void AESDecrypt192(std::uint32_t block[4], const TAesSchedule192& schedule);
void AESDecrypt256(std::uint32_t block[4], const TAesSchedule256& schedule);
// 16 input bytes read as four little-endian words, encrypted, written back.
void AESEncryptBytes128(std::span<const std::uint8_t, 16> input, const TAesSchedule128& schedule,
                        std::span<std::uint8_t, 16> output);

}  // namespace crypto
