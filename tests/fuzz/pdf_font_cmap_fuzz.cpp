// CMap text and ToUnicode streams come straight from PDF files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "pdf/fonts/cmap_list.h"
#include "pdf/fonts/to_unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A name in a number position drops the CMap (index -1).
  pdf::fonts::TPDFCMapList list;
  const int index = list.AddCMapText("fuzz", text);
  if (const pdf::fonts::TPDFCharacterMap* map = list.At(index)) {
    map->Sections();
    for (std::uint32_t code : {0u, 0x41u, 0x8140u, 0xFFFFu, 0xFFFFFFFFu}) map->MapCode(code);
    pdf::fonts::TPDFCodeList codes;
    list.SplitCodesByCMap(index, text.substr(0, 64), codes);
    for (const pdf::fonts::TPDFCode& code : codes) list.MapCode(index, code.Value, code.Length);
  }
  bool oneByte = false;
  const auto entries = pdf::fonts::ParseToUnicodeRanges(text, oneByte);
  pdf::fonts::TUnicodeTexts texts;
  pdf::fonts::ApplyToUnicodeRanges(entries, texts);
  pdf::fonts::ToUnicodeText(entries, 0x41);
  return 0;
}
