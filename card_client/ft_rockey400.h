#pragma once

#include "card_client/card_transport.h"
#include "card_client/scr400_api.h"

namespace card_client {

inline constexpr const char* kVendorReaderName = "FT SCR400 0";

// The transport for reader type "FT SCR400 0", driven through the vendor's
// reader library. Every construction starts a further copy of the vendor's
// companion program; freeObjects ends them all.
class TFTRockey400 final : public TCardOperator {
 public:
  TFTRockey400(TScr400Api& api, TCompanionLauncher& companion);
  ~TFTRockey400() override;

  // 0, or -1 context, -2 reader list, -3 connection.
  std::int32_t Connect() override;
  std::int32_t Disconnect() override;
  // "XX01" unless the reader's status query succeeds.
  std::string GetATR() override;

 protected:
  std::optional<std::vector<std::uint8_t>> Exchange(std::span<const std::uint8_t> command,
                                                    std::int32_t& resultCode) override;

 private:
  TScr400Api& FApi;
  TScr400Api::THandle FCard = 0;
  TScr400Api::THandle FContext = 0;
  std::uint32_t FReaderListLength = 0;
  std::uint32_t FActiveProtocol = 0;
};

}  // namespace card_client
