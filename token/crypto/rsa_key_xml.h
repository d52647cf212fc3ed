#pragma once

#include <string>
#include <string_view>

#include "token/crypto/rsa_key_blobs.h"

namespace token::crypto {

// The XML key form: <RSAKeyValue> with Modulus, Exponent, D, P, Q, DP, DQ
// and InverseQ, each big-endian unsigned in Base64. Missing D, DP, DQ or
// InverseQ are derived from P and Q. Raises EPublicKeyCryptoError
// "Invalid XML string" or "Decode from Base64 failed." for bad text.
TRSAPrivateValues ParseRSAKeyXML(std::string_view input);
// Leading zero bytes are dropped; the private values only when asked and
// present.
std::string FormatRSAKeyXML(const TRSAPrivateValues& values, bool includePrivate);

}  // namespace token::crypto
