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

}  // namespace disk_client
