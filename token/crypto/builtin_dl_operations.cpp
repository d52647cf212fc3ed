#include "token/crypto/builtin_dl_operations.h"

#include <optional>
#include <string>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/dl_key_blobs.h"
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

namespace {

// Two numbers side by side, each left-padded to one length.
TBytes Concatenated(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second, std::size_t half) {
  TBytes out = PaddedTo(first, half);
  const TBytes tail = PaddedTo(second, half);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace

TDLSignatureOperation::TDLSignatureOperation(const TBuiltInDLKey& key)
    : HashAlgorithm(key.GetAlgorithm() == alg::GOST3410_2001 || key.GetAlgorithm() == alg::GOST3410_94 ? alg::GOST3411
                                                                                                       : alg::SHA1),
      FKey(key),
      FOrderSize((BitLength(key.Order()) + 7) / 8) {
  if (FOrderSize == 0) Failed("Invalid key material");
}

bool TDLSignatureOperation::IsGost() const {
  return FKey.GetAlgorithm() == alg::GOST3410_2001 || FKey.GetAlgorithm() == alg::GOST3410_94;
}

std::int32_t TDLSignatureOperation::ResultSize() const {
  if (IsGost() || Plain) return static_cast<std::int32_t>(2 * FOrderSize);
  // DER at its longest: two INTEGERs of the order's length with a sign byte.
  return static_cast<std::int32_t>(2 * (FOrderSize + 4) + 4);
}

TBytes TDLSignatureOperation::Encrypt(std::span<const std::uint8_t>) const { Failed("Unsupported operation"); }
TBytes TDLSignatureOperation::Decrypt(std::span<const std::uint8_t>) const { Failed("Unsupported operation"); }

TBytes TDLSignatureOperation::SignedValue(std::span<const std::uint8_t> input) const {
  TBytes digest = InputIsHash ? TBytes(input.begin(), input.end()) : Digest(HashAlgorithm, input);
  // GOST reads the digest as a little-endian number and reduces it modulo
  // the order; DSA and ECDSA take its leftmost bits. ElGamal signs the
  // digest whole, as a number below p.
  if (IsGost()) return Reversed(digest);
  if (FKey.GetAlgorithm() == alg::ElGamal) return digest;
  return LeftmostBits(digest, BitLength(FKey.Order()));
}

TSexp TDLSignatureOperation::DataSexp(std::span<const std::uint8_t> input) const {
  const TBytes value = SignedValue(input);
  const bool gost = FKey.GetAlgorithm() == alg::GOST3410_2001;
  TSexp data;
  if (gcry_sexp_build(data.Out(), nullptr, gost ? "(data (flags gost) (value %b))" : "(data (flags raw) (value %b))",
                      Length(value), value.data()))
    Failed("Invalid input");
  return data;
}

TBytes TDLSignatureOperation::Sign(std::span<const std::uint8_t> input) const {
  if (FKey.GetAlgorithm() == alg::GOST3410_94) return SignGost94(input);
  const TSexp key = FKey.PrivateSexp();
  TSexp data = DataSexp(input), result;
  if (gcry_pk_sign(result.Out(), data.Get(), key.Get())) Failed("Signing failed");
  const TBytes r = result.Number("r"), s = result.Number("s");
  if (r.empty() || s.empty()) Failed("Signing failed");
  if (IsGost()) return Concatenated(s, r, FOrderSize);
  if (Plain) return Concatenated(r, s, FOrderSize);
  return EncodeSignaturePair(r, s);
}

// GOST R 34.10-94 (libgcrypt has none): with m the digest reduced modulo q
// (0 taken as 1) and k uniform in 1 .. q-1, r = (a^k mod p) mod q and
// s = (x r + k m) mod q, neither 0.
TBytes TDLSignatureOperation::SignGost94(std::span<const std::uint8_t> input) const {
  const TDLKeyValues& v = FKey.Values();
  if (!FKey.GetIsSecret()) Failed("Secret key not found");
  const TMpi p(v.P), q(v.Q), a(v.G), x(v.X);
  const TMpi m(Gost94Digest(input, q));
  TMpi k, r, s, qMinusOne, xr, km;
  gcry_mpi_sub_ui(qMinusOne.Get(), q.Get(), 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    gcry_mpi_randomize(k.Get(), gcry_mpi_get_nbits(q.Get()) + 64, GCRY_STRONG_RANDOM);
    gcry_mpi_mod(k.Get(), k.Get(), qMinusOne.Get());
    gcry_mpi_add_ui(k.Get(), k.Get(), 1);
    gcry_mpi_powm(r.Get(), a.Get(), k.Get(), p.Get());
    gcry_mpi_mod(r.Get(), r.Get(), q.Get());
    if (gcry_mpi_cmp_ui(r.Get(), 0) == 0) continue;
    gcry_mpi_mulm(xr.Get(), x.Get(), r.Get(), q.Get());
    gcry_mpi_mulm(km.Get(), k.Get(), m.Get(), q.Get());
    gcry_mpi_addm(s.Get(), xr.Get(), km.Get(), q.Get());
    if (gcry_mpi_cmp_ui(s.Get(), 0) != 0) return Concatenated(s.Bytes(), r.Bytes(), FOrderSize);
  }
  Failed("Signing failed");
}

// With v = m^-1 mod q, z1 = s v and z2 = (q - r) v: valid when
// ((a^z1 y^z2) mod p) mod q = r, for 0 < r, s < q.
std::int32_t TDLSignatureOperation::VerifyGost94(std::span<const std::uint8_t> input,
                                                 std::span<const std::uint8_t> rBytes,
                                                 std::span<const std::uint8_t> sBytes) const {
  const TDLKeyValues& v = FKey.Values();
  if (!FKey.GetIsPublic()) Failed("Public key not found");
  const TMpi p(v.P), q(v.Q), a(v.G), y(v.Y), r(rBytes), s(sBytes);
  if (gcry_mpi_cmp_ui(r.Get(), 0) == 0 || gcry_mpi_cmp(r.Get(), q.Get()) >= 0 || gcry_mpi_cmp_ui(s.Get(), 0) == 0 ||
      gcry_mpi_cmp(s.Get(), q.Get()) >= 0)
    return verdict::InvalidSignature;
  const TMpi m(Gost94Digest(input, q));
  TMpi inverse, z1, z2, qMinusR, left, right, u;
  if (!gcry_mpi_invm(inverse.Get(), m.Get(), q.Get())) return verdict::Failure;
  gcry_mpi_mulm(z1.Get(), s.Get(), inverse.Get(), q.Get());
  gcry_mpi_sub(qMinusR.Get(), q.Get(), r.Get());
  gcry_mpi_mulm(z2.Get(), qMinusR.Get(), inverse.Get(), q.Get());
  gcry_mpi_powm(left.Get(), a.Get(), z1.Get(), p.Get());
  gcry_mpi_powm(right.Get(), y.Get(), z2.Get(), p.Get());
  gcry_mpi_mulm(u.Get(), left.Get(), right.Get(), p.Get());
  gcry_mpi_mod(u.Get(), u.Get(), q.Get());
  return gcry_mpi_cmp(u.Get(), r.Get()) == 0 ? verdict::Valid : verdict::InvalidSignature;
}

// The digest as a little-endian number modulo q; 0 becomes 1.
TBytes TDLSignatureOperation::Gost94Digest(std::span<const std::uint8_t> input, const TMpi& q) const {
  const TMpi h(SignedValue(input));
  TMpi m;
  gcry_mpi_mod(m.Get(), h.Get(), q.Get());
  if (gcry_mpi_cmp_ui(m.Get(), 0) == 0) gcry_mpi_set_ui(m.Get(), 1);
  return m.Bytes();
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
  if (FKey.GetAlgorithm() == alg::GOST3410_94) return VerifyGost94(input, r, s);
  const TSexp key = FKey.PublicSexp();
  TSexp data = DataSexp(input), signature;
  const char* format = FKey.GetAlgorithm() == alg::DSA       ? "(sig-val (dsa (r %b) (s %b)))"
                       : FKey.GetAlgorithm() == alg::ElGamal ? "(sig-val (elg (r %b) (s %b)))"
                       : IsGost()                            ? "(sig-val (gost (r %b) (s %b)))"
                                                             : "(sig-val (ecdsa (r %b) (s %b)))";
  if (gcry_sexp_build(signature.Out(), nullptr, format, Length(r), r.data(), Length(s), s.data()))
    return verdict::Failure;
  const gcry_error_t outcome = gcry_pk_verify(signature.Get(), data.Get(), key.Get());
  if (!outcome) return verdict::Valid;
  return gcry_err_code(outcome) == GPG_ERR_BAD_SIGNATURE ? verdict::InvalidSignature : verdict::Failure;
}

// ---- ElGamal encryption ----------------------------------------------------------

namespace {

std::size_t PrimeSize(const TBuiltInDLKey& key) { return (static_cast<std::size_t>(key.GetBits()) + 7) / 8; }

}  // namespace

std::int32_t TElGamalCipherOperation::ResultSize() const { return static_cast<std::int32_t>(2 * PrimeSize(FKey)); }

// The message is padded as PKCS#1 v1.5 prescribes for encryption, so that
// its length survives; the result is a || b, each as long as p.
TBytes TElGamalCipherOperation::Encrypt(std::span<const std::uint8_t> input) const {
  const TSexp key = FKey.PublicSexp();
  const std::size_t size = PrimeSize(FKey);
  if (input.size() + 11 > size) Failed("Input is too long");
  TSexp data, result;
  if (gcry_sexp_build(data.Out(), nullptr, "(data (flags pkcs1) (value %b))", Length(input), input.data()) ||
      gcry_pk_encrypt(result.Out(), data.Get(), key.Get()))
    Failed("Encryption failed");
  const TBytes a = result.Number("a"), b = result.Number("b");
  if (a.empty() || b.empty()) Failed("Encryption failed");
  return Concatenated(a, b, size);
}

TBytes TElGamalCipherOperation::Decrypt(std::span<const std::uint8_t> input) const {
  const TSexp key = FKey.PrivateSexp();
  const std::size_t size = PrimeSize(FKey);
  if (input.size() != 2 * size) Failed("Decryption failed");
  const auto a = input.first(size), b = input.subspan(size);
  TSexp data, result;
  if (gcry_sexp_build(data.Out(), nullptr, "(enc-val (flags pkcs1) (elg (a %b) (b %b)))", Length(a), a.data(),
                      Length(b), b.data()) ||
      gcry_pk_decrypt(result.Out(), data.Get(), key.Get()))
    Failed("Decryption failed");
  return result.Data("value");
}

TBytes TElGamalCipherOperation::Sign(std::span<const std::uint8_t>) const { Failed("Unsupported operation"); }
std::int32_t TElGamalCipherOperation::Verify(std::span<const std::uint8_t>) const { Failed("Unsupported operation"); }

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
  // The peer is a point, or a SubjectPublicKeyInfo that names its curve,
  // which must be ours: the same coordinates on another curve are another
  // point.
  TBytes point;
  if (!peer.empty() && peer[0] == 0x30) {
    const std::optional<TDLKeyValues> decoded = DecodeDLPublicKey(alg::EC, peer);
    if (!decoded || decoded->Curve != v.Curve) Failed("Invalid public key");
    point = decoded->Y;
  } else {
    point.assign(peer.begin(), peer.end());
  }
  // Uncompressed, with coordinates of the curve's field size.
  if (point.size() != 2 * size + 1 || point[0] != 0x04) Failed("Invalid public key");
  TSexp peerKey, data, result;
  const std::string curve = asn1::OidToText(v.Curve);
  if (gcry_sexp_build(peerKey.Out(), nullptr, "(public-key (ecc (curve %s) (q %b)))", curve.c_str(), Length(point),
                      point.data()) ||
      !IsCurvePoint(peerKey) ||
      gcry_sexp_build(data.Out(), nullptr, "(data (flags raw) (value %b))", Length(v.X), v.X.data()) ||
      gcry_pk_encrypt(result.Out(), data.Get(), peerKey.Get()))
    Failed("Invalid public key");
  const TBytes shared = result.Data("s");
  if (shared.size() < 3 || shared[0] != 0x04) Failed("Invalid public key");
  return PaddedTo(std::span(shared).subspan(1, (shared.size() - 1) / 2), size);
}

TBytes TKeyAgreementOperation::Sign(std::span<const std::uint8_t>) const { Failed("Unsupported operation"); }
std::int32_t TKeyAgreementOperation::Verify(std::span<const std::uint8_t>) const { Failed("Unsupported operation"); }

}  // namespace token::crypto
