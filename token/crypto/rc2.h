#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace token::crypto {

using TBytes = std::vector<std::uint8_t>;

// RC2 (RFC 2268) with the effective key length fixed at 8 x the key
// length: 64 16-bit words of schedule, one for both directions.
using TRC2Schedule = std::array<std::uint16_t, 64>;

// Raises EEncryptionError "Invalid key size [%d bits]" for an empty key or
// one above 128 bytes; the schedule is then left as it was.
void RC2ExpandKey(std::span<const std::uint8_t> key, TRC2Schedule& schedule);
// On the two words of one 8-byte block (word i holding bytes 4i..4i+3,
// the first byte least significant), which RC2 reads as four
// little-endian 16-bit words.
void RC2Encrypt(std::uint32_t& left, std::uint32_t& right, const TRC2Schedule& k);
void RC2Decrypt(std::uint32_t& left, std::uint32_t& right, const TRC2Schedule& k);

// RC2-CBC parameters: SEQUENCE { version INTEGER OPTIONAL, iv OCTET STRING }.
struct TRC2Parameters {
  TBytes IV;
  std::int32_t EffectiveBits = 32;
};
std::optional<TRC2Parameters> RC2ReadParameters(std::span<const std::uint8_t> der);
TBytes RC2WriteParameters(std::span<const std::uint8_t> iv, std::int32_t effectiveBits);

}  // namespace token::crypto
