#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pdf::fonts {

struct TPDFTTDirectoryEntry {
  std::uint32_t Tag = 0;
  std::string TagText;
  std::uint32_t Checksum = 0, Offset = 0, Length = 0;
};

struct TPDFTTHeadRecord {
  double Version = 0, FontRevision = 0;
  std::uint16_t Flags = 0, UnitsPerEm = 2048;
  std::int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::int16_t MacStyle = 0, IndexToLocFormat = 0, GlyphDataFormat = 0;
};

struct TPDFTTComponent {
  std::int32_t Flags = 0, GlyphIndex = 0, Argument1 = 0, Argument2 = 0;
  double XScale = 1, YScale = 1, Scale01 = 0, Scale10 = 0;
};

struct TPDFTTglyfTable {
  std::int32_t NumberOfContours = 0;  // 0 for composite and empty glyphs
  std::int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::vector<std::uint16_t> EndPtsOfContours;
  std::vector<std::pair<std::int32_t, std::int32_t>> Points;  // absolute glyph-space coordinates
  std::vector<std::uint8_t> Flags;
  std::vector<TPDFTTComponent> Components;
};

struct TPDFTTEncodingRecord {
  std::uint16_t PlatformID = 0, EncodingID = 0;
  std::uint32_t Offset = 0;
  std::uint16_t Language = 0, Format = 0;
  std::vector<std::uint16_t> Codes;
  std::vector<std::uint16_t> GlyphIds;
  // The glyph of the first entry with that code; -1 when none.
  int GlyphOfCode(std::uint32_t code) const;

 private:
  mutable std::unique_ptr<std::map<std::uint16_t, std::uint16_t>> FIndex;
};

// Reads an sfnt file (TrueType, or the table directory of an OpenType file).
// Metrics, cmaps and names are read at load; glyphs are decoded on demand,
// so that showing a few glyphs of a large CJK font does not cost its whole
// glyf table.
class TPDFTrueTypeParser {
 public:
  void LoadFromText(std::span<const std::uint8_t> bytes, std::uint32_t collectionBias = 0);
  int FindTable(const std::string& tag) const;
  std::uint32_t GetCFFOffset() const;
  // The bytes of a table of the directory; none when the font lacks it.
  // Tables that do not lie within the file are left out of the directory.
  std::optional<std::span<const std::uint8_t>> TableData(const std::string& tag) const;
  // Whether the data is a font that can draw: an sfnt file (or a collection,
  // read through its first font) with a head table of the right magic number
  // and glyphs in glyf and loca, or a CFF table.
  bool IsUsable() const;
  int FindSubtable(std::uint16_t platformID, std::uint16_t encodingID) const;
  // The Windows Unicode subtable (3, 1), else the first one of the Unicode
  // platform (0, any encoding) that maps anything; -1 when there is neither.
  int FindUnicodeSubtable() const;
  const TPDFTTEncodingRecord* Subtable(int index) const;
  TPDFTTglyfTable GetGlyph(int glyphIndex) const;
  int GetGlyphCount() const { return FNumGlyphs; }
  int GetGlyphNameCount() const { return static_cast<int>(FGlyphNames.size()); }
  int FindGlyphByName(const std::string& name) const;
  int GetAdvanceWidth(int glyphIndex) const;
  // In font units; none when hmtx does not cover the glyph.
  std::optional<int> GetLeftSideBearing(int glyphIndex) const;
  const TPDFTTHeadRecord& GetHeadRecord() const { return FHead; }
  // unitsPerEm, with 0 read as 1000.
  int UnitsPerEm() const { return FHead.UnitsPerEm == 0 ? 1000 : FHead.UnitsPerEm; }
  int Ascender() const { return FAscender; }
  int Descender() const { return FDescender; }
  const std::vector<std::uint8_t>& Bytes() const { return FBytes; }

 private:
  void ReadTables();
  void ReadHead(std::span<const std::uint8_t> table);
  void ReadLoca(std::span<const std::uint8_t> table);
  void ReadPost(std::span<const std::uint8_t> table);
  void ReadCmap(std::span<const std::uint8_t> table);
  void ReadHhea(std::span<const std::uint8_t> table);
  void ReadHmtx(std::span<const std::uint8_t> table);
  void DecodeGlyph(std::span<const std::uint8_t> data, TPDFTTglyfTable& glyph) const;

  std::vector<std::uint8_t> FBytes;
  std::uint32_t FBias = 0;
  std::vector<TPDFTTDirectoryEntry> FDirectory;
  TPDFTTHeadRecord FHead;
  int FNumGlyphs = 0;
  std::vector<std::uint32_t> FLoca;
  std::vector<std::uint32_t> FSortedLoca;  // the distinct offsets of loca, ascending
  bool FSfnt = false, FHeadValid = false;
  std::uint32_t FGlyfOffset = 0, FGlyfLength = 0;
  std::vector<std::string> FGlyphNames;
  std::map<std::string, int> FNameIndex;
  std::vector<TPDFTTEncodingRecord> FEncodings;
  std::uint16_t FNumberOfHMetrics = 0;
  int FAscender = 0, FDescender = 0;
  std::vector<std::uint16_t> FAdvanceWidths;
  std::vector<std::int16_t> FLeftSideBearings;
};

}  // namespace pdf::fonts
