#include "card_client/card_config.h"

#include <algorithm>

#include "base/text.h"
#include "platform/file.h"

namespace card_client {

std::optional<std::vector<std::string>> LoadStatusWords(const std::filesystem::path& file) {
  const std::optional<std::string> text = platform::ReadFileText(file);
  if (!text) return std::nullopt;
  std::vector<std::string> words;
  for (std::string_view line : base::SplitLines(*text)) words.emplace_back(base::TrimBlanks(line));
  return words;
}

namespace {

// Names that Windows opens as a device in any folder and with any extension.
bool IsDeviceName(std::string_view stem) {
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"})
    if (base::SameTextIgnoringCase(stem, device)) return true;
  if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
  return base::SameTextIgnoringCase(stem.substr(0, 3), "COM") || base::SameTextIgnoringCase(stem.substr(0, 3), "LPT");
}

}  // namespace

std::string SafeFileName(std::string_view name) {
  std::string safe;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool reserved =
        byte < 0x20 || byte == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    safe += reserved ? '_' : c;
  }
  // A name of dots alone would name the folder or its parent.
  if (std::all_of(safe.begin(), safe.end(), [](char c) { return c == '.'; }))
    std::replace(safe.begin(), safe.end(), '.', '_');
  if (IsDeviceName(std::string_view(safe).substr(0, safe.find('.')))) safe.insert(0, "_");
  return safe;
}

}  // namespace card_client
