// CMap text and ToUnicode streams come straight from PDF files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "pdf/fonts/character_map.h"
#include "pdf/fonts/to_unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto map = pdf::fonts::ParseCMapText(text);
    for (std::uint32_t code : {0u, 0x41u, 0x8140u, 0xFFFFu, 0xFFFFFFFFu}) map->MapCode(code);
  } catch (const base::EConversion&) {
    // a name in a number position: the CMap is dropped
  }
  bool oneByte = false;
  const auto entries = pdf::fonts::ParseToUnicodeRanges(text, oneByte);
  pdf::fonts::TUnicodeTexts texts;
  pdf::fonts::ApplyToUnicodeRanges(entries, texts);
  pdf::fonts::ToUnicodeText(entries, 0x41);
  return 0;
}
