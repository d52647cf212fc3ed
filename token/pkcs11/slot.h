#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "token/pkcs11/cryptoki.h"

namespace token::pkcs11 {

class TPKCS11Module;
class TPKCS11SessionInfo;
class TPKCS11SlotInfo;

// A listener on a slot's events; the token certificate storage is the one
// implementation.
class TPKCS11Consumer {
 public:
  virtual ~TPKCS11Consumer() = default;
  virtual void SlotGoingAway(TPKCS11SlotInfo& slot) = 0;
  // Answers true when the module should cancel what it is doing.
  virtual bool Notification(CK_SESSION_HANDLE session, CK_NOTIFICATION event) = 0;
  virtual void LoginStateChanged(TPKCS11SessionInfo& session) = 0;
  virtual void SessionReopened(TPKCS11SessionInfo& session) = 0;
  virtual std::array<std::uint8_t, 16> IdentityBytes() const = 0;
};

struct TPKCS11MechanismInfo {
  CK_MECHANISM_TYPE Type = 0;
  CK_ULONG MinKeySize = 0;
  CK_ULONG MaxKeySize = 0;
  CK_FLAGS Flags = 0;
};

// One slot of a module, with what it last read of its token.
class TPKCS11SlotInfo {
 public:
  TPKCS11SlotInfo(TPKCS11Module& module, CK_SLOT_ID identifier) : FModule(module), FIdentifier(identifier) {}
  // Tells each listener that the slot goes away; they close their sessions.
  ~TPKCS11SlotInfo();
  TPKCS11SlotInfo(const TPKCS11SlotInfo&) = delete;
  TPKCS11SlotInfo& operator=(const TPKCS11SlotInfo&) = delete;

  // Reads slot and token information (and the mechanisms when asked to). A
  // token that is absent or unusable clears the token-present flag; other
  // failures raise.
  void Refresh();
  // Only the token-present flag, for slot-event polling.
  void RefreshTokenPresence();
  // Never raises: failed list calls leave no mechanisms.
  void ReadMechanisms();

  TPKCS11Module& Module() const { return FModule; }
  CK_SLOT_ID Identifier() const { return FIdentifier; }
  void SetIdentifier(CK_SLOT_ID identifier) { FIdentifier = identifier; }
  bool TokenPresent() const { return FTokenPresent; }
  bool ReadMechanismsFlag() const { return FReadMechanisms; }
  void SetReadMechanisms(bool value) { FReadMechanisms = value; }
  bool ReadOnlyMarker() const { return FReadOnly; }
  void SetReadOnlyMarker(bool value) { FReadOnly = value; }
  int LoginCount() const { return FLoginCount; }
  void SetLoginCount(int value) { FLoginCount = value; }

  const std::string& SlotManufacturer() const { return FSlotManufacturer; }
  const std::string& SlotDescription() const { return FSlotDescription; }
  CK_VERSION SlotHardwareVersion() const { return FSlotHardware; }
  CK_VERSION SlotFirmwareVersion() const { return FSlotFirmware; }
  const std::string& TokenLabel() const { return FTokenLabel; }
  const std::string& TokenManufacturer() const { return FTokenManufacturer; }
  const std::string& TokenModel() const { return FTokenModel; }
  const std::string& TokenSerialNumber() const { return FTokenSerial; }
  CK_FLAGS TokenFlags() const { return FTokenFlags; }
  CK_VERSION TokenHardwareVersion() const { return FTokenHardware; }
  CK_VERSION TokenFirmwareVersion() const { return FTokenFirmware; }

  int MechanismCount() const { return static_cast<int>(FMechanisms.size()); }
  const TPKCS11MechanismInfo& Mechanism(int index) const;
  bool HasMechanism(CK_MECHANISM_TYPE type) const;

  void AddListener(TPKCS11Consumer& listener);
  void RemoveListener(TPKCS11Consumer& listener);
  const std::vector<TPKCS11Consumer*>& Listeners() const { return FListeners; }

 private:
  void Read(bool full);

  TPKCS11Module& FModule;
  CK_SLOT_ID FIdentifier;
  std::vector<TPKCS11Consumer*> FListeners;
  std::string FSlotManufacturer;
  std::string FSlotDescription;
  CK_VERSION FSlotHardware{};
  CK_VERSION FSlotFirmware{};
  // Written by the slot-event watcher's thread too.
  std::atomic<bool> FTokenPresent = false;
  int FLoginCount = 0;
  std::string FTokenLabel;
  std::string FTokenManufacturer;
  std::string FTokenModel;
  std::string FTokenSerial;
  CK_FLAGS FTokenFlags = 0;
  CK_VERSION FTokenHardware{};
  CK_VERSION FTokenFirmware{};
  std::vector<TPKCS11MechanismInfo> FMechanisms;
  bool FReadMechanisms = false;
  bool FReadOnly = false;
};

}  // namespace token::pkcs11
