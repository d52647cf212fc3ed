#include "card_client/ft_rockey400.h"

#include <algorithm>
#include <array>

#include "base/hex.h"
#include "card_client/apdu.h"
#include "card_client/pcsc_api.h"

namespace card_client {

namespace {
// Buffer sizes the vendor library is called with.
constexpr std::uint32_t kAtrBufferLength = 100;
constexpr std::uint32_t kReceiveBufferSize = 1025;
}  // namespace

TFTRockey400::TFTRockey400(TScr400Api& api, TCompanionLauncher& companion) : FApi(api) { companion.Start(); }

TFTRockey400::~TFTRockey400() { Disconnect(); }

std::int32_t TFTRockey400::Connect() {
  if (FApi.EstablishContext(0, FContext) != 0) return -1;
  if (FApi.ListReadersLength(FContext, FReaderListLength) != 0) return -2;
  if (FApi.Connect(FContext, kVendorReaderName, pcsc::kShareShared, pcsc::kProtocolAny, FCard, FActiveProtocol) != 0) {
    FCard = 0;
    return -3;
  }
  return 0;
}

std::string TFTRockey400::GetATR() {
  std::array<std::uint8_t, kAtrBufferLength + 1> atr{};
  std::uint32_t length = kAtrBufferLength;
  if (FApi.Status(FCard, atr.data(), length) != 0) return std::string(kReaderFailed);
  length = std::min(length, kAtrBufferLength);
  return base::BytesToHex(std::span(atr.data(), length));
}

std::optional<std::vector<std::uint8_t>> TFTRockey400::Exchange(std::span<const std::uint8_t> command,
                                                                std::int32_t& resultCode) {
  std::vector<std::uint8_t> received(kReceiveBufferSize);
  std::uint32_t length = 0;
  resultCode = FApi.Transmit(FCard, command.data(), command.size(), received.data(), received.size(), length);
  if (resultCode != 0) return std::nullopt;
  received.resize(std::min(length, kReceiveBufferSize));
  return received;
}

std::int32_t TFTRockey400::Disconnect() { return pcsc::ReleaseReader(FApi, FCard, FContext); }

}  // namespace card_client
