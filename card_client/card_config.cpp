#include "card_client/card_config.h"

#include <algorithm>
#include <cctype>

#include "platform/file.h"

namespace card_client {

namespace {

std::string_view Trim(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1));
  }
  return lines;
}

}  // namespace

std::optional<std::vector<std::string>> LoadStatusWords(const std::filesystem::path& file) {
  const std::optional<std::string> text = platform::ReadFileText(file);
  if (!text) return std::nullopt;
  std::vector<std::string> words;
  for (std::string_view line : Lines(*text)) words.emplace_back(Trim(line));
  return words;
}

std::string ReadIniValue(const std::filesystem::path& file, std::string_view section, std::string_view key,
                         std::string_view defaultValue) {
  const std::optional<std::string> text = platform::ReadFileText(file);
  if (!text) return std::string(defaultValue);
  bool inSection = false;
  for (std::string_view line : Lines(*text)) {
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      inSection = close != std::string_view::npos && EqualNoCase(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (inSection && equals != std::string_view::npos && EqualNoCase(Trim(line.substr(0, equals)), key))
      return std::string(Trim(line.substr(equals + 1)));
  }
  return std::string(defaultValue);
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
