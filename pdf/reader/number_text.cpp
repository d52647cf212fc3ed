/*
 * Converts between numbers and the byte texts of PDF files. The integer parses share ParseInteger,
 * which accepts or rejects a text as a whole, and differ in range and in how they report failure:
 * an exception or the caller's fallback. ParsePDFNumber checks the syntax first and then builds a
 * value with a dot from two integer parses, one on each side of it. FloatToPDFNumber goes the
 * other way, normally through a scaled integer, and its text has no exponent.
 */
#include "pdf/reader/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

#include "base/rounding.h"
#include "pdf/reader/text_helpers.h"

namespace pdf::reader {
namespace {

// Leading spaces, one sign and a "$" or "0x" prefix are taken here; from_chars on an unsigned type
// accepts no further sign. Anything left over, such as a trailing space, rejects the text. "-$1F"
// gives -31, while "0x" alone gives nothing.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  int radix = 10;
  if (at < text.size() && text[at] == '$') {
    radix = 16;
    ++at;
  } else if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    radix = 16;
    at += 2;
  }
  if (at >= text.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), magnitude, radix);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The magnitude is unsigned so that the lowest value fits: its 9223372036854775808 is one above
  // the highest positive value and passes only with a minus sign. It has no positive signed form
  // to negate, hence the separate case below.
  if (magnitude > kMax + (negative ? 1 : 0)) return std::nullopt;
  if (negative)
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace

// Empty text, a lone sign and a lone dot pass as well; ParsePDFNumber gives 0 for them.
bool IsPDFNumberText(std::string_view text) {
  std::string_view trimmed = TrimText(text);
  int dots = 0;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    char c = trimmed[i];
    if (c == '.') {
      if (++dots > 1) return false;
    } else if (c == '-' || c == '+') {
      // A leading plus sign is as valid as a minus sign.
      if (i != 0) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

double ParsePDFNumber(std::string_view text) {
  if (!IsPDFNumberText(text)) return 0;
  std::string_view trimmed = TrimText(text);
  std::size_t dot = trimmed.find('.');
  if (dot == std::string_view::npos) return static_cast<double>(TextToInt64Def(trimmed, 0));
  // Taken from the text, since "-0.5" has an integer part of 0 that carries no sign.
  bool negative = trimmed.find('-') != std::string_view::npos;
  std::string_view integerText = trimmed.substr(0, dot);
  if (!integerText.empty() && (integerText[0] == '-' || integerText[0] == '+')) integerText.remove_prefix(1);
  std::int64_t integerPart = integerText.empty() ? 0 : TextToInt64Def(integerText, 0);
  double value = static_cast<double>(integerPart < 0 ? -integerPart : integerPart);
  std::string_view fraction = trimmed.substr(dot + 1, 9);
  if (!fraction.empty()) {
    std::int64_t digits = TextToInt64Def(fraction, 0);
    // Leading zeros count through the length: "05" is 5 divided by 100.
    value += static_cast<double>(digits) / std::pow(10.0, static_cast<double>(fraction.size()));
  }
  return negative ? -value : value;
}

std::string FloatToPDFNumber(double value, int decimals) {
  if (!std::isfinite(value)) return "0";
  // Just under 2 to the power 63, so the rounded value fits in 64 bits.
  constexpr double kLimit = 9.2e18;
  if (decimals <= 0) {
    if (std::fabs(value) >= kLimit) {
      char buffer[400];
      std::snprintf(buffer, sizeof buffer, "%.0f", value);
      return buffer;
    }
    return IntToText(base::RoundHalfEven(value));
  }
  double scaled = value * std::pow(10.0, decimals);
  if (std::fabs(scaled) >= kLimit) return FloatToPDFNumber(value, 0);
  std::int64_t rounded = base::RoundHalfEven(scaled);
  // Keeps tiny negative values from being written as "-0".
  if (rounded == 0) return "0";
  bool negative = rounded < 0;
  const std::size_t fraction = static_cast<std::size_t>(decimals);
  std::string digits = IntToText(negative ? -rounded : rounded);
  // Guarantees a digit before the point: -0.05 with 3 decimals scales to -50, its digits are
  // padded to 0050, and the text ends as -0.05 once the zeros are trimmed.
  if (digits.size() < fraction + 1) digits = std::string(fraction + 1 - digits.size(), '0') + digits;
  const std::size_t point = digits.size() - fraction;
  std::string text = negative ? "-" : "";
  text.append(digits, 0, point);
  text += '.';
  text.append(digits, point, fraction);
  // The point stops the trimming, so zeros of the integer part survive: "10.000" becomes "10".
  if (text.back() == '0') {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string IntToZeroPaddedText(std::int64_t value, int width) {
  if (value < 0) return std::string(width > 0 ? width : 0, '0');
  std::string text = IntToText(value);
  if (text.size() < static_cast<std::size_t>(width)) text.insert(0, width - text.size(), '0');
  return text;
}

int TextToInt(std::string_view text) {
  auto value = ParseInteger(text);
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    throw std::invalid_argument("not an integer: " + std::string(text));
  return static_cast<int>(*value);
}

int TextToIntDef(std::string_view text, int fallback) {
  auto value = ParseInteger(text);
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) return fallback;
  return static_cast<int>(*value);
}

std::int64_t TextToInt64Def(std::string_view text, std::int64_t fallback) {
  return ParseInteger(text).value_or(fallback);
}

std::string IntToText(std::int64_t value) { return std::to_string(value); }

std::string IntToHexText(std::uint64_t value, int digits) {
  // A 64-bit value needs at most 16 digits, so the buffer suffices; the width pads but never cuts.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*llX", digits < 0 ? 0 : (digits > 16 ? 16 : digits),
                static_cast<unsigned long long>(value));
  return buffer;
}

// The text may use an exponent, as in 1e+30, which IsPDFNumberText rejects.
std::string FloatToText(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace pdf::reader
