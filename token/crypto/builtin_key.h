#pragma once

#include <cstdint>
#include <span>

#include "token/crypto/crypto_key.h"

namespace token::crypto {

// The base of the built-in provider's keys: mode, IV and secret value.
class TBuiltInCryptoKey : public TCustomCryptoKey {
 public:
  using TCustomCryptoKey::TCustomCryptoKey;

  std::int32_t GetMode() const override { return FMode; }
  void SetMode(std::int32_t mode) override { FMode = mode; }
  TBytes GetIV() const override { return FIV; }
  void SetIV(std::span<const std::uint8_t> iv) override { FIV.assign(iv.begin(), iv.end()); }
  TBytes GetValue() const override { return FValue; }
  void SetValue(std::span<const std::uint8_t> value) override { FValue.assign(value.begin(), value.end()); }
  void Reset() override {}
  void CancelPreparation() override {}
  void MakePersistent() override {}
  bool IsPreparationDone() const override { return false; }
  void ChangeAlgorithm(std::int32_t algorithm) override;
  void PrepareForEncryption(bool multiUse) override;
  void PrepareForSigning(bool multiUse) override;
  bool Equals(const TCustomCryptoKey& other, bool publicOnly, const TPropertyList* params) const override;

 protected:
  std::int32_t FMode = 0;
  TBytes FIV;
  TBytes FValue;
};

// A symmetric key of the built-in provider. Its exported form is the
// secret-key blob; lengths are checked when a cipher takes the key.
class TBuiltInSymmetricCryptoKey : public TBuiltInCryptoKey {
 public:
  explicit TBuiltInSymmetricCryptoKey(TCustomCryptoProvider* provider) : TBuiltInCryptoKey(provider) {}
  // The algorithm of the OID; the IV read from the DER algorithm parameters.
  TBuiltInSymmetricCryptoKey(TCustomCryptoProvider* provider, std::span<const std::uint8_t> oid,
                             std::span<const std::uint8_t> parameters);

  bool GetIsPublic() const override { return true; }
  bool GetIsSecret() const override { return true; }
  bool GetIsExportable() const override { return true; }
  bool GetIsExternal() const override { return false; }
  bool GetIsValid() const override { return true; }
  std::int32_t GetBits() const override { return static_cast<std::int32_t>(8 * FValue.size()); }
  std::int32_t GetAlgorithm() const override { return FAlgorithm; }
  void Reset() override;
  void Generate(std::int32_t bits, const TPropertyList* params, const TProgressFunc& progress) override;
  void ImportPublic(std::span<const std::uint8_t> blob, const TPropertyList* params) override;
  void ImportSecret(std::span<const std::uint8_t> blob, const TPropertyList* params) override;
  void ExportPublic(std::uint8_t* buffer, std::int32_t& size, const TPropertyList* params) override;
  void ExportSecret(std::uint8_t* buffer, std::int32_t& size, const TPropertyList* params) override;
  TCustomCryptoKey* Clone(const TPropertyList* params) override;
  TCustomCryptoKey* ClonePublic(const TPropertyList* params) override { return Clone(params); }
  void ClearPublic() override {}
  void ClearSecret() override {}
  TBytes GetKeyProp(std::span<const std::uint8_t>, const TBytes&) const override { return {}; }
  void SetKeyProp(std::span<const std::uint8_t>, std::span<const std::uint8_t>) override {}
  void ChangeAlgorithm(std::int32_t algorithm) override { FAlgorithm = algorithm; }
  bool Equals(const TCustomCryptoKey& other, bool publicOnly, const TPropertyList* params) const override;
  void GenerateIV(std::int32_t bits);

 private:
  std::int32_t FAlgorithm = 0;
};

// The IV that algorithm parameters carry: none for RC4; for RC2 an 8-byte
// OCTET STRING or SEQUENCE { version, OCTET STRING }; for CAST-128 also
// SEQUENCE { OCTET STRING, keyLength }; for other ciphers the first element
// when it is an OCTET STRING. Empty when they do not parse.
TBytes ReadParametersIV(std::int32_t algorithm, std::span<const std::uint8_t> parameters);

// Copies bytes into a caller's buffer of size bytes and sets size to their
// length; with no buffer or a size of 0 it only sets the size. A smaller
// buffer is refused with "Buffer too small".
void CopyToCallerBuffer(const TBytes& bytes, std::uint8_t* buffer, std::int32_t& size);

}  // namespace token::crypto
