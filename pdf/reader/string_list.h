#pragma once
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pdf::reader {

// A list of byte strings, each with an object pointer that the list does not
// own; sorted or not, case-sensitive or not.
class TPDFStringList {
 public:
  struct TItem {
    std::string Text;
    void* Object = nullptr;
  };
  TPDFStringList() = default;
  virtual ~TPDFStringList() = default;

  int Add(std::string_view text) { return AddObject(text, nullptr); }
  // Unsorted lists append; sorted ones insert in order, and an equal string
  // is added again only when duplicates are allowed. Returns the position.
  int AddObject(std::string_view text, void* object);
  void Insert(int index, std::string_view text) { InsertObject(index, text, nullptr); }
  void InsertObject(int index, std::string_view text, void* object);
  void Delete(int index);
  void Clear();
  const std::string& GetString(int index) const { return FItems[static_cast<std::size_t>(index)].Text; }
  void SetString(int index, std::string_view text);
  void* GetObject(int index) const;
  void SetObject(int index, void* object);
  int GetCount() const { return static_cast<int>(FItems.size()); }
  int IndexOf(std::string_view text) const;
  int IndexOfObject(const void* object) const;
  // First item "name=value" whose name part equals `name`.
  int IndexOfName(std::string_view name) const;
  std::string GetValue(std::string_view name) const;
  // Binary search; `index` is the match or the insertion point.
  bool Find(std::string_view text, int& index) const;
  bool IsSorted() const { return FSorted; }
  void SetSorted(bool sorted);
  void Sort();
  // 0: an equal string is not added again to a sorted list; else it is.
  int Duplicates = 0;
  bool IsCaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool caseSensitive) { FCaseSensitive = caseSensitive; }
  void AddStrings(const TPDFStringList& other);
  // Each string followed by CR LF.
  std::string GetText() const;
  // Lines cut at CR LF, CR, LF and NUL; a final break adds no empty line.
  void SetText(std::string_view text);

 protected:
  explicit TPDFStringList(bool caseSensitive) : FCaseSensitive(caseSensitive) {}

 private:
  int Compare(std::string_view a, std::string_view b) const;
  std::vector<TItem> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
};

class TPDFCaseSensitiveStringList : public TPDFStringList {
 public:
  TPDFCaseSensitiveStringList() : TPDFStringList(true) {}
};

// 16-bit keys to 16-bit values; Sort, then Lookup by binary search.
class TPDFWordPairList {
 public:
  void Add(std::uint16_t key, std::uint16_t value);
  void Sort();
  // The value, or 0 with Found() false.
  std::uint16_t Lookup(std::uint16_t key);
  // The value, without touching Found(): for tables shared read-only.
  std::optional<std::uint16_t> Find(std::uint16_t key) const;
  bool Found() const { return FFound; }
  int GetCount() const { return static_cast<int>(FKeys.size()); }

 private:
  std::vector<std::uint16_t> FKeys;
  std::vector<std::uint16_t> FValues;
  bool FFound = false;
};

// Remembers which 32-bit values were seen, in constant time per value.
class TPDFSortedUniqueIntegerList {
 public:
  // True the first time a value is added.
  bool Add(std::uint32_t value);
  void Clear() { FBlocks.clear(); }

 private:
  // Blocks of 256 flags keyed by the value's upper 24 bits, made on first
  // use: memory follows the values seen, however far apart a file's object
  // numbers lie.
  std::unordered_map<std::uint32_t, std::bitset<256>> FBlocks;
};

}  // namespace pdf::reader
