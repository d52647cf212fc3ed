#include "card_common/crypto_component.h"

#include <cstdio>

namespace card_common {

std::string FormatMessage(const char* pattern, std::initializer_list<std::string> arguments) {
  std::string text;
  auto next = arguments.begin();
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      text += *p;
      continue;
    }
    const std::string_view rest(p);
    const std::string argument = next != arguments.end() ? *next++ : std::string();
    if (rest.starts_with("%d") || rest.starts_with("%s")) {
      text += argument;
      p += 1;
    } else if (rest.starts_with("%.2x")) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%.2x", static_cast<unsigned>(std::stoul(argument)));
      text += digits;
      p += 3;
    } else {
      text += '%';
    }
  }
  return text;
}

void TCryptoComponent::SetObjectID(const std::string& id) {
  if (id == FObjectID) return;
  FObjectID = id;
  ChangeOID();
}

void TCryptoComponent::ChangeOID() { Notify(OnChangeOID); }

void TCryptoComponent::Error(const char* pattern, std::initializer_list<std::string> arguments) {
  throw ErrorCipher(FormatMessage(pattern, arguments));
}

}  // namespace card_common
