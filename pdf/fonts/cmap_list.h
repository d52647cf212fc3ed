#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/character_map.h"

namespace pdf::fonts {

// One character code of a shown string: its value and its length in bytes.
struct TPDFCode {
  std::uint32_t Value = 0;
  int Length = 2;
  bool operator==(const TPDFCode&) const = default;
};
using TPDFCodeList = std::vector<TPDFCode>;

// The CMaps that the fonts of one page use: predefined ones inflated from the
// built-in data and embedded ones parsed from the file, each once.
class TPDFCMapList {
 public:
  // Index of the CMap of that name, loading a predefined one (and its
  // usecmap) on first use; -1 for an unknown name.
  int LoadPredefinedCMap(const std::string& name);
  // Parses and adds CMap text under a name (or finds the CMap already added
  // under it); -1 when the text does not parse.
  int AddCMapText(const std::string& name, std::string_view text);
  // CID or value of a code, consulting the usecmap CMap once; -1 unmapped.
  // A byte count other than 0 matches only ranges of codes of that length.
  std::int64_t MapCode(int index, std::uint32_t code, int byteCount = 0) const;
  // Splits shown bytes into codes by the CMap's codespace ranges (its own,
  // or its usecmap's), one to four bytes each; a CMap without them splits
  // by its one- and two-byte codes.
  bool SplitCodesByCMap(int index, std::string_view bytes, TPDFCodeList& codes) const;
  // Whether the CMap writes vertically: by its own /WMode (a usecmap's does
  // not carry over, as other readers have it), or, where it says none, by a
  // name ending in "-V".
  bool IsVertical(int index, const std::string& name) const;
  // A writing mode stated outside the CMap text (its stream's /WMode), for a
  // CMap whose text states none.
  void StateWritingMode(int index, int mode);
  std::size_t Count() const { return FMaps.size(); }
  const TPDFCharacterMap* At(int index) const;

 private:
  int Find(const std::string& name) const;
  int Add(const std::string& name, std::unique_ptr<TPDFCharacterMap> map);
  std::vector<std::unique_ptr<TPDFCharacterMap>> FMaps;
  int FLoadDepth = 0;
};

}  // namespace pdf::fonts
