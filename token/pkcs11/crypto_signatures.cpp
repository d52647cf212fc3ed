/*
 * Converts DSA and EC signatures between the token's joined r and s and the DER pair callers use,
 * one function per direction. Both get the half length from DsaSignatureHalf and CurveBytes, so a
 * change to either helper affects signing and verifying alike.
 */
#include "token/pkcs11/crypto_signatures.h"

#include <algorithm>

#include "token/asn1/algorithm_codes.h"
#include "token/crypto/dl_key_blobs.h"
#include "token/pkcs11/crypto_provider.h"

namespace token::pkcs11 {
namespace {

namespace alg = asn1::alg;

bool IsEC(std::int32_t algorithm) { return algorithm == alg::EC || algorithm == alg::ECDSA; }

// The curve's length in bytes, for a key size above 0.
std::size_t CurveBytes(std::int32_t keyBits) { return (static_cast<std::size_t>(keyBits) - 1) / 8 + 1; }

// The last n bytes, or the bytes left-padded with zeros to n.
crypto::TBytes FittedTo(std::span<const std::uint8_t> value, std::size_t n) {
  if (value.size() > n) return {value.end() - static_cast<std::ptrdiff_t>(n), value.end()};
  return crypto::PaddedTo(value, n);
}

crypto::TBytes Joined(crypto::TBytes r, const crypto::TBytes& s) {
  r.insert(r.end(), s.begin(), s.end());
  return r;
}

// Splits by count alone, so the caller must have settled that the answer is a bare r and s.
crypto::TBytes EncodedHalves(std::span<const std::uint8_t> answer) {
  const std::size_t half = answer.size() / 2;
  crypto::TBytes der = crypto::EncodeSignaturePair(answer.first(half), answer.subspan(half));
  if (der.empty()) throw EPKCS11CryptoProviderError("Internal error");
  return der;
}

}  // namespace

// 20 bytes, a q of 160 bits, when the key does not tell.
std::size_t DsaSignatureHalf(std::int32_t qBits) { return qBits > 0 ? (static_cast<std::size_t>(qBits) + 7) / 8 : 20; }

crypto::TBytes SignatureFromToken(std::int32_t algorithm, std::span<const std::uint8_t> answer, std::int32_t keyBits) {
  if (algorithm == alg::DSA && answer.size() == 2 * DsaSignatureHalf(keyBits)) return EncodedHalves(answer);
  // The keyBits test comes first because CurveBytes needs a size above 0. For 521 bits a half is
  // 66 bytes, so 132 bytes are split and another length falls through unchanged.
  if (IsEC(algorithm) && (keyBits <= 0 || answer.size() == 2 * CurveBytes(keyBits))) return EncodedHalves(answer);
  return {answer.begin(), answer.end()};
}

crypto::TBytes SignatureForToken(std::int32_t algorithm, std::span<const std::uint8_t> der, std::int32_t keyBits) {
  if (algorithm != alg::DSA && !IsEC(algorithm)) return {der.begin(), der.end()};
  // The pair comes without leading zero bytes.
  auto pair = crypto::DecodeSignaturePair(der);
  if (!pair) throw EPKCS11CryptoProviderError("Bad signature formatting");
  const auto& [r, s] = *pair;
  // Halves of 31 and 32 bytes give n = 32 when an EC key's size is unknown; with 256 bits known, n
  // is 32 whatever their lengths.
  const std::size_t n = algorithm == alg::DSA ? DsaSignatureHalf(keyBits)
                        : keyBits > 0         ? CurveBytes(keyBits)
                                              : std::max(r.size(), s.size());
  return Joined(FittedTo(r, n), FittedTo(s, n));
}

}  // namespace token::pkcs11
