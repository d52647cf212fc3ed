#include "token/pkcs11/module.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "platform/random.h"
#include "token/pkcs11/nss_params.h"
#include "token/pkcs11/session.h"
#include "token/pkcs11/slot.h"

namespace token::pkcs11 {
namespace {

// The locks a module may ask for, as recursive mutexes (what a critical
// section is).
CK_RV CreateMutexCallback(void** mutex) {
  if (!mutex) return CKR_ARGUMENTS_BAD;
  *mutex = std::make_unique<std::recursive_mutex>().release();
  return CKR_OK;
}
CK_RV DestroyMutexCallback(void* mutex) {
  std::unique_ptr<std::recursive_mutex> owned(static_cast<std::recursive_mutex*>(mutex));
  return CKR_OK;
}
CK_RV LockMutexCallback(void* mutex) {
  static_cast<std::recursive_mutex*>(mutex)->lock();
  return CKR_OK;
}
CK_RV UnlockMutexCallback(void* mutex) {
  static_cast<std::recursive_mutex*>(mutex)->unlock();
  return CKR_OK;
}

bool RefusesLocking(CK_RV rv) { return rv == CKR_CANT_LOCK || rv == CKR_ARGUMENTS_BAD; }

}  // namespace

TPKCS11Module::TPKCS11Module(platform::TModule library, const TModuleOptions& options)
    : FLibrary(std::move(library)),
      FReadMechanisms(options.ReadMechanisms),
      FNoImplicitSlotUpdates(options.NoImplicitSlotUpdates),
      FOnDemand(options.OnDemand) {
  platform::RandomBytes(FIdentity);
  LoadFunctionList();

  if (options.NSSParams && options.NSSParams->UseNSSForm) {
    FLibraryParameters = options.NSSParams->ParameterText();
    FArgumentsInUse = &FNSSArguments;
  } else {
    FArgumentsInUse = &FStandardArguments;
  }
  FillArguments(true, CKF_OS_LOCKING_OK);

  CK_RV rv = CheckInfo(InitializeWithFallbacks(options.TrySingleThreaded));
  if (rv != CKR_OK) {
    Finalize();
    throw EPKCS11ModuleError("PKCS#11 provider DLL function returned fatal error", static_cast<std::int64_t>(rv));
  }
  try {
    CreateSlots(ReadSlotIdentifiers());
  } catch (...) {
    // A module whose slots cannot be read is given back whole.
    FSlots.clear();
    Finalize();
    throw;
  }
}

TPKCS11Module::~TPKCS11Module() {
  // Sessions refer to slots, and both to the library's code.
  FSessions.clear();
  FSlots.clear();
}

void TPKCS11Module::LoadFunctionList() {
  auto getList = FLibrary.Symbol<CK_RV(CK_FUNCTION_LIST**)>("C_GetFunctionList");
  if (!getList) throw EPKCS11ModuleError("PKCS#11 provider DLL doesn't export all required functions", 0);
  CK_FUNCTION_LIST* list = nullptr;
  if (getList(&list) == CKR_OK && list) {
    // On Windows the pointers follow the 2-byte version unaligned, so they are
    // copied as bytes.
    std::memcpy(FFunctions.data(), reinterpret_cast<const unsigned char*>(list) + offsetof(CK_FUNCTION_LIST, functions),
                sizeof(FnUntyped) * kFunctionCount);
    return;
  }
  for (int i = 0; i < kFunctionCount; ++i) {
    void* address = FLibrary.Address(PKCS11FunctionName(i).c_str());
    if (!address) {
      std::int64_t error = LastSystemError();
      FFunctions.fill(nullptr);
      throw EPKCS11ModuleError("PKCS#11 provider DLL doesn't export all required functions", error);
    }
    FFunctions[static_cast<std::size_t>(i)] = reinterpret_cast<FnUntyped>(address);
  }
}

void TPKCS11Module::FillArguments(bool withCallbacks, CK_FLAGS flags) {
  auto fill = [&](auto& arguments) {
    arguments.CreateMutex = withCallbacks ? &CreateMutexCallback : nullptr;
    arguments.DestroyMutex = withCallbacks ? &DestroyMutexCallback : nullptr;
    arguments.LockMutex = withCallbacks ? &LockMutexCallback : nullptr;
    arguments.UnlockMutex = withCallbacks ? &UnlockMutexCallback : nullptr;
    arguments.flags = flags;
  };
  fill(FStandardArguments);
  FStandardArguments.pReserved = nullptr;
  fill(FNSSArguments);
  FNSSArguments.LibraryParameters = FLibraryParameters.empty() ? nullptr : FLibraryParameters.data();
  FNSSArguments.pReserved = nullptr;
}

CK_RV TPKCS11Module::InitializeWithFallbacks(bool trySingleThreaded) {
  CK_RV rv = Call<FnInitialize>(fnInitialize, FArgumentsInUse);
  if (!RefusesLocking(rv) || !FArgumentsInUse) return rv;
  // The module may refuse our locks but use the system's.
  FillArguments(false, CKF_OS_LOCKING_OK);
  rv = Call<FnInitialize>(fnInitialize, FArgumentsInUse);
  if (!RefusesLocking(rv) || !trySingleThreaded) return rv;
  FillArguments(false, 0);
  rv = Call<FnInitialize>(fnInitialize, FArgumentsInUse);
  if (!RefusesLocking(rv)) return rv;
  FArgumentsInUse = nullptr;
  return Call<FnInitialize>(fnInitialize, static_cast<void*>(nullptr));
}

CK_RV TPKCS11Module::CheckInfo(CK_RV rv) {
  if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) return rv;
  FInitialised = true;
  CK_INFO info{};
  rv = HasFunction(fnGetInfo) ? Call<FnGetInfo>(fnGetInfo, &info) : static_cast<CK_RV>(-1);
  if (rv == CKR_OK && info.cryptokiVersion.major < 2) rv = CKR_FUNCTION_NOT_SUPPORTED;
  if (rv == CKR_OK) FLibraryDescription = TrimPKCS11String(info.libraryDescription, sizeof info.libraryDescription);
  return rv;
}

std::vector<CK_SLOT_ID> TPKCS11Module::ReadSlotIdentifiers() const {
  CK_ULONG count = 0;
  RaisePKCS11Error(fnGetSlotList,
                   Call<FnGetSlotList>(fnGetSlotList, CK_BBOOL{0}, static_cast<CK_SLOT_ID*>(nullptr), &count));
  std::vector<CK_SLOT_ID> identifiers(count);
  if (count > 0) {
    RaisePKCS11Error(fnGetSlotList, Call<FnGetSlotList>(fnGetSlotList, CK_BBOOL{0}, identifiers.data(), &count));
    identifiers.resize(std::min<std::size_t>(count, identifiers.size()));
  }
  return identifiers;
}

void TPKCS11Module::CreateSlots(const std::vector<CK_SLOT_ID>& identifiers) {
  for (CK_SLOT_ID identifier : identifiers) {
    FSlots.push_back(std::make_unique<TPKCS11SlotInfo>(*this, identifier));
    FSlots.back()->SetReadMechanisms(FReadMechanisms);
    if (!FNoImplicitSlotUpdates) FSlots.back()->Refresh();
  }
}

void TPKCS11Module::Reinitialize() {
  FillArguments(true, CKF_OS_LOCKING_OK);
  if (!FArgumentsInUse) FArgumentsInUse = &FStandardArguments;
  CK_RV rv = CheckInfo(InitializeWithFallbacks(true));
  if (rv != CKR_OK) {
    Finalize();
    throw EPKCS11ModuleError("PKCS#11 provider DLL function returned fatal error", static_cast<std::int64_t>(rv));
  }
  std::vector<CK_SLOT_ID> identifiers = ReadSlotIdentifiers();
  if (FSlots.empty()) {
    CreateSlots(identifiers);
  } else {
    if (identifiers.size() != FSlots.size()) throw EPKCS11Error("Number of available slots changed");
    for (std::size_t i = 0; i < identifiers.size(); ++i) FSlots[i]->SetIdentifier(identifiers[i]);
  }
  for (const auto& slot : FSlots) {
    slot->SetReadMechanisms(true);
    if (!FNoImplicitSlotUpdates) slot->Refresh();
  }
}

void TPKCS11Module::Finalize() {
  if (FInitialised && HasFunction(fnFinalize)) Call<FnFinalize>(fnFinalize, static_cast<void*>(nullptr));
  FInitialised = false;
}

void TPKCS11Module::FreeSlots() {
  FSessions.clear();
  FSlots.clear();
}

TPKCS11SlotInfo& TPKCS11Module::GetSlot(int index) const {
  if (index < 0 || index >= SlotCount()) throw EPKCS11Error("Index out of bounds", LastSystemError());
  return *FSlots[static_cast<std::size_t>(index)];
}

TPKCS11SessionInfo& TPKCS11Module::GetSession(int index) const {
  if (index < 0 || index >= SessionCount()) throw EPKCS11Error("Index out of bounds", LastSystemError());
  return *FSessions[static_cast<std::size_t>(index)];
}

TPKCS11SessionInfo* TPKCS11Module::FindSession(CK_SESSION_HANDLE handle) const {
  for (const auto& session : FSessions)
    if (session->Handle() == handle) return session.get();
  return nullptr;
}

TPKCS11SessionInfo& TPKCS11Module::OpenSession(int slotIndex, bool readOnly, bool notify, TPKCS11Consumer* owner) {
  TPKCS11SlotInfo& slot = GetSlot(slotIndex);
  if (FOnDemand) {
    if (!FSessions.empty()) throw EPKCS11Error("Only one session is allowed in on-demand mode");
    if (!readOnly) throw EPKCS11Error("Read-only sessions are only allowed in on-demand mode");
  }
  FSessions.push_back(std::unique_ptr<TPKCS11SessionInfo>(new TPKCS11SessionInfo(*this, slot, owner)));
  TPKCS11SessionInfo& session = *FSessions.back();
  try {
    session.Open(readOnly, notify);
  } catch (...) {
    FSessions.pop_back();
    throw;
  }
  return session;
}

void TPKCS11Module::CloseSession(TPKCS11SessionInfo& session) {
  session.CloseSessionHandle();
  auto found = std::find_if(FSessions.begin(), FSessions.end(), [&](const auto& s) { return s.get() == &session; });
  if (found != FSessions.end()) FSessions.erase(found);
}

}  // namespace token::pkcs11
