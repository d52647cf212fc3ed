#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/character_map.h"
#include "pdf/fonts/encodings.h"
#include "pdf/reader/structure.h"

namespace pdf::fonts {

// A width table by code; nothing on the viewer's road fills it.
struct TPDFWidthLookup {
  int CodeCount = 0;
  bool Sorted = false;
  std::vector<std::uint16_t> Codes;
  std::vector<std::int32_t> Widths;
};

// The document side of a font: a font resource of one of the 14 standard
// fonts that could write text into page content, with its PDF dictionary
// (created in the document's structure, which owns it), its widths and
// metrics, and the map from Unicode values to its one-byte codes.
class TPDFFont {
 public:
  TPDFFont(reader::TPDFStructure& owner, std::string resourceName);

  // k follows the standard font order: 1 Courier ... 5 Helvetica ... 12
  // Times-BoldItalic, 13 Symbol, 14 ZapfDingbats.
  void InitStandardFont(const std::string& baseFont, int k);
  void BuildEncodingMap(const std::string& encodingName, const std::vector<TDifferenceItem>* differences);
  // Widths of codes 24 to 255 by the glyphs of encoding kind 2 (WinAnsi) or 1 (MacRoman).
  static std::vector<std::int32_t> FillStandardWidths(int encodingKind, int k);
  // Widths of codes 32 to 254 of Symbol (13) or ZapfDingbats (14).
  static std::vector<std::int32_t> FillSymbolicWidths(int k);

  const std::string& ResourceName() const { return FResourceName; }
  const std::string& BaseFontName() const { return FBaseFont; }
  reader::TPDFIndRef* Reference() const { return FReference; }
  bool HasObject() const { return FHasObject; }
  const std::vector<std::int32_t>& Widths() const { return FWidths; }
  int FirstChar() const { return FFirstChar; }
  int LastChar() const { return FLastChar; }
  int Ascent() const { return FAscent; }
  int Descent() const { return FDescent; }
  const std::array<int, 4>& FontBox() const { return FFontBox; }  // left, top, right, bottom
  reader::TPDFDictionary* Dictionary() const { return FDictionary; }
  const TPDFCharacterMap& UnicodeMap() const { return *FUnicodeMap; }
  const TPDFWidthLookup& WidthLookup() const { return FWidthLookup; }

 private:
  void MapUnicode(std::uint16_t value, int code);

  reader::TPDFStructure& FOwner;
  std::string FResourceName, FBaseFont;
  reader::TPDFIndRef* FReference = nullptr;
  bool FHasObject = false;
  std::vector<std::int32_t> FWidths;
  int FFirstChar = 0, FLastChar = 0, FAscent = 0, FDescent = 0;
  std::array<int, 4> FFontBox{};
  reader::TPDFDictionary* FDictionary = nullptr;
  std::unique_ptr<TPDFCharacterMap> FUnicodeMap = std::make_unique<TPDFCharacterMap>();
  TPDFWidthLookup FWidthLookup;
};

}  // namespace pdf::fonts
