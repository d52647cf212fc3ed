#include "disk_client/disk_settings.h"

#include <algorithm>
#include <cctype>

#include "platform/file.h"

namespace disk_client {
namespace {

std::string Trim(const std::string& text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  const auto begin = std::find_if_not(text.begin(), text.end(), blank);
  const auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return begin < end ? std::string(begin, end) : std::string();
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> IniValue(const std::string& text, const std::string& section, const std::string& key) {
  bool inSection = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      inSection = SameText(Trim(line.substr(1, line.size() - 2)), section);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (inSection && equals != std::string::npos && SameText(Trim(line.substr(0, equals)), key))
      return Trim(line.substr(equals + 1));
  }
  return std::nullopt;
}

std::string ReadAccessValue(const std::filesystem::path& iniFile) {
  const std::optional<std::string> text = platform::ReadFileText(iniFile);
  if (!text) return kDefaultAccessValue;
  const std::optional<std::string> value = IniValue(*text, "TaxDisk", "AccessValue");
  if (!value || value->size() != 8 ||
      !std::all_of(value->begin(), value->end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return kDefaultAccessValue;
  return *value;
}

}  // namespace disk_client
