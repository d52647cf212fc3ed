#include "token/pkcs11/session.h"

#include <algorithm>

#include "token/pkcs11/error.h"
#include "token/pkcs11/module.h"
#include "token/pkcs11/secret_text.h"
#include "token/pkcs11/slot.h"
#include "token/pkcs11/token_properties.h"

namespace token::pkcs11 {
namespace {

// The module calls this with the application argument it was given: the
// session's owner. Nothing may be thrown back into the module.
CK_RV NotifyCallback(CK_SESSION_HANDLE session, CK_NOTIFICATION event, void* application) {
  if (!application) return CKR_OK;
  try {
    return static_cast<TPKCS11Consumer*>(application)->Notification(session, event) ? CKR_CANCEL : CKR_OK;
  } catch (...) {
    return CKR_OK;
  }
}

}  // namespace

TPKCS11SessionInfo::TPKCS11SessionInfo(TPKCS11Module& module, TPKCS11SlotInfo& slot, TPKCS11Consumer* owner)
    : FModule(module), FSlot(slot), FOwner(owner) {}

TPKCS11SessionInfo::~TPKCS11SessionInfo() {
  // The objects' key materials go back to the provider first; the provider's
  // other keys may still look at the objects.
  for (const auto& object : FObjects) object->ReleaseKeyMaterial();
  FCryptoProvider.reset();
  ClearObjects();
  WipeText(FKeptPin);
}

void TPKCS11SessionInfo::SetCryptoProvider(std::unique_ptr<crypto::TCustomCryptoProvider> provider) {
  for (const auto& object : FObjects) object->ReleaseKeyMaterial();
  FCryptoProvider = std::move(provider);
  if (FCryptoProvider)
    FCryptoProvider->SetProviderProp(tokenprop::PKCS11ProviderSessionProp,
                                     crypto::IntegerValue(static_cast<std::int32_t>(FHandle)));
}

void TPKCS11SessionInfo::DetectQuirks() {
  FQuirks = {};
  if (FSlot.TokenModel().find("eToken CardOS") != std::string::npos) FQuirks = {true, true, true, true};
}

void TPKCS11SessionInfo::Open(bool readOnly, bool notify) {
  DetectQuirks();
  FSlot.SetReadOnlyMarker(readOnly);
  FOnDemand = FModule.OnDemand();
  FFlags = CKF_SERIAL_SESSION | (readOnly ? 0 : CKF_RW_SESSION);
  FNotify = notify;
  if (FOnDemand) {
    FHandle = 1;
    return;
  }
  OpenHandle();
}

void TPKCS11SessionInfo::OpenHandle() {
  CK_SESSION_HANDLE handle = 0;
  CK_RV rv = FModule.Call<FnOpenSession>(fnOpenSession, FSlot.Identifier(), FFlags,
                                         FNotify ? static_cast<void*>(FOwner) : nullptr,
                                         FNotify ? &NotifyCallback : CK_NOTIFY{}, &handle);
  if (rv == CKR_TOKEN_WRITE_PROTECTED) FSlot.SetReadOnlyMarker(true);
  RaisePKCS11Error(fnOpenSession, rv);
  FHandle = handle;
  CK_SESSION_INFO info{};
  rv = FModule.Call<FnGetSessionInfo>(fnGetSessionInfo, FHandle, &info);
  if (rv != CKR_OK) {
    CloseSessionHandle();
    RaisePKCS11Error(fnGetSessionInfo, rv);
  }
}

void TPKCS11SessionInfo::CloseSessionHandle() {
  if (FHandle == 0) return;
  if (!FOnDemand || FEnterCount > 0) FModule.Call<FnSession>(fnCloseSession, FHandle);
  FHandle = 0;
}

void TPKCS11SessionInfo::CallLogin(CK_USER_TYPE userType, const std::string& pin, bool alreadyLoggedInIsSuccess) {
  // With a PIN pad and no PIN given, the token asks for it itself.
  bool usePinPad = (FSlot.TokenFlags() & CKF_PROTECTED_AUTHENTICATION_PATH) != 0 && pin.empty();
  std::string copy = pin;
  CK_BYTE* pinBytes = usePinPad ? nullptr : reinterpret_cast<CK_BYTE*>(copy.data());
  CK_ULONG length = usePinPad ? 0 : static_cast<CK_ULONG>(copy.size());
  CK_RV rv = FModule.Call<FnLogin>(fnLogin, FHandle, userType, pinBytes, length);
  WipeText(copy);
  if (!(rv == CKR_OK || (alreadyLoggedInIsSuccess && rv == CKR_USER_ALREADY_LOGGED_IN))) RaisePKCS11Error(fnLogin, rv);
  CK_SESSION_INFO info{};
  RaisePKCS11Error(fnGetSessionInfo, FModule.Call<FnGetSessionInfo>(fnGetSessionInfo, FHandle, &info));
}

void TPKCS11SessionInfo::TellLoginStateChanged() {
  std::vector<TPKCS11Consumer*> listeners = FSlot.Listeners();
  for (TPKCS11Consumer* listener : listeners) listener->LoginStateChanged(*this);
}

void TPKCS11SessionInfo::Login(CK_USER_TYPE userType, const std::string& pin) {
  if (FOnDemand) {
    if (FLoggedIn) throw EPKCS11Error("Already logged in");
    Enter();
    FKeptPin = pin;
    FKeptUserType = userType;
  }
  try {
    if (FSlot.LoginCount() == 0) {
      CallLogin(userType, pin, true);
      // The count moves before the listeners re-read the objects, so that a
      // listener sees the session as logged in.
      FSlot.SetLoginCount(FSlot.LoginCount() + 1);
      FLoggedIn = true;
      TellLoginStateChanged();
    } else {
      FSlot.SetLoginCount(FSlot.LoginCount() + 1);
      FLoggedIn = true;
    }
  } catch (...) {
    if (FOnDemand) {
      if (!FLoggedIn) WipeText(FKeptPin);
      Leave();
    }
    throw;
  }
  if (FOnDemand) Leave();
}

void TPKCS11SessionInfo::Logout() {
  if (FOnDemand) {
    if (!FLoggedIn) throw EPKCS11Error("Not logged in");
    Enter();
    WipeText(FKeptPin);
  }
  try {
    if (FLoggedIn && FSlot.LoginCount() > 0) {
      FSlot.SetLoginCount(FSlot.LoginCount() - 1);
      if (FSlot.LoginCount() == 0) {
        FLoggedIn = false;
        RaisePKCS11Error(fnLogout, FModule.Call<FnSession>(fnLogout, FHandle));
        TellLoginStateChanged();
      }
    }
    FLoggedIn = false;
  } catch (...) {
    FLoggedIn = false;
    if (FOnDemand) Leave();
    throw;
  }
  if (FOnDemand) Leave();
}

void TPKCS11SessionInfo::Enter() {
  if (!FOnDemand) return;
  if (FEnterCount > 0) {
    ++FEnterCount;
    return;
  }
  if (!FModule.Initialised()) FModule.Reinitialize();
  OpenHandle();
  FEnterCount = 1;
  if (FCryptoProvider)
    FCryptoProvider->SetProviderProp(tokenprop::PKCS11ProviderSessionProp,
                                     crypto::IntegerValue(static_cast<std::int32_t>(FHandle)));
  if (FLoggedIn) {
    CallLogin(FKeptUserType, FKeptPin, false);
    std::vector<TPKCS11Consumer*> listeners = FSlot.Listeners();
    for (TPKCS11Consumer* listener : listeners) listener->SessionReopened(*this);
  }
}

void TPKCS11SessionInfo::Leave() {
  if (!FOnDemand) return;
  if (FEnterCount >= 2) {
    --FEnterCount;
    return;
  }
  if (FEnterCount == 1 && FHandle != 0) FModule.Call<FnSession>(fnCloseSession, FHandle);
  FHandle = 1;
  if (FModule.Initialised()) FModule.Finalize();
  FEnterCount = 0;
}

// Objects ------------------------------------------------------------------

std::vector<CK_OBJECT_HANDLE> TPKCS11SessionInfo::CollectHandles() {
  std::vector<CK_OBJECT_HANDLE> handles;
  CK_RV rv =
      FModule.Call<FnFindObjectsInit>(fnFindObjectsInit, FHandle, static_cast<CK_ATTRIBUTE*>(nullptr), CK_ULONG{0});
  if (rv == CKR_ATTRIBUTE_TYPE_INVALID || rv == CKR_ATTRIBUTE_VALUE_INVALID) return handles;
  RaisePKCS11Error(fnFindObjectsInit, rv);
  constexpr CK_ULONG kBatch = 16;
  for (;;) {
    CK_OBJECT_HANDLE batch[kBatch] = {};
    CK_ULONG count = 0;
    if (FModule.Call<FnFindObjects>(fnFindObjects, FHandle, batch, kBatch, &count) != CKR_OK || count == 0) break;
    count = std::min(count, kBatch);
    handles.insert(handles.end(), batch, batch + count);
    if (count < kBatch) break;
  }
  FModule.Call<FnSession>(fnFindObjectsFinal, FHandle);
  return handles;
}

std::unique_ptr<TPKCS11Object> TPKCS11SessionInfo::Wrap(CK_OBJECT_HANDLE handle, CK_OBJECT_CLASS objectClass) {
  TObjectKind kind = TObjectKind::Object;
  switch (objectClass) {
    case CKO_DATA:
      kind = TObjectKind::Data;
      break;
    case CKO_CERTIFICATE:
      switch (TPKCS11Utils::GetULongAttribute(FModule, FHandle, handle, CKA_CERTIFICATE_TYPE, CKC_X_509)) {
        case CKC_X_509:
          kind = TObjectKind::X509Certificate;
          break;
        case CKC_X_509_ATTR_CERT:
          kind = TObjectKind::X509AttributeCertificate;
          break;
        case CKC_WTLS:
          kind = TObjectKind::WTLSCertificate;
          break;
        default:
          kind = TObjectKind::Certificate;
          break;
      }
      break;
    case CKO_PUBLIC_KEY:
      kind = TObjectKind::PublicKey;
      break;
    case CKO_PRIVATE_KEY:
      kind = TObjectKind::PrivateKey;
      break;
    case CKO_SECRET_KEY:
      kind = TObjectKind::SecretKey;
      break;
    default:
      break;
  }
  auto object = CreateObjectWrapper(kind, *this, handle, FAccessMode == TPKCS11TokenAccessMode::tamCompatible);
  object->SetObjectClass(objectClass);
  return object;
}

int TPKCS11SessionInfo::AddObject(CK_OBJECT_HANDLE handle) {
  // An object whose class cannot be read is kept as a plain object.
  TBytes classBytes = TPKCS11Utils::GetAttributeDef(FModule, FHandle, handle, CKA_CLASS);
  CK_OBJECT_CLASS objectClass = TPKCS11Utils::ULongFromBytes(classBytes, static_cast<CK_ULONG>(-1));
  std::unique_ptr<TPKCS11Object> object = Wrap(handle, objectClass);
  object->CheckSession();
  if (FOnDemand) object->LoadAttributes();
  FObjects.push_back(std::move(object));
  return ObjectCount() - 1;
}

void TPKCS11SessionInfo::LoadObjects() {
  TSessionUse use(*this);
  for (CK_OBJECT_HANDLE handle : CollectHandles()) AddObject(handle);
}

void TPKCS11SessionInfo::RefreshObjects() {
  TSessionUse use(*this);
  std::vector<CK_OBJECT_HANDLE> handles = CollectHandles();
  bool same = handles.size() == FObjects.size();
  for (std::size_t i = 0; same && i < handles.size(); ++i) {
    TBytes classBytes = TPKCS11Utils::GetAttributeDef(FModule, FHandle, handles[i], CKA_CLASS);
    same = TPKCS11Utils::ULongFromBytes(classBytes, static_cast<CK_ULONG>(-1)) == FObjects[i]->ObjectClass();
  }
  if (!same) throw EPKCS11Error("Update failed (one or more objects have been modified outside the application)");
  for (std::size_t i = 0; i < handles.size(); ++i) {
    FObjects[i]->SetHandle(handles[i]);
    if (FOnDemand) FObjects[i]->LoadAttributes();
  }
}

void TPKCS11SessionInfo::ClearObjects() {
  std::lock_guard lock(FObjectsLock);
  FObjects.clear();
}

TPKCS11Object& TPKCS11SessionInfo::Object(int index) const {
  if (index < 0 || index >= ObjectCount()) throw EPKCS11Error("Index out of bounds");
  return *FObjects[static_cast<std::size_t>(index)];
}

TPKCS11Object* TPKCS11SessionInfo::FindObjectByHandle(CK_OBJECT_HANDLE handle) const {
  for (const auto& object : FObjects)
    if (object->Handle() == handle) return object.get();
  return nullptr;
}

namespace {

TBytes SubjectOf(const TPKCS11Object& object) {
  switch (object.Kind()) {
    case TObjectKind::X509Certificate:
    case TObjectKind::WTLSCertificate:
    case TObjectKind::PublicKey:
    case TObjectKind::PrivateKey:
      break;
    default:
      return {};
  }
  TBytes subject = object.Subject();
  // A lone zero byte or an empty SEQUENCE is how some tokens store "none".
  if (subject == TBytes{0x00} || subject == TBytes{0x30, 0x00}) return {};
  return subject;
}

TBytes IdOf(const TPKCS11Object& object) {
  if (object.Kind() == TObjectKind::X509Certificate || IsKeyKind(object.Kind())) return object.Id();
  return {};
}

}  // namespace

TPKCS11Object* TPKCS11SessionInfo::FindKeyObject(TObjectKind kind, const TBytes& subject, bool matchSubject,
                                                 bool matchId, const TBytes& identifier) const {
  for (const auto& object : FObjects) {
    if (object->Kind() != kind) continue;
    TBytes itsSubject = SubjectOf(*object);
    TBytes itsId = IdOf(*object);
    bool subjectEqual = subject == itsSubject;
    bool idEqual = identifier == itsId;
    if ((subjectEqual || itsSubject.empty() || !matchSubject) && (idEqual || itsId.empty() || !matchId) &&
        (subjectEqual || idEqual))
      return object.get();
  }
  return nullptr;
}

int TPKCS11SessionInfo::CreateObject(TObjectKind kind, bool tokenObject, bool modifiable, bool privateObject,
                                     const TPKCS11AttributeList* attributes) {
  CK_OBJECT_CLASS objectClass = 0;
  int certificateType = -1;
  switch (kind) {
    case TObjectKind::Data:
      objectClass = CKO_DATA;
      break;
    case TObjectKind::Certificate:
    case TObjectKind::X509Certificate:
      objectClass = CKO_CERTIFICATE;
      certificateType = CKC_X_509;
      break;
    case TObjectKind::WTLSCertificate:
      objectClass = CKO_CERTIFICATE;
      certificateType = CKC_WTLS;
      break;
    case TObjectKind::X509AttributeCertificate:
      objectClass = CKO_CERTIFICATE;
      certificateType = CKC_X_509_ATTR_CERT;
      break;
    case TObjectKind::PublicKey:
      objectClass = CKO_PUBLIC_KEY;
      break;
    case TObjectKind::PrivateKey:
      objectClass = CKO_PRIVATE_KEY;
      break;
    case TObjectKind::SecretKey:
      objectClass = CKO_SECRET_KEY;
      break;
    case TObjectKind::DomainParameters:
      objectClass = CKO_DOMAIN_PARAMETERS;
      break;
    default:
      throw EPKCS11ModuleError("Unsupported object type");
  }
  TPKCS11AttributeList list;
  if (attributes) list = *attributes;
  if (certificateType >= 0) list.AddULong(CKA_CERTIFICATE_TYPE, static_cast<CK_ULONG>(certificateType));
  list.InsertBool(0, CKA_TOKEN, tokenObject);
  list.InsertULong(0, CKA_CLASS, objectClass);
  list.AddBool(CKA_PRIVATE, privateObject);
  if (FQuirks.ModifiableInTemplates) list.AddBool(CKA_MODIFIABLE, modifiable);
  TPKCS11Template entries = list.BuildTemplate();
  CK_OBJECT_HANDLE handle = 0;
  CK_RV rv = FModule.Call<FnCreateObject>(fnCreateObject, FHandle, entries.Data(), entries.Count(), &handle);
  // Some tokens fail the first creation after a login and take the second.
  if (rv == CKR_FUNCTION_FAILED)
    rv = FModule.Call<FnCreateObject>(fnCreateObject, FHandle, entries.Data(), entries.Count(), &handle);
  RaisePKCS11Error(fnCreateObject, rv);
  auto object = CreateObjectWrapper(kind == TObjectKind::Certificate ? TObjectKind::X509Certificate : kind, *this,
                                    handle, FAccessMode == TPKCS11TokenAccessMode::tamCompatible);
  object->SetObjectClass(objectClass);
  FObjects.push_back(std::move(object));
  return ObjectCount() - 1;
}

int TPKCS11SessionInfo::CopyObject(const TPKCS11Object& object, bool tokenObject, bool privateObject, bool modifiable,
                                   const TPKCS11AttributeList* attributes) {
  auto found = std::find_if(FObjects.begin(), FObjects.end(), [&](const auto& o) { return o.get() == &object; });
  if (found == FObjects.end()) throw EPKCS11ModuleError("Object not found");
  TPKCS11AttributeList list;
  if (attributes) list = *attributes;
  list.AddBool(CKA_TOKEN, tokenObject);
  list.AddBool(CKA_PRIVATE, privateObject);
  list.AddBool(CKA_MODIFIABLE, modifiable);
  TPKCS11Template entries = list.BuildTemplate();
  CK_OBJECT_HANDLE handle = 0;
  RaisePKCS11Error(fnCopyObject, FModule.Call<FnCopyObject>(fnCopyObject, FHandle, object.Handle(), entries.Data(),
                                                            entries.Count(), &handle));
  auto copy = CreateObjectWrapper(object.Kind(), *this, handle, FAccessMode == TPKCS11TokenAccessMode::tamCompatible);
  copy->SetObjectClass(object.ObjectClass());
  FObjects.push_back(std::move(copy));
  return ObjectCount() - 1;
}

void TPKCS11SessionInfo::DestroyObject(int index) {
  TPKCS11Object& object = Object(index);
  RaisePKCS11Error(fnDestroyObject, FModule.Call<FnDestroyObject>(fnDestroyObject, FHandle, object.Handle()));
  std::lock_guard lock(FObjectsLock);
  FObjects.erase(FObjects.begin() + index);
}

void TPKCS11SessionInfo::DestroyObject(const TPKCS11Object& object) {
  for (int i = 0; i < ObjectCount(); ++i)
    if (FObjects[static_cast<std::size_t>(i)].get() == &object) return DestroyObject(i);
}

void TPKCS11SessionInfo::DestroyObjectByHandle(CK_OBJECT_HANDLE handle) {
  for (int i = 0; i < ObjectCount(); ++i)
    if (FObjects[static_cast<std::size_t>(i)]->Handle() == handle) return DestroyObject(i);
}

}  // namespace token::pkcs11
