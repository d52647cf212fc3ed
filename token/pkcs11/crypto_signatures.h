#pragma once

#include <cstdint>
#include <span>

#include "token/crypto/properties.h"

namespace token::pkcs11 {

// A token's DSA and ECDSA mechanisms take and give a signature as r and s
// side by side, each of a fixed length: 20 bytes for DSA, the curve's length
// in bytes for EC. Callers see DER SEQUENCE { r INTEGER, s INTEGER }. Key
// sizes are in bits, 0 or less when not known. RSA signatures pass as they are.

// The token's answer to a signing as callers get it: a 40-byte DSA answer,
// and an EC answer of twice the curve's length (of any length when the size
// is not known), split in halves and written as DER; every other answer is
// returned as it is. "Internal error" when the DER cannot be written.
crypto::TBytes SignatureFromToken(std::int32_t algorithm, std::span<const std::uint8_t> answer, std::int32_t keyBits);

// A DER signature as the token verifies it: r and s each cut to their last
// bytes or left-padded with zeros to the fixed length, and joined. An EC
// signature of a key of unknown size keeps its halves' lengths, padded to the
// longer one so that the token can split them. "Bad signature formatting"
// when the DER is not such a pair.
crypto::TBytes SignatureForToken(std::int32_t algorithm, std::span<const std::uint8_t> der, std::int32_t keyBits);

}  // namespace token::pkcs11
