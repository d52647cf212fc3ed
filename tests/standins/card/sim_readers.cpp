#include "tests/standins/card/sim_readers.h"

#include <algorithm>
#include <cstring>

#include "base/hex.h"
#include "card_client/ft_rockey400.h"

namespace standins {

namespace {

constexpr card_client::TPcscApi::THandle kContextHandle = 0x1001;
constexpr card_client::TPcscApi::THandle kCardHandle = 0x2002;

std::string Hex(const std::uint8_t* bytes, std::uint32_t length) { return base::BytesToHex(std::span(bytes, length)); }

std::uint32_t CopyOut(const std::vector<std::uint8_t>& from, std::uint8_t* to, std::uint32_t size) {
  const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(from.size(), size));
  if (count) std::memcpy(to, from.data(), count);
  return count;
}

}  // namespace

std::int32_t TSimPcsc::EstablishContext(std::uint32_t, THandle& context) {
  context = kContextHandle;
  ++FOpenContexts;
  return 0;
}

std::int32_t TSimPcsc::ListReaders(THandle context, char* buffer, std::uint32_t& length) {
  if (context != kContextHandle) return scard::kInvalidHandle;
  if (!FCard.Reader().ReaderPresent) return scard::kNoReaders;
  const std::string list = std::string(kSimReaderName) + '\0' + '\0';
  if (!buffer) {
    length = static_cast<std::uint32_t>(list.size());
    return 0;
  }
  if (length < list.size()) return scard::kInsufficientBuffer;
  std::copy(list.begin(), list.end(), buffer);  // the list ends with its own two zeros
  length = static_cast<std::uint32_t>(list.size());
  return 0;
}

std::int32_t TSimPcsc::Connect(THandle context, const char* reader, std::uint32_t shareMode, std::uint32_t,
                               THandle& card, std::uint32_t& activeProtocol) {
  if (context != kContextHandle) return scard::kInvalidHandle;
  if (!reader || std::strcmp(reader, kSimReaderName) != 0) return scard::kUnknownReader;
  FCard.Note("connect " + std::string(reader) + " share " + std::to_string(shareMode));
  card = kCardHandle;
  activeProtocol = 0;
  FProtocol = 0;
  FConnected = true;
  return 0;
}

std::int32_t TSimPcsc::GetAttrib(THandle card, std::uint32_t attribute, std::uint8_t* buffer, std::uint32_t& length) {
  if (card != kCardHandle || !FConnected) return scard::kInvalidHandle;
  std::vector<std::uint8_t> value;
  if (attribute == card_client::pcsc::kAttrVendorName) {
    const std::string& name = FCard.Reader().VendorName;
    value.assign(name.begin(), name.end());
    value.push_back(0);
  } else if (attribute == card_client::pcsc::kAttrCurrentProtocolType) {
    for (int shift = 0; shift < 32; shift += 8) value.push_back(static_cast<std::uint8_t>(FProtocol >> shift));
  } else {
    return scard::kUnsupportedFeature;
  }
  if (length < value.size()) return scard::kInsufficientBuffer;
  length = CopyOut(value, buffer, length);
  return 0;
}

std::int32_t TSimPcsc::Control(THandle card, std::uint32_t code, const std::uint8_t* in, std::uint32_t inLength,
                               std::uint8_t* out, std::uint32_t outSize, std::uint32_t& returned) {
  if (card != kCardHandle || !FConnected) return scard::kInvalidHandle;
  char codeText[16];
  std::snprintf(codeText, sizeof codeText, "%08X", code);
  FCard.Note("control " + std::string(codeText) + " " + Hex(in, inLength));
  TSimReader& reader = FCard.Reader();
  returned = 0;
  if (code == card_client::pcsc::kIoctlPower) {
    if (reader.PowerFails || !FCard.Present()) return scard::kRemovedCard;
    const std::vector<std::uint8_t> atr = base::HexToBytes(FCard.AnswerToReset());
    returned = CopyOut(atr, out, outSize);
    return 0;
  }
  if (code == card_client::pcsc::kIoctlSetProtocol) {
    if (reader.ProtocolFails || outSize < 4) return scard::kNotTransacted;
    FProtocol = reader.Protocol;
    std::vector<std::uint8_t> value;
    for (int shift = 0; shift < 32; shift += 8) value.push_back(static_cast<std::uint8_t>(FProtocol >> shift));
    returned = CopyOut(value, out, outSize);
    return 0;
  }
  if (code == card_client::pcsc::kIoctlVendorEscape) {
    if (reader.VendorName.find("Alco") == std::string::npos) return scard::kUnsupportedFeature;
    returned = CopyOut(reader.EscapeAnswer, out, outSize);
    return 0;
  }
  return scard::kUnsupportedFeature;
}

std::int32_t TSimPcsc::Transmit(THandle card, std::uint32_t headerProtocol, const std::uint8_t* send,
                                std::uint32_t sendLength, std::uint8_t* received, std::uint32_t& receivedLength) {
  if (card != kCardHandle || !FConnected) return scard::kInvalidHandle;
  const int index = FTransmits++;
  // The send header must match the protocol the reader runs.
  if (headerProtocol == 0 || headerProtocol != FProtocol) return scard::kInvalidParameter;
  std::vector<int>& ioErrors = FCard.Reader().IoErrorAt;
  if (const auto it = std::find(ioErrors.begin(), ioErrors.end(), index); it != ioErrors.end()) {
    ioErrors.erase(it);
    FCard.Note("transmit " + std::to_string(index) + " device I/O error");
    return card_client::pcsc::kDeviceIoError;
  }
  const auto answer = FCard.Process(std::span(send, sendLength));
  if (!answer) return scard::kRemovedCard;
  if (answer->size() > receivedLength) return scard::kInsufficientBuffer;
  receivedLength = CopyOut(*answer, received, receivedLength);
  return 0;
}

std::int32_t TSimPcsc::Disconnect(THandle card, std::uint32_t disposition) {
  if (card != kCardHandle || !FConnected) return scard::kInvalidHandle;
  FCard.Note("disconnect " + std::to_string(disposition));
  FConnected = false;
  return 0;
}

std::int32_t TSimPcsc::ReleaseContext(THandle context) {
  if (context != kContextHandle || FOpenContexts == 0) return scard::kInvalidHandle;
  --FOpenContexts;
  return 0;
}

std::int32_t TSimScr400::EstablishContext(std::uint32_t, THandle& context) {
  context = kContextHandle;
  ++FOpenContexts;
  return 0;
}

std::int32_t TSimScr400::ListReadersLength(THandle context, std::uint32_t& length) {
  if (context != kContextHandle) return scard::kInvalidHandle;
  if (!FCard.Reader().ReaderPresent) return scard::kNoReaders;
  length = static_cast<std::uint32_t>(std::strlen(card_client::kVendorReaderName) + 2);
  return 0;
}

std::int32_t TSimScr400::Connect(THandle context, const char* reader, std::uint32_t shareMode, std::uint32_t protocols,
                                 THandle& card, std::uint32_t& activeProtocol) {
  if (context != kContextHandle) return scard::kInvalidHandle;
  if (!reader || std::strcmp(reader, card_client::kVendorReaderName) != 0) return scard::kUnknownReader;
  if (!FCard.Reader().ReaderPresent || !FCard.Present()) return scard::kRemovedCard;
  FCard.Note("connect " + std::string(reader) + " share " + std::to_string(shareMode) + " protocols " +
             std::to_string(protocols));
  card = kCardHandle;
  activeProtocol = FCard.Reader().Protocol;
  FConnected = true;
  return 0;
}

std::int32_t TSimScr400::Status(THandle card, std::uint8_t* atr, std::uint32_t& atrLength) {
  if (card != kCardHandle || !FConnected) return scard::kInvalidHandle;
  if (FCard.Reader().StatusFails || !FCard.Present()) return scard::kRemovedCard;
  atrLength = CopyOut(base::HexToBytes(FCard.AnswerToReset()), atr, atrLength);
  return 0;
}

std::int32_t TSimScr400::Transmit(THandle card, const std::uint8_t* send, std::uint32_t sendLength,
                                  std::uint8_t* received, std::uint32_t receiveSize, std::uint32_t& receivedLength) {
  if (card != kCardHandle || !FConnected) return scard::kInvalidHandle;
  const auto answer = FCard.Process(std::span(send, sendLength));
  if (!answer) return scard::kRemovedCard;
  receivedLength = CopyOut(*answer, received, receiveSize);
  return 0;
}

std::int32_t TSimScr400::Disconnect(THandle card, std::uint32_t disposition) {
  if (card != kCardHandle || !FConnected) return scard::kInvalidHandle;
  FCard.Note("disconnect " + std::to_string(disposition));
  FConnected = false;
  return 0;
}

std::int32_t TSimScr400::ReleaseContext(THandle context) {
  if (context != kContextHandle || FOpenContexts == 0) return scard::kInvalidHandle;
  --FOpenContexts;
  return 0;
}

}  // namespace standins
