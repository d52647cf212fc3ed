/*
 * Declares the state of a single token operation: the provider, session and key it uses, the
 * mechanism and object picked for it, and buffers for the data that passes through. The choices
 * are made during construction, and the accessors then hand them to the code that runs the
 * operation. For signing and verifying, InputIsHash, UsesHashSignMechanism and HashContext
 * together tell how the data gets digested. The key and the object may be borrowed or owned, so
 * each has an ownership flag beside it.
 */
#pragma once

#include <cstdint>

#include "token/crypto/crypto_key.h"
#include "token/pkcs11/cryptoki.h"

namespace token::pkcs11 {

class TPKCS11CryptoProvider;
class TPKCS11CryptoKey;

// What a token context does.
enum class TContextOperation : std::uint8_t { Encrypt = 1, Decrypt = 2, Sign = 5, Verify = 6, Hash = 7 };
enum class TContextClass : std::uint8_t { Other = 0, Symmetric = 1, PublicKey = 2, Hash = 3, MAC = 4 };

// One operation of the token provider, from its Init step to its release:
// the mechanism chosen for the token, the object it works on and what it
// collects until its final step. A context is never reused or cloned.
class TPKCS11CryptoContext : public crypto::TCustomCryptoContext {
 public:
  TPKCS11CryptoContext(TPKCS11CryptoProvider& provider, TContextOperation operation, std::int32_t algorithm,
                       std::int32_t mode, TPKCS11CryptoKey* key, const crypto::TPropertyList* params);
  ~TPKCS11CryptoContext() override;

  std::int32_t GetAlgorithm() const override { return FAlgorithm; }
  std::int32_t GetAlgorithmClass() const override;
  std::int32_t GetKeySize() const override;
  void SetKeySize(std::int32_t size) override;
  std::int32_t GetBlockSize() const override;
  void SetBlockSize(std::int32_t size) override;
  std::int32_t GetDigestSize() const override;
  void SetDigestSize(std::int32_t size) override;
  // Answers 0 whatever mode the context was built with; FMode serves the mechanism lookup.
  std::int32_t GetMode() const override { return 0; }
  void SetMode(std::int32_t mode) override;
  std::int32_t GetPadding() const override { return 0; }
  void SetPadding(std::int32_t) override {}
  crypto::TBytes GetContextProp(std::span<const std::uint8_t> id, const crypto::TBytes& fallback) const override;
  void SetContextProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) override;
  crypto::TCustomCryptoContext* Clone() const override;
  std::int64_t EstimateOutputSize(std::int64_t inputSize) const override;

  TPKCS11CryptoProvider& Provider() const { return FProvider; }
  TContextOperation Operation() const { return FOperation; }
  TContextClass Class() const { return FClass; }
  TPKCS11CryptoKey* Key() const { return FKey; }
  // Makes the context own its key (released with it).
  void AdoptKey(TPKCS11CryptoKey* key);
  // Stays 0 when ChooseMechanism picks no object, as for signing and verifying.
  CK_OBJECT_HANDLE ObjectHandle() const { return FObjectHandle; }
  CK_SESSION_HANDLE SessionHandle() const { return FSessionHandle; }
  CK_MECHANISM* Mechanism() { return &FMechanism; }
  CK_MECHANISM_TYPE HashSignMechanism() const { return FHashSignMechanism; }
  bool UsesHashSignMechanism() const { return FHashSignMechanism != kNoMechanism; }
  crypto::TCustomCryptoContext* HashContext() const { return FHashContext; }
  crypto::TCustomCryptoProvider* HashProvider() const { return FHashProvider; }
  void ReleaseHashContext();
  std::int32_t HashAlgorithm() const { return FHashAlgorithm; }
  bool InputIsHash() const { return FInputIsHash; }
  const crypto::TBytes& HashFuncOID() const { return FHashFuncOID; }
  bool UseAlgorithmPrefix() const { return FUseAlgorithmPrefix; }
  bool IsOAEP() const { return FOAEP; }
  bool IsPSS() const { return FPSS; }

  // The context's own methods never touch these six working fields; they hold state for the code
  // that runs the operation.
  crypto::TBytes Collected;
  crypto::TBytes Digest;
  bool DigestDone = false;
  crypto::TBytes Signature;
  bool Verified = false;
  std::int32_t VerificationResult = -1;

  // Zero could not mark "none", because PKCS#11 gives the value 0 to a real mechanism,
  // CKM_RSA_PKCS_KEY_PAIR_GEN.
  static constexpr CK_MECHANISM_TYPE kNoMechanism = static_cast<CK_MECHANISM_TYPE>(-1);

 private:
  void ChooseMechanism();
  void CleanUp() noexcept;
  void OpenHashContext();

  TPKCS11CryptoProvider& FProvider;
  TContextOperation FOperation;
  std::int32_t FAlgorithm;
  std::int32_t FMode;
  TContextClass FClass = TContextClass::Other;
  // Borrowed from the caller unless FOwnKey is set, which AdoptKey does.
  TPKCS11CryptoKey* FKey;
  bool FOwnKey = false;
  CK_OBJECT_HANDLE FObjectHandle = 0;
  // Set for the typed copy of a generic secret, which CleanUp destroys; other handles stay
  // untouched.
  bool FOwnHandle = false;
  CK_SESSION_HANDLE FSessionHandle = 0;
  bool FEntered = false;
  CK_MECHANISM FMechanism{};
  crypto::TBytes FIV;
  CK_MECHANISM_TYPE FHashSignMechanism = kNoMechanism;
  crypto::TCustomCryptoContext* FHashContext = nullptr;
  crypto::TCustomCryptoProvider* FHashProvider = nullptr;
  std::int32_t FHashAlgorithm = 0x7FFF;
  bool FInputIsHash = false;
  crypto::TBytes FHashFuncOID;
  bool FUseAlgorithmPrefix = true;
  bool FOAEP = false;
  bool FPSS = false;
};

}  // namespace token::pkcs11
