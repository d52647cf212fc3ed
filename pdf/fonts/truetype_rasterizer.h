#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/encodings.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/fonts/installed_fonts.h"
#include "pdf/fonts/truetype_parser.h"

namespace pdf::fonts {

// Draws TrueType outlines from a parsed sfnt file: an embedded program, the
// built-in dingbats font or an installed font's file.
class TPDFTrueTypeRasterizer2 : public TPDFFontRasterizer {
 public:
  void LoadFontData(std::span<const std::uint8_t> bytes, std::uint32_t collectionBias = 0);
  // Reads an installed font's file through the system; keeps the bytes when
  // the font turns out to be CFF-based, for the CFF reader.
  void LoadSystemFontData(TInstalledFonts& fonts, const TInstalledFontRequest& font);
  void SetSymbolic(int flags) { FSymbolic = ((flags >> 2) & 1) != 0; }
  // Glyph names find their glyph through the post table before the Unicode
  // subtable: for symbolic fonts whose /Differences name their glyphs.
  void SetNamesFirst(bool on) { FNamesFirst = on; }
  // The font's only cmap is the symbol one, (3,0): no glyph name reaches a
  // glyph through a cmap, only a character code does.
  bool ReachedOnlyByCode() const;
  bool IsCFF() const { return FCFF; }
  const std::vector<std::uint8_t>& CFFBytes() const { return FCFFBytes; }
  const TPDFTrueTypeParser& Parser() const { return FParser; }
  // Codes whose glyph name the post table knows take that glyph's width.
  void ApplyInstalledWidths(const TGlyphNames& names, TWidths& widths) const;
  // The glyph index that a glyph text selects (0 when nothing matches).
  int ChooseGlyph(const std::string& text) const;

  bool DrawGlyph(double x, double y, const std::string& glyph, const TPDFMatrix& textMatrix,
                 TPDFGenericCanvas* canvas) override;
  double GetFontScale() const override { return 1.0; }

 private:
  void BuildShape(int glyphIndex, const TPDFMatrix& matrix, TPDFGenericShape& shape, int depth) const;
  const std::vector<std::pair<double, double>>& GlyphPoints(int glyphIndex, int depth) const;
  std::vector<std::pair<double, double>> ComputeGlyphPoints(int glyphIndex, int depth) const;
  static TPDFMatrix ComponentMatrix(const TPDFTTComponent& component,
                                    const std::vector<std::pair<double, double>>& parentPoints,
                                    const std::vector<std::pair<double, double>>& componentPoints);
  void SimpleOutline(const TPDFTTglyfTable& glyph, const TPDFMatrix& matrix, TPDFGenericShape& shape) const;

  TPDFTrueTypeParser FParser;
  bool FSymbolic = false;
  bool FNamesFirst = false;
  bool FCFF = false;
  std::vector<std::uint8_t> FCFFBytes;
  std::map<std::string, std::unique_ptr<TPDFGenericShape>> FShapes;
  // Points (and components) the glyph being built may still visit; -1 once
  // it has spent them, when the glyph ends where it stands.
  bool ChargeGlyph(const TPDFTTglyfTable& glyph) const;
  mutable int FPointBudget = 0;
  mutable std::map<int, std::vector<std::pair<double, double>>> FGlyphPoints;
  const TPDFTTglyfTable& Record(int glyphIndex) const;
  mutable std::map<int, TPDFTTglyfTable> FRecords;
};

// Draws installed fonts through the system's glyph outlines, for CID fonts
// that an installed CJK font stands in for. Understands "CID:n" and "GID:n",
// n being the character to draw.
class TPDFSimpleTrueTypeRasterizer : public TPDFFontRasterizer {
 public:
  TPDFSimpleTrueTypeRasterizer(TInstalledFonts& fonts, TInstalledFontRequest font)
      : FFonts(fonts), FFont(std::move(font)) {}
  const TInstalledFontRequest& Font() const { return FFont; }
  bool DrawGlyph(double x, double y, const std::string& glyph, const TPDFMatrix& textMatrix,
                 TPDFGenericCanvas* canvas) override;
  double GetFontScale() const override { return 1.0; }

 private:
  TInstalledFonts& FFonts;
  TInstalledFontRequest FFont;
};

}  // namespace pdf::fonts
