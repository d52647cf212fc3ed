#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>

#include "token/crypto/crypto_provider_manager.h"
#include "token/crypto/key_material.h"

namespace token::crypto {

// One secret key held by a provider, with its IV.
class TSymmetricKeyMaterial : public TKeyMaterial {
 public:
  // A new generic secret key (0x7022) of the provider, or of the one the
  // manager (the default manager when none) finds for it.
  explicit TSymmetricKeyMaterial(TCustomCryptoProvider* provider = nullptr);
  TSymmetricKeyMaterial(TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider);
  // Takes over a provider key without copying it.
  TSymmetricKeyMaterial(TCustomCryptoKey* key, TCustomCryptoProvider* provider);
  TSymmetricKeyMaterial(TCustomCryptoKey* key, TCustomCryptoProviderManager* manager, TCustomCryptoProvider* provider);

  bool GetValid() const override { return true; }
  std::int32_t GetBits() const override { return FKey->GetBits(); }
  std::int32_t GetAlgorithm() const override { return FKey->GetAlgorithm(); }
  void Generate(std::int32_t bits) override { FKey->Generate(bits, nullptr, {}); }
  // The secret-key blob, to and from a stream (count 0: the rest of it).
  void Save(std::ostream& stream) override;
  void Load(std::istream& stream, std::int64_t count) override;
  void Persistentiate() override { FKey->MakePersistent(); }

  void SetKey(std::span<const std::uint8_t> bytes) { FKey->SetValue(bytes); }
  void SetIV(std::span<const std::uint8_t> bytes) { FKey->SetIV(bytes); }
  void GenerateIV(std::int32_t bits);
  void Load(std::span<const std::uint8_t> blob) { FKey->ImportSecret(blob, nullptr); }
  void Save(std::uint8_t* buffer, std::int32_t& size) { FKey->ExportSecret(buffer, size, nullptr); }
};

// Runs one cipher, named by code or OID, over a key material through a
// provider context.
class TSymmetricCrypto : public TCustomCrypto {
 public:
  // Sender, total and current bytes; setting the flag stops the operation.
  using TProgressEvent =
      std::function<void(TSymmetricCrypto& sender, std::int64_t total, std::int64_t current, bool& cancel)>;

  // Modes as this front end numbers them.
  enum : std::int32_t { ModeDefault = 0, ModeECB = 1, ModeCBC = 2, ModeCTR = 3, ModeCFB = 4, ModeGCM = 5, ModeCCM = 6 };

  TSymmetricCrypto(std::int32_t algorithm, std::int32_t mode, TCustomCryptoProvider* provider = nullptr,
                   TCustomCryptoProviderManager* manager = nullptr);
  TSymmetricCrypto(std::span<const std::uint8_t> oid, std::int32_t mode, TCustomCryptoProvider* provider = nullptr,
                   TCustomCryptoProviderManager* manager = nullptr);
  ~TSymmetricCrypto() override;
  TSymmetricCrypto(const TSymmetricCrypto&) = delete;
  TSymmetricCrypto& operator=(const TSymmetricCrypto&) = delete;

  TProgressEvent OnProgress;

  // Stores the reference; the material must outlive this object.
  void SetKeyMaterial(TSymmetricKeyMaterial* material) { FKeyMaterial = material; }
  TSymmetricKeyMaterial* KeyMaterial() const { return FKeyMaterial; }
  bool GetIsStreamCipher();
  std::int32_t GetBlockSize();
  std::int32_t GetKeySize();
  void SetPadding(std::int32_t padding);
  std::int32_t GetPadding() const;
  std::int32_t Mode() const { return FMode; }
  std::int32_t Algorithm() const { return FAlgorithm; }
  void SetCTRLittleEndian(bool flag) { FCtrLittleEndian = flag; }
  void SetNonce(std::span<const std::uint8_t> nonce) { FNonce.assign(nonce.begin(), nonce.end()); }
  void SetTagSize(std::int32_t size) { FTagSize = size; }
  void SetAssociatedDataSize(std::int32_t size);
  void SetPayloadSize(std::int32_t size);
  void SetAssociatedData(bool flag);
  std::int64_t EstimatedOutputSize(std::int64_t size, bool encrypting);
  // Back to the settings a new object starts with: padding 1 and a
  // big-endian CTR counter, and a subclass's own settings.
  virtual void SetDefaults();

  virtual void InitializeEncryption();
  virtual void InitializeDecryption();
  void EncryptUpdate(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output, std::int32_t& size);
  void DecryptUpdate(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output, std::int32_t& size);
  void FinalizeEncryption(std::uint8_t* output, std::int32_t& size);
  void FinalizeDecryption(std::uint8_t* output, std::int32_t& size);
  // One-shot forms; a size of 0 asks for the size needed.
  void Encrypt(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output, std::int32_t& size);
  void Decrypt(const std::uint8_t* input, std::int32_t inputSize, std::uint8_t* output, std::int32_t& size);
  // GCM and CCM with associated data; a wrong tag gives size -1.
  void Encrypt(std::span<const std::uint8_t> associated, const std::uint8_t* input, std::int32_t inputSize,
               std::uint8_t* output, std::int32_t& size);
  void Decrypt(std::span<const std::uint8_t> associated, const std::uint8_t* input, std::int32_t inputSize,
               std::uint8_t* output, std::int32_t& size);
  bool DoProgress(std::int64_t total, std::int64_t current);

  static bool IsAlgorithmSupported(std::int32_t algorithm, TCustomCryptoProviderManager* manager = nullptr,
                                   TCustomCryptoProvider* provider = nullptr);
  static bool IsAlgorithmSupported(std::span<const std::uint8_t> oid, TCustomCryptoProviderManager* manager = nullptr,
                                   TCustomCryptoProvider* provider = nullptr);
  static void GetDefaultKeyAndBlockLengths(std::int32_t algorithm, std::int32_t& keyLength, std::int32_t& blockLength,
                                           TCustomCryptoProviderManager* manager = nullptr,
                                           TCustomCryptoProvider* provider = nullptr);
  static void GetDefaultKeyAndBlockLengths(std::span<const std::uint8_t> oid, std::int32_t& keyLength,
                                           std::int32_t& blockLength, TCustomCryptoProviderManager* manager = nullptr,
                                           TCustomCryptoProvider* provider = nullptr);
  // The front end's mode as a provider mode code.
  static std::int32_t ProviderModeOf(std::int32_t mode);

 protected:
  struct TFixedAlgorithm {
    std::int32_t Algorithm;
  };
  // For the subclasses that fix their algorithm: no support check.
  TSymmetricCrypto(TFixedAlgorithm fixed, std::int32_t mode, TCustomCryptoProvider* provider,
                   TCustomCryptoProviderManager* manager);

  TCustomCryptoProvider& GetCryptoProvider() const;
  virtual void AddInitProperties(TPropertyList& list) const;
  virtual void ConfigureContext();
  void StartContext(bool encrypting);
  TCustomCryptoContext* Context() const { return FContext; }
  // The padding set for the next context, which a new context starts from.
  std::int32_t RequestedPadding() const { return FPadding; }
  void SetStreamMode() { FMode = ModeDefault; }
  void ReleaseContext();

 private:
  TBytes AlgorithmProperty(std::span<const std::uint8_t> id, std::int32_t providerMode);

  TSymmetricKeyMaterial* FKeyMaterial = nullptr;
  TCustomCryptoProvider* FProvider = nullptr;
  TCustomCryptoProviderManager* FManager = nullptr;
  std::int32_t FAlgorithm = 0x7FFF;
  TBytes FOid;
  std::int32_t FMode = 0;
  TCustomCryptoContext* FContext = nullptr;
  TCustomCryptoProvider* FContextProvider = nullptr;
  std::int32_t FPadding = 1;
  bool FCtrLittleEndian = false;
  TBytes FNonce;
  std::int32_t FTagSize = 16;
  std::int32_t FAssociatedSize = 0;
  std::int32_t FPayloadSize = 0;
};

class TRC4SymmetricCrypto : public TSymmetricCrypto {
 public:
  using TSymmetricCrypto::TSymmetricCrypto;
  explicit TRC4SymmetricCrypto(TCustomCryptoProvider* provider = nullptr,
                               TCustomCryptoProviderManager* manager = nullptr);
  std::int32_t SkipKeystreamBytes = 0;
  // Also no key-stream bytes skipped.
  void SetDefaults() override;

 protected:
  void AddInitProperties(TPropertyList& list) const override;
};

class TRC2SymmetricCrypto : public TSymmetricCrypto {
 public:
  using TSymmetricCrypto::TSymmetricCrypto;
  explicit TRC2SymmetricCrypto(std::int32_t mode = 0, TCustomCryptoProvider* provider = nullptr,
                               TCustomCryptoProviderManager* manager = nullptr);
};

class TEl3DESSymmetricCrypto : public TSymmetricCrypto {
 public:
  using TSymmetricCrypto::TSymmetricCrypto;
  explicit TEl3DESSymmetricCrypto(std::int32_t mode = 0, TCustomCryptoProvider* provider = nullptr,
                                  TCustomCryptoProviderManager* manager = nullptr);
};

class TGOST28147SymmetricCrypto : public TSymmetricCrypto {
 public:
  using TSymmetricCrypto::TSymmetricCrypto;
  explicit TGOST28147SymmetricCrypto(std::int32_t mode = 0, TCustomCryptoProvider* provider = nullptr,
                                     TCustomCryptoProviderManager* manager = nullptr);
  void SetParamSet(std::span<const std::uint8_t> oid);
  void SetUseKeyMeshing(bool flag);
  // The S-boxes as 128 hexadecimal characters, kept for the next
  // initialisation.
  void SetSubstitutionBlock(std::span<const std::uint8_t> text) { FSBoxes.assign(text.begin(), text.end()); }
  // Also no parameter set, no S-boxes and no key meshing.
  void SetDefaults() override;

 protected:
  void AddInitProperties(TPropertyList& list) const override;
  void ConfigureContext() override;

 private:
  TBytes FParamSet;
  TBytes FSBoxes;
  bool FKeyMeshing = false;
};

// Creates the right front end for an OID or an algorithm code; null when
// the provider chosen does not support the cipher. The caller owns it.
class TSymmetricCryptoFactory {
 public:
  TCustomCryptoProvider* CryptoProvider = nullptr;
  TCustomCryptoProviderManager* CryptoProviderManager = nullptr;

  std::unique_ptr<TSymmetricCrypto> CreateInstance(std::span<const std::uint8_t> oid, std::int32_t mode) const;
  std::unique_ptr<TSymmetricCrypto> CreateInstance(std::int32_t algorithm, std::int32_t mode) const;
};

}  // namespace token::crypto
