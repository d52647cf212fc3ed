#include "token/crypto/builtin_rsa.h"

#include <algorithm>
#include <string>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/der_encoding.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/gcrypt_support.h"
#include "token/crypto/hash_facility.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

const char* GcryptHashName(std::int32_t hash) {
  switch (hash) {
    case alg::SHA1:
      return "sha1";
    case alg::SHA224:
      return "sha224";
    case alg::SHA256:
      return "sha256";
    case alg::SHA384:
      return "sha384";
    case alg::SHA512:
      return "sha512";
    case alg::MD5:
      return "md5";
    case alg::RIPEMD160:
      return "rmd160";
    default:
      return nullptr;
  }
}

const char* RequireHashName(std::int32_t hash) {
  const char* name = GcryptHashName(hash);
  if (!name) throw EBuiltInCryptoProviderError(FormatMessage("Unsupported hash algorithm (%d)", hash));
  return name;
}

[[noreturn]] void Failed(const char* what) { throw EBuiltInCryptoProviderError(what); }

// The private key as libgcrypt wants it: p < q and u = p^-1 mod q, which is
// PKCS#1's q, p and qInv.
TSexp PrivateKeySexp(const TRSAPrivateValues& v) {
  EnsureGcrypt();
  TSexp key;
  gcry_error_t error;
  if (v.P.empty() || v.Q.empty() || v.QInv.empty()) {
    error =
        gcry_sexp_build(key.Out(), nullptr, "(private-key (rsa (n %b) (e %b) (d %b)))", static_cast<int>(v.N.size()),
                        v.N.data(), static_cast<int>(v.E.size()), v.E.data(), static_cast<int>(v.D.size()), v.D.data());
  } else {
    const TMpi p(v.P), q(v.Q);
    const bool ordered = gcry_mpi_cmp(q.Get(), p.Get()) < 0;
    const TBytes& first = ordered ? v.Q : v.P;
    const TBytes& second = ordered ? v.P : v.Q;
    TMpi u;
    gcry_mpi_invm(u.Get(), TMpi(first).Get(), TMpi(second).Get());
    const TBytes uBytes = u.Bytes();
    error =
        gcry_sexp_build(key.Out(), nullptr, "(private-key (rsa (n %b) (e %b) (d %b) (p %b) (q %b) (u %b)))",
                        static_cast<int>(v.N.size()), v.N.data(), static_cast<int>(v.E.size()), v.E.data(),
                        static_cast<int>(v.D.size()), v.D.data(), static_cast<int>(first.size()), first.data(),
                        static_cast<int>(second.size()), second.data(), static_cast<int>(uBytes.size()), uBytes.data());
  }
  if (error) Failed("Invalid key material");
  return key;
}

TSexp PublicKeySexp(const TRSAPrivateValues& v) {
  EnsureGcrypt();
  TSexp key;
  if (gcry_sexp_build(key.Out(), nullptr, "(public-key (rsa (n %b) (e %b)))", static_cast<int>(v.N.size()), v.N.data(),
                      static_cast<int>(v.E.size()), v.E.data()))
    Failed("Invalid key material");
  return key;
}

// Left-pads a result to the modulus length.
TBytes Padded(TBytes bytes, std::size_t length) {
  if (bytes.size() < length) bytes.insert(bytes.begin(), length - bytes.size(), 0);
  return bytes;
}

}  // namespace

// ---- key --------------------------------------------------------------------

std::int32_t TBuiltInRSAKey::GetBits() const {
  if (FValues.N.empty()) return 0;
  std::int32_t bits = static_cast<std::int32_t>(8 * (FValues.N.size() - 1));
  for (std::uint8_t top = FValues.N.front(); top; top >>= 1) ++bits;
  return bits;
}

std::int32_t TBuiltInRSAKey::GetAlgorithm() const { return alg::RSA; }

void TBuiltInRSAKey::Generate(std::int32_t bits, const TPropertyList*, const TProgressFunc&) {
  const std::int32_t limit = GetCryptoProvider()->Options().MaxPublicKeySize;
  if (limit > 0 && bits > limit) throw EBuiltInCryptoProviderError("Public key is too long");
  if (bits < 512) Failed("Invalid key size");
  EnsureGcrypt();
  TSexp request, generated;
  const std::string text =
      "(genkey (rsa (nbits " + std::to_string(std::to_string(bits).size()) + ":" + std::to_string(bits) + ")))";
  if (gcry_sexp_new(request.Out(), text.data(), text.size(), 1) || gcry_pk_genkey(generated.Out(), request.Get()))
    Failed("Key generation failed");
  TRSAPrivateValues v;
  v.N = generated.Number("n");
  v.E = generated.Number("e");
  v.D = generated.Number("d");
  // libgcrypt keeps p < q; PKCS#1 names them the other way round.
  v.Q = generated.Number("p");
  v.P = generated.Number("q");
  v.QInv = generated.Number("u");
  const TMpi d(v.D), p(v.P), q(v.Q);
  TMpi pMinus, qMinus, dp, dq;
  gcry_mpi_sub_ui(pMinus.Get(), p.Get(), 1);
  gcry_mpi_sub_ui(qMinus.Get(), q.Get(), 1);
  gcry_mpi_mod(dp.Get(), d.Get(), pMinus.Get());
  gcry_mpi_mod(dq.Get(), d.Get(), qMinus.Get());
  v.DP = dp.Bytes();
  v.DQ = dq.Bytes();
  FValues = std::move(v);
}

void TBuiltInRSAKey::ImportPublic(std::span<const std::uint8_t> blob, const TPropertyList*) {
  auto decoded = DecodeRSAPublicKey(blob, FRaw);
  if (!decoded) throw ECryptoKeyError("Invalid public key");
  FValues = {};
  FValues.N = std::move(decoded->first);
  FValues.E = std::move(decoded->second);
}

void TBuiltInRSAKey::ImportSecret(std::span<const std::uint8_t> blob, const TPropertyList*) {
  auto decoded = DecodeRSAPrivateKey(blob);
  if (!decoded) throw ECryptoKeyError("Invalid secret key");
  FValues = std::move(*decoded);
}

void TBuiltInRSAKey::ExportPublic(std::uint8_t* buffer, std::int32_t& size, const TPropertyList*) {
  if (!GetIsPublic()) throw ECryptoKeyError("Public key not found");
  CopyToCallerBuffer(EncodeRSAPublicKey(FValues.N, FValues.E, FRaw), buffer, size);
}

void TBuiltInRSAKey::ExportSecret(std::uint8_t* buffer, std::int32_t& size, const TPropertyList*) {
  if (!GetIsSecret()) throw ECryptoKeyError("Secret key not found");
  CopyToCallerBuffer(EncodeRSAPrivateKey(FValues), buffer, size);
}

TCustomCryptoKey* TBuiltInRSAKey::Clone(const TPropertyList*) {
  auto* provider = dynamic_cast<TBuiltInCryptoProvider*>(GetCryptoProvider());
  if (!provider) throw EBuiltInCryptoProviderError("Unsupported crypto provider");
  auto copy = std::make_unique<TBuiltInRSAKey>(provider);
  copy->FValues = FValues;
  copy->FRaw = FRaw;
  copy->FProperties = FProperties;
  copy->FMode = FMode;
  return provider->AdoptKey(std::move(copy));
}

TCustomCryptoKey* TBuiltInRSAKey::ClonePublic(const TPropertyList* params) {
  auto* copy = static_cast<TBuiltInRSAKey*>(Clone(params));
  copy->ClearSecret();
  return copy;
}

void TBuiltInRSAKey::ClearSecret() {
  FValues.D.clear(), FValues.P.clear(), FValues.Q.clear();
  FValues.DP.clear(), FValues.DQ.clear(), FValues.QInv.clear();
}

TBytes TBuiltInRSAKey::GetKeyProp(std::span<const std::uint8_t> id, const TBytes& fallback) const {
  if (SameProp(id, prop::RSAModulusProp)) return FValues.N;
  if (SameProp(id, prop::RSAPublicExponentProp)) return FValues.E;
  if (SameProp(id, prop::RSAPrivateExponentProp)) return FValues.D;
  if (SameProp(id, prop::RSARawKeyProp)) return BooleanValue(FRaw);
  for (const auto& [name, value] : FProperties)
    if (SameProp(id, name)) return value;
  return fallback;
}

void TBuiltInRSAKey::SetKeyProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) {
  if (SameProp(id, prop::RSARawKeyProp)) {
    FRaw = ReadBoolean(value, false);
    return;
  }
  for (auto& [name, held] : FProperties)
    if (SameProp(id, name)) {
      held.assign(value.begin(), value.end());
      return;
    }
  FProperties.emplace_back(TBytes(id.begin(), id.end()), TBytes(value.begin(), value.end()));
}

bool TBuiltInRSAKey::Equals(const TCustomCryptoKey& other, bool publicOnly, const TPropertyList*) const {
  const auto* rsa = dynamic_cast<const TBuiltInRSAKey*>(&other);
  if (!rsa || rsa->FValues.N != FValues.N || rsa->FValues.E != FValues.E) return false;
  return publicOnly || rsa->FValues.D == FValues.D;
}

// ---- operations ---------------------------------------------------------------

void TRSAOperation::CheckMaskHash() const {
  // libgcrypt's OAEP and PSS use the message hash for MGF1 as well; other
  // pairings are refused rather than run wrongly.
  if (MaskHashAlgorithm != 0 && MaskHashAlgorithm != HashAlgorithm)
    throw EBuiltInCryptoProviderError("Unsupported algorithm parameters");
}

TBytes TRSAOperation::Encrypt(std::span<const std::uint8_t> input) const {
  const TSexp key = PublicKeySexp(FKey.Values());
  TSexp data, result;
  gcry_error_t error;
  if (Type == rsa_type::OAEP) {
    CheckMaskHash();
    error = gcry_sexp_build(data.Out(), nullptr, "(data (flags oaep) (hash-algo %s) (label %b) (value %b))",
                            RequireHashName(HashAlgorithm), static_cast<int>(Label.size()), Label.data(),
                            static_cast<int>(input.size()), input.data());
  } else {
    error = gcry_sexp_build(data.Out(), nullptr, "(data (flags pkcs1) (value %b))", static_cast<int>(input.size()),
                            input.data());
  }
  if (error || gcry_pk_encrypt(result.Out(), data.Get(), key.Get())) Failed("Encryption failed");
  return Padded(result.Data("a"), static_cast<std::size_t>(ResultSize()));
}

TBytes TRSAOperation::Decrypt(std::span<const std::uint8_t> input) const {
  if (!FKey.GetIsSecret()) Failed("Secret key not found");
  const TSexp key = PrivateKeySexp(FKey.Values());
  TSexp data, result;
  gcry_error_t error;
  if (Type == rsa_type::OAEP) {
    CheckMaskHash();
    error = gcry_sexp_build(data.Out(), nullptr, "(enc-val (flags oaep) (hash-algo %s) (label %b) (rsa (a %b)))",
                            RequireHashName(HashAlgorithm), static_cast<int>(Label.size()), Label.data(),
                            static_cast<int>(input.size()), input.data());
  } else {
    error = gcry_sexp_build(data.Out(), nullptr, "(enc-val (flags pkcs1) (rsa (a %b)))", static_cast<int>(input.size()),
                            input.data());
  }
  if (error || gcry_pk_decrypt(result.Out(), data.Get(), key.Get())) Failed("Decryption failed");
  return result.Data("value");
}

TBytes TRSAOperation::Digest(std::span<const std::uint8_t> input) const {
  if (InputIsHash) return TBytes(input.begin(), input.end());
  auto hash = CreateHash(Type == rsa_type::SSL ? alg::SSLHash : HashAlgorithm);
  hash->Update(input);
  return hash->Final();
}

// The PKCS#1 v1.5 signature value: DigestInfo, or the bare digest without
// the prefix (and always for the SSL hash).
TBytes TRSAOperation::Pkcs1Block(std::span<const std::uint8_t> digest) const {
  if (Type == rsa_type::SSL || !UseAlgorithmPrefix) return TBytes(digest.begin(), digest.end());
  const TBytes oid = asn1::OIDByHashAlgorithm(HashAlgorithm);
  if (oid.empty()) throw EBuiltInCryptoProviderError(FormatMessage("Unsupported hash algorithm (%d)", HashAlgorithm));
  return asn1::EncodeASN1Sequence({asn1::EncodeASN1Sequence({asn1::EncodeASN1OID(oid), asn1::GetEncodedNull()}),
                                   asn1::EncodeASN1OctetString(digest)});
}

// The value a signature covers: PSS over the digest, or the PKCS#1 v1.5
// block; empty when it cannot be built.
TSexp TRSAOperation::SignatureData(std::span<const std::uint8_t> input) const {
  const TBytes digest = Digest(input);
  TSexp data;
  gcry_error_t error;
  if (Type == rsa_type::PSS) {
    CheckMaskHash();
    error = gcry_sexp_build(data.Out(), nullptr, "(data (flags pss) (hash %s %b) (salt-length %d))",
                            RequireHashName(HashAlgorithm), static_cast<int>(digest.size()), digest.data(), SaltSize);
  } else {
    const TBytes block = Pkcs1Block(digest);
    error = gcry_sexp_build(data.Out(), nullptr, "(data (flags pkcs1-raw) (value %b))", static_cast<int>(block.size()),
                            block.data());
  }
  return error ? TSexp() : std::move(data);
}

TBytes TRSAOperation::Sign(std::span<const std::uint8_t> input) const {
  if (!FKey.GetIsSecret()) Failed("Secret key not found");
  const TSexp key = PrivateKeySexp(FKey.Values());
  TSexp data = SignatureData(input), result;
  if (!data.Get() || gcry_pk_sign(result.Out(), data.Get(), key.Get())) Failed("Signing failed");
  return Padded(result.Data("s"), static_cast<std::size_t>(ResultSize()));
}

std::int32_t TRSAOperation::Verify(std::span<const std::uint8_t> input) const {
  const TSexp key = PublicKeySexp(FKey.Values());
  TSexp data = SignatureData(input), signature;
  if (!data.Get() || gcry_sexp_build(signature.Out(), nullptr, "(sig-val (rsa (s %b)))",
                                     static_cast<int>(Signature.size()), Signature.data()))
    return verdict::Failure;
  const gcry_error_t outcome = gcry_pk_verify(signature.Get(), data.Get(), key.Get());
  if (!outcome) return verdict::Valid;
  return gcry_err_code(outcome) == GPG_ERR_BAD_SIGNATURE ? verdict::InvalidSignature : verdict::Failure;
}

}  // namespace token::crypto
