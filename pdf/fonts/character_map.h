#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/byte_buffer.h"

namespace pdf::fonts {

// Codes of one byte length mapped to targets of one length, codes ascending.
struct TPDFCharacterMapSection {
  int InputSize = 0;
  int TargetSize = 0;
  std::vector<std::uint32_t> Codes;
  std::vector<std::string> Targets;
};

struct TCodespaceRange {
  std::uint32_t Low = 0, High = 0;
  int ByteCount = 0;
};

struct TCodeRange {
  std::uint32_t Low = 0, High = 0, First = 0;
};

enum class TCMapType : std::uint8_t { Unset = 0, Destinations = 1, CIDs = 2 };

// One parsed CMap: code -> CID (or destination value, for bf CMaps).
class TPDFCharacterMap {
 public:
  std::string Name;
  bool Identity = false;
  TCMapType Type = TCMapType::Unset;
  bool SingleByte = false;
  int UseCMapIndex = -1;
  std::string UseCMapName;

  void AddMapping(int inputSize, std::uint32_t code, const std::string& target);
  void AddCodespaceRange(std::uint32_t low, std::uint32_t high, int byteCount);
  void AddCIDRange(std::uint32_t low, std::uint32_t high, std::uint32_t cid);
  void AddDestinationRange(std::uint32_t low, std::uint32_t high, std::uint32_t first);
  // The CID or destination value of a code; -1 when the CMap does not map it.
  std::int64_t MapCode(std::uint32_t code) const;
  void Clear();

  const std::vector<TPDFCharacterMapSection>& Sections() const { return FSections; }
  const std::vector<TCodespaceRange>& CodespaceRanges() const { return FCodespace; }
  const std::vector<TCodeRange>& CIDRanges() const { return FCIDRanges; }
  const std::vector<TCodeRange>& DestinationRanges() const { return FDestinationRanges; }

 private:
  // Ranges are answered in the order they were added (the first one that
  // covers a code wins), through an index of disjoint pieces built on demand.
  struct TIndex {
    bool Valid = false;
    std::map<std::uint32_t, std::pair<std::uint32_t, const TCodeRange*>> Pieces;  // low -> (high, range)
  };
  static void BuildIndex(const std::vector<TCodeRange>& ranges, TIndex& index);
  static std::int64_t Lookup(const std::vector<TCodeRange>& ranges, TIndex& index, std::uint32_t code);

  std::vector<TPDFCharacterMapSection> FSections;
  std::vector<TCodespaceRange> FCodespace;
  std::vector<TCodeRange> FCIDRanges;
  std::vector<TCodeRange> FDestinationRanges;
  std::size_t FMappingCount = 0;
  mutable TIndex FCIDIndex, FDestinationIndex;
};

// Reads the PostScript-like CMap text. Raises base::EConversion for a token
// in a number position that is no number; the CMap is then not returned.
class TPDFCharacterMapParser {
 public:
  std::unique_ptr<TPDFCharacterMap> Parse(TPDFByteBuffer& buffer);

 private:
  std::string NextToken(TPDFByteBuffer& buffer);
  std::string NextEntryToken(TPDFByteBuffer& buffer);
  void ReadBlock(TPDFByteBuffer& buffer, const std::string& keyword, int count, TPDFCharacterMap& map);
  void DestinationEntry(const std::string& low, const std::string& high, const std::string& destination,
                        TPDFCharacterMap& map);
  void DestinationArray(TPDFByteBuffer& buffer, const std::string& low, const std::string& high, TPDFCharacterMap& map);
  void CIDEntry(const std::string& low, const std::string& high, const std::string& cid, TPDFCharacterMap& map);
};

std::unique_ptr<TPDFCharacterMap> ParseCMapText(std::string_view text);

}  // namespace pdf::fonts
