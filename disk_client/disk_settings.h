#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace disk_client {

// The disk access value sent before every read of the identity record, as
// eight hexadecimal digits.
inline constexpr const char* kDefaultAccessValue = "5C3A9E17";

// The access value of [TaxDisk] AccessValue in comport.ini beside the host
// program; the default when the file, the key or a valid value is missing.
std::string ReadAccessValue(const std::filesystem::path& iniFile);

// The value of a key in a section of an INI text, compared without regard
// to case; nullopt when missing.
std::optional<std::string> IniValue(const std::string& text, const std::string& section, const std::string& key);

}  // namespace disk_client
