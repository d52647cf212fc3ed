#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/fonts/cmap_list.h"
#include "pdf/fonts/encodings.h"
#include "pdf/fonts/font_object.h"
#include "pdf/fonts/font_rasterizer.h"
#include "pdf/fonts/installed_fonts.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "pdf/fonts/to_unicode.h"

namespace pdf::fonts {

class TPDFType1Decoder;
class TPDFTrueTypeRasterizer2;

// Widths of a CIDFont's glyphs by CID, in thousandths of the text size,
// kept as ranges of CIDs (a later entry wins where entries overlap).
struct TCIDWidths {
  int Default = 1000;
  TCodeIntervals<int> Widths;
  void Set(std::uint32_t first, std::uint32_t last, int width) { Widths.Assign(first, last, width); }
  std::optional<int> Find(std::uint32_t cid) const {
    const int* width = Widths.Find(cid);
    return width ? std::optional<int>(*width) : std::nullopt;
  }
};

// One loaded font. A Type0 font and its descendant CIDFont share one record.
struct TPDFFontCollectionData {
  int Id = 0;
  TWidths Widths{};
  int VerticalOriginY = 880;
  int VerticalAdvance = -1000;
  std::string FontName = "Arial";
  std::unique_ptr<TPDFFontRasterizer> Rasterizer;
  TGlyphNames GlyphNames;
  bool Composite = false;
  std::optional<TCIDWidths> CIDWidths;
  double Ascent = 0, Descent = 0;
  std::array<int, 4> FontBox{};  // left, top, right, bottom
  TUnicodeTexts UnicodeTexts;
  TPDFCMap ToUnicodeRanges;
  // CID -> glyph index from /CIDToGIDMap (owned), or CID -> Unicode of the
  // character collection when an installed font stands in (shared).
  const TPDFWordPairList* CodeMap = nullptr;
  std::unique_ptr<TPDFWordPairList> OwnedCodeMap;
  int EncodingCMapIndex = -1;
  std::string EncodingCMapName;
  bool Vertical = false;  // the encoding CMap writes vertically
  std::string CIDSystemInfo;
  std::string Subtype;
  // An installed font stands in for a CIDFont whose collection has no
  // Unicode table (Identity): its glyphs are the characters that
  // /ToUnicode gives the codes.
  bool GlyphsByUnicode = false;
  // The installed font's own advance of each code where one stands in for a
  // simple font (0 where unknown): glyphs wider than the font's width for
  // them are drawn condensed to it.
  TWidths SubstituteAdvances{};
  // The first ToUnicode entry that covers each code.
  TCodeIntervals<std::uint32_t> ToUnicodeIndex;
};

// The fonts of one page: each font dictionary is loaded once, with its
// CMaps; text showing asks it about the current font.
class TPDFFontCollection {
 public:
  using TStreamEvent = std::function<void(const TFontObject& stream, int reference)>;

  TPDFFontCollection(TFontObjectResolver* resolver, TInstalledFonts* installed)
      : FResolver(resolver), FInstalled(installed) {}

  bool LoadFontPrograms = false;
  bool KeepSymbolicDifferences = false;
  TStreamEvent OnBeforeStreamRead, OnAfterStreamRead;

  // Follows references (a bounded chain) to the object itself; nullptr for null.
  TFontObjectPtr ResolveReference(const TFontObjectPtr& object) const;
  void LoadFontDictionary(const TFontObjectPtr& font, const TFontObjectPtr& parent);
  void SelectFontResource(int objectNumber);
  void SelectFontById(int id);
  // Makes a record of this collection current again (after a Type 3 glyph,
  // whose procedure may select other fonts); fonts given directly share id 0.
  void SelectRecord(TPDFFontCollectionData* record);
  void LoadFont(const TFontObjectPtr& dictionary);

  TPDFFontCollectionData* CurrentFont() const { return FCurrent; }
  const std::vector<std::unique_ptr<TPDFFontCollectionData>>& Fonts() const { return FFonts; }
  TPDFCMapList& CMaps() { return FCMaps; }
  std::int64_t MapCode(int index, std::uint32_t code, int byteCount = 0) const {
    return FCMaps.MapCode(index, code, byteCount);
  }
  void TextToCodes(std::string_view bytes, TPDFCodeList& codes) const;
  std::u16string GetUnicodeText(std::uint32_t code) const;

  static TCIDWidths ParseCIDWidths(const TFontObjectPtr& w, int dw,
                                   const std::function<TFontObjectPtr(const TFontObjectPtr&)>& resolve);
  static TCIDWidths LoadBuiltInCIDWidths(int dw);
  static std::unique_ptr<TPDFWordPairList> LoadCIDToGIDMap(std::string_view bytes);

 private:
  struct TLoad;
  int FindFontIndex(int id) const;
  void SortFontIds();
  std::string ReadStream(const TFontObjectPtr& stream, int reference) const;
  void ReadFontEntries(TLoad& load);
  void ReadEncoding(TLoad& load);
  void ReadFontBox(TLoad& load, const TFontObjectPtr& box) const;
  void ReadCIDFontEntries(TLoad& load);
  void ReadEncodingCMap(TLoad& load);
  void LoadFontProgram(TLoad& load);
  void LoadDescendant(TLoad& load);
  void ReadSimpleWidths(TLoad& load);
  void FillUnlistedWidths(TLoad& load);
  void ReadCIDMetrics(TLoad& load);
  TPDFFontCollectionData& AddRecord(TLoad& load);
  void LoadType1Family(TLoad& load);
  void LoadTrueTypeFamily(TLoad& load);
  void LoadEmbeddedProgram(TLoad& load, bool trueTypeFamily);
  std::unique_ptr<TPDFType1Decoder> ReadType1Program(const TFontObjectPtr& stream, const std::string& data) const;
  void StartSymbolicTrueType(TLoad& load, TPDFTrueTypeRasterizer2& truetype) const;
  void SubstituteCJK(TLoad& load, bool trueTypeTable);
  void SubstituteLastResort(TLoad& load);
  void KeepBaseWidthsOfNotdef(TLoad& load);
  void FinishUnicode(TPDFFontCollectionData& record, TLoad& load);

  TFontObjectResolver* FResolver;
  TInstalledFonts* FInstalled;
  std::vector<std::unique_ptr<TPDFFontCollectionData>> FFonts;
  std::vector<std::pair<int, int>> FIds;  // (id, index in fonts), ascending ids
  TPDFFontCollectionData* FCurrent = nullptr;
  TPDFCMapList FCMaps;
  int FLoadDepth = 0;
};

}  // namespace pdf::fonts
