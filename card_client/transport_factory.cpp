#include "card_client/transport_factory.h"

#include "card_client/ft_rockey400.h"

namespace card_client {

std::unique_ptr<TCardOperator> TCardOperatorFactory::CreateOperator(std::string_view readerType) const {
  if (readerType == kReaderTypeVendor) return std::make_unique<TFTRockey400>(FVendor, FCompanion);
  if (readerType == kReaderTypePcsc) return std::make_unique<TWinSCardReader>(FPcsc, FWait);
  return nullptr;
}

}  // namespace card_client
