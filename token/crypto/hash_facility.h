/*
 * Declares the interface of a running hash, the factories that create one from an algorithm code,
 * and the key class for HMAC secrets. Data goes in through Update in any number of pieces and
 * Final yields the digest. A keyed object receives its secret at creation, so both kinds are used
 * alike afterwards.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "token/crypto/builtin_key.h"

namespace token::crypto {

// One running hash or keyed hash.
class THashObject {
 public:
  // Objects are owned as unique_ptr to this base, so deleting them needs a virtual destructor.
  virtual ~THashObject() = default;
  virtual void Update(std::span<const std::uint8_t> data) = 0;
  virtual TBytes Final() = 0;
  // Lets a caller take the digest of the data so far from the copy while the original goes on.
  virtual std::unique_ptr<THashObject> Clone() const = 0;
  virtual std::int32_t DigestBits() const = 0;
};

// Whether the facility runs this hash or MAC code.
bool IsHashSupported(std::int32_t algorithm);
// A hash object; MAC codes take the secret of a keyed-hash key.
std::unique_ptr<THashObject> CreateHash(std::int32_t algorithm);
std::unique_ptr<THashObject> CreateKeyedHash(std::int32_t algorithm, std::span<const std::uint8_t> secret);

// The key of a keyed hash (HMAC): a secret value of any length.
class TBuiltInKeyedHashKey : public TBuiltInCryptoKey {
 public:
  TBuiltInKeyedHashKey(TCustomCryptoProvider* provider, std::int32_t algorithm)
      : TBuiltInCryptoKey(provider), FAlgorithm(algorithm) {}

  // A keyed hash has no public half: importing or exporting one throws, and ClearPublic has
  // nothing to drop.
  bool GetIsPublic() const override { return false; }
  // Turns false after ClearSecret, while GetIsValid stays true even for an empty value.
  bool GetIsSecret() const override { return !FValue.empty(); }
  bool GetIsExportable() const override { return true; }
  bool GetIsExternal() const override { return false; }
  bool GetIsValid() const override { return true; }
  std::int32_t GetBits() const override { return static_cast<std::int32_t>(8 * FValue.size()); }
  std::int32_t GetAlgorithm() const override { return FAlgorithm; }
  void Generate(std::int32_t bits, const TPropertyList* params, const TProgressFunc& progress) override;
  void ImportPublic(std::span<const std::uint8_t> blob, const TPropertyList* params) override;
  void ImportSecret(std::span<const std::uint8_t> blob, const TPropertyList*) override { SetValue(blob); }
  void ExportPublic(std::uint8_t* buffer, std::int32_t& size, const TPropertyList* params) override;
  void ExportSecret(std::uint8_t* buffer, std::int32_t& size, const TPropertyList* params) override;
  TCustomCryptoKey* Clone(const TPropertyList* params) override;
  TCustomCryptoKey* ClonePublic(const TPropertyList* params) override { return Clone(params); }
  void ClearPublic() override {}
  void ClearSecret() override { FValue.clear(); }
  // Properties are not stored: SetKeyProp discards its input, and a read returns the caller's
  // fallback.
  TBytes GetKeyProp(std::span<const std::uint8_t>, const TBytes& fallback) const override { return fallback; }
  void SetKeyProp(std::span<const std::uint8_t>, std::span<const std::uint8_t>) override {}

 private:
  std::int32_t FAlgorithm;
};

}  // namespace token::crypto
