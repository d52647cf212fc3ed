#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The card command set of the tax-control card, as hexadecimal command text,
// and the reading of answers. An answer is the hexadecimal text of the data
// followed by the four characters of the status word, or one of the client's
// own four-character codes when the exchange could not be made.
namespace card_client {

inline constexpr std::string_view kStatusOk = "9000";
// The reader library failed the exchange or the answer-to-reset query.
inline constexpr std::string_view kReaderFailed = "XX01";
// The command text is malformed; nothing was sent.
inline constexpr std::string_view kBadCommandLength = "XX02";
// UPDATE RECORD data that can't form a record; nothing was sent.
inline constexpr std::string_view kBadRecordData = "XX03";

// Longest UPDATE RECORD data, in hexadecimal characters (127 bytes).
inline constexpr std::size_t kMaxRecordDataChars = 254;

std::string Hex2(unsigned value);
std::string Hex4(unsigned value);

std::string SelectFileCommand(std::uint16_t fid);
std::string ReadRecordCommand(std::uint16_t sfi, std::uint8_t record);
std::string ReadBinaryCommand(std::uint16_t offset, std::uint8_t length);
std::string GetChallengeCommand();
std::string VerifyCommand(std::string_view pinBlock);
std::string ExternalAuthenticateCommand(std::uint16_t keyId, std::string_view data);
std::string UpdateRecordCommand(std::uint16_t sfi, std::uint8_t record, std::string_view data);
std::string GetCardSerialCommand();
std::string GetCOSVersionCommand();

// Even length, at least 8 characters, hexadecimal digits only.
bool IsSendableCommand(std::string_view text);
bool IsValidRecordData(std::string_view data);

// The last four characters (the whole text when shorter).
std::string StatusOf(std::string_view response);
// Everything before the status word.
std::string DataOf(std::string_view response);

}  // namespace card_client
