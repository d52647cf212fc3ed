#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "crypto/rc4.h"
#include "token/asn1/base_error.h"

namespace token::crypto {

class EEncryptionError : public asn1::EBaseError {
 public:
  using asn1::EBaseError::EBaseError;
};

// RC4 with the token library's key rule: 1 to 32 bytes, else
// EEncryptionError "Invalid key size [%d bits]".
::crypto::TRc4 RC4Init(std::span<const std::uint8_t> key);
// output = input XOR the next input.size() key-stream bytes; the two may be
// one buffer, output at least as long as input. Always true.
bool RC4Encrypt(::crypto::TRc4& state, std::span<const std::uint8_t> input, std::span<std::uint8_t> output);
bool RC4Decrypt(::crypto::TRc4& state, std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

// Rabbit (RFC 4503): 128-bit key, 64-bit IV, key stream 16 bytes at a time.
struct TRabbitState {
  std::array<std::uint32_t, 8> X{}, C{};
  std::uint32_t Carry = 0;
  std::array<std::uint32_t, 8> MasterX{}, MasterC{};
  std::uint32_t MasterCarry = 0;
};

// Raise EPrimitiveError with the texts the caller of the primitives expects.
void RabbitKeySetup(TRabbitState& state, std::span<const std::uint8_t> key);
// 16 bytes given, the first 8 used; restarts from the key set-up.
void RabbitIVSetup(TRabbitState& state, std::span<const std::uint8_t> iv);
// output = input XOR key stream; both of one length, a multiple of 16.
void RabbitCrypt(TRabbitState& state, std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

}  // namespace token::crypto
