#include "disk_client/disk_settings.h"

#include <algorithm>
#include <cctype>

#include "card_common/ini_file.h"
#include "platform/file.h"

namespace disk_client {
std::string ReadAccessValue(const std::filesystem::path& iniFile) {
  const std::optional<std::string> text = platform::ReadFileText(iniFile);
  if (!text) return kDefaultAccessValue;
  const std::optional<std::string> value = card_common::IniValue(*text, "TaxDisk", "AccessValue");
  if (!value || value->size() != 8 ||
      !std::all_of(value->begin(), value->end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return kDefaultAccessValue;
  return *value;
}

}  // namespace disk_client
