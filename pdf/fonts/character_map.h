#pragma once
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/byte_buffer.h"

namespace pdf::fonts {

// Codes of one byte length mapped to targets of one length, codes ascending.
// The targets lie one after the other, TargetSize bytes each.
struct TPDFCharacterMapSection {
  int InputSize = 0;
  int TargetSize = 0;
  std::vector<std::uint32_t> Codes;
  std::string TargetBytes;
  std::string Target(std::size_t i) const {
    return TargetBytes.substr(i * static_cast<std::size_t>(TargetSize), static_cast<std::size_t>(TargetSize));
  }
};

struct TCodespaceRange {
  std::uint32_t Low = 0, High = 0;
  int ByteCount = 0;
};

// Codes Low..High of one byte length (0 when written in decimal) from First on.
struct TCodeRange {
  std::uint32_t Low = 0, High = 0, First = 0;
  int ByteCount = 0;
};

// Values over disjoint intervals of codes: a later Assign wins where it
// overlaps earlier ones, splitting them. Each call costs O(log n) amortised,
// so n overlapping or nested intervals take O(n log n) in all.
template <class T>
class TCodeIntervals {
 public:
  struct TPiece {
    std::uint64_t High;
    T Value;
  };

  void Assign(std::uint64_t low, std::uint64_t high, const T& value) {
    if (high < low) return;
    auto it = FPieces.upper_bound(low);
    if (it != FPieces.begin()) {
      auto before = std::prev(it);
      if (before->second.High >= low) {
        if (before->second.High > high) FPieces.emplace_hint(it, high + 1, before->second);
        if (before->first == low)
          FPieces.erase(before);
        else
          before->second.High = low - 1;
      }
    }
    it = FPieces.lower_bound(low);
    while (it != FPieces.end() && it->first <= high) {
      if (it->second.High > high) FPieces.emplace_hint(std::next(it), high + 1, it->second);
      it = FPieces.erase(it);
    }
    FPieces.emplace_hint(it, low, TPiece{high, value});
  }

  // The value of the interval that holds the code; nullptr when none does.
  const T* Find(std::uint64_t code) const {
    auto it = FPieces.upper_bound(code);
    if (it == FPieces.begin()) return nullptr;
    --it;
    return code <= it->second.High ? &it->second.Value : nullptr;
  }

  void Clear() { FPieces.clear(); }
  std::size_t Size() const { return FPieces.size(); }
  const std::map<std::uint64_t, TPiece>& Pieces() const { return FPieces; }

 private:
  std::map<std::uint64_t, TPiece> FPieces;  // low -> piece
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
  // /WMode: 0 horizontal, 1 vertical; -1 when the CMap does not say.
  int WritingMode = -1;

  void AddMapping(int inputSize, std::uint32_t code, const std::string& target);
  void AddCodespaceRange(std::uint32_t low, std::uint32_t high, int byteCount);
  void AddCIDRange(std::uint32_t low, std::uint32_t high, std::uint32_t cid, int byteCount = 0);
  void AddDestinationRange(std::uint32_t low, std::uint32_t high, std::uint32_t first, int byteCount = 0);
  // The CID or destination value of a code; -1 when the CMap does not map it.
  // With a byte count, only ranges written with that many bytes (or in
  // decimal) answer, so that the one-byte code <20> and the two-byte <0020>
  // stay apart; with 0, the code's value alone decides.
  std::int64_t MapCode(std::uint32_t code, int byteCount = 0) const;
  // The byte count of the code that starts the bytes, by the codespace
  // ranges: the length whose range holds the code byte by byte, else the
  // shortest range whose first byte matches, else the shortest range; 0
  // when the CMap has no codespace ranges.
  int CodeLength(std::string_view bytes) const;
  // True when a codespace range gives codes of one to four bytes.
  bool HasCodeLengths() const;
  // True once the mapping bound is reached; further mappings are dropped.
  bool MappingsFull() const;
  void Clear();

  // The sections with their codes in ascending order (equal codes in the
  // order they were added), sorted once after the mappings are added.
  const std::vector<TPDFCharacterMapSection>& Sections() const;
  const std::vector<TCodespaceRange>& CodespaceRanges() const { return FCodespace; }
  const std::vector<TCodeRange>& CIDRanges() const { return FCIDRanges; }
  const std::vector<TCodeRange>& DestinationRanges() const { return FDestinationRanges; }

 private:
  // Ranges are answered in the order they were added (the first one that
  // covers a code wins), through indexes of disjoint pieces built on demand:
  // one by value, one by (byte count, value).
  struct TIndex {
    bool Valid = false;
    TCodeIntervals<std::uint32_t> ByValue, ByLength;  // -> position in the ranges
  };
  static void BuildIndex(const std::vector<TCodeRange>& ranges, TIndex& index);
  static std::int64_t Lookup(const std::vector<TCodeRange>& ranges, TIndex& index, std::uint32_t code, int byteCount);

  mutable std::vector<TPDFCharacterMapSection> FSections;
  mutable bool FSectionsSorted = true;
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
