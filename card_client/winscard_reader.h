#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "card_client/card_transport.h"
#include "card_client/pcsc_api.h"

namespace card_client {

// Waits the given number of milliseconds; readers need settling time after
// power-up and protocol changes.
using TWaitFunction = std::function<void(int milliseconds)>;

// The transport for reader type "STAND": the first reader that the smart card
// service lists, opened in direct mode, powered and set to T=0 or T=1 with
// reader control calls. Readers whose vendor name holds "Alco" need two
// vendor escapes around the power-up.
class TWinSCardReader final : public TCardOperator {
 public:
  TWinSCardReader(TPcscApi& api, TWaitFunction wait);
  ~TWinSCardReader() override;

  // 0, or -1 context, -2 reader list, -3 connection, -4 power-up,
  // -5 protocol.
  std::int32_t Connect() override;
  std::int32_t Disconnect() override;
  // Empty until a power-up succeeded.
  std::string GetATR() override;

  std::uint32_t ActiveProtocol() const { return FActiveProtocol; }
  std::uint16_t EscapeAnswerWord() const { return FEscapeAnswerWord; }

 protected:
  std::optional<std::vector<std::uint8_t>> Exchange(std::span<const std::uint8_t> command,
                                                    std::int32_t& resultCode) override;

 private:
  std::int32_t ConnectSteps();
  void ReadAttributes();
  bool IsAlcoReader() const;
  std::int32_t PowerUp();
  std::int32_t Escape(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output);

  TPcscApi& FApi;
  TWaitFunction FWait;
  TPcscApi::THandle FCard = 0;
  TPcscApi::THandle FContext = 0;
  std::uint32_t FReaderListLength = 0;
  std::vector<std::uint8_t> FAnswerToReset;
  std::string FVendorName;
  std::uint32_t FActiveProtocol = 0;
  std::uint16_t FEscapeAnswerWord = 0;
};

}  // namespace card_client
