/*
 * Sets up and tears down one cryptographic operation in a token session. The constructor applies
 * the caller's properties, enters the session and picks a mechanism and object from the algorithm
 * class, the operation and what the slot offers. For signing and verifying it may open a hash
 * context instead, taken from the provider the manager selects, so that the data is digested
 * first. Members record whether the temporary object, the key and the session entry have to be
 * given back, and CleanUp does that from the destructor and when construction fails.
 */
#include "token/pkcs11/crypto_context.h"

#include "token/asn1/algorithm_codes.h"
#include "token/crypto/crypto_codes.h"
#include "token/crypto/crypto_provider_manager.h"
#include "token/pkcs11/algorithm_converter.h"
#include "token/pkcs11/crypto_key.h"
#include "token/pkcs11/crypto_provider.h"
#include "token/pkcs11/module.h"
#include "token/pkcs11/object.h"
#include "token/pkcs11/session.h"
#include "token/pkcs11/slot.h"
#include "token/pkcs11/token_properties.h"

namespace token::pkcs11 {
namespace {

namespace alg = asn1::alg;
using crypto::FormatMessage;

// The first test that accepts the code decides, so the order matters for a code more than one test
// would accept. For Other, ChooseMechanism leaves the mechanism at 0.
TContextClass ClassOf(std::int32_t algorithm) {
  if (asn1::IsPublicKeyAlgorithm(algorithm)) return TContextClass::PublicKey;
  if (asn1::IsSymmetricAlgorithm(algorithm)) return TContextClass::Symmetric;
  if (asn1::IsHashAlgorithm(algorithm)) return TContextClass::Hash;
  if (asn1::IsMACAlgorithm(algorithm)) return TContextClass::MAC;
  return TContextClass::Other;
}

}  // namespace

TPKCS11CryptoContext::TPKCS11CryptoContext(TPKCS11CryptoProvider& provider, TContextOperation operation,
                                           std::int32_t algorithm, std::int32_t mode, TPKCS11CryptoKey* key,
                                           const crypto::TPropertyList* params)
    : crypto::TCustomCryptoContext(&provider),
      FProvider(provider),
      FOperation(operation),
      FAlgorithm(algorithm),
      FMode(mode),
      FKey(key) {
  FSessionHandle = provider.SessionHandle();
  FClass = ClassOf(algorithm);
  // Properties go in before the mechanism is chosen, because ChooseMechanism reads the hash
  // algorithm and the input-is-hash flag. An unsupported scheme throws here, while there is
  // nothing to give back yet.
  if (params)
    for (std::int32_t i = 0; i < params->GetCount(); ++i)
      TPKCS11CryptoContext::SetContextProp(params->GetOID(i), params->GetValue(i));
  TPKCS11SessionInfo& session = provider.RequireSession(FSessionHandle);
  session.Enter();
  FEntered = true;
  try {
    // Entering may reopen the session under a new handle.
    FSessionHandle = session.Handle();
    ChooseMechanism();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so what was taken so far
    // is given back by hand.
    CleanUp();
    throw;
  }
}

TPKCS11CryptoContext::~TPKCS11CryptoContext() { CleanUp(); }

// Flags and pointers are cleared as the steps run, so a second call finds nothing to do. Leave
// comes last because destroying the object still works in the session.
void TPKCS11CryptoContext::CleanUp() noexcept {
  // Every step runs even when one before it fails.
  if (FOwnHandle && FObjectHandle != 0) {
    try {
      TPKCS11SessionInfo& session = FProvider.RequireSession(FSessionHandle);
      FProvider.TokenCall([&] {
        if (session.FindObjectByHandle(FObjectHandle))
          session.DestroyObjectByHandle(FObjectHandle);
        else
          session.Module().Call<FnDestroyObject>(fnDestroyObject, session.Handle(), FObjectHandle);
      });
    } catch (...) {
    }
    FOwnHandle = false;
  }
  if (FOwnKey && FKey) {
    try {
      crypto::TCustomCryptoKey* key = FKey;
      FKey->TokenProvider().ReleaseKey(key);
    } catch (...) {
    }
    FOwnKey = false;
    FKey = nullptr;
  }
  ReleaseHashContext();
  if (FEntered) {
    FEntered = false;
    try {
      if (TPKCS11SessionInfo* session = FProvider.FindSession(FSessionHandle)) session->Leave();
    } catch (...) {
    }
  }
}

void TPKCS11CryptoContext::ReleaseHashContext() {
  if (!FHashContext || !FHashProvider) return;
  try {
    FHashProvider->ReleaseCryptoContext(FHashContext);
  } catch (...) {
  }
  FHashContext = nullptr;
  FHashProvider = nullptr;
}

// The key held before is not released, so it must belong to someone else. Null leaves the context
// with no key and nothing to release.
void TPKCS11CryptoContext::AdoptKey(TPKCS11CryptoKey* key) {
  FKey = key;
  FOwnKey = key != nullptr;
}

void TPKCS11CryptoContext::ChooseMechanism() {
  const TPKCS11AlgorithmConverter& table = AlgorithmConverter();
  auto find = [&](std::int32_t mode, int padding, int operation) {
    int row = table.FindMechanism(FAlgorithm, mode, padding, operation);
    if (row < 0) throw EPKCS11CryptoProviderError(FormatMessage("Unsupported algorithm (%d)", FAlgorithm));
    return row;
  };
  FMechanism = CK_MECHANISM{0, nullptr, 0};
  const bool ciphering = FOperation == TContextOperation::Encrypt || FOperation == TContextOperation::Decrypt;
  if (ciphering && FClass == TContextClass::Symmetric) {
    // Modes 0 and 2 look for a row with padding 1, other modes for one with padding 0.
    // TypedSecretFor applies the same rule, and the two have to agree.
    const int padding = FMode == 0 || FMode == 2 ? 1 : 0;
    const TPKCS11AlgorithmInfo& row = table.Row(find(FMode, padding, opEncrypt));
    if (!FKey) throw EPKCS11CryptoProviderError("Invalid key material");
    TPKCS11Object* object = FKey->PrivateObject();
    // A generic secret is turned into a temporary object of the cipher's key type. FOwnHandle is
    // set once that has succeeded, and CleanUp then destroys the object; another key is used
    // through its own handle and left alone.
    if (FKey->GetAlgorithm() == alg::GenericSecret || (object && object->KeyType() == CKK_GENERIC_SECRET)) {
      FObjectHandle = FKey->TypedSecretFor(FAlgorithm, FMode);
      FOwnHandle = true;
    } else {
      FObjectHandle = FKey->PrivateHandle();
    }
    FMechanism.mechanism = row.Mechanism;
    // The mechanism points into FIV's buffer, so FIV must not change while the mechanism is in
    // use. An empty IV becomes a null pointer with length 0.
    if (row.Mode == 2) {
      FIV = FKey->GetIV();
      FMechanism.pParameter = FIV.empty() ? nullptr : FIV.data();
      FMechanism.ulParameterLen = static_cast<CK_ULONG>(FIV.size());
    }
    return;
  }
  if (ciphering && FClass == TContextClass::PublicKey) {
    if (FOperation == TContextOperation::Encrypt) {
      if (!FKey) throw EPKCS11CryptoProviderError("Invalid key material");
      // The answer may be the same key, or a new one that the context adopts and releases later.
      // Either way the public object to encrypt with is then found in PrivateHandle.
      TPKCS11CryptoKey* publicKey = FKey->PublicKeyForOperation();
      if (!publicKey) throw EPKCS11CryptoProviderError("Public key not found");
      if (publicKey != FKey) AdoptKey(publicKey);
      FObjectHandle = FKey->PrivateHandle();
    }
    FMechanism.mechanism = table.Row(find(FMode, 0, opEncrypt)).Mechanism;
    return;
  }
  if (FClass == TContextClass::Hash || FClass == TContextClass::MAC) {
    FMechanism.mechanism = table.Row(find(0, 0, opHash)).Mechanism;
    if (FClass == TContextClass::MAC && FKey &&
        (FKey->GetAlgorithm() == alg::GenericSecret ||
         (FKey->PrivateObject() && FKey->PrivateObject()->KeyType() == CKK_GENERIC_SECRET)))
      FObjectHandle = FKey->PrivateHandle();
    return;
  }
  if (FClass != TContextClass::PublicKey) return;
  if (FInputIsHash) return;  // the final step picks its mechanism
  if (FOperation == TContextOperation::Sign) {
    const TPKCS11SlotInfo& slot = FProvider.RequireSession(FSessionHandle).Slot();
    const int plain = table.FindMechanism(FAlgorithm, 0, 1, opSign);
    const int combined = table.FindByHash(FAlgorithm, FHashAlgorithm);
    const bool plainOffered = plain >= 0 && slot.HasMechanism(table.Row(plain).Mechanism);
    const bool combinedOffered = combined >= 0 && slot.HasMechanism(table.Row(combined).Mechanism);
    // If the token offers both mechanisms and PreferHashSignMechanisms is off, this test fails and
    // the data is hashed through OpenHashContext. If it offers just the combined one, that is
    // taken and no hash context is opened.
    if (combinedOffered && (FProvider.TokenOptions().PreferHashSignMechanisms || !plainOffered)) {
      FHashSignMechanism = table.Row(combined).Mechanism;
      return;
    }
  }
  OpenHashContext();
}

void TPKCS11CryptoContext::OpenHashContext() {
  crypto::TCustomCryptoProviderManager& manager =
      FProvider.Manager ? *FProvider.Manager : crypto::DefaultCryptoProviderManager();
  crypto::TCustomCryptoProvider& hashing =
      manager.GetSuitableProvider(crypto::op::Hash, FHashAlgorithm, 0, nullptr, nullptr);
  FHashContext = hashing.HashInit(FHashAlgorithm, nullptr, nullptr, {});
  FHashProvider = &hashing;
}

std::int32_t TPKCS11CryptoContext::GetAlgorithmClass() const { return FProvider.GetAlgorithmClass(FAlgorithm); }
std::int32_t TPKCS11CryptoContext::GetKeySize() const { return FKey ? FKey->GetBits() : 0; }
void TPKCS11CryptoContext::SetKeySize(std::int32_t) {
  throw EPKCS11CryptoProviderError("Cannot modify read-only property");
}
std::int32_t TPKCS11CryptoContext::GetBlockSize() const { throw EPKCS11CryptoProviderError("Unsupported feature"); }
void TPKCS11CryptoContext::SetBlockSize(std::int32_t) { throw EPKCS11CryptoProviderError("Unsupported feature"); }
std::int32_t TPKCS11CryptoContext::GetDigestSize() const { throw EPKCS11CryptoProviderError("Unsupported feature"); }
void TPKCS11CryptoContext::SetDigestSize(std::int32_t) { throw EPKCS11CryptoProviderError("Unsupported feature"); }
void TPKCS11CryptoContext::SetMode(std::int32_t) {
  throw EPKCS11CryptoProviderError("Cannot modify read-only property");
}

crypto::TBytes TPKCS11CryptoContext::GetContextProp(std::span<const std::uint8_t> id,
                                                    const crypto::TBytes& fallback) const {
  namespace prop = crypto::prop;
  if (SameProp(id, prop::UseAlgorithmPrefixProp)) return crypto::BooleanValue(FUseAlgorithmPrefix);
  if (SameProp(id, prop::HashAlgorithmProp)) return asn1::OIDByHashAlgorithm(FHashAlgorithm);
  if (SameProp(id, prop::InputIsHashProp)) return crypto::BooleanValue(FInputIsHash);
  if (SameProp(id, prop::HashFuncOIDProp)) return FHashFuncOID;
  if (SameProp(id, prop::AlgorithmSchemeProp)) return prop::Make(FOAEP ? "oaep" : FPSS ? "pss" : "pkcs#1");
  return fallback;
}

// Ids not listed here are ignored, but an unknown scheme name throws; names are compared exactly,
// so "PSS" is refused. A change after construction does not alter the mechanism already chosen.
void TPKCS11CryptoContext::SetContextProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) {
  namespace prop = crypto::prop;
  if (SameProp(id, prop::HashAlgorithmProp)) {
    FHashAlgorithm = asn1::AlgorithmByOID(value, false);
  } else if (SameProp(id, prop::InputIsHashProp)) {
    FInputIsHash = crypto::ReadBoolean(value, false);
  } else if (SameProp(id, prop::HashFuncOIDProp)) {
    FHashFuncOID.assign(value.begin(), value.end());
  } else if (SameProp(id, prop::UseAlgorithmPrefixProp)) {
    FUseAlgorithmPrefix = crypto::ReadBoolean(value, false);
  } else if (SameProp(id, prop::AlgorithmSchemeProp)) {
    const std::string scheme(value.begin(), value.end());
    if (scheme == "pkcs#1") {
      FOAEP = FPSS = false;
    } else if (scheme == "oaep") {
      FOAEP = true;
      FPSS = false;
    } else if (scheme == "pss") {
      FPSS = true;
      FOAEP = false;
    } else {
      throw EPKCS11CryptoProviderError(FormatMessage("Unsupported property value (%s)", scheme));
    }
  }
}

crypto::TCustomCryptoContext* TPKCS11CryptoContext::Clone() const {
  throw EPKCS11CryptoProviderError("Cannot clone a context");
}

// The input size plays no part: a 2048-bit key gives 2048 / 8 + 1 = 257, and a context without a
// key gives 1. The extra byte makes up for the division rounding down, as in 521 / 8 = 65.
std::int64_t TPKCS11CryptoContext::EstimateOutputSize(std::int64_t) const { return GetKeySize() / 8 + 1; }

}  // namespace token::pkcs11
