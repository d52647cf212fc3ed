#pragma once

#include <string>
#include <string_view>

#include "token/crypto/rsa_key_blobs.h"

namespace token::crypto {

// The XML key form: <RSAKeyValue> with Modulus, Exponent, D, P, Q, DP, DQ
// and InverseQ, each big-endian unsigned in Base64. Given P and Q without
// DP, DQ and InverseQ, those (and a missing D) are derived. Raises EPublicKeyCryptoError
// "Invalid XML string" or "Decode from Base64 failed." for bad text.
TRSAPrivateValues ParseRSAKeyXML(std::string_view input);
// Which values the text holds: n and e; n, e and d; or all eight.
enum class TRSAKeyXMLForm { Public, Exponents, Full };
// Each value without its leading zero bytes; one of zeros only, or none,
// is written as nothing.
std::string FormatRSAKeyXML(const TRSAPrivateValues& values, TRSAKeyXMLForm form);

}  // namespace token::crypto
