#include "pdf/fonts/character_map.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/error.h"

namespace pdf::fonts {
namespace {

constexpr std::string_view kWhitespace{"\0\t\n\f\r ", 6};
// Real CMaps hold well under this many explicit mappings; the bound keeps a
// hostile range such as <00000000> <FFFFFFFF> from exhausting memory.
constexpr std::size_t kMaxMappings = 1u << 20;

std::string TargetBytes(std::uint64_t value, std::size_t size) {
  std::string bytes(size, '\0');
  if (size == 2 || size == 4) {
    for (std::size_t i = 0; i < size; ++i) bytes[size - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  } else {
    // Other lengths keep the value's leading bytes.
    std::string full(4, '\0');
    for (int i = 0; i < 4; ++i) full[3 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    for (std::size_t i = 0; i < size && i < 4; ++i) bytes[i] = full[i];
  }
  return bytes;
}

int TokenByteCount(const std::string& token) { return static_cast<int>((token.size() - 2) / 2); }

bool ParseDecimal(const std::string& token, std::int64_t& value) {
  std::size_t begin = token.find_first_not_of(' ');
  std::size_t end = token.find_last_not_of(' ');
  if (begin == std::string::npos) return false;
  std::string_view digits(token.data() + begin, end - begin + 1);
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.size() > 18) return false;
  std::int64_t result = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  value = negative ? -result : result;
  return true;
}

}  // namespace

bool IsHexToken(const std::string& token) { return token.size() >= 2 && token.front() == '<' && token.back() == '>'; }

bool IsCMapNumber(const std::string& token) {
  if (IsHexToken(token)) {
    if (token.size() == 2 || token.size() > 2 + 16) return false;
    for (std::size_t i = 1; i + 1 < token.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(token[i]))) return false;
    return token.size() < 2 + 16 || token[1] < '8';
  }
  std::int64_t value;
  return ParseDecimal(token, value) && value >= 0;
}

std::uint32_t CMapNumber(const std::string& token) {
  if (IsHexToken(token)) {
    if (!IsCMapNumber(token)) throw base::EConversion("bad hex number in CMap");
    std::uint64_t value = std::stoull(token.substr(1, token.size() - 2), nullptr, 16);
    return static_cast<std::uint32_t>(value);
  }
  std::int64_t value;
  if (!ParseDecimal(token, value)) throw base::EConversion("bad number in CMap: " + token.substr(0, 40));
  return static_cast<std::uint32_t>(value);
}

void TPDFCharacterMap::AddMapping(int inputSize, std::uint32_t code, const std::string& target) {
  if (FMappingCount >= kMaxMappings) return;
  ++FMappingCount;
  auto section = std::find_if(FSections.begin(), FSections.end(), [&](const TPDFCharacterMapSection& s) {
    return s.InputSize == inputSize && s.TargetSize == static_cast<int>(target.size());
  });
  if (section == FSections.end()) {
    FSections.push_back({inputSize, static_cast<int>(target.size()), {}, {}});
    section = FSections.end() - 1;
  }
  auto at = std::upper_bound(section->Codes.begin(), section->Codes.end(), code);
  const auto offset = at - section->Codes.begin();
  section->Codes.insert(at, code);
  section->Targets.insert(section->Targets.begin() + offset, target);
}

void TPDFCharacterMap::AddCodespaceRange(std::uint32_t low, std::uint32_t high, int byteCount) {
  FCodespace.push_back({low, high, byteCount});
}

void TPDFCharacterMap::AddCIDRange(std::uint32_t low, std::uint32_t high, std::uint32_t cid) {
  FCIDRanges.push_back({low, high, cid});
  FCIDIndex.Valid = false;
}

void TPDFCharacterMap::AddDestinationRange(std::uint32_t low, std::uint32_t high, std::uint32_t first) {
  FDestinationRanges.push_back({low, high, first});
  FDestinationIndex.Valid = false;
}

void TPDFCharacterMap::BuildIndex(const std::vector<TCodeRange>& ranges, TIndex& index) {
  index.Pieces.clear();
  for (const TCodeRange& range : ranges) {
    if (range.High < range.Low) continue;
    // Insert the parts of [Low, High] that earlier ranges leave uncovered.
    std::uint64_t next = range.Low;
    auto it = index.Pieces.upper_bound(range.Low);
    if (it != index.Pieces.begin()) {
      auto before = std::prev(it);
      if (before->second.first >= next) next = static_cast<std::uint64_t>(before->second.first) + 1;
    }
    while (next <= range.High) {
      if (it == index.Pieces.end() || it->first > range.High) {
        index.Pieces.emplace(static_cast<std::uint32_t>(next), std::make_pair(range.High, &range));
        break;
      }
      if (it->first > next)
        index.Pieces.emplace(static_cast<std::uint32_t>(next), std::make_pair(it->first - 1, &range));
      next = static_cast<std::uint64_t>(it->second.first) + 1;
      ++it;
    }
  }
  index.Valid = true;
}

std::int64_t TPDFCharacterMap::Lookup(const std::vector<TCodeRange>& ranges, TIndex& index, std::uint32_t code) {
  if (!index.Valid) BuildIndex(ranges, index);
  auto it = index.Pieces.upper_bound(code);
  if (it == index.Pieces.begin()) return -1;
  --it;
  if (code > it->second.first) return -1;
  const TCodeRange& range = *it->second.second;
  return static_cast<std::int64_t>(range.First) + (code - range.Low);
}

std::int64_t TPDFCharacterMap::MapCode(std::uint32_t code) const {
  if (Identity) return code;
  switch (Type) {
    case TCMapType::CIDs:
      return Lookup(FCIDRanges, FCIDIndex, code);
    case TCMapType::Destinations:
      return Lookup(FDestinationRanges, FDestinationIndex, code);
    default:
      return -1;
  }
}

void TPDFCharacterMap::Clear() {
  FSections.clear();
  FCodespace.clear();
  FCIDRanges.clear();
  FDestinationRanges.clear();
  FMappingCount = 0;
  FCIDIndex.Valid = FDestinationIndex.Valid = false;
}

std::string TPDFCharacterMapParser::NextToken(TPDFByteBuffer& buffer) {
  const std::int64_t start = buffer.IndexOfOther(kWhitespace);
  if (start < 0) {
    buffer.SetPosition(buffer.Length());
    return {};
  }
  buffer.SetPosition(buffer.Position() + start);
  const char first = buffer.Peek();
  if (first == '%') {
    const std::int64_t end = buffer.IndexOfAny("\r\n");
    if (end < 0) {
      buffer.SetPosition(buffer.Length());
      return {};
    }
    return buffer.ReadText(end);
  }
  if (first == '[' || first == ']') return buffer.ReadText(1);
  if (first == '<') {
    const std::int64_t close = buffer.IndexOfByte('>');
    if (close < 0) {
      buffer.SetPosition(buffer.Length());
      return {};
    }
    return buffer.ReadText(buffer.Peek(1) == '<' ? close + 2 : close + 1);
  }
  const std::int64_t end = buffer.IndexOfAny(std::string(kWhitespace) + "%[]");
  if (end < 0) {
    buffer.SetPosition(buffer.Length());
    return {};
  }
  return buffer.ReadText(end);
}

// Entries skip comments, which embedded CMaps written by hand may carry.
std::string TPDFCharacterMapParser::NextEntryToken(TPDFByteBuffer& buffer) {
  std::string token = NextToken(buffer);
  while (!token.empty() && token[0] == '%') token = NextToken(buffer);
  return token;
}

void TPDFCharacterMapParser::DestinationEntry(const std::string& low, const std::string& high,
                                              const std::string& destination, TPDFCharacterMap& map) {
  const bool numbers =
      low.size() == high.size() && IsCMapNumber(low) && IsCMapNumber(high) && IsCMapNumber(destination);
  if (!numbers) {
    // Outside number positions only malformed tokens get here; a name raises.
    CMapNumber(low), CMapNumber(high), CMapNumber(destination);
    return;
  }
  const std::uint32_t lo = CMapNumber(low), hi = CMapNumber(high);
  std::uint64_t value = CMapNumber(destination);
  if (IsHexToken(low) && low.size() == 4) map.SingleByte = true;
  map.AddDestinationRange(lo, hi, static_cast<std::uint32_t>(value));
  const int n = IsHexToken(low) ? TokenByteCount(low) : 0;
  if (n == 0 || hi < lo) return;
  const std::size_t targetSize = n == 1 ? 2 : static_cast<std::size_t>(n);
  for (std::uint64_t code = lo; code <= hi; ++code, ++value) {
    map.AddMapping(n, static_cast<std::uint32_t>(code), TargetBytes(value, targetSize));
    if (code - lo >= kMaxMappings) break;
  }
}

void TPDFCharacterMapParser::ReadBlock(TPDFByteBuffer& buffer, const std::string& keyword, int count,
                                       TPDFCharacterMap& map) {
  const std::string end = "end" + keyword.substr(5);
  while (count > 0) {
    std::string first = NextEntryToken(buffer);
    if (first.empty() || first == end) return;
    if (keyword == "begincodespacerange") {
      std::string high = NextEntryToken(buffer);
      const std::uint32_t lo = CMapNumber(first), hi = CMapNumber(high);
      map.AddCodespaceRange(lo, hi, IsHexToken(first) ? TokenByteCount(first) : 0);
    } else if (keyword == "beginbfchar") {
      DestinationEntry(first, first, NextEntryToken(buffer), map);
    } else if (keyword == "beginbfrange") {
      std::string high = NextEntryToken(buffer);
      std::string destination = NextEntryToken(buffer);
      if (destination == "[") {
        const std::uint32_t lo = CMapNumber(first), hi = CMapNumber(high);
        const int digits = IsHexToken(first) ? static_cast<int>(first.size()) - 2 : 4;
        bool closed = false;
        for (std::uint64_t code = lo; code <= hi && code - lo < kMaxMappings; ++code) {
          std::string item = NextEntryToken(buffer);
          if (item.empty() || item == "]") {
            closed = true;
            break;
          }
          char text[24];
          std::snprintf(text, sizeof text, "<%0*llX>", digits, static_cast<unsigned long long>(code));
          DestinationEntry(text, text, item, map);
        }
        for (std::string token; !closed;) {
          token = NextEntryToken(buffer);
          closed = token.empty() || token == "]";
        }
      } else {
        DestinationEntry(first, high, destination, map);
      }
    } else {  // begincidchar, begincidrange
      std::string high = keyword == "begincidchar" ? first : NextEntryToken(buffer);
      std::string cid = NextEntryToken(buffer);
      if (cid == "[") return;
      if (IsHexToken(first) && first.size() == 4) map.SingleByte = true;
      const std::uint32_t lo = CMapNumber(first), hi = CMapNumber(high), value = CMapNumber(cid);
      if (first.size() == high.size()) map.AddCIDRange(lo, hi, value);
    }
    --count;
  }
}

std::unique_ptr<TPDFCharacterMap> TPDFCharacterMapParser::Parse(TPDFByteBuffer& buffer) {
  auto map = std::make_unique<TPDFCharacterMap>();
  std::string previous, token;
  bool body = false;
  for (;;) {
    token = NextToken(buffer);
    if (token.empty() || token == "endcmap") break;
    if (token == "/CMapType") {
      std::string value = NextToken(buffer);
      if (value == "0" || value == "1") map->Type = TCMapType::CIDs;
      if (value == "2") map->Type = TCMapType::Destinations;
      previous = value;
      continue;
    }
    if (token == "usecmap" && !previous.empty()) map->UseCMapName = previous.substr(1);
    if (token == "begincmap") body = true;
    if (body && (token == "begincodespacerange" || token == "beginbfchar" || token == "beginbfrange" ||
                 token == "begincidchar" || token == "begincidrange")) {
      std::int64_t count = 0;
      if (!ParseDecimal(previous, count) || count < 0) count = 0;
      ReadBlock(buffer, token, static_cast<int>(std::min<std::int64_t>(count, 1 << 24)), *map);
    }
    previous = token;
  }
  return map;
}

std::unique_ptr<TPDFCharacterMap> ParseCMapText(std::string_view text) {
  TPDFByteBuffer buffer;
  buffer.SetText(text);
  return TPDFCharacterMapParser().Parse(buffer);
}

}  // namespace pdf::fonts
