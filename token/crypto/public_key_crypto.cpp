/*
 * Runs public-key operations by handing them to a crypto provider, with a common base class, its
 * RSA subclass and a factory that picks classes by identifier or algorithm code. An operation goes
 * Init, Update, Final: Init turns the settings into a property list, finds a provider that
 * supports the operation and gets a context from it, Update feeds that context, and Final delivers
 * the result and releases it. The context and its provider are shared state, so one object runs
 * one operation at a time. Decrypt and Verify wrap the three steps in one call.
 */
#include "token/crypto/public_key_crypto.h"

#include <algorithm>

#include "token/asn1/algorithm_codes.h"
#include "token/asn1/oid.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_errors.h"
#include "token/crypto/dl_key_material.h"
#include "token/crypto/dl_public_key_crypto.h"

namespace token::crypto {
namespace {

namespace alg = asn1::alg;

[[noreturn]] void Unsupported() { throw EPublicKeyCryptoError("Unsupported operation"); }

std::int32_t OperationCode(TPublicKeyCrypto::TKind kind) {
  // Indexed by TKind, so the entries must keep the order of its enumerators, and a new kind needs
  // an entry here.
  static const std::int32_t codes[] = {op::Encrypt, op::Decrypt,        op::Sign,      op::SignDetached,
                                       op::Verify,  op::VerifyDetached, op::DecryptKey};
  return codes[kind];
}

}  // namespace

// ---- base -------------------------------------------------------------------------

TPublicKeyCrypto::TPublicKeyCrypto(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider)
    : FProvider(provider), FManager(manager) {}

TPublicKeyCrypto::~TPublicKeyCrypto() { ReleaseContext(); }

void TPublicKeyCrypto::ReleaseContext() {
  // The context goes back to the provider that created it, which differs from FProvider when the
  // search picked another. Both pointers are cleared, so Final, the next Init and the destructor
  // can each call this without releasing twice.
  if (FContext && FContextProvider) FContextProvider->ReleaseCryptoContext(FContext);
  FContext = nullptr;
  FContextProvider = nullptr;
}

// Operations that a subclass doesn't override raise an error. That holds for the two capability
// questions as well, so a subclass has to answer them before Decrypt or Verify can be used.
bool TPublicKeyCrypto::GetSupportsEncryption() const { Unsupported(); }
bool TPublicKeyCrypto::GetSupportsSigning() const { Unsupported(); }
std::unique_ptr<TSymmetricKeyMaterial> TPublicKeyCrypto::DecryptKey(std::span<const std::uint8_t>,
                                                                    std::span<const std::uint8_t>,
                                                                    std::span<const std::uint8_t>) {
  Unsupported();
}
void TPublicKeyCrypto::SignInit(bool) { Unsupported(); }
void TPublicKeyCrypto::SignUpdate(std::span<const std::uint8_t>) { Unsupported(); }
void TPublicKeyCrypto::SignFinal() { Unsupported(); }
void TPublicKeyCrypto::EncryptInit() { Unsupported(); }
void TPublicKeyCrypto::EncryptUpdate(std::span<const std::uint8_t>) { Unsupported(); }
void TPublicKeyCrypto::EncryptFinal() { Unsupported(); }
void TPublicKeyCrypto::DecryptInit() { Unsupported(); }
void TPublicKeyCrypto::DecryptUpdate(std::span<const std::uint8_t>) { Unsupported(); }
void TPublicKeyCrypto::DecryptFinal() { Unsupported(); }
void TPublicKeyCrypto::VerifyInit(bool, std::span<const std::uint8_t>) { Unsupported(); }
void TPublicKeyCrypto::VerifyUpdate(std::span<const std::uint8_t>) { Unsupported(); }
std::int32_t TPublicKeyCrypto::VerifyFinal() { Unsupported(); }
std::int32_t TPublicKeyCrypto::EstimateOutputSize(std::int32_t, TKind) const { Unsupported(); }

void TPublicKeyCrypto::FillContextParams(TPropertyList& list) const {
  AddProp(list, prop::InputIsHashProp, BooleanValue(FInputIsHash));
}

void TPublicKeyCrypto::CollectUpdate(TKind kind, TBytes& collector, std::span<const std::uint8_t> input) {
  const auto length = static_cast<std::int32_t>(input.size());
  // Kinds other than encrypt and decrypt go to SignUpdate, so verification must not come through
  // here. A context must exist, that is, Init must have succeeded.
  CollectProviderOutput(collector, [&](std::uint8_t* out, std::int32_t& size) {
    if (kind == KindEncrypt)
      FContextProvider->EncryptUpdate(FContext, input.data(), length, out, size, nullptr, {});
    else if (kind == KindDecrypt)
      FContextProvider->DecryptUpdate(FContext, input.data(), length, out, size, nullptr, {});
    else
      FContextProvider->SignUpdate(FContext, input.data(), length, out, size, nullptr, {});
  });
}

void TPublicKeyCrypto::CollectFinal(TKind kind, TBytes& collector) {
  // Without a context there is nothing to finish, so a second Final returns without writing output
  // again.
  if (!FContext) return;
  try {
    CollectProviderOutput(collector, [&](std::uint8_t* out, std::int32_t& size) {
      if (kind == KindEncrypt)
        FContextProvider->EncryptFinal(FContext, out, size, nullptr, {});
      else if (kind == KindDecrypt)
        FContextProvider->DecryptFinal(FContext, out, size, nullptr, {});
      else
        FContextProvider->SignFinal(FContext, out, size, nullptr, {});
    });
  } catch (...) {
    // The context is given up on failure too, so the object can start a new operation after the
    // error.
    ReleaseContext();
    throw;
  }
  WriteOutput(collector);
  ReleaseContext();
}

TCustomCryptoProvider& TPublicKeyCrypto::GetSuitableProvider(TKind kind, std::int32_t algorithm,
                                                             const TPropertyList* params) const {
  const std::int32_t operation = OperationCode(kind);
  const TCustomCryptoKey* key = FKeyMaterial ? FKeyMaterial->FKey : nullptr;
  // Three choices in order: the provider set on this object, then the one the key material names,
  // if the manager allows it, then whatever the manager finds. The first two are asked about this
  // very operation, key and parameters, so a preferred provider that can't do it is passed over
  // without an error.
  if (FProvider && FProvider->IsOperationSupported(operation, algorithm, 0, key, params)) return *FProvider;
  TCustomCryptoProvider* materialProvider = FKeyMaterial ? FKeyMaterial->CryptoProvider() : nullptr;
  if (materialProvider && (!FManager || FManager->IsProviderAllowed(*materialProvider)) &&
      materialProvider->IsOperationSupported(operation, algorithm, 0, key, params))
    return *materialProvider;
  return (FManager ? *FManager : DefaultCryptoProviderManager())
      .GetSuitableProvider(operation, algorithm, 0, key, params);
}

void TPublicKeyCrypto::Decrypt(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output,
                               std::int32_t& size) {
  if (!GetSupportsEncryption()) Unsupported();
  if (!FKeyMaterial || !FKeyMaterial->GetIsSecret()) throw EPublicKeyCryptoError("Secret key not found");
  const TBytes copy(input, input + inputSize);
  const std::int32_t needed = EstimateOutputSize(inputSize, KindDecrypt);
  // With size 0 or no buffer, the needed size is stored and nothing is decrypted. For a 2048-bit
  // RSA key that is 256: size 0 comes back as 256, while a buffer of 100 bytes raises the error.
  if (size < needed || !output) {
    if (size != 0 && output) throw EPublicKeyCryptoError("Output buffer is too small");
    size = needed;
    return;
  }
  // The result is taken from FOutput afterwards, so bytes of an earlier operation must go first.
  FOutput.clear();
  DecryptInit();
  try {
    DecryptUpdate(copy);
  } catch (...) {
    // DecryptFinal is called here only to release the context; an error of its own is dropped so
    // that the first one reaches the caller.
    try {
      DecryptFinal();
    } catch (...) {
    }
    throw;
  }
  DecryptFinal();
  if (size < static_cast<std::int32_t>(FOutput.size())) throw EPublicKeyCryptoError("Internal error");
  std::copy(FOutput.begin(), FOutput.end(), output);
  // Up to here size was the room in the buffer; now it becomes the count of bytes written, which
  // can be below the estimate because padding is gone.
  size = static_cast<std::int32_t>(FOutput.size());
}

std::int32_t TPublicKeyCrypto::Verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) {
  if (!GetSupportsSigning()) Unsupported();
  if (!FKeyMaterial || !FKeyMaterial->GetIsPublic()) throw EPublicKeyCryptoError("Public key not found");
  try {
    // The signature is given to the provider at the start, so it may already be rejected here.
    // That counts as a verdict and not as an error; other exceptions pass through.
    VerifyInit(true, signature);
  } catch (const ECryptoProviderInvalidSignatureError&) {
    return verdict::InvalidSignature;
  }
  try {
    VerifyUpdate(data);
  } catch (...) {
    try {
      VerifyFinal();
    } catch (...) {
    }
    throw;
  }
  return VerifyFinal();
}

void TPublicKeyCrypto::SetInputIsHash(bool flag) {
  FInputIsHash = flag;
  // The flag is stored for the next Init and, if an operation is running, passed on to its context
  // as well. The other setters that test FContext follow the same pattern.
  if (FContext) FContext->SetContextProp(prop::InputIsHashProp, BooleanValue(flag));
}

std::int32_t TPublicKeyCrypto::GetHashAlgorithm() const {
  // A running context may hold another hash than the field, so it is asked first and its
  // identifier turned back into an algorithm code.
  if (FContext) return asn1::AlgorithmByOID(FContext->GetContextProp(prop::HashAlgorithmProp, {}), false);
  return FHashAlgorithm;
}

void TPublicKeyCrypto::SetHashAlgorithm(std::int32_t hash) {
  FHashAlgorithm = hash;
  if (FContext) FContext->SetContextProp(prop::HashAlgorithmProp, asn1::OIDByHashAlgorithm(hash));
}

// ---- RSA ----------------------------------------------------------------------------

TRSAPublicKeyCrypto::TRSAPublicKeyCrypto(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider)
    : TPublicKeyCrypto(manager, provider) {
  SetUpFor(asn1::oid::RsaEncryption);
}

TRSAPublicKeyCrypto::TRSAPublicKeyCrypto(std::span<const std::uint8_t> oid, TCustomCryptoProvider* provider,
                                         TCustomCryptoProviderManager* manager)
    : TPublicKeyCrypto(manager, provider) {
  SetUpFor(oid);
}

TRSAPublicKeyCrypto::TRSAPublicKeyCrypto(std::int32_t algorithm, TCustomCryptoProvider* provider,
                                         TCustomCryptoProviderManager* manager)
    : TPublicKeyCrypto(manager, provider) {
  TBytes oid = asn1::OIDByPublicKeyAlgorithm(algorithm);
  // A code may name a key algorithm or a signature algorithm, so both tables are tried. Having an
  // identifier isn't enough: codes outside the ranges below are refused even if one is found.
  if (oid.empty()) oid = asn1::OIDBySignatureAlgorithm(algorithm);
  const bool known = (algorithm >= 0 && algorithm <= 3) || (algorithm >= 7 && algorithm <= 13) || algorithm == alg::RSA;
  if (oid.empty() || !known) throw EPublicKeyCryptoError("Unsupported algorithm: " + std::to_string(algorithm));
  SetUpFor(oid);
}

bool TRSAPublicKeyCrypto::IsAlgorithmSupportedByOID(std::span<const std::uint8_t> oid) {
  for (const char* dotted :
       {"1.2.840.113549.1.1.1", "1.2.840.113549.1.1.2", "1.2.840.113549.1.1.4", "1.2.840.113549.1.1.5",
        "1.2.840.113549.1.1.14", "1.2.840.113549.1.1.11", "1.2.840.113549.1.1.12", "1.2.840.113549.1.1.13",
        "1.2.840.113549.1.1.10", "1.2.840.113549.1.1.7", "1.3.36.3.4.3.2.2"}) {
    const TBytes candidate = asn1::OidFromText(dotted);
    if (std::equal(oid.begin(), oid.end(), candidate.begin(), candidate.end())) return true;
  }
  return false;
}

bool TRSAPublicKeyCrypto::IsAlgorithmSupported(std::int32_t algorithm) {
  return (algorithm >= 0 && algorithm <= 3) || (algorithm >= 7 && algorithm <= 12) || algorithm == alg::RSA;
}

void TRSAPublicKeyCrypto::SetUpFor(std::span<const std::uint8_t> oid) {
  FOid.assign(oid.begin(), oid.end());
  const std::int32_t code = asn1::PublicKeyAlgorithmByOID(oid) != alg::Unknown ? asn1::PublicKeyAlgorithmByOID(oid)
                                                                               : asn1::SignatureAlgorithmByOID(oid);
  // The identifier fixes what the object may do: PSS only signs (type 2), OAEP only encrypts (type
  // 1), and the other accepted codes do both with the "pkcs#1" scheme (type 0). The Init methods
  // test these flags.
  if (code == alg::CertRSAPSS) {
    FSupportsSigning = true;
    FType = 2;
  } else if (code == alg::CertRSAOAEP) {
    FSupportsEncryption = true;
    FType = 1;
  } else if (code == alg::CertRSA || code == 1 || code == 2 || code == 3 || (code >= 7 && code <= 10) || code == 13) {
    FSupportsSigning = FSupportsEncryption = true;
    FType = 0;
  } else {
    throw EPublicKeyCryptoError("Unsupported algorithm: " + asn1::OidToText(oid));
  }
  FHashAlgorithm = asn1::HashAlgorithmOfSignature(code);
}

void TRSAPublicKeyCrypto::SetKeyMaterial(TPublicKeyMaterial* material) {
  // Null is let through to the base method. Testing the type here makes a wrong material fail when
  // it is set and not in the middle of an operation.
  if (material && !dynamic_cast<TRSAKeyMaterial*>(material)) throw EPublicKeyCryptoError("Bad key material");
  TPublicKeyCrypto::SetKeyMaterial(material);
}

TRSAKeyMaterial& TRSAPublicKeyCrypto::Material() const {
  auto* rsa = dynamic_cast<TRSAKeyMaterial*>(FKeyMaterial);
  if (!rsa) throw EPublicKeyCryptoError("Bad key material");
  return *rsa;
}

void TRSAPublicKeyCrypto::SetCryptoType(std::int32_t type) {
  FType = type;
  // Both abilities are switched on and then narrowed, so the type set here overrides what the
  // identifier allowed: an object made for PSS may encrypt after a change to type 0.
  FSupportsSigning = FSupportsEncryption = true;
  if (type == 2) FSupportsEncryption = false;
  if (type == 1) FSupportsSigning = false;
  if (!FContext) return;
  // Type 3 reaches the context through the hash and not the scheme; numbers outside 0 to 3 leave
  // the context as it is.
  if (type == 3)
    FContext->SetContextProp(prop::HashAlgorithmProp, asn1::SSLHashPseudoOID);
  else if (type >= 0 && type <= 2)
    FContext->SetContextProp(prop::AlgorithmSchemeProp, prop::Make(type == 0 ? "pkcs#1" : type == 1 ? "oaep" : "pss"));
}

void TRSAPublicKeyCrypto::SetUseAlgorithmPrefix(bool flag) {
  FUseAlgorithmPrefix = flag;
  if (FContext) FContext->SetContextProp(prop::UseAlgorithmPrefixProp, BooleanValue(flag));
}

void TRSAPublicKeyCrypto::FillContextParams(TPropertyList& list) const {
  TPublicKeyCrypto::FillContextParams(list);
  AddProp(list, prop::UseAlgorithmPrefixProp, BooleanValue(FUseAlgorithmPrefix));
  AddProp(list, prop::HashFuncOIDProp, TBytes{});
  AddProp(list, prop::HashAlgorithmProp,
          FType == 3 ? asn1::SSLHashPseudoOID : asn1::OIDByHashAlgorithm(FHashAlgorithm));
  // Optional parameters are added only when set, so an unset one is absent from the list and not
  // sent as zero. Type 3 matches no branch and sends no scheme entry.
  if (FType == 1) {
    AddProp(list, prop::AlgorithmSchemeProp, prop::Make("oaep"));
    // The label and mask hash reach the operation.
    if (!FLabel.empty()) AddProp(list, prop::StrLabelProp, FLabel);
    if (FMaskHash) AddProp(list, prop::MGFAlgorithmProp, asn1::OIDByHashAlgorithm(FMaskHash));
  } else if (FType == 2) {
    AddProp(list, prop::AlgorithmSchemeProp, prop::Make("pss"));
    // A salt of zero bytes is a valid PSS choice, so a separate flag tells it from a size that was
    // never given.
    if (FSaltSizeGiven) AddProp(list, prop::SaltSizeProp, IntegerValue(FSaltSize));
    if (FTrailerField) AddProp(list, prop::TrailerFieldProp, IntegerValue(FTrailerField));
    if (FMaskHash) AddProp(list, prop::MGFAlgorithmProp, asn1::OIDByHashAlgorithm(FMaskHash));
  } else if (FType == 0) {
    AddProp(list, prop::AlgorithmSchemeProp, prop::Make("pkcs#1"));
  }
}

void TRSAPublicKeyCrypto::DecryptInit() {
  if (!FSupportsEncryption) Unsupported();
  TRSAKeyMaterial& material = Material();
  if (!material.GetIsSecret()) throw EPublicKeyCryptoError("Bad key material");
  FCollector.clear();
  TPropertyList list;
  FillContextParams(list);
  // This must come before FContext is overwritten: an operation left without its Final would
  // otherwise never give its context back. The encrypt, sign and verify variants keep the same
  // order.
  ReleaseContext();
  TCustomCryptoProvider& provider = GetSuitableProvider(KindDecrypt, alg::RSA, &list);
  FContext = provider.DecryptInit(alg::RSA, 0, material.FKey, &list, {});
  // Reached only once the provider has returned a context; if its Init throws, both fields stay
  // null and a later Final does nothing.
  FContextProvider = &provider;
}

void TRSAPublicKeyCrypto::DecryptUpdate(std::span<const std::uint8_t> input) {
  CollectUpdate(KindDecrypt, FCollector, input);
}

void TRSAPublicKeyCrypto::DecryptFinal() { CollectFinal(KindDecrypt, FCollector); }

void TRSAPublicKeyCrypto::SignInit(bool detached) {
  if (!FSupportsSigning) Unsupported();
  TRSAKeyMaterial& material = Material();
  if (!material.GetIsSecret()) throw EPublicKeyCryptoError("Bad key material");
  if (!detached) throw EPublicKeyCryptoError("Only detached signatures are supported");
  FCollector.clear();
  TPropertyList list;
  FillContextParams(list);
  ReleaseContext();
  TCustomCryptoProvider& provider = GetSuitableProvider(KindSignDetached, alg::RSA, &list);
  FContext = provider.SignInit(alg::RSA, material.FKey, true, &list, {});
  FContextProvider = &provider;
}

// KindSign only selects the signing branch of CollectUpdate; the provider itself was chosen under
// KindSignDetached.
void TRSAPublicKeyCrypto::SignUpdate(std::span<const std::uint8_t> data) { CollectUpdate(KindSign, FCollector, data); }

void TRSAPublicKeyCrypto::SignFinal() { CollectFinal(KindSign, FCollector); }

void TRSAPublicKeyCrypto::EncryptInit() {
  TRSAKeyMaterial& material = Material();
  if (!FSupportsEncryption) Unsupported();
  FCollector.clear();
  TPropertyList list;
  FillContextParams(list);
  ReleaseContext();
  TCustomCryptoProvider& provider = GetSuitableProvider(KindEncrypt, alg::RSA, &list);
  FContext = provider.EncryptInit(alg::RSA, 0, material.FKey, &list, {});
  FContextProvider = &provider;
}

void TRSAPublicKeyCrypto::EncryptUpdate(std::span<const std::uint8_t> input) {
  CollectUpdate(KindEncrypt, FCollector, input);
}

void TRSAPublicKeyCrypto::EncryptFinal() { CollectFinal(KindEncrypt, FCollector); }

// The flag is ignored, as verification here is always of a detached signature. The signature goes
// in before the data because the provider takes it when it creates the context.
void TRSAPublicKeyCrypto::VerifyInit(bool, std::span<const std::uint8_t> signature) {
  TRSAKeyMaterial& material = Material();
  if (!material.GetIsPublic()) throw EPublicKeyCryptoError("Bad key material");
  if (!FSupportsSigning) Unsupported();
  FCollector.clear();
  TPropertyList list;
  FillContextParams(list);
  ReleaseContext();
  TCustomCryptoProvider& provider = GetSuitableProvider(KindVerifyDetached, alg::RSA, &list);
  FContext = provider.VerifyInit(alg::RSA, material.FKey, signature, &list, {});
  FContextProvider = &provider;
}

void TRSAPublicKeyCrypto::VerifyUpdate(std::span<const std::uint8_t> data) {
  // CollectUpdate has no branch for verification, so the provider is called directly. What it puts
  // out is collected but not written, as FinishVerification only returns a verdict.
  CollectProviderOutput(FCollector, [&](std::uint8_t* out, std::int32_t& size) {
    FContextProvider->VerifyUpdate(FContext, data.data(), static_cast<std::int32_t>(data.size()), out, size, nullptr,
                                   {});
  });
}

std::int32_t TRSAPublicKeyCrypto::VerifyFinal() { return FinishVerification(); }

std::int32_t TPublicKeyCrypto::FinishVerification() {
  if (!FContext) return verdict::NoVerdict;
  std::int32_t result = verdict::NoVerdict;
  try {
    std::int32_t size = 0;
    // The first call has no buffer and only asks for the size, so its result is ignored. At least
    // one byte is then allocated, which gives the second call a real buffer even when the size
    // came back as 0.
    FContextProvider->VerifyFinal(FContext, nullptr, size, nullptr, {});
    TBytes scratch(static_cast<std::size_t>(std::max(size, 1)));
    size = static_cast<std::int32_t>(scratch.size());
    result = FContextProvider->VerifyFinal(FContext, scratch.data(), size, nullptr, {});
  } catch (...) {
    ReleaseContext();
    throw;
  }
  ReleaseContext();
  // Results outside 0 to 2 become NoVerdict, so callers needn't handle other provider codes.
  return result >= 0 && result <= 2 ? result : verdict::NoVerdict;
}

std::int32_t TRSAPublicKeyCrypto::EstimateOutputSize(std::int32_t inputSize, TKind kind) const {
  if ((kind == KindSign || kind == KindVerify) && (FType == 0 || FType == 2))
    throw EPublicKeyCryptoError("Only detached signatures are supported");
  const TRSAKeyMaterial& material = Material();
  // Whole bytes: a modulus of 1023 bits still takes 128 bytes.
  const std::int32_t bytes = (material.GetBits() + 7) / 8;
  // For a 2048-bit key (2048 + 7) / 8 = 256, so 256 bytes of input pass and 257 are refused. A
  // hash to be signed must leave 11 bytes free, which makes its limit 245.
  if ((kind == KindEncrypt || kind == KindDecrypt) && bytes < inputSize)
    throw EPublicKeyCryptoError("Input is too long");
  if (kind == KindSignDetached && FInputIsHash && bytes - 11 < inputSize)
    throw EPublicKeyCryptoError("Input is too long");
  return bytes;
}

std::unique_ptr<TSymmetricKeyMaterial> TRSAPublicKeyCrypto::DecryptKey(std::span<const std::uint8_t> wrapped,
                                                                       std::span<const std::uint8_t> keyOid,
                                                                       std::span<const std::uint8_t> keyParameters) {
  TRSAKeyMaterial& material = Material();
  if (!material.GetIsSecret()) throw EPublicKeyCryptoError("Secret key not found");
  TCustomCryptoProvider& provider = GetSuitableProvider(KindDecryptKey, alg::RSA, nullptr);
  TCustomCryptoKey* key = provider.DecryptKey(wrapped, keyOid, keyParameters, material.FKey,
                                              asn1::OIDByAlgorithm(material.FKey->GetAlgorithm()), {}, nullptr, {});
  // The owner is read from the new key, since releasing it or wrapping it in a material needs the
  // provider that holds it.
  TCustomCryptoProvider* owner = key->GetCryptoProvider();
  const std::int32_t kind = owner->GetAlgorithmClass(key->GetAlgorithm());
  const std::int32_t byOid = owner->GetAlgorithmClassByOID(keyOid, keyParameters);
  // Either view is enough: the class of the key's own algorithm or that of the requested
  // identifier. The key is refused only when neither is a block or stream cipher.
  if (kind == algorithm_class::Block || kind == algorithm_class::Stream || byOid == algorithm_class::Block ||
      byOid == algorithm_class::Stream)
    return std::make_unique<TSymmetricKeyMaterial>(key, owner);
  // No material takes the key over on this path, so it is given back before the error is raised.
  owner->ReleaseKey(key);
  throw EPublicKeyCryptoError("Unsupported key material");
}

void TRSAPublicKeyCrypto::LoadAlgorithmParameters(const asn1::TAlgorithmIdentifier& identifier) {
  // Hash, mask hash, label and trailer are stored in fields only, so they reach a provider at the
  // next Init through FillContextParams. FType isn't assigned here, and it decides which of them
  // are sent.
  if (const auto* pss = dynamic_cast<const asn1::TRSAPSSAlgorithmIdentifier*>(&identifier)) {
    FHashAlgorithm = pss->DigestAlgorithm;
    SetSaltSize(pss->SaltLength);
    FTrailerField = pss->TrailerValue;
    FMaskHash = pss->MaskDigestAlgorithm;
  } else if (const auto* oaep = dynamic_cast<const asn1::TRSAOAEPAlgorithmIdentifier*>(&identifier)) {
    FHashAlgorithm = oaep->DigestAlgorithm;
    FLabel = oaep->LabelValue;
    FMaskHash = oaep->MaskDigestAlgorithm;
  } else if (const auto* rsa = dynamic_cast<const asn1::TRSAAlgorithmIdentifier*>(&identifier)) {
    FHashAlgorithm = rsa->DigestAlgorithm;
  } else {
    throw EPublicKeyCryptoError("Invalid algorithm identifier");
  }
}

void TRSAPublicKeyCrypto::SaveAlgorithmParameters(asn1::TAlgorithmIdentifier& identifier) {
  // The values come from the fields and not from a running context. The class of the identifier
  // decides which are written, so the caller must pass one that fits the scheme in use.
  if (auto* pss = dynamic_cast<asn1::TRSAPSSAlgorithmIdentifier*>(&identifier)) {
    pss->DigestAlgorithm = FHashAlgorithm;
    pss->SaltLength = FSaltSize;
    pss->TrailerValue = FTrailerField;
    pss->MaskDigestAlgorithm = FMaskHash;
  } else if (auto* oaep = dynamic_cast<asn1::TRSAOAEPAlgorithmIdentifier*>(&identifier)) {
    oaep->DigestAlgorithm = FHashAlgorithm;
    oaep->LabelValue = FLabel;
    oaep->MaskDigestAlgorithm = FMaskHash;
  } else if (auto* rsa = dynamic_cast<asn1::TRSAAlgorithmIdentifier*>(&identifier)) {
    rsa->SetHashAlgorithm(FHashAlgorithm);
  } else {
    throw EPublicKeyCryptoError("Invalid algorithm identifier");
  }
}

// ---- factory ------------------------------------------------------------------------

std::unique_ptr<TPublicKeyCrypto> TPublicKeyCryptoFactory::CreateInstance(std::span<const std::uint8_t> oid) const {
  // A null result means that neither class knows the identifier, so callers must test for it.
  if (TRSAPublicKeyCrypto::IsAlgorithmSupportedByOID(oid))
    return std::make_unique<TRSAPublicKeyCrypto>(oid, FProvider, FManager);
  if (TDLPublicKeyCrypto::IsAlgorithmSupportedByOID(oid))
    return std::make_unique<TDLPublicKeyCrypto>(oid, FProvider, FManager);
  return nullptr;
}

std::unique_ptr<TPublicKeyMaterial> TPublicKeyCryptoFactory::CreateKeyMaterial(std::int32_t algorithm) const {
  // Signature and key-agreement codes are mapped to the kind of key they use: ECDSA and ECDH both
  // give EC material, and the GOST signature codes give their GOST key type. An unknown code gives
  // null.
  switch (const std::int32_t code = asn1::NormalizePublicKeyAlgorithm(algorithm)) {
    case alg::RSA:
      return std::make_unique<TRSAKeyMaterial>(FManager, FProvider);
    case alg::DSA:
    case alg::EC:
    case alg::DH:
    case alg::ElGamal:
    case alg::GOST3410_94:
    case alg::GOST3410_2001:
      return std::make_unique<TDLKeyMaterial>(code, FManager, FProvider);
    case alg::CertGOST3410_94:
    case alg::CertGOST3411WithGOST3410_94:
      return std::make_unique<TDLKeyMaterial>(alg::GOST3410_94, FManager, FProvider);
    case alg::CertGOST3410_2001:
    case alg::CertGOST3411WithGOST3410_2001:
      return std::make_unique<TDLKeyMaterial>(alg::GOST3410_2001, FManager, FProvider);
    case alg::ECDSA:
    case alg::ECDH:
      return std::make_unique<TDLKeyMaterial>(alg::EC, FManager, FProvider);
    default:
      return nullptr;
  }
}

}  // namespace token::crypto
