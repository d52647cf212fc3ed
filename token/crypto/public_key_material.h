#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "token/asn1/algorithm_identifier.h"
#include "token/crypto/key_material.h"

namespace token::crypto {

// The base of public-key materials: the key lives on its provider, and a
// token provider keeps the private part on the token.
class TPublicKeyMaterial : public TKeyMaterial {
 public:
  // The provider given, else the default provider of the manager given
  // (the default manager when none).
  explicit TPublicKeyMaterial(TCustomCryptoProvider* provider = nullptr);
  TPublicKeyMaterial(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider);

  bool GetExportable() const override { return FKey && FKey->GetIsExportable(); }
  void Save(std::ostream& stream) override;
  // Tries the secret form first, then the public form from the same place.
  void Load(std::istream& stream, std::int64_t count) override;
  bool Equals(const TKeyMaterial& other, bool publicOnly) const override;
  std::unique_ptr<TKeyMaterial> Clone() const override;
  void AssignCryptoKey(TCustomCryptoKey* key) override;

  virtual void LoadPublic(std::span<const std::uint8_t> bytes);
  virtual void LoadSecret(std::span<const std::uint8_t> bytes);
  // No buffer, or a size of 0, answers the size.
  virtual void SavePublic(std::uint8_t* buffer, std::int32_t& size);
  virtual void SaveSecret(std::uint8_t* buffer, std::int32_t& size);
  virtual void LoadParameters(const asn1::TAlgorithmIdentifier& identifier);
  virtual void SaveParameters(asn1::TAlgorithmIdentifier& identifier);
  virtual void ClearSecret() {}
  virtual void ClearPublic() {}
  void SavePublicToStream(std::ostream& stream);
  void SaveSecretToStream(std::ostream& stream);
  void LoadPublicFromStream(std::istream& stream, std::int64_t count);
  void LoadSecretFromStream(std::istream& stream, std::int64_t count);

  bool GetIsPublic() const { return FKey && FKey->GetIsPublic(); }
  bool GetIsSecret() const { return FKey && FKey->GetIsSecret(); }
  // Whether a background generation runs on the key.
  virtual bool IsBusy() const { return false; }
  // Hand on to the key; refused with "Async operation pending" while a
  // background generation runs.
  void PrepareForEncryption(bool multiUse);
  void PrepareForSigning(bool multiUse);
  void Clear();
  // The token object and session of the key, as 4-byte big-endian values.
  void SetPKCS11KeyHandle(std::uint32_t handle);
  void SetPKCS11SessionHandle(std::uint32_t handle);
  static bool IsPEM(std::span<const std::uint8_t> bytes);

  std::int32_t StoreFormat = 0;  // 0 raw, 1 PKCS#8
};

// An RSA key of a provider, with its PSS and OAEP parameters kept in the
// key's properties.
class TRSAKeyMaterial : public TPublicKeyMaterial {
 public:
  explicit TRSAKeyMaterial(TCustomCryptoProvider* provider = nullptr);
  TRSAKeyMaterial(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider);

  std::int32_t KeyFormat = 0;  // 0 plain RSA, 1 RSA-OAEP, 2 RSA-PSS
  // Opens encrypted PEM and PKCS#8 input and, when not empty, encrypts the
  // PKCS#8 (or legacy PEM) output of SaveSecret.
  std::string Passphrase;
  // SaveSecret writes PEM text instead of DER; loads clear it.
  bool PEMOutput = false;

  bool GetValid() const override { return FKey && FKey->GetIsValid(); }
  std::int32_t GetBits() const override { return FKey ? FKey->GetBits() : 0; }
  void Generate(std::int32_t bits) override { FKey->Generate(bits, nullptr, {}); }
  // Takes a clone of the source's key on the source key's own provider, so
  // that a token key stays on the token.
  void Assign(const TKeyMaterial& source) override;
  bool Equals(const TKeyMaterial& other, bool publicOnly) const override;
  std::unique_ptr<TKeyMaterial> Clone() const override;
  void LoadPublic(std::span<const std::uint8_t> bytes) override;
  void LoadSecret(std::span<const std::uint8_t> bytes) override;
  void SavePublic(std::uint8_t* buffer, std::int32_t& size) override;
  void SaveSecret(std::uint8_t* buffer, std::int32_t& size) override;
  void LoadParameters(const asn1::TAlgorithmIdentifier& identifier) override;
  void SaveParameters(asn1::TAlgorithmIdentifier& identifier) override;
  void ClearSecret() override { FKey->ClearSecret(); }
  void ClearPublic() override { FKey->ClearPublic(); }
  // The XML key form; a failed load leaves the key cleared.
  void LoadFromXML(std::string_view text);
  std::string SaveToXML(bool includePrivate);

  void SetRawKey(bool raw);
  void SetStrLabel(std::span<const std::uint8_t> label);
  TBytes GetStrLabel() const;
  void SetSaltSize(std::int32_t size);
  std::int32_t GetSaltSize() const;
  void SetHashAlgorithm(std::int32_t hash);
  std::int32_t GetHashAlgorithm() const;
  void SetMGFAlgorithm(std::int32_t algorithm);
  std::int32_t GetMGFAlgorithm() const;
  void SetTrailerField(std::int32_t value);
  std::int32_t GetTrailerField() const;
  TBytes GetPublicModulus() const;
  TBytes GetPublicExponent() const;
  TBytes GetPrivateExponent() const;
};

// The size rules of a material's Save operations: no buffer or a size of 0
// asks for the size; a smaller buffer is "Output buffer is too small".
void CopyToMaterialOutput(const TBytes& bytes, std::uint8_t* buffer, std::int32_t& size);
// A key's public or secret blob, through its size query.
TBytes ExportedKey(TCustomCryptoKey& key, bool secret);

// Unencrypted PKCS#8 PrivateKeyInfo: the algorithm identifier's DER and the
// private key octets; nullopt when the bytes are not one.
struct TPrivateKeyInfo {
  TBytes AlgorithmIdentifier;
  TBytes PrivateKey;
};
std::optional<TPrivateKeyInfo> ReadPKCS8(std::span<const std::uint8_t> der);
TBytes WritePKCS8(std::span<const std::uint8_t> algorithmIdentifier, std::span<const std::uint8_t> privateKey);
// The DER inside unencrypted PEM armour; nullopt when the armour or the
// Base64 is bad, "Invalid passphrase" for an encrypted body.
std::optional<TBytes> DecodePEM(std::span<const std::uint8_t> text);

}  // namespace token::crypto
