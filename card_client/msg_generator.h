#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "card_client/error_table.h"

namespace card_client {

// The one message the client posts to the host: WM_USER + 11.
inline constexpr std::uint32_t kCardMessage = 0x0400 + 11;

// What wParam of a posted message means.
enum class TCardEvent : std::uint32_t {
  Error = 1,           // lParam: the error text in the shared buffer
  Challenge = 2,       // lParam: 16 hexadecimal characters in the shared buffer
  PinRequested = 3,    // lParam: 0
  UpdateResult = 4,    // lParam: 1 success, 0 failure
  PackageWritten = 5,  // lParam: the package size in bytes, 0 on failure
  UserInfoReady = 6,   // lParam: 1
};

// Posts one window message (window, message, wParam, lParam); a failed post
// is not reported.
using TPostFunction = std::function<void(std::uintptr_t, std::uint32_t, std::uintptr_t, std::intptr_t)>;

// The longest text a message carries, in bytes.
inline constexpr std::size_t kMessageTextLimit = 512;
// The one buffer behind the text messages, zero-terminated. It belongs to the
// library and lives as long as the library is loaded: a host may handle a
// posted message after freeObjects has destroyed the operator that posted it.
using TMessageText = std::array<char, kMessageTextLimit + 1>;

// Builds and posts the messages that carry every result to the host. Texts
// go through one buffer that the next text message overwrites: hosts read the
// text while handling the message.
class TMsgGenerator {
 public:
  static constexpr std::size_t kTextLimit = kMessageTextLimit;

  TMsgGenerator(TPostFunction post, TMessageText& text) : FPost(std::move(post)), FText(text) {}

  void SetWindow(std::uintptr_t window) { FWindow = window; }
  std::uintptr_t Window() const { return FWindow; }

  void PostMsg(TCardEvent event, std::intptr_t lParam);
  // "方法名:<method>  错误代码:<error text of the code>", in GBK.
  void PostError(std::string_view method, std::string_view code);
  void PostText(std::string_view text);
  void PostAskVerify(std::intptr_t n) { PostMsg(TCardEvent::PinRequested, n); }
  void PostUpdateResult(std::intptr_t n) { PostMsg(TCardEvent::UpdateResult, n); }
  void PostGenResult(std::intptr_t n) { PostMsg(TCardEvent::PackageWritten, n); }
  void PostUserInfoDone(std::intptr_t n) { PostMsg(TCardEvent::UserInfoReady, n); }

  // The text of the last text message, zero-terminated.
  const char* TextBuffer() const { return FText.data(); }
  // The error text that PostError would post, as UTF-8.
  std::string ErrorMessage(std::string_view method, std::string_view code) const;

 private:
  // Cut at a byte count, which may fall inside a GBK character.
  void FillBuffer(std::string_view bytes);

  TPostFunction FPost;
  std::uintptr_t FWindow = 0;
  TRockey400Error FErrors;
  TMessageText& FText;
};

}  // namespace card_client
