#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace token::crypto {

// The encodings of RSA's schemes (PKCS#1 v2.2), over an encoded message of
// the modulus length. The decoders of the encryption schemes look at every
// byte whatever it holds, so that how long they take tells nothing of where
// a block went wrong; they answer nothing for any fault.
namespace rsa_padding {

using TBytes = std::vector<std::uint8_t>;

// MGF1 with a hash code of the hash facility.
TBytes Mgf1(std::int32_t hash, std::span<const std::uint8_t> seed, std::size_t length);

// RSAES-PKCS1-v1_5: 00 02 PS 00 M with at least eight non-zero PS bytes.
// `random` fills a buffer with random bytes.
TBytes EncodeV15Encryption(std::span<const std::uint8_t> message, std::size_t length,
                           void (*random)(std::span<std::uint8_t>));
std::optional<TBytes> DecodeV15Encryption(std::span<const std::uint8_t> block);

// RSAES-OAEP with a label; hash and mask hash may differ.
TBytes EncodeOaep(std::span<const std::uint8_t> message, std::size_t length, std::int32_t hash, std::int32_t maskHash,
                  std::span<const std::uint8_t> label, void (*random)(std::span<std::uint8_t>));
std::optional<TBytes> DecodeOaep(std::span<const std::uint8_t> block, std::int32_t hash, std::int32_t maskHash,
                                 std::span<const std::uint8_t> label);

// EMSA-PKCS1-v1_5 for a block T (DigestInfo or bare digest): 00 01 FF.. 00 T.
std::optional<TBytes> EncodeV15Signature(std::span<const std::uint8_t> t, std::size_t length);

// EMSA-PSS for a message digest, with the modulus' bit count; the block is
// the modulus length, with a leading zero byte where the bits ask for it.
TBytes EncodePss(std::span<const std::uint8_t> digest, std::size_t modulusBits, std::int32_t hash,
                 std::int32_t maskHash, std::size_t saltLength, void (*random)(std::span<std::uint8_t>));
bool VerifyPss(std::span<const std::uint8_t> block, std::span<const std::uint8_t> digest, std::size_t modulusBits,
               std::int32_t hash, std::int32_t maskHash, std::size_t saltLength);

}  // namespace rsa_padding
}  // namespace token::crypto
