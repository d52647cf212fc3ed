#include "card_client/apdu.h"

#include <cstdio>

#include "base/hex.h"

namespace card_client {

namespace {

// P2 of READ RECORD and UPDATE RECORD: short file identifier in the high five
// bits, 100 in the low three (record number in P1).
unsigned RecordP2(std::uint16_t sfi) { return (sfi * 8u + 4u) & 0xFFu; }

}  // namespace

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
  return text;
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
  return text;
}

std::string SelectFileCommand(std::uint16_t fid) { return "00A4000002" + Hex4(fid); }

std::string ReadRecordCommand(std::uint16_t sfi, std::uint8_t record) {
  return "00B2" + Hex2(record) + Hex2(RecordP2(sfi)) + "00";
}

std::string ReadBinaryCommand(std::uint16_t offset, std::uint8_t length) {
  return "00B0" + Hex4(offset) + Hex2(length);
}

std::string GetChallengeCommand() { return "0084000008"; }

std::string VerifyCommand(std::string_view pinBlock) { return "0020203508" + std::string(pinBlock); }

std::string ExternalAuthenticateCommand(std::uint16_t keyId, std::string_view data) {
  return "008200" + Hex2(keyId) + "08" + std::string(data);
}

std::string UpdateRecordCommand(std::uint16_t sfi, std::uint8_t record, std::string_view data) {
  return "00D2" + Hex2(record) + Hex2(RecordP2(sfi)) + Hex2(static_cast<unsigned>(data.size() / 2)) + std::string(data);
}

std::string GetCardSerialCommand() { return "80F6000000"; }
std::string GetCOSVersionCommand() { return "80F6000100"; }

bool IsSendableCommand(std::string_view text) {
  if (text.size() % 2 != 0 || text.size() < 8) return false;
  for (char c : text)
    if (base::HexDigitValue(c) < 0) return false;
  return true;
}

bool IsValidRecordData(std::string_view data) { return data.size() % 2 == 0 && data.size() <= kMaxRecordDataChars; }

std::string StatusOf(std::string_view response) {
  return std::string(response.size() <= 4 ? response : response.substr(response.size() - 4));
}

std::string DataOf(std::string_view response) {
  return std::string(response.size() <= 4 ? std::string_view() : response.substr(0, response.size() - 4));
}

}  // namespace card_client
