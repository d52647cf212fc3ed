#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pdf::reader {

// Character classes and escapes of PDF syntax.

// NUL, tab, LF, form feed, CR and blank.
inline bool IsPDFWhiteSpace(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
// ( ) < > [ ] { } / %
inline bool IsPDFDelimiter(char c) {
  switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
      return true;
    default:
      return false;
  }
}

// Where a stream's data starts when its "stream" keyword ends at `after`:
// past NUL, tab, form feed and blanks, then CR LF, CR or LF. Nothing when no
// line end follows.
std::optional<std::size_t> StreamDataStart(std::string_view text, std::size_t after);

// The bytes of a literal string's body (between its outer parentheses) in a
// file object: escapes undone, an unescaped CR or CR LF read as LF.
std::string DecodeLiteralBody(std::string_view body);
// A content-stream literal string given with its delimiters: the first and
// last byte are dropped and escapes undone; a bare CR stays.
std::string DecodeContentLiteral(std::string_view text);
// The body of a hexadecimal string: only 0-9, A-F (either case) count, an
// odd count gets a final 0.
std::string DecodeHexDigits(std::string_view digits);
// "<...>" to bytes: letters and digits count, a pair holding a letter past
// F gives 0; text without both delimiters gives nothing. Serves as the
// ASCIIHex decoder.
std::string HexStringToBytes(std::string_view text);
// A name's text after "/" with every #xx replaced by its byte.
std::string DecodeNameText(std::string_view text);

}  // namespace pdf::reader
