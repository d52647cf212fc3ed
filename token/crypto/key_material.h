#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>

#include "token/crypto/crypto_provider.h"

namespace token::crypto {

class TCustomCryptoProviderManager;

// The application-side holder of one provider key. The key belongs to its
// provider; the material gives it back with ReleaseKey when it goes or takes
// another key.
class TKeyMaterial {
 public:
  TKeyMaterial() = default;
  virtual ~TKeyMaterial();
  TKeyMaterial(const TKeyMaterial&) = delete;
  TKeyMaterial& operator=(const TKeyMaterial&) = delete;

  virtual bool GetValid() const { return false; }
  virtual std::int32_t GetBits() const { return 0; }
  virtual bool GetExportable() const { return false; }
  virtual std::int32_t GetAlgorithm() const;
  virtual void Generate(std::int32_t /*bits*/) {}
  virtual void Save(std::ostream& /*stream*/) {}
  virtual void Load(std::istream& /*stream*/, std::int64_t /*count*/) {}
  // Raise EBaseError "Not implemented" unless a subclass can.
  virtual void Assign(const TKeyMaterial& source);
  virtual bool Equals(const TKeyMaterial& other, bool publicOnly) const;
  virtual std::unique_ptr<TKeyMaterial> Clone() const;
  virtual void AssignCryptoKey(TCustomCryptoKey* key);
  virtual void Persistentiate();

  TCustomCryptoKey* FKey = nullptr;
  TCustomCryptoProvider* CryptoProvider() const { return FProvider; }
  TCustomCryptoProviderManager* CryptoProviderManager() const { return FManager; }

 protected:
  // Gives the held key back to its provider.
  void ReleaseHeldKey();
  TCustomCryptoProvider* FProvider = nullptr;
  TCustomCryptoProviderManager* FManager = nullptr;
};

// The empty base of the public-key and symmetric front ends.
class TCustomCrypto {
 public:
  virtual ~TCustomCrypto() = default;
};

// The provider a new key material uses: the one given, else the default of
// the manager given (the default manager when none is).
TCustomCryptoProvider& ResolveMaterialProvider(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider);

}  // namespace token::crypto
