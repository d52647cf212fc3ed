#pragma once

#include <string>
#include <string_view>

namespace platform {

// Conversions between the text encodings that cross this system's interfaces.
// GBK (code page 936) is converted as GBK on every machine; "Ansi" is the
// system's own 8-bit code page (UTF-8 outside Windows). Bytes that are not
// valid in the source encoding become U+FFFD (or '?' in an 8-bit target).
std::u16string GbkToUtf16(std::string_view gbk);
std::string Utf16ToGbk(std::u16string_view text);
std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

inline std::string GbkToUtf8(std::string_view gbk) { return Utf16ToUtf8(GbkToUtf16(gbk)); }
inline std::string Utf8ToGbk(std::string_view utf8) { return Utf16ToGbk(Utf8ToUtf16(utf8)); }

}  // namespace platform
