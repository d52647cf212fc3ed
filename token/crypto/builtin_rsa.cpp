/*
 * Implements RSA keys and the encrypt, decrypt, sign and verify operations on them. A key holds
 * its numbers as big-endian byte strings, filled by generation or import, and libgcrypt objects
 * are built from them afresh for each operation. Encrypting and signing first encode a padded
 * block, check it against the modulus and then run the public or private step; decrypting and
 * verifying run the step first and look at the padding afterwards. Sign, Encrypt and Decrypt
 * report failure by throwing, while Verify mostly turns it into a verdict.
 */
#include "token/crypto/builtin_rsa.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/der_encoding.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/gcrypt_support.h"
#include "token/crypto/hash_facility.h"
#include "token/crypto/rsa_padding.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

// The mask clears the low byte and the top bit, leaving the class part of the code: 0x7105 becomes
// 0x7100. Both tests are needed, since the hash facility may support a code that lies outside the
// plain hash class.
void RequireHash(std::int32_t hash) {
  if (!IsHashSupported(hash) || (hash & 0x7FFFFF00) != alg::ClassHash)
    throw EBuiltInCryptoProviderError(FormatMessage("Unsupported hash algorithm (%d)", hash));
}

[[noreturn]] void Failed(const char* what) { throw EBuiltInCryptoProviderError(what); }

// The private key as libgcrypt wants it: p < q and u = p^-1 mod q, which is
// PKCS#1's q, p and qInv.
TSexp PrivateKeySexp(const TRSAPrivateValues& v) {
  // Has to come before any other libgcrypt call here. PrivateStep makes its key first and relies
  // on this call for its own work too.
  EnsureGcrypt();
  TSexp key;
  gcry_error_t error;
  // With any of the three missing, the key is built from n, e and d alone, which gives the same
  // results without the shortcut through the primes.
  if (v.P.empty() || v.Q.empty() || v.QInv.empty()) {
    // Each %b consumes an int length and then a data pointer. The casts matter, because a size_t
    // passed through the variable arguments would not match what is read.
    error =
        gcry_sexp_build(key.Out(), nullptr, "(private-key (rsa (n %b) (e %b) (d %b)))", static_cast<int>(v.N.size()),
                        v.N.data(), static_cast<int>(v.E.size()), v.E.data(), static_cast<int>(v.D.size()), v.D.data());
  } else {
    const TMpi p(v.P), q(v.Q);
    // True when Q is the smaller prime. With P = 11 and Q = 3 the pair becomes 3 and 11, and u is
    // 4, as 3 * 4 = 12 leaves 1 modulo 11. Keys whose primes come in the other order give the same
    // triple, which is why u is computed here and QInv is not passed on.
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

// Left-pads a result to the modulus length.
TBytes Padded(TBytes bytes, std::size_t length) {
  // A number with small leading digits comes out shorter than the modulus, but RSA blocks have a
  // fixed length: 01 02 padded to 4 bytes becomes 00 00 01 02. A longer value is returned
  // unchanged, so PrivateStep rejects that case beforehand.
  if (bytes.size() < length) bytes.insert(bytes.begin(), length - bytes.size(), 0);
  return bytes;
}

}  // namespace

// ---- key --------------------------------------------------------------------

std::int32_t TBuiltInRSAKey::GetBits() const {
  // Counts 8 bits for each byte after the first, then the significant bits of the first. A
  // 128-byte modulus starting with 0x80 gives 1016 + 8 = 1024; starting with 0x01 it gives 1017.
  // The count is exact only if the first byte is not zero.
  if (FValues.N.empty()) return 0;
  std::int32_t bits = static_cast<std::int32_t>(8 * (FValues.N.size() - 1));
  for (std::uint8_t top = FValues.N.front(); top; top >>= 1) ++bits;
  return bits;
}

std::int32_t TBuiltInRSAKey::GetAlgorithm() const { return alg::RSA; }

void TBuiltInRSAKey::Generate(std::int32_t bits, const TPropertyList*, const TProgressFunc&) {
  // A limit of zero or less means no upper bound. The floor of 512 bits applies either way.
  const std::int32_t limit = GetCryptoProvider()->Options().MaxPublicKeySize;
  if (limit > 0 && bits > limit) throw EBuiltInCryptoProviderError("Public key is too long");
  if (bits < 512) Failed("Invalid key size");
  EnsureGcrypt();
  TSexp request, generated;
  // The number is written as a length-prefixed token, so 2048 bits gives "(genkey (rsa (nbits
  // 4:2048)))". No public exponent is asked for, which leaves that choice to libgcrypt.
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
  // The u that libgcrypt returns is the inverse of its smaller prime modulo the larger. After the
  // swap of names that is Q^-1 mod P, just what qInv means, so it is taken over as it is.
  v.QInv = generated.Number("u");
  // The two reduced exponents are derived here, as d mod (p - 1) and d mod (q - 1). For p = 11, q
  // = 3 and d = 7 they are 7 and 1. PrivateKeySexp does not use them, but they belong to the
  // values that ExportSecret encodes.
  const TMpi d(v.D), p(v.P), q(v.Q);
  TMpi pMinus, qMinus, dp, dq;
  gcry_mpi_sub_ui(pMinus.Get(), p.Get(), 1);
  gcry_mpi_sub_ui(qMinus.Get(), q.Get(), 1);
  gcry_mpi_mod(dp.Get(), d.Get(), pMinus.Get());
  gcry_mpi_mod(dq.Get(), d.Get(), qMinus.Get());
  v.DP = dp.Bytes();
  v.DQ = dq.Bytes();
  // Assigned only once everything has succeeded, so a failed generation leaves the former key in
  // place.
  FValues = std::move(v);
}

void TBuiltInRSAKey::ImportPublic(std::span<const std::uint8_t> blob, const TPropertyList*) {
  // FRaw selects the format, so the raw-key property must be set before the import. Decoding comes
  // before FValues is cleared: a bad blob leaves the key as it was, and a good one drops the old
  // private numbers, which would not fit the new modulus.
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
  // The provider becomes the owner and the caller gets a plain pointer, to be given back through
  // the provider and not deleted.
  return provider->AdoptKey(std::move(copy));
}

TCustomCryptoKey* TBuiltInRSAKey::ClonePublic(const TPropertyList* params) {
  // The static cast holds because Clone makes exactly this type; an override returning something
  // else would break it.
  auto* copy = static_cast<TBuiltInRSAKey*>(Clone(params));
  copy->ClearSecret();
  return copy;
}

void TBuiltInRSAKey::ClearSecret() {
  // Leaves N and E, so the key can still encrypt and verify.
  FValues.D.clear(), FValues.P.clear(), FValues.Q.clear();
  FValues.DP.clear(), FValues.DQ.clear(), FValues.QInv.clear();
}

TBytes TBuiltInRSAKey::GetKeyProp(std::span<const std::uint8_t> id, const TBytes& fallback) const {
  if (SameProp(id, prop::RSAModulusProp)) return FValues.N;
  if (SameProp(id, prop::RSAPublicExponentProp)) return FValues.E;
  // On a public key this gives an empty value and not the fallback, which is used only for ids
  // that nothing here knows.
  if (SameProp(id, prop::RSAPrivateExponentProp)) return FValues.D;
  if (SameProp(id, prop::RSARawKeyProp)) return BooleanValue(FRaw);
  for (const auto& [name, value] : FProperties)
    if (SameProp(id, name)) return value;
  return fallback;
}

void TBuiltInRSAKey::SetKeyProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) {
  // Only the raw flag reaches a field of the key. Other ids go to the property list, where a
  // repeated id overwrites its entry, so each appears once. The key numbers change through import
  // or generation, and GetKeyProp answers for them before it looks at the list.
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
  // Two public-only keys also match in a full comparison, as both have an empty D. The primes are
  // not compared.
  return publicOnly || rsa->FValues.D == FValues.D;
}

// ---- operations ---------------------------------------------------------------
//
// The schemes' encodings are ours (rsa_padding); libgcrypt does only the
// modular arithmetic, its private step with blinding. Every input of the
// key's operation is exactly the modulus long and below the modulus.

namespace {

void Random(std::span<std::uint8_t> buffer) { gcry_randomize(buffer.data(), buffer.size(), GCRY_STRONG_RANDOM); }

// Arithmetic modulo n cannot tell x from x + n: with n = 33, inputs 5 and 38 give the same result.
// Requiring a value below n and of the exact length leaves one accepted form for each number. An
// empty modulus fails before any number is built.
bool IsRsaInput(const TRSAPrivateValues& v, std::span<const std::uint8_t> input, std::size_t length) {
  return !v.N.empty() && input.size() == length && gcry_mpi_cmp(TMpi(input).Get(), TMpi(v.N).Get()) < 0;
}

// x^e mod n, the modulus long.
TBytes PublicStep(const TRSAPrivateValues& v, std::span<const std::uint8_t> input, std::size_t length) {
  EnsureGcrypt();
  TMpi result;
  gcry_mpi_powm(result.Get(), TMpi(input).Get(), TMpi(v.E).Get(), TMpi(v.N).Get());
  return Padded(result.Bytes(), length);
}

// x^d mod n, the modulus long.
TBytes PrivateStep(const TRSAPrivateValues& v, std::span<const std::uint8_t> input, std::size_t length) {
  const TSexp key = PrivateKeySexp(v);
  TSexp data, result;
  // The raw flag makes libgcrypt return the whole padded block under "value" without judging its
  // padding. Signing uses this decrypt call too, since both are x^d mod n. An empty result stands
  // for failure, and callers must test for it.
  if (gcry_sexp_build(data.Out(), nullptr, "(enc-val (flags raw) (rsa (a %b)))", static_cast<int>(input.size()),
                      input.data()) ||
      gcry_pk_decrypt(result.Out(), data.Get(), key.Get()))
    return {};
  TBytes value = result.Number("value");
  return value.size() > length ? TBytes{} : Padded(std::move(value), length);
}

}  // namespace

std::int32_t TRSAOperation::MaskHash() const { return MaskHashAlgorithm != 0 ? MaskHashAlgorithm : HashAlgorithm; }

TBytes TRSAOperation::Encrypt(std::span<const std::uint8_t> input) const {
  const std::size_t length = static_cast<std::size_t>(ResultSize());
  // Both hashes are checked before encoding, so a wrong setting is reported by its code and not as
  // a general failure.
  if (Type == rsa_type::OAEP) RequireHash(HashAlgorithm), RequireHash(MaskHash());
  TBytes block;
  try {
    block = Type == rsa_type::OAEP ? rsa_padding::EncodeOaep(input, length, HashAlgorithm, MaskHash(), Label, Random)
                                   : rsa_padding::EncodeV15Encryption(input, length, Random);
  } catch (const std::length_error&) {
    Failed("Encryption failed");
  }
  if (!IsRsaInput(FKey.Values(), block, length)) Failed("Encryption failed");
  return PublicStep(FKey.Values(), block, length);
}

TBytes TRSAOperation::Decrypt(std::span<const std::uint8_t> input) const {
  if (!FKey.GetIsSecret()) Failed("Secret key not found");
  const std::size_t length = static_cast<std::size_t>(ResultSize());
  if (!IsRsaInput(FKey.Values(), input, length)) Failed("Decryption failed");
  if (Type == rsa_type::OAEP) RequireHash(HashAlgorithm), RequireHash(MaskHash());
  const TBytes block = PrivateStep(FKey.Values(), input, length);
  if (block.empty()) Failed("Decryption failed");
  std::optional<TBytes> message = Type == rsa_type::OAEP
                                      ? rsa_padding::DecodeOaep(block, HashAlgorithm, MaskHash(), Label)
                                      : rsa_padding::DecodeV15Encryption(block);
  // Wrong input length, a failed private step and bad padding share one text, so the error does
  // not tell which of them happened. Keep it that way when changing this method.
  if (!message) Failed("Decryption failed");
  return std::move(*message);
}

TBytes TRSAOperation::Digest(std::span<const std::uint8_t> input) const {
  // A ready-made digest passes through without a length check; the PSS branch of Verify does its
  // own.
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
  // The NULL after the OID is part of the encoding. Verify compares whole blocks, so leaving it
  // out would change which signatures match. For SHA-256 the result is 19 bytes of prefix plus the
  // 32-byte digest, 51 in all.
  return asn1::EncodeASN1Sequence({asn1::EncodeASN1Sequence({asn1::EncodeASN1OID(oid), asn1::GetEncodedNull()}),
                                   asn1::EncodeASN1OctetString(digest)});
}

TBytes TRSAOperation::Sign(std::span<const std::uint8_t> input) const {
  if (!FKey.GetIsSecret()) Failed("Secret key not found");
  const std::size_t length = static_cast<std::size_t>(ResultSize());
  const TBytes digest = Digest(input);
  TBytes block;
  if (Type == rsa_type::PSS) {
    RequireHash(HashAlgorithm);
    RequireHash(MaskHash());
    try {
      // PSS is laid out by the bit length of the modulus, so GetBits is passed and not the byte
      // length. A negative salt size counts as zero.
      block = rsa_padding::EncodePss(digest, static_cast<std::size_t>(FKey.GetBits()), HashAlgorithm, MaskHash(),
                                     static_cast<std::size_t>(std::max(SaltSize, 0)), Random);
    } catch (const std::length_error&) {
      Failed("Signing failed");
    }
  } else if (std::optional<TBytes> encoded = rsa_padding::EncodeV15Signature(Pkcs1Block(digest), length)) {
    block = std::move(*encoded);
  }
  // Also catches a v1.5 encoding that did not fit: block is then still empty and fails the length
  // test.
  if (!IsRsaInput(FKey.Values(), block, length)) Failed("Signing failed");
  TBytes signature = PrivateStep(FKey.Values(), block, length);
  if (signature.empty()) Failed("Signing failed");
  return signature;
}

std::int32_t TRSAOperation::Verify(std::span<const std::uint8_t> input) const {
  const std::size_t length = static_cast<std::size_t>(ResultSize());
  if (!IsRsaInput(FKey.Values(), Signature, length)) return verdict::InvalidSignature;
  TBytes digest;
  try {
    digest = Digest(input);
  } catch (const std::exception&) {
    // Failure means the check could not be carried out, as with an unsupported hash, while
    // InvalidSignature means it was made and did not match.
    return verdict::Failure;
  }
  const TBytes block = PublicStep(FKey.Values(), Signature, length);
  if (Type == rsa_type::PSS) {
    try {
      RequireHash(HashAlgorithm);
      RequireHash(MaskHash());
    } catch (const EBuiltInCryptoProviderError&) {
      return verdict::Failure;
    }
    // Needed when the caller supplies the digest itself: 32 bytes give 256 bits, which must equal
    // the size of the chosen hash.
    if (digest.size() * 8 != static_cast<std::size_t>(CreateHash(HashAlgorithm)->DigestBits())) return verdict::Failure;
    return rsa_padding::VerifyPss(block, digest, static_cast<std::size_t>(FKey.GetBits()), HashAlgorithm, MaskHash(),
                                  static_cast<std::size_t>(std::max(SaltSize, 0)))
               ? verdict::Valid
               : verdict::InvalidSignature;
  }
  std::optional<TBytes> expected;
  try {
    expected = rsa_padding::EncodeV15Signature(Pkcs1Block(digest), length);
  } catch (const std::exception&) {
    return verdict::Failure;
  }
  // The expected block is built anew and compared as a whole, so no padding has to be parsed and a
  // single differing byte rejects the signature. A digest that does not fit the modulus leaves
  // expected empty and counts as invalid.
  return expected && *expected == block ? verdict::Valid : verdict::InvalidSignature;
}

}  // namespace token::crypto
