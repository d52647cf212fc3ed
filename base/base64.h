#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Standard alphabet with '=' padding; lineLength > 0 breaks the text with CR LF.
std::string Base64Encode(std::span<const std::uint8_t> bytes, std::size_t lineLength = 0);

// The value of one character of the standard alphabet, or -1.
int Base64SextetValue(char c);

// Skips white space; anything else outside the alphabet, misplaced padding or
// a dangling character gives nullopt.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace base
