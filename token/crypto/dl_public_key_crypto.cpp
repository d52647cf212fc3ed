/*
 * Maps signature and key OIDs to an algorithm, and runs signing, verification and GOST key
 * decryption through a provider's context. An Init method checks the key material, fills a
 * property list, releases the previous context, asks for a provider that suits the list and opens
 * a new context there. The Update and Final methods work on that context, so the matching Init has
 * to come first. FContext and FContextProvider are set as a pair, and signing and decryption share
 * FCollector, so one object serves one operation at a time.
 */
#include "token/crypto/dl_public_key_crypto.h"

#include <algorithm>
#include <string_view>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/dl_key_material.h"
#include "token/crypto/properties.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

struct TSignatureAlgorithm {
  std::string_view Oid;
  std::int32_t Algorithm;
  std::int32_t Hash;  // 0: the operation's default
};

// Key OIDs and signature OIDs are listed together. 1.2.840.10045.4.3.2 selects ECDSA with SHA-256,
// while the key OID 1.2.840.10045.2.1 selects ECDSA and leaves the hash as it was.
constexpr TSignatureAlgorithm SignatureAlgorithms[] = {
    {"1.2.840.10040.4.1", alg::DSA, 0},
    {"1.2.840.10040.4.3", alg::DSA, 0},
    {"1.2.840.10045.2.1", alg::ECDSA, 0},
    {"1.2.840.10045.4.1", alg::ECDSA, alg::SHA1},
    {"1.2.840.10045.4.3.1", alg::ECDSA, alg::SHA224},
    {"1.2.840.10045.4.3.2", alg::ECDSA, alg::SHA256},
    {"1.2.840.10045.4.3.3", alg::ECDSA, alg::SHA384},
    {"1.2.840.10045.4.3.4", alg::ECDSA, alg::SHA512},
    {"1.2.643.2.2.20", alg::GOST3410_94, 0},
    {"1.2.643.2.2.4", alg::GOST3410_94, 0},
    {"1.2.643.2.2.19", alg::GOST3410_2001, 0},
    {"1.2.643.2.2.3", alg::GOST3410_2001, 0},
};

// The result points into the constant table, so it stays good for the program's life; null means
// that the OID is not listed.
const TSignatureAlgorithm* Find(std::span<const std::uint8_t> oid) {
  const std::string dotted = asn1::OidToText(oid);
  const auto found = std::find_if(std::begin(SignatureAlgorithms), std::end(SignatureAlgorithms),
                                  [&](const auto& entry) { return entry.Oid == dotted; });
  return found == std::end(SignatureAlgorithms) ? nullptr : found;
}

// Material for ECDSA carries the key algorithm EC, so the two codes are matched here; other
// algorithms use one code for both.
std::int32_t KeyAlgorithmOf(std::int32_t algorithm) { return algorithm == alg::ECDSA ? alg::EC : algorithm; }

}  // namespace

TDLPublicKeyCrypto::TDLPublicKeyCrypto(std::span<const std::uint8_t> oid, TCustomCryptoProvider* provider,
                                       TCustomCryptoProviderManager* manager)
    : TPublicKeyCrypto(manager, provider) {
  const TSignatureAlgorithm* entry = Find(oid);
  if (!entry) throw EPublicKeyCryptoError("Unsupported algorithm: " + asn1::OidToText(oid));
  FAlgorithm = entry->Algorithm;
  if (entry->Hash) FHashAlgorithm = entry->Hash;
}

bool TDLPublicKeyCrypto::IsAlgorithmSupportedByOID(std::span<const std::uint8_t> oid) { return Find(oid) != nullptr; }

// A null material passes the check and goes on to the base class. A mismatch throws before the
// base class is called, so the material set earlier stays.
void TDLPublicKeyCrypto::SetKeyMaterial(TPublicKeyMaterial* material) {
  if (material && material->GetAlgorithm() != KeyAlgorithmOf(FAlgorithm))
    throw EPublicKeyCryptoError("Bad key material");
  TPublicKeyCrypto::SetKeyMaterial(material);
}

// The hash goes in as its OID bytes. For DSA it is left out even when FHashAlgorithm is set.
void TDLPublicKeyCrypto::FillContextParams(TPropertyList& list) const {
  TPublicKeyCrypto::FillContextParams(list);
  if (FHashAlgorithm != alg::Unknown && FAlgorithm != alg::DSA)
    AddProp(list, prop::HashAlgorithmProp, asn1::OIDByHashAlgorithm(FHashAlgorithm));
}

// The detached flag is ignored. The signature to check is handed to the provider here, before any
// data.
void TDLPublicKeyCrypto::VerifyInit(bool, std::span<const std::uint8_t> signature) {
  if (!FKeyMaterial || !FKeyMaterial->GetIsPublic()) throw EPublicKeyCryptoError("Bad key material");
  TPropertyList list;
  FillContextParams(list);
  // Must come before FContext and FContextProvider are overwritten, or the old context could no
  // longer be reached.
  ReleaseContext();
  TCustomCryptoProvider& provider = GetSuitableProvider(KindVerifyDetached, FAlgorithm, &list);
  FContext = provider.VerifyInit(FAlgorithm, FKeyMaterial->FKey, signature, &list, {});
  FContextProvider = &provider;
}

void TDLPublicKeyCrypto::SignInit(bool detached) {
  if (!FKeyMaterial || !FKeyMaterial->GetIsSecret()) throw EPublicKeyCryptoError("Bad key material");
  if (!detached) throw EPublicKeyCryptoError("Only detached signatures are supported");
  // Emptied so that nothing from an operation broken off earlier carries over into this one.
  FCollector.clear();
  TPropertyList list;
  FillContextParams(list);
  ReleaseContext();
  TCustomCryptoProvider& provider = GetSuitableProvider(KindSignDetached, FAlgorithm, &list);
  FContext = provider.SignInit(FAlgorithm, FKeyMaterial->FKey, true, &list, {});
  FContextProvider = &provider;
}

void TDLPublicKeyCrypto::SignUpdate(std::span<const std::uint8_t> data) { CollectUpdate(KindSign, FCollector, data); }

void TDLPublicKeyCrypto::SignFinal() { CollectFinal(KindSign, FCollector); }

void TDLPublicKeyCrypto::VerifyUpdate(std::span<const std::uint8_t> data) {
  // Verification updates produce nothing; the size query comes first all the same.
  std::int32_t size = 0;
  FContextProvider->VerifyUpdate(FContext, data.data(), static_cast<std::int32_t>(data.size()), nullptr, size, nullptr,
                                 {});
  // At least one byte, so that data() cannot be null and the second call cannot look like another
  // size query: a reported size of 0 gives a 1-byte buffer and a size of 1.
  TBytes scratch(static_cast<std::size_t>(std::max(size, 1)));
  size = static_cast<std::int32_t>(scratch.size());
  FContextProvider->VerifyUpdate(FContext, data.data(), static_cast<std::int32_t>(data.size()), scratch.data(), size,
                                 nullptr, {});
}

std::int32_t TDLPublicKeyCrypto::VerifyFinal() { return FinishVerification(); }

// ---- GOST R 34.10-2001 key transport ---------------------------------------------

TGOST2001PublicKeyCrypto::TGOST2001PublicKeyCrypto(TCustomCryptoProviderManager* manager,
                                                   TCustomCryptoProvider* provider)
    : TDLPublicKeyCrypto(asn1::oid::Gost3410_2001, provider, manager) {}

// The three transport values are added even when empty. DecryptInit builds its list through this
// method, so they have to be set before decryption starts; a later setter does not change the list
// already built.
void TGOST2001PublicKeyCrypto::FillContextParams(TPropertyList& list) const {
  TDLPublicKeyCrypto::FillContextParams(list);
  AddProp(list, prop::GOST3410UKMProp, FUKM);
  AddProp(list, prop::GOST3410EphemeralKeyProp, FEphemeralKey);
  AddProp(list, prop::GOST3410CEKMACProp, FMAC);
}

void TGOST2001PublicKeyCrypto::DecryptInit() {
  if (!FKeyMaterial || !FKeyMaterial->GetIsSecret()) throw EPublicKeyCryptoError("Bad key material");
  FCollector.clear();
  TPropertyList list;
  FillContextParams(list);
  ReleaseContext();
  TCustomCryptoProvider& provider = GetSuitableProvider(KindDecrypt, alg::GOST3410_2001, &list);
  FContext = provider.DecryptInit(alg::GOST3410_2001, 0, FKeyMaterial->FKey, &list, {});
  FContextProvider = &provider;
}

void TGOST2001PublicKeyCrypto::DecryptUpdate(std::span<const std::uint8_t> input) {
  CollectUpdate(KindDecrypt, FCollector, input);
}

void TGOST2001PublicKeyCrypto::DecryptFinal() { CollectFinal(KindDecrypt, FCollector); }

// The content key of the transport is 32 bytes whatever the key's size.
std::int32_t TGOST2001PublicKeyCrypto::EstimateOutputSize(std::int32_t, TKind kind) const {
  if (kind != KindDecrypt && kind != KindEncrypt) throw EPublicKeyCryptoError("Unsupported operation");
  return 32;
}

}  // namespace token::crypto
