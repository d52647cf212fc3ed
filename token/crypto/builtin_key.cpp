/*
 * Supplies the default behaviour of the provider's keys, which is to refuse by throwing, and a
 * symmetric key held as plain bytes: algorithm, mode, IV and key value. An IV enters from ASN.1
 * algorithm parameters at construction, from the random generator, or from a secret key blob.
 * Import and export go through that blob format, with its errors rethrown as the symmetric key's
 * own exception type. Cloning needs the built-in provider, because the copy is handed to it.
 */
#include "token/crypto/builtin_key.h"

#include "platform/random.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/tag_tree.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/secret_key_blob.h"
#include "token/crypto/sized_output.h"

namespace token::crypto {

void TBuiltInCryptoKey::ChangeAlgorithm(std::int32_t) { throw ECryptoProviderError("The algorithm cannot be changed"); }

void TBuiltInCryptoKey::PrepareForEncryption(bool) { throw EBuiltInCryptoProviderError("Unsupported operation"); }

void TBuiltInCryptoKey::PrepareForSigning(bool) { throw EBuiltInCryptoProviderError("Unsupported operation"); }

// Throws instead of answering false, so a key class without its own override cannot be compared at
// all.
bool TBuiltInCryptoKey::Equals(const TCustomCryptoKey&, bool, const TPropertyList*) const {
  throw EBuiltInCryptoProviderError("Method not implemented");
}

void CopyToCallerBuffer(const TBytes& bytes, std::uint8_t* buffer, std::int32_t& size) {
  CopySizedOutput<EBuiltInCryptoProviderError>(bytes, buffer, size, "Buffer too small");
}

// An empty result covers both parameters that carry no IV and parameters of an unexpected shape;
// nothing is thrown here for either, so the caller cannot tell them apart.
TBytes ReadParametersIV(std::int32_t algorithm, std::span<const std::uint8_t> parameters) {
  if (algorithm == asn1::alg::RC4 || parameters.empty()) return {};
  asn1::TASN1ConstrainedTag root;
  if (!root.LoadFromBuffer(parameters) || root.GetCount() < 1) return {};
  const asn1::TASN1CustomTag* first = root.GetField(0);
  if (first->CheckType(0x04, false)) {
    const TBytes& iv = first->AsSimple()->GetContent();
    // A bare OCTET STRING is the IV itself. RC2 takes it only at 8 bytes, while other algorithms
    // get whatever length was encoded.
    return algorithm != asn1::alg::RC2 || iv.size() == 8 ? iv : TBytes{};
  }
  if (algorithm == asn1::alg::RC2 && first->CheckType(0x30, true)) {
    const asn1::TASN1ConstrainedTag& sequence = *first->AsConstrained();
    // RC2 parameters may also be SEQUENCE { INTEGER, OCTET STRING }. The count is tested first so
    // that field 1 exists when it is read; the INTEGER's value is ignored.
    if (sequence.GetCount() == 2 && sequence.GetField(0)->CheckType(0x02, false) &&
        sequence.GetField(1)->CheckType(0x04, false) && sequence.GetSimple(1)->GetContent().size() == 8)
      return sequence.GetSimple(1)->GetContent();
  }
  // CAST5CBCParameters (RFC 2984): SEQUENCE { iv OCTET STRING, keyLength INTEGER }.
  if (algorithm == asn1::alg::CAST128 && first->CheckType(0x30, true)) {
    const asn1::TASN1ConstrainedTag& sequence = *first->AsConstrained();
    if (sequence.GetCount() >= 1 && sequence.GetField(0)->CheckType(0x04, false) &&
        sequence.GetSimple(0)->GetContent().size() == 8)
      return sequence.GetSimple(0)->GetContent();
  }
  return {};
}

TBuiltInSymmetricCryptoKey::TBuiltInSymmetricCryptoKey(TCustomCryptoProvider* provider,
                                                       std::span<const std::uint8_t> oid,
                                                       std::span<const std::uint8_t> parameters)
    : TBuiltInCryptoKey(provider), FAlgorithm(asn1::AlgorithmByOID(oid)) {
  // Relies on FAlgorithm, already set in the initializer list, since the accepted parameter shapes
  // depend on it.
  FIV = ReadParametersIV(FAlgorithm, parameters);
}

// FAlgorithm survives, so a new value can be generated for the same algorithm.
void TBuiltInSymmetricCryptoKey::Reset() {
  FMode = 0;
  FIV.clear();
  FValue.clear();
}

void TBuiltInSymmetricCryptoKey::Generate(std::int32_t bits, const TPropertyList*, const TProgressFunc&) {
  // Whole bytes only: 128 gives 16 random bytes, 100 is refused, and 0 passes and leaves an empty
  // key. The IV is not touched.
  if (bits < 0 || bits % 8) throw EBuiltInSymmetricCryptoError("Invalid input block size");
  FValue = platform::RandomBytes(static_cast<std::size_t>(bits / 8));
}

void TBuiltInSymmetricCryptoKey::GenerateIV(std::int32_t bits) {
  if (bits < 0 || bits % 8) throw EBuiltInSymmetricCryptoError("Invalid input block size");
  FIV = platform::RandomBytes(static_cast<std::size_t>(bits / 8));
}

void TBuiltInSymmetricCryptoKey::ImportSecret(std::span<const std::uint8_t> blob, const TPropertyList*) {
  TSecretKey key;
  try {
    // Parsed into a local first, so a blob that fails to read leaves the key as it was.
    key = ReadSecretKeyBlob(blob);
  } catch (const ECryptoProviderError& error) {
    throw EBuiltInSymmetricCryptoError(error.what());
  }
  // The blob's algorithm replaces the one chosen at construction; FMode keeps its value.
  FAlgorithm = key.Algorithm;
  FValue = std::move(key.Key);
  FIV = std::move(key.IV);
}

void TBuiltInSymmetricCryptoKey::ImportPublic(std::span<const std::uint8_t> blob, const TPropertyList* params) {
  // A symmetric key has no public half, so both imports read the same blob, secret value included.
  ImportSecret(blob, params);
}

void TBuiltInSymmetricCryptoKey::ExportSecret(std::uint8_t* buffer, std::int32_t& size, const TPropertyList*) {
  try {
    WriteSecretKeyBlob({FAlgorithm, FValue, FIV}, buffer, size);
  } catch (const ECryptoProviderError& error) {
    throw EBuiltInSymmetricCryptoError(error.what());
  }
}

void TBuiltInSymmetricCryptoKey::ExportPublic(std::uint8_t* buffer, std::int32_t& size, const TPropertyList* params) {
  ExportSecret(buffer, size, params);
}

TCustomCryptoKey* TBuiltInSymmetricCryptoKey::Clone(const TPropertyList*) {
  auto* provider = dynamic_cast<TBuiltInCryptoProvider*>(GetCryptoProvider());
  if (!provider) throw EBuiltInCryptoProviderError("Unsupported crypto provider");
  auto copy = std::make_unique<TBuiltInSymmetricCryptoKey>(provider);
  copy->FMode = FMode;
  copy->FIV = FIV;
  copy->FValue = FValue;
  // The copy keeps the algorithm too, so that it equals its original.
  copy->FAlgorithm = FAlgorithm;
  // Ownership moves to the provider; the caller receives only a raw pointer.
  return provider->AdoptKey(std::move(copy));
}

bool TBuiltInSymmetricCryptoKey::Equals(const TCustomCryptoKey& other, bool, const TPropertyList*) const {
  const auto* symmetric = dynamic_cast<const TBuiltInSymmetricCryptoKey*>(&other);
  // FMode is left out, so keys that differ only in mode are equal, whereas a different IV makes
  // them unequal.
  return symmetric && symmetric->FAlgorithm == FAlgorithm && symmetric->FValue == FValue && symmetric->FIV == FIV;
}

}  // namespace token::crypto
