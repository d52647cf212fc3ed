#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace crypto {

// One DES key's schedule, made once when the key is set: the 16 round
// subkeys, each as eight 6-bit groups. Parity bits of the key are ignored.
class TDesKey {
 public:
  TDesKey() = default;
  explicit TDesKey(std::span<const std::uint8_t, 8> key);

  // Round subkey as eight 6-bit groups, first group first.
  const std::array<std::uint8_t, 8>& Subkey(int round) const { return FSubkeys[round]; }
  // The even and the odd groups of a round's subkey, placed where the round
  // function looks for them.
  std::uint32_t EvenGroups(int round) const { return FPacked[round][0]; }
  std::uint32_t OddGroups(int round) const { return FPacked[round][1]; }

 private:
  std::array<std::array<std::uint8_t, 8>, 16> FSubkeys{};
  std::array<std::array<std::uint32_t, 2>, 16> FPacked{};
};

enum class TDesDirection { Encrypt, Decrypt };

struct TDesStage {
  const TDesKey* Key;
  TDesDirection Direction;
};

// Runs the stages one after another on one 8-byte block in place. The initial
// and final permutations are applied once around all stages, which gives the
// same result as whole DES operations in a row.
void DesCryptStages(std::span<const TDesStage> stages, std::span<std::uint8_t, 8> block);

// Single DES (FIPS 46-3) on 8-byte blocks, in place.
class TDes {
 public:
  explicit TDes(std::span<const std::uint8_t, 8> key) : FKey(key) {}
  void EncryptBlock(std::span<std::uint8_t, 8> block) const;
  void DecryptBlock(std::span<std::uint8_t, 8> block) const;

 private:
  TDesKey FKey;
};

// Triple DES, encrypt-decrypt-encrypt (NIST SP 800-67). A 16-byte key is
// keying option 2 (K3 = K1), a 24-byte key option 1.
class TTripleDes {
 public:
  // Raises std::invalid_argument for a key of another length.
  explicit TTripleDes(std::span<const std::uint8_t> key);
  void EncryptBlock(std::span<std::uint8_t, 8> block) const;
  void DecryptBlock(std::span<std::uint8_t, 8> block) const;

 private:
  std::array<TDesKey, 3> FKeys;
};

}  // namespace crypto
