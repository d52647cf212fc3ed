#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pdf::reader {

// The number forms that PDF files use and that this engine writes back.
// Texts are byte strings.

// A number text: digits, at most one ".", and a sign only in front.
bool IsPDFNumberText(std::string_view text);
// The value of a number text; text that is not one gives 0. Only the first
// nine fraction digits count.
double ParsePDFNumber(std::string_view text);
inline double PDFNumberToFloat(std::string_view text) { return ParsePDFNumber(text); }
// `value` with at most `decimals` fraction digits, trailing zeros dropped.
std::string FloatToPDFNumber(double value, int decimals);
// Decimal text padded with zeros to `width`; a negative value gives zeros only.
std::string IntToZeroPaddedText(std::int64_t value, int width);

// Integer parses with an optional sign, decimal digits or hexadecimal after "$".
// TextToInt raises std::invalid_argument on bad text.
int TextToInt(std::string_view text);
int TextToIntDef(std::string_view text, int fallback);
std::int64_t TextToInt64Def(std::string_view text, std::int64_t fallback);

std::string IntToText(std::int64_t value);
std::string IntToHexText(std::uint64_t value, int digits);
// The shortest text that reads back as the same double.
std::string FloatToText(double value);

}  // namespace pdf::reader
