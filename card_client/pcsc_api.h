#pragma once

#include <cstdint>

namespace card_client {

// The calls of the Windows smart card service that the PC/SC transport makes,
// with the service's handles as plain integers. Results are the service's own
// codes (0 for success). The product binds the imported winscard functions.
class TPcscApi {
 public:
  using THandle = std::uintptr_t;
  virtual ~TPcscApi() = default;

  virtual std::int32_t EstablishContext(std::uint32_t scope, THandle& context) = 0;
  // With no buffer only the length (in characters) is asked for.
  virtual std::int32_t ListReaders(THandle context, char* buffer, std::uint32_t& length) = 0;
  virtual std::int32_t Connect(THandle context, const char* reader, std::uint32_t shareMode,
                               std::uint32_t preferredProtocols, THandle& card, std::uint32_t& activeProtocol) = 0;
  // length: in the buffer's size, out the bytes written.
  virtual std::int32_t GetAttrib(THandle card, std::uint32_t attribute, std::uint8_t* buffer,
                                 std::uint32_t& length) = 0;
  virtual std::int32_t Control(THandle card, std::uint32_t code, const std::uint8_t* in, std::uint32_t inLength,
                               std::uint8_t* out, std::uint32_t outSize, std::uint32_t& returned) = 0;
  // headerProtocol 1 (T=0) or 2 (T=1) selects the service's send header;
  // any other value passes none. receivedLength: in the buffer size, out the
  // bytes received.
  virtual std::int32_t Transmit(THandle card, std::uint32_t headerProtocol, const std::uint8_t* send,
                                std::uint32_t sendLength, std::uint8_t* received, std::uint32_t& receivedLength) = 0;
  virtual std::int32_t Disconnect(THandle card, std::uint32_t disposition) = 0;
  virtual std::int32_t ReleaseContext(THandle context) = 0;
};

// Constants of the smart card service, as its headers define them.
namespace pcsc {
inline constexpr std::uint32_t kScopeUser = 0;
inline constexpr std::uint32_t kShareShared = 2;
inline constexpr std::uint32_t kShareDirect = 3;
inline constexpr std::uint32_t kProtocolT0 = 1;
inline constexpr std::uint32_t kProtocolT1 = 2;
inline constexpr std::uint32_t kProtocolAny = kProtocolT0 | kProtocolT1;
inline constexpr std::uint32_t kLeaveCard = 0;
// An attribute identifier is class * 65536 + tag.
inline constexpr std::uint32_t kAttrVendorName = 0x00010100;
inline constexpr std::uint32_t kAttrCurrentProtocolType = 0x00080201;
// SCARD_CTL_CODE(n): FILE_DEVICE_SMARTCARD, buffered, any access.
constexpr std::uint32_t ControlCode(std::uint32_t n) { return 0x31u * 65536u + n * 4u; }
inline constexpr std::uint32_t kIoctlPower = ControlCode(1);
inline constexpr std::uint32_t kIoctlSetProtocol = ControlCode(12);
inline constexpr std::uint32_t kIoctlVendorEscape = ControlCode(3500);
inline constexpr std::uint32_t kPowerWarmReset = 2;
// ERROR_IO_DEVICE: the transmit is tried once more.
inline constexpr std::int32_t kDeviceIoError = 1117;

// Leaves the card in the reader and releases the context, for either reader
// interface; a handle is forgotten once its release succeeded. Answers the
// context's release result (0 when there was none).
template <typename TApi>
std::int32_t ReleaseReader(TApi& api, typename TApi::THandle& card, typename TApi::THandle& context) {
  if (card != 0 && api.Disconnect(card, kLeaveCard) == 0) card = 0;
  std::int32_t result = 0;
  if (context != 0) {
    result = api.ReleaseContext(context);
    if (result == 0) context = 0;
  }
  return result;
}

}  // namespace pcsc

}  // namespace card_client
