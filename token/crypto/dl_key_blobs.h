#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace token::crypto {

using TBytes = std::vector<std::uint8_t>;

// The values of a discrete-logarithm key: a finite-field group (DSA, DH,
// ElGamal, GOST R 34.10-94) or a named curve (EC, GOST R 34.10-2001).
// Numbers are big-endian unsigned without leading zeros; a point is the
// uncompressed 04 || x || y.
struct TDLKeyValues {
  TBytes P, Q, G;         // finite-field group; DH and ElGamal keys have no Q
  TBytes Curve;           // curve OID content bytes; GOST R 34.10-94: the key parameter set
  TBytes DigestParamSet;  // GOST keys: the hash parameter set OID
  TBytes Y;               // public value or point
  TBytes X;               // private value or scalar
};

// Public blobs are a SubjectPublicKeyInfo; secret blobs an unencrypted
// PKCS#8 PrivateKeyInfo, as openssl writes them. The algorithm code picks
// the form: DSA, DH (PKCS#3 dhKeyAgreement), ElGamal, EC, GOST R 34.10-94
// (a named parameter set, y little-endian) or GOST R 34.10-2001.
std::optional<TDLKeyValues> DecodeDLPublicKey(std::int32_t algorithm, std::span<const std::uint8_t> der);
TBytes EncodeDLPublicKey(std::int32_t algorithm, const TDLKeyValues& values);
// The public value is not required: the key computes it when missing.
std::optional<TDLKeyValues> DecodeDLPrivateKey(std::int32_t algorithm, std::span<const std::uint8_t> der);
TBytes EncodeDLPrivateKey(std::int32_t algorithm, const TDLKeyValues& values);

// Fills p, q and a (in G) and the set itself from a GOST R 34.10-94 key
// parameter set OID; false for an unknown set.
bool LoadGost94Domain(std::span<const std::uint8_t> parameterSet, TDLKeyValues& v);

// The signature pair (r, s) as DER SEQUENCE { INTEGER r, INTEGER s }.
TBytes EncodeSignaturePair(std::span<const std::uint8_t> r, std::span<const std::uint8_t> s);
std::optional<std::pair<TBytes, TBytes>> DecodeSignaturePair(std::span<const std::uint8_t> der);

// GOST R 34.10-2001 writes its point coordinates little-endian.
TBytes Reversed(std::span<const std::uint8_t> bytes);
// A big-endian number left-padded with zeros to a length (longer ones unchanged).
TBytes PaddedTo(std::span<const std::uint8_t> bytes, std::size_t length);

}  // namespace token::crypto
