#pragma once

#include <cstdint>
#include <utility>
#include <vector>
#include <span>

#include "token/crypto/builtin_key.h"
#include "token/crypto/gcrypt_support.h"
#include "token/crypto/public_key_operation.h"
#include "token/crypto/rsa_key_blobs.h"

namespace token::crypto {

// A software RSA key of the built-in provider. Public blobs are a
// SubjectPublicKeyInfo, or a bare PKCS#1 RSAPublicKey with RSARawKeyProp;
// secret blobs a PKCS#1 RSAPrivateKey.
class TBuiltInRSAKey : public TBuiltInCryptoKey {
 public:
  explicit TBuiltInRSAKey(TCustomCryptoProvider* provider) : TBuiltInCryptoKey(provider) {}

  const TRSAPrivateValues& Values() const { return FValues; }

  bool GetIsPublic() const override { return !FValues.N.empty(); }
  bool GetIsSecret() const override { return !FValues.D.empty(); }
  bool GetIsExportable() const override { return true; }
  bool GetIsExternal() const override { return false; }
  bool GetIsValid() const override { return GetIsPublic(); }
  std::int32_t GetBits() const override;
  std::int32_t GetAlgorithm() const override;
  void Reset() override { FValues = {}; }
  // Refuses more bits than the provider's MaxPublicKeySize before changing anything.
  void Generate(std::int32_t bits, const TPropertyList* params, const TProgressFunc& progress) override;
  void ImportPublic(std::span<const std::uint8_t> blob, const TPropertyList* params) override;
  void ImportSecret(std::span<const std::uint8_t> blob, const TPropertyList* params) override;
  void ExportPublic(std::uint8_t* buffer, std::int32_t& size, const TPropertyList* params) override;
  void ExportSecret(std::uint8_t* buffer, std::int32_t& size, const TPropertyList* params) override;
  TCustomCryptoKey* Clone(const TPropertyList* params) override;
  TCustomCryptoKey* ClonePublic(const TPropertyList* params) override;
  void ClearPublic() override { FValues = {}; }
  void ClearSecret() override;
  TBytes GetKeyProp(std::span<const std::uint8_t> id, const TBytes& fallback) const override;
  void SetKeyProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) override;
  bool Equals(const TCustomCryptoKey& other, bool publicOnly, const TPropertyList* params) const override;

 private:
  TRSAPrivateValues FValues;
  bool FRaw = false;
  // Other key properties, in the order first set.
  std::vector<std::pair<TBytes, TBytes>> FProperties;
};

// RSA schemes: 0 PKCS#1 v1.5, 1 OAEP, 2 PSS, 3 PKCS#1 v1.5 over the SSL
// combined hash without a DigestInfo prefix.
namespace rsa_type {
constexpr std::int32_t PKCS1 = 0, OAEP = 1, PSS = 2, SSL = 3;
}

// One RSA operation on a key, with its scheme settings.
class TRSAOperation : public TPublicKeyOperation {
 public:
  explicit TRSAOperation(const TBuiltInRSAKey& key) : FKey(key) {}

  std::int32_t Type = rsa_type::PKCS1;
  std::int32_t HashAlgorithm = 0x7101;
  std::int32_t MaskHashAlgorithm = 0;  // 0: the same as HashAlgorithm
  std::int32_t SaltSize = 20;
  std::int32_t TrailerField = 1;
  TBytes Label;
  TBytes HashFunctionOID;
  bool UseAlgorithmPrefix = true;

  std::int32_t ResultSize() const override { return (FKey.GetBits() + 7) / 8; }
  TBytes Encrypt(std::span<const std::uint8_t> input) const override;
  TBytes Decrypt(std::span<const std::uint8_t> input) const override;
  TBytes Sign(std::span<const std::uint8_t> input) const override;
  std::int32_t Verify(std::span<const std::uint8_t> input) const override;

 private:
  TBytes Digest(std::span<const std::uint8_t> input) const;
  TBytes Pkcs1Block(std::span<const std::uint8_t> digest) const;
  // The hash of MGF1.
  std::int32_t MaskHash() const;

  const TBuiltInRSAKey& FKey;
};

}  // namespace token::crypto
