#include "platform/code_page.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

#ifdef _WIN32
constexpr UINT kGbk = 936;

std::u16string MultiByteToUtf16(UINT codePage, std::string_view text) {
  if (text.empty()) return {};
  int length = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::u16string result(static_cast<std::size_t>(length), u'\0');
  ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(result.data()), length);
  return result;
}

std::string Utf16ToMultiByte(UINT codePage, std::u16string_view text) {
  if (text.empty()) return {};
  auto wide = reinterpret_cast<const wchar_t*>(text.data());
  int length = ::WideCharToMultiByte(codePage, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string result(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(codePage, 0, wide, static_cast<int>(text.size()), result.data(), length, nullptr, nullptr);
  return result;
}
#else
// iconv between GBK and UTF-16LE; a byte that does not convert is replaced and skipped.
std::string Iconv(const char* to, const char* from, std::string_view input, std::string_view replacement,
                  std::size_t inputUnit) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string output;
  char buffer[1024];
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t done = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    output.append(buffer, static_cast<std::size_t>(out - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      output += replacement;
      std::size_t skip = inLeft < inputUnit ? inLeft : inputUnit;
      in += skip;
      inLeft -= skip;
    }
  }
  ::iconv_close(cd);
  return output;
}

std::u16string FromUtf16Le(const std::string& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                    static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
  return text;
}

std::string ToUtf16Le(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}
#endif

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  std::u16string result;
  result.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(utf8[k]); };
    std::uint8_t lead = byte(i);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    bool valid = extra >= 0 && utf8.size() - i > static_cast<std::size_t>(extra);
    std::uint32_t code = valid ? lead & (0x7F >> extra) : 0;
    for (int k = 1; valid && k <= extra; ++k) {
      std::uint8_t next = byte(i + static_cast<std::size_t>(k));
      valid = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3F);
    }
    if (!valid || code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      result += kReplacement;
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      result += static_cast<char16_t>(0xD800 + (code >> 10));
      result += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      result += static_cast<char16_t>(code);
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kReplacement;
    }
    if (code < 0x80) {
      result += static_cast<char>(code);
    } else if (code < 0x800) {
      result += static_cast<char>(0xC0 | code >> 6);
      result += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      result += static_cast<char>(0xE0 | code >> 12);
      result += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      result += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      result += static_cast<char>(0xF0 | code >> 18);
      result += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      result += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      result += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return result;
}

#ifdef _WIN32
std::u16string GbkToUtf16(std::string_view gbk) { return MultiByteToUtf16(kGbk, gbk); }
std::string Utf16ToGbk(std::u16string_view text) { return Utf16ToMultiByte(kGbk, text); }
std::u16string AnsiToUtf16(std::string_view ansi) { return MultiByteToUtf16(CP_ACP, ansi); }
std::string Utf16ToAnsi(std::u16string_view text) { return Utf16ToMultiByte(CP_ACP, text); }
#else
std::u16string GbkToUtf16(std::string_view gbk) {
  return FromUtf16Le(Iconv("UTF-16LE", "GBK", gbk, std::string("\xFD\xFF", 2), 1));
}
std::string Utf16ToGbk(std::u16string_view text) { return Iconv("GBK", "UTF-16LE", ToUtf16Le(text), "?", 2); }
std::u16string AnsiToUtf16(std::string_view ansi) { return Utf8ToUtf16(ansi); }
std::string Utf16ToAnsi(std::u16string_view text) { return Utf16ToUtf8(text); }
#endif

}  // namespace platform
