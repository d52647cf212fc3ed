#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "token/crypto/crypto_provider.h"
#include "token/pkcs11/attribute_list.h"
#include "token/pkcs11/cryptoki.h"
#include "token/pkcs11/object.h"

namespace token::pkcs11 {

class TPKCS11Module;
class TPKCS11SlotInfo;
class TPKCS11Consumer;

enum class TPKCS11TokenAccessMode { tamCompatible = 0, tamFull = 1 };

// Token behaviours that need a different order or template when writing.
struct TTokenQuirks {
  bool KeyFirstImport = false;
  bool SensitiveOnImport = false;
  bool NotExtractableOnImport = false;
  bool ModifiableInTemplates = false;
};

// A session on one slot, with the objects it sees. In on-demand mode the
// session (and the module's initialisation) exists only between Enter and
// Leave; the PIN is kept so that each reopen can log in again.
class TPKCS11SessionInfo {
 public:
  ~TPKCS11SessionInfo();
  TPKCS11SessionInfo(const TPKCS11SessionInfo&) = delete;
  TPKCS11SessionInfo& operator=(const TPKCS11SessionInfo&) = delete;

  TPKCS11Module& Module() const { return FModule; }
  TPKCS11SlotInfo& Slot() const { return FSlot; }
  TPKCS11Consumer* Owner() const { return FOwner; }
  CK_SESSION_HANDLE Handle() const { return FHandle; }
  bool LoggedIn() const { return FLoggedIn; }
  bool OnDemand() const { return FOnDemand; }
  const TTokenQuirks& Quirks() const { return FQuirks; }
  TPKCS11TokenAccessMode TokenAccessMode() const { return FAccessMode; }
  void SetTokenAccessMode(TPKCS11TokenAccessMode mode) { FAccessMode = mode; }
  // The session's own token crypto provider, set by the storage; it goes
  // with the session.
  crypto::TCustomCryptoProvider* CryptoProvider() const { return FCryptoProvider.get(); }
  void SetCryptoProvider(std::unique_ptr<crypto::TCustomCryptoProvider> provider);

  void Login(CK_USER_TYPE userType, const std::string& pin);
  void Logout();
  void Enter();
  void Leave();
  // C_CloseSession with errors ignored.
  void CloseSessionHandle();

  // Objects.
  void LoadObjects();
  void RefreshObjects();
  void ClearObjects();
  int AddObject(CK_OBJECT_HANDLE handle);
  int ObjectCount() const { return static_cast<int>(FObjects.size()); }
  TPKCS11Object& Object(int index) const;
  TPKCS11Object* FindObjectByHandle(CK_OBJECT_HANDLE handle) const;
  TPKCS11Object* FindKeyObject(TObjectKind kind, const TBytes& subject, bool matchSubject, bool matchId,
                               const TBytes& identifier) const;
  int CreateObject(TObjectKind kind, bool tokenObject, bool modifiable, bool privateObject,
                   const TPKCS11AttributeList* attributes);
  int CopyObject(const TPKCS11Object& object, bool tokenObject, bool privateObject, bool modifiable,
                 const TPKCS11AttributeList* attributes);
  void DestroyObject(int index);
  void DestroyObject(const TPKCS11Object& object);
  void DestroyObjectByHandle(CK_OBJECT_HANDLE handle);

 private:
  friend class TPKCS11Module;
  TPKCS11SessionInfo(TPKCS11Module& module, TPKCS11SlotInfo& slot, TPKCS11Consumer* owner);
  void Open(bool readOnly, bool notify);
  void OpenHandle();
  void DetectQuirks();
  void CallLogin(CK_USER_TYPE userType, const std::string& pin, bool alreadyLoggedInIsSuccess);
  std::vector<CK_OBJECT_HANDLE> CollectHandles();
  std::unique_ptr<TPKCS11Object> Wrap(CK_OBJECT_HANDLE handle, CK_OBJECT_CLASS objectClass);
  void TellLoginStateChanged();

  TPKCS11Module& FModule;
  TPKCS11SlotInfo& FSlot;
  TPKCS11Consumer* FOwner;
  CK_SESSION_HANDLE FHandle = 0;
  std::vector<std::unique_ptr<TPKCS11Object>> FObjects;
  std::recursive_mutex FObjectsLock;
  TPKCS11TokenAccessMode FAccessMode = TPKCS11TokenAccessMode::tamCompatible;
  TTokenQuirks FQuirks;
  bool FOnDemand = false;
  int FEnterCount = 0;
  bool FLoggedIn = false;
  std::string FKeptPin;
  CK_USER_TYPE FKeptUserType = CKU_USER;
  CK_FLAGS FFlags = CKF_SERIAL_SESSION;
  bool FNotify = true;
  std::unique_ptr<crypto::TCustomCryptoProvider> FCryptoProvider;
};

// Makes a session usable for the length of a scope (on-demand mode).
class TSessionUse {
 public:
  explicit TSessionUse(TPKCS11SessionInfo& session) : FSession(session) { FSession.Enter(); }
  ~TSessionUse() {
    try {
      FSession.Leave();
    } catch (...) {
    }
  }
  TSessionUse(const TSessionUse&) = delete;
  TSessionUse& operator=(const TSessionUse&) = delete;

 private:
  TPKCS11SessionInfo& FSession;
};

}  // namespace token::pkcs11
