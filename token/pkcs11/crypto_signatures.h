#pragma once

#include <cstdint>
#include <span>

#include "token/crypto/properties.h"

namespace token::pkcs11 {

// A token's DSA and ECDSA mechanisms take and give a signature as r and s
// side by side, each of a fixed length: the length in bytes of q for DSA (20
// when q is not known), of the curve for EC. Callers see DER SEQUENCE
// { r INTEGER, s INTEGER }. Sizes are in bits (q's for DSA, the curve's for
// EC), 0 or less when not known. RSA signatures pass as they are.

// The token's answer to a signing as callers get it: a DSA answer of twice
// q's length and an EC answer of twice the curve's length (of any length
// when the size is not known), split in halves and written as DER; every other answer is
// returned as it is. "Internal error" when the DER cannot be written.
// The length of r and of s in a DSA signature, for q's bits.
std::size_t DsaSignatureHalf(std::int32_t qBits);

crypto::TBytes SignatureFromToken(std::int32_t algorithm, std::span<const std::uint8_t> answer, std::int32_t keyBits);

// A DER signature as the token verifies it: r and s each cut to their last
// bytes or left-padded with zeros to the fixed length, and joined. An EC
// signature of a key of unknown size keeps its halves' lengths, padded to the
// longer one so that the token can split them. "Bad signature formatting"
// when the DER is not such a pair.
crypto::TBytes SignatureForToken(std::int32_t algorithm, std::span<const std::uint8_t> der, std::int32_t keyBits);

}  // namespace token::pkcs11
