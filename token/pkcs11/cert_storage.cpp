/*
 * Presents the certificates and keys on PKCS#11 tokens as one indexed storage. Open acquires a
 * shared module, binds a crypto provider to it and starts the slot watcher; OpenSession then loads
 * a session's objects and makes an entry for each certificate and usable key. Certificates are
 * parsed on first fetch and linked to their key objects by ID and subject. WriteCertificate and
 * Remove change token and entries together, and Close undoes everything in reverse. FLock guards
 * sessions and entries; methods that hold it call others that take it, so it must be recursive.
 */
#include "token/pkcs11/cert_storage.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>

#include "base/hex.h"
#include "crypto/sha1.h"
#include "platform/random.h"
#include "token/asn1/algorithm_codes.h"
#include "token/asn1/der_encoding.h"
#include "token/crypto/dl_key_blobs.h"
#include "token/crypto/public_key_crypto.h"
#include "token/crypto/symmetric_crypto.h"
#include "token/pkcs11/attributes.h"
#include "token/pkcs11/crypto_provider.h"
#include "token/pkcs11/token_properties.h"
#include "token/pkcs11/error.h"
#include "token/pkcs11/module_list.h"

namespace token::pkcs11 {

// The storage's ear on the slots it has sessions on.
class TPKCS11CertStorage::TPKCS11ConsumerCertStorage : public TPKCS11Consumer {
 public:
  explicit TPKCS11ConsumerCertStorage(TPKCS11CertStorage& storage) : FStorage(storage) {}

  void SlotGoingAway(TPKCS11SlotInfo& slot) override {
    try {
      FStorage.CloseAllSessions(&slot);
    } catch (...) {
    }
    // CloseSession has already removed the listener if the last session on the slot closed
    // properly. This call covers the case in which closing failed, so that the slot doesn't keep a
    // pointer to the listener.
    slot.RemoveListener(*this);
  }

  bool Notification(CK_SESSION_HANDLE handle, CK_NOTIFICATION event) override {
    // Handles that don't belong to this storage answer false, which means don't abort. For its own
    // session the answer is whatever the handler left in abort, and false without a handler.
    for (TPKCS11SessionInfo* session : FStorage.FSessions) {
      if (session->Handle() != handle) continue;
      bool abort = false;
      if (FStorage.OnNotification)
        FStorage.OnNotification(FStorage, *session,
                                event == CKN_SURRENDER ? TNotificationFlag::nfSurrender : TNotificationFlag::nfNone,
                                abort);
      return abort;
    }
    return false;
  }

  // A login or logout changes which objects the session sees.
  void LoginStateChanged(TPKCS11SessionInfo& session) override {
    if (FStorage.IndexOfSession(session) < 0) return;
    // The entries are rebuilt from nothing, because objects may have appeared or vanished.
    // Certificates handed out for this session are destroyed with their entries, so references to
    // them end here.
    session.ClearObjects();
    session.LoadObjects();
    FStorage.RebuildEntries(session);
    if (session.OnDemand()) FStorage.FetchCertificates();
  }

  void SessionReopened(TPKCS11SessionInfo& session) override {
    if (FStorage.IndexOfSession(session) < 0) return;
    // Unlike a login change, a reopened session keeps its entries and only their handles are
    // renewed. References to certificates already handed out therefore stay good.
    session.RefreshObjects();
    FStorage.RefreshEntries(session);
    if (session.OnDemand()) FStorage.FetchCertificates();
  }

  std::array<std::uint8_t, 16> IdentityBytes() const override { return FStorage.FIdentity; }

 private:
  TPKCS11CertStorage& FStorage;
};

namespace {

namespace alg = asn1::alg;

// How many open storages have set the module path of a provider of the
// caller's own, which they may share; answers the count after the change.
int ProviderUse(const crypto::TCustomCryptoProvider* provider, int change) {
  // The map is shared by the whole process because the storages that use one provider don't know
  // of each other. Two opens bring the count to 2; the first Close leaves 1 and the second reaches
  // 0, which tells that storage to unbind the provider.
  static std::mutex lock;
  static std::map<const crypto::TCustomCryptoProvider*, int> uses;
  std::lock_guard guard(lock);
  int& count = uses[provider];
  count = std::max(0, count + change);
  // Copied before the erase, which would leave the reference count dangling.
  const int now = count;
  if (now == 0) uses.erase(provider);
  return now;
}

// The algorithm of the certificate's key as the token key knows it.
std::int32_t KeyAlgorithm(const pki::TX509Certificate& certificate) {
  // RSA is read off the certificate itself. Any other algorithm is known only from the key inside
  // the key material; without one the answer is Unknown, which HasTokenForm refuses.
  if (certificate.IsRsaKey()) return alg::RSA;
  const std::shared_ptr<crypto::TPublicKeyMaterial>& material = certificate.KeyMaterial();
  return material && material->FKey ? material->FKey->GetAlgorithm() : alg::Unknown;
}

// The certificate's key on the session's provider, bound to a key object of
// the token; none when the provider cannot hold it. An RSA key also takes
// the certificate's public values; the others read theirs from the object.
std::shared_ptr<crypto::TPublicKeyMaterial> CertificateKeyMaterial(TPKCS11SessionInfo& session,
                                                                   const pki::TX509Certificate& certificate,
                                                                   CK_OBJECT_HANDLE keyHandle) {
  crypto::TCustomCryptoProvider* provider = session.CryptoProvider();
  if (!provider) return nullptr;
  const std::int32_t code = certificate.PublicKeyAlgorithm();
  // Only RSA, DSA and EC keys can be bound here. Any other code becomes Unknown, for which no
  // material is made, and the function answers null.
  const std::int32_t algorithm = certificate.IsRsaKey() ? alg::RSA
                                 : code == alg::CertDSA ? alg::DSA
                                 : code == alg::CertEC  ? alg::EC
                                                        : alg::Unknown;
  try {
    std::shared_ptr<crypto::TPublicKeyMaterial> material;
    if (algorithm == alg::RSA) {
      auto rsa = std::make_shared<crypto::TRSAKeyMaterial>(static_cast<crypto::TCustomCryptoProviderManager*>(nullptr),
                                                           provider);
      // Set before loading, because PublicKey() gives the bare RSAPublicKey without the algorithm
      // wrapping.
      rsa->SetRawKey(true);
      rsa->LoadPublic(certificate.PublicKey());
      material = std::move(rsa);
    } else if (algorithm == alg::DSA || algorithm == alg::EC || algorithm == alg::ECDSA) {
      material = crypto::TPublicKeyCryptoFactory(provider, nullptr).CreateKeyMaterial(algorithm);
    }
    if (!material || !material->FKey) return nullptr;
    // The two handles tie the material to the token object. They change when a session is
    // reopened, which is why RefreshEntries runs LinkKeys again for loaded certificates.
    material->SetPKCS11KeyHandle(static_cast<std::uint32_t>(keyHandle));
    material->SetPKCS11SessionHandle(static_cast<std::uint32_t>(session.Handle()));
    return material;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// RSA, DSA and EC keys are written as a pair or as a public key alone; a
// Diffie-Hellman key only as a pair, since a token has no object for a bare
// DH public value.
bool HasTokenForm(std::int32_t algorithm, bool secret) {
  switch (algorithm) {
    case alg::RSA:
    case alg::DSA:
    case alg::EC:
    case alg::ECDSA:
      return true;
    case alg::DH:
      return secret;
    default:
      return false;
  }
}

bool CanWriteKey(TPKCS11SessionInfo& session, const pki::TX509Certificate& certificate, bool secret) {
  crypto::TCustomCryptoProvider* provider = session.CryptoProvider();
  const std::int32_t algorithm = KeyAlgorithm(certificate);
  if (!provider || !HasTokenForm(algorithm, secret)) return false;
  // RSA keys went to the token before the provider was asked; they still do.
  return algorithm == alg::RSA || provider->IsAlgorithmSupported(algorithm, 0);
}

// A key blob in the form the token key imports; wiped when it goes.
struct TTokenKeyBlob {
  crypto::TBytes Bytes;
  TTokenKeyBlob() = default;
  explicit TTokenKeyBlob(crypto::TBytes bytes) : Bytes(std::move(bytes)) {}
  // Copying is barred so that the key bytes keep a single holder; the functions below pass blobs
  // on by move.
  TTokenKeyBlob(const TTokenKeyBlob&) = delete;
  TTokenKeyBlob& operator=(const TTokenKeyBlob&) = delete;
  TTokenKeyBlob(TTokenKeyBlob&& other) noexcept : Bytes(std::move(other.Bytes)) { other.Bytes.clear(); }
  ~TTokenKeyBlob() { std::fill(Bytes.begin(), Bytes.end(), 0); }
};

// RSA: the material's PKCS#1 private key, or the certificate's bare
// RSAPublicKey.
std::optional<TTokenKeyBlob> RsaKeyBlob(const pki::TX509Certificate& certificate, bool secret) {
  if (secret) return TTokenKeyBlob(crypto::ExportedKey(*certificate.KeyMaterial()->FKey, true));
  return TTokenKeyBlob(certificate.PublicKey());
}

// A DSA, DH or EC key: its domain goes into the import parameters, and the
// blob is the one the token key reads: DSA the SEQUENCE { 0, p, q, g, y, x }
// or y as a DER INTEGER; DH the private value alone; EC an
// ECPrivateKey with its public point, or the point alone.
// None when the key's values cannot be read.
std::optional<TTokenKeyBlob> DLKeyBlob(const pki::TX509Certificate& certificate, std::int32_t algorithm, bool secret,
                                       crypto::TPropertyList& params) {
  // WriteKey comes here only after CanWriteKey agreed. For an algorithm other than RSA that
  // implies key material with a key in it, so both dereferences hold.
  crypto::TCustomCryptoKey& key = *certificate.KeyMaterial()->FKey;
  const crypto::TBytes exported = crypto::ExportedKey(key, false);
  std::optional<crypto::TDLKeyValues> values = crypto::DecodeDLPublicKey(algorithm, exported);
  // A material that keeps its key elsewhere still came from the certificate.
  if (!values) values = crypto::DecodeDLPublicKey(algorithm, certificate.SubjectPublicKeyInfo());
  // A DSA key without its domain (y alone) has no token form.
  if (values && algorithm == alg::DSA && values->P.empty()) return std::nullopt;
  TTokenKeyBlob secretBlob;
  if (secret) {
    secretBlob.Bytes = crypto::ExportedKey(key, true);
    std::optional<crypto::TDLKeyValues> secretValues = crypto::DecodeDLPrivateKey(algorithm, secretBlob.Bytes);
    // The DSA sequence and the EC private key below both carry the public value. When the decoded
    // private key lacks it, it is taken from the public values read before.
    if (secretValues && secretValues->Y.empty() && values) secretValues->Y = values->Y;
    // Replaces the public values even when decoding the private key failed. The result is then
    // empty and the function answers none, rather than writing a public key where a pair was asked
    // for.
    values = std::move(secretValues);
  }
  if (!values) return std::nullopt;
  // Its destructor overwrites X on whichever return is taken below. The blobs therefore get copies
  // of X made before that point.
  struct TWipe {
    crypto::TDLKeyValues& Values;
    ~TWipe() { std::fill(Values.X.begin(), Values.X.end(), 0); }
  } wipe{*values};
  const crypto::TDLKeyValues& v = *values;
  if (algorithm == alg::DSA) {
    crypto::AddProp(params, tokenprop::DSAPProp, v.P);
    crypto::AddProp(params, tokenprop::DSAQProp, v.Q);
    crypto::AddProp(params, tokenprop::DSAGProp, v.G);
    if (!secret) return TTokenKeyBlob(asn1::EncodeASN1IntegerBytes(v.Y));
    // The pair with its public value, which a PKCS#8 key does not carry.
    const TTokenKeyBlob x(asn1::EncodeASN1IntegerBytes(v.X));
    return TTokenKeyBlob(asn1::EncodeASN1Sequence({asn1::EncodeASN1Unsigned(0), asn1::EncodeASN1IntegerBytes(v.P),
                                                   asn1::EncodeASN1IntegerBytes(v.Q), asn1::EncodeASN1IntegerBytes(v.G),
                                                   asn1::EncodeASN1IntegerBytes(v.Y), x.Bytes}));
  }
  if (algorithm == alg::DH) {
    crypto::AddProp(params, tokenprop::DHPProp, v.P);
    crypto::AddProp(params, tokenprop::DHGProp, v.G);
    // The public value isn't needed: HasTokenForm lets a DH key through only as a pair, so this
    // branch is reached with secret set.
    return TTokenKeyBlob(v.X);
  }
  crypto::AddProp(params, crypto::prop::ECCurveProp, v.Curve);
  // A public key goes as its point alone. For a pair, d is brought to half the point's length
  // without its first byte: a 65-byte point gives (65 - 1) / 2 = 32, so a d of 31 bytes gets a
  // leading zero. An empty or one-byte point gives 0, which asks for no padding.
  if (!secret) return TTokenKeyBlob(v.Y);
  // d as long as a coordinate of the uncompressed point 04 || x || y.
  const TTokenKeyBlob d(crypto::PaddedTo(v.X, v.Y.size() > 1 ? (v.Y.size() - 1) / 2 : 0));
  const TTokenKeyBlob value(asn1::EncodeASN1OctetString(d.Bytes));
  // Version 1, the private value as an OCTET STRING, then the point as a BIT STRING under context
  // tag [1] (0xA1). The curve isn't in the blob; it travels in params.
  return TTokenKeyBlob(asn1::EncodeASN1Sequence(
      {asn1::EncodeASN1Unsigned(1), value.Bytes, asn1::EncodeASN1Element(0xA1, asn1::EncodeASN1BitString(v.Y))}));
}
}  // namespace

TPKCS11CertStorage::TPKCS11CertStorage() : FListener(std::make_unique<TPKCS11ConsumerCertStorage>(*this)) {
  // This random identity goes into every StorageDescription and is what the listener reports, so
  // two storages on the same token can be told apart.
  platform::RandomBytes(FIdentity);
}

TPKCS11CertStorage::~TPKCS11CertStorage() {
  try {
    Close();
  } catch (...) {
  }
}

// Setting the current path again does nothing. A new path closes the storage, with its sessions
// and entries, and leaves it closed until the next Open.
void TPKCS11CertStorage::SetDLLName(const std::string& path) {
  if (path == FDLLName) return;
  Close();
  FDLLName = path;
}

void TPKCS11CertStorage::CheckOpen() const {
  if (!FModule) throw ECertStorageError("PKCS#11 storage is not opened", -1);
}

TPKCS11Module& TPKCS11CertStorage::Module() const {
  CheckOpen();
  return *FModule;
}

void TPKCS11CertStorage::Open() {
  // A second Open changes nothing, so options altered after the first take effect only once the
  // storage has been closed.
  if (FModule) return;
  if (FDLLName.empty()) throw ECertStorageError("No PKCS#11 provider DLL has been specified");
  TModuleOptions options;
  options.TrySingleThreaded = TrySingleThreadedMode;
  options.ReadMechanisms = (PKCS11Options & pcsoAutoRefreshSlotInfo) != 0;
  options.KeepSlotFlags = false;
  options.OnDemand = (PKCS11Options & pcsoOnDemandMode) != 0;
  options.NSSParams = &NSSParams;
  options.NoImplicitSlotUpdates = (PKCS11Options & pcsoNoImplicitSlotInfoUpdates) != 0;
  FModule = &ModuleList().AcquireModule(FDLLName, options);
  // The thread that opens the storage is the one on which ProcessSlotEvents delivers queued slot
  // events.
  FMainThread = std::this_thread::get_id();
  try {
    // The process-wide instance is shared, so this storage binds a copy of
    // it; a provider of the caller's own is bound itself.
    if (!CryptoProvider) FOwnTemplate = TPKCS11CryptoProvider::Instance().Clone();
    TemplateProvider().SetProviderProp(tokenprop::PKCS11DllPathProp, crypto::TBytes(FDLLName.begin(), FDLLName.end()));
    // Counted only after the path was set, so a failure there leaves the count as it was and the
    // handler below has nothing to take back.
    if (!FOwnTemplate) ProviderUse(CryptoProvider, +1);
  } catch (...) {
    // Undoes the acquisition, so a failed Open leaves the storage closed and ready for another
    // try. FModule is cleared before the release, so that no member still names the module given
    // up.
    FOwnTemplate.reset();
    TPKCS11Module* module = FModule;
    FModule = nullptr;
    ModuleList().ReleaseModule(*module);
    throw;
  }
  // Comes last because the watcher uses FModule as soon as it runs.
  StartWatcher();
}

crypto::TCustomCryptoProvider& TPKCS11CertStorage::TemplateProvider() const {
  // The storage's own copy comes first, then the caller's provider, then the shared instance. The
  // order matters: Open sets the module path on whatever this returns, and OpenSession clones it
  // for each session.
  if (FOwnTemplate) return *FOwnTemplate;
  return CryptoProvider ? *CryptoProvider : TPKCS11CryptoProvider::Instance();
}

void TPKCS11CertStorage::SetSlotEventMonitoringMode(TSlotEventMonitoringMode mode) {
  if (mode == FMonitoringMode) return;
  // The running watcher reads FMonitoringMode without a lock, so it is stopped and joined before
  // the mode changes.
  StopWatcher();
  FMonitoringMode = mode;
  if (FModule) StartWatcher();
}

void TPKCS11CertStorage::StartWatcher() {
  // Any earlier watcher is joined first, so at most one thread polls for this storage.
  StopWatcher();
  if (FMonitoringMode == TSlotEventMonitoringMode::semNoMonitoring || !FModule) return;
  FWatcher =
      std::make_unique<TSlotEventMonitoringThread>([this](TSlotEventMonitoringThread& thread) { Watch(thread); });
}

// Destroying the watcher joins its thread, so this must not run on that thread, for instance from
// an OnSlotEvent handler called there while SynchronizeGUI is off.
void TPKCS11CertStorage::StopWatcher() { FWatcher.reset(); }

// The thread may run the body before the constructor returns, and the body uses FLock, FWake and
// FTerminated. These members must be declared before FThread so that they exist by then.
TSlotEventMonitoringThread::TSlotEventMonitoringThread(std::function<void(TSlotEventMonitoringThread&)> body)
    : FThread([this, body = std::move(body)] { body(*this); }) {}

TSlotEventMonitoringThread::~TSlotEventMonitoringThread() {
  {
    // The flag is set under the lock that Pause waits with; otherwise the wake-up could fall
    // between Pause's test and its wait, and the join would last for the rest of the pause.
    std::lock_guard lock(FLock);
    FTerminated = true;
  }
  FWake.notify_all();
  FThread.join();
}

bool TSlotEventMonitoringThread::Terminated() {
  std::lock_guard lock(FLock);
  return FTerminated;
}

bool TSlotEventMonitoringThread::Pause(std::uint32_t milliseconds) {
  std::unique_lock lock(FLock);
  // True means the whole time passed; false means the thread is to end. If termination was asked
  // for already, it returns at once without waiting.
  return !FWake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return FTerminated; });
}

void TPKCS11CertStorage::Watch(TSlotEventMonitoringThread& thread) {
  // Nothing may leave the thread; a failing round simply ends early.
  for (;;) {
    if (thread.Terminated()) return;
    if (FMonitoringMode == TSlotEventMonitoringMode::semStandard) {
      // Asks without blocking, so that the thread comes back to look at its termination flag. An
      // event is followed at once by the next question, which drains several in a row; any other
      // answer, an error included, waits 500 ms.
      CK_SLOT_ID slot = 0;
      CK_RV rv =
          FModule->Call<FnWaitForSlotEvent>(fnWaitForSlotEvent, CKF_DONT_BLOCK, &slot, static_cast<void*>(nullptr));
      if (rv == CKR_OK)
        ReportSlot(slot);
      else if (!thread.Pause(500))
        return;
    } else {
      try {
        for (int i = 0; i < FModule->SlotCount(); ++i) {
          TPKCS11SlotInfo& slot = FModule->GetSlot(i);
          // This mode finds changes itself by comparing each slot's token presence before and
          // after a refresh, and reports only slots where it differs. A token swapped between two
          // rounds looks unchanged.
          bool before = slot.TokenPresent();
          slot.RefreshTokenPresence();
          if (slot.TokenPresent() != before) ReportSlot(slot.Identifier());
        }
      } catch (...) {
      }
      if (!thread.Pause(SlotEventMonitoringDelay)) return;
    }
  }
}

void TPKCS11CertStorage::ReportSlot(CK_SLOT_ID identifier) {
  // With SynchronizeGUI set, an event seen on another thread is only queued. A slot already
  // waiting isn't queued again, so several changes before the next ProcessSlotEvents become one
  // report.
  if (SynchronizeGUI && std::this_thread::get_id() != FMainThread) {
    std::lock_guard lock(FQueueLock);
    if (std::find(FQueuedSlots.begin(), FQueuedSlots.end(), identifier) == FQueuedSlots.end())
      FQueuedSlots.push_back(identifier);
    return;
  }
  try {
    // The identifier is looked up among the module's slots, and an unknown one is dropped.
    // Exceptions, the handler's own included, end here because this may be running on the watcher
    // thread.
    for (int i = 0; i < FModule->SlotCount(); ++i) {
      TPKCS11SlotInfo& slot = FModule->GetSlot(i);
      if (slot.Identifier() == identifier && OnSlotEvent) OnSlotEvent(*this, slot);
    }
  } catch (...) {
  }
}

int TPKCS11CertStorage::ProcessSlotEvents() {
  // Does nothing on any thread but the one that called Open; that thread has to call this
  // regularly for queued events to arrive.
  if (std::this_thread::get_id() != FMainThread || !FModule) return 0;
  std::vector<CK_SLOT_ID> slots;
  {
    std::lock_guard lock(FQueueLock);
    // Swapping empties the queue under its lock, and the handlers then run without it. Events
    // queued meanwhile wait for the next call, and the result counts slots, not single events.
    slots.swap(FQueuedSlots);
  }
  for (CK_SLOT_ID slot : slots) ReportSlot(slot);
  return static_cast<int>(slots.size());
}

void TPKCS11CertStorage::Close() {
  // Done before FLock is taken. A handler on the watcher thread may be waiting for that lock, and
  // joining the thread while holding it would never end. It also guarantees that nobody queues
  // slots after the clearing below.
  StopWatcher();
  {
    std::lock_guard lock(FQueueLock);
    FQueuedSlots.clear();
  }
  std::lock_guard lock(FLock);
  if (!FModule) return;
  try {
    if (!FSessions.empty()) CloseAllSessions(nullptr);
  } catch (...) {
  }
  // Sessions that could not be closed still go with the module.
  FEntries.clear();
  FKeyEntries.clear();
  // Other users may keep the module and its slots alive, so a listener left behind could be called
  // after this storage is gone.
  for (TPKCS11SessionInfo* session : FSessions) session->Slot().RemoveListener(*FListener);
  FSessions.clear();
  TPKCS11Module* module = FModule;
  // From here on the storage counts as closed, whatever the steps below throw; the local pointer
  // keeps the module for the release at the end.
  FModule = nullptr;
  // The template gives its reference back too, so that the module is
  // finalised and unloaded with the storage's last user.
  try {
    if (FOwnTemplate) {
      FOwnTemplate.reset();
    } else {
      // A provider of the caller's own keeps its module while another open
      // storage still uses it.
      crypto::TCustomCryptoProvider& provider = TemplateProvider();
      const crypto::TBytes path = provider.GetProviderProp(tokenprop::PKCS11DllPathProp, {});
      // The count goes down whether or not the path matches, since it stands first in the
      // condition. The path is emptied only by the provider's last user, and only if it still
      // names this storage's module.
      if (ProviderUse(CryptoProvider, -1) == 0 && std::string(path.begin(), path.end()) == FDLLName)
        provider.SetProviderProp(tokenprop::PKCS11DllPathProp, {});
    }
  } catch (...) {
  }
  ModuleList().ReleaseModule(*module);
}

TPKCS11SessionInfo& TPKCS11CertStorage::OpenSession(int slotIndex, bool readOnly) {
  std::lock_guard lock(FLock);
  CheckOpen();
  // The sessions are counted on the module, which is shared, so in on-demand mode a session opened
  // by another storage stands in the way too.
  if ((PKCS11Options & pcsoOnDemandMode) && FModule->SessionCount() > 0)
    throw ECertStorageError("Only one session allowed");
  TPKCS11SessionInfo& session = FModule->OpenSession(
      slotIndex, readOnly, (PKCS11Options & pcsoNoSessionLevelNotifications) == 0, FListener.get());
  session.SetTokenAccessMode(TokenAccessMode);
  try {
    // Each session has its own clone of the provider. If cloning fails, the session is closed
    // again; it isn't in FSessions yet, so nothing else has to be undone.
    session.SetCryptoProvider(TemplateProvider().Clone());
  } catch (...) {
    FModule->CloseSession(session);
    throw;
  }
  FSessions.push_back(&session);
  session.Slot().AddListener(*FListener);
  try {
    LoadSessionObjects(session);
  } catch (...) {
    // A token whose objects cannot be read still has its session.
  }
  return session;
}

void TPKCS11CertStorage::LoadSessionObjects(TPKCS11SessionInfo& session) {
  session.ClearObjects();
  TSessionUse use(session);
  session.LoadObjects();
  RebuildEntries(session);
  // Ordinary sessions leave certificates unparsed until GetCertificate asks for them; on-demand
  // sessions fetch them right away.
  if (session.OnDemand()) FetchCertificates();
}

// Goes over the entries of every session, but GetCertificate loads only those that have no
// certificate yet.
void TPKCS11CertStorage::FetchCertificates() {
  // A certificate that does not parse fails only its own fetch, later.
  for (int i = 0; i < GetCount(); ++i) {
    try {
      GetCertificate(i);
    } catch (const std::exception&) {
    }
  }
}

int TPKCS11CertStorage::IndexOfSession(const TPKCS11SessionInfo& session) const {
  auto found = std::find(FSessions.begin(), FSessions.end(), &session);
  return found == FSessions.end() ? -1 : static_cast<int>(found - FSessions.begin());
}

TPKCS11SessionInfo& TPKCS11CertStorage::Session(int index) const {
  if (index < 0 || index >= SessionCount()) throw ECertStorageError("Index out of bounds", LastSystemError());
  return *FSessions[static_cast<std::size_t>(index)];
}

void TPKCS11CertStorage::RebuildEntries(TPKCS11SessionInfo& session) {
  std::lock_guard lock(FLock);
  auto ofSession = [&](const auto& entry) { return entry->Session == &session; };
  // Only this session's entries go, and the new ones are appended behind those of other sessions.
  // With sessions A, B and entries A1, A2, B1, rebuilding A gives B1, A1, A2, so indexes held by
  // callers no longer fit.
  FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(), ofSession), FEntries.end());
  for (int i = 0; i < session.ObjectCount(); ++i) {
    TPKCS11Object& object = session.Object(i);
    if (object.Kind() != TObjectKind::X509Certificate) continue;
    auto entry = std::make_unique<TPKCS11StgCtx>();
    entry->Slot = &session.Slot();
    entry->Session = &session;
    entry->Handle = object.Handle();
    FEntries.push_back(std::move(entry));
  }
  FKeyEntries.erase(std::remove_if(FKeyEntries.begin(), FKeyEntries.end(), ofSession), FKeyEntries.end());
  for (int i = 0; i < session.ObjectCount(); ++i) {
    TPKCS11Object& object = session.Object(i);
    if (IsKeyKind(object.Kind())) AddKeyEntry(session, object);
  }
}

// Answers the index of the new entry, or -1 when the session's provider can't represent the key.
// Errors derived from std::exception also give -1, so one odd object doesn't stop RebuildEntries
// from listing the others.
int TPKCS11CertStorage::AddKeyEntry(TPKCS11SessionInfo& session, const TPKCS11Object& object) {
  crypto::TCustomCryptoProvider* provider = session.CryptoProvider();
  if (!provider) return -1;
  auto entry = std::make_unique<TPKCS11StgCtx>();
  entry->Slot = &session.Slot();
  entry->Session = &session;
  entry->Handle = object.Handle();
  entry->IsKeyEntry = true;
  try {
    if (object.Kind() == TObjectKind::SecretKey) {
      // Secret keys are held as generic secrets whatever cipher they belong to; the object's own
      // algorithm isn't consulted.
      crypto::TCustomCryptoKey* key = provider->CreateKey(asn1::alg::GenericSecret, 0, nullptr);
      entry->KeyMaterial = std::make_unique<crypto::TSymmetricKeyMaterial>(key, provider);
    } else if (object.Kind() == TObjectKind::PublicKey || object.Kind() == TObjectKind::PrivateKey) {
      const int algorithm = object.Algorithm();
      if (algorithm == asn1::alg::Unknown) return -1;
      entry->KeyMaterial = crypto::TPublicKeyCryptoFactory(provider).CreateKeyMaterial(algorithm);
    }
    if (!entry->KeyMaterial || !entry->KeyMaterial->FKey) return -1;
    // The handles are set before the entry joins the list, so an entry that fails here is never
    // visible.
    SetKeyEntryHandles(*entry);
  } catch (const std::exception&) {
    return -1;
  }
  FKeyEntries.push_back(std::move(entry));
  return KeyEntryCount() - 1;
}

void TPKCS11CertStorage::SetKeyEntryHandles(TPKCS11StgCtx& entry) {
  crypto::TCustomCryptoKey& key = *entry.KeyMaterial->FKey;
  const crypto::TBytes handle = crypto::IntegerValue(static_cast<std::int32_t>(entry.Handle));
  // The object is looked up for its kind, which decides the properties: a secret key gets session
  // and key handle, a public key gets its handle under two properties, and a private key gets the
  // key handle alone.
  TPKCS11Object* object = entry.Session->FindObjectByHandle(entry.Handle);
  if (object && object->Kind() == TObjectKind::SecretKey) {
    key.SetKeyProp(crypto::prop::PKCS11SessionHandleProp,
                   crypto::IntegerValue(static_cast<std::int32_t>(entry.Session->Handle())));
    key.SetKeyProp(crypto::prop::PKCS11KeyHandleProp, handle);
    return;
  }
  key.SetKeyProp(crypto::prop::PKCS11KeyHandleProp, handle);
  if (object && object->Kind() == TObjectKind::PublicKey)
    key.SetKeyProp(crypto::prop::PKCS11PublicKeyHandleProp, handle);
}

// The lock ends with the call. The reference lasts only until the entry is dropped by a rebuild, a
// removal or the closing of its session.
const TPKCS11StgCtx& TPKCS11CertStorage::KeyEntry(int index) const {
  std::lock_guard lock(FLock);
  CheckOpen();
  if (index < 0 || index >= KeyEntryCount()) throw ECertStorageError("Index out of bounds");
  return *FKeyEntries[static_cast<std::size_t>(index)];
}

// A reopened session gives its objects new handles, so old ones can't be looked up. Certificates
// are paired by position instead: entries with handles 5 and 6 become 9 and 12 if those are the
// first two certificate objects now. This relies on RebuildEntries having made the entries in
// object order.
void TPKCS11CertStorage::RefreshEntries(TPKCS11SessionInfo& session) {
  std::lock_guard lock(FLock);
  std::size_t certificate = 0, key = 0;
  std::vector<TPKCS11StgCtx*> certificates, keys;
  for (auto& entry : FEntries)
    if (entry->Session == &session) certificates.push_back(entry.get());
  for (auto& entry : FKeyEntries)
    if (entry->Session == &session) keys.push_back(entry.get());
  for (int i = 0; i < session.ObjectCount(); ++i) {
    TPKCS11Object& object = session.Object(i);
    if (object.Kind() == TObjectKind::X509Certificate && certificate < certificates.size()) {
      TPKCS11StgCtx& entry = *certificates[certificate++];
      entry.Handle = object.Handle();
      // A certificate not fetched yet needs nothing here, since LoadCertificate links its keys at
      // the first fetch.
      if (entry.Certificate) LinkKeys(entry);
    } else if (IsKeyKind(object.Kind()) && key < keys.size()) {
      TPKCS11StgCtx& entry = *keys[key++];
      entry.Handle = object.Handle();
      try {
        if (entry.KeyMaterial && entry.KeyMaterial->FKey) SetKeyEntryHandles(entry);
      } catch (const std::exception&) {
      }
    }
  }
}

int TPKCS11CertStorage::GetCount() const {
  std::lock_guard lock(FLock);
  CheckOpen();
  return static_cast<int>(FEntries.size());
}

const TPKCS11StgCtx& TPKCS11CertStorage::Entry(int index) const {
  std::lock_guard lock(FLock);
  CheckOpen();
  if (index < 0 || index >= static_cast<int>(FEntries.size())) throw ECertStorageError("Index out of bounds");
  return *FEntries[static_cast<std::size_t>(index)];
}

pki::TX509Certificate& TPKCS11CertStorage::GetCertificate(int index) {
  std::lock_guard lock(FLock);
  CheckOpen();
  if (index < 0 || index >= static_cast<int>(FEntries.size())) throw ECertStorageError("Index out of bounds");
  TPKCS11StgCtx& entry = *FEntries[static_cast<std::size_t>(index)];
  // Parsing waits until a certificate is wanted. If it fails before a certificate is stored, the
  // entry stays empty and the next call tries again.
  if (!entry.Certificate) LoadCertificate(entry);
  return *entry.Certificate;
}

void TPKCS11CertStorage::LoadCertificate(TPKCS11StgCtx& entry) {
  std::lock_guard lock(FLock);
  TPKCS11SessionInfo& session = *entry.Session;
  TSessionUse use(session);
  TPKCS11Object* object = session.FindObjectByHandle(entry.Handle);
  if (!object || object->Kind() != TObjectKind::X509Certificate)
    throw ECertStorageError("Unsupported certificate type");
  auto loaded = std::make_unique<pki::TX509Certificate>();
  TBytes value = object->Value();
  // An object without a value isn't an error; its entry gets an empty certificate.
  if (!value.empty()) loaded->LoadFromBuffer(value);
  // A certificate handed out before is loaded again in place, so that the
  // caller's reference stays good; a failed load leaves it as it was.
  if (entry.Certificate)
    *entry.Certificate = std::move(*loaded);
  else
    entry.Certificate = std::move(loaded);
  pki::TX509Certificate& certificate = *entry.Certificate;
  certificate.KeyLocation = 2;
  ::crypto::TSha1::TDigest digest = ::crypto::Sha1(certificate.Der());
  // Must be set before the description below, which contains it. The description has six fields,
  // each ended by CRLF: a fixed word, token serial number, fingerprint, slot identifier, and the
  // identities of module and storage.
  entry.Fingerprint = base::BytesToHex(digest);
  certificate.StorageDescription = "PKCS#11\r\n" + session.Slot().TokenSerialNumber() + "\r\n" + entry.Fingerprint +
                                   "\r\n" + std::to_string(session.Slot().Identifier()) + "\r\n" +
                                   base::BytesToHex(session.Module().IdentityBytes()) + "\r\n" +
                                   base::BytesToHex(FIdentity) + "\r\n";
  LinkKeys(entry);
}

void TPKCS11CertStorage::LinkKeys(TPKCS11StgCtx& entry) {
  TPKCS11SessionInfo& session = *entry.Session;
  pki::TX509Certificate* certificate = entry.Certificate.get();
  // Old links are cleared first, so that a search that finds nothing, or fails, leaves no handle
  // of an earlier session behind. Remove calls this without a certificate, just to learn the key
  // handles.
  entry.PrivateKeyHandle = entry.PublicKeyHandle = 0;
  if (certificate) {
    certificate->SetKeyLink(std::nullopt);
    certificate->SetKeyMaterial(nullptr);
  }
  TBytes id = TPKCS11Utils::GetAttribute(session.Module(), session.Handle(), entry.Handle, CKA_ID);
  TBytes subject = TPKCS11Utils::GetAttribute(session.Module(), session.Handle(), entry.Handle, CKA_SUBJECT);
  // With neither ID nor subject there is nothing to match a key by, so the entry stays without
  // keys.
  if (id.empty() && subject.empty()) return;
  // Without the weakened option both flags passed to the key search are set; with it both are off,
  // for the private and the public key alike.
  bool strict = (PKCS11Options & pcsoWeakenedKeySearchCriteria) == 0;
  TPKCS11Object* privateKey = session.FindKeyObject(TObjectKind::PrivateKey, subject, strict, strict, id);
  if (privateKey) {
    entry.PrivateKeyHandle = privateKey->Handle();
    try {
      TBytes keyType =
          TPKCS11Utils::GetAttribute(session.Module(), session.Handle(), privateKey->Handle(), CKA_KEY_TYPE);
      if (keyType.size() == sizeof(CK_ULONG)) entry.KeyType = keyType[0];
    } catch (const EPKCS11Error& error) {
      // A token may refuse to reveal the type of a sensitive or unextractable key. The key stays
      // linked then and only KeyType is left alone; other errors go to the caller.
      if (error.Code() != static_cast<std::int64_t>(CKR_KEY_UNEXTRACTABLE) &&
          error.Code() != static_cast<std::int64_t>(CKR_ATTRIBUTE_SENSITIVE))
        throw;
    }
  }
  TPKCS11Object* publicKey = session.FindKeyObject(TObjectKind::PublicKey, subject, strict, strict, id);
  if (publicKey) entry.PublicKeyHandle = publicKey->Handle();
  // The key objects are the entry's whatever their algorithm (removing the
  // entry removes them); the certificate is given a key only when the
  // session's provider can hold one of its algorithm.
  if (!certificate) return;
  if (privateKey) {
    // The private key counts only when the provider holds it.
    std::shared_ptr<crypto::TPublicKeyMaterial> material =
        CertificateKeyMaterial(session, *certificate, privateKey->Handle());
    // Taken before the material is moved away below. The link is set even when this is false, so
    // the certificate still names its key object.
    const bool usable = material && material->GetIsSecret();
    certificate->SetKeyLink(pki::TTokenKeyLink{static_cast<std::uint32_t>(session.Handle()),
                                               static_cast<std::uint32_t>(privateKey->Handle()), usable});
    certificate->SetKeyMaterial(std::move(material));
  } else if (publicKey) {
    // Used only when no private key was found; the false marks a link that gives no usable private
    // key.
    certificate->SetKeyLink(pki::TTokenKeyLink{static_cast<std::uint32_t>(session.Handle()),
                                               static_cast<std::uint32_t>(publicKey->Handle()), false});
    certificate->SetKeyMaterial(CertificateKeyMaterial(session, *certificate, publicKey->Handle()));
  }
}

// ---- writing to the token ------------------------------------------------------------------

void TPKCS11CertStorage::Add(const pki::TX509Certificate& certificate, bool copyPrivateKey) {
  std::lock_guard lock(FLock);
  if (!FModule || FSessions.empty()) throw ECertStorageError("PKCS#11 storage is not opened", -1);
  // Writes to the first session with no label and no identifier, so WriteCertificate derives both,
  // and with exportable off.
  WriteCertificate(0, certificate, "", {}, false, copyPrivateKey);
}

TBytes TPKCS11CertStorage::UniqueIdentifier(TBytes identifier) const {
  auto taken = [&](const TBytes& candidate) {
    for (const TPKCS11SessionInfo* session : FSessions)
      for (int i = 0; i < session->ObjectCount(); ++i) {
        const TPKCS11Object& object = session->Object(i);
        if ((object.Kind() == TObjectKind::X509Certificate || IsKeyKind(object.Kind())) && object.Id() == candidate)
          return true;
      }
    return false;
  };
  // Repeats until no certificate or key in any session of this storage has the identifier. Each
  // try turns 20 random bytes into 40 hex characters; an identifier that is free already is
  // returned unchanged.
  while (taken(identifier)) {
    std::array<std::uint8_t, 20> random{};
    platform::RandomBytes(random);
    const std::string text = base::BytesToHex(random);
    identifier.assign(text.begin(), text.end());
  }
  return identifier;
}

int TPKCS11CertStorage::WriteKeyPair(TPKCS11SessionInfo& session, const pki::TX509Certificate& certificate,
                                     bool exportable, const TBytes& identifier, const std::string& label) {
  return WriteKey(session, certificate, true, exportable, identifier, label);
}

int TPKCS11CertStorage::WritePublicKey(TPKCS11SessionInfo& session, const pki::TX509Certificate& certificate,
                                       bool exportable, const TBytes& identifier, const std::string& label) {
  return WriteKey(session, certificate, false, exportable, identifier, label);
}

// Imports the key through the session's provider, which creates the token objects, then makes key
// entries for them. Answers the index of the last entry made, or -1 if there is none. A pair that
// can't be turned into a blob raises, while a public key is just left out.
int TPKCS11CertStorage::WriteKey(TPKCS11SessionInfo& session, const pki::TX509Certificate& certificate, bool secret,
                                 bool exportable, const TBytes& identifier, const std::string& label) {
  // A public key the token cannot hold is left out; the certificate goes
  // all the same.
  if (!CanWriteKey(session, certificate, secret)) return -1;
  crypto::TCustomCryptoProvider* provider = session.CryptoProvider();
  const std::int32_t algorithm = KeyAlgorithm(certificate);
  crypto::TPropertyList params;
  crypto::AddProp(params, tokenprop::PKCS11PersistentProp, crypto::BooleanValue(true));
  if (!label.empty()) crypto::AddProp(params, tokenprop::PKCS11LabelProp, crypto::TBytes(label.begin(), label.end()));
  if (!identifier.empty()) crypto::AddProp(params, tokenprop::PKCS11IDProp, identifier);
  if (secret) {
    // A key that isn't to be exportable is marked sensitive; the two are exact opposites.
    crypto::AddProp(params, tokenprop::PKCS11SensitiveProp, crypto::BooleanValue(!exportable));
    crypto::AddProp(params, tokenprop::PKCS11PrivateProp, crypto::BooleanValue(true));
    crypto::AddProp(params, tokenprop::PKCS11CreatePublicProp,
                    crypto::BooleanValue((PKCS11Options & pcsoCreatePublicKeyObjects) != 0));
  }
  // Has to come before the import: for DSA, DH and EC, DLKeyBlob also adds the domain or curve to
  // params.
  std::optional<TTokenKeyBlob> blob =
      algorithm == asn1::alg::RSA ? RsaKeyBlob(certificate, secret) : DLKeyBlob(certificate, algorithm, secret, params);
  if (!blob) {
    if (secret) throw ECertStorageError("Unsupported key algorithm");
    return -1;
  }
  crypto::TCustomCryptoKey* key = provider->CreateKey(algorithm, 0, nullptr);
  int last = -1;
  try {
    // The blob of a lone RSA public key is the bare RSAPublicKey, so the key is switched to that
    // form before it reads it.
    if (algorithm == asn1::alg::RSA && !secret)
      key->SetKeyProp(crypto::prop::RSARawKeyProp, crypto::BooleanValue(true));
    if (secret)
      key->ImportSecret(blob->Bytes, &params);
    else
      key->ImportPublic(blob->Bytes, &params);
    for (const crypto::TConstBytes* id :
         {&crypto::prop::PKCS11KeyHandleProp, &crypto::prop::PKCS11PublicKeyHandleProp}) {
      // After the import the key names its token objects by these properties. One that isn't set
      // reads as 0 and is skipped, as is a handle the session doesn't list. If both give an entry,
      // last ends as the one for the public handle.
      const CK_OBJECT_HANDLE handle =
          static_cast<CK_OBJECT_HANDLE>(static_cast<std::uint32_t>(crypto::ReadInteger(key->GetKeyProp(*id, {}), 0)));
      if (const TPKCS11Object* object = handle ? session.FindObjectByHandle(handle) : nullptr) {
        const int index = AddKeyEntry(session, *object);
        if (index >= 0) last = index;
      }
    }
  } catch (...) {
    provider->ReleaseKey(key);
    throw;
  }
  // Released only now because the handles were read from this key; the catch above releases it on
  // the failing path.
  provider->ReleaseKey(key);
  return last;
}

int TPKCS11CertStorage::WriteCertificate(int sessionIndex, const pki::TX509Certificate& certificate,
                                         const std::string& label, const TBytes& identifier, bool exportable,
                                         bool withKey) {
  std::lock_guard lock(FLock);
  CheckOpen();
  if (sessionIndex < 0 || sessionIndex >= SessionCount())
    throw ECertStorageError("Index out of bounds", LastSystemError());
  TPKCS11SessionInfo& session = *FSessions[static_cast<std::size_t>(sessionIndex)];
  // The private key goes along only if it is asked for, present and exportable. Otherwise the
  // certificate is written without it, and at most a public key object is added.
  const bool secret = withKey && certificate.PrivateKeyExists() && certificate.KeyMaterial() &&
                      certificate.KeyMaterial()->GetExportable();
  // A private key that has no token form, or whose algorithm the token
  // lacks, is refused before anything is written, not dropped.
  if (secret && !CanWriteKey(session, certificate, true)) throw ECertStorageError("Unsupported key algorithm");
  TSessionUse use(session);
  // An explicit order wins; with csioAuto the quirks of the session's token decide.
  const bool keyFirst = ImportOrder == TPKCS11CertImportOrder::csioKeyFirst ||
                        (ImportOrder == TPKCS11CertImportOrder::csioAuto && session.Quirks().KeyFirstImport);
  // Without a label the certificate is named after issuer and subject, for example "Root |
  // Server". The key objects get the caller's label, so an empty one adds no label to them.
  const std::string name =
      label.empty() ? certificate.IssuerFields().CommonName + " | " + certificate.SubjectFields().CommonName : label;
  TBytes id = identifier;
  // A derived ID is hex text of the encoded extensions, or of the SHA-1 hash when there are none:
  // 20 bytes give 40 characters. Only derived IDs are made unique; one given by the caller is used
  // as it is.
  if (id.empty()) {
    const TBytes extension = certificate.EncodeExtensions();
    const std::string text = base::BytesToHex(extension.empty() ? certificate.GetHashSHA1() : extension);
    id.assign(text.begin(), text.end());
    if (PKCS11Options & pcsoUniqueIDs) id = UniqueIdentifier(id);
  }
  TPKCS11AttributeList attributes;
  attributes.Add(CKA_LABEL, TBytes(name.begin(), name.end()));
  attributes.Add(CKA_SUBJECT, certificate.WriteSubjectName());
  attributes.Add(CKA_ISSUER, certificate.WriteIssuerName());
  attributes.Add(CKA_SERIAL_NUMBER, certificate.EncodeSerialNumber());
  // The key objects get the same ID, and LinkKeys searches by ID and subject, so this is what
  // joins the certificate to its key later.
  attributes.Add(CKA_ID, id);
  attributes.Add(CKA_VALUE, certificate.Der());
  auto writeKey = [&] {
    if (secret)
      WriteKeyPair(session, certificate, exportable, id, label);
    else if (PKCS11Options & pcsoCreatePublicKeyObjects)
      WritePublicKey(session, certificate, exportable, id, label);
  };
  if (keyFirst) writeKey();
  const int created = session.CreateObject(TObjectKind::X509Certificate, true, true, false, &attributes);
  // The handle is taken at once, since it names the object even if the key import below changes
  // the session's object list.
  const CK_OBJECT_HANDLE handle = session.Object(created).Handle();
  if (!keyFirst) writeKey();
  auto entry = std::make_unique<TPKCS11StgCtx>();
  entry->Slot = &session.Slot();
  entry->Session = &session;
  entry->Handle = handle;
  FEntries.push_back(std::move(entry));
  // Reads the certificate back from the token and looks for its keys, so it has to follow both
  // writes in either order; earlier, a key written second would not be linked.
  LoadCertificate(*FEntries.back());
  return GetCount() - 1;
}

void TPKCS11CertStorage::Remove(int index) {
  std::lock_guard lock(FLock);
  CheckOpen();
  if (index < 0 || index >= static_cast<int>(FEntries.size()))
    throw ECertStorageError("Index out of bounds", LastSystemError());
  TPKCS11StgCtx& entry = *FEntries[static_cast<std::size_t>(index)];
  TPKCS11SessionInfo& session = *entry.Session;
  {
    TSessionUse use(session);
    // The key links are found when the certificate is first fetched; a
    // certificate that does not parse is removed all the same.
    if (!entry.Certificate) LinkKeys(entry);
    // The keys go first and the certificate last, and handles of 0 are skipped. If a call fails,
    // the exception leaves before the entry is erased, so the certificate stays listed and Remove
    // can be called again.
    for (CK_OBJECT_HANDLE handle : {entry.PrivateKeyHandle, entry.PublicKeyHandle, entry.Handle}) {
      if (!handle) continue;
      // Key entries of a destroyed object go with it.
      std::erase_if(FKeyEntries, [&](const auto& key) { return key->Session == &session && key->Handle == handle; });
      // An object the session lists is destroyed through the session. One it doesn't list is
      // destroyed by a direct module call, whose error is raised.
      if (session.FindObjectByHandle(handle))
        session.DestroyObjectByHandle(handle);
      else
        RaisePKCS11Error(fnDestroyObject,
                         session.Module().Call<FnDestroyObject>(fnDestroyObject, session.Handle(), handle));
    }
  }
  FEntries.erase(FEntries.begin() + index);
  try {
    // Another certificate may have shared a key that was just destroyed. Loading it again repeats
    // the key search and drops the stale handle.
    for (auto& other : FEntries) LoadCertificate(*other);
  } catch (const std::exception&) {
  }
}

void TPKCS11CertStorage::CloseSession(int sessionIndex) {
  std::lock_guard lock(FLock);
  CheckOpen();
  // The reference is taken before the pointer leaves FSessions. An index out of range raises here,
  // before anything is changed.
  TPKCS11SessionInfo& session = Session(sessionIndex);
  // The listener serves every session of this storage on the slot.
  if (std::count_if(FSessions.begin(), FSessions.end(),
                    [&](const TPKCS11SessionInfo* other) { return &other->Slot() == &session.Slot(); }) == 1)
    session.Slot().RemoveListener(*FListener);
  auto ofSession = [&](const auto& entry) { return entry->Session == &session; };
  // Entries hold plain pointers to the session, so both lists are cleared of them before the
  // module closes it at the end.
  FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(), ofSession), FEntries.end());
  FKeyEntries.erase(std::remove_if(FKeyEntries.begin(), FKeyEntries.end(), ofSession), FKeyEntries.end());
  FSessions.erase(FSessions.begin() + sessionIndex);
  FModule->CloseSession(session);
}

void TPKCS11CertStorage::CloseAllSessions(const TPKCS11SlotInfo* slot) {
  std::lock_guard lock(FLock);
  // Runs backwards because CloseSession erases from FSessions: closing 2 leaves 0 and 1 in place,
  // while a forward loop would skip the session that moves up. A null slot matches every session.
  for (int i = SessionCount() - 1; i >= 0; --i) {
    TPKCS11SessionInfo& session = *FSessions[static_cast<std::size_t>(i)];
    if (slot && &session.Slot() != slot) continue;
    try {
      // A failed logout, for example on a token already pulled out, must not keep the session from
      // being closed.
      session.Logout();
    } catch (...) {
    }
    try {
      CloseSession(i);
    } catch (...) {
    }
  }
}

}  // namespace token::pkcs11
