#pragma once

#include <cstdint>
#include <span>

namespace token::crypto {

// One GOST R 34.10-94 domain: the prime p, the prime q dividing p - 1 and
// the element a of order q, as hexadecimal text.
struct TGost94ParameterSet {
  const char* Name;
  const char* Oid;  // dotted
  std::int32_t Bits;
  const char* P;
  const char* Q;
  const char* A;
};

// The set an OID names (RFC 4357: the test set 1.2.643.2.2.32.0, CryptoPro A
// to D and the three exchange sets), or null.
const TGost94ParameterSet* FindGost94ParameterSet(std::span<const std::uint8_t> oid);

// CryptoPro A, the set a new key takes when none is chosen.
inline constexpr const char* Gost94DefaultParameterSet = "1.2.643.2.2.32.2";

}  // namespace token::crypto
