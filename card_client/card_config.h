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

// The value of a key in an INI file, or the default when the file, the
// section or the key is missing. Section and key names ignore letter case,
// as the system's INI reader does.
std::string ReadIniValue(const std::filesystem::path& file, std::string_view section, std::string_view key,
                         std::string_view defaultValue);

// Characters that can't stand in a file name (separators, control and
// reserved characters) replaced by '_'. The name is made of card data.
std::string SafeFileName(std::string_view name);

}  // namespace card_client
