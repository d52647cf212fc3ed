#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdf::reader {

// Byte-string helpers of the PDF engine. Positions are 0-based here.

// The text without leading and trailing bytes at or below the blank.
std::string_view TrimText(std::string_view text);
std::string UpperCaseText(std::string_view text);
bool StartsWithText(std::string_view text, std::string_view prefix);
bool EndsWithText(std::string_view text, std::string_view suffix);
// Every occurrence of `from` (or only the first one) replaced by `to`;
// ASCII case is ignored when asked.
enum TReplaceFlags : unsigned { kReplaceAll = 1, kIgnoreCase = 2 };
std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to, unsigned flags);
// Byte-wise comparisons (negative, 0, positive); the second ignores ASCII case.
int CompareTextCase(std::string_view a, std::string_view b);
int CompareTextNoCase(std::string_view a, std::string_view b);

// UTF-8 to UTF-16 by the standard's table of well-formed sequences; anything
// ill-formed, surrogates and non-characters become U+FFFD; a leading BOM goes.
std::u16string UTF8ToWideText(std::string_view bytes);
// A text string for a PDF file: PDFDocEncoding when every character has a
// code there (and not forced), else FE FF and big-endian UTF-16.
std::string EncodePDFTextString(std::u16string_view input, bool forceUnicode);
// Texts that a host hands over with a two-character length prefix
// (E7xx F8xx) are cut to that length; others pass unchanged.
std::u16string UnwrapLengthPrefixedText(std::u16string_view text);

// PDFDocEncoding: the Unicode value of each of the 256 codes.
const std::array<char16_t, 256>& PDFDocEncodingTable();

// The current local time as a PDF date, "D:yyyymmddhhmmss" and the zone
// ("Z" or "+08'00'"). The zone offset is in minutes east of UTC.
std::string PDFDateNow();
std::string FormatPDFDate(int year, int month, int day, int hour, int minute, int second, int zoneMinutes);

}  // namespace pdf::reader
