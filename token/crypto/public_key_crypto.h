#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "token/asn1/algorithm_identifier.h"
#include "token/crypto/public_key_material.h"
#include "token/crypto/symmetric_crypto.h"

namespace token::crypto {

// Runs a provider's update or final with a size query first, appending what
// it writes to the collector.
template <typename TStep>
void CollectProviderOutput(TBytes& collector, TStep step) {
  std::int32_t size = 0;
  step(nullptr, size);
  const std::size_t start = collector.size();
  collector.resize(start + static_cast<std::size_t>(size > 1 ? size : 1));
  size = static_cast<std::int32_t>(collector.size() - start);
  step(collector.data() + start, size);
  collector.resize(start + static_cast<std::size_t>(size > 0 ? size : 0));
}

// Runs one public-key operation on a key material through the provider that
// should do it: its own, else the material's, else the manager's choice.
class TPublicKeyCrypto : public TCustomCrypto {
 public:
  // Operation kinds of the front end.
  enum TKind : std::int32_t {
    KindEncrypt,
    KindDecrypt,
    KindSign,
    KindSignDetached,
    KindVerify,
    KindVerifyDetached,
    KindDecryptKey
  };

  TPublicKeyCrypto(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider);
  ~TPublicKeyCrypto() override;
  TPublicKeyCrypto(const TPublicKeyCrypto&) = delete;
  TPublicKeyCrypto& operator=(const TPublicKeyCrypto&) = delete;

  static std::string GetName() { return "Empty"; }
  static std::string GetDescription() { return "Base class for public key encryption. Do not instantiate."; }

  // Uses the material (not owned).
  virtual void SetKeyMaterial(TPublicKeyMaterial* material) { FKeyMaterial = material; }
  TPublicKeyMaterial* KeyMaterial() const { return FKeyMaterial; }
  virtual bool GetSupportsEncryption() const;
  virtual bool GetSupportsSigning() const;
  virtual void LoadAlgorithmParameters(const asn1::TAlgorithmIdentifier&) {}
  virtual void SaveAlgorithmParameters(asn1::TAlgorithmIdentifier&) {}
  // Unwraps a content key on the provider that holds this key.
  virtual std::unique_ptr<TSymmetricKeyMaterial> DecryptKey(std::span<const std::uint8_t> wrapped,
                                                            std::span<const std::uint8_t> keyOid,
                                                            std::span<const std::uint8_t> keyParameters);

  // Output size 0 asks for the size; raises "Secret key not found" before
  // any provider is asked when the material has no private part.
  void Decrypt(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output, std::int32_t& size);
  // A verification result: 0 valid, 1 invalid signature, 2 or 3 otherwise.
  std::int32_t Verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature);
  void SetInputIsHash(bool flag);
  std::int32_t GetHashAlgorithm() const;
  void SetHashAlgorithm(std::int32_t hash);
  const TBytes& Output() const { return FOutput; }

 protected:
  virtual void FillContextParams(TPropertyList& list) const;
  // The steps behind the operations; the results gather in Output().
  virtual void SignInit(bool detached);
  virtual void SignUpdate(std::span<const std::uint8_t> data);
  virtual void SignFinal();
  virtual void EncryptInit();
  virtual void EncryptUpdate(std::span<const std::uint8_t> input);
  virtual void EncryptFinal();
  virtual void DecryptInit();
  virtual void DecryptUpdate(std::span<const std::uint8_t> input);
  virtual void DecryptFinal();
  virtual void VerifyInit(bool detached, std::span<const std::uint8_t> signature);
  virtual void VerifyUpdate(std::span<const std::uint8_t> data);
  virtual std::int32_t VerifyFinal();
  virtual std::int32_t EstimateOutputSize(std::int32_t inputSize, TKind kind) const;
  void WriteOutput(std::span<const std::uint8_t> bytes) { FOutput.insert(FOutput.end(), bytes.begin(), bytes.end()); }
  TCustomCryptoProvider& GetSuitableProvider(TKind kind, std::int32_t algorithm, const TPropertyList* params) const;
  void ReleaseContext();
  // An encryption, decryption or signing update or final on the open
  // context, gathered in the collector; the final hands it to WriteOutput
  // and releases the context.
  void CollectUpdate(TKind kind, TBytes& collector, std::span<const std::uint8_t> input);
  void CollectFinal(TKind kind, TBytes& collector);
  // The provider's verdict on the open verification, mapped to 0-3; the context is released.
  std::int32_t FinishVerification();

  TPublicKeyMaterial* FKeyMaterial = nullptr;
  TCustomCryptoProvider* FProvider = nullptr;
  TCustomCryptoProviderManager* FManager = nullptr;
  TCustomCryptoContext* FContext = nullptr;
  TCustomCryptoProvider* FContextProvider = nullptr;
  TBytes FOutput;
  bool FInputIsHash = false;
  std::int32_t FHashAlgorithm = 0x7FFF;
};

// RSA with PKCS#1 v1.5, OAEP and PSS.
class TRSAPublicKeyCrypto : public TPublicKeyCrypto {
 public:
  // For rsaEncryption.
  TRSAPublicKeyCrypto(TCustomCryptoProviderManager* manager = nullptr, TCustomCryptoProvider* provider = nullptr);
  // For an algorithm OID or code (signature checks); other RSA OIDs and
  // codes raise "Unsupported algorithm: ...".
  TRSAPublicKeyCrypto(std::span<const std::uint8_t> oid, TCustomCryptoProvider* provider,
                      TCustomCryptoProviderManager* manager);
  TRSAPublicKeyCrypto(std::int32_t algorithm, TCustomCryptoProvider* provider, TCustomCryptoProviderManager* manager);

  static bool IsAlgorithmSupportedByOID(std::span<const std::uint8_t> oid);
  static bool IsAlgorithmSupported(std::int32_t algorithm);
  static std::string GetName() { return "RSA"; }
  static std::string GetDescription() { return "Implements base RSA encrypting and signing functionality"; }

  void SetKeyMaterial(TPublicKeyMaterial* material) override;
  bool GetSupportsEncryption() const override { return FSupportsEncryption; }
  bool GetSupportsSigning() const override { return FSupportsSigning; }
  void LoadAlgorithmParameters(const asn1::TAlgorithmIdentifier& identifier) override;
  void SaveAlgorithmParameters(asn1::TAlgorithmIdentifier& identifier) override;
  std::unique_ptr<TSymmetricKeyMaterial> DecryptKey(std::span<const std::uint8_t> wrapped,
                                                    std::span<const std::uint8_t> keyOid,
                                                    std::span<const std::uint8_t> keyParameters) override;

  // 0 PKCS#1 v1.5, 1 OAEP, 2 PSS, 3 PKCS#1 v1.5 over the SSL hash.
  void SetCryptoType(std::int32_t type);
  std::int32_t CryptoType() const { return FType; }
  void SetUseAlgorithmPrefix(bool flag);
  // A salt size set, or read from PSS parameters, reaches the operation
  // even when it is 0; only the initial 0 means "not set".
  void SetSaltSize(std::int32_t size) { FSaltSize = size, FSaltSizeGiven = true; }
  void SetTrailerField(std::int32_t value) { FTrailerField = value; }
  void SetStrLabel(std::span<const std::uint8_t> label) { FLabel.assign(label.begin(), label.end()); }
  void SetMGFHashAlgorithm(std::int32_t hash) { FMaskHash = hash; }
  std::int32_t GetMGFHashAlgorithm() const { return FMaskHash; }

 protected:
  void FillContextParams(TPropertyList& list) const override;
  void SignInit(bool detached) override;
  void SignUpdate(std::span<const std::uint8_t> data) override;
  void SignFinal() override;
  void EncryptInit() override;
  void EncryptUpdate(std::span<const std::uint8_t> input) override;
  void EncryptFinal() override;
  void DecryptInit() override;
  void DecryptUpdate(std::span<const std::uint8_t> input) override;
  void DecryptFinal() override;
  void VerifyInit(bool detached, std::span<const std::uint8_t> signature) override;
  void VerifyUpdate(std::span<const std::uint8_t> data) override;
  std::int32_t VerifyFinal() override;
  std::int32_t EstimateOutputSize(std::int32_t inputSize, TKind kind) const override;

 private:
  void SetUpFor(std::span<const std::uint8_t> oid);
  TRSAKeyMaterial& Material() const;

  bool FSupportsSigning = false;
  bool FSupportsEncryption = false;
  std::int32_t FType = 0;
  bool FUseAlgorithmPrefix = true;
  TBytes FOid;
  std::int32_t FSaltSize = 0, FTrailerField = 0, FMaskHash = 0;
  bool FSaltSizeGiven = false;
  TBytes FLabel;
  TBytes FCollector;
};

// Makes a public-key crypto for an OID, or a key material for a code.
class TPublicKeyCryptoFactory {
 public:
  explicit TPublicKeyCryptoFactory(TCustomCryptoProvider* provider = nullptr,
                                   TCustomCryptoProviderManager* manager = nullptr)
      : FProvider(provider), FManager(manager) {}
  // None when no class takes the OID (RSA is the only public-key class).
  std::unique_ptr<TPublicKeyCrypto> CreateInstance(std::span<const std::uint8_t> oid) const;
  std::unique_ptr<TPublicKeyMaterial> CreateKeyMaterial(std::int32_t algorithm) const;

 private:
  TCustomCryptoProvider* FProvider;
  TCustomCryptoProviderManager* FManager;
};

}  // namespace token::crypto
