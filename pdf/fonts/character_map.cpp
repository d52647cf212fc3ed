#include "pdf/fonts/character_map.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/error.h"

namespace pdf::fonts {
namespace {

constexpr std::string_view kWhitespace{"\0\t\n\f\r ", 6};
// Real CMaps hold well under this many explicit mappings; the bound keeps a
// hostile range such as <00000000> <FFFFFFFF> from exhausting memory.
constexpr std::size_t kMaxMappings = 1u << 20;

bool IsHexToken(const std::string& token) { return token.size() >= 2 && token.front() == '<' && token.back() == '>'; }

// The bytes of a code or target that a hex token stands for.
int ByteCountOf(const std::string& hexToken) { return static_cast<int>((hexToken.size() - 2) / 2); }

// A decimal integer, with blanks around it and an optional sign.
bool ParseDecimal(const std::string& token, std::int64_t& value) {
  const std::size_t begin = token.find_first_not_of(' ');
  if (begin == std::string::npos) return false;
  std::string_view digits(token.data() + begin, token.find_last_not_of(' ') - begin + 1);
  bool negative = false;
  if (digits[0] == '-' || digits[0] == '+') {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  std::uint64_t result = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<unsigned>(c - '0');
    if (result > kLimit) return false;
  }
  if (!negative && result == kLimit) return false;
  value = negative ? static_cast<std::int64_t>(0 - result) : static_cast<std::int64_t>(result);
  return true;
}

// A hex token's value when its digits form a number of at most 63 bits.
std::optional<std::uint64_t> HexValue(const std::string& token) {
  std::string_view digits(token.data() + 1, token.size() - 2);
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  if (digits.size() > 16 || (digits.size() == 16 && digits[0] >= '8')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) value = value << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  return value;
}

// A token in a number position: a hex token that holds a number, or a
// decimal integer that is not negative, gives its low 32 bits; other hex
// tokens and negative integers give nothing, and their entry is skipped.
// Anything else, such as a name, raises base::EConversion.
std::optional<std::uint32_t> NumberAt(const std::string& token) {
  if (IsHexToken(token)) {
    const auto value = HexValue(token);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
  }
  std::int64_t value = 0;
  if (!ParseDecimal(token, value)) throw base::EConversion("bad number in CMap: " + token.substr(0, 40));
  if (value < 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The bytes a destination token stands for: a hex token one byte per two
// digits, a number 1, 2 or 4 big-endian bytes by its size.
std::string DestinationBytes(const std::string& token, std::uint32_t value) {
  std::string bytes;
  if (IsHexToken(token)) {
    for (std::size_t i = 1; i + 1 < token.size(); i += 2) {
      const char pair[3] = {token[i], i + 2 < token.size() ? token[i + 1] : '0', '\0'};
      bytes.push_back(static_cast<char>(std::strtoul(pair, nullptr, 16)));
    }
    return bytes;
  }
  const int size = value < 256 ? 1 : value < 65536 ? 2 : 4;
  for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  return bytes;
}

void SetBigEndian(std::string& target, std::uint64_t value) {
  for (std::size_t i = 0; i < target.size(); ++i)
    target[target.size() - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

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
  // Appended here and sorted once when read: inserting each code at its
  // place would move the codes after it every time.
  if (!section->Codes.empty() && code < section->Codes.back()) FSectionsSorted = false;
  section->Codes.push_back(code);
  section->TargetBytes += target;
}

bool TPDFCharacterMap::MappingsFull() const { return FMappingCount >= kMaxMappings; }

const std::vector<TPDFCharacterMapSection>& TPDFCharacterMap::Sections() const {
  if (FSectionsSorted) return FSections;
  for (TPDFCharacterMapSection& section : FSections) {
    // (code, position) pairs sort stably by code alone: equal codes keep their order.
    std::vector<std::uint64_t> order(section.Codes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint64_t>(section.Codes[i]) << 32 | i;
    std::sort(order.begin(), order.end());
    const auto size = static_cast<std::size_t>(section.TargetSize);
    std::string targets;
    targets.reserve(section.TargetBytes.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      section.Codes[i] = static_cast<std::uint32_t>(order[i] >> 32);
      targets.append(section.TargetBytes, (order[i] & 0xFFFFFFFF) * size, size);
    }
    section.TargetBytes = std::move(targets);
  }
  FSectionsSorted = true;
  return FSections;
}

void TPDFCharacterMap::AddCodespaceRange(std::uint32_t low, std::uint32_t high, int byteCount) {
  FCodespace.push_back({low, high, byteCount});
}

void TPDFCharacterMap::AddCIDRange(std::uint32_t low, std::uint32_t high, std::uint32_t cid, int byteCount) {
  FCIDRanges.push_back({low, high, cid, byteCount});
  FCIDIndex.Valid = false;
}

void TPDFCharacterMap::AddDestinationRange(std::uint32_t low, std::uint32_t high, std::uint32_t first, int byteCount) {
  FDestinationRanges.push_back({low, high, first, byteCount});
  FDestinationIndex.Valid = false;
}

namespace {
std::uint64_t LengthKey(int byteCount, std::uint32_t code) {
  return static_cast<std::uint64_t>(byteCount) << 32 | code;
}
}  // namespace

void TPDFCharacterMap::BuildIndex(const std::vector<TCodeRange>& ranges, TIndex& index) {
  index.ByValue.Clear();
  index.ByLength.Clear();
  // Assigned from the last range to the first, so that the first range
  // that covers a code is the one left holding it.
  for (std::size_t i = ranges.size(); i-- > 0;) {
    const TCodeRange& range = ranges[i];
    if (range.High < range.Low) continue;
    const auto position = static_cast<std::uint32_t>(i);
    index.ByValue.Assign(range.Low, range.High, position);
    index.ByLength.Assign(LengthKey(range.ByteCount, range.Low), LengthKey(range.ByteCount, range.High), position);
  }
  index.Valid = true;
}

std::int64_t TPDFCharacterMap::Lookup(const std::vector<TCodeRange>& ranges, TIndex& index, std::uint32_t code,
                                      int byteCount) {
  if (!index.Valid) BuildIndex(ranges, index);
  const std::uint32_t* position = nullptr;
  if (byteCount <= 0) {
    position = index.ByValue.Find(code);
  } else {
    position = index.ByLength.Find(LengthKey(byteCount, code));
    // Ranges written in decimal have no byte count and answer any length.
    if (!position) position = index.ByLength.Find(LengthKey(0, code));
  }
  if (!position) return -1;
  const TCodeRange& range = ranges[*position];
  return static_cast<std::int64_t>(range.First) + (code - range.Low);
}

std::int64_t TPDFCharacterMap::MapCode(std::uint32_t code, int byteCount) const {
  if (Identity) return code;
  switch (Type) {
    case TCMapType::CIDs:
      return Lookup(FCIDRanges, FCIDIndex, code, byteCount);
    case TCMapType::Destinations:
      return Lookup(FDestinationRanges, FDestinationIndex, code, byteCount);
    default:
      return -1;
  }
}

bool TPDFCharacterMap::HasCodeLengths() const {
  return std::any_of(FCodespace.begin(), FCodespace.end(),
                     [](const TCodespaceRange& range) { return range.ByteCount >= 1 && range.ByteCount <= 4; });
}

int TPDFCharacterMap::CodeLength(std::string_view bytes) const {
  if (FCodespace.empty() || bytes.empty()) return 0;
  auto byteAt = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])); };
  // A code lies in a range when each of its bytes lies between the range's
  // bytes at that place.
  auto holds = [&](const TCodespaceRange& range, int length) {
    for (int i = 0; i < length; ++i) {
      const int shift = 8 * (range.ByteCount - 1 - i);
      const std::uint32_t b = byteAt(i);
      if (b < (range.Low >> shift & 0xFF) || b > (range.High >> shift & 0xFF)) return false;
    }
    return true;
  };
  int shortest = 0, firstByte = 0;
  for (int length = 1; length <= 4; ++length)
    for (const TCodespaceRange& range : FCodespace) {
      if (range.ByteCount != length) continue;
      if (shortest == 0) shortest = length;
      if (static_cast<std::size_t>(length) <= bytes.size() && holds(range, length)) return length;
      if (firstByte == 0 && holds(range, 1)) firstByte = length;
    }
  return firstByte != 0 ? firstByte : shortest;
}

void TPDFCharacterMap::Clear() {
  FSections.clear();
  FSectionsSorted = true;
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
  const auto lo = NumberAt(low), hi = NumberAt(high), value = NumberAt(destination);
  if (IsHexToken(low) && low.size() == 4) map.SingleByte = true;
  if (low.size() != high.size() || !lo || !hi || !value) return;
  // Codes written in decimal have no byte count and give no mappings.
  const int n = IsHexToken(low) ? ByteCountOf(low) : 0;
  map.AddDestinationRange(*lo, *hi, *value, n);
  if (n == 0 || *hi < *lo) return;
  std::string target = DestinationBytes(destination, *value);
  target.resize(n == 1 ? 2 : static_cast<std::size_t>(n), '\0');
  // Targets of two or four bytes count up from the destination; others keep
  // the destination's leading bytes.
  const bool counts = target.size() == 2 || target.size() == 4;
  std::uint64_t next = *value;
  for (std::uint64_t code = *lo; code <= *hi && !map.MappingsFull(); ++code, ++next) {
    if (counts) SetBigEndian(target, next);
    map.AddMapping(n, static_cast<std::uint32_t>(code), target);
    if (code - *lo >= kMaxMappings) break;
  }
}

// A bfrange whose destinations stand in an array, one for each code.
void TPDFCharacterMapParser::DestinationArray(TPDFByteBuffer& buffer, const std::string& low, const std::string& high,
                                              TPDFCharacterMap& map) {
  const auto lo = NumberAt(low), hi = NumberAt(high);
  const int digits = IsHexToken(low) ? static_cast<int>(low.size()) - 2 : 4;
  bool closed = false;
  for (std::uint64_t code = lo.value_or(0); lo && hi && code <= *hi; ++code) {
    std::string item = NextEntryToken(buffer);
    // A short array ends the range rather than its CMap.
    if (item.empty() || item == "]") {
      closed = true;
      break;
    }
    char text[24];
    std::snprintf(text, sizeof text, "<%0*llX>", digits, static_cast<unsigned long long>(code));
    DestinationEntry(text, text, item, map);
    if (code - *lo >= kMaxMappings) break;
  }
  while (!closed) {
    const std::string token = NextEntryToken(buffer);
    closed = token.empty() || token == "]";
  }
}

void TPDFCharacterMapParser::CIDEntry(const std::string& low, const std::string& high, const std::string& cid,
                                      TPDFCharacterMap& map) {
  if (IsHexToken(low) && low.size() == 4) map.SingleByte = true;
  const auto lo = NumberAt(low), hi = NumberAt(high), value = NumberAt(cid);
  if (low.size() == high.size() && lo && hi && value)
    map.AddCIDRange(*lo, *hi, *value, IsHexToken(low) ? ByteCountOf(low) : 0);
}

void TPDFCharacterMapParser::ReadBlock(TPDFByteBuffer& buffer, const std::string& keyword, int count,
                                       TPDFCharacterMap& map) {
  const std::string end = "end" + keyword.substr(5);
  while (count > 0) {
    std::string first = NextEntryToken(buffer);
    if (first.empty() || first == end) return;
    if (keyword == "begincodespacerange") {
      std::string high = NextEntryToken(buffer);
      const auto lo = NumberAt(first), hi = NumberAt(high);
      if (lo && hi) map.AddCodespaceRange(*lo, *hi, IsHexToken(first) ? ByteCountOf(first) : 0);
    } else if (keyword == "beginbfchar") {
      DestinationEntry(first, first, NextEntryToken(buffer), map);
    } else if (keyword == "beginbfrange") {
      std::string high = NextEntryToken(buffer);
      std::string destination = NextEntryToken(buffer);
      if (destination == "[")
        DestinationArray(buffer, first, high, map);
      else
        DestinationEntry(first, high, destination, map);
    } else if (keyword == "begincidchar") {
      CIDEntry(first, first, NextEntryToken(buffer), map);
    } else {  // begincidrange
      std::string high = NextEntryToken(buffer);
      std::string cid = NextEntryToken(buffer);
      if (cid == "[") {
        // CIDs in an array are not read; the block's entries end here.
        if (IsHexToken(first) && first.size() == 4) map.SingleByte = true;
        return;
      }
      CIDEntry(first, high, cid, map);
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
    if (token == "/WMode") {
      std::string value = NextToken(buffer);
      if (value == "0" || value == "1") map->WritingMode = value == "1";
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
