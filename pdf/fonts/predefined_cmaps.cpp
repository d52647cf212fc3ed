#include "pdf/fonts/predefined_cmaps.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>

#include "base/byte_reader.h"
#include "embedded/font_cid_to_unicode_932.h"
#include "embedded/font_cid_to_unicode_936.h"
#include "embedded/font_cid_to_unicode_949.h"
#include "embedded/font_cid_to_unicode_950.h"
#include "embedded/font_cmaps.h"
#include "pdf/fonts/inflate.h"

namespace pdf::fonts {
namespace {

struct TPackedCMap {
  std::string_view Name;
  std::uint32_t Offset, Size;
};

// The pack: U16 count; per CMap U8 name length, name, U32 offset, U32 size;
// then the deflated texts (tools/make-font-data writes it).
const std::vector<TPackedCMap>& PackIndex() {
  static const std::vector<TPackedCMap> index = [] {
    std::vector<TPackedCMap> entries;
    const auto data = embedded::font_cmaps();
    base::TByteReader in(data);
    const std::uint16_t count = in.U16();
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::uint8_t length = in.U8();
      const auto name = in.Bytes(length);
      TPackedCMap entry{std::string_view(reinterpret_cast<const char*>(name.data()), name.size()), 0, 0};
      entry.Offset = in.U32();
      entry.Size = in.U32();
      entries.push_back(entry);
    }
    return entries;
  }();
  return index;
}

}  // namespace

std::span<const std::string_view> PredefinedCMapNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> result;
    for (const TPackedCMap& entry : PackIndex()) result.push_back(entry.Name);
    return result;
  }();
  return names;
}

std::optional<std::string> PredefinedCMapText(std::string_view name) {
  for (const TPackedCMap& entry : PackIndex()) {
    if (entry.Name != name) continue;
    const auto data = embedded::font_cmaps();
    return InflateData(data.subspan(entry.Offset, entry.Size));
  }
  return std::nullopt;
}

const TPDFWordPairList& GetCIDToUnicodeTable(int codePage) {
  static std::map<int, std::unique_ptr<TPDFWordPairList>> tables;
  auto& slot = tables[codePage];
  if (slot) return *slot;
  std::span<const std::uint8_t> data;
  switch (codePage) {
    case 932:
      data = embedded::font_cid_to_unicode_932();
      break;
    case 936:
      data = embedded::font_cid_to_unicode_936();
      break;
    case 949:
      data = embedded::font_cid_to_unicode_949();
      break;
    case 950:
      data = embedded::font_cid_to_unicode_950();
      break;
    default:
      tables.erase(codePage);
      throw std::invalid_argument("no CID table for this code page");
  }
  const std::string values = InflateData(data);
  auto list = std::make_unique<TPDFWordPairList>();
  for (std::size_t cid = 0; 2 * cid + 1 < values.size(); ++cid) {
    const auto lo = static_cast<std::uint8_t>(values[2 * cid]), hi = static_cast<std::uint8_t>(values[2 * cid + 1]);
    list->Add(static_cast<std::uint16_t>(cid), static_cast<std::uint16_t>(lo | hi << 8));
  }
  list->Sort();
  slot = std::move(list);
  return *slot;
}

std::uint16_t LookupWordPair(const TPDFWordPairList& list, std::uint32_t key) {
  return key <= 0xFFFF ? list.Find(static_cast<std::uint16_t>(key)).value_or(0) : 0;
}

}  // namespace pdf::fonts
