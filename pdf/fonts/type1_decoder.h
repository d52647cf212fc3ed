#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pdf/fonts/encodings.h"
#include "pdf/fonts/font_rasterizer.h"

namespace pdf::fonts {

// One decoded drawing command of a Type 1 or Type 2 charstring, in glyph units.
enum class TGlyphOp : std::uint8_t {
  Hsbw,
  Sbw,
  RMoveTo,
  RLineTo,
  RRCurveTo,
  ClosePath,
  Flex,
  T2Flex,
  SetCurrentPoint,
  Seac,
  EndChar
};
struct TGlyphCommand {
  TGlyphOp Op;
  std::vector<double> Values;
};
using TGlyphCommands = std::vector<TGlyphCommand>;

// The operand stack and hint count of the Type 2 charstring being decoded.
struct TType2State;

// A program's FontMatrix (six numbers, glyph units to text space) as a map
// to thousandths of the text size; nullopt when it is not six numbers or
// does not map the plane onto itself.
std::optional<TPDFMatrix> ThousandthsMatrix(const std::vector<double>& values);

// The glyph source of PostScript-outline fonts: Type 1 programs (/FontFile,
// PFB or PFA data) and CFF programs with Type 2 charstrings (/FontFile3 and
// OpenType CFF). Charstrings are decoded on first use into commands, then
// into a cached shape.
class TPDFType1Decoder : public TPDFFontRasterizer {
 public:
  // A /FontFile stream's decoded data split by /Length1, /Length2, /Length3.
  bool LoadFontFileStream(std::span<const std::uint8_t> data, std::int64_t length1, std::int64_t length2,
                          std::int64_t length3);
  // A segmented (PFB) program.
  bool LoadSegmentedText(std::span<const std::uint8_t> data);
  // A PFB or PFA file, parsed through both parts; false without charstrings.
  bool LoadType1File(std::span<const std::uint8_t> data);
  bool ParseClearText();
  bool ParsePrivate();
  // Plain CFF data or an OpenType file with a "CFF " table.
  bool LoadCFF(std::span<const std::uint8_t> data);

  static std::string Decrypt(std::uint16_t key, std::size_t skip, std::string_view bytes);

  void CopyBuiltInEncoding(TGlyphNames& names) const { names = FBuiltInEncoding; }
  const std::vector<std::string>& GlyphNames() const { return FGlyphNames; }
  bool IsCIDKeyed() const { return FCIDKeyed; }
  const std::vector<double>& FontBox() const { return FFontBox; }
  // Fills the command list of a glyph text (a name; "GID:n" also as "CID:n"
  // or as the charstring at position n); false when there is no charstring.
  bool GetGlyphCommands(const std::string& glyph, TGlyphCommands& commands);
  // Why the last glyph decoded ended without its outline, if it did.
  enum class TGlyphError : std::uint8_t {
    None,
    BudgetSpent,    // its charstrings and subroutines interpreted more bytes than a glyph may
    StackOverflow,  // a Type 2 charstring pushed more operands than the stack holds
  };
  TGlyphError LastGlyphError() const { return FGlyphError; }
  // Whether loading found any charstring: a program without one draws nothing.
  bool HasGlyphs() const { return !FCharStrings.empty(); }
  // The advance width of a glyph in thousandths of the text size (hsbw or
  // sbw of a Type 1 charstring; a Type 2 charstring's width or its Private
  // DICT's default; that of glyph 0 for a glyph a CFF program lacks);
  // nothing when the program has no charstring for it.
  std::optional<double> GlyphAdvance(const std::string& glyph);

  bool DrawGlyph(double x, double y, const std::string& glyph, const TPDFMatrix& textMatrix,
                 TPDFGenericCanvas* canvas) override;
  double GetFontScale() const override { return FScale; }
  // The FontMatrix in thousandths of the text size (identity for the usual
  // 0.001 scale); for a CID-keyed CFF font, that of the glyph's Font DICT.
  TPDFMatrix GlyphMatrix() const;

 private:
  std::string PlainCharString(std::string_view bytes) const;
  bool ChargeCharString(std::size_t bytes);
  int FindCharString(const std::string& glyph) const;
  void DecodeCharString(std::string_view cs, TGlyphCommands& out, int depth, std::vector<double>& stack);
  void DecodeType2(std::string_view cs, TType2State& s, int depth);
  void CallType2Subroutine(bool global, TType2State& s, int depth);
  void EndType2Glyph(TType2State& s);
  bool DecodeType2Glyph(int index, TGlyphCommands& out, int accentDepth);
  // A DICT of a CFF font: operator (two-byte ones as 1200 + the second byte) to operands.
  using TCFFDict = std::map<int, std::vector<double>>;
  // defaultWidthX and nominalWidthX of a Private DICT.
  struct TCFFWidths {
    double Default = 0, Nominal = 0;
  };
  const TCFFWidths& GlyphWidths() const;
  void ReadCFFFont(std::span<const std::uint8_t> cff);
  void ReadCFFTopDict(std::span<const std::uint8_t> cff, const TCFFDict& top,
                      const std::vector<std::string_view>& strings);
  void ReadCFFFontDicts(std::span<const std::uint8_t> cff, const TCFFDict& top, std::size_t glyphs);
  void BuildShape(const TGlyphCommands& commands, TPDFGenericShape& shape) const;

  std::string FClearText, FEncrypted, FTrailer;
  std::string FRD = "RD", FND = "ND", FNP = "NP";
  std::vector<std::string> FGlyphNames;
  std::vector<std::string> FCharStrings;
  std::map<std::string, int> FNameIndex;
  std::map<std::int64_t, std::string> FType1Subrs;
  std::vector<std::string> FLocalSubrs, FGlobalSubrs;
  std::vector<std::vector<std::string>> FFDSubrs;
  std::vector<std::uint8_t> FFDSelect;
  int FGlyphFD = -1;
  TGlyphNames FBuiltInEncoding;
  std::vector<double> FFontBox;
  int FCharStringKind = 1;
  double FScale = 1.0;  // x and y offsets of DrawGlyph are in units of 1 / FScale thousandths
  TPDFMatrix FFontMatrix;
  std::vector<TPDFMatrix> FFDMatrices;
  TCFFWidths FWidths;
  std::vector<TCFFWidths> FFDWidths;
  bool FCIDKeyed = false;
  int FLenIV = 4;
  int FAccentDepth = 0;
  int FBytesLeft = 0;  // charstring bytes the glyph being decoded may still interpret
  TGlyphError FGlyphError = TGlyphError::None;
  // Flex and othersubr state of the Type 1 charstring being decoded.
  std::vector<double> FOthersubrResults, FFlexPoints;
  bool FFlex = false;
  struct TCachedGlyph {
    std::unique_ptr<TPDFGenericShape> Shape;
    TPDFMatrix Matrix;
  };
  std::map<std::string, TCachedGlyph> FShapes;
};

}  // namespace pdf::fonts
