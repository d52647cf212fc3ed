#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/module.h"
#include "token/pkcs11/cryptoki.h"
#include "token/pkcs11/error.h"

namespace token::pkcs11 {

class TPKCS11SlotInfo;
class TPKCS11SessionInfo;
class TPKCS11Consumer;
struct TPKCS11NSSParams;

// What a module is acquired with; the storage and the provider fill it from
// their own options.
struct TModuleOptions {
  bool TrySingleThreaded = true;
  bool ReadMechanisms = true;
  bool KeepSlotFlags = false;
  bool OnDemand = false;
  const TPKCS11NSSParams* NSSParams = nullptr;
  bool NoImplicitSlotUpdates = false;
};

// One loaded PKCS#11 module: its 68 entry points, its initialisation, its
// slots and the sessions opened through it. Shared through TPKCS11ModuleList,
// which alone creates and frees it.
class TPKCS11Module {
 public:
  ~TPKCS11Module();
  TPKCS11Module(const TPKCS11Module&) = delete;
  TPKCS11Module& operator=(const TPKCS11Module&) = delete;

  // The entry point at a function-list index, null when the module lacks it.
  template <typename F>
  F Function(TFunction index) const {
    return reinterpret_cast<F>(FFunctions[static_cast<std::size_t>(index)]);
  }
  bool HasFunction(TFunction index) const { return FFunctions[static_cast<std::size_t>(index)] != nullptr; }
  // Calls an entry point; a missing one answers CKR_FUNCTION_NOT_SUPPORTED.
  template <typename F, typename... A>
  CK_RV Call(TFunction index, A... arguments) const {
    F function = Function<F>(index);
    if (!function) return CKR_FUNCTION_NOT_SUPPORTED;
    return function(arguments...);
  }

  const std::string& Path() const { return FPath; }
  int ReferenceCount() const { return FReferenceCount; }
  bool Initialised() const { return FInitialised; }
  bool OnDemand() const { return FOnDemand; }
  bool NoImplicitSlotUpdates() const { return FNoImplicitSlotUpdates; }
  const std::string& LibraryDescription() const { return FLibraryDescription; }
  const std::array<std::uint8_t, 16>& IdentityBytes() const { return FIdentity; }

  int SlotCount() const { return static_cast<int>(FSlots.size()); }
  TPKCS11SlotInfo& GetSlot(int index) const;
  int SessionCount() const { return static_cast<int>(FSessions.size()); }
  TPKCS11SessionInfo& GetSession(int index) const;
  TPKCS11SessionInfo* FindSession(CK_SESSION_HANDLE handle) const;

  TPKCS11SessionInfo& OpenSession(int slotIndex, bool readOnly, bool notify, TPKCS11Consumer* owner);
  void CloseSession(TPKCS11SessionInfo& session);

  // On-demand mode: initialise again and re-read the slot list.
  void Reinitialize();
  void Finalize();
  void FreeSlots();

 private:
  friend class TPKCS11ModuleList;
  TPKCS11Module(platform::TModule library, const TModuleOptions& options);

  void LoadFunctionList();
  CK_RV InitializeWithFallbacks(bool trySingleThreaded);
  CK_RV CheckInfo(CK_RV rv);
  std::vector<CK_SLOT_ID> ReadSlotIdentifiers() const;
  void CreateSlots(const std::vector<CK_SLOT_ID>& identifiers);
  void FillArguments(bool withCallbacks, CK_FLAGS flags);

  platform::TModule FLibrary;
  int FReferenceCount = 0;
  std::string FPath;
  bool FInitialised = false;
  std::vector<std::unique_ptr<TPKCS11SessionInfo>> FSessions;
  std::vector<std::unique_ptr<TPKCS11SlotInfo>> FSlots;
  std::array<std::uint8_t, 16> FIdentity{};
  bool FReadMechanisms = true;
  bool FNoImplicitSlotUpdates = false;
  bool FOnDemand = false;
  // The module may keep reading its arguments, so they live with it.
  CK_C_INITIALIZE_ARGS FStandardArguments{};
  CK_NSS_C_INITIALIZE_ARGS FNSSArguments{};
  void* FArgumentsInUse = nullptr;
  std::string FLibraryParameters;
  std::string FLibraryDescription;
  std::array<FnUntyped, kFunctionCount> FFunctions{};
};

}  // namespace token::pkcs11
