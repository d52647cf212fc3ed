#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "token/crypto/gost28147.h"

namespace token::crypto {

// GOST 28147-89 with a one-block input buffer: the modes ECB and CFB (gamma
// with feedback) and the MAC state, fed in pieces of any length. Input that
// ends inside a block waits for the next update; the finals produce nothing,
// so a trailing partial block is never encrypted.
class TGOST {
 public:
  static constexpr std::int32_t ModeECB = 0, ModeCFB = 2;
  static constexpr std::size_t BlockSize = 8, KeySize = 32;

  // The CryptoPro A S-boxes until a set is loaded; key zero, ECB, no vector.
  TGOST();
  explicit TGOST(const TGostSBoxes& sboxes);

  // Loads the set and resets the running state.
  void LoadSubstitutionBlock(const TGostSBoxes& sboxes);
  void LoadKey(std::span<const std::uint8_t> key) { FCipher.LoadKey(key); }
  void SetMode(std::int32_t mode) { FMode = mode; }
  std::int32_t Mode() const { return FMode; }
  // The first 8 bytes, zero-padded when shorter.
  void SetIV(std::span<const std::uint8_t> iv);
  TBytes GetIV() const { return TBytes(FIV.begin(), FIV.end()); }

  // Drops pending input and sets the working register to the vector.
  void Reset();
  void Assign(const TGOST& other) { *this = other; }

  // Output goes to `output` from `outputOffset`, which is resized to end
  // after the last whole block; `outputCount` receives how many bytes.
  void EncryptUpdate(std::span<const std::uint8_t> input, TBytes& output, std::size_t outputOffset,
                     std::size_t& outputCount);
  void DecryptUpdate(std::span<const std::uint8_t> input, TBytes& output, std::size_t outputOffset,
                     std::size_t& outputCount);
  void EncryptFinal(std::size_t& outputCount) const { outputCount = 0; }
  void DecryptFinal(std::size_t& outputCount) const { outputCount = 0; }
  // Reset, one update from the output offset, the final.
  void Encrypt(std::span<const std::uint8_t> input, TBytes& output, std::size_t outputOffset, std::size_t& outputCount);
  void Decrypt(std::span<const std::uint8_t> input, TBytes& output, std::size_t outputOffset, std::size_t& outputCount);
  // The same over a whole byte array.
  TBytes EncryptBytes(std::span<const std::uint8_t> input);
  TBytes DecryptBytes(std::span<const std::uint8_t> input);

  // The MAC: each whole block is XORed into the working register, which
  // then runs the 16-step cycle.
  void MACUpdate(std::span<const std::uint8_t> data);
  // Zero-pads pending bytes to a block and absorbs it, then returns the first
  // bits / 8 bytes of the state (all 8 for 64 bits or more).
  TBytes MACFinal(int bits);

 private:
  enum class TDirection { Encrypt, Decrypt, Absorb };
  void ProcessBlocks(std::span<const std::uint8_t> input, TBytes* output, std::size_t outputOffset,
                     std::size_t& outputCount, TDirection direction);
  // The MAC's loop: whole blocks are absorbed, the rest waits; no output.
  void AbsorbBlocks(std::span<const std::uint8_t> input);
  void Block(const std::uint8_t* in, std::uint8_t* out, TDirection direction);

  TGOSTBase FCipher;
  bool FLoaded = false;
  std::int32_t FMode = ModeECB;
  std::array<std::uint8_t, 8> FIV{};
  std::array<std::uint8_t, 8> FRegister{};
  std::array<std::uint8_t, 8> FGamma{};
  std::array<std::uint8_t, 8> FPending{};
  std::size_t FPendingCount = 0;
};

// MAC functions over a caller's TGOST.
void GOST28147MACUpdate(TGOST& gost, std::span<const std::uint8_t> data);
TBytes GOST28147MACFinal(TGOST& gost, int bits);

}  // namespace token::crypto
