/*
 * Keeps a list of registered providers and picks one for a request. A lock guards the list and the
 * default: lookups take it for reading, registration for writing. Choose, behind the
 * GetSuitableProvider calls, favours the default, and its callers throw when nothing fits.
 * FirstSupporting, behind the support, property and class queries, follows registration order, and
 * a miss there gives false, an empty value or 0. The free functions at the end work on one shared
 * built-in manager.
 */
#include "token/crypto/crypto_provider_manager.h"

#include "base/hex.h"
#include "token/asn1/oid.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_errors.h"

namespace token::crypto {

// Stores the bare address, so the provider has to stay alive while it is listed. The first one
// registered becomes the default. The result is the list index, 0 for the first; registering the
// same provider twice lists it twice.
std::int32_t TCustomCryptoProviderManager::RegisterCryptoProvider(TCustomCryptoProvider& provider) {
  platform::TWriteLock lock(FLock);
  provider.Manager = this;
  FProviders.push_back(&provider);
  if (!FDefault) FDefault = &provider;
  return static_cast<std::int32_t>(FProviders.size() - 1);
}

// Tries in order: keep a default that is already of the class, promote a registered provider of
// it, or obtain an instance and register that.
void TCustomCryptoProviderManager::SetDefaultCryptoProviderType(const TCryptoProviderClass& providerClass) {
  {
    platform::TWriteLock lock(FLock);
    if (FDefault && providerClass.IsInstance(*FDefault)) return;
    for (TCustomCryptoProvider* provider : FProviders)
      if (providerClass.IsInstance(*provider)) {
        FDefault = provider;
        return;
      }
  }
  // The block above has ended and given up the lock, because RegisterCryptoProvider takes the same
  // lock for writing itself; holding it across that call could block this thread on itself.
  TCustomCryptoProvider* instance = providerClass.Instance ? providerClass.Instance() : nullptr;
  if (!instance) throw ECryptoProviderError("Failed to instantiate the type");
  RegisterCryptoProvider(*instance);
  // Needed because RegisterCryptoProvider sets the default just when there was none.
  platform::TWriteLock lock(FLock);
  FDefault = instance;
}

TCustomCryptoProvider* TCustomCryptoProviderManager::GetDefaultCryptoProvider() {
  platform::TReadLock lock(FLock);
  return FDefault;
}

// Returns a copy, so the caller can walk it without the lock; later registrations do not show in
// it.
std::vector<TCustomCryptoProvider*> TCustomCryptoProviderManager::Providers() {
  platform::TReadLock lock(FLock);
  return FProviders;
}

// Runs fits under the read lock, so a support query must not register a provider with this
// manager. An enabled default that declined is asked again in the walk, so fits should have no
// side effects.
TCustomCryptoProvider* TCustomCryptoProviderManager::Choose(const std::function<bool(TCustomCryptoProvider&)>& fits) {
  platform::TReadLock lock(FLock);
  // The default is asked first, enabled or not.
  if (FDefault && fits(*FDefault)) return FDefault;
  for (TCustomCryptoProvider* provider : FProviders)
    if (provider->Enabled && fits(*provider)) return provider;
  return nullptr;
}

// The default has no precedence here and is skipped if disabled, so this can settle on a different
// provider than Choose for the same algorithm.
TCustomCryptoProvider* TCustomCryptoProviderManager::FirstSupporting(
    const std::function<bool(TCustomCryptoProvider&)>& supports) {
  platform::TReadLock lock(FLock);
  for (TCustomCryptoProvider* provider : FProviders)
    if (provider->Enabled && supports(*provider)) return provider;
  return nullptr;
}

namespace {

std::string Unsupported(std::int32_t operation, const std::string& algorithm, std::int32_t mode) {
  return "Unsupported cryptographic operation. Operation: " + std::to_string(operation) + ", Algorithm: " + algorithm +
         ", Mode: " + std::to_string(mode) + ".";
}

}  // namespace

TCustomCryptoProvider& TCustomCryptoProviderManager::GetSuitableProvider(std::int32_t operation, std::int32_t algorithm,
                                                                         std::int32_t mode, const TCustomCryptoKey* key,
                                                                         const TPropertyList* params) {
  TCustomCryptoProvider* chosen = Choose([&](TCustomCryptoProvider& provider) {
    return provider.IsOperationSupported(operation, algorithm, mode, key, params);
  });
  if (!chosen) throw ECryptoProviderManagerError(Unsupported(operation, std::to_string(algorithm), mode));
  return *chosen;
}

TCustomCryptoProvider& TCustomCryptoProviderManager::GetSuitableProviderForAlgorithm(std::int32_t algorithm,
                                                                                     std::int32_t mode) {
  TCustomCryptoProvider* chosen =
      Choose([&](TCustomCryptoProvider& provider) { return provider.IsAlgorithmSupported(algorithm, mode); });
  // The 0 fills the operation field of the message, as this lookup is given no operation.
  if (!chosen) throw ECryptoProviderManagerError(Unsupported(0, std::to_string(algorithm), mode));
  return *chosen;
}

TCustomCryptoProvider& TCustomCryptoProviderManager::GetSuitableProviderByOID(TSpan oid, TSpan parameters,
                                                                              std::int32_t mode) {
  TCustomCryptoProvider* chosen = Choose(
      [&](TCustomCryptoProvider& provider) { return provider.IsAlgorithmSupportedByOID(oid, parameters, mode); });
  if (!chosen)
    throw ECryptoProviderManagerError(
        "Unsupported cryptographic operation. Operation: 0, Algorithm: " + asn1::OidToText(oid) +
        ", Params: " + base::BytesToHex(parameters) + ", Mode: " + std::to_string(mode) + ".");
  return *chosen;
}

bool TCustomCryptoProviderManager::IsAlgorithmSupported(std::int32_t algorithm, std::int32_t mode) {
  return FirstSupporting([&](TCustomCryptoProvider& p) { return p.IsAlgorithmSupported(algorithm, mode); });
}

bool TCustomCryptoProviderManager::IsAlgorithmSupportedByOID(TSpan oid, TSpan parameters, std::int32_t mode) {
  return FirstSupporting([&](TCustomCryptoProvider& p) { return p.IsAlgorithmSupportedByOID(oid, parameters, mode); });
}

TBytes TCustomCryptoProviderManager::GetAlgorithmProperty(std::int32_t algorithm, std::int32_t mode, TSpan propertyId) {
  TCustomCryptoProvider* provider =
      FirstSupporting([&](TCustomCryptoProvider& p) { return p.IsAlgorithmSupported(algorithm, mode); });
  // A miss gives an empty value instead of an exception. The lock is already released when the
  // provider is called.
  return provider ? provider->GetAlgorithmProperty(algorithm, mode, propertyId) : TBytes{};
}

TBytes TCustomCryptoProviderManager::GetAlgorithmPropertyByOID(TSpan oid, TSpan parameters, std::int32_t mode,
                                                               TSpan propertyId) {
  TCustomCryptoProvider* provider =
      FirstSupporting([&](TCustomCryptoProvider& p) { return p.IsAlgorithmSupportedByOID(oid, parameters, mode); });
  return provider ? provider->GetAlgorithmPropertyByOID(oid, parameters, mode, propertyId) : TBytes{};
}

std::int32_t TCustomCryptoProviderManager::GetAlgorithmClass(std::int32_t algorithm) {
  // Support is asked with mode 0 because the caller gives none; 0 is also the answer when no
  // provider is found.
  TCustomCryptoProvider* provider =
      FirstSupporting([&](TCustomCryptoProvider& p) { return p.IsAlgorithmSupported(algorithm, 0); });
  return provider ? provider->GetAlgorithmClass(algorithm) : 0;
}

std::int32_t TCustomCryptoProviderManager::GetAlgorithmClassByOID(TSpan oid, TSpan parameters) {
  TCustomCryptoProvider* provider =
      FirstSupporting([&](TCustomCryptoProvider& p) { return p.IsAlgorithmSupportedByOID(oid, parameters, 0); });
  return provider ? provider->GetAlgorithmClassByOID(oid, parameters) : 0;
}

void TBuiltInCryptoProviderManager::InitializeProviders() {
  // The system provider would come second; it serves no request here.
  RegisterCryptoProvider(TBuiltInExtendedCryptoProvider::Instance());
}

TCustomCryptoProviderManager& DefaultCryptoProviderManager() {
  // A function-local static is built on the first call, once even with several threads, and later
  // calls return the same manager.
  static TBuiltInCryptoProviderManager manager;
  return manager;
}

void SetDefaultCryptoProviderType(const TCryptoProviderClass& providerClass) {
  DefaultCryptoProviderManager().SetDefaultCryptoProviderType(providerClass);
}

void SetAsDefaultClass(const TCryptoProviderClass& providerClass) { SetDefaultCryptoProviderType(providerClass); }

}  // namespace token::crypto
