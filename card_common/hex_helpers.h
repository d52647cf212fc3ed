#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace card_common {

// Hexadecimal text of the crypto components: upper case out, either case in.
// Reversed means the text is a big-endian number and the bytes little-endian.
std::string BytesToHex(std::span<const std::uint8_t> bytes, bool reversed = false);
// An odd-length text gets "0" in front when reversed and at the end otherwise.
// A pair that is not hexadecimal raises base::EConversion.
std::vector<std::uint8_t> HexToBytes(std::string_view text, bool reversed = false);
std::size_t HexByteCount(std::string_view text);

// -1, 0 or 1 by the first differing byte, compared unsigned.
int CompareBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
std::vector<std::uint8_t> ReverseCopy(std::span<const std::uint8_t> source);
// The index of the first "name=value" entry whose value equals value, without
// regard to case; -1 when there is none.
int IndexOfValue(const std::vector<std::string>& list, std::string_view value);

std::string OidBytesToText(std::span<const std::uint8_t> bytes);
// Hexadecimal DER content of a dotted identifier of three or more arcs; empty
// text when the identifier is malformed.
std::string OidTextToHex(std::string_view text);

// In parentheses: 64-bit Windows headers define a RotateLeft32 macro.
std::uint32_t(RotateLeft32)(std::uint32_t value, unsigned count);

// The bytes of an 8-bit string, one a character, and back.
inline std::span<const std::uint8_t> TextBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string BytesToString(std::span<const std::uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// count bytes from the system random source, each drawn evenly from low..high.
std::vector<std::uint8_t> RandomBytesInRange(std::size_t count, std::uint8_t low, std::uint8_t high);

}  // namespace card_common
