#include "base/base64.h"

namespace base {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int Base64SextetValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string Base64Encode(std::span<const std::uint8_t> bytes, std::size_t lineLength) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t column = 0;
  auto put = [&](char c) {
    if (lineLength > 0 && column == lineLength) {
      text += "\r\n";
      column = 0;
    }
    text += c;
    ++column;
  };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) put(kAlphabet[group >> shift & 63]);
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    put(kAlphabet[group >> 18 & 63]);
    put(kAlphabet[group >> 12 & 63]);
    put(rest == 2 ? kAlphabet[group >> 6 & 63] : '=');
    put('=');
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int count = 0;
  int padding = 0;
  for (char c : text) {
    if (IsSpace(c)) continue;
    if (c == '=') {
      if (count < 2) return std::nullopt;
      ++padding;
      ++count;
    } else {
      int value = Base64SextetValue(c);
      if (value < 0 || padding > 0) return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(value);
      ++count;
    }
    if (count == 4) {
      group <<= 6 * padding;
      bytes.push_back(static_cast<std::uint8_t>(group >> 16));
      if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
      if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
      if (padding > 0) {
        count = -1;  // nothing may follow the padding but white space
        continue;
      }
      group = 0;
      count = 0;
    } else if (count > 4 || count < 0) {
      return std::nullopt;
    }
  }
  if (count != 0 && count != -1) return std::nullopt;
  return bytes;
}

}  // namespace base
