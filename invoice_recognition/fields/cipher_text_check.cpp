/*
 * Checks a cipher text against the check value in its last byte. Two symbols pack into one byte,
 * so 84 symbols give 42 bytes and 108 give 54; a flag hidden in the longer form chooses between a
 * nibble check and a plain byte sum. Any other length or a foreign character fails.
 */
#include "invoice_recognition/fields/cipher_text_check.h"

#include <optional>
#include <vector>

namespace invoice_recognition {
namespace {

std::optional<int> SymbolValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  switch (c) {
    case '+':
      return 10;
    case '-':
      return 11;
    case '*':
      return 12;
    case '/':
      return 13;
    case '<':
      return 14;
    case '>':
      return 15;
    default:
      return std::nullopt;
  }
}

// Symbol pairs as bytes, the first symbol in the high nibble.
std::optional<std::vector<unsigned>> Pack(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<unsigned> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto high = SymbolValue(text[i]);
    const auto low = SymbolValue(text[i + 1]);
    if (!high || !low) return std::nullopt;
    bytes.push_back(static_cast<unsigned>(*high * 16 + *low));
  }
  return bytes;
}

}  // namespace

bool ByteSumCheck(std::string_view text) {
  if (text.size() != 84 && text.size() != 108) return false;
  const auto bytes = Pack(text);
  if (!bytes) return false;
  unsigned sum = 0;
  for (std::size_t i = 0; i + 1 < bytes->size(); ++i) sum += (*bytes)[i];
  // The sum leaves out the last byte: 300 % 256 is 44, so the text must end in 2*, which packs to
  // 2 * 16 + 12.
  return sum % 256 == bytes->back();
}

bool FlagBit(std::string_view text) {
  if (text.size() != 108) return false;
  auto bytes = Pack(text);
  if (!bytes) return false;
  // Bytes 0 to 23 unmask bytes 29 to 52, in this copy only; CheckCipherText sums the bytes as
  // printed.
  for (std::size_t i = 0; i < 24; ++i) (*bytes)[i + 29] ^= (*bytes)[i];
  return ((*bytes)[52] & 0x20) != 0;
}

bool CheckCipherText(std::string_view text) {
  if (text.size() == 108 && FlagBit(text)) {
    const auto bytes = Pack(text);
    if (!bytes) return false;
    unsigned sum = 0;
    for (std::size_t i = 0; i < 53; ++i) sum += (*bytes)[i];
    // The last byte's low nibble joins the sum and its high nibble is the check: 100 from the
    // others and a last byte of 0x95 give 105, and 105 % 16 is 9.
    sum += (*bytes)[53] % 16;
    return sum % 16 == (*bytes)[53] / 16;
  }
  return ByteSumCheck(text);
}

}  // namespace invoice_recognition
