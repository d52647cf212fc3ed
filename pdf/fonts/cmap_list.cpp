/*
 * Keeps CMaps by name and tells, for an index, which value a code maps to and how shown bytes
 * divide into codes. Both ways of loading look for the name first and end in Add, which stores the
 * CMap and then loads the one named by its usecmap. Entries are only appended, so an index stays
 * good once it is handed out. Lookups and splitting consult the CMap itself and at most its direct
 * parent, not a longer usecmap chain.
 */
#include "pdf/fonts/cmap_list.h"

#include <algorithm>

#include "base/depth_guard.h"
#include "base/error.h"
#include "pdf/fonts/predefined_cmaps.h"

namespace pdf::fonts {
namespace {
// Bounds the recursion between Add and LoadPredefinedCMap; at the limit a CMap is still stored,
// but its parent is not loaded.
constexpr int kMaxUseCMapDepth = 8;
}

int TPDFCMapList::Find(const std::string& name) const {
  for (std::size_t i = 0; i < FMaps.size(); ++i)
    if (FMaps[i]->Name == name) return static_cast<int>(i);
  return -1;
}

const TPDFCharacterMap* TPDFCMapList::At(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < FMaps.size() ? FMaps[index].get() : nullptr;
}

int TPDFCMapList::Add(const std::string& name, std::unique_ptr<TPDFCharacterMap> map) {
  map->Name = name;
  map->Identity = name == "Identity-H" || name == "Identity-V";
  // Stored before its usecmap loads, so a CMap that names itself or one of its ancestors finds the
  // existing entry and the recursion ends.
  FMaps.push_back(std::move(map));
  const int index = static_cast<int>(FMaps.size()) - 1;
  const std::string use = FMaps[index]->UseCMapName;
  if (!use.empty() && FLoadDepth < kMaxUseCMapDepth) {
    base::TDepthGuard guard(FLoadDepth, kMaxUseCMapDepth);
    const int parent = LoadPredefinedCMap(use);
    // The nested load may append to FMaps and move its storage, so the entry is reached by index
    // again, not through a reference held across the call.
    FMaps[index]->UseCMapIndex = parent;
    // A vertical CMap lists only its rotated glyphs; its one-byte codes are its parent's.
    if (parent >= 0 && FMaps[parent]->SingleByte) FMaps[index]->SingleByte = true;
  }
  return index;
}

bool TPDFCMapList::IsVertical(int index, const std::string& name) const {
  if (const TPDFCharacterMap* map = At(index); map && map->WritingMode >= 0) return map->WritingMode == 1;
  return name.ends_with("-V");
}

void TPDFCMapList::StateWritingMode(int index, int mode) {
  // A mode that is already set stands, so the first one stated wins.
  if (index >= 0 && static_cast<std::size_t>(index) < FMaps.size() && FMaps[index]->WritingMode < 0 &&
      (mode == 0 || mode == 1))
    FMaps[index]->WritingMode = mode;
}

int TPDFCMapList::LoadPredefinedCMap(const std::string& name) {
  if (const int found = Find(name); found >= 0) return found;
  const auto text = PredefinedCMapText(name);
  if (!text) return -1;
  return Add(name, ParseCMapText(*text));
}

int TPDFCMapList::AddCMapText(const std::string& name, std::string_view text) {
  if (const int found = Find(name); found >= 0) return found;
  std::unique_ptr<TPDFCharacterMap> map;
  try {
    map = ParseCMapText(text);
  } catch (const base::EConversion&) {
    // Nothing has been added at this point, so the name stays free for a later attempt.
    return -1;
  }
  return Add(name, std::move(map));
}

std::int64_t TPDFCMapList::MapCode(int index, std::uint32_t code, int byteCount) const {
  const TPDFCharacterMap* map = At(index);
  if (!map) return -1;
  const TPDFCharacterMap* parent = map->UseCMapIndex != -1 ? At(map->UseCMapIndex) : nullptr;
  // Lengths tell codes apart only where the CMap, or the one it uses,
  // declares its codespace.
  if (!map->HasCodeLengths() && (!parent || !parent->HasCodeLengths())) byteCount = 0;
  std::int64_t result = map->MapCode(code, byteCount);
  // The parent answers only codes that the child leaves unmapped, so the child's own mappings
  // override it.
  if (result == -1 && parent) result = parent->MapCode(code, byteCount);
  return result;
}

bool TPDFCMapList::SplitCodesByCMap(int index, std::string_view bytes, TPDFCodeList& codes) const {
  codes.clear();
  const TPDFCharacterMap* map = At(index);
  if (!map) return false;
  auto byteAt = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])); };
  // A vertical CMap usually takes its codespace from the horizontal one it uses.
  const TPDFCharacterMap* space = map;
  if (!space->HasCodeLengths() && !map->Identity)
    if (const TPDFCharacterMap* parent = At(map->UseCMapIndex)) space = parent;
  if (space->HasCodeLengths()) {
    for (std::size_t i = 0; i < bytes.size();) {
      // At least one byte, so that the walk always moves on.
      std::size_t length = std::max<std::size_t>(1, static_cast<std::size_t>(space->CodeLength(bytes.substr(i))));
      // An incomplete last code stands only where codes of its length exist.
      if (length > bytes.size() - i) {
        // With two-byte ranges alone, three bytes give one code and the third byte is dropped;
        // where a one-byte range exists too, it becomes a code of length 1.
        length = bytes.size() - i;
        const auto& ranges = space->CodespaceRanges();
        if (std::none_of(ranges.begin(), ranges.end(),
                         [&](const TCodespaceRange& r) { return r.ByteCount == static_cast<int>(length); }))
          break;
      }
      std::uint32_t value = 0;
      // The first byte is the highest: 0x81 0x40 becomes 0x8140.
      for (std::size_t k = 0; k < length; ++k) value = value << 8 | byteAt(i + k);
      codes.push_back({value, static_cast<int>(length)});
      i += length;
    }
    return true;
  }
  if (map->SingleByte) {
    for (std::size_t i = 0; i < bytes.size();) {
      // A byte that maps by itself is a whole code; otherwise it leads a two-byte code, unless it
      // is the last byte and has no partner.
      if (MapCode(index, byteAt(i)) != -1 || i + 1 == bytes.size()) {
        codes.push_back({byteAt(i), 1});
        ++i;
      } else {
        codes.push_back({byteAt(i) << 8 | byteAt(i + 1), 2});
        i += 2;
      }
    }
    if (!codes.empty()) return true;
  }
  // Without ranges or one-byte codes the bytes pair up, and an odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) codes.push_back({byteAt(i) << 8 | byteAt(i + 1), 2});
  return true;
}

}  // namespace pdf::fonts
