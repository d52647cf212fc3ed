#include "pdf/fonts/standard_font.h"

#include <algorithm>

#include "pdf/fonts/font_substitution.h"

namespace pdf::fonts {
namespace {

constexpr int kSymbol = 13, kDingbats = 14;
constexpr int kLatinFirst = 24, kLatinLast = 255, kSymbolicFirst = 32, kSymbolicLast = 254;

}  // namespace

TPDFFont::TPDFFont(reader::TPDFStructure& owner, std::string resourceName)
    : FOwner(owner), FResourceName(std::move(resourceName)) {}

void TPDFFont::MapUnicode(std::uint16_t value, int code) {
  FUnicodeMap->AddDestinationRange(value, value, static_cast<std::uint32_t>(code));
  FUnicodeMap->AddMapping(2, value, std::string(1, static_cast<char>(code)));
}

void TPDFFont::InitStandardFont(const std::string& baseFont, int k) {
  FBaseFont = baseFont;
  FDictionary = FOwner.NewDictionary();
  FDictionary->SetValue("Type", FOwner.GetCommonName("Font"));
  FDictionary->SetValue("Subtype", FOwner.GetCommonName("Type1"));
  FDictionary->SetValue("BaseFont", FOwner.NewName(baseFont));
  if (baseFont == "Symbol" || baseFont == "ZapfDingbats") {
    const bool symbol = baseFont == "Symbol";
    FFirstChar = kSymbolicFirst;
    FLastChar = kSymbolicLast;
    FWidths = FillSymbolicWidths(symbol ? kSymbol : kDingbats);
    FUnicodeMap = std::make_unique<TPDFCharacterMap>();
    FUnicodeMap->Type = TCMapType::Destinations;
    FUnicodeMap->AddCodespaceRange(kSymbolicFirst, kSymbolicLast, 1);
    if (symbol) {
      for (const auto& [code, value] : SymbolCodes()) MapUnicode(value, code);
    } else {
      for (int code = kSymbolicFirst; code <= kSymbolicLast; ++code) MapUnicode(static_cast<std::uint16_t>(code), code);
    }
  } else {
    FDictionary->SetValue("Encoding", FOwner.GetCommonName("WinAnsiEncoding"));
    FFirstChar = kLatinFirst;
    FLastChar = kLatinLast;
    FWidths = FillStandardWidths(static_cast<int>(TEncodingKind::WinAnsi), k);
    BuildEncodingMap("WinAnsiEncoding", nullptr);
  }
  const int row = std::clamp(k, 1, 14);
  FAscent = StandardFontRow(row).Ascent;
  FDescent = StandardFontRow(row).Descent;
  const TStandardFontMetrics metrics = StandardFontMetrics(row);
  FFontBox = {metrics.Left, metrics.Top, metrics.Right, metrics.Bottom};
  int number = 0, generation = 0;
  if (const auto registered = FOwner.MakeIndirect(*FDictionary)) std::tie(number, generation) = *registered;
  FReference = FOwner.NewIndRef(number, generation);
  FHasObject = true;
}

std::vector<std::int32_t> TPDFFont::FillStandardWidths(int e, int k) {
  std::vector<std::int32_t> widths;
  for (int code = kLatinFirst; code <= kLatinLast; ++code) {
    int lookup = code;
    if ((e == static_cast<int>(TEncodingKind::WinAnsi) && code == 160) ||
        (e == static_cast<int>(TEncodingKind::MacRoman) && code == 202))
      lookup = 32;
    int width = 0;
    if (k == kSymbol || k == kDingbats) {
      if (code >= kSymbolicFirst && code <= kSymbolicLast)
        width = k == kSymbol ? SymbolWidthAtCode(code) : DingbatsWidthAtCode(code);
    } else if (const std::string glyph = LatinGlyphAtCode(e, lookup); !glyph.empty()) {
      width = StandardGlyphWidth(k, glyph).value_or(0);
    }
    widths.push_back(width);
  }
  return widths;
}

std::vector<std::int32_t> TPDFFont::FillSymbolicWidths(int k) {
  std::vector<std::int32_t> widths;
  for (int code = kSymbolicFirst; code <= kSymbolicLast; ++code)
    widths.push_back(k == kSymbol ? SymbolWidthAtCode(code) : k == kDingbats ? DingbatsWidthAtCode(code) : 0);
  return widths;
}

void TPDFFont::BuildEncodingMap(const std::string& encodingName, const std::vector<TDifferenceItem>* differences) {
  FUnicodeMap = std::make_unique<TPDFCharacterMap>();
  FUnicodeMap->Type = TCMapType::Destinations;
  std::array<std::uint16_t, 256> table{};
  int lowest = 255, highest = 0;
  const int kind =
      static_cast<int>(encodingName == "MacRomanEncoding" ? TEncodingKind::MacRoman : TEncodingKind::WinAnsi);
  for (int code = 0; code < 256; ++code) {
    const std::string glyph = LatinGlyphAtCode(kind, code);
    if (glyph.empty()) continue;
    table[code] = GlyphNameToUnicode(glyph);
    lowest = std::min(lowest, code);
    highest = std::max(highest, code);
  }
  if (differences) {
    std::int64_t code = 0;
    for (const TDifferenceItem& item : *differences) {
      if (const auto* number = std::get_if<std::int64_t>(&item)) {
        code = *number;
        continue;
      }
      if (code >= 0 && code < 256) {
        table[static_cast<std::size_t>(code)] = GlyphNameToUnicode(std::get<std::string>(item));
        lowest = std::min(lowest, static_cast<int>(code));
        highest = std::max(highest, static_cast<int>(code));
      }
      if (code < 256) ++code;
    }
  }
  if (lowest <= highest)
    FUnicodeMap->AddCodespaceRange(static_cast<std::uint32_t>(lowest), static_cast<std::uint32_t>(highest), 1);
  for (int code = 0; code < 256; ++code)
    if (table[code] != 0) MapUnicode(table[code], code);
}

}  // namespace pdf::fonts
