#include "card_common/hex_helpers.h"

#include <algorithm>
#include <cctype>

#include "base/hex.h"
#include "platform/random.h"

namespace card_common {

std::string BytesToHex(std::span<const std::uint8_t> bytes, bool reversed) {
  if (!reversed) return base::BytesToHex(bytes);
  const std::vector<std::uint8_t> copy = ReverseCopy(bytes);
  return base::BytesToHex(copy);
}

std::vector<std::uint8_t> HexToBytes(std::string_view text, bool reversed) {
  if (text.empty()) return {};
  std::vector<std::uint8_t> bytes =
      base::HexToBytes(text, reversed ? base::TOddHex::PrependZero : base::TOddHex::AppendZero);
  if (reversed) std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

std::size_t HexByteCount(std::string_view text) { return (text.size() + 1) / 2; }

int CompareBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

std::vector<std::uint8_t> ReverseCopy(std::span<const std::uint8_t> source) {
  return std::vector<std::uint8_t>(source.rbegin(), source.rend());
}

int IndexOfValue(const std::vector<std::string>& list, std::string_view value) {
  const auto sameText = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::size_t equals = list[i].find('=');
    if (equals != std::string::npos && sameText(std::string_view(list[i]).substr(equals + 1), value))
      return static_cast<int>(i);
  }
  return -1;
}

std::string OidBytesToText(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  std::string text = std::to_string(bytes[0] / 40);
  text += '.';
  text += std::to_string(bytes[0] % 40);
  std::uint64_t arc = 0;
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    arc = arc << 7 | (bytes[i] & 0x7F);
    if ((bytes[i] & 0x80) == 0) {
      text += '.';
      text += std::to_string(arc);
      arc = 0;
    }
  }
  return text;
}

namespace {

bool ParseArc(std::string_view digits, std::uint64_t& value) {
  if (digits.empty() || digits.size() > 18) return false;
  value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

}  // namespace

std::string OidTextToHex(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  std::vector<std::uint64_t> arcs;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    std::uint64_t arc;
    if (!ParseArc(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start), arc))
      return {};
    arcs.push_back(arc);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (arcs.size() < 3) return {};
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(40 * arcs[0] + arcs[1])};
  for (std::size_t i = 2; i < arcs.size(); ++i) {
    std::uint8_t groups[10];
    int count = 0;
    std::uint64_t arc = arcs[i];
    do {
      groups[count++] = static_cast<std::uint8_t>(arc & 0x7F);
      arc >>= 7;
    } while (arc != 0);
    while (count > 0) {
      --count;
      bytes.push_back(static_cast<std::uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
    }
  }
  return base::BytesToHex(bytes);
}

std::uint32_t(RotateLeft32)(std::uint32_t value, unsigned count) {
  count &= 31;
  return count == 0 ? value : (value << count) | (value >> (32 - count));
}

std::vector<std::uint8_t> RandomBytesInRange(std::size_t count, std::uint8_t low, std::uint8_t high) {
  const unsigned span = static_cast<unsigned>(high - low) + 1;
  // Rejection keeps every value equally likely.
  const unsigned limit = 256 - 256 % span;
  std::vector<std::uint8_t> result;
  result.reserve(count);
  while (result.size() < count) {
    for (std::uint8_t byte : platform::RandomBytes(count - result.size() + 8)) {
      if (byte >= limit) continue;
      result.push_back(static_cast<std::uint8_t>(low + byte % span));
      if (result.size() == count) break;
    }
  }
  return result;
}

}  // namespace card_common
