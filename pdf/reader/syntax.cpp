#include "pdf/reader/syntax.h"

#include <algorithm>

namespace pdf::reader {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Reads up to three octal digits at `at`; returns the byte and moves `at`.
char ReadOctal(std::string_view text, std::size_t& at) {
  int value = 0;
  for (int n = 0; n < 3 && at < text.size() && IsOctal(text[at]); ++n, ++at) value = value * 8 + (text[at] - '0');
  return static_cast<char>(value & 0xFF);
}

bool SimpleEscape(char c, char& out) {
  switch (c) {
    case 'b':
      out = 8;
      return true;
    case 't':
      out = 9;
      return true;
    case 'n':
      out = 10;
      return true;
    case 'f':
      out = 12;
      return true;
    case 'r':
      out = 13;
      return true;
    case '(':
    case ')':
    case '\\':
      out = c;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string DecodeLiteralBody(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  std::size_t at = 0;
  while (at < body.size()) {
    char c = body[at];
    if (c == '\\') {
      if (at + 1 >= body.size()) {
        out += c;
        break;
      }
      char next = body[at + 1];
      char escaped;
      if (IsOctal(next)) {
        at += 1;
        out += ReadOctal(body, at);
      } else if (next == '\n') {
        at += 2;
      } else if (next == '\r') {
        at += 2;
        if (at < body.size() && body[at] == '\n') ++at;
      } else if (SimpleEscape(next, escaped)) {
        out += escaped;
        at += 2;
      } else {
        out += next;
        at += 2;
      }
    } else if (c == '\r') {
      out += '\n';
      at += (at + 1 < body.size() && body[at + 1] == '\n') ? 2 : 1;
    } else {
      out += c;
      ++at;
    }
  }
  return out;
}

std::string DecodeContentLiteral(std::string_view text) {
  if (text.size() < 2) return {};
  std::string_view body = text.substr(1, text.size() - 2);
  std::string out;
  out.reserve(body.size());
  std::size_t at = 0;
  while (at < body.size()) {
    char c = body[at];
    if (c != '\\' || at + 1 >= body.size()) {
      out += c;
      ++at;
      continue;
    }
    char next = body[at + 1];
    char escaped;
    if (SimpleEscape(next, escaped)) {
      out += escaped;
      at += 2;
    } else if (next == '\r') {
      at += 2;
      if (at < body.size() && body[at] == '\n') ++at;
    } else if (next == '\n') {
      at += 2;
    } else if (IsOctal(next)) {
      at += 1;
      out += ReadOctal(body, at);
    } else {
      at += 1;  // the backslash is dropped, the character is copied next
    }
  }
  return out;
}

std::string DecodeHexDigits(std::string_view digits) {
  std::string nibbles;
  nibbles.reserve(digits.size());
  for (char c : digits)
    if (HexValue(c) >= 0) nibbles += c;
  if (nibbles.size() % 2) nibbles += '0';
  std::string out;
  out.reserve(nibbles.size() / 2);
  for (std::size_t i = 0; i < nibbles.size(); i += 2)
    out += static_cast<char>(HexValue(nibbles[i]) * 16 + HexValue(nibbles[i + 1]));
  return out;
}

std::string HexStringToBytes(std::string_view text) {
  if (text.size() < 2 || text.front() != '<' || text.back() != '>') return {};
  std::string kept;
  for (char c : text.substr(1, text.size() - 2)) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || (c >= '0' && c <= '9')) kept += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  if (kept.size() % 2) kept += '0';
  std::string out;
  out.reserve(kept.size() / 2);
  for (std::size_t i = 0; i < kept.size(); i += 2) {
    int high = HexValue(kept[i]);
    int low = HexValue(kept[i + 1]);
    out += static_cast<char>(high < 0 || low < 0 ? 0 : high * 16 + low);
  }
  return out;
}

std::string DecodeNameText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '#' && i + 2 < text.size() + 0 && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::size_t> StreamDataStart(std::string_view text, std::size_t after) {
  std::size_t at = after;
  while (at < text.size() && (text[at] == 0 || text[at] == 9 || text[at] == 12 || text[at] == ' ')) ++at;
  if (text.substr(std::min(at, text.size()), 2) == "\r\n") return at + 2;
  if (at < text.size() && (text[at] == '\r' || text[at] == '\n')) return at + 1;
  return std::nullopt;
}

}  // namespace pdf::reader
