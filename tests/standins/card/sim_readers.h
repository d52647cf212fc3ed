/*
 * Two readers answer from one simulated card: TSimPcsc behind the smart card service interface and
 * TSimScr400 behind the vendor library's. Both follow the same course, from EstablishContext over
 * Connect and Transmit to Disconnect and ReleaseContext. Each object keeps its own context count
 * and connection flag, while the card itself is shared by reference and has to outlive the reader.
 * Results are 32-bit codes, with handles, lengths and protocols handed back through reference
 * parameters.
 */
#pragma once

#include <cstdint>
#include <string>

#include "card_client/pcsc_api.h"
#include "card_client/scr400_api.h"
#include "tests/standins/card/sim_card.h"

// The smart card service and the vendor reader library, answering from a
// simulated card. The winscard.dll and SCR400.dll stand-ins export these
// calls; native tests use them directly.
namespace standins {

inline constexpr const char* kSimReaderName = "Sim Reader 0";

// Result codes of the smart card service.
namespace scard {
// These codes have the top bit set and so do not fit a signed 32-bit literal. Written unsigned and
// cast, 0x80100004 becomes -2146435068, which has the same bits as the LONG a winscard caller
// compares with.
inline constexpr std::int32_t kInvalidParameter = static_cast<std::int32_t>(0x80100004u);
inline constexpr std::int32_t kInvalidHandle = static_cast<std::int32_t>(0x80100003u);
inline constexpr std::int32_t kUnknownReader = static_cast<std::int32_t>(0x80100009u);
inline constexpr std::int32_t kInsufficientBuffer = static_cast<std::int32_t>(0x80100008u);
inline constexpr std::int32_t kNotTransacted = static_cast<std::int32_t>(0x80100016u);
inline constexpr std::int32_t kNoReaders = static_cast<std::int32_t>(0x8010002Eu);
inline constexpr std::int32_t kRemovedCard = static_cast<std::int32_t>(0x80100069u);
inline constexpr std::int32_t kUnsupportedFeature = static_cast<std::int32_t>(0x80100022u);
}  // namespace scard

class TSimPcsc : public card_client::TPcscApi {
 public:
  explicit TSimPcsc(TSimCard& card) : FCard(card) {}

  std::int32_t EstablishContext(std::uint32_t scope, THandle& context) override;
  std::int32_t ListReaders(THandle context, char* buffer, std::uint32_t& length) override;
  std::int32_t Connect(THandle context, const char* reader, std::uint32_t shareMode, std::uint32_t preferredProtocols,
                       THandle& card, std::uint32_t& activeProtocol) override;
  std::int32_t GetAttrib(THandle card, std::uint32_t attribute, std::uint8_t* buffer, std::uint32_t& length) override;
  std::int32_t Control(THandle card, std::uint32_t code, const std::uint8_t* in, std::uint32_t inLength,
                       std::uint8_t* out, std::uint32_t outSize, std::uint32_t& returned) override;
  // The protocol comes from the caller's send header. receivedLength goes both ways: the buffer's
  // capacity on entry, the answer's length on return. TSimScr400::Transmit takes the capacity as a
  // separate receiveSize instead.
  std::int32_t Transmit(THandle card, std::uint32_t headerProtocol, const std::uint8_t* send, std::uint32_t sendLength,
                        std::uint8_t* received, std::uint32_t& receivedLength) override;
  std::int32_t Disconnect(THandle card, std::uint32_t disposition) override;
  std::int32_t ReleaseContext(THandle context) override;

  int OpenContexts() const { return FOpenContexts; }

 private:
  TSimCard& FCard;
  int FOpenContexts = 0;
  std::uint32_t FProtocol = 0;
  int FTransmits = 0;
  bool FConnected = false;
};

class TSimScr400 : public card_client::TScr400Api {
 public:
  explicit TSimScr400(TSimCard& card) : FCard(card) {}

  std::int32_t EstablishContext(std::uint32_t scope, THandle& context) override;
  std::int32_t ListReadersLength(THandle context, std::uint32_t& length) override;
  std::int32_t Connect(THandle context, const char* reader, std::uint32_t shareMode, std::uint32_t protocols,
                       THandle& card, std::uint32_t& activeProtocol) override;
  std::int32_t Status(THandle card, std::uint8_t* atr, std::uint32_t& atrLength) override;
  std::int32_t Transmit(THandle card, const std::uint8_t* send, std::uint32_t sendLength, std::uint8_t* received,
                        std::uint32_t receiveSize, std::uint32_t& receivedLength) override;
  std::int32_t Disconnect(THandle card, std::uint32_t disposition) override;
  std::int32_t ReleaseContext(THandle context) override;

  int OpenContexts() const { return FOpenContexts; }

 private:
  TSimCard& FCard;
  int FOpenContexts = 0;
  bool FConnected = false;
};

}  // namespace standins
