#include "card_common/ini_file.h"

#include "base/text.h"
#include "platform/file.h"

namespace card_common {

std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = false;
  for (std::string_view line : base::SplitLines(text)) {
    line = base::TrimBlanks(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      inSection = close != std::string_view::npos &&
                  base::SameTextIgnoringCase(base::TrimBlanks(line.substr(1, close - 1)), section);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (inSection && equals != std::string_view::npos &&
        base::SameTextIgnoringCase(base::TrimBlanks(line.substr(0, equals)), key))
      return std::string(base::TrimBlanks(line.substr(equals + 1)));
  }
  return std::nullopt;
}

std::optional<std::string> ReadIniValue(const std::filesystem::path& file, std::string_view section,
                                        std::string_view key) {
  const std::optional<std::string> text = platform::ReadFileText(file);
  return text ? IniValue(*text, section, key) : std::nullopt;
}

}  // namespace card_common
