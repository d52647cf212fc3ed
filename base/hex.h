#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

enum class THexCase { Upper, Lower };

// What to do with a text of odd length.
enum class TOddHex {
  Reject,       // EConversion
  AppendZero,   // "ABC" reads as AB C0
  PrependZero,  // "ABC" reads as 0A BC, as for a big-endian number
};

std::string BytesToHex(std::span<const std::uint8_t> bytes, THexCase letters = THexCase::Upper);
// Reads either case. A pair that is not hexadecimal raises EConversion.
std::vector<std::uint8_t> HexToBytes(std::string_view text, TOddHex odd = TOddHex::Reject);
// The value of one hexadecimal digit, or -1.
int HexDigitValue(char c);

}  // namespace base
