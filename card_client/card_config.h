#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace card_client {

inline constexpr const char* kStatusWordFile = "code.cfg";
inline constexpr const char* kComportFile = "comport.ini";

// The accepted status words, one a line; nothing when the file is missing or
// unreadable.
std::optional<std::vector<std::string>> LoadStatusWords(const std::filesystem::path& file);

// Characters that can't stand in a file name (separators, control and
// reserved characters) replaced by '_', and a device name such as CON or
// LPT1 given a leading '_'. The name is made of card data.
std::string SafeFileName(std::string_view name);

}  // namespace card_client
