#pragma once

#include <memory>
#include <string_view>

#include "card_client/card_transport.h"
#include "card_client/pcsc_api.h"
#include "card_client/scr400_api.h"
#include "card_client/winscard_reader.h"

namespace card_client {

inline constexpr std::string_view kReaderTypeVendor = "FT SCR400 0";
inline constexpr std::string_view kReaderTypePcsc = "STAND";

// Picks the transport that a reader type names. Holds the reader libraries'
// bindings for the life of the process; the caller owns each transport.
class TCardOperatorFactory {
 public:
  TCardOperatorFactory(TPcscApi& pcsc, TScr400Api& vendor, TCompanionLauncher& companion, TWaitFunction wait)
      : FPcsc(pcsc), FVendor(vendor), FCompanion(companion), FWait(std::move(wait)) {}

  // Exact, case-sensitive; no transport for any other text.
  std::unique_ptr<TCardOperator> CreateOperator(std::string_view readerType) const;

 private:
  TPcscApi& FPcsc;
  TScr400Api& FVendor;
  TCompanionLauncher& FCompanion;
  TWaitFunction FWait;
};

}  // namespace card_client
