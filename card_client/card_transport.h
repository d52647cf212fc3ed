#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace card_client {

// One reader transport to the tax-control card. Both concrete transports
// build the same command texts and answer in the same text form (apdu.h);
// they differ only in the reader library they drive.
class TCardOperator {
 public:
  TCardOperator() = default;
  virtual ~TCardOperator() = default;
  TCardOperator(const TCardOperator&) = delete;
  TCardOperator& operator=(const TCardOperator&) = delete;

  // 0 when connected; negative codes are the transport's own.
  virtual std::int32_t Connect() = 0;
  // The status of releasing the reader context (0 when nothing was open).
  virtual std::int32_t Disconnect() = 0;
  virtual std::string GetATR() = 0;

  std::string Transmit(std::string_view command);
  std::string SelectFile(std::uint16_t fid);
  std::string ReadRecord(std::uint16_t sfi, std::uint8_t record);
  std::string ReadBinary(std::uint16_t offset, std::uint8_t length);
  std::string GetChallenge();
  std::string Verify(std::string_view pinBlock);
  std::string ExternalAuthenticate(std::uint16_t keyId, std::string_view data);
  std::string UpdateRecord(std::uint16_t sfi, std::uint8_t record, std::string_view data);
  std::string GetCardSerial();
  std::string GetCOSVersion();
  // Kept for callers that name a reader; neither transport uses the name.
  virtual void SetReaderName(std::string_view /*name*/) {}

  const std::string& CommandText() const { return FCommandText; }
  const std::string& LastResponse() const { return FLastResponse; }
  std::int32_t LastError() const { return FLastError; }

 protected:
  // Sends the command bytes with the reader library. Sets the library's
  // result code and answers the received bytes, or nothing on failure.
  virtual std::optional<std::vector<std::uint8_t>> Exchange(std::span<const std::uint8_t> command,
                                                            std::int32_t& resultCode) = 0;

 private:
  std::string TransmitHex(std::string command);

  std::string FCommandText;
  std::string FLastResponse;
  std::int32_t FLastError = -1;
};

}  // namespace card_client
