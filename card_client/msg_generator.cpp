#include "card_client/msg_generator.h"

#include <algorithm>

#include "platform/code_page.h"

namespace card_client {

void TMsgGenerator::PostMsg(TCardEvent event, std::intptr_t lParam) {
  if (FPost) FPost(FWindow, kCardMessage, static_cast<std::uintptr_t>(event), lParam);
}

std::string TMsgGenerator::ErrorMessage(std::string_view method, std::string_view code) const {
  return "方法名:" + std::string(method) + "  错误代码:" + FErrors.GetErrorText(code);
}

void TMsgGenerator::PostError(std::string_view method, std::string_view code) {
  FillBuffer(platform::Utf8ToGbk(ErrorMessage(method, code)));
  PostMsg(TCardEvent::Error, reinterpret_cast<std::intptr_t>(FText.data()));
}

void TMsgGenerator::PostText(std::string_view text) {
  FillBuffer(text);
  PostMsg(TCardEvent::Challenge, reinterpret_cast<std::intptr_t>(FText.data()));
}

void TMsgGenerator::FillBuffer(std::string_view bytes) {
  const std::size_t count = std::min(bytes.size(), kTextLimit);
  std::copy_n(bytes.data(), count, FText.data());
  FText[count] = '\0';
}

}  // namespace card_client
