#include "base/hex.h"

#include <array>

#include "base/error.h"

namespace base {
namespace {

// The value of each character as a hexadecimal digit, -1 for any other.
constexpr std::array<std::int8_t, 256> kDigitValues = [] {
  std::array<std::int8_t, 256> values{};
  for (int c = 0; c < 256; ++c) {
    values[c] = c >= '0' && c <= '9'   ? static_cast<std::int8_t>(c - '0')
                : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
                                       : static_cast<std::int8_t>(-1);
  }
  return values;
}();

}  // namespace

int HexDigitValue(char c) { return kDigitValues[static_cast<unsigned char>(c)]; }

std::string BytesToHex(std::span<const std::uint8_t> bytes, THexCase letters) {
  const char* digits = letters == THexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text(bytes.size() * 2, '\0');
  char* out = text.data();
  for (std::uint8_t b : bytes) {
    *out++ = digits[b >> 4];
    *out++ = digits[b & 15];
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
  std::vector<std::uint8_t> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexDigitValue(text[2 * i]);
    const int low = HexDigitValue(text[2 * i + 1]);
    if ((high | low) < 0) throw EConversion("not a hexadecimal pair");
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return bytes;
}

}  // namespace base
