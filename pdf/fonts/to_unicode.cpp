#include "pdf/fonts/to_unicode.h"

#include <cctype>

namespace pdf::fonts {
namespace {

constexpr std::int32_t kArray = -2;
constexpr std::int32_t kNothing = -1;
// Bounds an array destination list so that a range such as <0000> <FFFF>
// cannot make the scanner read 65536 destinations out of nothing.
constexpr std::uint32_t kMaxArrayCodes = 65536;

// The reader works on the rest of a section, which it shortens as it reads.
struct TSectionReader {
  std::string_view Rest;

  // The next hexadecimal string as a number; kArray for a "[", kNothing at the end.
  std::int64_t Token(std::size_t* digits = nullptr) {
    const std::size_t open = Rest.find('<'), close = Rest.find('>'), bracket = Rest.find('[');
    if (bracket != std::string_view::npos && (open == std::string_view::npos || bracket < open)) {
      Rest.remove_prefix(bracket + 1);
      return kArray;
    }
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
      Rest = {};
      return kNothing;
    }
    const std::string_view hex = Rest.substr(open + 1, close - open - 1);
    Rest.remove_prefix(close + 1);
    if (digits) *digits = hex.size();
    if (hex.empty() || hex.size() > 8) return kNothing;
    std::int64_t value = 0;
    for (char c : hex) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return kNothing;
      value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    return value;
  }

  // True, with the "]" read, when the array ends before the next string.
  bool ArrayEnds() {
    const std::size_t open = Rest.find('<'), close = Rest.find(']');
    if (close == std::string_view::npos || (open != std::string_view::npos && open < close)) return false;
    Rest.remove_prefix(close + 1);
    return true;
  }

  std::vector<std::int32_t> Codes() {
    const std::size_t open = Rest.find('<'), close = Rest.find('>'), bracket = Rest.find('[');
    if (bracket != std::string_view::npos && (open == std::string_view::npos || bracket < open)) {
      Rest.remove_prefix(bracket + 1);
      return {kArray};
    }
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
      Rest = {};
      return {kNothing};
    }
    std::string_view hex = Rest.substr(open + 1, close - open - 1);
    Rest.remove_prefix(close + 1);
    std::vector<std::int32_t> values;
    auto group = [](std::string_view digits) {
      std::int32_t value = 0;
      for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return kNothing;
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
      }
      return value;
    };
    if (hex.empty()) return {kNothing};
    if (hex.size() <= 4) return {group(hex)};
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) values.push_back(group(hex.substr(i, 4)));
    return values;
  }
};

std::string_view Between(std::string_view text, std::string_view begin, std::string_view end,
                         std::string_view fallbackEnd, std::size_t& consumed) {
  const std::size_t start = text.find(begin);
  std::size_t stop = text.find(end, start);
  if (stop == std::string_view::npos && !fallbackEnd.empty()) stop = text.find(fallbackEnd, start);
  if (stop == std::string_view::npos) stop = text.size();
  consumed = std::min(text.size(), stop + end.size());
  return text.substr(start + begin.size(), stop - start - begin.size());
}

void ReadRanges(std::string_view body, TPDFCMap& entries) {
  TSectionReader reader{body};
  for (;;) {
    const std::int64_t lo = reader.Token(), hi = reader.Token();
    if (lo < 0 || hi < 0) return;
    const std::vector<std::int32_t> destination = reader.Codes();
    if (destination[0] == kArray) {
      for (std::int64_t code = lo; code <= hi && code - lo < kMaxArrayCodes; ++code) {
        // An array shorter than its range ends at its "]"; the entries after it stay.
        if (reader.ArrayEnds()) break;
        const std::vector<std::int32_t> item = reader.Codes();
        if (item[0] < 0) break;
        if (code <= 0xFFFF && item[0] <= 0xFFFE)
          entries.push_back({static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(code), item});
      }
      continue;
    }
    if (destination[0] < 0) return;
    if (lo <= 0xFFFF && hi <= 0xFFFF)
      entries.push_back({static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(hi), destination});
  }
}

void ReadChars(std::string_view body, TPDFCMap& entries) {
  TSectionReader reader{body};
  for (;;) {
    const std::int64_t code = reader.Token();
    if (code < 0) return;
    const std::vector<std::int32_t> destination = reader.Codes();
    if (destination[0] < 0) return;
    if (code <= 0xFFFF)
      entries.push_back({static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(code), destination});
  }
}

}  // namespace

TPDFCMap ParseToUnicodeRanges(std::string_view text, bool& oneByte) {
  TPDFCMap entries;
  oneByte = false;
  const std::size_t begin = text.find("begincodespacerange");
  if (begin == std::string_view::npos) return entries;
  const std::size_t end = text.find("endcodespacerange", begin);
  if (end == std::string_view::npos) return entries;
  TSectionReader space{text.substr(begin, end - begin)};
  std::size_t digits = 0;
  const std::int64_t low = space.Token(&digits);
  oneByte = low >= 0 && digits == 2;
  const std::int64_t high = space.Token();
  if (low < 0 || high < 0) return entries;
  std::string_view rest = text.substr(end + 17);
  for (;;) {
    std::size_t range = rest.find("beginbfrange"), chars = rest.find("beginbfchar");
    bool cid = false;
    if (range == std::string_view::npos && chars == std::string_view::npos) {
      range = rest.find("begincidrange");
      chars = rest.find("begincidchar");
      cid = true;
    }
    if (range == std::string_view::npos && chars == std::string_view::npos) break;
    std::size_t consumed = 0;
    if (range < chars) {
      ReadRanges(cid ? Between(rest, "begincidrange", "endcidrange", "", consumed)
                     : Between(rest, "beginbfrange", "endbfrange", "", consumed),
                 entries);
    } else {
      ReadChars(cid ? Between(rest, "begincidchar", "endcidchar", "endcmap", consumed)
                    : Between(rest, "beginbfchar", "endbfchar", "endcmap", consumed),
                entries);
    }
    rest.remove_prefix(consumed);
  }
  return entries;
}

std::u16string ToUnicodeEntryText(const TPDFCMapEntry& entry, std::uint32_t code) {
  std::u16string text;
  for (std::size_t i = 0; i < entry.Destination.size(); ++i) {
    std::uint32_t unit = static_cast<std::uint32_t>(entry.Destination[i]);
    if (i + 1 == entry.Destination.size()) unit += code - entry.First;
    text.push_back(static_cast<char16_t>(unit & 0xFFFF));
  }
  return text;
}

TUnicodeTexts ApplyToUnicodeRanges(const TPDFCMap& entries, const TUnicodeTexts& texts) {
  TUnicodeTexts result = texts;
  for (const TPDFCMapEntry& entry : entries) {
    if (entry.First > 255) continue;
    for (std::uint32_t code = entry.First; code <= entry.Last && code < 256; ++code)
      result[code] = ToUnicodeEntryText(entry, code);
  }
  return result;
}

std::u16string ToUnicodeText(const TPDFCMap& entries, std::uint32_t code) {
  for (const TPDFCMapEntry& entry : entries)
    if (entry.First <= code && code <= entry.Last) return ToUnicodeEntryText(entry, code);
  return {};
}

}  // namespace pdf::fonts
