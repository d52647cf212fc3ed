#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace token::crypto {

using TBytes = std::vector<std::uint8_t>;

// The eight integers of a PKCS#1 RSAPrivateKey, big-endian without sign
// bytes. A key made from n, e and d alone leaves the others empty.
struct TRSAPrivateValues {
  TBytes N, E, D, P, Q, DP, DQ, QInv;
};

// PKCS#1 RSAPublicKey (raw) or an X.509 SubjectPublicKeyInfo with
// rsaEncryption (not raw); nullopt when the bytes are not one.
std::optional<std::pair<TBytes, TBytes>> DecodeRSAPublicKey(std::span<const std::uint8_t> der, bool raw);
TBytes EncodeRSAPublicKey(std::span<const std::uint8_t> modulus, std::span<const std::uint8_t> exponent, bool raw);
// A PKCS#1 RSAPrivateKey, or the short SEQUENCE { n, e, d } this library
// writes for a key that has only those; nullopt also when a value is 0.
std::optional<TRSAPrivateValues> DecodeRSAPrivateKey(std::span<const std::uint8_t> der);
TBytes EncodeRSAPrivateKey(const TRSAPrivateValues& values);

// Unsigned big-endian bytes without leading zeros.
TBytes StripLeadingZeros(std::span<const std::uint8_t> bytes);

}  // namespace token::crypto
