#include "card_client/card_transport.h"

#include "base/hex.h"
#include "card_client/apdu.h"

namespace card_client {

std::string TCardOperator::TransmitHex(std::string command) {
  FCommandText = std::move(command);
  FLastResponse = std::string(kReaderFailed);
  FLastError = -1;
  if (!IsSendableCommand(FCommandText)) return std::string(kBadCommandLength);
  const std::vector<std::uint8_t> bytes = base::HexToBytes(FCommandText);
  std::int32_t result = -1;
  std::optional<std::vector<std::uint8_t>> received = Exchange(bytes, result);
  FLastError = result;
  if (received) FLastResponse = base::BytesToHex(*received);
  return FLastResponse;
}

std::string TCardOperator::Transmit(std::string_view command) { return TransmitHex(std::string(command)); }

std::string TCardOperator::SelectFile(std::uint16_t fid) { return TransmitHex(SelectFileCommand(fid)); }

std::string TCardOperator::ReadRecord(std::uint16_t sfi, std::uint8_t record) {
  return TransmitHex(ReadRecordCommand(sfi, record));
}

std::string TCardOperator::ReadBinary(std::uint16_t offset, std::uint8_t length) {
  return TransmitHex(ReadBinaryCommand(offset, length));
}

std::string TCardOperator::GetChallenge() { return TransmitHex(GetChallengeCommand()); }

std::string TCardOperator::Verify(std::string_view pinBlock) { return TransmitHex(VerifyCommand(pinBlock)); }

std::string TCardOperator::ExternalAuthenticate(std::uint16_t keyId, std::string_view data) {
  return TransmitHex(ExternalAuthenticateCommand(keyId, data));
}

std::string TCardOperator::UpdateRecord(std::uint16_t sfi, std::uint8_t record, std::string_view data) {
  if (!IsValidRecordData(data)) return std::string(kBadRecordData);
  return TransmitHex(UpdateRecordCommand(sfi, record, data));
}

std::string TCardOperator::GetCardSerial() { return TransmitHex(GetCardSerialCommand()); }
std::string TCardOperator::GetCOSVersion() { return TransmitHex(GetCOSVersionCommand()); }

}  // namespace card_client
