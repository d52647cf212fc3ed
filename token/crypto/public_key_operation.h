#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace token::crypto {

// One software public-key operation of the built-in provider on one key.
// The provider gathers the input and runs the operation over all of it at
// the final step.
class TPublicKeyOperation {
 public:
  virtual ~TPublicKeyOperation() = default;

  bool InputIsHash = false;
  // The size of the key the operation runs on, in bits.
  std::int32_t KeyBits = 0;
  // The signature a verification checks.
  std::vector<std::uint8_t> Signature;

  // The length of a result in bytes (a signature, a ciphertext, a secret).
  virtual std::int32_t ResultSize() const = 0;
  virtual std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> input) const = 0;
  virtual std::vector<std::uint8_t> Decrypt(std::span<const std::uint8_t> input) const = 0;
  virtual std::vector<std::uint8_t> Sign(std::span<const std::uint8_t> input) const = 0;
  // A verification result (verdict::...).
  virtual std::int32_t Verify(std::span<const std::uint8_t> input) const = 0;
};

}  // namespace token::crypto
