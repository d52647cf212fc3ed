#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace card_common {

// The value of a key in a section of an INI text, as the system's INI reader
// finds it: section and key names ignore letter case, blanks around names
// and values go, lines starting with ';' are comments, the first match
// counts. nullopt when the section or the key is missing.
std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key);

// The same from a file; nullopt also when the file can't be read.
std::optional<std::string> ReadIniValue(const std::filesystem::path& file, std::string_view section,
                                        std::string_view key);

}  // namespace card_common
