#include "card_client/winscard_reader.h"

#include <algorithm>
#include <array>

#include "base/hex.h"

namespace card_client {

namespace {

constexpr std::uint32_t kVendorNameSize = 127;
constexpr std::uint32_t kControlOutputSize = 256;
constexpr std::uint32_t kReceiveBufferSize = 260;
constexpr std::array<std::uint8_t, 8> kAlcoQuery = {0x40, 0xC7, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 8> kAlcoPrepare = {0x40, 0x57, 0x01, 0, 0, 0, 0, 0};
// Escape answer of the Alco readers that need a second power-up.
constexpr std::uint16_t kAlcoRepowerWord = 0x9560;
constexpr int kPowerSettleMs = 50;
constexpr int kAlcoPrepareMs = 350;
constexpr int kProtocolSettleMs = 300;

std::array<std::uint8_t, 4> Le32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

}  // namespace

TWinSCardReader::TWinSCardReader(TPcscApi& api, TWaitFunction wait) : FApi(api), FWait(std::move(wait)) {}

TWinSCardReader::~TWinSCardReader() { Disconnect(); }

std::int32_t TWinSCardReader::Connect() {
  const std::int32_t result = ConnectSteps();
  if (result != 0 && FCard != 0 && FApi.Disconnect(FCard, pcsc::kLeaveCard) == 0) FCard = 0;
  return result;
}

std::int32_t TWinSCardReader::ConnectSteps() {
  if (FApi.EstablishContext(pcsc::kScopeUser, FContext) != 0) return -1;

  std::uint32_t length = 0;
  if (FApi.ListReaders(FContext, nullptr, length) != 0) return -2;
  FReaderListLength = length;
  std::vector<char> list(std::max<std::uint32_t>(length, 1) + 1, '\0');
  if (FApi.ListReaders(FContext, list.data(), length) != 0) return -2;
  // The first name of the multi-string.
  list.back() = '\0';
  const std::string reader(list.data());

  if (FApi.Connect(FContext, reader.c_str(), pcsc::kShareDirect, 0, FCard, FActiveProtocol) != 0) {
    FCard = 0;
    return -3;
  }
  ReadAttributes();

  if (IsAlcoReader()) {
    std::vector<std::uint8_t> answer;
    FEscapeAnswerWord = 0;
    if (Escape(kAlcoQuery, answer) == 0 && answer.size() >= 2)
      FEscapeAnswerWord = static_cast<std::uint16_t>((answer[0] + 256u * answer[1]) & 0xFFF0u);
  }
  if (PowerUp() != 0) return -4;
  if (IsAlcoReader()) {
    std::vector<std::uint8_t> answer;
    Escape(kAlcoPrepare, answer);
    FWait(kAlcoPrepareMs);
    if (FEscapeAnswerWord == kAlcoRepowerWord) PowerUp();
  }

  const auto protocols = Le32(pcsc::kProtocolAny);
  std::array<std::uint8_t, 4> output{};
  std::uint32_t returned = 0;
  if (FApi.Control(FCard, pcsc::kIoctlSetProtocol, protocols.data(), protocols.size(), output.data(), output.size(),
                   returned) != 0)
    return -5;
  FActiveProtocol = output[0] | output[1] << 8 | output[2] << 16 | static_cast<std::uint32_t>(output[3]) << 24;
  FWait(kProtocolSettleMs);
  ReadAttributes();
  return 0;
}

void TWinSCardReader::ReadAttributes() {
  std::array<std::uint8_t, kVendorNameSize> vendor{};
  std::uint32_t length = vendor.size();
  FVendorName.clear();
  if (FApi.GetAttrib(FCard, pcsc::kAttrVendorName, vendor.data(), length) == 0) {
    length = std::min<std::uint32_t>(length, vendor.size());
    FVendorName.assign(reinterpret_cast<const char*>(vendor.data()), length);
    const std::size_t end = FVendorName.find('\0');
    if (end != std::string::npos) FVendorName.resize(end);  // up to the first zero
  }
  std::array<std::uint8_t, 4> protocol{};
  length = protocol.size();
  if (FApi.GetAttrib(FCard, pcsc::kAttrCurrentProtocolType, protocol.data(), length) == 0 && length >= 4)
    FActiveProtocol =
        protocol[0] | protocol[1] << 8 | protocol[2] << 16 | static_cast<std::uint32_t>(protocol[3]) << 24;
  else
    FActiveProtocol = 0;
}

bool TWinSCardReader::IsAlcoReader() const { return FVendorName.find("Alco") != std::string::npos; }

std::int32_t TWinSCardReader::PowerUp() {
  const auto input = Le32(pcsc::kPowerWarmReset);
  std::vector<std::uint8_t> output(kControlOutputSize);
  std::uint32_t returned = 0;
  const std::int32_t result =
      FApi.Control(FCard, pcsc::kIoctlPower, input.data(), input.size(), output.data(), output.size(), returned);
  if (result != 0) return result;
  output.resize(std::min<std::uint32_t>(returned, kControlOutputSize));
  FAnswerToReset = std::move(output);
  FWait(kPowerSettleMs);
  return 0;
}

std::int32_t TWinSCardReader::Escape(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output) {
  output.assign(kControlOutputSize, 0);
  std::uint32_t returned = 0;
  const std::int32_t result =
      FApi.Control(FCard, pcsc::kIoctlVendorEscape, input.data(), input.size(), output.data(), output.size(), returned);
  output.resize(result == 0 ? std::min<std::uint32_t>(returned, kControlOutputSize) : 0);
  return result;
}

std::string TWinSCardReader::GetATR() { return base::BytesToHex(FAnswerToReset); }

std::optional<std::vector<std::uint8_t>> TWinSCardReader::Exchange(std::span<const std::uint8_t> command,
                                                                   std::int32_t& resultCode) {
  std::vector<std::uint8_t> received(kReceiveBufferSize);
  const auto send = [&] {
    std::uint32_t length = received.size();
    resultCode = FApi.Transmit(FCard, FActiveProtocol, command.data(), command.size(), received.data(), length);
    return length;
  };
  std::uint32_t length = send();
  if (resultCode == pcsc::kDeviceIoError) length = send();
  if (resultCode != 0) return std::nullopt;
  received.resize(std::min<std::uint32_t>(length, kReceiveBufferSize));
  return received;
}

std::int32_t TWinSCardReader::Disconnect() { return pcsc::ReleaseReader(FApi, FCard, FContext); }

}  // namespace card_client
