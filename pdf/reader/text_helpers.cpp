/*
 * Trims, compares and replaces byte strings, converts text between UTF-8, UTF-16 and the PDF
 * string encodings, and writes PDF dates. Case folding touches ASCII letters only, so lengths and
 * byte positions stay the same. Both the UTF-8 decoder and the UTF-16 writer pass code points
 * through AppendUtf16, which replaces stray surrogates and non-characters. EncodePDFTextString
 * unwraps a length prefix, then looks for one-byte codes in PDFDocEncodingTable and falls back to
 * UTF-16.
 */
#include "pdf/reader/text_helpers.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace pdf::reader {
namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsNonCharacter(char32_t code) { return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE; }

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
  if (IsNonCharacter(code) || code > 0x10FFFF) code = 0xFFFD;
  // Beyond the 16-bit range a surrogate pair is written: U+1F600 less 0x10000 is 0xF600, whose
  // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
  if (code > 0xFFFF) {
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<char16_t>(code);
  }
}

}  // namespace

std::string_view TrimText(std::string_view text) {
  // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and would
  // be trimmed as blanks.
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string UpperCaseText(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiUpper(c);
  return result;
}

bool StartsWithText(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool EndsWithText(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to, unsigned flags) {
  if (from.empty()) return std::string(text);
  // The search runs on folded copies while the output is cut from the original text; this works
  // because folding keeps every byte at its place. Replacing "x" by "--" in "aXbx" with both flags
  // gives "a--b--".
  std::string haystack = (flags & kIgnoreCase) ? UpperCaseText(text) : std::string(text);
  std::string needle = (flags & kIgnoreCase) ? UpperCaseText(from) : std::string(from);
  std::string result;
  std::size_t at = 0;
  while (true) {
    std::size_t found = haystack.find(needle, at);
    if (found == std::string::npos) break;
    result.append(text.substr(at, found - at));
    result.append(to);
    at = found + needle.size();
    if (!(flags & kReplaceAll)) break;
  }
  result.append(text.substr(at));
  return result;
}

int CompareTextCase(std::string_view a, std::string_view b) { return a.compare(b); }

int CompareTextNoCase(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Letters are compared in upper case, so "a" sorts before "_" (0x41 against 0x5F), though its
    // own byte 0x61 is higher.
    unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
    unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::u16string UTF8ToWideText(std::string_view bytes) {
  std::u16string out;
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  auto isTrail = [&](std::size_t k) { return k < n && at(k) >= 0x80 && at(k) <= 0xBF; };
  while (i < n) {
    unsigned char lead = at(i);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    int trailCount = 0;
    // Bounds for the second byte only. They are narrowed for E0 and F0 to refuse overlong forms,
    // for ED to refuse surrogates and for F4 to stay within U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trailCount = 1;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trailCount = 2;
      code = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trailCount = 3;
      code = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out += u'\xFFFD';
      ++i;
      continue;
    }
    std::size_t k = i + 1;
    bool wellFormed = k < n && at(k) >= low && at(k) <= high;
    for (int t = 0; wellFormed && t < trailCount; ++t, ++k) {
      if (t > 0 && !isTrail(k)) {
        wellFormed = false;
        break;
      }
      code = (code << 6) | (at(k) & 0x3F);
    }
    if (!wellFormed) {
      // The maximal well-formed prefix becomes one replacement character.
      out += u'\xFFFD';
      // k stands on the byte that broke the sequence, which is read again as a possible lead: E2
      // 82 41 gives U+FFFD and then "A".
      i = std::max(k, i + 1);
      continue;
    }
    AppendUtf16(out, code);
    i = k;
  }
  if (!out.empty() && out.front() == u'\xFEFF') out.erase(0, 1);
  return out;
}

std::u16string UnwrapLengthPrefixedText(std::u16string_view text) {
  if (text.size() >= 2 && (text[0] >> 8) == 0xE7 && (text[1] >> 8) == 0xF8) {
    // The low byte of the first unit is the low half of the length: E705 F800 means 5 characters.
    // A length beyond the remaining text is cut by substr.
    const std::size_t length = (static_cast<std::size_t>(text[1] & 0xFF) << 8) | (text[0] & 0xFF);
    return std::u16string(text.substr(2, length));
  }
  return std::u16string(text);
}

std::string EncodePDFTextString(std::u16string_view input, bool forceUnicode) {
  std::u16string text = UnwrapLengthPrefixedText(input);
  if (text.empty()) return {};
  const auto& table = PDFDocEncodingTable();
  if (!forceUnicode) {
    std::string bytes;
    bytes.reserve(text.size());
    bool complete = true;
    for (char16_t c : text) {
      int position = -1;
      // Codes that equal their character are found at once; others need the search, such as the
      // euro sign U+20AC, which sits at 0xA0. A character found neither way sends the whole text
      // to UTF-16.
      if (table[c & 0xFF] == c) {
        position = c & 0xFF;
      } else {
        auto found = std::find(table.begin(), table.end(), c);
        if (found != table.end()) position = static_cast<int>(found - table.begin());
      }
      if (position < 0) {
        complete = false;
        break;
      }
      bytes += static_cast<char>(position);
    }
    if (complete) return bytes;
  }
  std::u16string units;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A proper pair is joined first, because AppendUtf16 would turn each half alone into U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (i == 0 && c == 0xFEFF) continue;
    AppendUtf16(units, c);
  }
  std::string bytes = "\xFE\xFF";
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xFF);
  }
  return bytes;
}

std::string FormatPDFDate(int year, int month, int day, int hour, int minute, int second, int zoneMinutes) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
  std::string text = buffer;
  if (zoneMinutes == 0) return text + "Z";
  // The sign is taken off before dividing, so that hours and minutes both come out positive: -210
  // gives "-03'30'".
  int magnitude = zoneMinutes < 0 ? -zoneMinutes : zoneMinutes;
  std::snprintf(buffer, sizeof buffer, "%c%02d'%02d'", zoneMinutes > 0 ? '+' : '-', magnitude / 60, magnitude % 60);
  return text + buffer;
}

std::string PDFDateNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  std::tm universal{};
#ifdef _WIN32
  localtime_s(&local, &now);
  gmtime_s(&universal, &now);
#else
  localtime_r(&now, &local);
  gmtime_r(&now, &universal);
#endif
  // Offset of local time from UTC, from the two broken-down forms.
  int dayDelta = local.tm_yday - universal.tm_yday;
  // Around New Year the day numbers jump: 1 January 03:00 local against 31 December 19:00 UTC
  // gives 0 - 364, which is turned into 1. The zone is then 1440 - 960 = 480 minutes.
  if (dayDelta > 1) dayDelta = -1;
  if (dayDelta < -1) dayDelta = 1;
  int zone = dayDelta * 24 * 60 + (local.tm_hour - universal.tm_hour) * 60 + (local.tm_min - universal.tm_min);
  return FormatPDFDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                       zone);
}

const std::array<char16_t, 256>& PDFDocEncodingTable() {
  // Built once, on the first call, and then shared. It starts from the identity, and only the
  // codes that differ are overwritten.
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<char16_t>(i);
    t[0x16] = 0x0017;
    const char16_t accents[] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    for (int i = 0; i < 8; ++i) t[0x18 + i] = accents[i];
    t[0x7F] = 0xFFFD;
    const char16_t upper[] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
                              0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
                              0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
    for (int i = 0; i < 31; ++i) t[0x80 + i] = upper[i];
    t[0x9F] = 0xFFFD;
    t[0xA0] = 0x20AC;
    t[0xAD] = 0xFFFD;
    return t;
  }();
  return table;
}

}  // namespace pdf::reader
