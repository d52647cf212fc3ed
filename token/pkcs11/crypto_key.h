#pragma once

#include <cstdint>

#include "token/crypto/crypto_key.h"
#include "token/pkcs11/attribute_list.h"
#include "token/pkcs11/cryptoki.h"

namespace token::pkcs11 {

class TPKCS11CryptoProvider;
class TPKCS11SessionInfo;
class TPKCS11Object;

// A key of the token provider: handles of its objects in one session, and
// the public values it has read from the token or been given. The private
// value of an asymmetric key is never read, so such a key is never
// exportable. The only token object a key destroys is a session object it
// created itself.
class TPKCS11CryptoKey : public crypto::TCustomCryptoKey {
 public:
  explicit TPKCS11CryptoKey(TPKCS11CryptoProvider& provider);
  ~TPKCS11CryptoKey() override;

  bool GetIsPublic() const override;
  bool GetIsSecret() const override;
  bool GetIsExportable() const override { return !FSecretBlob.empty(); }
  bool GetIsExternal() const override { return true; }
  bool GetIsValid() const override { return true; }
  std::int32_t GetBits() const override;
  std::int32_t GetAlgorithm() const override { return FAlgorithm; }
  std::int32_t GetMode() const override;
  void SetMode(std::int32_t mode) override;
  crypto::TBytes GetIV() const override { return FIV; }
  void SetIV(std::span<const std::uint8_t> iv) override { FIV.assign(iv.begin(), iv.end()); }
  crypto::TBytes GetValue() const override;
  void SetValue(std::span<const std::uint8_t> value) override;
  void Reset() override;
  void Generate(std::int32_t bits, const crypto::TPropertyList* params, const crypto::TProgressFunc& progress) override;
  void ImportPublic(std::span<const std::uint8_t> blob, const crypto::TPropertyList* params) override;
  void ImportSecret(std::span<const std::uint8_t> blob, const crypto::TPropertyList* params) override;
  void ExportPublic(std::uint8_t* buffer, std::int32_t& size, const crypto::TPropertyList* params) override;
  void ExportSecret(std::uint8_t* buffer, std::int32_t& size, const crypto::TPropertyList* params) override;
  crypto::TCustomCryptoKey* Clone(const crypto::TPropertyList* params) override;
  crypto::TCustomCryptoKey* ClonePublic(const crypto::TPropertyList* params) override { return Clone(params); }
  void ClearPublic() override { Reset(); }
  void ClearSecret() override { FSecretBlob.clear(); }
  crypto::TBytes GetKeyProp(std::span<const std::uint8_t> id, const crypto::TBytes& fallback) const override;
  void SetKeyProp(std::span<const std::uint8_t> id, std::span<const std::uint8_t> value) override;
  void ChangeAlgorithm(std::int32_t algorithm) override;
  void PrepareForEncryption(bool multiUse) override;
  void PrepareForSigning(bool multiUse) override;
  void CancelPreparation() override {}
  bool IsPreparationDone() const override { return false; }
  // No operation of a token key runs in the background.
  bool GetAsyncOperationFinished() const { return false; }
  bool Equals(const crypto::TCustomCryptoKey& other, bool publicOnly,
              const crypto::TPropertyList* params) const override;
  void MakePersistent() override;

  // For the provider and its contexts.
  void SetAlgorithm(std::int32_t algorithm) { FAlgorithm = algorithm; }
  void SetSessionHandleDirect(CK_SESSION_HANDLE handle) { FSessionHandle = handle; }
  CK_OBJECT_HANDLE PrivateHandle() const { return FPrivateHandle; }
  CK_OBJECT_HANDLE PublicHandle() const { return FPublicHandle; }
  CK_SESSION_HANDLE SessionHandle() const { return FSessionHandle; }
  bool OwnsObject() const { return FOwnObject; }
  bool PublicInMemory() const { return FPublicInMemory; }
  TPKCS11CryptoProvider& TokenProvider() const { return FTokenProvider; }
  TPKCS11SessionInfo& Session() const;
  // A session secret object of the cipher's key type holding this generic
  // secret's value; the caller destroys it after the operation.
  CK_OBJECT_HANDLE TypedSecretFor(std::int32_t algorithm, std::int32_t mode);
  // The key whose object an encryption or verification uses: this key, a
  // new key of the provider (the caller releases it), or none.
  TPKCS11CryptoKey* PublicKeyForOperation();
  // The object behind the private handle, looked up in the session.
  TPKCS11Object* PrivateObject() const;
  // Lets go of the private object; an own object is destroyed on the token.
  void ReleasePrivateObject();

 private:
  void LoadFromToken();
  void RebuildRsaBlob();
  crypto::TBytes BuildRsaBlob() const;
  TPKCS11Object* ObjectOf(CK_OBJECT_HANDLE handle) const;
  crypto::TBytes ReadAttribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const;
  void AddIdentity(TPKCS11AttributeList& list) const;
  CK_OBJECT_HANDLE CreateTokenObject(int kind, bool tokenObject, bool privateObject, const TPKCS11AttributeList& list);
  void ApplyParameters(const crypto::TPropertyList* params);
  void GenerateSecret(TPKCS11SessionInfo& session, std::int32_t bits);
  // The key type and the values of a secret blob, into the templates of
  // the private and the public object.
  void AddRSASecret(std::span<const std::uint8_t> blob, TPKCS11AttributeList& privateList,
                    TPKCS11AttributeList& publicList);
  void AddDSASecret(std::span<const std::uint8_t> blob, TPKCS11AttributeList& privateList,
                    TPKCS11AttributeList& publicList);
  void AddECSecret(std::span<const std::uint8_t> blob, TPKCS11AttributeList& privateList,
                   TPKCS11AttributeList& publicList);

  TPKCS11CryptoProvider& FTokenProvider;
  CK_OBJECT_HANDLE FPrivateHandle = 0;
  CK_OBJECT_HANDLE FPublicHandle = 0;
  CK_SESSION_HANDLE FSessionHandle = 0;
  crypto::TBytes FSecretBlob;
  crypto::TBytes FPublicBlob;
  bool FRaw = false;
  crypto::TBytes FModulus, FExponent;
  crypto::TBytes FP, FQ, FG, FY;
  std::int32_t FAlgorithm = 0x7FFF;
  crypto::TBytes FIV;
  bool FOwnObject = false;
  bool FPublicInMemory = false;
  mutable crypto::TBytes FID, FSubject;
  crypto::TBytes FCurve, FECPoint, FECPrivate;
};

}  // namespace token::pkcs11
