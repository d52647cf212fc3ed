#pragma once

#include <array>
#include <condition_variable>
#include <thread>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "token/asn1/base_error.h"
#include "token/crypto/key_material.h"
#include "token/pkcs11/module.h"
#include "token/pkcs11/nss_params.h"
#include "token/pkcs11/session.h"
#include "token/pkcs11/slot.h"
#include "token/pki/cert_storage.h"
#include "token/pki/message_decryptor.h"
#include "token/pki/x509_certificate.h"

namespace token::pkcs11 {

// Misuse of a storage: not opened, a bad index, an unsupported object.
class ECertStorageError : public asn1::EBaseError {
 public:
  ECertStorageError(const std::string& message, std::int64_t code = 0) : asn1::EBaseError(message), FCode(code) {}
  std::int64_t Code() const { return FCode; }

 private:
  std::int64_t FCode;
};

enum TPKCS11StorageOption : unsigned {
  pcsoAutoRefreshSlotInfo = 1 << 0,
  pcsoCreatePublicKeyObjects = 1 << 1,
  pcsoOnDemandMode = 1 << 2,
  pcsoUniqueIDs = 1 << 3,
  pcsoNoSessionLevelNotifications = 1 << 4,
  pcsoWeakenedKeySearchCriteria = 1 << 5,
  pcsoNoImplicitSlotInfoUpdates = 1 << 6,
};

enum class TNotificationFlag { nfNone, nfSurrender };

// The order in which a certificate and its key are written to a token;
// csioAuto puts the key first only on tokens that need it.
enum class TPKCS11CertImportOrder { csioAuto = 0, csioCertificateFirst = 1, csioKeyFirst = 2 };

enum class TSlotEventMonitoringMode { semNoMonitoring = 0, semStandard = 1, semSynchronous = 2 };

class TPKCS11CertStorage;

// A module notification for one of the storage's sessions; setting
// AbortOperation asks the module to cancel the running function.
using TPKCSNotifyEvent = std::function<void(TPKCS11CertStorage& Sender, TPKCS11SessionInfo& SessionInfo,
                                            TNotificationFlag NotificationFlag, bool& AbortOperation)>;
// A watched slot changed.
using TPKCSSlotEventEvent = std::function<void(TPKCS11CertStorage& Sender, TPKCS11SlotInfo& Slot)>;

// The storage's slot-event watcher: runs its body on a thread of its own
// until it is freed, which tells the body to stop and waits for it.
class TSlotEventMonitoringThread {
 public:
  explicit TSlotEventMonitoringThread(std::function<void(TSlotEventMonitoringThread&)> body);
  ~TSlotEventMonitoringThread();
  TSlotEventMonitoringThread(const TSlotEventMonitoringThread&) = delete;
  TSlotEventMonitoringThread& operator=(const TSlotEventMonitoringThread&) = delete;

  bool Terminated();
  // Waits up to the given time; false once the thread has been told to stop.
  bool Pause(std::uint32_t milliseconds);

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  bool FTerminated = false;
  std::thread FThread;  // last: it starts once the rest is set up
};

// One certificate of the storage, or one key object of a session.
struct TPKCS11StgCtx {
  TPKCS11SlotInfo* Slot = nullptr;
  TPKCS11SessionInfo* Session = nullptr;
  CK_OBJECT_HANDLE Handle = 0;
  CK_OBJECT_HANDLE PrivateKeyHandle = 0;
  CK_OBJECT_HANDLE PublicKeyHandle = 0;
  std::uint8_t KeyType = 0;
  std::unique_ptr<pki::TX509Certificate> Certificate;  // parsed on first fetch
  std::string Fingerprint;
  bool IsKeyEntry = false;
  // A key entry's key, held by the session's crypto provider.
  std::unique_ptr<crypto::TKeyMaterial> KeyMaterial;
};

// A certificate storage whose certificates are the X.509 certificate objects
// of a PKCS#11 token. A certificate is parsed when it is first fetched and
// then linked to the token's matching private key, so that the key is used
// on the token and never leaves it.
class TPKCS11CertStorage : public pki::TCustomCertStorage {
 public:
  TPKCS11CertStorage();
  ~TPKCS11CertStorage() override;
  TPKCS11CertStorage(const TPKCS11CertStorage&) = delete;
  TPKCS11CertStorage& operator=(const TPKCS11CertStorage&) = delete;

  const std::string& DLLName() const { return FDLLName; }
  // A new module path closes an open storage first.
  void SetDLLName(const std::string& path);
  bool TrySingleThreadedMode = true;
  unsigned PKCS11Options = pcsoCreatePublicKeyObjects | pcsoUniqueIDs;
  TPKCS11TokenAccessMode TokenAccessMode = TPKCS11TokenAccessMode::tamCompatible;
  TPKCS11NSSParams NSSParams;
  TPKCS11CertImportOrder ImportOrder = TPKCS11CertImportOrder::csioAuto;
  TPKCSNotifyEvent OnNotification;
  // A watched slot changed. With SynchronizeGUI the event waits for the
  // thread that opened the storage, which takes it in ProcessSlotEvents (a
  // slot already waiting is not queued twice); without it the handler runs
  // on the watcher's own thread and must not call into the storage.
  TPKCSSlotEventEvent OnSlotEvent;
  bool SynchronizeGUI = true;
  std::uint32_t SlotEventMonitoringDelay = 1000;  // ms between polls of semSynchronous
  // Delivers the queued slot events when called on the thread that opened
  // the storage (the host calls it from its message loop or a timer);
  // answers how many were delivered. Events still queued at Close are dropped.
  int ProcessSlotEvents();

  // The template of the sessions' token crypto providers; none is the
  // process-wide instance. Not owned.
  crypto::TCustomCryptoProvider* CryptoProvider = nullptr;

  TSlotEventMonitoringMode SlotEventMonitoringMode() const { return FMonitoringMode; }
  bool MonitorSlotEvents() const { return FMonitoringMode != TSlotEventMonitoringMode::semNoMonitoring; }
  void SetMonitorSlotEvents(bool on) {
    SetSlotEventMonitoringMode(on ? TSlotEventMonitoringMode::semStandard : TSlotEventMonitoringMode::semNoMonitoring);
  }
  // Changing the mode while open restarts the watcher.
  void SetSlotEventMonitoringMode(TSlotEventMonitoringMode mode);

  // Loads or shares the module. Raises when no module is named or it cannot
  // be bound.
  void Open();
  // Closes every session and gives the module back; nothing when closed.
  void Close();
  bool Opened() const { return FModule != nullptr; }
  TPKCS11Module& Module() const;

  // Opens a session and reads the token's objects (errors there are ignored).
  TPKCS11SessionInfo& OpenSession(int slotIndex, bool readOnly);
  void CloseSession(int sessionIndex);
  // Logs out and closes every session of the slot, or every session.
  void CloseAllSessions(const TPKCS11SlotInfo* slot = nullptr);
  int SessionCount() const { return static_cast<int>(FSessions.size()); }
  TPKCS11SessionInfo& Session(int index) const;

  int GetCount() const override;
  pki::TX509Certificate& GetCertificate(int index) override;
  // Writes the certificate (and, with copyPrivateKey, its exportable key) to
  // the token through the first session.
  void Add(const pki::TX509Certificate& certificate, bool copyPrivateKey) override;
  // Deletes the entry's certificate and key objects from the token.
  void Remove(int index) override;
  // Writes a certificate object and, as the options say, its key or public
  // key; an empty label or identifier is made from the certificate. Answers
  // the new certificate entry's index.
  int WriteCertificate(int sessionIndex, const pki::TX509Certificate& certificate, const std::string& label,
                       const TBytes& identifier, bool exportable, bool withKey);
  const TPKCS11StgCtx& Entry(int index) const;
  int KeyEntryCount() const { return static_cast<int>(FKeyEntries.size()); }
  const TPKCS11StgCtx& KeyEntry(int index) const;

  const std::array<std::uint8_t, 16>& IdentityBytes() const { return FIdentity; }

 private:
  class TPKCS11ConsumerCertStorage;
  friend class TPKCS11ConsumerCertStorage;

  void CheckOpen() const;
  void LoadSessionObjects(TPKCS11SessionInfo& session);
  // Fetches every certificate while an on-demand session is open.
  void FetchCertificates();
  void RebuildEntries(TPKCS11SessionInfo& session);
  void RefreshEntries(TPKCS11SessionInfo& session);
  void LoadCertificate(TPKCS11StgCtx& entry);
  void LinkKeys(TPKCS11StgCtx& entry);
  int AddKeyEntry(TPKCS11SessionInfo& session, const TPKCS11Object& object);
  // Write the certificate's key through the session's provider: its secret
  // blob as a key pair, or its public key alone. Answer the last key entry's
  // index, -1 when nothing was written.
  int WriteKeyPair(TPKCS11SessionInfo& session, const pki::TX509Certificate& certificate, bool exportable,
                   const TBytes& identifier, const std::string& label);
  int WritePublicKey(TPKCS11SessionInfo& session, const pki::TX509Certificate& certificate, bool exportable,
                     const TBytes& identifier, const std::string& label);
  int WriteKey(TPKCS11SessionInfo& session, const pki::TX509Certificate& certificate, bool secret, bool exportable,
               const TBytes& identifier, const std::string& label);
  TBytes UniqueIdentifier(TBytes identifier) const;
  void SetKeyEntryHandles(TPKCS11StgCtx& entry);
  crypto::TCustomCryptoProvider& TemplateProvider() const;
  int IndexOfSession(const TPKCS11SessionInfo& session) const;
  void StartWatcher();
  void StopWatcher();
  void Watch(TSlotEventMonitoringThread& thread);
  void ReportSlot(CK_SLOT_ID identifier);

  std::string FDLLName;
  TPKCS11Module* FModule = nullptr;
  std::vector<TPKCS11SessionInfo*> FSessions;  // owned by the module
  std::vector<std::unique_ptr<TPKCS11StgCtx>> FEntries;
  std::vector<std::unique_ptr<TPKCS11StgCtx>> FKeyEntries;
  std::array<std::uint8_t, 16> FIdentity{};
  std::unique_ptr<TPKCS11ConsumerCertStorage> FListener;
  mutable std::recursive_mutex FLock;
  TSlotEventMonitoringMode FMonitoringMode = TSlotEventMonitoringMode::semNoMonitoring;
  std::unique_ptr<TSlotEventMonitoringThread> FWatcher;
  std::thread::id FMainThread;
  // While open without a provider of the caller's: this storage's copy of
  // the process-wide instance, bound to the module.
  std::unique_ptr<crypto::TCustomCryptoProvider> FOwnTemplate;
  std::mutex FQueueLock;
  std::vector<CK_SLOT_ID> FQueuedSlots;
};

}  // namespace token::pkcs11
