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
  return safe;
}

}  // namespace card_client
