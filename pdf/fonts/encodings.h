#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pdf::fonts {

using TGlyphNames = std::array<std::string, 256>;
using TWidths = std::array<double, 256>;

enum class TEncodingKind : int { Standard = 0, MacRoman = 1, WinAnsi = 2, PDFDoc = 3, MacExpert = 4, Symbol = 5 };

// One item of a /Differences array: a code or a glyph name.
using TDifferenceItem = std::variant<std::int64_t, std::string>;

struct TStandardFontMetrics {
  int Ascent, Descent;
  int Left, Bottom, Right, Top;  // the font bounding box
};

// Glyph name -> Unicode from the glyph list; 0 for an unknown or empty name.
std::uint16_t GlyphNameToUnicode(std::string_view name);
// A name that spells its character: "uni" and four upper-case hexadecimal
// digits, or "u" and four to six; 0 for any other name and for values beyond
// 16 bits or in the surrogate range.
std::uint16_t SpelledGlyphNameToUnicode(std::string_view name);
// The character of a name that the glyph list lacks, read as the glyph
// naming rules have it: the name spells it, or its suffix from the first
// period on is dropped and a ligature of components joined by underscores
// stands for its first component, a listed or a spelled name; 0 when none.
std::uint16_t GlyphNameComponentToUnicode(std::string_view name);
void BuildEncodingNames(int kind, TGlyphNames& names);
// "U+XXXX" texts at the codes of the Symbol font's glyphs (kind 5 only).
void BuildSymbolUnicodeNames(int kind, TGlyphNames& names);
void ApplyDifferences(TGlyphNames& names, const std::vector<TDifferenceItem>& differences);
void GlyphNamesToUnicode(const TGlyphNames& names, std::array<std::uint16_t, 256>& characters);
// One WinAnsi byte per code (0 where none); "CID:n" names fall back to n.
void GlyphNamesToWinAnsi(const TGlyphNames& names, std::array<std::uint8_t, 256>& bytes);
// The first Latin glyph, else Symbol glyph, with that value; name unchanged when none.
void UnicodeToGlyphName(std::uint16_t value, std::string& name);
std::uint8_t UnicodeToWinAnsi(std::uint16_t value);
// 1 + position among the 229 Latin names; 0 when not one of them.
int LatinGlyphIndex(std::string_view name);
int MacRomanCodeOfLatinGlyph(int latinIndex);
// The Latin glyph that an encoding (0 Standard, 1 MacRoman, 2 WinAnsi,
// 3 PDFDoc) itself places at a code; empty where it places none.
std::string LatinGlyphAtCode(int kind, int code);
// The width of a glyph in standard font k (1 to 13); nothing when the font lacks it.
std::optional<int> StandardGlyphWidth(int k, std::string_view name);
int SymbolWidthAtCode(int code);
int DingbatsWidthAtCode(int code);
// The code (32 to 254) at which the ZapfDingbats font's own encoding places
// a glyph name such as "a109"; -1 for any other name.
int DingbatCodeOfName(std::string_view name);
// The ZapfDingbats font's own encoding: its glyph name at each code, .notdef
// where it places none.
void BuildDingbatNames(TGlyphNames& names);
// The Symbol font's glyphs: (code, Unicode value).
std::vector<std::pair<int, std::uint16_t>> SymbolCodes();
// Standard font k (1-4 Courier, 5-8 Helvetica, 9-12 Times, 13 Symbol, 14 ZapfDingbats).
void GetStandardWidths(int k, const TGlyphNames& names, TWidths& widths);
TStandardFontMetrics StandardFontMetrics(int k);
std::uint16_t PDFDocToUnicode(std::uint8_t code);
// The inflated built-in dingbats TrueType font.
std::string GetDingbatsFontData();

}  // namespace pdf::fonts
