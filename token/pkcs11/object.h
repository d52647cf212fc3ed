#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "token/pkcs11/attributes.h"
#include "token/pkcs11/cryptoki.h"

namespace token::crypto {
class TCustomCryptoProvider;
class TPublicKeyMaterial;
}  // namespace token::crypto

namespace token::pkcs11 {

class TPKCS11Module;
class TPKCS11SessionInfo;
class TPKCS11SlotInfo;

// The wrapper classes of token objects, by the kind codes that the storage
// and the token keys use.
enum class TObjectKind : int {
  Object = 0,
  Data = 1,
  Certificate = 2,
  X509Certificate = 3,
  WTLSCertificate = 4,
  X509AttributeCertificate = 5,
  PublicKey = 6,
  PrivateKey = 7,
  SecretKey = 8,
  DomainParameters = 10,
};

bool IsKeyKind(TObjectKind kind);
bool IsCertificateKind(TObjectKind kind);

// One object of a session. Attribute accessors answer the cached value once
// LoadAttributes has run, and otherwise read the token at that moment; a
// value that cannot be read gives the default (empty, false, 0).
class TPKCS11Object {
 public:
  TPKCS11Object(TObjectKind kind, TPKCS11SessionInfo& session, CK_OBJECT_HANDLE handle, bool compatible);
  virtual ~TPKCS11Object();
  TPKCS11Object(const TPKCS11Object&) = delete;
  TPKCS11Object& operator=(const TPKCS11Object&) = delete;

  TObjectKind Kind() const { return FKind; }
  CK_OBJECT_CLASS ObjectClass() const { return FObjectClass; }
  void SetObjectClass(CK_OBJECT_CLASS value) { FObjectClass = value; }
  CK_OBJECT_HANDLE Handle() const { return FHandle; }
  void SetHandle(CK_OBJECT_HANDLE handle) { FHandle = handle; }
  TPKCS11SessionInfo& Session() const { return FSession; }
  TPKCS11Module& Module() const;
  TPKCS11SlotInfo& Slot() const;
  bool Compatible() const { return FCompatible; }
  bool Cached() const { return FCached; }
  // The session's provider, or the token provider's process-wide instance
  // when the session has none.
  crypto::TCustomCryptoProvider& CryptoProvider() const;

  // Raises unless the object has a session and a handle.
  void CheckSession() const;
  // Reads and keeps every attribute of the object's class.
  void LoadAttributes();
  void Reset();

  TBytes Bytes(CK_ATTRIBUTE_TYPE type) const;
  bool Bool(CK_ATTRIBUTE_TYPE type) const;
  CK_ULONG ULong(CK_ATTRIBUTE_TYPE type) const;
  TPKCS11Date Date(CK_ATTRIBUTE_TYPE type) const;

  bool Token() const { return Bool(CKA_TOKEN); }
  bool Private() const { return Bool(CKA_PRIVATE); }
  bool Modifiable() const { return Bool(CKA_MODIFIABLE); }
  TBytes Label() const { return Bytes(CKA_LABEL); }
  TBytes Subject() const { return Bytes(CKA_SUBJECT); }
  TBytes Id() const { return Bytes(CKA_ID); }
  TBytes Value() const { return Bytes(CKA_VALUE); }
  CK_ULONG KeyType() const { return ULong(CKA_KEY_TYPE); }
  // The algorithm code of a key or domain-parameters object's key type.
  int Algorithm() const;
  // A certificate category or Java MIDP domain: 1, 2, 3, or else 0.
  CK_ULONG Category(CK_ATTRIBUTE_TYPE type) const;
  // C_GetObjectSize, -1 when that fails.
  long long ObjectSize() const;

  // Whether the class of this wrapper reads that attribute.
  bool ReadsAttribute(CK_ATTRIBUTE_TYPE type) const;

  // Public and private keys of a public-key algorithm: key material of it on
  // the object's provider, bound to this object and its session, in place of
  // any earlier one. Any failure, and every other object, leaves none.
  void CreateKeyMaterial();
  crypto::TPublicKeyMaterial* KeyMaterial() const { return FKeyMaterial.get(); }
  // Gives the key material back to its provider (before the provider goes).
  void ReleaseKeyMaterial();

 private:
  enum class TValueKind { Bytes, Bool, ULong, Date };
  struct TAttributeSpec {
    CK_ATTRIBUTE_TYPE Type;
    TValueKind Kind;
    bool FullOnly;
  };
  static std::vector<TAttributeSpec> Specs(TObjectKind kind);
  const TAttributeSpec* FindSpec(CK_ATTRIBUTE_TYPE type) const;
  // The raw value, or nothing when it is not to be read or cannot be.
  TBytes Raw(CK_ATTRIBUTE_TYPE type) const;

  TObjectKind FKind;
  CK_OBJECT_CLASS FObjectClass;
  TPKCS11SessionInfo& FSession;
  CK_OBJECT_HANDLE FHandle;
  bool FCompatible;
  bool FCached = false;
  std::vector<TAttributeSpec> FSpecs;
  std::map<CK_ATTRIBUTE_TYPE, TBytes> FCache;
  long long FObjectSize = -1;
  std::unique_ptr<crypto::TPublicKeyMaterial> FKeyMaterial;
};

// The wrapper classes. Each fixes its kind code, which decides the
// attributes that LoadAttributes reads (its own and its parent's).
template <typename Parent, TObjectKind Kind>
class TPKCS11ObjectClass : public Parent {
 public:
  TPKCS11ObjectClass(TPKCS11SessionInfo& session, CK_OBJECT_HANDLE handle, bool compatible)
      : Parent(Kind, session, handle, compatible) {}

 protected:
  // For the classes derived from this one.
  TPKCS11ObjectClass(TObjectKind kind, TPKCS11SessionInfo& session, CK_OBJECT_HANDLE handle, bool compatible)
      : Parent(kind, session, handle, compatible) {}
};

using TPKCS11DataObject = TPKCS11ObjectClass<TPKCS11Object, TObjectKind::Data>;
using TPKCS11CertificateObject = TPKCS11ObjectClass<TPKCS11Object, TObjectKind::Certificate>;
using TPKCS11X509CertificateObject = TPKCS11ObjectClass<TPKCS11CertificateObject, TObjectKind::X509Certificate>;
using TPKCS11WTLSCertificateObject = TPKCS11ObjectClass<TPKCS11CertificateObject, TObjectKind::WTLSCertificate>;
using TPKCS11X509AttributeCertificateObject =
    TPKCS11ObjectClass<TPKCS11CertificateObject, TObjectKind::X509AttributeCertificate>;
using TPKCS11KeyObject = TPKCS11ObjectClass<TPKCS11Object, TObjectKind::Object>;
using TPKCS11PublicKeyObject = TPKCS11ObjectClass<TPKCS11KeyObject, TObjectKind::PublicKey>;
using TPKCS11PrivateKeyObject = TPKCS11ObjectClass<TPKCS11KeyObject, TObjectKind::PrivateKey>;
using TPKCS11SecretKeyObject = TPKCS11ObjectClass<TPKCS11KeyObject, TObjectKind::SecretKey>;
using TPKCS11DomainParametersObject = TPKCS11ObjectClass<TPKCS11Object, TObjectKind::DomainParameters>;

// A new wrapper of the class that the kind code names; the base class for
// kind 0 and any code without a class of its own.
std::unique_ptr<TPKCS11Object> CreateObjectWrapper(TObjectKind kind, TPKCS11SessionInfo& session,
                                                   CK_OBJECT_HANDLE handle, bool compatible);

}  // namespace token::pkcs11
