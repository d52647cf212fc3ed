#include "token/pkcs11/slot.h"

#include <algorithm>

#include "token/pkcs11/error.h"
#include "token/pkcs11/module.h"

namespace token::pkcs11 {
namespace {

// Answers that mean "no usable token here" rather than a failure.
bool MeansNoToken(CK_RV rv) {
  return rv == CKR_SLOT_ID_INVALID || rv == CKR_FUNCTION_FAILED || rv == CKR_DEVICE_ERROR || rv == CKR_DEVICE_REMOVED ||
         rv == CKR_TOKEN_NOT_PRESENT || rv == CKR_TOKEN_NOT_RECOGNIZED;
}

}  // namespace

TPKCS11SlotInfo::~TPKCS11SlotInfo() {
  while (!FListeners.empty()) {
    TPKCS11Consumer* listener = FListeners.front();
    listener->SlotGoingAway(*this);
    // A listener that did not unregister itself is dropped all the same.
    RemoveListener(*listener);
  }
}

void TPKCS11SlotInfo::Refresh() {
  FMechanisms.clear();
  Read(true);
}

void TPKCS11SlotInfo::RefreshTokenPresence() { Read(false); }

void TPKCS11SlotInfo::Read(bool full) {
  CK_SLOT_INFO slotInfo{};
  CK_RV rv = FModule.Call<FnGetSlotInfo>(fnGetSlotInfo, FIdentifier, &slotInfo);
  int function = fnGetSlotInfo;
  CK_TOKEN_INFO tokenInfo{};
  if (rv == CKR_OK) {
    if (full) {
      FSlotDescription = TrimPKCS11String(slotInfo.slotDescription, sizeof slotInfo.slotDescription);
      FSlotManufacturer = TrimPKCS11String(slotInfo.manufacturerID, sizeof slotInfo.manufacturerID);
      FSlotHardware = slotInfo.hardwareVersion;
      FSlotFirmware = slotInfo.firmwareVersion;
      if (FReadMechanisms) ReadMechanisms();
    }
    rv = FModule.Call<FnGetTokenInfo>(fnGetTokenInfo, FIdentifier, &tokenInfo);
    function = fnGetTokenInfo;
  }
  if (rv == CKR_OK) {
    FTokenPresent = true;
    if (full) {
      FTokenLabel = TrimPKCS11String(tokenInfo.label, sizeof tokenInfo.label);
      FTokenManufacturer = TrimPKCS11String(tokenInfo.manufacturerID, sizeof tokenInfo.manufacturerID);
      FTokenModel = TrimPKCS11String(tokenInfo.model, sizeof tokenInfo.model);
      FTokenSerial = TrimPKCS11String(tokenInfo.serialNumber, sizeof tokenInfo.serialNumber);
      FTokenFlags = tokenInfo.flags;
      FTokenHardware = tokenInfo.hardwareVersion;
      FTokenFirmware = tokenInfo.firmwareVersion;
    }
  } else if (MeansNoToken(rv)) {
    FTokenPresent = false;
  } else {
    RaisePKCS11Error(function, rv);
  }
}

void TPKCS11SlotInfo::ReadMechanisms() {
  FMechanisms.clear();
  CK_ULONG count = 0;
  if (FModule.Call<FnGetMechanismList>(fnGetMechanismList, FIdentifier, static_cast<CK_MECHANISM_TYPE*>(nullptr),
                                       &count) != CKR_OK ||
      count == 0)
    return;
  std::vector<CK_MECHANISM_TYPE> types(count);
  if (FModule.Call<FnGetMechanismList>(fnGetMechanismList, FIdentifier, types.data(), &count) != CKR_OK) return;
  types.resize(std::min<std::size_t>(count, types.size()));
  for (CK_MECHANISM_TYPE type : types) {
    TPKCS11MechanismInfo entry{type, 0, 0, 0};
    CK_MECHANISM_INFO info{};
    if (FModule.Call<FnGetMechanismInfo>(fnGetMechanismInfo, FIdentifier, type, &info) == CKR_OK) {
      entry.MinKeySize = info.ulMinKeySize;
      entry.MaxKeySize = info.ulMaxKeySize;
      entry.Flags = info.flags;
    }
    FMechanisms.push_back(entry);
  }
}

const TPKCS11MechanismInfo& TPKCS11SlotInfo::Mechanism(int index) const {
  if (index < 0 || index >= MechanismCount()) throw EPKCS11Error("Index out of bounds");
  return FMechanisms[static_cast<std::size_t>(index)];
}

bool TPKCS11SlotInfo::HasMechanism(CK_MECHANISM_TYPE type) const {
  return std::any_of(FMechanisms.begin(), FMechanisms.end(), [&](const auto& m) { return m.Type == type; });
}

void TPKCS11SlotInfo::AddListener(TPKCS11Consumer& listener) {
  if (std::find(FListeners.begin(), FListeners.end(), &listener) == FListeners.end()) FListeners.push_back(&listener);
}

void TPKCS11SlotInfo::RemoveListener(TPKCS11Consumer& listener) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), &listener), FListeners.end());
}

}  // namespace token::pkcs11
