/*
 * Looks up, loads and selects fonts, then splits text bytes into codes and turns codes into
 * Unicode for the font in use. FFonts owns the records in load order, FIds finds them by id
 * through binary search, and FCurrent points at the selected one. A select or load call must come
 * before text conversion, which gives empty results while FCurrent is null. The static functions
 * at the end build width and glyph tables without touching that state.
 */
#include "pdf/fonts/font_collection.h"

#include <algorithm>
#include <cmath>

#include "base/byte_reader.h"
#include "embedded/font_heisei_widths.h"
#include "pdf/fonts/inflate.h"

namespace pdf::fonts {
namespace {
constexpr int kMaxReferenceChain = 16;
// One row is a high CID byte followed by 256 two-byte widths: 1 + 2 * 256 = 513.
constexpr std::size_t kHeiseiRowSize = 513;
}  // namespace

TFontObjectPtr TPDFFontCollection::ResolveReference(const TFontObjectPtr& object) const {
  TFontObjectPtr current = object;
  for (int hops = 0; current && current->Is(TFontObject::TKind::Reference); ++hops) {
    // Sixteen references may be followed; a seventeenth, as in a chain that loops back on itself,
    // gives nullptr.
    if (hops >= kMaxReferenceChain || !FResolver) return nullptr;
    current = FResolver->Resolve(current->ObjectNumber);
  }
  return current;
}

std::string TPDFFontCollection::ReadStream(const TFontObjectPtr& stream, int reference) const {
  if (!stream || !stream->Is(TFontObject::TKind::Stream) || !stream->Data) return {};
  // The events fire only for streams reached through an indirect reference, and they bracket the
  // Data call.
  if (reference > 0 && OnBeforeStreamRead) OnBeforeStreamRead(*stream, reference);
  std::string data = stream->Data();
  if (reference > 0 && OnAfterStreamRead) OnAfterStreamRead(*stream, reference);
  return data;
}

// Needs FIds in ascending order. Where ids repeat, the record loaded first is found.
int TPDFFontCollection::FindFontIndex(int id) const {
  auto it =
      std::lower_bound(FIds.begin(), FIds.end(), id, [](const auto& entry, int key) { return entry.first < key; });
  return it != FIds.end() && it->first == id ? it->second : -1;
}

void TPDFFontCollection::SortFontIds() {
  // LoadFont adds records without indexing them, so several may be waiting here, not just the
  // newest.
  std::vector<bool> indexed(FFonts.size(), false);
  for (const auto& [id, index] : FIds) indexed[index] = true;
  for (std::size_t i = 0; i < FFonts.size(); ++i)
    if (!indexed[i]) FIds.emplace_back(FFonts[i]->Id, static_cast<int>(i));
  std::stable_sort(FIds.begin(), FIds.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void TPDFFontCollection::SelectFontResource(int objectNumber) {
  if (const int found = FindFontIndex(objectNumber); found >= 0) {
    FCurrent = FFonts[found].get();
    return;
  }
  const std::size_t before = FFonts.size();
  LoadFontDictionary(TFontObject::MakeReference(objectNumber), nullptr);
  if (FFonts.size() == before) return;  // a Type0 font without a descendant
  // The id must be set before SortFontIds, which copies it into FIds; set later, the font would
  // stay indexed under its old id.
  FFonts.back()->Id = objectNumber;
  SortFontIds();
  FCurrent = FFonts.back().get();
}

void TPDFFontCollection::SelectFontById(int id) {
  if (const int found = FindFontIndex(id); found >= 0) FCurrent = FFonts[found].get();
}

// The pointer is only compared with owned records, so a null or foreign one leaves the selection
// as it was.
void TPDFFontCollection::SelectRecord(TPDFFontCollectionData* record) {
  for (const auto& font : FFonts)
    if (font.get() == record) FCurrent = record;
}

void TPDFFontCollection::LoadFont(const TFontObjectPtr& dictionary) {
  const std::size_t before = FFonts.size();
  LoadFontDictionary(dictionary, nullptr);
  if (FFonts.size() > before) FCurrent = FFonts.back().get();
}

void TPDFFontCollection::TextToCodes(std::string_view bytes, TPDFCodeList& codes) const {
  codes.clear();
  if (bytes.empty() || !FCurrent) return;
  if (!FCurrent->CIDSystemInfo.empty()) {
    FCMaps.SplitCodesByCMap(FCurrent->EncodingCMapIndex, bytes, codes);
    return;
  }
  // Without a character collection, codes are big-endian byte pairs: 01 41 02 gives the single
  // code 0x0141, and the odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    codes.push_back(
        {static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i]) << 8 | static_cast<std::uint8_t>(bytes[i + 1])),
         2});
}

std::u16string TPDFFontCollection::GetUnicodeText(std::uint32_t code) const {
  if (!FCurrent) return {};
  if (FCurrent->Composite) {
    if (!FCurrent->ToUnicodeRanges.empty()) {
      const std::uint32_t* entry = FCurrent->ToUnicodeIndex.Find(code);
      // Once a font has ToUnicode ranges, a code outside them yields empty text, not the fallback
      // below.
      return entry ? ToUnicodeEntryText(FCurrent->ToUnicodeRanges[*entry], code) : std::u16string();
    }
    if (!FCurrent->CIDSystemInfo.empty()) return std::u16string(1, static_cast<char16_t>(code));
    return {};
  }
  if (code > 255) return {};
  const std::u16string& text = FCurrent->UnicodeTexts[code];
  // A lone U+0000 marks a glyph name without a known character, so the code itself serves: 65
  // becomes "A".
  if (text.size() == 1 && text[0] == 0) return std::u16string(1, static_cast<char16_t>(code));
  return text;
}

// Reads both forms of /W: [1 [500 600] 10 12 700] gives CID 1 width 500, CID 2 width 600 and CIDs
// 10 to 12 width 700. A malformed entry ends the walk, and the widths read so far are kept.
TCIDWidths TPDFFontCollection::ParseCIDWidths(const TFontObjectPtr& w, int dw,
                                              const std::function<TFontObjectPtr(const TFontObjectPtr&)>& resolve) {
  TCIDWidths widths;
  widths.Default = dw;
  if (!w || !w->Is(TFontObject::TKind::Array)) return widths;
  const std::size_t count = w->Items.size();
  // A range covers at most the 16-bit CID space; a hostile /W cannot make
  // the walk store more.
  constexpr double kMaxCID = 65535;
  for (std::size_t a = 0; a + 1 < count;) {
    const TFontObjectPtr first = resolve(w->Items[a]);
    if (!first || !first->Is(TFontObject::TKind::Number) || first->Number < 0) break;
    const double c = first->Number;
    const TFontObjectPtr next = resolve(w->Items[a + 1]);
    if (next && next->Is(TFontObject::TKind::Number)) {
      const TFontObjectPtr width = a + 2 < count ? resolve(w->Items[a + 2]) : nullptr;
      if (!width || !width->Is(TFontObject::TKind::Number)) break;
      // Capping comes before the integer casts, so a range from 65000 to 1000000 ends at 65535. A
      // reversed range stores nothing but still uses up its three items.
      const double last = std::min(next->Number, kMaxCID);
      if (last >= c && c <= kMaxCID)
        widths.Set(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(c + std::floor(last - c)),
                   static_cast<int>(std::lround(width->Number)));
      a += 3;
    } else if (next && next->Is(TFontObject::TKind::Array)) {
      double cid = c;
      for (const TFontObjectPtr& item : next->Items) {
        if (cid > kMaxCID) break;
        if (item && item->Is(TFontObject::TKind::Number))
          widths.Set(static_cast<std::uint32_t>(cid), static_cast<std::uint32_t>(cid),
                     static_cast<int>(std::lround(item->Number)));
        // Advances past non-numeric items too, so that later widths stay with their own CIDs.
        ++cid;
      }
      a += 2;
    } else {
      break;  // neither a range nor a list: the walk ends here
    }
  }
  return widths;
}

TCIDWidths TPDFFontCollection::LoadBuiltInCIDWidths(int dw) {
  // Inflated once, on the first call, and shared by later ones.
  static const std::string table = InflateData(embedded::font_heisei_widths());
  TCIDWidths widths;
  widths.Default = dw;
  for (std::size_t row = 0; row + kHeiseiRowSize <= table.size(); row += kHeiseiRowSize) {
    const std::uint32_t high = static_cast<std::uint8_t>(table[row]);
    for (std::uint32_t low = 0; low < 256; ++low) {
      // For high byte 1 and low byte 5, the width of CID 261 is read from offsets 11 and 12 of the
      // row.
      const int width = static_cast<std::uint8_t>(table[row + 1 + 2 * low]) << 8 |
                        static_cast<std::uint8_t>(table[row + 2 + 2 * low]);
      // A zero means no entry, so Find returns nothing for that CID.
      if (width != 0) widths.Set(high << 8 | low, high << 8 | low, width);
    }
  }
  return widths;
}

std::unique_ptr<TPDFWordPairList> TPDFFontCollection::LoadCIDToGIDMap(std::string_view bytes) {
  auto map = std::make_unique<TPDFWordPairList>();
  // CIDs are added in ascending order, so the list is sorted as it stands.
  for (std::size_t i = 0; 2 * i + 1 < bytes.size() && i <= 0xFFFF; ++i)
    map->Add(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[2 * i]) << 8 |
                                                                       static_cast<std::uint8_t>(bytes[2 * i + 1])));
  return map;
}

}  // namespace pdf::fonts
