#pragma once

#include <cstdint>

namespace card_client {

// The calls of the vendor reader library SCR400.dll that the vendor transport
// makes. They mirror the smart card service's calls; each answers 0 for
// success and anything else for failure.
class TScr400Api {
 public:
  using THandle = std::uintptr_t;
  virtual ~TScr400Api() = default;

  virtual std::int32_t EstablishContext(std::uint32_t scope, THandle& context) = 0;
  // Only the length of the reader list is asked for.
  virtual std::int32_t ListReadersLength(THandle context, std::uint32_t& length) = 0;
  virtual std::int32_t Connect(THandle context, const char* reader, std::uint32_t shareMode, std::uint32_t protocols,
                               THandle& card, std::uint32_t& activeProtocol) = 0;
  // atrLength: in the buffer's size, out the byte count.
  virtual std::int32_t Status(THandle card, std::uint8_t* atr, std::uint32_t& atrLength) = 0;
  // receivedLength is passed as 0 and receives the byte count; the buffer
  // holds receiveSize bytes.
  virtual std::int32_t Transmit(THandle card, const std::uint8_t* send, std::uint32_t sendLength,
                                std::uint8_t* received, std::uint32_t receiveSize, std::uint32_t& receivedLength) = 0;
  virtual std::int32_t Disconnect(THandle card, std::uint32_t disposition) = 0;
  virtual std::int32_t ReleaseContext(THandle context) = 0;
};

// Starts the vendor's companion program beside the reader library.
class TCompanionLauncher {
 public:
  virtual ~TCompanionLauncher() = default;
  virtual void Start() = 0;
};

}  // namespace card_client
