/*
 * Declares the abstract key and operation context that providers hand out as raw pointers. Both
 * types carry just a back pointer to their provider, fixed at construction, and leave the
 * cryptographic state to subclasses. Callers get them from a provider, pass them to its Init,
 * Update and Final calls, and give them back to it. The virtual destructors let the provider
 * destroy a subclass object through these base types.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "token/crypto/properties.h"

namespace token::crypto {

// A forward declaration is enough because just pointers to the provider are stored here. Including
// crypto_provider.h instead would make a cycle, as that header includes this one.
class TCustomCryptoProvider;

// Progress of a long operation: answers false to ask for a stop.
using TProgressFunc = std::function<bool(std::int64_t total, std::int64_t current)>;

// A key held by a provider. The provider owns it: callers hand it back with
// the provider's ReleaseKey and never destroy it themselves.
class TCustomCryptoKey {
 public:
  explicit TCustomCryptoKey(TCustomCryptoProvider* provider) : FProvider(provider) {}
  virtual ~TCustomCryptoKey() = default;
  // Copying is barred because a copy would be an object its provider does not know it owns; Clone
  // is the way to a second key.
  TCustomCryptoKey(const TCustomCryptoKey&) = delete;
  TCustomCryptoKey& operator=(const TCustomCryptoKey&) = delete;

  TCustomCryptoProvider* GetCryptoProvider() const { return FProvider; }

  virtual bool GetIsPublic() const = 0;
  virtual bool GetIsSecret() const = 0;
  virtual bool GetIsExportable() const = 0;
  virtual bool GetIsExternal() const = 0;
  virtual bool GetIsValid() const = 0;
  virtual std::int32_t GetBits() const = 0;
  virtual std::int32_t GetAlgorithm() const = 0;
  virtual std::int32_t GetMode() const = 0;
  virtual void SetMode(std::int32_t mode) = 0;
  virtual TBytes GetIV() const = 0;
  virtual void SetIV(std::span<const std::uint8_t> iv) = 0;
  virtual TBytes GetValue() const = 0;
  virtual void SetValue(std::span<const std::uint8_t> value) = 0;
  virtual void Reset() = 0;
  virtual void Generate(std::int32_t bits, const TPropertyList* params, const TProgressFunc& progress) = 0;
  virtual void ImportPublic(std::span<const std::uint8_t> blob, const TPropertyList* params) = 0;
  virtual void ImportSecret(std::span<const std::uint8_t> blob, const TPropertyList* params) = 0;
  // No buffer, or a size of 0, is a size query.
  virtual void ExportPublic(std::uint8_t* buffer, std::int32_t& size, const TPropertyList* params) = 0;
  virtual void ExportSecret(std::uint8_t* buffer, std::int32_t& size, const TPropertyList* params) = 0;
  // A new key of the same provider (which owns it).
  virtual TCustomCryptoKey* Clone(const TPropertyList* params) = 0;
  virtual TCustomCryptoKey* ClonePublic(const TPropertyList* params) = 0;
  virtual void ClearPublic() = 0;
  virtual void ClearSecret() = 0;
  virtual TBytes GetKeyProp(std::span<const std::uint8_t> id, const TBytes& fallback) const = 0;
  virtual void SetKeyProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) = 0;
  virtual void ChangeAlgorithm(std::int32_t algorithm) = 0;
  virtual void PrepareForEncryption(bool multiUse) = 0;
  virtual void PrepareForSigning(bool multiUse) = 0;
  virtual void CancelPreparation() = 0;
  virtual bool IsPreparationDone() const = 0;
  // The base refuses: "Unsupported operation".
  virtual bool Equals(const TCustomCryptoKey& other, bool publicOnly, const TPropertyList* params) const;
  virtual void MakePersistent() = 0;

 private:
  // Neither owned nor checked for null. The provider has to outlive the key, or GetCryptoProvider
  // returns a dangling pointer.
  TCustomCryptoProvider* FProvider;
};

// An operation in progress on a provider, owned by that provider.
class TCustomCryptoContext {
 public:
  explicit TCustomCryptoContext(TCustomCryptoProvider* provider) : FProvider(provider) {}
  virtual ~TCustomCryptoContext() = default;
  TCustomCryptoContext(const TCustomCryptoContext&) = delete;
  TCustomCryptoContext& operator=(const TCustomCryptoContext&) = delete;

  TCustomCryptoProvider* GetCryptoProvider() const { return FProvider; }

  virtual std::int32_t GetAlgorithm() const = 0;
  virtual std::int32_t GetAlgorithmClass() const = 0;
  virtual std::int32_t GetKeySize() const = 0;
  virtual void SetKeySize(std::int32_t size) = 0;
  virtual std::int32_t GetBlockSize() const = 0;
  virtual void SetBlockSize(std::int32_t size) = 0;
  virtual std::int32_t GetDigestSize() const = 0;
  virtual void SetDigestSize(std::int32_t size) = 0;
  virtual std::int32_t GetMode() const = 0;
  virtual void SetMode(std::int32_t mode) = 0;
  virtual std::int32_t GetPadding() const = 0;
  virtual void SetPadding(std::int32_t padding) = 0;
  virtual TBytes GetContextProp(std::span<const std::uint8_t> id, const TBytes& fallback) const = 0;
  virtual void SetContextProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) = 0;
  // Yields a raw pointer to a second context, so that one too has to be given back through the
  // provider's ReleaseCryptoContext.
  virtual TCustomCryptoContext* Clone() const = 0;
  // The provider's one-shot calls use this to answer a size query without running Update or Final.
  // They report the result through a 32-bit outputSize, so an estimate is meaningful there up to
  // 2147483647.
  virtual std::int64_t EstimateOutputSize(std::int64_t inputSize) const = 0;

 private:
  TCustomCryptoProvider* FProvider;
};

}  // namespace token::crypto
