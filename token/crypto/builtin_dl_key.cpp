/*
 * Implements public-key objects for discrete-logarithm algorithms (DSA, ElGamal, elliptic curves
 * and the two GOST signature keys) on top of libgcrypt. The key lives in FValues as byte strings:
 * domain numbers or a curve OID, the public Y and the secret X. Generation and import fill
 * FValues, deriving Y from X where it is missing; the S-expression builders turn it into the form
 * libgcrypt takes, and export encodes it again. Changing the curve or domain property discards the
 * key values, so it has to come before generation or import.
 */
#include "token/crypto/builtin_dl_key.h"

#include <algorithm>
#include <memory>
#include <string>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/gost3410_94_parameters.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

// Being noreturn, it can end an else branch that leaves a variable unset, as in the S-expression
// builders.
[[noreturn]] void Failed(const char* what) { throw EBuiltInCryptoProviderError(what); }

// The %b format of gcry_sexp_build reads an int and then a pointer from the variable arguments, so
// passing a size_t there would be wrong.
int Length(const TBytes& bytes) { return static_cast<int>(bytes.size()); }

// The bytes of an MPI that libgcrypt may hand back opaque (points) or as a number.
TBytes MpiBytes(gcry_mpi_t value) {
  if (!value) return {};
  if (gcry_mpi_get_flag(value, GCRYMPI_FLAG_OPAQUE)) {
    unsigned int bits = 0;
    const auto* data = static_cast<const std::uint8_t*>(gcry_mpi_get_opaque(value, &bits));
    // An opaque value's length is given in bits and rounded up to bytes: 521 bits give (521 + 7) /
    // 8 = 66.
    return data ? TBytes(data, data + (bits + 7) / 8) : TBytes{};
  }
  unsigned char* buffer = nullptr;
  std::size_t length = 0;
  gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, value);
  TBytes bytes(buffer, buffer + length);
  // gcry_mpi_aprint allocates the buffer with libgcrypt's allocator, so gcry_free has to release
  // it.
  gcry_free(buffer);
  return bytes;
}

// The NIST curve of a key size, the curve a bare EC key generation picks.
const char* NistCurveOid(std::int32_t bits) {
  switch (bits) {
    case 192:
      return "1.2.840.10045.3.1.1";
    case 224:
      return "1.3.132.0.33";
    case 256:
      return "1.2.840.10045.3.1.7";
    case 384:
      return "1.3.132.0.34";
    case 521:
      return "1.3.132.0.35";
    default:
      // A null result means no curve has this size; GenerateValues reports it as an invalid key
      // size.
      return nullptr;
  }
}

constexpr const char* GostCryptoProA = "1.2.643.2.2.35.1";
// Digest parameters given to a newly generated GOST key of either kind when the key names none
// itself.
constexpr const char* GostR3411CryptoPro = "1.2.643.2.2.30.1";

}  // namespace

// GOST R 34.10-94 is not a curve algorithm, although its keys keep their domain's OID in
// FValues.Curve.
bool TBuiltInDLKey::IsCurve() const { return FAlgorithm == alg::EC || FAlgorithm == alg::GOST3410_2001; }

// The dotted OID text serves as the curve name, which libgcrypt accepts in place of a short name.
// Callers that must not throw have to check for an empty Curve first, as GetBits does.
std::string TBuiltInDLKey::CurveName() const {
  if (FValues.Curve.empty()) Failed("Invalid key material");
  return asn1::OidToText(FValues.Curve);
}

// Builds a fresh expression on each call, so it reflects the current FValues. GOST R 34.10-94 has
// no form here and ends in "Unsupported operation".
TSexp TBuiltInDLKey::PublicSexp() const {
  if (!GetIsPublic()) Failed("Public key not found");
  if (FAlgorithm == alg::DSA && FValues.P.empty()) Failed("Invalid key material");  // y without its domain
  EnsureGcrypt();
  const TDLKeyValues& v = FValues;
  TSexp key;
  gcry_error_t error;
  if (IsCurve())
    error = gcry_sexp_build(key.Out(), nullptr, "(public-key (ecc (curve %s) (q %b)))", CurveName().c_str(),
                            Length(v.Y), v.Y.data());
  else if (FAlgorithm == alg::DSA)
    error = gcry_sexp_build(key.Out(), nullptr, "(public-key (dsa (p %b) (q %b) (g %b) (y %b)))", Length(v.P),
                            v.P.data(), Length(v.Q), v.Q.data(), Length(v.G), v.G.data(), Length(v.Y), v.Y.data());
  else if (FAlgorithm == alg::ElGamal)
    error = gcry_sexp_build(key.Out(), nullptr, "(public-key (elg (p %b) (g %b) (y %b)))", Length(v.P), v.P.data(),
                            Length(v.G), v.G.data(), Length(v.Y), v.Y.data());
  else
    Failed("Unsupported operation");
  if (error) Failed("Invalid key material");
  return key;
}

// Includes the public value next to the secret one, which is why ImportSecret derives Y when the
// blob lacks it.
TSexp TBuiltInDLKey::PrivateSexp() const {
  if (!GetIsSecret()) Failed("Secret key not found");
  EnsureGcrypt();
  const TDLKeyValues& v = FValues;
  TSexp key;
  gcry_error_t error;
  if (IsCurve())
    error = gcry_sexp_build(key.Out(), nullptr, "(private-key (ecc (curve %s) (q %b) (d %b)))", CurveName().c_str(),
                            Length(v.Y), v.Y.data(), Length(v.X), v.X.data());
  else if (FAlgorithm == alg::DSA)
    error = gcry_sexp_build(key.Out(), nullptr, "(private-key (dsa (p %b) (q %b) (g %b) (y %b) (x %b)))", Length(v.P),
                            v.P.data(), Length(v.Q), v.Q.data(), Length(v.G), v.G.data(), Length(v.Y), v.Y.data(),
                            Length(v.X), v.X.data());
  else if (FAlgorithm == alg::ElGamal)
    error = gcry_sexp_build(key.Out(), nullptr, "(private-key (elg (p %b) (g %b) (y %b) (x %b)))", Length(v.P),
                            v.P.data(), Length(v.G), v.G.data(), Length(v.Y), v.Y.data(), Length(v.X), v.X.data());
  else
    Failed("Unsupported operation");
  if (error) Failed("Invalid key material");
  return key;
}

TBytes TBuiltInDLKey::Order() const {
  // ElGamal has no subgroup: its signature values are taken modulo p and p - 1.
  if (!IsCurve()) return FAlgorithm == alg::ElGamal ? FValues.P : FValues.Q;
  EnsureGcrypt();
  // With no key given, libgcrypt returns the parameters of the named curve, where n is the order
  // of the base point. An unknown curve gives null.
  TSexp parameters(gcry_pk_get_param(GCRY_PK_ECC, CurveName().c_str()));
  if (!parameters.Get()) Failed("Unsupported curve");
  return parameters.Number("n");
}

// Returns 0 rather than throwing when the domain is missing or libgcrypt doesn't know the curve.
// The import methods rely on that to detect an unusable curve.
std::int32_t TBuiltInDLKey::GetBits() const {
  if (IsCurve()) {
    if (FValues.Curve.empty()) return 0;
    EnsureGcrypt();
    TSexp parameters(gcry_pk_get_param(GCRY_PK_ECC, CurveName().c_str()));
    if (!parameters.Get()) return 0;
    return static_cast<std::int32_t>(gcry_pk_get_nbits(parameters.Get()));
  }
  if (FValues.P.empty()) return 0;
  // Counts 8 bits for each byte after the first, then the significant bits of the first. For P =
  // 05 FF that is 8 + 3 = 11.
  std::int32_t bits = static_cast<std::int32_t>(8 * (FValues.P.size() - 1));
  for (std::uint8_t top = FValues.P.front(); top; top >>= 1) ++bits;
  return bits;
}

// libgcrypt's search for primes can't be broken off: a stop asked for
// through the progress callback is honoured before it starts and after it
// ends, and the key then stays as it was.
void TBuiltInDLKey::Generate(std::int32_t bits, const TPropertyList* params, const TProgressFunc& progress) {
  // A limit of zero or less means no limit.
  const std::int32_t limit = GetCryptoProvider()->Options().MaxPublicKeySize;
  if (limit > 0 && bits > limit) throw EBuiltInCryptoProviderError("Public key is too long");
  // A false result from the callback asks for a stop; without a callback nothing stops. It is
  // called with 0 of 1 before the work and 1 of 1 after it.
  const auto stopped = [&](std::int64_t done) { return progress && !progress(1, done); };
  if (stopped(0)) throw ECryptoKeyError("Key generation stopped");
  EnsureGcrypt();
  // Saved because GenerateValues replaces FValues on success, before the second question to the
  // callback.
  const TDLKeyValues before = FValues;
  GenerateValues(bits, params);
  if (stopped(1)) {
    FValues = before;
    throw ECryptoKeyError("Key generation stopped");
  }
}

// Collects the result in a local and assigns FValues at the end, so a failure on the libgcrypt
// path leaves the old key in place.
void TBuiltInDLKey::GenerateValues(std::int32_t bits, const TPropertyList* params) {
  if (FAlgorithm == alg::GOST3410_94) {
    GenerateGost94();
    return;
  }
  TDLKeyValues v;
  std::string request;
  if (IsCurve()) {
    // A curve already set on the key wins, and bits is then ignored. Otherwise GOST takes its
    // default curve, and plain EC needs a size that NistCurveOid knows.
    if (!FValues.Curve.empty()) {
      v.Curve = FValues.Curve;
      v.DigestParamSet = FValues.DigestParamSet;
    } else if (FAlgorithm == alg::GOST3410_2001) {
      v.Curve = asn1::OidFromText(GostCryptoProA);
      v.DigestParamSet = asn1::OidFromText(GostR3411CryptoPro);
    } else if (const char* curve = NistCurveOid(bits)) {
      v.Curve = asn1::OidFromText(curve);
    } else {
      Failed("Invalid key size");
    }
    const std::string name = asn1::OidToText(v.Curve);
    // Strings in the request carry a length prefix, so the dots in the OID need no quoting. P-256
    // gives (genkey (ecc (curve 19:1.2.840.10045.3.1.7))).
    request = "(genkey (ecc (curve " + std::to_string(name.size()) + ":" + name + ")))";
  } else {
    if (bits < 512) Failed("Invalid key size");
    // libgcrypt has no DH generation; an ElGamal key is the same p, g, y and x.
    const auto atom = [](std::int32_t value) {
      const std::string text = std::to_string(value);
      return std::to_string(text.size()) + ":" + text;
    };
    request = std::string("(genkey (") + (FAlgorithm == alg::DSA ? "dsa" : "elg") + " (nbits " + atom(bits) + ")";
    // A DSA key may ask for its q size (FIPS 186: 160, 224 or 256 bits).
    const std::int32_t qBits = FAlgorithm == alg::DSA ? ReadInteger(LastPropValue(params, prop::DSAQBitsProp), 0) : 0;
    // Zero, which is also the fallback when the property is absent, leaves the choice of q to
    // libgcrypt. With 2048 and 256 the request ends up as (genkey (dsa (nbits 4:2048) (qbits
    // 3:256))).
    if (qBits) {
      if (qBits < 160 || qBits >= bits || qBits % 8) Failed("Invalid key size");
      request += " (qbits " + atom(qBits) + ")";
    }
    request += "))";
  }
  TSexp spec, generated;
  // Both calls return nonzero on error, and the second runs only if the request was parsed.
  if (gcry_sexp_new(spec.Out(), request.data(), request.size(), 1) || gcry_pk_genkey(generated.Out(), spec.Get()))
    Failed("Key generation failed");
  // The search is narrowed to the private part, which holds the public value too, so Y and X come
  // from the same place.
  TSexp secret(gcry_sexp_find_token(generated.Get(), "private-key", 0));
  if (IsCurve()) {
    TSexp q(gcry_sexp_find_token(secret.Get(), "q", 0));
    // On a curve the public value is an encoded point, not a plain number, so it is read as raw
    // data.
    v.Y = q.Data("q");
    v.X = secret.Number("d");
  } else {
    v.P = secret.Number("p");
    if (FAlgorithm == alg::DSA) v.Q = secret.Number("q");
    v.G = secret.Number("g");
    v.Y = secret.Number("y");
    v.X = secret.Number("x");
  }
  if (v.Y.empty() || v.X.empty()) Failed("Key generation failed");
  FValues = std::move(v);
}

// A GOST R 34.10-94 key lives in a named domain: the one set on the key,
// else CryptoPro A. The private value is uniform in 1 .. q-1.
void TBuiltInDLKey::GenerateGost94() {
  TDLKeyValues v;
  // Fills v with the domain's numbers, so the old X and Y are not carried over.
  if (!LoadGost94Domain(FValues.Curve.empty() ? asn1::OidFromText(Gost94DefaultParameterSet) : FValues.Curve, v))
    Failed("Invalid key material");
  v.DigestParamSet = FValues.DigestParamSet.empty() ? asn1::OidFromText(GostR3411CryptoPro) : FValues.DigestParamSet;
  const TMpi q(v.Q);
  TMpi x, qMinusOne;
  gcry_mpi_sub_ui(qMinusOne.Get(), q.Get(), 1);
  // Draws 64 bits more than q has, so that the reduction leaves only a negligible bias; a 256-bit
  // q takes 320 random bits.
  gcry_mpi_randomize(x.Get(), gcry_mpi_get_nbits(q.Get()) + 64, GCRY_STRONG_RANDOM);
  // Reducing modulo q - 1 and then adding 1 rules out zero. With q = 11 the remainder is 0 to 9
  // and x is 1 to 10.
  gcry_mpi_mod(x.Get(), x.Get(), qMinusOne.Get());
  gcry_mpi_add_ui(x.Get(), x.Get(), 1);
  v.X = x.Bytes();
  FValues = std::move(v);
  // Must follow the assignment, since it reads G, X and P from FValues and writes Y there.
  DerivePublic();
}

// Computes Y from the X and domain already in FValues: g^x mod p for the number-based algorithms,
// or the curve point d * G, which libgcrypt works out when asked for "q" of a context that has
// only d.
void TBuiltInDLKey::DerivePublic() {
  EnsureGcrypt();
  TDLKeyValues& v = FValues;
  if (!IsCurve()) {
    TMpi y;
    gcry_mpi_powm(y.Get(), TMpi(v.G).Get(), TMpi(v.X).Get(), TMpi(v.P).Get());
    v.Y = y.Bytes();
    return;
  }
  TSexp parameters;
  gcry_ctx_t context = nullptr;
  if (gcry_sexp_build(parameters.Out(), nullptr, "(ecc (curve %s) (d %b))", CurveName().c_str(), Length(v.X),
                      v.X.data()) ||
      gcry_mpi_ec_new(&context, parameters.Get(), nullptr))
    throw ECryptoKeyError("Invalid secret key");
  // The last argument asks for a copy, which belongs to this method and is released separately
  // from the context.
  gcry_mpi_t q = gcry_mpi_ec_get_mpi("q", context, 1);
  v.Y = MpiBytes(q);
  gcry_mpi_release(q);
  gcry_ctx_release(context);
  // Checked only after both releases, so the exception leaks neither the point nor the context.
  if (v.Y.empty()) throw ECryptoKeyError("Invalid secret key");
}

void TBuiltInDLKey::ImportPublic(std::span<const std::uint8_t> blob, const TPropertyList*) {
  auto decoded = DecodeDLPublicKey(FAlgorithm, blob);
  if (!decoded) throw ECryptoKeyError("Invalid public key");
  FValues = std::move(*decoded);
  // The blob may decode and still name a curve libgcrypt lacks. The key is then emptied, whereas a
  // blob that fails to decode leaves the previous values untouched.
  if (IsCurve() && !GetBits()) {
    FValues = {};
    throw ECryptoKeyError("Invalid public key");
  }
}

void TBuiltInDLKey::ImportSecret(std::span<const std::uint8_t> blob, const TPropertyList*) {
  auto decoded = DecodeDLPrivateKey(FAlgorithm, blob);
  if (!decoded) throw ECryptoKeyError("Invalid secret key");
  FValues = std::move(*decoded);
  if (IsCurve() && !GetBits()) {
    FValues = {};
    throw ECryptoKeyError("Invalid secret key");
  }
  if (FValues.Y.empty()) DerivePublic();
}

void TBuiltInDLKey::ExportPublic(std::uint8_t* buffer, std::int32_t& size, const TPropertyList*) {
  if (!GetIsPublic()) throw ECryptoKeyError("Public key not found");
  CopyToCallerBuffer(EncodeDLPublicKey(FAlgorithm, FValues), buffer, size);
}

void TBuiltInDLKey::ExportSecret(std::uint8_t* buffer, std::int32_t& size, const TPropertyList*) {
  if (!GetIsSecret()) throw ECryptoKeyError("Secret key not found");
  CopyToCallerBuffer(EncodeDLPrivateKey(FAlgorithm, FValues), buffer, size);
}

TCustomCryptoKey* TBuiltInDLKey::Clone(const TPropertyList*) {
  auto* provider = dynamic_cast<TBuiltInCryptoProvider*>(GetCryptoProvider());
  if (!provider) throw EBuiltInCryptoProviderError("Unsupported crypto provider");
  auto copy = std::make_unique<TBuiltInDLKey>(provider, FAlgorithm);
  copy->FValues = FValues;
  copy->FProperties = FProperties;
  copy->FMode = FMode;
  // The provider takes over ownership of the copy, so the caller gets a plain pointer it must not
  // delete.
  return provider->AdoptKey(std::move(copy));
}

// Makes a full copy first and then drops the secret from it; this key keeps its own. The cast
// relies on Clone making a TBuiltInDLKey.
TCustomCryptoKey* TBuiltInDLKey::ClonePublic(const TPropertyList* params) {
  auto* copy = static_cast<TBuiltInDLKey*>(Clone(params));
  copy->ClearSecret();
  return copy;
}

TBytes TBuiltInDLKey::GetKeyProp(std::span<const std::uint8_t> id, const TBytes& fallback) const {
  // The curve is answered from FValues and not from FProperties. A curve key with none set yields
  // an empty value, not the fallback.
  if (SameProp(id, prop::ECCurveProp)) return IsCurve() || FAlgorithm == alg::GOST3410_94 ? FValues.Curve : fallback;
  for (const auto& [name, value] : FProperties)
    if (SameProp(id, name)) return value;
  return fallback;
}

void TBuiltInDLKey::SetKeyProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) {
  if (SameProp(id, prop::ECCurveProp)) {
    // A new curve or domain makes the old values meaningless.
    if (IsCurve() && !SameProp(value, FValues.Curve)) {
      FValues = {};
      FValues.Curve.assign(value.begin(), value.end());
    } else if (FAlgorithm == alg::GOST3410_94 && !SameProp(value, FValues.Curve)) {
      TDLKeyValues domain;
      // Loaded into a local first, so an unknown domain throws without disturbing the key.
      if (!LoadGost94Domain(value, domain)) throw ECryptoKeyError("Invalid key parameters");
      FValues = std::move(domain);
    }
    // Reached for DSA and ElGamal as well, where the curve property is dropped without being
    // stored.
    return;
  }
  for (auto& [name, held] : FProperties)
    if (SameProp(id, name)) {
      held.assign(value.begin(), value.end());
      return;
    }
  FProperties.emplace_back(TBytes(id.begin(), id.end()), TBytes(value.begin(), value.end()));
}

// Compares stored bytes, so the same number with an extra leading zero byte counts as different.
// Properties, mode and digest parameters play no part.
bool TBuiltInDLKey::Equals(const TCustomCryptoKey& other, bool publicOnly, const TPropertyList*) const {
  const auto* key = dynamic_cast<const TBuiltInDLKey*>(&other);
  if (!key || key->FAlgorithm != FAlgorithm) return false;
  const TDLKeyValues &a = FValues, &b = key->FValues;
  if (a.P != b.P || a.Q != b.Q || a.G != b.G || a.Curve != b.Curve || a.Y != b.Y) return false;
  return publicOnly || a.X == b.X;
}

}  // namespace token::crypto
