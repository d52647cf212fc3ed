#include "pdf/reader/string_list.h"

#include <algorithm>
#include <utility>

#include "base/rounding.h"
#include "pdf/reader/text_helpers.h"

namespace pdf::reader {

int TPDFStringList::Compare(std::string_view a, std::string_view b) const {
  return FCaseSensitive ? CompareTextCase(a, b) : CompareTextNoCase(a, b);
}

int TPDFStringList::AddObject(std::string_view text, void* object) {
  if (!FSorted) {
    FItems.push_back({std::string(text), object});
    return GetCount() - 1;
  }
  int index = 0;
  if (Find(text, index) && Duplicates == 0) return index;
  FItems.insert(FItems.begin() + index, TItem{std::string(text), object});
  return index;
}

void TPDFStringList::InsertObject(int index, std::string_view text, void* object) {
  if (index < 0 || index > GetCount()) return;
  FItems.insert(FItems.begin() + index, TItem{std::string(text), object});
}

void TPDFStringList::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  FItems.erase(FItems.begin() + index);
}

void TPDFStringList::Clear() {
  FItems.clear();
  FItems.shrink_to_fit();
}

void TPDFStringList::SetString(int index, std::string_view text) {
  if (index < 0 || index >= GetCount()) return;
  FItems[static_cast<std::size_t>(index)].Text = std::string(text);
}

void* TPDFStringList::GetObject(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return FItems[static_cast<std::size_t>(index)].Object;
}

void TPDFStringList::SetObject(int index, void* object) {
  if (index < 0 || index >= GetCount()) return;
  FItems[static_cast<std::size_t>(index)].Object = object;
}

int TPDFStringList::IndexOf(std::string_view text) const {
  if (FSorted) {
    int index = 0;
    return Find(text, index) ? index : -1;
  }
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    const std::string& item = FItems[i].Text;
    if (FCaseSensitive && !text.empty() && !item.empty() && item[0] != text[0]) continue;
    if (Compare(item, text) == 0) return static_cast<int>(i);
  }
  return -1;
}

int TPDFStringList::IndexOfObject(const void* object) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Object == object) return static_cast<int>(i);
  return -1;
}

int TPDFStringList::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    std::string_view item = FItems[i].Text;
    std::size_t equals = item.find('=');
    if (equals != std::string_view::npos && Compare(item.substr(0, equals), name) == 0) return static_cast<int>(i);
  }
  return -1;
}

std::string TPDFStringList::GetValue(std::string_view name) const {
  int index = IndexOfName(name);
  if (index < 0) return {};
  const std::string& item = FItems[static_cast<std::size_t>(index)].Text;
  return item.size() > name.size() + 1 ? item.substr(name.size() + 1) : std::string();
}

bool TPDFStringList::Find(std::string_view text, int& index) const {
  int low = 0;
  int high = GetCount() - 1;
  bool found = false;
  while (low <= high) {
    int middle = (low + high) / 2;
    int comparison = Compare(FItems[static_cast<std::size_t>(middle)].Text, text);
    if (comparison < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (comparison == 0) {
        found = true;
        if (Duplicates != 1) low = middle;
      }
    }
  }
  index = low;
  return found;
}

void TPDFStringList::SetSorted(bool sorted) {
  if (sorted && !FSorted) Sort();
  FSorted = sorted;
}

void TPDFStringList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TItem& a, const TItem& b) { return Compare(a.Text, b.Text) < 0; });
}

void TPDFStringList::AddStrings(const TPDFStringList& other) {
  for (const TItem& item : std::vector<TItem>(other.FItems)) AddObject(item.Text, item.Object);
}

std::string TPDFStringList::GetText() const {
  std::string text;
  for (const TItem& item : FItems) {
    text += item.Text;
    text += "\r\n";
  }
  return text;
}

void TPDFStringList::SetText(std::string_view text) {
  FItems.clear();
  if (text.empty()) {
    FItems.push_back({});
    return;
  }
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    char c = text[at];
    if (c == '\r' || c == '\n' || c == '\0') {
      FItems.push_back({std::string(text.substr(start, at - start)), nullptr});
      at += (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
      start = at;
    } else {
      ++at;
    }
  }
  if (start < text.size()) FItems.push_back({std::string(text.substr(start)), nullptr});
}

void TPDFWordPairList::Add(std::uint16_t key, std::uint16_t value) {
  FKeys.push_back(key);
  FValues.push_back(value);
}

void TPDFWordPairList::Sort() {
  // Shell sort with the gap shrinking by 2.2 keeps equal keys in the order
  // that lookups of such tables have always returned.
  const int count = GetCount();
  int gap = count / 2;
  while (gap > 0) {
    for (int i = gap; i < count; ++i) {
      std::uint16_t key = FKeys[static_cast<std::size_t>(i)];
      std::uint16_t value = FValues[static_cast<std::size_t>(i)];
      int j = i;
      while (j >= gap && FKeys[static_cast<std::size_t>(j - gap)] > key) {
        FKeys[static_cast<std::size_t>(j)] = FKeys[static_cast<std::size_t>(j - gap)];
        FValues[static_cast<std::size_t>(j)] = FValues[static_cast<std::size_t>(j - gap)];
        j -= gap;
      }
      FKeys[static_cast<std::size_t>(j)] = key;
      FValues[static_cast<std::size_t>(j)] = value;
    }
    gap = static_cast<int>(base::RoundHalfEven(gap / 2.2));
  }
}

std::uint16_t TPDFWordPairList::Lookup(std::uint16_t key) {
  const auto value = Find(key);
  FFound = value.has_value();
  return value.value_or(0);
}

std::optional<std::uint16_t> TPDFWordPairList::Find(std::uint16_t key) const {
  auto found = std::lower_bound(FKeys.begin(), FKeys.end(), key);
  if (found == FKeys.end() || *found != key) return std::nullopt;
  return FValues[static_cast<std::size_t>(found - FKeys.begin())];
}

bool TPDFSortedUniqueIntegerList::Add(std::uint32_t value) {
  std::bitset<256>& seen = FBlocks[value >> 8];
  const std::size_t flag = value & 0xFF;
  if (seen.test(flag)) return false;
  seen.set(flag);
  return true;
}

}  // namespace pdf::reader
