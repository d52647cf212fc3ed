#include <cstdint>

#include "pdf/reader/filters.h"

namespace pdf::reader {
namespace {

void AppendGroup(std::string& out, std::string_view group, std::size_t keep, bool partial) {
  std::uint64_t value = 0;
  for (char c : group) value = value * 85 + static_cast<std::uint64_t>(c - 33);
  const std::uint64_t limit = 0xFFFFFFFFull;
  bool tooLarge = partial ? value >= limit : value > limit;
  if (tooLarge) value = 0;
  for (std::size_t i = 0; i < keep; ++i) out += static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

}  // namespace

std::string ASCII85DecodeText(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t mark = std::string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == 'z') {
      kept += "!!!!!";
    } else if (c >= '!' && c <= 'u') {
      kept += c;
    } else if (c == '~') {
      kept += c;
      if (i + 1 < text.size() && text[i + 1] == '>') mark = kept.size() + 1;
    }
  }
  if (mark != std::string::npos && mark <= kept.size()) kept.resize(mark);
  if (kept.size() >= 2 && kept.compare(kept.size() - 2, 2, "~>") == 0) kept.resize(kept.size() - 2);
  // Text without an end marker decodes as far as it goes; stray "~" count
  // for nothing.
  std::erase(kept, '~');
  std::string out;
  out.reserve(kept.size() / 5 * 4 + 4);
  std::size_t at = 0;
  for (; at + 5 <= kept.size(); at += 5) AppendGroup(out, std::string_view(kept).substr(at, 5), 4, false);
  std::size_t rest = kept.size() - at;
  if (rest >= 2) {
    std::string group = kept.substr(at) + std::string(5 - rest, 'u');
    AppendGroup(out, group, rest - 1, true);
  }
  return out;
}

}  // namespace pdf::reader
