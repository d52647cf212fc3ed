#include "base/hex.h"

#include "base/error.h"

namespace base {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string BytesToHex(std::span<const std::uint8_t> bytes, THexCase letters) {
  const char* digits = letters == THexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::vector<std::uint8_t> HexToBytes(std::string_view text, TOddHex odd) {
  std::string padded;
  if (text.size() % 2 != 0) {
    if (odd == TOddHex::Reject) throw EConversion("hexadecimal text of odd length");
    padded = odd == TOddHex::AppendZero ? std::string(text) + '0' : '0' + std::string(text);
    text = padded;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigitValue(text[i]);
    int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) throw EConversion("not a hexadecimal pair");
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

}  // namespace base
