#include "token/crypto/builtin_dl_operations.h"

#include <string>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/hash_facility.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

[[noreturn]] void Failed(const char* what) { throw EBuiltInCryptoProviderError(what); }

int Length(std::span<const std::uint8_t> bytes) { return static_cast<int>(bytes.size()); }

std::int32_t BitLength(std::span<const std::uint8_t> number) {
  std::size_t first = 0;
  while (first < number.size() && number[first] == 0) ++first;
  if (first == number.size()) return 0;
  std::int32_t bits = static_cast<std::int32_t>(8 * (number.size() - first - 1));
  for (std::uint8_t top = number[first]; top; top >>= 1) ++bits;
  return bits;
}

// The leftmost bits of a digest, as DSA and ECDSA take it when the digest
// is longer than the group order.
TBytes LeftmostBits(std::span<const std::uint8_t> digest, std::int32_t bits) {
  if (static_cast<std::int64_t>(digest.size()) * 8 <= bits) return TBytes(digest.begin(), digest.end());
  TBytes out(digest.begin(), digest.begin() + (bits + 7) / 8);
  const int shift = (8 - bits % 8) % 8;
  if (shift) {
    for (std::size_t i = out.size(); i-- > 0;) {
      out[i] = static_cast<std::uint8_t>(out[i] >> shift);
      if (i) out[i] = static_cast<std::uint8_t>(out[i] | (out[i - 1] << (8 - shift)));
    }
  }
  return out;
}

// Whether the public key's point lies on its curve.
bool IsCurvePoint(const TSexp& publicKey) {
  gcry_ctx_t context = nullptr;
  if (gcry_mpi_ec_new(&context, publicKey.Get(), nullptr)) return false;
  gcry_mpi_point_t point = gcry_mpi_ec_get_point("q", context, 0);
  const bool valid = point && gcry_mpi_ec_curve_point(point, context);
  gcry_mpi_point_release(point);
  gcry_ctx_release(context);
  return valid;
}

TBytes Digest(std::int32_t algorithm, std::span<const std::uint8_t> input) {
  auto hash = CreateHash(algorithm);
  hash->Update(input);
  return hash->Final();
}

}  // namespace

// ---- signatures ---------------------------------------------------------------

TDLSignatureOperation::TDLSignatureOperation(const TBuiltInDLKey& key)
    : HashAlgorithm(key.GetAlgorithm() == alg::GOST3410_2001 ? alg::GOST3411 : alg::SHA1),
      FKey(key),
      FOrderSize((BitLength(key.Order()) + 7) / 8) {
  if (FOrderSize == 0) Failed("Invalid key material");
}

bool TDLSignatureOperation::IsGost() const { return FKey.GetAlgorithm() == alg::GOST3410_2001; }

std::int32_t TDLSignatureOperation::ResultSize() const {
  if (IsGost() || Plain) return static_cast<std::int32_t>(2 * FOrderSize);
  // DER at its longest: two INTEGERs of the order's length with a sign byte.
  return static_cast<std::int32_t>(2 * (FOrderSize + 4) + 4);
}

TBytes TDLSignatureOperation::Encrypt(std::span<const std::uint8_t>) const { Failed("Unsupported operation"); }
TBytes TDLSignatureOperation::Decrypt(std::span<const std::uint8_t>) const { Failed("Unsupported operation"); }

TBytes TDLSignatureOperation::SignedValue(std::span<const std::uint8_t> input) const {
  const TBytes digest = InputIsHash ? TBytes(input.begin(), input.end()) : Digest(HashAlgorithm, input);
  // GOST reads the digest as a little-endian number and reduces it modulo
  // the order; DSA and ECDSA take its leftmost bits.
  if (IsGost()) return Reversed(digest);
  return LeftmostBits(digest, BitLength(FKey.Order()));
}

TSexp TDLSignatureOperation::DataSexp(std::span<const std::uint8_t> input) const {
  const TBytes value = SignedValue(input);
  TSexp data;
  if (gcry_sexp_build(data.Out(), nullptr,
                      IsGost() ? "(data (flags gost) (value %b))" : "(data (flags raw) (value %b))", Length(value),
                      value.data()))
    Failed("Invalid input");
  return data;
}

TBytes TDLSignatureOperation::Sign(std::span<const std::uint8_t> input) const {
  const TSexp key = FKey.PrivateSexp();
  TSexp data = DataSexp(input), result;
  if (gcry_pk_sign(result.Out(), data.Get(), key.Get())) Failed("Signing failed");
  const TBytes r = result.Number("r"), s = result.Number("s");
  if (r.empty() || s.empty()) Failed("Signing failed");
  if (IsGost()) {
    TBytes out = PaddedTo(s, FOrderSize);
    const TBytes tail = PaddedTo(r, FOrderSize);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }
  if (Plain) {
    TBytes out = PaddedTo(r, FOrderSize);
    const TBytes tail = PaddedTo(s, FOrderSize);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }
  return EncodeSignaturePair(r, s);
}

std::int32_t TDLSignatureOperation::Verify(std::span<const std::uint8_t> input) const {
  TBytes r, s;
  if (IsGost() || Plain) {
    if (Signature.size() != 2 * FOrderSize) return verdict::InvalidSignature;
    const std::span<const std::uint8_t> halves(Signature);
    const auto first = halves.first(FOrderSize), second = halves.subspan(FOrderSize);
    r.assign((IsGost() ? second : first).begin(), (IsGost() ? second : first).end());
    s.assign((IsGost() ? first : second).begin(), (IsGost() ? first : second).end());
  } else {
    auto pair = DecodeSignaturePair(Signature);
    if (!pair) return verdict::InvalidSignature;
    r = std::move(pair->first), s = std::move(pair->second);
  }
  const TSexp key = FKey.PublicSexp();
  TSexp data = DataSexp(input), signature;
  const char* format = FKey.GetAlgorithm() == alg::DSA ? "(sig-val (dsa (r %b) (s %b)))"
                       : IsGost()                      ? "(sig-val (gost (r %b) (s %b)))"
                                                       : "(sig-val (ecdsa (r %b) (s %b)))";
  if (gcry_sexp_build(signature.Out(), nullptr, format, Length(r), r.data(), Length(s), s.data()))
    return verdict::Failure;
  const gcry_error_t outcome = gcry_pk_verify(signature.Get(), data.Get(), key.Get());
  if (!outcome) return verdict::Valid;
  return gcry_err_code(outcome) == GPG_ERR_BAD_SIGNATURE ? verdict::InvalidSignature : verdict::Failure;
}

// ---- key agreement ------------------------------------------------------------

std::int32_t TKeyAgreementOperation::ResultSize() const { return (FKey.GetBits() + 7) / 8; }

TBytes TKeyAgreementOperation::Encrypt(std::span<const std::uint8_t>) const {
  if (!FKey.GetIsPublic()) Failed("Public key not found");
  return FKey.Values().Y;
}

TBytes TKeyAgreementOperation::Decrypt(std::span<const std::uint8_t> peer) const {
  if (!FKey.GetIsSecret()) Failed("Secret key not found");
  const TDLKeyValues& v = FKey.Values();
  const std::size_t size = static_cast<std::size_t>(ResultSize());
  if (FKey.GetAlgorithm() == alg::DH) {
    // A peer value outside 2 .. p-2 would give away or fix the secret.
    const TMpi p(v.P), y(peer), x(v.X);
    TMpi limit, secret;
    gcry_mpi_sub_ui(limit.Get(), p.Get(), 1);
    if (gcry_mpi_cmp_ui(y.Get(), 1) <= 0 || gcry_mpi_cmp(y.Get(), limit.Get()) >= 0) Failed("Invalid public key");
    gcry_mpi_powm(secret.Get(), y.Get(), x.Get(), p.Get());
    if (gcry_mpi_cmp_ui(secret.Get(), 1) == 0) Failed("Invalid public key");
    return PaddedTo(secret.Bytes(), size);
  }
  // ECDH: libgcrypt's ECC encryption multiplies the given point by the
  // value it is handed. It does not check that the point lies on the curve,
  // and a point off it would leak the private scalar.
  TSexp peerKey, data, result;
  const std::string curve = asn1::OidToText(v.Curve);
  if (gcry_sexp_build(peerKey.Out(), nullptr, "(public-key (ecc (curve %s) (q %b)))", curve.c_str(), Length(peer),
                      peer.data()) ||
      !IsCurvePoint(peerKey) ||
      gcry_sexp_build(data.Out(), nullptr, "(data (flags raw) (value %b))", Length(v.X), v.X.data()) ||
      gcry_pk_encrypt(result.Out(), data.Get(), peerKey.Get()))
    Failed("Invalid public key");
  const TBytes point = result.Data("s");
  if (point.size() < 3 || point[0] != 0x04) Failed("Invalid public key");
  return PaddedTo(std::span(point).subspan(1, (point.size() - 1) / 2), size);
}

TBytes TKeyAgreementOperation::Sign(std::span<const std::uint8_t>) const { Failed("Unsupported operation"); }
std::int32_t TKeyAgreementOperation::Verify(std::span<const std::uint8_t>) const { Failed("Unsupported operation"); }

}  // namespace token::crypto
