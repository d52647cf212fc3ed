#pragma once

#include <string>
#include <string_view>

namespace card_client {

// Turns a card status word or one of the client's own codes into the text
// that error messages carry: the code, " 描述:" and a description. Texts are
// UTF-8 here; the message generator converts them for the host.
class TRockey400Error {
 public:
  std::string GetErrorText(std::string_view code) const;
};

// Codes the client produces itself.
namespace codes {
inline constexpr std::string_view kPinLength = "XX05";
inline constexpr std::string_view kSmallCard = "XX06";
inline constexpr std::string_view kReaderType = "XX07";
inline constexpr std::string_view kNotConnected = "XX08";
inline constexpr std::string_view kAuthLength = "XX09";
inline constexpr std::string_view kBadCardData = "XX10";
inline constexpr std::string_view kNoCodeCfg = "XX13";
inline constexpr std::string_view kNoComportIni = "XX14";
inline constexpr std::string_view kDuplicateItem = "XX15";
}  // namespace codes

}  // namespace card_client
