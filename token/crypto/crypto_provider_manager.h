#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/read_write_lock.h"
#include "token/crypto/crypto_provider.h"

namespace token::crypto {

// A provider class as the manager sees it: a test for membership and the
// class's process-wide instance.
struct TCryptoProviderClass {
  std::function<bool(const TCustomCryptoProvider&)> IsInstance;
  std::function<TCustomCryptoProvider*()> Instance;

  template <typename TProvider>
  static TCryptoProviderClass Of() {
    return {[](const TCustomCryptoProvider& p) { return dynamic_cast<const TProvider*>(&p) != nullptr; },
            [] { return &TProvider::Instance(); }};
  }
};

// Keeps the providers of the process in registration order and answers
// which one will do an operation. Providers are not owned.
class TCustomCryptoProviderManager {
 public:
  using TSpan = std::span<const std::uint8_t>;

  TCustomCryptoProviderManager() = default;
  virtual ~TCustomCryptoProviderManager() = default;
  TCustomCryptoProviderManager(const TCustomCryptoProviderManager&) = delete;
  TCustomCryptoProviderManager& operator=(const TCustomCryptoProviderManager&) = delete;

  virtual bool IsProviderAllowed(const TCustomCryptoProvider&) const { return true; }

  std::int32_t RegisterCryptoProvider(TCustomCryptoProvider& provider);
  void SetDefaultCryptoProviderType(const TCryptoProviderClass& providerClass);
  template <typename TProvider>
  void SetDefaultCryptoProviderType() {
    SetDefaultCryptoProviderType(TCryptoProviderClass::Of<TProvider>());
  }
  TCustomCryptoProvider* GetDefaultCryptoProvider();

  // Raise ECryptoProviderManagerError when no provider fits.
  TCustomCryptoProvider& GetSuitableProvider(std::int32_t operation, std::int32_t algorithm, std::int32_t mode,
                                             const TCustomCryptoKey* key, const TPropertyList* params);
  TCustomCryptoProvider& GetSuitableProviderForAlgorithm(std::int32_t algorithm, std::int32_t mode);
  TCustomCryptoProvider& GetSuitableProviderByOID(TSpan oid, TSpan parameters, std::int32_t mode);

  bool IsAlgorithmSupported(std::int32_t algorithm, std::int32_t mode);
  bool IsAlgorithmSupportedByOID(TSpan oid, TSpan parameters, std::int32_t mode);
  TBytes GetAlgorithmProperty(std::int32_t algorithm, std::int32_t mode, TSpan propertyId);
  TBytes GetAlgorithmPropertyByOID(TSpan oid, TSpan parameters, std::int32_t mode, TSpan propertyId);
  std::int32_t GetAlgorithmClass(std::int32_t algorithm);
  std::int32_t GetAlgorithmClassByOID(TSpan oid, TSpan parameters);

  std::vector<TCustomCryptoProvider*> Providers();

 protected:
  // Hooks for a manager that brings its own providers: a subclass's
  // constructor runs its InitializeProviders and its destructor its
  // FinalizeProviders (a base constructor cannot reach the override).
  virtual void InitializeProviders() {}
  virtual void FinalizeProviders() {}

 private:
  TCustomCryptoProvider* Choose(const std::function<bool(TCustomCryptoProvider&)>& fits);
  TCustomCryptoProvider* FirstSupporting(const std::function<bool(TCustomCryptoProvider&)>& supports);

  std::vector<TCustomCryptoProvider*> FProviders;
  platform::TReadWriteLock FLock;
  TCustomCryptoProvider* FDefault = nullptr;
};

// The process-wide manager: the built-in extended provider is registered
// first and is the default. Created on first use.
class TBuiltInCryptoProviderManager : public TCustomCryptoProviderManager {
 public:
  TBuiltInCryptoProviderManager() { TBuiltInCryptoProviderManager::InitializeProviders(); }
  ~TBuiltInCryptoProviderManager() override { TBuiltInCryptoProviderManager::FinalizeProviders(); }

 protected:
  void InitializeProviders() override;
};

TCustomCryptoProviderManager& DefaultCryptoProviderManager();
void SetDefaultCryptoProviderType(const TCryptoProviderClass& providerClass);

// Makes a provider class the default of the default manager; each concrete
// provider's SetAsDefault runs it with its own class.
void SetAsDefaultClass(const TCryptoProviderClass& providerClass);
template <typename TProvider>
void SetAsDefaultClass() {
  SetAsDefaultClass(TCryptoProviderClass::Of<TProvider>());
}

}  // namespace token::crypto
